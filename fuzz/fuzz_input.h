// Takes the fields of a fuzzer input front to back: little-endian numbers
// and byte runs. Once the input is exhausted every field reads as zero or
// empty, so any input is a complete set of fields.
#pragma once
#include <cstddef>
#include <cstdint>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), left_(size) {}

  template <typename T>
  T Take() {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T) && left_ > 0; ++i, ++data_, --left_) value |= uint64_t{*data_} << (8 * i);
    return static_cast<T>(value);
  }

  // Up to `count` bytes; the span ends early when the input does.
  const uint8_t* TakeBytes(size_t count, size_t* taken) {
    *taken = count < left_ ? count : left_;
    const uint8_t* start = data_;
    data_ += *taken;
    left_ -= *taken;
    return start;
  }

  size_t Left() const { return left_; }

 private:
  const uint8_t* data_;
  size_t left_;
};
