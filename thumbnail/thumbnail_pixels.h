// The thumbnail decoder's samples and pixels: decoding the data unit to
// doubles with running statistics, the automatic display limits, and the
// mapping of every value to a byte of the 32-bit bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "memory_file.h"
#include "thumbnail_header.h"

// A sample that is not finite after scaling (NaN, an infinity) is a blank:
// it stays out of the minimum, the maximum, the sum and the count the mean
// divides by, and no guard touches it. When every sample is blank the
// statistics are those of an all-zero image.
struct SampleStatistics {
  double minimum;
  double maximum;
  double sum;
  size_t blanks;  // samples left out as blanks
};

struct DisplayLimits {
  double lower;
  double upper;
  double step;  // value range of one of the 256 grey levels
};

size_t SampleCount(const ThumbnailHeader& header);

// The running minimum and maximum a decode starts from.
SampleStatistics StartingStatistics(int32_t bitsPerSample);

// Decodes SampleCount(header) samples from the file's position into
// `values` (plane, row, column, in file order), for those who check the
// values: the thumbnail itself keeps none (see FillThumbnailPixels). Samples
// that run past the end of the file read with all bits set. False, with
// `values` untouched, for a sample size this reader does not decode (only 8,
// 16 and 32 bits).
bool DecodeSamples(MemoryFile* file, const ThumbnailHeader& header, double* values, SampleStatistics* statistics);

DisplayLimits ChooseDisplayLimits(const ThumbnailHeader& header, const SampleStatistics& statistics);

// The byte of value v: (v - minimum) / step, clamped to 0-255; a blank (or
// a NaN quotient) gives 0.
uint8_t MapValue(double v, double minimum, double step);

// Called once the samples have been read for the statistics, right before
// the first pixel is written: until then the caller may still be preparing
// the picture's memory.
using BeforePixels = std::function<void()>;

// Decodes the samples from the file's position, chooses the limits and
// fills a bottom-up 32-bit bitmap (blue, green, red, 0; rows of width x 4
// bytes; the first row of the file at the top of the picture; one plane
// grey, three planes red, green and blue). The pixels stay black for a
// sample size without a reader. Returns the statistics.
SampleStatistics FillThumbnailPixels(MemoryFile* file, const ThumbnailHeader& header, uint8_t* pixels,
                                     const BeforePixels& beforePixels = nullptr);

// A value passed to ImageView: truncated toward zero to 64 bits, of which
// the low 32 bits are kept (4294967295.0 becomes -1). Values outside the
// 64-bit range give 0.
int32_t ImageViewArgument(double v);
