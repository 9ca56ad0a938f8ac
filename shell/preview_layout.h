// Where the preview pane puts the picture: below a margin, centred, as
// large as fits with the image's aspect kept, leaving room beneath it for
// the text lines. No Windows types: tested natively.
#pragma once
#include <cstdint>

constexpr int kPaneMargin = 8;  // pixels around the picture and the text
constexpr int kTextGap = 6;     // pixels between the picture and the first line

struct PaneBox {
  int left = 0;
  int top = 0;
  int width = 0;   // 0 when nothing fits
  int height = 0;
};

// The picture's box in a pane of paneWidth x paneHeight pixels whose text
// takes textHeight pixels. Small images are scaled up to fill the box.
PaneBox PictureBox(int paneWidth, int paneHeight, int textHeight, uint32_t imageWidth, uint32_t imageHeight);
