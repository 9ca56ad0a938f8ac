// The pixel decoder: raw big-endian samples become doubles, with the
// minimum, maximum and sum over all planes. A sample that is not finite
// after scaling is a blank: stored as NaN and left out of the statistics.
#pragma once
#include <cstdint>

#include "display_mapping.h"

// Written by the readers of pixel_decoder.cpp only.
extern double minP, maxP, sumPV;  // over the finite samples; all 0 when there is none
extern uint32_t countPV;           // the finite samples, which the mean divides by
// 1 when every stored value is its raw sample scaled (blanks as NaN), no
// sample replaced by a guard: the display mapping (new_bitmap_win.cpp) may
// then map the raw samples through a table.
extern int valuesFromRaw;

// The loaded image (gDoubleBuffer, gPixelBuffer, TheFormat) as the display
// mapping reads it.
DecodedImage LoadedImage();

// Chooses the reader by the sample size and runs it on gPixelBuffer.
void DoReadContinue();
void ReadSomeData8(int32_t length, uint8_t* raw);
void ReadSomeData(int32_t length, uint8_t* raw);
void ReadSomeData32(int32_t length, uint8_t* raw);
