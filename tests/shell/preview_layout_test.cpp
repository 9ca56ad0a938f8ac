// Where the preview pane puts the picture, by hand-worked rows.
#include "preview_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

TEST(PictureBox, FitsTheImageInsideTheMarginsAboveTheText) {
  const struct {
    int paneWidth, paneHeight, textHeight;
    uint32_t imageWidth, imageHeight;
    PaneBox expected;
  } rows[] = {
      // Wide image: full width inside the margins (300 - 16), height by the aspect.
      {300, 400, 30, 600, 300, {8, 8, 284, 142}},
      // Tall image: the height left above the text and the gap (400 - 16 - 36 - 6), centred.
      {300, 400, 36, 100, 400, {107, 8, 86, 342}},
      // Small images grow to the box.
      {200, 200, 0, 10, 10, {8, 8, 184, 184}},
      // No text: no gap either.
      {116, 66, 0, 2, 1, {8, 8, 100, 50}},
      // A one-row spectrum keeps at least one pixel of height.
      {300, 300, 20, 5000, 1, {8, 8, 284, 1}},
      // Nothing fits: an empty box at the margin.
      {10, 300, 20, 50, 50, {8, 8, 0, 0}},
      {300, 40, 30, 50, 50, {8, 8, 0, 0}},
      {300, 300, 20, 0, 50, {8, 8, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.paneWidth) + "x" + std::to_string(row.paneHeight) + " text " +
                 std::to_string(row.textHeight) + " image " + std::to_string(row.imageWidth) + "x" +
                 std::to_string(row.imageHeight));
    const PaneBox box = PictureBox(row.paneWidth, row.paneHeight, row.textHeight, row.imageWidth, row.imageHeight);
    EXPECT_EQ(std::make_tuple(box.left, box.top, box.width, box.height),
              std::make_tuple(row.expected.left, row.expected.top, row.expected.width, row.expected.height));
  }
}

}  // namespace
