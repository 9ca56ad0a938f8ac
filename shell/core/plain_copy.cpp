// The copy is a primary header (80-byte cards: keyword in columns 1-8, "= "
// and a value right-justified to column 30 for numbers; commentary cards
// have text from column 9; END last; blanks to the 2880-byte block) and the
// samples as big-endian numbers, padded with zeros to the block.
#include "plain_copy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fits_header.h"
#include "shown_value.h"
#include "tile_band.h"
#include "tiled_rows.h"

namespace {

constexpr size_t kCardBytes = 80;
constexpr size_t kBlockBytes = 2880;

bool Fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

std::string Card(const std::string& keyword, const std::string& value) {
  std::string card = keyword;
  card.resize(8, ' ');
  card += "= ";
  if (value.size() < 20) card += std::string(20 - value.size(), ' ');
  card += value;
  card.resize(kCardBytes, ' ');
  return card;
}

// The shortest text that reads back as the same double, with the exponent
// letter the format wants.
std::string RealText(double value) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string result(text, end);
  for (char& c : result) {
    if (c == 'e') c = 'E';
  }
  return result;
}

bool IsNumbered(const std::string& keyword, const std::string& prefix) {
  if (keyword.size() <= prefix.size() || keyword.compare(0, prefix.size(), prefix) != 0) return false;
  return keyword.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// Cards the copy writes itself, or that describe the file's structure (its
// extensions, the compressed image's table and tiles, checksums) rather than
// the image.
bool IsStructural(const std::string& keyword) {
  static const char* const kExact[] = {
      "SIMPLE",   "XTENSION", "BITPIX",   "NAXIS",    "EXTEND",   "PCOUNT",   "GCOUNT",   "GROUPS",   "TFIELDS",
      "THEAP",    "BZERO",    "BSCALE",   "BLANK",    "CHECKSUM", "DATASUM",  "EXTNAME",  "EXTVER",   "EXTLEVEL",
      "INHERIT",  "ZIMAGE",   "ZCMPTYPE", "ZBITPIX",  "ZNAXIS",   "ZSIMPLE",  "ZTENSION", "ZEXTEND",  "ZBLOCKED",
      "ZPCOUNT",  "ZGCOUNT",  "ZHECKSUM", "ZDATASUM", "ZQUANTIZ", "ZDITHER0", "ZSCALE",   "ZZERO",    "ZBLANK",
      "ZMASKCMP", "END"};
  static const char* const kNumbered[] = {"NAXIS", "ZNAXIS", "ZTILE", "ZNAME", "ZVAL",  "TTYPE", "TFORM",
                                          "TUNIT", "TNULL",  "TSCAL", "TZERO", "TDISP", "TDIM",  "TBCOL",
                                          "TDMIN", "TDMAX",  "TLMIN", "TLMAX"};
  for (const char* exact : kExact) {
    if (keyword == exact) return true;
  }
  for (const char* prefix : kNumbered) {
    if (IsNumbered(keyword, prefix)) return true;
  }
  return false;
}

bool IsCommentary(const HeaderCard& card) { return !card.hasValue; }

// The descriptive cards of the header at `offset`, as written, except those
// whose keyword (with a value) `taken` already holds; adds theirs to it.
bool DescriptiveCards(ByteSource& source, uint64_t offset, std::vector<std::string>* taken, std::string* cards,
                      std::string* reason) {
  Header header;
  if (!ReadHeader(source, offset, &header, reason)) return false;
  std::string text(header.cards.size() * kCardBytes, ' ');
  if (!source.Read(offset, text.data(), text.size())) return Fail(reason, "The header could not be read.");
  std::vector<std::string> mine;
  for (size_t i = 0; i < header.cards.size(); ++i) {
    const HeaderCard& card = header.cards[i];
    if (IsStructural(card.keyword)) continue;
    if (!IsCommentary(card)) {
      bool seen = false;
      for (const std::string& keyword : *taken) seen = seen || keyword == card.keyword;
      if (seen) continue;
      mine.push_back(card.keyword);
    }
    std::string raw = text.substr(i * kCardBytes, kCardBytes);
    for (char& c : raw) {
      if (c < 0x20 || c > 0x7E) c = '?';
    }
    *cards += raw;
  }
  taken->insert(taken->end(), mine.begin(), mine.end());
  return true;
}

// HISTORY cards of the text, up to 72 columns each, broken after a blank
// where there is one.
std::string HistoryCards(const std::string& text) {
  constexpr size_t kColumns = 72;
  std::string cards;
  for (size_t at = 0; at < text.size();) {
    size_t length = std::min(kColumns, text.size() - at);
    if (at + length < text.size()) {
      const size_t blank = text.rfind(' ', at + length);
      if (blank != std::string::npos && blank > at) length = blank + 1 - at;
    }
    std::string card = "HISTORY " + text.substr(at, length);
    for (char& c : card) {
      if (c < 0x20 || c > 0x7E) c = '?';
    }
    card.resize(kCardBytes, ' ');
    cards += card;
    at += length;
  }
  return cards;
}

// Whether the copy keeps the stored samples (and the scaling with them).
bool KeepsSamples(const FitsImageInfo& info) {
  const bool integers = info.bitpix == 8 || info.bitpix == 16 || info.bitpix == 32;
  return integers || (!info.tiled && info.bitpix == -32);
}

std::string WhatWasCopied(const FitsImageInfo& info) {
  std::string text = info.tiled ? info.tiles.compressionName + " tiles, " : std::string();
  if (!info.tiled && info.headerOffset != 0) text += "an IMAGE extension, ";
  text += "BITPIX " + std::to_string(info.bitpix);
  if (!KeepsSamples(info) && info.bitpix != -32) text += ", written as BITPIX -32";
  return text;
}

bool WriteHeader(ByteSource& source, const FitsImageInfo& info, const std::string& sourceName, const ByteSink& sink,
                 std::string* reason) {
  const bool keeps = KeepsSamples(info);
  std::string text = Card("SIMPLE", "T") + Card("BITPIX", std::to_string(keeps ? info.bitpix : -32)) +
                     Card("NAXIS", info.planes == 3 ? "3" : "2") + Card("NAXIS1", std::to_string(info.width)) +
                     Card("NAXIS2", std::to_string(info.height));
  if (info.planes == 3) text += Card("NAXIS3", "3");
  if (keeps && info.bzero != 0) text += Card("BZERO", RealText(info.bzero));
  if (keeps && info.bscale != 1) text += Card("BSCALE", RealText(info.bscale));
  if (keeps && info.hasBlank) text += Card("BLANK", std::to_string(info.blank));
  std::vector<std::string> taken;
  if (!DescriptiveCards(source, info.headerOffset, &taken, &text, reason)) return false;
  if (info.headerOffset != 0 && !DescriptiveCards(source, 0, &taken, &text, reason)) return false;
  text += HistoryCards("Copied by kelvra-open from " + sourceName + ": " + WhatWasCopied(info));
  text += "END";
  text.resize((text.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, ' ');
  return sink(reinterpret_cast<const uint8_t*>(text.data()), text.size()) ||
         Fail(reason, "The copy could not be written.");
}

void PutBigEndian(uint64_t bits, int bytes, uint8_t* out) {
  for (int i = bytes - 1; i >= 0; --i, bits >>= 8) out[i] = static_cast<uint8_t>(bits);
}

void PutFloat(float value, uint8_t* out) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutBigEndian(bits, 4, out);
}

// The samples of a plain file's 64-bit image, as physical floats.
void PhysicalFloats(const uint8_t* samples, const FitsImageInfo& info, uint8_t* out) {
  for (uint32_t x = 0; x < info.width; ++x, samples += 8, out += 4) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | samples[i];
    double value;
    if (info.bitpix == -64) {
      std::memcpy(&value, &bits, sizeof value);
    } else {
      const int64_t stored = static_cast<int64_t>(bits);
      value = info.hasBlank && stored == info.blank ? std::numeric_limits<double>::quiet_NaN()
                                                    : static_cast<double>(stored);
    }
    PutFloat(ShownValue(info.bzero + info.bscale * value), out);
  }
}

