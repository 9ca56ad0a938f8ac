// kelvra-thumb as a user runs it, against the registered extension.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "fits_builder.h"
#include "vantel_windows.h"

using namespace fitstest;
using namespace thumbtest;

namespace {

// GDI+ is started once for the whole suite, because ExpectPixels decodes each PNG with
// Gdiplus::Bitmap. The startup token is kept in gdiplus_ so TearDownTestSuite can shut GDI+ down.
class KelvraThumb : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplus_, &input, nullptr);
  }
  static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(gdiplus_); }

  // Output with its lines ending in "\n" (the tool writes text mode, "\r\n").
  ProcessResult Run(const std::string& arguments) {
    // The tool's path is quoted, so a path with spaces stays one argument.
    ProcessResult result = RunProcess("\"" + KelvraThumbPath() + "\" " + arguments);
    std::string& text = result.output;
    // Erasing the '\r' leaves the '\n' at position at, so the next search starts there and never
    // matches the same pair twice. For example, "a\r\nb\r\n" becomes "a\nb\n".
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    return result;
  }

  static ULONG_PTR gdiplus_;
};
ULONG_PTR KelvraThumb::gdiplus_ = 0;

// Tests share this one folder. CreateDirectoryA fails harmlessly when the folder already exists,
// so PNGs from earlier runs may still be there.
std::string OutFolder() {
  std::string folder = TempPath("kelvra-thumb-out");
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// A three-plane image that comes out as red 0, green 128, blue 255.
std::string ColourImage(int width, int height) {
  // Each plane is one constant: 10, 20 and 30 for every pixel. These are the minimum, middle and
  // maximum of the data, which is why they come out as darkest, middle and brightest.
  std::vector<int> planes;
  for (int value : {10, 20, 30}) planes.insert(planes.end(), size_t(width) * height, value);
  return File(ImageCards(8, width, height, 3), Samples8(planes));
}

// The system's text for an HRESULT, as the tool quotes it.
std::string SystemWords(HRESULT hr) {
  // The buffer starts empty, so if FormatMessageA finds no text, the result is "".
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(hr), 0, text,
                 sizeof text, nullptr);
  // The trailing "." and line break of the system text are stripped, so the text fits in front of
  // " (0x80004005)" as the tool quotes it.
  std::string words = text;
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words;
}

