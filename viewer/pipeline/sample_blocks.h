// Blocks of raw samples to decoded values: the one pass of the readers
// that touches every sample. Each value is written past the cache (nothing
// reads a whole image of doubles soon after it is decoded, and a plain
// store would first fetch the memory it overwrites); the block's extremes
// and sum come from the samples themselves, so the values need no second
// read.
#pragma once
#include <cstdint>

// The samples of one block, before scaling.
struct SampleSummary {
  int32_t low, high;  // smallest and largest sample
  int64_t sum;        // of the samples
};

// Writes out[i] = sample * bscale + bzero for the n big-endian 16-bit
// samples at `in` (two's complement when `isSigned`, else unsigned).
SampleSummary ConvertBlock16(const uint8_t* in, uint32_t n, bool isSigned, double bscale, double bzero, double* out);

// Writes out[i] = in[i] for n unsigned bytes.
SampleSummary ConvertBlock8(const uint8_t* in, uint32_t n, double* out);

// Makes the values written so far visible to every reader, as plain stores
// would be; called once a reader's last block is written.
void FinishConvertedBlocks();
