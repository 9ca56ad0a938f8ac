// One FITS header: its cards read from a byte source and its values parsed
// by the format's rules, independent of the locale.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"

struct HeaderCard {
  std::string keyword;  // columns 1-8 without trailing blanks
  std::string value;    // strings unquoted without trailing blanks; other values trimmed
  bool hasValue = false;  // "= " in columns 9-10
  bool isString = false;
};

struct Header {
  std::vector<HeaderCard> cards;  // up to, not including, END
  uint64_t endOffset = 0;         // where the header's last block ends
};

// Reads the header starting at `offset`, a block a call, until its END
// card. False with `reason` set when there is none within the source or
// within the cap on header size.
bool ReadHeader(ByteSource& source, uint64_t offset, Header* header, std::string* reason);

// The first card with this keyword and a value, or null.
const HeaderCard* FindCard(const Header& header, const std::string& keyword);

// Number forms of a value field: integers (optional sign, digits) and reals
// (fixed or exponent with E or D). Empty on anything else.
std::optional<int64_t> ParseInteger(const std::string& text);
std::optional<double> ParseReal(const std::string& text);
