// The modern shell extension's reader for one input, as its thumbnail and
// preview handlers use it: the headers (ReadImageInfo), the properties and
// preview lines, then a picture of a long side the input gives. A
// tile-compressed image's rows are read through OpenImageRows, and any image
// small enough is copied as a plain file (WritePlainCopy). The everyday
// target also holds the picture's values read as OpenImageRows gives them
// (plain integers summed as stored) to those read through the rows' floats:
// the same to the bit.
//
// Built twice. The everyday target reads the input as the whole file and
// asks for pictures up to 1024 pixels. The large-image target
// (KELVRA_FUZZ_LARGE_IMAGES) serves a file as long as the input says, the
// bytes past the input reading as one filler byte, so that headers of any
// geometry find their data unit whole; it asks for any long side.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "binned_picture.h"
#include "byte_source.h"
#include "fits_image.h"
#include "forwarded_rows.h"
#include "fuzz_input.h"
#include "plain_copy.h"
#include "properties.h"
#include "render.h"
#include "tiled_rows.h"

namespace {

// Layout: u16 long side, u8 filler, u64 file length (large-image target
// only), then the file's first bytes.
class PaddedSource : public ByteSource {
 public:
  PaddedSource(const uint8_t* bytes, size_t length, uint64_t size, uint8_t filler)
      : bytes_(bytes), length_(length), size_(size < length ? length : size), filler_(filler) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* out, size_t size) override {
    if (offset > size_ || size > size_ - offset) return false;
    auto* to = static_cast<uint8_t*>(out);
    const size_t inside = offset < length_ ? static_cast<size_t>(std::min<uint64_t>(length_ - offset, size)) : 0;
    if (inside > 0) memcpy(to, bytes_ + offset, inside);
    memset(to + inside, filler_, size - inside);
    return true;
  }

 private:
  const uint8_t* bytes_;
  size_t length_;
  uint64_t size_;
  uint8_t filler_;
};

// Images up to this many samples are read whole; of larger ones (which the
// large-image target serves) the first, middle and last rows of each plane.
constexpr uint64_t kWholeImageSamples = uint64_t(1) << 22;

void ReadTiledRows(ByteSource& source, const FitsImageInfo& info) {
  std::vector<uint32_t> wanted = {0, info.height / 2, info.height - 1};
  if (uint64_t(info.width) * info.height * info.planes <= kWholeImageSamples) {
    wanted.resize(info.height);
    for (uint32_t y = 0; y < info.height; ++y) wanted[y] = y;
  }
  std::unique_ptr<ImageRows> rows = OpenTiledRows(source, info);
  std::vector<float> row(info.width);
  std::string reason;
  for (uint32_t plane = 0; plane < info.planes; ++plane) {
    for (uint32_t y : wanted) {
      if (!rows->ReadRows(plane, y, 1, row.data(), &reason)) {
        if (reason.empty()) __builtin_trap();  // every refusal says why
        return;
      }
    }
  }
}

// The copy's bytes are counted: a header and the data, in whole blocks.
void CopyPlainly(ByteSource& source, const FitsImageInfo& info) {
  if (uint64_t(info.width) * info.height * info.planes > kWholeImageSamples) return;
  uint64_t bytes = 0;
  const ByteSink sink = [&bytes](const uint8_t*, size_t size) {
    bytes += size;
    return true;
  };
  std::string reason;
  if (!WritePlainCopy(source, info, "fuzz.fits", sink, &reason)) {
    if (reason.empty()) __builtin_trap();
    return;
  }
  if (bytes % 2880 != 0 || bytes < 2880 + uint64_t(info.width) * info.height * info.planes) __builtin_trap();
}

// The picture's values both ways (plain 8- and 16-bit samples are summed as
// stored integers, or as the floats they give): both read or both refused,
// and the same floats (or both blank). A tiled image is read one way only.
void CompareReadings(ByteSource& source, const FitsImageInfo& info, uint32_t longSide) {
  if (info.tiled) return;
  const PictureSize size = PictureSizeFor(info.width, info.height, longSide);
  std::unique_ptr<ImageRows> rows = OpenImageRows(source, info);
  ForwardedRows forwarded(*rows);
  BinnedImage direct, throughFloats;
  std::string reason;
  const bool read = BinImage(*rows, info, size, &direct, &reason);
  if (read != BinImage(forwarded, info, size, &throughFloats, &reason)) __builtin_trap();
  if (!read) return;
  if (direct.values.size() != throughFloats.values.size()) __builtin_trap();
  for (size_t i = 0; i < direct.values.size(); ++i) {
    const float a = direct.values[i], b = throughFloats.values[i];
    if (std::isnan(a) != std::isnan(b) || (!std::isnan(a) && std::memcmp(&a, &b, sizeof a) != 0)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
#ifdef KELVRA_FUZZ_LARGE_IMAGES
  const uint32_t longSide = input.Take<uint16_t>();
  const auto filler = input.Take<uint8_t>();
  const auto fileLength = input.Take<uint64_t>();
#else
  const uint32_t longSide = input.Take<uint16_t>() % 1025;
  const auto filler = input.Take<uint8_t>();
  const uint64_t fileLength = 0;
#endif
  size_t length = 0;
  const uint8_t* bytes = input.TakeBytes(input.Left(), &length);
  PaddedSource source(bytes, length, fileLength, filler);

  FitsImageInfo info;
  std::string reason;
  if (!ReadImageInfo(source, &info, &reason)) {
    if (reason.empty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  if (info.tiled) ReadTiledRows(source, info);
  CopyPlainly(source, info);
  const FitsProperties properties = PropertiesOf(info);
  PreviewLines(info, properties);
  Picture picture;
  if (!RenderPicture(source, info, longSide, &picture, &reason)) {
    if (reason.empty()) __builtin_trap();
    return 0;
  }
  if (picture.width == 0 || picture.height == 0 || picture.width > longSide || picture.height > longSide ||
      picture.bgra.size() != size_t{picture.width} * picture.height * 4) {
    __builtin_trap();
  }
#ifndef KELVRA_FUZZ_LARGE_IMAGES
  CompareReadings(source, info, longSide);
#endif
  return 0;
}