// The colour of the thumbnail's pixels at the probes, as 0xRRGGBB.
void ExpectPixels(const std::string& png, int side, const std::vector<std::pair<POINT, uint32_t>>& probes) {
  // GDI+ opens files by wide path, hence Wide.
  Gdiplus::Bitmap image(Wide(png).c_str());
  ASSERT_EQ(image.GetLastStatus(), Gdiplus::Ok) << png;
  EXPECT_EQ(image.GetWidth(), UINT(side));
  EXPECT_EQ(image.GetHeight(), UINT(side));
  for (const auto& probe : probes) {
    Gdiplus::Color colour;
    ASSERT_EQ(image.GetPixel(probe.first.x, probe.first.y, &colour), Gdiplus::Ok);
    // GetValue gives ARGB. Masking drops alpha, so probes compare as 0xRRGGBB.
    EXPECT_EQ(Hex(colour.GetValue() & 0xFFFFFF), Hex(probe.second)) << png << " x " << probe.first.x << ", y "
                                                                      << probe.first.y;
  }
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// One good and one unreadable file: the run must still write the good one, report the bad one in
// words, and exit with 1.
TEST_F(KelvraThumb, WritesThePngOfEachFileAndReportsFailures) {
  Registration registration;
  ASSERT_TRUE(registration.Registered());
  const std::string good = TempPath("kelvra-thumb-good.fits"), bad = TempPath("kelvra-thumb-bad.fit");
  ASSERT_TRUE(WriteFile(good, ColourImage(40, 30)));
  // Six bytes, "SIMPLE", far short of a FITS header.
  ASSERT_TRUE(WriteFile(bad, "SIMPLE"));
  const std::string out = OutFolder(), png = out + "\\kelvra-thumb-good.fits.png";
  // The shared folder may hold a PNG from an earlier run. Deleting it first makes ExpectPixels
  // read this run's file.
  DeleteFileA(png.c_str());

  ProcessResult result = Run("--size 64 " + Quoted(good) + " " + Quoted(bad) + " --out " + Quoted(out));
  EXPECT_EQ(result.exitCode, 1u) << result.output;
  EXPECT_NE(result.output.find(png + "\n"), std::string::npos) << result.output;
  // In words, with what the handler's box said; the tool shows no box and
  // needs nobody to close one.
  EXPECT_NE(result.output.find(bad + ": Extract failed: " + SystemWords(E_FAIL) +
                               " (0x80004005); the handler said \"Error Reading first line of Fits File \": " + bad +
                               "\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("kelvra-thumb: 1 written, 1 failed\n"), std::string::npos) << result.output;
  // A 40 x 30 picture in a 64 square thumbnail. (0,0) and (39,29) are its corners. (40,0) and
  // (0,30) lie just past its right and bottom edges, and (63,63) is the last pixel. So the picture
  // is not enlarged, sits at the top left, and the rest is white.
  ExpectPixels(png, 64, {{{0, 0}, 0x0080FF}, {{39, 29}, 0x0080FF}, {{40, 0}, kWhite}, {{0, 30}, kWhite},
                         {{63, 63}, kWhite}});
}

// Files of one name from two folders get two thumbnails, each of its own
// picture; a missing output folder is made, parents and all.
TEST_F(KelvraThumb, SameNameFromTwoFoldersIntoANewFolder) {
  // The handler must be registered for .fits before the tool can run it.
  Registration registration;
  ASSERT_TRUE(registration.Registered());
  const std::string night1 = TempPath("kelvra-thumb-night1"), night2 = TempPath("kelvra-thumb-night2");
  CreateDirectoryA(night1.c_str(), nullptr);
  CreateDirectoryA(night2.c_str(), nullptr);
  ASSERT_TRUE(WriteFile(night1 + "\\m31.fits", ColourImage(40, 30)));
  ASSERT_TRUE(WriteFile(night2 + "\\M31.fits", ColourImage(20, 10)));
  // A new folder name on each run means the output folder cannot already exist. The tool must
  // create "made\here" and its parents.
  char unique[32];
  snprintf(unique, sizeof unique, "%lu", GetTickCount());
  const std::string out = TempPath(std::string("kelvra-thumb-new-") + unique) + "\\made\\here";

  ProcessResult result =
      Run("--size 64 " + Quoted(night1 + "\\m31.fits") + " " + Quoted(night2 + "\\M31.fits") + " --out " + Quoted(out));
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  // m31.fits and M31.fits clash by case, so each name takes its parent folder, kelvra-thumb-night1
  // or kelvra-thumb-night2. Each keeps its own case.
  const std::string first = out + "\\kelvra-thumb-night1_m31.fits.png", second = out + "\\kelvra-thumb-night2_M31.fits.png";
  // Exact output: one line per PNG in command-line order, then the summary.
  EXPECT_EQ(result.output, first + "\n" + second + "\nkelvra-thumb: 2 written, 0 failed\n");
  ExpectPixels(first, 64, {{{39, 29}, 0x0080FF}, {{40, 0}, kWhite}});
  // The second picture is 20 x 10. White at (39,29), inside the first picture's area, shows this
  // PNG is not a copy of the first.
  ExpectPixels(second, 64, {{{19, 9}, 0x0080FF}, {{20, 0}, kWhite}, {{39, 29}, kWhite}});
}

TEST_F(KelvraThumb, ExpandsWildcards) {
  Registration registration;
  ASSERT_TRUE(registration.Registered());
  const std::string folder = TempPath("kelvra-thumb-wild");
  CreateDirectoryA(folder.c_str(), nullptr);
  // b.fits is written before a.fits, and notes.txt holds FITS data but matches no pattern.
  for (const char* name : {"b.fits", "a.fits", "c.fit", "notes.txt"}) {
    ASSERT_TRUE(WriteFile(folder + "\\" + name, ColourImage(2, 2)));
  }
  const std::string out = OutFolder();

  // *.fits matches a and b, ?.fit matches c.fit, and none*.fits matches nothing. The empty pattern
  // counts as a failure, hence exit 1 and "3 written, 1 failed".
  ProcessResult result = Run(Quoted(folder + "\\*.fits") + " " + Quoted(folder + "\\?.fit") + " " +
                             Quoted(folder + "\\none*.fits") + " --out " + Quoted(out));
  EXPECT_EQ(result.exitCode, 1u) << result.output;
  for (const char* line : {"\\a.fits.png\n", "\\b.fits.png\n", "\\c.fit.png\n"}) {
    EXPECT_NE(result.output.find(out + line), std::string::npos) << line << " in " << result.output;
  }
  // a.fits is listed before b.fits although b.fits was written first.
  EXPECT_LT(result.output.find("a.fits.png"), result.output.find("b.fits.png")) << result.output;
  EXPECT_EQ(result.output.find("notes.txt"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("kelvra-thumb: " + folder + "\\none*.fits: no file matches\n"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("kelvra-thumb: 3 written, 1 failed\n"), std::string::npos) << result.output;
}

// There is no Registration here, so the extension has no handler. The second file does not exist.
// Both count as failures, and nothing is written.
TEST_F(KelvraThumb, NoHandlerWithoutRegistration) {
  const std::string file = TempPath("kelvra-thumb-unregistered.fits");
  ASSERT_TRUE(WriteFile(file, ColourImage(2, 2)));
  ProcessResult result = Run(Quoted(file) + " " + Quoted(TempPath("kelvra-thumb-missing.fits")) + " --out " +
                             Quoted(OutFolder()));
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_NE(result.output.find(file + ": no thumbnail handler is registered for its extension\n"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find(TempPath("kelvra-thumb-missing.fits") + ": no such file\n"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("kelvra-thumb: 0 written, 2 failed\n"), std::string::npos) << result.output;
}

TEST_F(KelvraThumb, CommandLine) {
  // A plain file stands where the output folder's parent should be, so creating blocker\inside
  // must fail with exit code 3.
  const std::string blocker = TempPath("kelvra-thumb-blocker");
  ASSERT_TRUE(WriteFile(blocker, "a file where the folder should be"));
  struct Row {
    const char* name;
    std::string arguments;
    DWORD exitCode;
    std::string text;
  } rows[] = {
      {"--help", "--help", 0, "usage: kelvra-thumb [--size N] FILE... --out DIR\n"},
      {"-h", "-h", 0, "Exit codes:\n  0  every file gave a thumbnail\n"},
      {"/?", "/?", 0, "  3  the output folder cannot be created\n"},
      {"wrong size", "--size 0 a.fits --out x", 2,
       "kelvra-thumb: --size wants a positive whole number, not '0'\nusage: kelvra-thumb [--size N] FILE... --out DIR"},
      {"output folder blocked", "a.fits --out " + Quoted(blocker + "\\inside"), 3,
       "kelvra-thumb: cannot create the output folder " + blocker + "\\inside: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ProcessResult result = Run(row.arguments);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.output;
    // Substring match. The blocked-folder row's text stops at the colon, because the reason that
    // follows is system wording.
    EXPECT_NE(result.output.find(row.text), std::string::npos) << result.output;
  }
}

}  // namespace
