#include "preview_layout.h"

#include <algorithm>

PaneBox PictureBox(int paneWidth, int paneHeight, int textHeight, uint32_t imageWidth, uint32_t imageHeight) {
  PaneBox box;
  box.left = kPaneMargin;
  box.top = kPaneMargin;
  const int64_t areaWidth = int64_t(paneWidth) - 2 * kPaneMargin;
  const int64_t areaHeight = int64_t(paneHeight) - 2 * kPaneMargin - (textHeight > 0 ? textHeight + kTextGap : 0);
  if (areaWidth <= 0 || areaHeight <= 0 || imageWidth == 0 || imageHeight == 0) return box;
  // Full width unless that makes the picture too tall; then full height.
  int64_t width = areaWidth;
  int64_t height = (int64_t(imageHeight) * areaWidth + imageWidth / 2) / imageWidth;
  if (height > areaHeight) {
    height = areaHeight;
    width = (int64_t(imageWidth) * areaHeight + imageHeight / 2) / imageHeight;
  }
  box.width = static_cast<int>(std::clamp<int64_t>(width, 1, areaWidth));
  box.height = static_cast<int>(std::clamp<int64_t>(height, 1, areaHeight));
  box.left = static_cast<int>((paneWidth - box.width) / 2);
  return box;
}
