// The reader's verdict on a file's header as an assertion: a refusal fails
// it with the reader's reason.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fits_image.h"
#include "shell_reference.h"

namespace shelltest {

inline ::testing::AssertionResult ReadInfo(std::vector<uint8_t> bytes, FitsImageInfo* info) {
  RecordingSource source(std::move(bytes));
  std::string reason;
  if (ReadImageInfo(source, info, &reason)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << reason;
}

}  // namespace shelltest
