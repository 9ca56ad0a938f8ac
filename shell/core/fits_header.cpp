// FITS headers are 80-byte ASCII cards in blocks of 2880 bytes, ending with
// the card whose keyword is END; the next unit starts at the following block
// boundary. A card has its keyword in columns 1-8, "= " in columns 9-10 when
// it has a value, and the value from column 11: a quoted string ('' stands
// for a quote), a logical T or F, or a number, optionally followed by a
// comment after a slash.
#include "fits_header.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>

namespace {

constexpr size_t kBlockBytes = 2880;
constexpr size_t kCardBytes = 80;
// Headers of real files are a few blocks; 1000 blocks hold 36000 cards.
constexpr uint64_t kMaxHeaderBlocks = 1000;

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return TrimRight(text.substr(first));
}

// Values are shown to the user; bytes that are not printable ASCII (which a
// header must not hold) become '?'.
char Printable(char c) { return (c >= 0x20 && c <= 0x7E) ? c : '?'; }

HeaderCard ParseCard(const char* card) {
  HeaderCard parsed;
  std::string text(card, kCardBytes);
  std::transform(text.begin(), text.end(), text.begin(), Printable);
  parsed.keyword = TrimRight(text.substr(0, 8));
  if (text.compare(8, 2, "= ") != 0) return parsed;
  parsed.hasValue = true;
  std::string field = text.substr(10);
  size_t start = field.find_first_not_of(' ');
  if (start != std::string::npos && field[start] == '\'') {
    parsed.isString = true;
    std::string value;
    for (size_t i = start + 1; i < field.size(); ++i) {
      if (field[i] != '\'') {
        value += field[i];
      } else if (i + 1 < field.size() && field[i + 1] == '\'') {
        value += '\'';
        ++i;
      } else {
        break;
      }
    }
    parsed.value = TrimRight(value);
  } else {
    parsed.value = Trim(field.substr(0, field.find('/')));
  }
  return parsed;
}

}  // namespace

bool ReadHeader(ByteSource& source, uint64_t offset, Header* header, std::string* reason) {
  header->cards.clear();
  const uint64_t size = source.Size();
  char block[kBlockBytes];
  for (uint64_t count = 0; count < kMaxHeaderBlocks; ++count, offset += kBlockBytes) {
    if (offset >= size || size - offset < kCardBytes) {
      *reason = "The header has no END card.";
      return false;
    }
    // A short last block still counts if it holds the END card.
    size_t bytes = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, size - offset));
    bytes -= bytes % kCardBytes;
    if (!source.Read(offset, block, bytes)) {
      *reason = "The file could not be read.";
      return false;
    }
    for (size_t at = 0; at < bytes; at += kCardBytes) {
      HeaderCard card = ParseCard(block + at);
      if (card.keyword == "END") {
        header->endOffset = offset + kBlockBytes;
        return true;
      }
      header->cards.push_back(std::move(card));
    }
  }
  *reason = "The header is longer than 1000 blocks.";
  return false;
}

const HeaderCard* FindCard(const Header& header, const std::string& keyword) {
  for (const HeaderCard& card : header.cards) {
    if (card.hasValue && card.keyword == keyword) return &card;
  }
  return nullptr;
}

std::optional<int64_t> ParseInteger(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

std::optional<double> ParseReal(const std::string& text) {
  std::string normal = text;
  std::replace(normal.begin(), normal.end(), 'D', 'E');
  std::replace(normal.begin(), normal.end(), 'd', 'e');
  const char* first = normal.data();
  const char* last = first + normal.size();
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' || *first == '.'))
    return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}
