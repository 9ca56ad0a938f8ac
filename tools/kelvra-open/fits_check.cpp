#include "fits_check.h"

#include <cstdint>

#include "fits_format.h"
#include "header_parser.h"
#include "load_request.h"

namespace {

bool IsFitsIdentifier(const uint8_t* prefix, uint32_t length) {
  const char* first = reinterpret_cast<const char*>(prefix);
  return length >= HEADERRECLENGTH && CheckIdentifier(first, first + 8, first + 10);
}

// The viewer reads the whole file and never takes END from its final record.
// Inside a longer file every record of the prefix counts, which searching one
// record further than the prefix gives (the search stops a record short).
int32_t EndRecord(const uint8_t* prefix, uint32_t length, uint64_t fileLength) {
  const bool wholeFile = length >= fileLength;
  return FindEndRecord(prefix, static_cast<int32_t>(wholeFile ? length : length + HEADERRECLENGTH));
}

}  // namespace

bool NeedMoreHeader(const uint8_t* prefix, uint32_t length, uint64_t fileLength) {
  if (length >= fileLength || fileLength > INT32_MAX) return false;
  if (length >= HEADERRECLENGTH && !IsFitsIdentifier(prefix, length)) return false;
  return EndRecord(prefix, length, fileLength) < 0;
}

FitsCheck CheckFitsStart(const uint8_t* prefix, uint32_t length, uint64_t fileLength) {
  if (fileLength > INT32_MAX) {
    return {kOpenRefusedImage, "larger than the viewer reads (2 GiB)"};
  }
  if (!IsFitsIdentifier(prefix, length)) {
    return {kOpenNotFits, "not a FITS file (it does not begin with the SIMPLE identifier)"};
  }
  const int32_t end = EndRecord(prefix, length, fileLength);
  if (end < 0) return {kOpenNoEnd, "no END record: the FITS header does not end"};

  const FitsFormat format = ParseHeader(prefix, static_cast<uint32_t>(end) + HEADERRECLENGTH, FitsFormat{});
  int32_t samples = 0;
  uint32_t dataSize = 0;
  if (!ImageSizes(format, &samples, &dataSize)) {
    return {kOpenRefusedImage, "the viewer does not show an image of " + std::to_string(format.imageSzH) + " x " +
                                   std::to_string(format.imageSzV) + (format.isRGB ? " x 3" : "") +
                                   " samples (none, or more than " + std::to_string(kMaxSamples) + ")"};
  }
  if (format.realbitpix == 0) return {kOpenRefusedImage, "the header gives no BITPIX"};
  if (format.realbitpix != 8 && format.realbitpix != 16 && format.realbitpix != 32) {
    return {kOpenRefusedImage, "the viewer does not show samples of BITPIX " +
                                   std::to_string(format.isFloat ? -format.bitpix : format.bitpix) +
                                   " (it shows 8, 16, 32 and -32)"};
  }
  return {};
}
