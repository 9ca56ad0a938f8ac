// A table row's variable-length columns hold descriptors: the array's
// element count, then its byte offset from the heap's start, each a signed
// big-endian integer of 32 bits (P) or 64 bits (Q).
#include "tile_read.h"

#include <algorithm>

namespace {

// Heap arrays are read as one span when the span is at most twice the
// arrays and this much more: every other tile of a band's rows is read that
// way, cheaper in one read than in a call each.
constexpr uint64_t kSpanSlack = 65536;

bool Fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

int64_t DescriptorHalf(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  const int shift = 64 - 8 * count;
  return static_cast<int64_t>(value << shift) >> shift;
}

// The array a descriptor of the row points to; an absent column's is empty.
bool ReadDescriptor(const uint8_t* row, const TableColumn& column, uint64_t heapBytes, uint64_t* count,
                    uint64_t* offset, std::string* reason) {
  *count = 0;
  *offset = 0;
  if (!column.present) return true;
  const int half = column.wide ? 8 : 4;
  const int64_t elements = DescriptorHalf(row + column.offset, half);
  const int64_t start = DescriptorHalf(row + column.offset + half, half);
  if (elements < 0 || start < 0) return Fail(reason, "Its descriptor is negative.");
  const uint64_t elementBytes = static_cast<uint64_t>(column.elementBytes);
  if (static_cast<uint64_t>(elements) > heapBytes / elementBytes ||
      static_cast<uint64_t>(start) > heapBytes - static_cast<uint64_t>(elements) * elementBytes)
    return Fail(reason, "Its data lie beyond the heap.");
  *count = static_cast<uint64_t>(elements);
  *offset = static_cast<uint64_t>(start);
  return true;
}

// Which array of the row holds the tile's data, and where.
bool FindArray(const TiledLayout& layout, uint64_t pixels, TileBytes* tile, uint64_t* offset, std::string* reason) {
  const struct {
    const TableColumn& column;
    TileBytes::Source source;
  } columns[] = {{layout.compressed, TileBytes::Source::kCompressed},
                 {layout.gzipCompressed, TileBytes::Source::kGzipped},
                 {layout.uncompressed, TileBytes::Source::kUncompressed}};
  uint64_t counts[3], offsets[3];
  for (int n = 0; n < 3; ++n) {
    if (!ReadDescriptor(tile->row, columns[n].column, layout.heapBytes, &counts[n], &offsets[n], reason)) return false;
  }
  for (int n = 0; n < 3; ++n) {
    if (counts[n] == 0) continue;
    tile->source = columns[n].source;
    tile->column = &columns[n].column;
    tile->count = counts[n];
    tile->size = counts[n] * static_cast<uint64_t>(columns[n].column.elementBytes);
    // No algorithm needs more than twice the bytes of raw 64-bit samples.
    if (tile->size > pixels * 16 + 4096) return Fail(reason, "Its data are larger than its pixels can need.");
    *offset = offsets[n];
    return true;
  }
  return Fail(reason, "It holds no data.");
}

}  // namespace

std::string TileFailure(uint64_t index, const std::string& reason) {
  return "Tile " + std::to_string(index + 1) + ": " + reason;
}

bool TileReads::Read(ByteSource& source, const FitsImageInfo& info, const std::vector<uint64_t>& indices,
                     const std::vector<uint64_t>& pixels, std::string* reason) {
  const TiledLayout& layout = info.tiles;
  const size_t count = indices.size();
  const uint64_t first = indices.front();
  table_.resize((indices.back() - first + 1) * layout.rowBytes);
  if (!source.Read(layout.tableOffset + first * layout.rowBytes, table_.data(), table_.size()))
    return Fail(reason, "The compressed image's table could not be read.");
  tiles_.resize(count);
  offsets_.resize(count);
  for (size_t n = 0; n < count; ++n) {
    TileBytes& tile = tiles_[n];
    tile.index = indices[n];
    tile.row = table_.data() + (indices[n] - first) * layout.rowBytes;
    if (!FindArray(layout, pixels[n], &tile, &offsets_[n], reason))
      return Fail(reason, TileFailure(tile.index, *reason));
  }
  return ReadArrays(source, info, reason);
}

bool TileReads::ReadArrays(ByteSource& source, const FitsImageInfo& info, std::string* reason) {
  const uint64_t heapOffset = info.tiles.heapOffset;
  uint64_t start = UINT64_MAX, end = 0, total = 0;
  for (size_t n = 0; n < tiles_.size(); ++n) {
    start = std::min(start, offsets_[n]);
    end = std::max(end, offsets_[n] + tiles_[n].size);
    total += tiles_[n].size;
  }
  const std::string unread = "Its data could not be read.";
  if (end - start <= 2 * total + kSpanSlack) {
    heap_.resize(end - start);
    if (!source.Read(heapOffset + start, heap_.data(), heap_.size()))
      return Fail(reason, TileFailure(tiles_.front().index, unread));
    for (size_t n = 0; n < tiles_.size(); ++n) tiles_[n].data = heap_.data() + (offsets_[n] - start);
    return true;
  }
  heap_.resize(total);
  uint64_t at = 0;
  for (size_t n = 0; n < tiles_.size(); ++n) {
    tiles_[n].data = heap_.data() + at;
    if (!source.Read(heapOffset + offsets_[n], heap_.data() + at, tiles_[n].size))
      return Fail(reason, TileFailure(tiles_[n].index, unread));
    at += tiles_[n].size;
  }
  return true;
}
