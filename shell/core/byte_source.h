// Where the shell extension's reader gets its bytes: the COM side wraps the
// IStream the shell hands over, tests and fuzzers wrap memory or a file.
// Reads are few and large (a header, one needed row), because a stream may
// cost much per call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ByteSource {
  virtual ~ByteSource();
  // Bytes in the source.
  virtual uint64_t Size() const = 0;
  // Copies exactly `size` bytes starting at `offset` to `out`; false when
  // they cannot all be read.
  virtual bool Read(uint64_t offset, void* out, size_t size) = 0;
};

// A source over bytes in memory, which it does not own.
class MemoryByteSource : public ByteSource {
 public:
  MemoryByteSource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  explicit MemoryByteSource(const std::vector<uint8_t>& bytes) : MemoryByteSource(bytes.data(), bytes.size()) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* out, size_t size) override;

 private:
  const uint8_t* bytes_;
  size_t size_;
};
