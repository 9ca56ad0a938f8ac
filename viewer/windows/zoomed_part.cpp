#include "zoomed_part.h"

#include <cstring>
#include <vector>

bool WholeCopyFits(int32_t zoomedWidth, int32_t zoomedHeight, int64_t bound) {
  return int64_t{zoomedWidth} * zoomedHeight * 4 <= bound;
}

// The platform walks a line from (0, 0) to (zoomed, source): enlarging, each
// zoomed pixel takes the source pixel under its centre, ties going to the
// lower one; shrinking, each zoomed pixel keeps the first (rows) or last
// (columns) of the source pixels that fall to it. Measured on the stretch
// itself for sizes up to 303 and every zoom of the menu.
int32_t StretchSource(int32_t at, int32_t source, int32_t zoomed, bool vertical) {
  const int64_t d = at, s = source, z = zoomed;
  if (z >= s) return static_cast<int32_t>((2 * d * s + s - 1) / (2 * z));
  if (vertical) return static_cast<int32_t>((2 * s * d + z) / (2 * z));
  if (z == 1) return source - 2;
  return static_cast<int32_t>((2 * s * (d + 1) - z) / (2 * z));
}

ZoomedRect VisibleArea(int32_t scrollX, int32_t scrollY, int32_t clientWidth, int32_t clientHeight,
                       int32_t zoomedWidth, int32_t zoomedHeight) {
  auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  const int32_t x = clamp(scrollX, zoomedWidth), y = clamp(scrollY, zoomedHeight);
  return {x, y, clamp(clientWidth, zoomedWidth - x), clamp(clientHeight, zoomedHeight - y)};
}

ZoomedRect PartAround(const ZoomedRect& visible, int32_t margin, int32_t zoomedWidth, int32_t zoomedHeight) {
  const int64_t left = int64_t{visible.x} - margin, top = int64_t{visible.y} - margin;
  const int64_t right = int64_t{visible.x} + visible.width + margin;
  const int64_t bottom = int64_t{visible.y} + visible.height + margin;
  const int32_t x = left < 0 ? 0 : static_cast<int32_t>(left), y = top < 0 ? 0 : static_cast<int32_t>(top);
  const int32_t r = right > zoomedWidth ? zoomedWidth : static_cast<int32_t>(right);
  const int32_t b = bottom > zoomedHeight ? zoomedHeight : static_cast<int32_t>(bottom);
  return {x, y, r - x, b - y};
}

bool Covers(const ZoomedRect& part, const ZoomedRect& visible) {
  return visible.x >= part.x && visible.y >= part.y && visible.x + visible.width <= part.x + part.width &&
         visible.y + visible.height <= part.y + part.height;
}

ZoomedFill::ZoomedFill(int32_t width, int32_t height, int32_t zoomedWidth, int32_t zoomedHeight,
                       const ZoomedRect& part)
    : part_(part),
      columns_(static_cast<size_t>(part.width > 0 ? part.width : 0)),
      dataRows_(static_cast<size_t>(part.height > 0 ? part.height : 0)) {
  for (size_t c = 0; c < columns_.size(); ++c) {
    columns_[c] = StretchSource(part.x + static_cast<int32_t>(c), width, zoomedWidth, false);
  }
  for (size_t r = 0; r < dataRows_.size(); ++r) {
    dataRows_[r] = StretchSource(part.y + static_cast<int32_t>(r), height, zoomedHeight, true);
  }
}

void ZoomedFill::FillRows(int32_t first, int32_t end, uint8_t* out, RowReader readRow) const {
  const size_t rowBytes = size_t(part_.width) * 4;
  for (int32_t r = first; r < end; ++r) {
    uint8_t* row = out + size_t(r) * rowBytes;
    if (r > first && dataRows_[r] == dataRows_[r - 1]) {
      // Enlarged rows repeat: copy the row just built.
      memcpy(row, row - rowBytes, rowBytes);
      continue;
    }
    readRow(dataRows_[r], columns_.data(), part_.width, row);
  }
}

int32_t ZoomedFill::Split() const {
  const int32_t rows = static_cast<int32_t>(dataRows_.size());
  for (int32_t r = rows / 2; r > 0 && r < rows; ++r) {
    if (dataRows_[r] != dataRows_[r - 1]) return r;
  }
  return 0;
}
