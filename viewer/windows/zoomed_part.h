// The zoomed copy built in parts: which pixel of the display bitmap the
// platform's COLORONCOLOR stretch shows at each zoomed pixel, and the part
// of the zoomed image around the visible area that the view builds itself
// when the whole copy would be too large to keep.
#pragma once
#include <cstdint>

// A whole zoomed copy larger than this (about four screens of 32-bit
// pixels) is built only around the visible area.
constexpr int64_t kWholeCopyBound = int64_t{32} << 20;
// Zoomed pixels built beyond each side of the visible area, so that short
// scrolls need no rebuild.
constexpr int32_t kPartMargin = 256;

bool WholeCopyFits(int32_t zoomedWidth, int32_t zoomedHeight, int64_t bound);

// The source column (or data row, counted from the top) that a stretch of
// `source` pixels to `zoomed` pixels shows at zoomed pixel `at`.
int32_t StretchSource(int32_t at, int32_t source, int32_t zoomed, bool vertical);

// A rectangle of the zoomed image, in zoomed pixels.
struct ZoomedRect {
  int32_t x, y, width, height;
};

// The visible area of a client of `clientWidth` x `clientHeight` scrolled
// to `scrollX`, `scrollY`, within a zoomed image of `zoomedWidth` x
// `zoomedHeight`.
ZoomedRect VisibleArea(int32_t scrollX, int32_t scrollY, int32_t clientWidth, int32_t clientHeight,
                       int32_t zoomedWidth, int32_t zoomedHeight);

// The visible area widened by `margin` on each side, within the image.
ZoomedRect PartAround(const ZoomedRect& visible, int32_t margin, int32_t zoomedWidth, int32_t zoomedHeight);

bool Covers(const ZoomedRect& part, const ZoomedRect& visible);

// Writes `part` of the zoomed image as top-down rows of 32-bit pixels
// (part.width x 4 bytes each) from the bottom-up display bitmap of
// `width` x `height` pixels, each pixel the one the whole stretched copy
// shows there.
void FillZoomedPart(const uint8_t* bitmap, int32_t width, int32_t height, int32_t zoomedWidth, int32_t zoomedHeight,
                    const ZoomedRect& part, uint8_t* out);
