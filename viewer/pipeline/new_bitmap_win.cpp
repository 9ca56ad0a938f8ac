// Rebuilds the display bitmap from the decoded image under the current
// levels (or new ones, by the load-levels mode). What the windows do with a
// new bitmap (fit, title, scroll bars) is the paint path's work.
#include <windows.h>

#include "display_mapping.h"
#include "header_parser.h"
#include "pipeline_win.h"
#include "pixel_decoder.h"
#include "rebuild_flags.h"
#include "report.h"

double ScaleBrightness = 0, ScaleContrast = 0;
int OneTime = 0;
double avgPV = 0;
HBITMAP TheBitmap = nullptr;
BITMAP TheBitmapInfo = {};

namespace {

void ChooseLevels() {
  if (OneTime || (AutoOn == 0 && firstLoad)) {
    OneTime = 0;
    firstLoad = 0;
    avgPV = LevelMean(avgPV, TheFormat.realbitpix);
    LevelSources sources{minP, maxP, avgPV, TheFormat.realbitpix, TheFormat.mWhiteLevel, TheFormat.mBlackLevel,
                         TheFormat.fitsplugIn};
    Levels levels = AutomaticLevels(sources);
    ScaleBrightness = levels.white;
    ScaleContrast = levels.black;
  } else if (AutoOn == 2) {
    ScaleBrightness = maxP;
    ScaleContrast = minP;
  }
}

HBITMAP CreateDisplayBitmap(HDC memory, void** pixels) {
  BITMAPINFO info = {};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof h;
  h.biWidth = static_cast<LONG>(TheFormat.imageSzH);
  h.biHeight = static_cast<LONG>(TheFormat.imageSzV);  // positive: bottom-up
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biSizeImage = TheFormat.imageSzH * TheFormat.imageSzV * 4;
  return CreateDIBSection(memory, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

// The display bitmap in place serves again for an image of its size: fresh
// memory for a large picture costs more than mapping the samples into it.
bool BitmapFits() {
  return TheBitmap != nullptr && TheBitmapInfo.bmBits != nullptr &&
         TheBitmapInfo.bmWidth == static_cast<LONG>(TheFormat.imageSzH) &&
         TheBitmapInfo.bmHeight == static_cast<LONG>(TheFormat.imageSzV);
}

// The rows of a picture that a second thread maps.
struct MappingJob {
  const ImageMapping* mapping;
  RowRange rows;
  uint8_t* pixels;
};

DWORD WINAPI MapRows(void* job) {
  const auto* j = static_cast<const MappingJob*>(job);
  j->mapping->MapRows(j->rows, j->pixels);
  return 0;
}

// A large picture is mapped in two halves at once, the upper one on a
// thread of its own: one core alone waits on memory for most of the time.
// Both halves are done when this returns.
void MapImage(void* pixels) {
  constexpr uint64_t kSplitSamples = 1u << 20;
  const DecodedImage image = LoadedImage();
  const ImageMapping mapping(image, Transfer(minP, {ScaleBrightness, ScaleContrast}));
  uint8_t* const bits = static_cast<uint8_t*>(pixels);
  const uint32_t half = image.height / 2;
  MappingJob upper{&mapping, {0, half}, bits};
  HANDLE worker = nullptr;
  if (uint64_t{image.width} * image.height * image.planes >= kSplitSamples) {
    worker = CreateThread(nullptr, 0, MapRows, &upper, 0, nullptr);
  }
  if (worker == nullptr) {
    mapping.MapRows({0, image.height}, bits);
    return;
  }
  mapping.MapRows({half, image.height}, bits);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
}

}  // namespace

int NewBitmap() {
  if (gDoubleBuffer == nullptr) return 0;
  avgPV = countPV > 0 ? sumPV / countPV : 0;
  ChooseLevels();
  if (BitmapFits()) {
    MapImage(TheBitmapInfo.bmBits);
    NewBitmapData = 0;
    return 1;
  }

  // A DIB section with RGB colours takes nothing from the device context
  // but its existence: one compatible with the screen serves.
  HDC memory = CreateCompatibleDC(nullptr);
  void* pixels = nullptr;
  if (memory != nullptr) {
    if (TheBitmap != nullptr) DeleteObject(TheBitmap);
    TheBitmap = CreateDisplayBitmap(memory, &pixels);
  }
  if (memory == nullptr || TheBitmap == nullptr || pixels == nullptr) {
    if (memory != nullptr) DeleteDC(memory);
    ReportFailure("NewBitmap", "CreateDibSection failed");
    return 0;
  }
  MapImage(pixels);
  DeleteDC(memory);
  if (GetObjectA(TheBitmap, sizeof TheBitmapInfo, &TheBitmapInfo) == 0) {
    TheBitmapInfo = BITMAP{};  // describes no bitmap, so none is reused
    ReportFailure("NewBitmap", "GetObject failed");
    return 0;
  }
  NewBitmapData = 0;
  return 1;
}