// Rows of a plain file: as they are, or 64-bit samples as floats.
bool WritePlainRows(ByteSource& source, const FitsImageInfo& info, const ByteSink& sink, std::string* reason) {
  const size_t sampleBytes = static_cast<size_t>(std::abs(info.bitpix) / 8);
  std::vector<uint8_t> row(info.width * sampleBytes);
  std::vector<uint8_t> floats(KeepsSamples(info) ? 0 : info.width * 4);
  for (uint64_t y = 0; y < uint64_t(info.planes) * info.height; ++y) {
    if (!source.Read(info.dataOffset + y * row.size(), row.data(), row.size()))
      return Fail(reason, "The image data could not be read.");
    std::vector<uint8_t>& out = floats.empty() ? row : floats;
    if (!floats.empty()) PhysicalFloats(row.data(), info, floats.data());
    if (!sink(out.data(), out.size())) return Fail(reason, "The copy could not be written.");
  }
  return true;
}

// A row of stored integers as `bytes`-wide big-endian samples; a loop for
// each width, so that the compiler sees the width.
template <int kBytes>
void PutStoredSamples(const int32_t* values, uint32_t count, uint8_t* out) {
  for (uint32_t x = 0; x < count; ++x, out += kBytes) {
    uint32_t bits = static_cast<uint32_t>(values[x]);
    for (int i = kBytes - 1; i >= 0; --i, bits >>= 8) out[i] = static_cast<uint8_t>(bits);
  }
}

