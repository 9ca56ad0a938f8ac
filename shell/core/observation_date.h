// The moment of an observation from DATE-OBS and TIME-OBS.
#pragma once
#include <optional>
#include <string>

#include "properties.h"

// DATE-OBS is "yyyy-mm-dd", "yyyy-mm-ddThh:mm:ss[.s...]" (a final Z
// allowed) or the old "dd/mm/yy" of the years 1900-1999. TIME-OBS
// ("hh:mm:ss[.s...]") gives the time when the date has none. Empty when the
// date is missing or is not a valid date of one of these forms; a TIME-OBS
// that is not a valid time leaves the time at midnight.
std::optional<DateTaken> ObservationDate(const std::string& dateObs, const std::string& timeObs);
