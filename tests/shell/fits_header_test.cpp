// Header cards and number forms of the shell extension's reader.
#include <gtest/gtest.h>

#include "fits_builder.h"
#include "fits_header.h"
#include "shell_reference.h"

namespace {

using fitstest::Card;
using fitstest::RawCard;

TEST(ShellHeaderNumbers, IntegersInTheirFixedAndFreeForms) {
  struct Row {
    const char* text;
    std::optional<int64_t> expected;
  } rows[] = {{"16", 16},        {"-32", -32},     {"+8", 8},         {"0", 0},
              {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
              {"", std::nullopt}, {"1.0", std::nullopt}, {"16 ", std::nullopt}, {"T", std::nullopt},
              {"+-5", std::nullopt}, {"0x10", std::nullopt}, {"+", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::optional<int64_t> actual = ParseInteger(row.text);
    EXPECT_EQ(actual.has_value(), row.expected.has_value()) << (actual ? *actual : 0);
    if (actual && row.expected) {
      EXPECT_EQ(*actual, *row.expected);
    }
  }
}

TEST(ShellHeaderNumbers, RealsWithEOrDExponents) {
  struct Row {
    const char* text;
    std::optional<double> expected;
  } rows[] = {{"32768", 32768.0},   {"1.5", 1.5},         {"-0.25", -0.25},       {"+2.", 2.0},
              {".5", 0.5},          {"1.0E3", 1000.0},    {"2.5D-2", 0.025},      {"1e2", 100.0},
              {"-3.5d1", -35.0},    {"", std::nullopt},   {"abc", std::nullopt},  {"1.0.0", std::nullopt},
              {"NaN", std::nullopt}, {"-inf", std::nullopt}, {"1E999", std::nullopt}, {"+-1", std::nullopt},
              {"'5'", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::optional<double> actual = ParseReal(row.text);
    EXPECT_EQ(actual.has_value(), row.expected.has_value()) << (actual ? *actual : 0);
    if (actual && row.expected) {
      EXPECT_DOUBLE_EQ(*actual, *row.expected);
    }
  }
}

TEST(ShellHeaderCards, ValuesStringsAndCommentsAsWritten) {
  std::string text = fitstest::Header({Card("BITPIX", "                  16 / array data type"),
                                       Card("OBJECT", "'M 42    '           / target"),
                                       Card("OBSERVER", "'O''Brien'"), Card("FILTER", "'Ha / OIII'"),
                                       Card("EXTEND", "T"), RawCard("COMMENT no value = here"),
                                       RawCard("HISTORY   'not a value'"), Card("EMPTY", "''"),
                                       RawCard(std::string("ODD     = '") + char(0xE9) + "t\x01'")});
  shelltest::RecordingSource source(shelltest::Bytes(text));
  Header header;
  std::string reason;
  ASSERT_TRUE(ReadHeader(source, 0, &header, &reason)) << reason;
  EXPECT_EQ(header.endOffset, 2880u);
  struct Row {
    const char* keyword;
    bool hasValue;
    bool isString;
    const char* value;
  } rows[] = {{"SIMPLE", true, false, "T"},           {"BITPIX", true, false, "16"},
              {"OBJECT", true, true, "M 42"},         {"OBSERVER", true, true, "O'Brien"},
              {"FILTER", true, true, "Ha / OIII"},    {"EXTEND", true, false, "T"},
              {"COMMENT", false, false, ""},          {"HISTORY", false, false, ""},
              {"EMPTY", true, true, ""},              {"ODD", true, true, "?t?"}};
  ASSERT_EQ(header.cards.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].keyword);
    const HeaderCard& card = header.cards[i];
    EXPECT_EQ(card.keyword, rows[i].keyword);
    EXPECT_EQ(card.hasValue, rows[i].hasValue);
    EXPECT_EQ(card.isString, rows[i].isString);
    EXPECT_EQ(card.value, rows[i].value);
  }
  EXPECT_EQ(FindCard(header, "COMMENT"), nullptr);
  ASSERT_NE(FindCard(header, "OBJECT"), nullptr);
  EXPECT_EQ(FindCard(header, "OBJECT")->value, "M 42");
}

TEST(ShellHeaderCards, LongHeaderIsReadABlockACallUpToItsEnd) {
  std::vector<std::string> cards;
  for (int i = 0; i < 36 * 20; ++i) cards.push_back(Card("HISTORY" + std::to_string(i % 10), std::to_string(i)));
  std::string text = fitstest::Header(cards) + std::string(2 * 2880, '\0');
  shelltest::RecordingSource source(shelltest::Bytes(text));
  Header header;
  std::string reason;
  ASSERT_TRUE(ReadHeader(source, 0, &header, &reason)) << reason;
  EXPECT_EQ(header.cards.size(), 36u * 20 + 1);
  EXPECT_EQ(header.endOffset, 21u * 2880);
  ASSERT_EQ(source.calls.size(), 21u);
  for (size_t i = 0; i < source.calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(source.calls[i].offset, i * 2880);
    EXPECT_EQ(source.calls[i].size, 2880u);
  }
}

TEST(ShellHeaderCards, HeadersWithoutAnEndAreRefused) {
  std::string noEnd = Card("SIMPLE", "T") + Card("BITPIX", "8");
  noEnd.resize(2880, ' ');
  std::string endlessHeader(2880 * 1001, ' ');
  for (size_t at = 0; at < endlessHeader.size(); at += 80) endlessHeader.replace(at, 80, Card("HISTORY", "'x'"));
  endlessHeader += fitstest::PadBlock(fitstest::EndCard());
  struct Row {
    const char* name;
    std::string text;
    const char* reason;
  } rows[] = {{"empty", "", "The header has no END card."},
              {"no END", noEnd, "The header has no END card."},
              {"shorter than a card", "SIMPLE  =", "The header has no END card."},
              {"END beyond the cap", endlessHeader, "The header is longer than 1000 blocks."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shelltest::RecordingSource source(shelltest::Bytes(row.text));
    Header header;
    std::string reason;
    EXPECT_FALSE(ReadHeader(source, 0, &header, &reason));
    EXPECT_EQ(reason, row.reason);
  }
}

TEST(ShellHeaderCards, FailingSourceIsReported) {
  shelltest::RecordingSource source(shelltest::Bytes(fitstest::Header({})), 0);
  Header header;
  std::string reason;
  EXPECT_FALSE(ReadHeader(source, 0, &header, &reason));
  EXPECT_EQ(reason, "The file could not be read.");
}

}  // namespace
