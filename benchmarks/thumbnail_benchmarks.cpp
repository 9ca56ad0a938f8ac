// Speed of the thumbnail decoder's portable part, from the bytes of the
// file in memory (as the handler maps it) to the full-size 32-bit pixels:
// the 4096 x 4096 16-bit star field the bench table measures, and 2048 x
// 2048 images of every sample format.
// Usage: thumbnail_benchmarks [benchmark flags] [FITS file to use instead of
//        the star field]
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "fits_builder.h"
#include "prepare_thumbnail.h"
#include "star_field.h"

namespace {

constexpr int kSide = 2048;

std::string gStarFieldPath;

std::string ImageFile(int bitpix) {
  const size_t bytes = size_t(kSide) * kSide * size_t(bitpix < 0 ? -bitpix : bitpix) / 8;
  std::string data(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 7) & 0x3F);  // no guard fires
  return fitstest::File(fitstest::ImageCards(bitpix, kSide, kSide), data);
}

void Prepare(benchmark::State& state, const std::string& file) {
  std::vector<uint8_t> pixels;
  size_t count = 0;
  for (auto _ : state) {
    PreparedThumbnail t = PrepareThumbnail(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                           [&](int32_t width, int32_t height) {
                                             count = size_t(width) * size_t(height);
                                             pixels.resize(count * 4);
                                             return pixels.data();
                                           });
    if (t.failure != ThumbnailFailure::None) state.SkipWithError("no thumbnail");
    benchmark::DoNotOptimize(t.statistics);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void FillThumbnail(benchmark::State& state) { Prepare(state, ImageFile(static_cast<int>(state.range(0)))); }
BENCHMARK(FillThumbnail)->Arg(8)->Arg(16)->Arg(32)->Arg(-32)->Unit(benchmark::kMillisecond);

void StarFieldThumbnail(benchmark::State& state) {
  if (gStarFieldPath.empty()) {
    Prepare(state, benchimage::StarField());
    return;
  }
  std::ifstream in(gStarFieldPath, std::ios::binary);
  Prepare(state, std::string(std::istreambuf_iterator<char>(in), {}));
}
BENCHMARK(StarFieldThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1) gStarFieldPath = argv[1];
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