void PutStoredRow(const int32_t* values, uint32_t count, int bytes, uint8_t* out) {
  switch (bytes) {
    case 1: return PutStoredSamples<1>(values, count, out);
    case 2: return PutStoredSamples<2>(values, count, out);
    default: return PutStoredSamples<4>(values, count, out);
  }
}

// Rows of a tiled integer image of 8, 16 or 32 bits: the stored integers,
// blanks as the integer that marks them (the copy's BLANK).
bool WriteTiledIntegers(ByteSource& source, const FitsImageInfo& info, const ByteSink& sink, std::string* reason) {
  const int sampleBytes = info.bitpix / 8;
  TileBand<int32_t> band(source, info);
  // Rows are decoded several bands at a time, on two threads, and written
  // with one call of the sink.
  const uint32_t rowsPerLoad = RowsPerLoad(info.width, sizeof(int32_t));
  std::vector<uint8_t> rows(size_t(info.width) * std::min(rowsPerLoad, info.height) * sampleBytes);
  for (uint32_t plane = 0; plane < info.planes; ++plane) {
    for (uint32_t first = 0; first < info.height; first += rowsPerLoad) {
      const uint32_t count = std::min(rowsPerLoad, info.height - first);
      if (!band.Load(plane, first, count, 1, reason)) return false;
      uint8_t* out = rows.data();
      for (uint32_t y = first; y < first + count; ++y) {
        const int32_t* values = band.Row(plane, y, reason);
        if (!values) return false;
        PutStoredRow(values, info.width, sampleBytes, out);
        out += size_t(info.width) * sampleBytes;
      }
      if (!sink(rows.data(), size_t(out - rows.data()))) return Fail(reason, "The copy could not be written.");
    }
  }
  return true;
}

// Rows of any other tiled image: physical floats.
bool WriteTiledFloats(ByteSource& source, const FitsImageInfo& info, const ByteSink& sink, std::string* reason) {
  std::unique_ptr<ImageRows> rows = OpenTiledRows(source, info);
  const uint32_t rowsPerLoad = RowsPerLoad(info.width, sizeof(float));
  std::vector<float> values(size_t(info.width) * std::min(rowsPerLoad, info.height));
  std::vector<uint8_t> bytes(values.size() * 4);
  for (uint32_t plane = 0; plane < info.planes; ++plane) {
    for (uint32_t y = 0; y < info.height; y += rowsPerLoad) {
      const uint32_t count = std::min(rowsPerLoad, info.height - y);
      if (!rows->ReadRows(plane, y, count, values.data(), reason)) return false;
      const size_t shown = size_t(info.width) * count;
      for (size_t i = 0; i < shown; ++i) PutFloat(values[i], bytes.data() + i * 4);
      if (!sink(bytes.data(), shown * 4)) return Fail(reason, "The copy could not be written.");
    }
  }
  return true;
}

}  // namespace

bool WritePlainCopy(ByteSource& source, const FitsImageInfo& info, const std::string& sourceName,
                    const ByteSink& sink, std::string* reason) {
  if (!WriteHeader(source, info, sourceName, sink, reason)) return false;
  bool written;
  if (!info.tiled) {
    written = WritePlainRows(source, info, sink, reason);
  } else if (KeepsSamples(info)) {
    written = WriteTiledIntegers(source, info, sink, reason);
  } else {
    written = WriteTiledFloats(source, info, sink, reason);
  }
  if (!written) return false;
  const uint64_t sampleBytes = KeepsSamples(info) ? static_cast<uint64_t>(std::abs(info.bitpix) / 8) : 4;
  const uint64_t dataBytes = uint64_t(info.width) * info.height * info.planes * sampleBytes;
  const std::vector<uint8_t> padding((kBlockBytes - dataBytes % kBlockBytes) % kBlockBytes, 0);
  return padding.empty() || sink(padding.data(), padding.size()) || Fail(reason, "The copy could not be written.");
}
