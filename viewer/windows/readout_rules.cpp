#include "readout_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

int32_t PixelUnderPointer(const ReadoutAxis& a) {
  if (a.zoomRatio < 1) return -1;
  int64_t pixel;
  if (a.barMax > a.client) {  // scrolled
    if (a.pointer > a.client) return -1;
    pixel = (int64_t{a.barPos} + a.pointer) * 100 / a.zoomRatio;
  } else {  // centred
    int32_t origin = a.client / 2 - a.zoomed / 2;
    if (a.pointer < origin) return -1;
    pixel = (int64_t{a.pointer} - origin) * 100 / a.zoomRatio;
  }
  if (pixel < 0 || pixel > int64_t{a.bitmapSize} - 1) return -1;
  return static_cast<int32_t>(pixel);
}

namespace {

// The integer part for %X, kept within what a 32-bit value can show.
unsigned HexValue(double v) {
  if (!(v == v)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  if (v <= -2147483648.0) return 0x80000000u;
  return static_cast<unsigned>(static_cast<int64_t>(v));
}

// One conversion of the format (from its '%' to its letter) with the
// argument it stands for: argument 0 is x, 1 is y, the others the values.
std::string FormatArgument(const std::string& conversion, int argument, int32_t x, int32_t y, const double* v) {
  const double value = argument == 0 ? x : argument == 1 ? y : v[argument - 2];
  if (value != value) return "blank";
  // Each conversion gets the type its letter reads.
  char piece[kReadoutLength] = "";
  if (strchr("fFeEgG", conversion.back()) != nullptr) {
    snprintf(piece, sizeof piece, conversion.c_str(), value);
  } else if (argument < 2) {
    snprintf(piece, sizeof piece, conversion.c_str(), static_cast<int>(value));
  } else {
    snprintf(piece, sizeof piece, conversion.c_str(), HexValue(value));
  }
  return piece;
}

}  // namespace

void FormatReadout(const char* format, bool colour, int32_t x, int32_t y, const double* v, char* text) {
  const int arguments = 2 + (colour ? 3 : 1);
  std::string out;
  int argument = 0;
  for (const char* p = format; *p != '\0';) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    const char* end = p + 1;
    if (*p == '%') end += strcspn(end, "diuxXfFeEgG");
    if (*p != '%' || *end == '\0' || argument >= arguments) {
      out += *p++;
      continue;
    }
    out += FormatArgument(std::string(p, end + 1), argument++, x, y, v);
    p = end + 1;
  }
  snprintf(text, kReadoutLength, "%s", out.c_str());
}

void FormatPositionOnly(int32_t x, int32_t y, char* text) { snprintf(text, kReadoutLength, "%i, %i", x, y); }
