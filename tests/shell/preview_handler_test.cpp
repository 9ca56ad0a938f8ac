// The preview handler as the shell's preview host uses it: made by CLSID,
// initialised with a stream, given a host window and a rectangle, asked to
// preview, moved, unloaded. What it paints is read back from the window.
#include <windows.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>

#include "class_ids.h"
#include "shell_windows.h"
#include "test_images.h"

using namespace shelltest;

namespace {

// A top-level window standing in for the preview host's frame.
class HostWindow {
 public:
  HostWindow() {
    window_ = CreateWindowExA(0, "STATIC", "preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              500, 500, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~HostWindow() { DestroyWindow(window_); }
  HWND Handle() const { return window_; }
  HWND Pane() const { return GetWindow(window_, GW_CHILD); }

 private:
  HWND window_;
};

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// What the pane shows, once it has painted.
Pixels PaneShows(HWND pane) {
  RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  return ReadWindow(pane);
}

const uint32_t kBackground = [] {
  const COLORREF c = GetSysColor(COLOR_WINDOW);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}();

// The rows that hold anything but the background, and the columns of the
// widest such row.
struct Extent {
  int firstRow = -1, lastRow = -1, paintedPixels = 0;
};

Extent PaintedExtent(const Pixels& p, int fromRow, int toRow) {
  Extent extent;
  for (int y = fromRow; y < toRow; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.At(x, y) == kBackground) continue;
      if (extent.firstRow < 0) extent.firstRow = y;
      extent.lastRow = y;
      ++extent.paintedPixels;
    }
  }
  return extent;
}

IPreviewHandler* PreviewOf(const std::string& path) {
  IPreviewHandler* handler = nullptr;
  const HRESULT hr = CreateInitialized(CLSID_FitsPreviewHandler, path, &handler);
  EXPECT_EQ(Hresult(hr), Hresult(S_OK)) << path;
  return handler;
}

// A handler previewing a file written for the test, in a host window.
struct RunningPreview {
  std::string path;
  HostWindow host;
  IPreviewHandler* handler = nullptr;
  HWND pane = nullptr;

  // Writes `image` as `name` and previews it at `rect`; wrap in
  // ASSERT_NO_FATAL_FAILURE.
  template <typename Image>
  void Start(const std::string& name, const Image& image, const RECT& rect) {
    path = WriteTemp(name, image);
    handler = PreviewOf(path);
    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(handler->SetWindow(host.Handle(), &rect), S_OK);
    ASSERT_EQ(Hresult(handler->DoPreview()), Hresult(S_OK));
    pane = host.Pane();
    ASSERT_NE(pane, nullptr);
  }
};

TEST(PreviewHandler, DrawsThePictureFittedWithTheLinesBeneath) {
  RunningPreview preview;
  ASSERT_NO_FATAL_FAILURE(preview.Start("ramp-600x300", RampImage(600, 300, 60, 8000), {10, 20, 310, 420}));
  IPreviewHandler* handler = preview.handler;
  HWND pane = preview.pane;
  RECT place;
  GetWindowRect(pane, &place);
  MapWindowPoints(nullptr, preview.host.Handle(), reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 20);
  EXPECT_EQ(place.right - place.left, 300);
  EXPECT_EQ(place.bottom - place.top, 400);

  const Pixels p = PaneShows(pane);
  ASSERT_EQ(p.width, 300);
  // The 2:1 picture spans the pane's width inside its margins: about 284 x 142 from the top.
  const int middle = 8 + 71 + 30;  // below the raised top rows
  EXPECT_LT(Grey(p.At(30, middle)), Grey(p.At(150, middle))) << Hex(p.At(30, middle)) << " " << Hex(p.At(150, middle));
  EXPECT_LT(Grey(p.At(150, middle)), Grey(p.At(270, middle)));
  EXPECT_GT(Grey(p.At(30, 12)), Grey(p.At(30, middle))) << "the first rows at the top";
  EXPECT_EQ(p.At(3, middle), kBackground) << "the margin";
  // The text lines beneath the picture, then nothing down to the bottom.
  const Extent text = PaintedExtent(p, 8 + 142 + 2, p.height);
  EXPECT_GT(text.paintedPixels, 100);
  EXPECT_LT(text.lastRow, 8 + 142 + 120) << "a few lines";
  EXPECT_EQ(PaintedExtent(p, p.height - 100, p.height).paintedPixels, 0);

  // The same handler redraws larger after SetRect.
  const RECT larger = {0, 0, 480, 460};
  ASSERT_EQ(handler->SetRect(&larger), S_OK);
  const Pixels q = PaneShows(pane);
  EXPECT_EQ(q.width, 480);
  EXPECT_EQ(q.height, 460);
  EXPECT_NE(q.At(450, 8 + 100), kBackground) << "the picture now spans the wider pane";
  EXPECT_LT(Grey(q.At(40, 8 + 150)), Grey(q.At(440, 8 + 150)));

  HWND owner = nullptr;
  IOleWindow* oleWindow = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow)), S_OK);
  EXPECT_EQ(oleWindow->GetWindow(&owner), S_OK);
  EXPECT_EQ(owner, preview.host.Handle());
  oleWindow->Release();

  EXPECT_EQ(handler->Unload(), S_OK);
  EXPECT_FALSE(IsWindow(pane)) << "Unload takes the pane away";
  handler->Release();
}

