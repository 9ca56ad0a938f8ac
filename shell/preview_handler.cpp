// The preview handler: IInitializeWithStream takes the file's stream;
// DoPreview reads the header and shows the pane (preview_window.cpp) with
// the picture rendered for the pane's size and the header's lines, or one
// line saying why the file cannot be shown; SetRect and SetWindow move the
// pane and render again when it grew beyond the picture. One byte source
// serves every read of the stream, so its size is asked for once.
#include "preview_handler.h"

#include <ocidl.h>
#include <propsys.h>
#include <shobjidl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "fits_image.h"
#include "module.h"
#include "preview_window.h"
#include "properties.h"
#include "render.h"
#include "stream_source.h"
#include "wide_text.h"

namespace {

class FitsPreviewHandler final : public IPreviewHandler,
                                 public IObjectWithSite,
                                 public IOleWindow,
                                 public IInitializeWithStream {
 public:
  FitsPreviewHandler() { LockModule(); }
  ~FitsPreviewHandler() {
    Unload();
    SetSite(nullptr);
    UnlockModule();
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPreviewHandler)) {
      *out = static_cast<IPreviewHandler*>(this);
    } else if (IsEqualIID(riid, IID_IObjectWithSite)) {
      *out = static_cast<IObjectWithSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleWindow)) {
      *out = static_cast<IOleWindow*>(this);
    } else if (IsEqualIID(riid, IID_IInitializeWithStream)) {
      *out = static_cast<IInitializeWithStream*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  // IInitializeWithStream. Unload gives the stream back, after which the
  // handler may be initialised again.
  STDMETHODIMP Initialize(IStream* stream, DWORD) override {
    if (stream == nullptr) return E_POINTER;
    if (source_ != nullptr) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    source_.reset(new (std::nothrow) StreamByteSource(stream));
    return source_ != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  // IPreviewHandler.
  STDMETHODIMP SetWindow(HWND parent, const RECT* rect) override {
    if (parent == nullptr || rect == nullptr) return E_INVALIDARG;
    parent_ = parent;
    rect_ = *rect;
    if (window_ != nullptr) {
      SetParent(window_, parent_);
      FitPane();
    }
    return S_OK;
  }
  STDMETHODIMP SetRect(const RECT* rect) override {
    if (rect == nullptr) return E_INVALIDARG;
    rect_ = *rect;
    if (window_ != nullptr) FitPane();
    return S_OK;
  }
  STDMETHODIMP DoPreview() override {
    if (source_ == nullptr || parent_ == nullptr) return E_UNEXPECTED;
    if (window_ != nullptr) return S_OK;
    try {
      ReadHeader();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    window_ = CreatePreviewWindow(parent_, rect_, &content_);
    if (window_ == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    RenderForPane();
    return S_OK;
  }
  STDMETHODIMP Unload() override {
    if (window_ != nullptr) DestroyPreviewWindow(window_);
    window_ = nullptr;
    content_ = PreviewContent();
    source_.reset();
    return S_OK;
  }
  STDMETHODIMP SetFocus() override {
    if (window_ == nullptr) return S_FALSE;
    ::SetFocus(window_);
    return S_OK;
  }
  STDMETHODIMP QueryFocus(HWND* focus) override {
    if (focus == nullptr) return E_INVALIDARG;
    *focus = GetFocus();
    return *focus != nullptr ? S_OK : S_FALSE;
  }
  // The pane takes no keys of its own: the frame gets them all.
  STDMETHODIMP TranslateAccelerator(MSG* message) override {
    return frame_ != nullptr ? frame_->TranslateAccelerator(message) : S_FALSE;
  }

  // IObjectWithSite.
  STDMETHODIMP SetSite(IUnknown* site) override {
    if (frame_ != nullptr) frame_->Release();
    frame_ = nullptr;
    if (site_ != nullptr) site_->Release();
    site_ = site;
    if (site_ != nullptr) {
      site_->AddRef();
      site_->QueryInterface(IID_IPreviewHandlerFrame, reinterpret_cast<void**>(&frame_));
    }
    return S_OK;
  }
  STDMETHODIMP GetSite(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return site_ != nullptr ? site_->QueryInterface(riid, out) : E_FAIL;
  }

  // IOleWindow.
  STDMETHODIMP GetWindow(HWND* window) override {
    if (window == nullptr) return E_INVALIDARG;
    *window = parent_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 private:
  void ShowReason(const std::string& reason) {
    content_ = PreviewContent();
    content_.lines.push_back(WideOfUtf8(reason));
  }

  void ReadHeader() {
    content_ = PreviewContent();
    std::string reason;
    if (!ReadImageInfo(*source_, &info_, &reason)) {
      ShowReason(reason);
      return;
    }
    content_.imageWidth = info_.width;
    content_.imageHeight = info_.height;
    for (const std::string& line : PreviewLines(info_, PropertiesOf(info_))) {
      content_.lines.push_back(WideOfUtf8(line));
    }
  }

  // Renders the picture again when the pane's box is larger than the one
  // it has and the image has more pixels to give.
  void RenderForPane() {
    if (content_.imageWidth == 0) return;
    const PaneBox box = PreviewPictureBox(window_, content_);
    const uint32_t wanted = std::min<uint32_t>(std::max(box.width, box.height),
                                               std::max(content_.imageWidth, content_.imageHeight));
    const uint32_t rendered = std::max(content_.picture.width, content_.picture.height);
    if (wanted <= rendered) return;
    Picture picture;
    std::string reason;
    try {
      if (RenderPicture(*source_, info_, wanted, &picture, &reason)) {
        content_.picture = std::move(picture);
      } else {
        ShowReason(reason);
      }
    } catch (const std::bad_alloc&) {
      ShowReason("Not enough memory to show this image.");
    }
    InvalidateRect(window_, nullptr, FALSE);
  }

  void FitPane() {
    SetWindowPos(window_, nullptr, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RenderForPane();
  }

  ULONG refs_ = 1;
  std::unique_ptr<StreamByteSource> source_;  // on the stream, from Initialize until Unload
  IUnknown* site_ = nullptr;                // from SetSite
  IPreviewHandlerFrame* frame_ = nullptr;   // the site's frame, when it has one
  HWND parent_ = nullptr;                   // from SetWindow
  RECT rect_ = {};                          // the pane's place in parent_, from SetWindow and SetRect
  HWND window_ = nullptr;                   // the pane, from DoPreview until Unload
  FitsImageInfo info_;                      // read by DoPreview
  PreviewContent content_;                  // what window_ paints
};

}  // namespace

HRESULT FitsPreviewHandler_CreateInstance(REFIID riid, void** out) {
  auto* handler = new (std::nothrow) FitsPreviewHandler;
  if (handler == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = handler->QueryInterface(riid, out);
  handler->Release();
  return hr;
}
