// The zoomed copy, which the view builds itself: at each zoomed pixel the
// pixel of the display bitmap that the platform's COLORONCOLOR stretch
// shows there, for the whole zoomed image or, when the whole would be too
// large to keep, for the part around the visible area.
#pragma once
#include <cstdint>
#include <vector>

// A whole zoomed copy larger than this (about four screens of 32-bit
// pixels) is built only around the visible area.
constexpr int64_t kWholeCopyBound = int64_t{32} << 20;
// Zoomed pixels built beyond each side of the visible area, so that short
// scrolls need no rebuild.
constexpr int32_t kPartMargin = 128;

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

// Writes the 32-bit pixels of `count` source columns of one data row
// (counted from the top), in the order listed, to `out`.
using RowReader = void (*)(int32_t dataRow, const int32_t* columns, int32_t count, uint8_t* out);

// `part` of the zoomed image of a display picture of `width` x `height`
// 32-bit pixels, as top-down rows of part.width x 4 bytes, each pixel the
// one the whole stretched copy shows there.
class ZoomedFill {
 public:
  ZoomedFill(int32_t width, int32_t height, int32_t zoomedWidth, int32_t zoomedHeight, const ZoomedRect& part);
  // Writes the part's rows [first, end) into `out`, which holds the whole
  // part: each row from `readRow`, a row that shows the same data row as
  // the one above it copied from that one. Calls with rows that do not
  // overlap may run at once when they read no data row in common (see
  // Split).
  void FillRows(int32_t first, int32_t end, uint8_t* out, RowReader readRow) const;
  // A part row near the middle that shows another data row than the row
  // above it: the rows on either side read no data row in common. 0 when
  // there is none.
  int32_t Split() const;

 private:
  ZoomedRect part_;
  std::vector<int32_t> columns_;   // source column of each part column
  std::vector<int32_t> dataRows_;  // data row of each part row
};
