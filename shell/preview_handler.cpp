// The preview handler: IInitializeWithStream takes the file's stream;
// DoPreview reads the header and the picture for the pane's size, gives the
// stream back, and shows the pane (preview_window.cpp) with that picture
// and the header's lines, or one line saying why the file cannot be shown.
// The file is held only while DoPreview reads it, so a frame on display can
// be renamed, rewritten or deleted. SetRect and SetWindow move the pane; a
// pane larger than the picture shows it stretched.
#include "preview_handler.h"

#include <ocidl.h>
#include <propsys.h>
#include <shobjidl.h>

#include <algorithm>
#include <new>
#include <string>

#include "fits_image.h"
#include "preview_window.h"
#include "properties.h"
#include "render.h"
#include "shell_object.h"
#include "stream_source.h"
#include "wide_text.h"

namespace {

class FitsPreviewHandler final : public ShellObject<FitsPreviewHandler, IPreviewHandler, IObjectWithSite, IOleWindow,
                                                     IInitializeWithStream> {
 public:
  ~FitsPreviewHandler() {
    Unload();
    SetSite(nullptr);
  }

  // IInitializeWithStream. The stream is kept until DoPreview has read it;
  // after Unload the handler may be initialised again.
  STDMETHODIMP Initialize(IStream* stream, DWORD) override {
    if (stream == nullptr) return E_POINTER;
    if (initialized_) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    stream_ = stream;
    stream_->AddRef();
    initialized_ = true;
    return S_OK;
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
    if (!initialized_ || parent_ == nullptr) return E_UNEXPECTED;
    if (window_ != nullptr) return S_OK;
    if (stream_ == nullptr) return E_UNEXPECTED;  // read by an earlier DoPreview whose pane could not be made
    {
      StreamByteSource source(stream_);
      ReleaseStream();
      try {
        ReadHeader(source);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      window_ = CreatePreviewWindow(parent_, rect_, &content_);
      if (window_ == nullptr) return HRESULT_FROM_WIN32(GetLastError());
      RenderForPane(source);
    }
    InvalidateRect(window_, nullptr, FALSE);
    return S_OK;
  }
  STDMETHODIMP Unload() override {
    if (window_ != nullptr) DestroyPreviewWindow(window_);
    window_ = nullptr;
    content_ = PreviewContent();
    ReleaseStream();
    initialized_ = false;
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

  void ReleaseStream() {
    if (stream_ != nullptr) stream_->Release();
    stream_ = nullptr;
  }

  void ReadHeader(StreamByteSource& source) {
    content_ = PreviewContent();
    std::string reason;
    if (!ReadImageInfo(source, &info_, &reason)) {
      ShowReason(reason);
      return;
    }
    content_.imageWidth = info_.width;
    content_.imageHeight = info_.height;
    for (const std::string& line : PreviewLines(info_, PropertiesOf(info_))) {
      content_.lines.push_back(WideOfUtf8(line));
    }
  }

  // The picture for the pane's box, as large as the image allows.
  void RenderForPane(StreamByteSource& source) {
    if (content_.imageWidth == 0) return;
    const PaneBox box = PreviewPictureBox(window_, content_);
    const uint32_t wanted = std::min<uint32_t>(std::max(box.width, box.height),
                                               std::max(content_.imageWidth, content_.imageHeight));
    if (wanted == 0) return;
    Picture picture;
    std::string reason;
    try {
      if (RenderPicture(source, info_, wanted, &picture, &reason)) {
        content_.picture = std::move(picture);
      } else {
        ShowReason(reason);
      }
    } catch (const std::bad_alloc&) {
      ShowReason("Not enough memory to show this image.");
    }
  }

  void FitPane() {
    SetWindowPos(window_, nullptr, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, FALSE);
  }

  bool initialized_ = false;                // from Initialize until Unload
  IStream* stream_ = nullptr;               // from Initialize until DoPreview has read it
  IUnknown* site_ = nullptr;                // from SetSite
  IPreviewHandlerFrame* frame_ = nullptr;   // the site's frame, when it has one
  HWND parent_ = nullptr;                   // from SetWindow
  RECT rect_ = {};                          // the pane's place in parent_, from SetWindow and SetRect
  HWND window_ = nullptr;                   // the pane, from DoPreview until Unload
  FitsImageInfo info_;                      // read by DoPreview
  PreviewContent content_;                  // what window_ paints
};

}  // namespace

HRESULT FitsPreviewHandler_CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  return CreateShellObject<FitsPreviewHandler>(outer, riid, out);
}
