// The tile decoders' references (see write_tile_references.py): every tile
// of an fpack-compressed image with the pixels funpack gives for it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tiletest {

struct Tile {
  std::vector<uint8_t> bytes;  // exactly the tile's bytes, so a read past them is an overrun
  std::vector<int32_t> expected;
};

struct TileReference {
  std::map<std::string, int> parameters;  // bytepix, blocksize
  std::string codec;
  std::vector<Tile> tiles;
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline TileReference ReadTileReference(const std::string& name) {
  const std::string base = std::string(TILE_REFERENCE_DIR) + name;
  const std::vector<uint8_t> heap = ReadFile(base + ".heap");
  const std::vector<uint8_t> expectBytes = ReadFile(base + ".expect");
  std::vector<int32_t> expect(expectBytes.size() / 4);
  std::memcpy(expect.data(), expectBytes.data(), expect.size() * 4);

  TileReference reference;
  std::ifstream facts(base + ".txt");
  std::string line;
  size_t pixelsSoFar = 0;
  while (std::getline(facts, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "codec") {
      words >> reference.codec;
    } else if (key == "tile") {
      size_t offset = 0, size = 0, pixels = 0;
      words >> offset >> size >> pixels;
      if (offset + size > heap.size() || pixelsSoFar + pixels > expect.size()) return {};
      Tile tile;
      tile.bytes.assign(heap.begin() + offset, heap.begin() + offset + size);
      tile.expected.assign(expect.begin() + pixelsSoFar, expect.begin() + pixelsSoFar + pixels);
      pixelsSoFar += pixels;
      reference.tiles.push_back(std::move(tile));
    } else {
      words >> reference.parameters[key];
    }
  }
  return reference;
}

// Empty when equal, else where the first difference is and both values there.
inline std::string FirstDifference(const std::vector<int32_t>& actual, const std::vector<int32_t>& expected) {
  if (actual.size() != expected.size())
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i])
      return "pixel " + std::to_string(i) + ": " + std::to_string(actual[i]) + ", expected " +
             std::to_string(expected[i]);
  }
  return "";
}

// Decodes every tile of each named reference of `codec` with
// decode(reference, tile, pixels, reason) into as many values as funpack
// gave, which must come out the same.
template <size_t N, typename Decode>
void ExpectTilesAsFunpack(const char* const (&names)[N], const std::string& codec, Decode decode) {
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const TileReference reference = ReadTileReference(name);
    ASSERT_EQ(reference.codec, codec);
    ASSERT_FALSE(reference.tiles.empty());
    for (size_t t = 0; t < reference.tiles.size(); ++t) {
      SCOPED_TRACE(testing::Message() << "tile " << t);
      const Tile& tile = reference.tiles[t];
      std::vector<int32_t> pixels(tile.expected.size());
      std::string reason;
      ASSERT_TRUE(decode(reference, tile, &pixels, &reason)) << reason;
      EXPECT_EQ(FirstDifference(pixels, tile.expected), "");
    }
  }
}

}  // namespace tiletest
