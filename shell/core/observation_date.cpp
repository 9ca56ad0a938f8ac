#include "observation_date.h"

#include <cctype>

namespace {

// Reads exactly `digits` decimal digits at `at`, moving past them.
bool TakeNumber(const std::string& text, size_t* at, int digits, int* value) {
  if (*at + digits > text.size()) return false;
  int number = 0;
  for (int i = 0; i < digits; ++i) {
    char c = text[*at + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    number = number * 10 + (c - '0');
  }
  *at += digits;
  *value = number;
  return true;
}

bool Take(const std::string& text, size_t* at, char c) {
  if (*at >= text.size() || text[*at] != c) return false;
  ++*at;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsValidDate(const DateTaken& date) {
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1) return false;
  int days = kDaysInMonth[date.month - 1] + (date.month == 2 && IsLeapYear(date.year) ? 1 : 0);
  return date.day <= days;
}

// "hh:mm:ss" with an optional fraction, of which milliseconds are kept, and
// from `at` to the end of the text (a final Z allowed).
bool TakeTime(const std::string& text, size_t at, DateTaken* date) {
  DateTaken parsed = *date;
  if (!TakeNumber(text, &at, 2, &parsed.hour) || !Take(text, &at, ':') ||
      !TakeNumber(text, &at, 2, &parsed.minute) || !Take(text, &at, ':') ||
      !TakeNumber(text, &at, 2, &parsed.second))
    return false;
  parsed.millisecond = 0;
  if (Take(text, &at, '.')) {
    size_t first = at;
    for (int scale = 100; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, scale /= 10)
      parsed.millisecond += (text[at] - '0') * scale;
    if (at == first) return false;
  }
  Take(text, &at, 'Z');
  if (at != text.size() || parsed.hour > 23 || parsed.minute > 59 || parsed.second > 59) return false;
  *date = parsed;
  return true;
}

}  // namespace

std::optional<DateTaken> ObservationDate(const std::string& dateObs, const std::string& timeObs) {
  DateTaken date;
  size_t at = 0;
  if (dateObs.size() == 8 && dateObs[2] == '/') {
    int year = 0;
    if (!TakeNumber(dateObs, &at, 2, &date.day) || !Take(dateObs, &at, '/') ||
        !TakeNumber(dateObs, &at, 2, &date.month) || !Take(dateObs, &at, '/') || !TakeNumber(dateObs, &at, 2, &year))
      return std::nullopt;
    date.year = 1900 + year;
  } else {
    if (!TakeNumber(dateObs, &at, 4, &date.year) || !Take(dateObs, &at, '-') ||
        !TakeNumber(dateObs, &at, 2, &date.month) || !Take(dateObs, &at, '-') ||
        !TakeNumber(dateObs, &at, 2, &date.day))
      return std::nullopt;
  }
  if (!IsValidDate(date)) return std::nullopt;
  if (at == dateObs.size()) {
    if (!timeObs.empty()) TakeTime(timeObs, 0, &date);
    return date;
  }
  if (!Take(dateObs, &at, 'T') || !TakeTime(dateObs, at, &date)) return std::nullopt;
  return date;
}
