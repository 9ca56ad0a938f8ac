// The command line of kelvra-thumb.
#include <gtest/gtest.h>

#include "arguments.h"

namespace {

// Each row is an argument list ParseArguments must accept, with the size, files and output folder
// it should give. Options and files may come in any order, and the files keep the order they were
// given in. Without --size the rows expect 96. "-" passes as an ordinary file name.
TEST(KelvraThumbArguments, Accepted) {
  struct Row {
    std::vector<std::string> arguments;
    int size;
    std::vector<std::string> files;
    std::string outDir;
  } rows[] = {
      {{"a.fits", "--out", "C:\\out"}, 96, {"a.fits"}, "C:\\out"},
      {{"--size", "256", "a.fits", "b.fit", "--out", "out"}, 256, {"a.fits", "b.fit"}, "out"},
      {{"a.fits", "--out", "x", "--size", "7", "b.fts"}, 7, {"a.fits", "b.fts"}, "x"},
      {{"-", "--out", "x"}, 96, {"-"}, "x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    ThumbArguments parsed;
    std::string error;
    ASSERT_TRUE(ParseArguments(row.arguments, &parsed, &error)) << error;
    EXPECT_EQ(parsed.size, row.size);
    EXPECT_EQ(parsed.files, row.files);
    EXPECT_EQ(parsed.outDir, row.outDir);
  }
}

// Each row must be refused with exactly this text. The first two rows show that a missing file is
// reported before a missing --out. 9999999999 is refused like 0, -5 and 12px, as a number too
// large for the size.
TEST(KelvraThumbArguments, Refused) {
  struct Row {
    std::vector<std::string> arguments;
    std::string error;
  } rows[] = {
      {{}, "no FITS file given"},
      {{"--out", "x"}, "no FITS file given"},
      {{"a.fits"}, "no output folder given (--out DIR)"},
      {{"a.fits", "--out"}, "--out needs a value"},
      {{"--size", "0", "a.fits", "--out", "x"}, "--size wants a positive whole number, not '0'"},
      {{"--size", "-5", "a.fits", "--out", "x"}, "--size wants a positive whole number, not '-5'"},
      {{"--size", "12px", "a.fits", "--out", "x"}, "--size wants a positive whole number, not '12px'"},
      {{"--size", "9999999999", "a.fits", "--out", "x"}, "--size wants a positive whole number, not '9999999999'"},
      {{"--colour", "a.fits", "--out", "x"}, "unknown option --colour"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    ThumbArguments parsed;
    std::string error;
    EXPECT_FALSE(ParseArguments(row.arguments, &parsed, &error));
    EXPECT_EQ(error, row.error);
  }
}

// Help is accepted even with no --out, and even with a --size 0 that would otherwise be refused.
// The last list puts a file before --help, so help need not come first.
TEST(KelvraThumbArguments, Help) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"/?"}, {"a.fits", "--help", "--size", "0"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    ThumbArguments parsed;
    std::string error;
    EXPECT_TRUE(ParseArguments(arguments, &parsed, &error)) << error;
    EXPECT_TRUE(parsed.help);
  }
}

// Only the last path component counts. A "*" in a folder name, as in C:\da*ta\m31.fits, is not a
// wildcard.
TEST(KelvraThumbArguments, Wildcards) {
  struct Row {
    std::string file;
    bool wildcard;
  } rows[] = {{"*.fits", true}, {"C:\\data\\m?.fit", true}, {"C:\\data\\m31.fits", false},
              {"C:\\da*ta\\m31.fits", false}, {"plain", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(HasWildcard(row.file), row.wildcard);
  }
}

// A name is the file name plus ".png". Names that clash, even only by case, get their parent
// folder prefixed with "_". If they still clash, the later ones get "-2", "-3" and so on before
// ".png". A file at a drive's root has no folder to add, so it gets only the number.
TEST(KelvraThumbArguments, OutputNames) {
  struct Row {
    const char* name;
    std::vector<std::string> files, expected;
  } rows[] = {
      {"distinct names", {"C:\\data\\crab.fits", "/work/samples/sun.fit", "plain.fts"},
       {"crab.fits.png", "sun.fit.png", "plain.fts.png"}},
      {"same name, two folders", {"C:\\night1\\m31.fits", "C:\\night2\\m31.fits", "C:\\night2\\m42.fits"},
       {"night1_m31.fits.png", "night2_m31.fits.png", "m42.fits.png"}},
      {"case differs only", {"C:\\a\\M31.FITS", "C:\\b\\m31.fits"}, {"a_M31.FITS.png", "b_m31.fits.png"}},
      {"folders of the same name", {"C:\\x\\raw\\m1.fit", "C:\\y\\raw\\m1.fit", "C:\\z\\raw\\m1.fit"},
       {"raw_m1.fit.png", "raw_m1.fit-2.png", "raw_m1.fit-3.png"}},
      {"the same file twice", {"m1.fit", "m1.fit"}, {"m1.fit.png", "m1.fit-2.png"}},
      {"a drive's root", {"C:\\m1.fit", "D:\\m1.fit"}, {"m1.fit.png", "m1.fit-2.png"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OutputNames(row.files), row.expected);
  }
}

// A separator is added only when the folder lacks one at its end. "out/" keeps its forward slash
// and gets no backslash.
TEST(KelvraThumbArguments, OutputPath) {
  struct Row {
    std::string outDir, name, expected;
  } rows[] = {
      {"C:\\out", "crab.fits.png", "C:\\out\\crab.fits.png"},
      {"C:\\out\\", "sun.fit.png", "C:\\out\\sun.fit.png"},
      {"out/", "plain.fts.png", "out/plain.fts.png"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OutputPath(row.outDir, row.name), row.expected);
  }
}

}  // namespace
