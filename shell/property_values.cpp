#include "property_values.h"

#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "property_keys.h"
#include "wide_text.h"

namespace {

// Each kind of value in its PROPVARIANT form. A text is a VT_LPWSTR, left
// VT_EMPTY when it cannot be allocated.
void SetValue(const std::string& text, PROPVARIANT* value) {
  const std::wstring wide = WideOfUtf8(text);
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return;
  memcpy(copy, wide.c_str(), bytes);
  value->vt = VT_LPWSTR, value->pwszVal = copy;
}
void SetValue(uint32_t number, PROPVARIANT* value) { value->vt = VT_UI4, value->ulVal = number; }
void SetValue(int32_t number, PROPVARIANT* value) { value->vt = VT_I4, value->lVal = number; }
void SetValue(double number, PROPVARIANT* value) { value->vt = VT_R8, value->dblVal = number; }

template <typename Kind>
PROPVARIANT ValueOf(const Kind& kind) {
  PROPVARIANT value;
  PropVariantInit(&value);
  SetValue(kind, &value);
  return value;
}

// VT_EMPTY when the moment is no valid system time.
PROPVARIANT TimeValue(const DateTaken& date) {
  PROPVARIANT value;
  PropVariantInit(&value);
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(date.year);
  time.wMonth = static_cast<WORD>(date.month);
  time.wDay = static_cast<WORD>(date.day);
  time.wHour = static_cast<WORD>(date.hour);
  time.wMinute = static_cast<WORD>(date.minute);
  time.wSecond = static_cast<WORD>(date.second);
  time.wMilliseconds = static_cast<WORD>(date.millisecond);
  if (SystemTimeToFileTime(&time, &value.filetime)) value.vt = VT_FILETIME;
  return value;
}

void Append(const PROPERTYKEY& key, const PROPVARIANT& value, std::vector<PropertyValue>* out) {
  if (value.vt != VT_EMPTY) out->push_back({key, value});
}

template <typename Kind>
void AppendIfSet(const PROPERTYKEY& key, const std::optional<Kind>& kind, std::vector<PropertyValue>* out) {
  if (kind) Append(key, ValueOf(*kind), out);
}

// The header's columns, in the order the store lists them.
using ColumnField = std::variant<std::optional<std::string> HeaderColumns::*, std::optional<double> HeaderColumns::*,
                                 std::optional<int32_t> HeaderColumns::*>;
struct Column {
  const PROPERTYKEY& key;
  ColumnField field;
};
const Column kColumns[] = {
    {PKEY_Kelvra_FITS_Filter, &HeaderColumns::filter},
    {PKEY_Kelvra_FITS_ImageType, &HeaderColumns::imageType},
    {PKEY_Kelvra_FITS_Gain, &HeaderColumns::gain},
    {PKEY_Kelvra_FITS_Offset, &HeaderColumns::offset},
    {PKEY_Kelvra_FITS_SensorTemperature, &HeaderColumns::sensorTemperature},
    {PKEY_Kelvra_FITS_SetTemperature, &HeaderColumns::setTemperature},
    {PKEY_Kelvra_FITS_Binning, &HeaderColumns::binning},
    {PKEY_Kelvra_FITS_FocuserPosition, &HeaderColumns::focuserPosition},
    {PKEY_Kelvra_FITS_Airmass, &HeaderColumns::airmass},
    {PKEY_Kelvra_FITS_RightAscension, &HeaderColumns::rightAscension},
    {PKEY_Kelvra_FITS_Declination, &HeaderColumns::declination},
    {PKEY_Kelvra_FITS_Telescope, &HeaderColumns::telescope},
    {PKEY_Kelvra_FITS_PixelSize, &HeaderColumns::pixelSize},
    {PKEY_Photo_FocalLength, &HeaderColumns::focalLength},
};

void AppendColumns(const HeaderColumns& columns, std::vector<PropertyValue>* out) {
  for (const Column& column : kColumns) {
    std::visit([&](auto field) { AppendIfSet(column.key, columns.*field, out); }, column.field);
  }
}

}  // namespace

void AppendPropertyValues(const FitsProperties& properties, std::vector<PropertyValue>* out) {
  Append(PKEY_Image_HorizontalSize, ValueOf<uint32_t>(properties.width), out);
  Append(PKEY_Image_VerticalSize, ValueOf<uint32_t>(properties.height), out);
  Append(PKEY_Image_Dimensions,
         ValueOf(std::to_string(properties.width) + " x " + std::to_string(properties.height)), out);
  Append(PKEY_Image_BitDepth, ValueOf<uint32_t>(properties.bitDepth), out);
  AppendIfSet(PKEY_Title, properties.title, out);
  if (properties.dateTaken) Append(PKEY_Photo_DateTaken, TimeValue(*properties.dateTaken), out);
  AppendIfSet(PKEY_Photo_ExposureTime, properties.exposureSeconds, out);
  AppendIfSet(PKEY_Photo_CameraModel, properties.cameraModel, out);
  AppendColumns(properties.columns, out);
}

const PROPERTYKEY kQualityKeys[6] = {PKEY_Kelvra_FITS_Stars,        PKEY_Kelvra_FITS_HFR,
                                     PKEY_Kelvra_FITS_FWHM,         PKEY_Kelvra_FITS_Eccentricity,
                                     PKEY_Kelvra_FITS_Background,   PKEY_Kelvra_FITS_Noise};

void AppendQualityValues(const FrameQuality& quality, std::vector<PropertyValue>* out) {
  Append(PKEY_Kelvra_FITS_Stars, ValueOf<uint32_t>(quality.stars), out);
  AppendIfSet(PKEY_Kelvra_FITS_HFR, quality.hfr, out);
  AppendIfSet(PKEY_Kelvra_FITS_FWHM, quality.fwhm, out);
  AppendIfSet(PKEY_Kelvra_FITS_Eccentricity, quality.eccentricity, out);
  Append(PKEY_Kelvra_FITS_Background, ValueOf(quality.background), out);
  Append(PKEY_Kelvra_FITS_Noise, ValueOf(quality.noise), out);
}
