// Rows handed on from another reading: not the plain rows, so that whatever
// reads them (the binning) takes every value through the floats they give.
// For the shell tests and the shell reader's fuzz target.
#pragma once
#include <cstdint>
#include <string>

#include "image_rows.h"

class ForwardedRows final : public ImageRows {
 public:
  explicit ForwardedRows(ImageRows& rows) : rows_(rows) {}
  bool ReadRows(uint32_t plane, uint32_t first, uint32_t count, float* out, std::string* reason) override {
    return rows_.ReadRows(plane, first, count, out, reason);
  }

 private:
  ImageRows& rows_;
};
