// The zoomed part: source pixels as the platform's stretch picks them
// (rows recorded from StretchBlt under COLORONCOLOR), and the part around
// the visible area.
#include <gtest/gtest.h>

#include <vector>

#include "display_mapping.h"
#include "zoomed_part.h"

namespace {

struct StretchRow {
  const char* name;
  int32_t source, zoomed;
  bool vertical;
  std::vector<int32_t> expected;  // source pixel of each zoomed pixel
};

TEST(StretchSource, PixelsThePlatformShows) {
  const StretchRow rows[] = {
      {"same size", 4, 4, false, {0, 1, 2, 3}},
      {"3 to 5, ties below", 3, 5, false, {0, 0, 1, 2, 2}},
      {"2 to 3", 2, 3, true, {0, 0, 1}},
      {"7 to 10", 7, 10, false, {0, 1, 1, 2, 3, 3, 4, 5, 5, 6}},
      {"3 to 15 (500 %)", 3, 15, true, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2}},
      {"columns 10 to 7 keep the last", 10, 7, false, {0, 2, 3, 5, 6, 8, 9}},
      {"rows 10 to 7 keep the first", 10, 7, true, {0, 1, 3, 4, 6, 7, 9}},
      {"columns 5 to 3", 5, 3, false, {1, 2, 4}},
      {"columns 20 to 19", 20, 19, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"columns 20 to 1", 20, 1, false, {18}},
      {"rows 20 to 1", 20, 1, true, {0}},
  };
  for (const StretchRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int32_t> actual;
    for (int32_t d = 0; d < row.zoomed; ++d) actual.push_back(StretchSource(d, row.source, row.zoomed, row.vertical));
    EXPECT_EQ(actual, row.expected);
  }
}

TEST(StretchSource, LargeImagesAtHighZoomStayInRange) {
  EXPECT_EQ(StretchSource(204799, 40960, 204800, false), 40959);
  EXPECT_EQ(StretchSource(0, 40960, 204800, true), 0);
  EXPECT_EQ(StretchSource(102400, 40960, 204800, true), 20480);
}

std::string Text(const ZoomedRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

TEST(ZoomedPart, VisibleAreaAndMargins) {
  struct Row {
    const char* name;
    ZoomedRect visible, expectedVisible, expectedPart;
  } rows[] = {
      // scroll x, y and client size in `visible`; image 2000 x 1500, margin 100
      {"top-left", {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 900, 700}},
      {"middle", {500, 400, 800, 600}, {500, 400, 800, 600}, {400, 300, 1000, 800}},
      {"bottom-right", {1200, 900, 800, 600}, {1200, 900, 800, 600}, {1100, 800, 900, 700}},
      {"client larger than the image", {0, 0, 3000, 2000}, {0, 0, 2000, 1500}, {0, 0, 2000, 1500}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ZoomedRect v = VisibleArea(row.visible.x, row.visible.y, row.visible.width, row.visible.height, 2000, 1500);
    EXPECT_EQ(Text(v), Text(row.expectedVisible));
    EXPECT_EQ(Text(PartAround(v, 100, 2000, 1500)), Text(row.expectedPart));
  }
}

TEST(ZoomedPart, CoversOnlyWhatLiesInside) {
  const ZoomedRect part{100, 100, 500, 400};
  EXPECT_TRUE(Covers(part, {100, 100, 500, 400}));
  EXPECT_TRUE(Covers(part, {200, 150, 100, 100}));
  EXPECT_FALSE(Covers(part, {99, 150, 100, 100}));
  EXPECT_FALSE(Covers(part, {200, 150, 401, 100}));
  EXPECT_FALSE(Covers(part, {200, 401, 100, 100}));
}

TEST(ZoomedPart, WholeCopyBound) {
  EXPECT_TRUE(WholeCopyFits(2048, 4096, int64_t{32} << 20));
  EXPECT_FALSE(WholeCopyFits(2049, 4096, int64_t{32} << 20));
  EXPECT_FALSE(WholeCopyFits(20480, 20480, int64_t{32} << 20));
}

// A 3 x 2 display bitmap (bottom-up: memory row 0 is data row 1) at 200 %:
// each pixel a 2 x 2 square, the first data row on top.
const std::vector<uint8_t> kBitmap = {4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
std::vector<int32_t> readRows;  // the data rows a fill asked for, in turn

void ReadTestBitmap(int32_t dataRow, const int32_t* columns, int32_t count, uint8_t* out) {
  readRows.push_back(dataRow);
  ReadPictureColumns(kBitmap.data(), 3, 2, static_cast<uint32_t>(dataRow), columns, count, out);
}

TEST(ZoomedPart, FillsTopDownRowsOfSourcePixels) {
  // pixel values: data row 0 = 1 2 3, data row 1 = 4 5 6 (one byte each, then 0 0 0)
  struct Row {
    const char* name;
    ZoomedRect part;
    std::vector<int> expected;  // first byte of each pixel, row after row
    std::vector<int32_t> reads;  // data rows read, each once
  } rows[] = {
      {"whole", {0, 0, 6, 4}, {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6}, {0, 1}},
      {"inner part", {1, 1, 3, 2}, {1, 2, 2, 4, 5, 5}, {0, 1}},
      {"last column", {5, 0, 1, 4}, {3, 3, 6, 6}, {0, 1}},
      {"lower half", {0, 2, 2, 2}, {4, 4, 4, 4}, {1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> out(size_t(row.part.width) * row.part.height * 4, 0xEE);
    readRows.clear();
    ZoomedFill(3, 2, 6, 4, row.part).FillRows(0, row.part.height, out.data(), ReadTestBitmap);
    std::vector<int> firstBytes;
    for (size_t i = 0; i < out.size(); i += 4) firstBytes.push_back(out[i]);
    EXPECT_EQ(firstBytes, row.expected);
    EXPECT_EQ(readRows, row.reads);
  }
}

// Rows [2, 4) alone, as the second of two threads fills them: the first
// row is read, not copied from the row above (which the other fills).
TEST(ZoomedPart, SecondHalfReadsItsFirstRow) {
  std::vector<uint8_t> out(6 * 4 * 4, 0xEE);
  readRows.clear();
  ZoomedFill(3, 2, 6, 4, {0, 0, 6, 4}).FillRows(2, 4, out.data(), ReadTestBitmap);
  EXPECT_EQ(readRows, (std::vector<int32_t>{1}));
  EXPECT_EQ(out[0], 0xEE) << "rows of the other half untouched";
  EXPECT_EQ(out[2 * 6 * 4], 4);
}

// The split gives two halves that read no data row in common.
TEST(ZoomedPart, SplitsWhereTheDataRowChanges) {
  struct Row {
    const char* name;
    int32_t height, zoomedHeight;
    ZoomedRect part;
    int32_t split;
  } rows[] = {
      {"3 rows at 500 %: data rows 0 x5, 1 x5, 2 x5", 3, 15, {0, 0, 1, 15}, 10},
      {"10 rows to 7: 0 1 3 4 6 7 9", 10, 7, {0, 0, 1, 7}, 3},
      {"one data row at 500 %", 1, 5, {0, 0, 1, 5}, 0},
      {"a part of one row", 10, 50, {0, 20, 1, 1}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ZoomedFill(1, row.height, 1, row.zoomedHeight, row.part).Split(), row.split);
  }
}

}  // namespace