// Culling a night's frames deletes the one the pane shows; capture programs
// write into the folder on display. Once DoPreview has returned, the file
// can be opened for writing without sharing, renamed and deleted, and the
// pane paints what it showed before.
TEST(PreviewHandler, HoldsNoFileWhileThePaneShowsIt) {
  RunningPreview preview;
  ASSERT_NO_FATAL_FAILURE(preview.Start("previewed-then-deleted", RampImage(200, 100, 20, 8000), {0, 0, 300, 300}));
  const std::string& path = preview.path;
  IPreviewHandler* handler = preview.handler;
  HWND pane = preview.pane;
  const Pixels before = PaneShows(pane);
  ASSERT_NE(PaintedExtent(before, 0, before.height).paintedPixels, 0);

  HANDLE writer = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "opened for writing, sharing nothing: error " << GetLastError();
  if (writer != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(writer, "SIMPLE", 6, &written, nullptr));
    CloseHandle(writer);
  }
  const std::string renamed = path + ".renamed";
  EXPECT_TRUE(MoveFileA(path.c_str(), renamed.c_str())) << "renamed: error " << GetLastError();
  EXPECT_TRUE(DeleteFileA(renamed.c_str())) << "deleted: error " << GetLastError();

  const Pixels after = PaneShows(pane);
  EXPECT_TRUE(after.values == before.values) << "the pane paints what it kept";
  EXPECT_EQ(handler->Unload(), S_OK);
  handler->Release();
}

TEST(PreviewHandler, RefusesASecondInitializeUntilUnloaded) {
  IPreviewHandler* handler = PreviewOf(ReferencePath("uint8.fits"));
  ASSERT_NE(handler, nullptr);
  IInitializeWithStream* initialize = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IInitializeWithStream, reinterpret_cast<void**>(&initialize)), S_OK);
  IStream* stream = OpenStream(ReferencePath("int16.fits"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(Hresult(initialize->Initialize(stream, STGM_READ)),
            Hresult(HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED)));
  ASSERT_EQ(handler->Unload(), S_OK);
  EXPECT_EQ(Hresult(initialize->Initialize(stream, STGM_READ)), Hresult(S_OK)) << "after Unload";
  stream->Release();
  initialize->Release();
  handler->Release();
}

// A bad file: the pane with one line of text and no picture, no other window.
TEST(PreviewHandler, MalformedFilesShowOneLineInThePane) {
  HostWindow host;
  const std::vector<HWND> windowsBefore = ThreadWindows();
  std::vector<std::string> paths;
  for (const MalformedFile& file : MalformedFiles()) paths.push_back(WriteTemp(file.name, file.bytes));
  for (const std::string& name : ReferenceCases(true)) paths.push_back(ReferencePath(name + ".fits"));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    IPreviewHandler* handler = PreviewOf(path);
    if (handler == nullptr) continue;
    const RECT rect = {0, 0, 400, 300};
    ASSERT_EQ(handler->SetWindow(host.Handle(), &rect), S_OK);
    EXPECT_EQ(Hresult(handler->DoPreview()), Hresult(S_OK));
    HWND pane = host.Pane();
    ASSERT_NE(pane, nullptr);
    const Pixels p = PaneShows(pane);
    const Extent painted = PaintedExtent(p, 0, p.height);
    EXPECT_GT(painted.paintedPixels, 20) << "the reason is written";
    EXPECT_GE(painted.firstRow, 8);
    EXPECT_LT(painted.lastRow, 8 + 20) << "in one line at the top";
    EXPECT_EQ(ThreadWindows().size(), windowsBefore.size());
    EXPECT_EQ(GetWindow(pane, GW_HWNDNEXT), nullptr) << "the pane is the host's only child";
    handler->Unload();
    handler->Release();
  }
}

TEST(PreviewHandler, CallsOutOfOrderFail) {
  IPreviewHandler* handler = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FitsPreviewHandler, nullptr, CLSCTX_INPROC_SERVER, IID_IPreviewHandler,
                             reinterpret_cast<void**>(&handler)),
            S_OK);
  EXPECT_EQ(Hresult(handler->DoPreview()), Hresult(E_UNEXPECTED)) << "before Initialize";
  EXPECT_EQ(Hresult(handler->SetRect(nullptr)), Hresult(E_INVALIDARG));
  IObjectWithSite* withSite = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)), S_OK);
  void* site = reinterpret_cast<void*>(1);
  EXPECT_EQ(Hresult(withSite->GetSite(IID_IUnknown, &site)), Hresult(E_FAIL)) << "no site yet";
  EXPECT_EQ(site, nullptr);
  withSite->Release();
  handler->Release();
}

}  // namespace
