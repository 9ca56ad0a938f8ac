#include "stream_source.h"

#include <algorithm>

StreamByteSource::StreamByteSource(IStream* stream) : stream_(stream) {
  stream_->AddRef();
  STATSTG stat = {};
  const HRESULT hr = stream_->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) {
    size_ = stat.cbSize.QuadPart;
  } else {
    failure_ = hr;
  }
}

StreamByteSource::~StreamByteSource() { stream_->Release(); }

bool StreamByteSource::Read(uint64_t offset, void* out, size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  HRESULT hr = stream_->Seek(position, STREAM_SEEK_SET, nullptr);
  auto* bytes = static_cast<BYTE*>(out);
  // A stream may hand over fewer bytes than asked for; ask again until all
  // have come or it has none left.
  while (SUCCEEDED(hr) && size > 0) {
    const ULONG wanted = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    ULONG read = 0;
    hr = stream_->Read(bytes, wanted, &read);
    if (SUCCEEDED(hr) && read == 0) return false;
    bytes += read;
    size -= read;
  }
  if (FAILED(hr)) failure_ = hr;
  return SUCCEEDED(hr);
}
