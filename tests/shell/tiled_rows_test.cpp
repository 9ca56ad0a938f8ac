// Tile-compressed files written by fpack: ReadImageInfo's description of
// them, and their rows read through OpenTiledRows against funpack's and
// astropy's values (the GZIP and uncompressed tiles; tiled_codecs_test.cpp
// holds those of the other algorithms).
#include <gtest/gtest.h>

#include <tuple>

#include "fits_image.h"
#include "binned_picture.h"
#include "image_rows.h"
#include "read_info.h"
#include "tiled_reference.h"
#include "tiled_rows.h"

namespace {

// A reference file, its reads recorded, and the image ReadImageInfo finds in it.
struct OpenedFile {
  explicit OpenedFile(const std::string& name) : source(shelltest::ReadBytes(tiledtest::Path(name))) {
    read = ReadImageInfo(source, &info, &reason);
  }
  shelltest::RecordingSource source;
  FitsImageInfo info;
  std::string reason;
  bool read = false;
};

TEST(TiledImageInfo, GeometryAsFunpackWritesIt) {
  for (const std::string& name : tiledtest::Lines("cases.txt")) {
    SCOPED_TRACE(name);
    std::map<std::string, std::string> facts = tiledtest::Facts(name);
    shelltest::RecordingSource source(shelltest::ReadBytes(tiledtest::Path(name + ".fz")));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    EXPECT_TRUE(info.tiled);
    EXPECT_EQ(std::to_string(info.width), facts["width"]);
    EXPECT_EQ(std::to_string(info.height), facts["height"]);
    EXPECT_EQ(std::to_string(info.planes), facts["planes"]);
    EXPECT_EQ(std::to_string(info.bitpix), facts["bitpix"]);
    EXPECT_EQ(info.tiles.compressionName, facts["compression"]);
    // Only header blocks are read.
    for (const shelltest::ReadCall& call : source.calls) EXPECT_LE(call.offset + call.size, info.dataOffset);
  }
}

TEST(TiledImageInfo, KeywordsFromTheTableAndThePrimary) {
  struct Row {
    const char* name;
    const char* object;
    const char* filter;
    const char* exposure;
  } rows[] = {{"uint8_gzip1", "M 31", "Ha", "120.0"},
              {"float32_dither1_rice", "M 31", "Ha", "120.0"},
              // OBJECT in the primary header, FILTER in the image's.
              {"extensions_first_gzip1", "M 31", "Ha", ""},
              {"int16_gzip1", "", "", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FitsImageInfo info;
    ASSERT_TRUE(shelltest::ReadInfo(shelltest::ReadBytes(tiledtest::Path(std::string(row.name) + ".fz")), &info));
    EXPECT_EQ(info.keywords.object, row.object);
    EXPECT_EQ(info.keywords.filter, row.filter);
    EXPECT_EQ(info.keywords.exposureTime, row.exposure);
  }
}

TEST(TiledImageInfo, ScalingFromTheTableHeader) {
  struct Row {
    const char* name;
    double bzero, bscale;
    bool hasBlank;
    int64_t blank;
  } rows[] = {{"uint16_bzero_gzip2", 32768, 1, false, 0},
              {"int16_scaled_gzip1", 100, 0.25, false, 0},
              {"int16_blank_gzip1", 0, 1, true, -32768},
              // A float image's ZBLANK marks its quantised values, not its samples.
              {"float32_dither1_gzip1", 0, 1, false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FitsImageInfo info;
    ASSERT_TRUE(shelltest::ReadInfo(shelltest::ReadBytes(tiledtest::Path(std::string(row.name) + ".fz")), &info));
    EXPECT_EQ(std::make_tuple(info.bzero, info.bscale, info.hasBlank, info.blank),
              std::make_tuple(row.bzero, row.bscale, row.hasBlank, row.blank));
  }
}

TEST(TiledRows, GzipAndUncompressedTilesAsFunpackAndAstropyReadThem) {
  tiledtest::ExpectCasesMatchReferences({"gzip", "none"});
}

// Rows asked for out of order and several at a time give the same values.
TEST(TiledRows, AnyOrderOfRowsGivesTheSameValues) {
  for (const char* name :
       {"odd_tiles_gzip2", "whole_image_tile_gzip2", "rgb_gzip1", "rgb_cube_tiles_gzip2", "float32_dither2_gzip2"}) {
    SCOPED_TRACE(name);
    OpenedFile file(std::string(name) + ".fz");
    ASSERT_TRUE(file.read) << file.reason;
    const std::vector<float> expected = tiledtest::Floats(std::string(name) + ".funpack.f32");
    std::unique_ptr<ImageRows> rows = OpenTiledRows(file.source, file.info);
    std::vector<float> values(expected.size());
    for (uint32_t plane = file.info.planes; plane-- > 0;) {
      // The last row alone, then all the others in one call.
      float* planeValues = values.data() + size_t(plane) * file.info.width * file.info.height;
      float* lastRow = planeValues + size_t(file.info.height - 1) * file.info.width;
      ASSERT_TRUE(rows->ReadRows(plane, file.info.height - 1, 1, lastRow, &file.reason)) << file.reason;
      ASSERT_TRUE(rows->ReadRows(plane, 0, file.info.height - 1, planeValues, &file.reason)) << file.reason;
    }
    tiledtest::ExpectSameValues(values, expected, file.info.width, "funpack");
  }
}

// A band of tiles costs two reads: its tiles' table rows, then their bytes
// in the heap (fpack writes them tile after tile); a row of the band read
// last costs nothing. The heap reads of different bands do not overlap: each
// takes its own band's bytes only.
TEST(TiledRows, ReadsOnlyTheTilesOfTheRowsAskedFor) {
  OpenedFile file("odd_tiles_gzip2.fz");
  ASSERT_TRUE(file.read) << file.reason;
  // 11 x 13 pixels in tiles of 4 x 5: three tiles across, three bands.
  ASSERT_EQ(file.info.tiles.rowCount, 9u);
  std::unique_ptr<ImageRows> rows = OpenTiledRows(file.source, file.info);
  std::vector<float> row(file.info.width);
  struct Step {
    uint32_t row;
    size_t reads;
  } steps[] = {{5, 2}, {9, 0}, {6, 0}, {12, 2}, {10, 0}, {0, 2}};
  std::vector<shelltest::ReadCall> heapReads;
  for (const Step& step : steps) {
    SCOPED_TRACE("row " + std::to_string(step.row));
    const size_t before = file.source.calls.size();
    ASSERT_TRUE(rows->ReadRows(0, step.row, 1, row.data(), &file.reason)) << file.reason;
    ASSERT_EQ(file.source.calls.size() - before, step.reads);
    if (step.reads == 0) continue;
    const shelltest::ReadCall& table = file.source.calls[before];
    const uint64_t band = step.row / 5;
    EXPECT_EQ(table.offset, file.info.tiles.tableOffset + band * 3 * file.info.tiles.rowBytes);
    EXPECT_EQ(table.size, 3 * file.info.tiles.rowBytes);
    heapReads.push_back(file.source.calls[before + 1]);
    EXPECT_GE(heapReads.back().offset, file.info.tiles.heapOffset);
    EXPECT_LE(heapReads.back().offset + heapReads.back().size, file.info.tiles.heapOffset + file.info.tiles.heapBytes);
  }
  for (size_t i = 0; i < heapReads.size(); ++i) {
    for (size_t j = i + 1; j < heapReads.size(); ++j) {
      const bool apart = heapReads[i].offset + heapReads[i].size <= heapReads[j].offset ||
                         heapReads[j].offset + heapReads[j].size <= heapReads[i].offset;
      EXPECT_TRUE(apart) << "heap reads " << i << " and " << j << " overlap";
    }
  }
}

TEST(TiledRows, RowsBeyondTheImageAreRefused) {
  OpenedFile file("rgb_gzip1.fz");
  ASSERT_TRUE(file.read) << file.reason;
  std::unique_ptr<ImageRows> rows = OpenTiledRows(file.source, file.info);
  std::vector<float> values(size_t(file.info.width) * 2);
  struct Row {
    uint32_t plane, first, count;
  } asks[] = {{3, 0, 1}, {0, file.info.height, 1}, {0, file.info.height - 1, 2}, {2, 0, 0xFFFFFFFF}};
  for (const Row& ask : asks) {
    SCOPED_TRACE(std::to_string(ask.plane) + " " + std::to_string(ask.first) + " " + std::to_string(ask.count));
    EXPECT_FALSE(rows->ReadRows(ask.plane, ask.first, ask.count, values.data(), &file.reason));
    EXPECT_EQ(file.reason, "Rows beyond the image were asked for.");
  }
}

// Rows at a step are the rows themselves, from one-row tiles (the bands of
// those rows alone are decoded) and from taller ones, of every plane.
TEST(TiledRows, RowsAtAStepAreThoseRows) {
  for (const char* name : {"uint16_bzero_rice", "odd_tiles_rice", "rgb_rice", "float32_dither2_gzip2"}) {
    SCOPED_TRACE(name);
    OpenedFile file(std::string(name) + ".fz");
    ASSERT_TRUE(file.read) << file.reason;
    const std::vector<float> expected = tiledtest::Floats(std::string(name) + ".funpack.f32");
    std::unique_ptr<ImageRows> rows = OpenTiledRows(file.source, file.info);
    SteppedRows& stepped = dynamic_cast<SteppedRows&>(*rows);
    for (uint32_t step : {2u, 3u}) {
      for (uint32_t first : {0u, 1u}) {
        const uint32_t count = (file.info.height - 1 - first) / step + 1;
        std::vector<float> values(size_t(count) * file.info.width);
        for (uint32_t plane = 0; plane < file.info.planes; ++plane) {
          SCOPED_TRACE("plane " + std::to_string(plane) + ", rows " + std::to_string(first) + " on, step " +
                       std::to_string(step));
          ASSERT_TRUE(stepped.ReadRowsAtStep(plane, first, count, step, values.data(), &file.reason)) << file.reason;
          std::vector<float> wanted;
          for (uint32_t k = 0; k < count; ++k) {
            const auto row = expected.begin() + (size_t(plane) * file.info.height + first + k * step) * file.info.width;
            wanted.insert(wanted.end(), row, row + file.info.width);
          }
          tiledtest::ExpectSameValues(values, wanted, file.info.width, "funpack");
        }
      }
    }
  }
}

// One-row tiles read every other row: one read of the table rows and one of
// the heap span that holds the tiles asked for, whose table rows alone give
// the rows' bytes.
TEST(TiledRows, RowsAtAStepInTwoReads) {
  OpenedFile file("uint16_bzero_rice.fz");
  ASSERT_TRUE(file.read) << file.reason;
  ASSERT_EQ(file.info.tiles.rowCount, file.info.height);
  std::unique_ptr<ImageRows> rows = OpenTiledRows(file.source, file.info);
  const uint32_t count = file.info.height / 2;
  std::vector<float> values(size_t(count) * file.info.width);
  file.source.calls.clear();
  SteppedRows& stepped = dynamic_cast<SteppedRows&>(*rows);
  ASSERT_TRUE(stepped.ReadRowsAtStep(0, 0, count, 2, values.data(), &file.reason)) << file.reason;
  ASSERT_EQ(file.source.calls.size(), 2u);
  EXPECT_EQ(file.source.calls[0].offset, file.info.tiles.tableOffset);
  EXPECT_EQ(file.source.calls[0].size, (2 * count - 1) * file.info.tiles.rowBytes);
}

TEST(TiledRows, RowsAtAStepBeyondTheImageAreRefused) {
  OpenedFile file("rgb_rice.fz");
  ASSERT_TRUE(file.read) << file.reason;
  std::unique_ptr<ImageRows> rows = OpenTiledRows(file.source, file.info);
  SteppedRows& stepped = dynamic_cast<SteppedRows&>(*rows);
  std::vector<float> values(size_t(file.info.width) * file.info.height);
  struct Row {
    uint32_t first, count, step;
  } asks[] = {{0, 2, 0}, {0, (file.info.height + 1) / 2 + 1, 2}, {1, file.info.height / 2 + 1, 2}, {0, 2, 0x80000000}};
  for (const Row& ask : asks) {
    SCOPED_TRACE(std::to_string(ask.first) + " " + std::to_string(ask.count) + " " + std::to_string(ask.step));
    EXPECT_FALSE(stepped.ReadRowsAtStep(0, ask.first, ask.count, ask.step, values.data(), &file.reason));
    EXPECT_EQ(file.reason, "Rows beyond the image were asked for.");
  }
}

// The picture of a losslessly compressed image is the picture of the
// plain file fpack compressed: the same area means, to the bit.
TEST(TiledPicture, BinnedLikeThePlainFile) {
  struct Row {
    const char* name;
    PictureSize size;
  } rows[] = {{"int16_gzip1", {16, 10}},
              {"int16_wide_scale_gzip1", {16, 10}},
              {"rgb_gzip1", {7, 6}},
              {"float32_lossless_gzip2", {37, 23}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BinnedImage pictures[2];
    const char* endings[2] = {".fz", ".fits"};
    for (int i = 0; i < 2; ++i) {
      shelltest::RecordingSource source(shelltest::ReadBytes(tiledtest::Path(std::string(row.name) + endings[i])));
      FitsImageInfo info;
      std::string reason;
      ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << endings[i] << ": " << reason;
      ASSERT_EQ(info.tiled, i == 0);
      std::unique_ptr<ImageRows> imageRows = OpenImageRows(source, info);
      ASSERT_TRUE(BinImage(*imageRows, info, row.size, &pictures[i], &reason)) << endings[i] << ": " << reason;
    }
    ASSERT_EQ(pictures[0].values.size(), pictures[1].values.size());
    tiledtest::ExpectSameValues(pictures[0].values, pictures[1].values, row.size.width, "the plain file");
  }
}

}  // namespace
