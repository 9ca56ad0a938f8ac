#include "property_values.h"

#include <cstring>
#include <string>

#include "property_keys.h"
#include "wide_text.h"

namespace {

// The UTF-8 text as a VT_LPWSTR; VT_EMPTY when it cannot be allocated.
PROPVARIANT StringValue(const std::string& text) {
  PROPVARIANT value;
  PropVariantInit(&value);
  const std::wstring wide = WideOfUtf8(text);
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return value;
  memcpy(copy, wide.c_str(), bytes);
  value.vt = VT_LPWSTR;
  value.pwszVal = copy;
  return value;
}

PROPVARIANT UnsignedValue(uint32_t number) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = number;
  return value;
}

PROPVARIANT DoubleValue(double number) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_R8;
  value.dblVal = number;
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

}  // namespace

void AppendPropertyValues(const FitsProperties& properties, std::vector<PropertyValue>* out) {
  Append(PKEY_Image_HorizontalSize, UnsignedValue(properties.width), out);
  Append(PKEY_Image_VerticalSize, UnsignedValue(properties.height), out);
  Append(PKEY_Image_Dimensions,
         StringValue(std::to_string(properties.width) + " x " + std::to_string(properties.height)), out);
  Append(PKEY_Image_BitDepth, UnsignedValue(properties.bitDepth), out);
  if (properties.title) Append(PKEY_Title, StringValue(*properties.title), out);
  if (properties.dateTaken) Append(PKEY_Photo_DateTaken, TimeValue(*properties.dateTaken), out);
  if (properties.exposureSeconds) Append(PKEY_Photo_ExposureTime, DoubleValue(*properties.exposureSeconds), out);
  if (properties.cameraModel) Append(PKEY_Photo_CameraModel, StringValue(*properties.cameraModel), out);
  if (properties.comment) Append(PKEY_Comment, StringValue(*properties.comment), out);
}
