// The thumbnail provider: IInitializeWithStream takes the file's stream,
// IThumbnailProvider reads and renders it at the size asked for.
#include "thumbnail_provider.h"

#include <propsys.h>
#include <thumbcache.h>

#include <new>
#include <string>

#include "fits_image.h"
#include "picture_bitmap.h"
#include "render.h"
#include "shell_object.h"
#include "stream_source.h"

namespace {

class FitsThumbnailProvider final
    : public ShellObject<FitsThumbnailProvider, IThumbnailProvider, IInitializeWithStream> {
 public:
  ~FitsThumbnailProvider() {
    if (stream_ != nullptr) stream_->Release();
  }

  STDMETHODIMP Initialize(IStream* stream, DWORD) override {
    if (stream == nullptr) return E_POINTER;
    if (stream_ != nullptr) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    stream_ = stream;
    stream_->AddRef();
    return S_OK;
  }

  STDMETHODIMP GetThumbnail(UINT size, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) override {
    if (bitmap == nullptr || alpha == nullptr) return E_POINTER;
    *bitmap = nullptr;
    *alpha = WTSAT_UNKNOWN;
    if (stream_ == nullptr) return E_UNEXPECTED;
    if (size == 0) return E_INVALIDARG;
    StreamByteSource source(stream_);
    FitsImageInfo info;
    Picture picture;
    std::string reason;
    try {
      if (!ReadImageInfo(source, &info, &reason) || !RenderPicture(source, info, size, &picture, &reason)) {
        return source.RefusalCode();
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    *bitmap = BitmapOfPicture(picture);
    if (*bitmap == nullptr) return E_OUTOFMEMORY;
    *alpha = WTSAT_RGB;
    return S_OK;
  }

 private:
  IStream* stream_ = nullptr;  // set once by Initialize
};

}  // namespace

HRESULT FitsThumbnailProvider_CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  return CreateShellObject<FitsThumbnailProvider>(outer, riid, out);
}
