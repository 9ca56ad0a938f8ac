#include "byte_source.h"

#include <cstring>

ByteSource::~ByteSource() = default;

bool MemoryByteSource::Read(uint64_t offset, void* out, size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  if (size > 0) std::memcpy(out, bytes_ + offset, size);
  return true;
}
