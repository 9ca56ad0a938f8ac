// The reader's byte source over the IStream the shell hands a handler.
#pragma once
#include <windows.h>
#include <objidl.h>

#include "byte_source.h"

class StreamByteSource final : public ByteSource {
 public:
  // Keeps its own reference to `stream`.
  explicit StreamByteSource(IStream* stream);
  ~StreamByteSource() override;
  StreamByteSource(const StreamByteSource&) = delete;
  StreamByteSource& operator=(const StreamByteSource&) = delete;

  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* out, size_t size) override;

  // What a handler answers when the reader refused the file: the stream's
  // failure when it had one, otherwise a file that is not a FITS image.
  HRESULT RefusalCode() const { return FAILED(failure_) ? failure_ : HRESULT_FROM_WIN32(ERROR_BAD_FORMAT); }

 private:
  IStream* stream_;
  uint64_t size_ = 0;
  HRESULT failure_ = S_OK;  // the stream's own failure of the last read that failed
};
