// The pixel decoder: raw big-endian samples become doubles, with the
// minimum, maximum and sum over all planes. A sample that is not finite
// after scaling is a blank: stored as NaN and left out of the statistics.
#pragma once
#include <cstdint>

// Written by the readers of pixel_decoder.cpp only.
extern double minP, maxP, sumPV;  // over the finite samples; all 0 when there is none
extern uint32_t countPV;           // the finite samples, which the mean divides by

// Chooses the reader by the sample size and runs it on gPixelBuffer.
void DoReadContinue();
void ReadSomeData8(int32_t length, uint8_t* raw);
void ReadSomeData(int32_t length, uint8_t* raw);
void ReadSomeData32(int32_t length, uint8_t* raw);
