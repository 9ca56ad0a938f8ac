// The thumbnail of 8- and 16-bit samples whose values are exact integers
// (every 8-bit image; 16 bits with integral BSCALE and BZERO): the same
// statistics and pixels as decoding sample by sample, computed in blocks.
// The statistics take a block's extremes from its smallest and largest
// sample and its sum in 64-bit integers; the 16-bit guard is looked at
// sample by sample only in a block where it could catch a sample. The
// pixels come from a table of the byte of every raw word.
#pragma once
#include <cstdint>

#include "memory_file.h"
#include "thumbnail_header.h"
#include "thumbnail_pixels.h"

// True when FillIntegerThumbnail gives the header's thumbnail: no value can
// be blank, a zero of negative sign or inexact, and every sum of values
// stays below 2^53, so that it is the same in any order.
bool HasIntegerValues(const ThumbnailHeader& header);

// FillThumbnailPixels for a header with integer values.
SampleStatistics FillIntegerThumbnail(MemoryFile* file, const ThumbnailHeader& header, uint8_t* pixels,
                                      const BeforePixels& beforePixels);
