// Speed of the shell extension's portable part on a 4096 x 4096 unsigned
// 16-bit star field read from a file, one read call per request as a
// stream gives it: the 256-pixel thumbnail, preview-sized pictures and the
// properties (headers only).
// Usage: shell_benchmarks [benchmark flags] [FITS file to use instead]
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fits_builder.h"
#include "fits_image.h"
#include "properties.h"
#include "render.h"
#include "star_field.h"

namespace {

// A file read with one pread per call.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path) : file_(open(path.c_str(), O_RDONLY)) {}
  ~FileSource() override { close(file_); }
  uint64_t Size() const override { return static_cast<uint64_t>(lseek(file_, 0, SEEK_END)); }
  bool Read(uint64_t offset, void* out, size_t size) override {
    return pread(file_, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }

 private:
  int file_;
};

// The file measured: the one named on the command line, or a star field
// written for the run (and removed after it).
std::string gImagePath;
bool gImageWritten = false;

const std::string& StarFieldPath() {
  if (gImagePath.empty()) {
    gImagePath = "/tmp/kelvra-shell-bench-" + std::to_string(getpid()) + ".fits";
    gImageWritten = fitstest::WriteFile(gImagePath, benchimage::StarField());
  }
  return gImagePath;
}

void RenderStarField(benchmark::State& state) {
  const uint32_t longSide = static_cast<uint32_t>(state.range(0));
  FileSource source(StarFieldPath());
  for (auto _ : state) {
    FitsImageInfo info;
    Picture picture;
    std::string reason;
    if (!ReadImageInfo(source, &info, &reason) || !RenderPicture(source, info, longSide, &picture, &reason))
      state.SkipWithError(reason.c_str());
    benchmark::DoNotOptimize(picture.bgra.data());
  }
}
BENCHMARK(RenderStarField)->Arg(256)->Arg(400)->Arg(1024)->Unit(benchmark::kMillisecond);

void PropertiesOfStarField(benchmark::State& state) {
  FileSource source(StarFieldPath());
  for (auto _ : state) {
    FitsImageInfo info;
    std::string reason;
    if (!ReadImageInfo(source, &info, &reason)) state.SkipWithError(reason.c_str());
    FitsProperties properties = PropertiesOf(info);
    benchmark::DoNotOptimize(properties);
  }
}
BENCHMARK(PropertiesOfStarField)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1) gImagePath = argv[1];
  benchmark::RunSpecifiedBenchmarks();
  if (gImageWritten) std::remove(gImagePath.c_str());
  return 0;
}
