// kelvra-open.exe as a user runs it: every refusal with its exit code and one
// line naming the file, usage on request, names outside the ANSI code page,
// the viewer started when none runs, files shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fits_builder.h"
#include "test_files.h"
#include "tool_process.h"

using namespace fitstest;
using namespace tooltest;

namespace {

std::string OpenTool() { return BuildFolder() + "\\viewer\\kelvra-open.exe"; }

HWND FindViewer() { return FindWindowA("lumora_app_class", nullptr); }

std::string ViewerTitle() {
  char text[256] = "";
  GetWindowTextA(FindViewer(), text, sizeof text);
  return text;
}

template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 15000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
    if (condition()) return true;
  }
  return condition();
}

void CloseViewer() {
  HWND viewer = FindViewer();
  if (viewer == nullptr) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(viewer, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  PostMessageA(viewer, WM_CLOSE, 0, 0);
  if (process != nullptr) {
    WaitForSingleObject(process, 20000);
    CloseHandle(process);
  }
}

// The system's text for an error, without its line end and full stop.
std::string SystemWords(DWORD error) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                 nullptr);
  std::string words = text;
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A folder path of exactly `length` characters under the temporary folder,
// made of 8.3 names so that no short form is shorter.
std::string FolderOfLength(size_t length) {
  std::string path = TempFolder() + "kopen";
  CreateDirectoryA(path.c_str(), nullptr);
  while (path.size() + 9 < length) {
    path += "\\abcdefgh";
    CreateDirectoryA(path.c_str(), nullptr);
  }
  path += "\\" + std::string(length - path.size() - 1, 'x');
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

TEST(KelvraOpen, RefusesWhatTheViewerWouldNotShow) {
  CloseViewer();
  const std::string temp = TempFolder();
  const std::string image = File(ImageCards(8, 2, 2), Samples8({1, 2, 3, 4}));
  const std::string folder = temp + "kelvra-open-folder.fits";
  CreateDirectoryA(folder.c_str(), nullptr);
  // 254 characters is the longest path a request holds: 255 is refused.
  const std::string tooLong = FolderOfLength(245) + "\\a123.fits";
  WriteTempFile(tooLong, image);
  const std::string notFits = WriteTempFile(temp + "kelvra-open-picture.fits", "\x89PNG\r\n\x1a\n" + std::string(500, 'p'));
  const std::string textWithEnd = WriteTempFile(temp + "kelvra-open-text.fits", PadBlock(RawCard("hello") + EndCard()));
  const std::string noEnd =
      WriteTempFile(temp + "kelvra-open-no-end.fits", PadBlock(Card("SIMPLE", "T") + Card("BITPIX", "8")));
  const std::string empty = WriteTempFile(temp + "kelvra-open-empty.fits", File(ImageCards(16, 0, 10), ""));
  const std::string noImage = WriteTempFile(
      temp + "kelvra-open-no-image.fits",
      Header({Card("BITPIX", "8"), Card("NAXIS", "0"), Card("EXTEND", "T")}) +
          PadBlock(Card("XTENSION", "'IMAGE   '") + Card("BITPIX", "8") + Card("NAXIS", "0") + EndCard()));
  const std::string locked = WriteTempFile(temp + "kelvra-open-locked.fits", image);
  HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);

  struct Row {
    const char* name;
    std::string arguments;
    DWORD exitCode;
    std::string line;
  } rows[] = {
      {"no argument", "", 2, "usage: kelvra-open FILE (kelvra-open --help tells more)\n"},
      {"two files", Quoted(notFits) + " " + Quoted(noEnd), 2,
       "usage: kelvra-open FILE (kelvra-open --help tells more)\n"},
      {"missing file", "C:\\no\\such\\file.fits", 3, "kelvra-open: C:\\no\\such\\file.fits: no such file\n"},
      {"a folder", Quoted(folder), 4, "kelvra-open: " + folder + ": is a folder\n"},
      {"opened elsewhere without sharing", Quoted(locked), 5,
       "kelvra-open: " + locked + ": cannot be read: " + SystemWords(ERROR_SHARING_VIOLATION) + "\n"},
      {"a PNG renamed", Quoted(notFits), 6,
       "kelvra-open: " + notFits + ": not a FITS file (it does not begin with the SIMPLE identifier)\n"},
      {"text with an END record", Quoted(textWithEnd), 6,
       "kelvra-open: " + textWithEnd + ": not a FITS file (it does not begin with the SIMPLE identifier)\n"},
      {"no END record", Quoted(noEnd), 7, "kelvra-open: " + noEnd + ": no END record: the FITS header does not end\n"},
      {"no samples", Quoted(empty), 8,
       "kelvra-open: " + empty +
           ": the viewer does not show an image of 0 x 10 samples (none, or more than 268435455)\n"},
      {"no image anywhere", Quoted(noImage), 8, "kelvra-open: " + noImage + ": the file holds no image\n"},
      {"255 characters", Quoted(tooLong), 9,
       "kelvra-open: " + tooLong +
           ": path too long for the viewer (at most 254 characters, also in its short 8.3 form)\n"},
  };
  ASSERT_EQ(tooLong.size(), 255u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ToolRun run = RunTool(OpenTool(), row.arguments);
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.errors, row.line);
    EXPECT_EQ(run.out, "");
  }
  CloseHandle(lock);
  EXPECT_EQ(FindViewer(), nullptr) << "no viewer was started for a file it would not show";
}

TEST(KelvraOpen, PrintsUsageOnRequest) {
  CloseViewer();
  for (const char* option : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(option);
    ToolRun run = RunTool(OpenTool(), option);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out.rfind("usage: kelvra-open FILE\n", 0), 0u) << run.out;
    for (const char* line : {"Shows the FITS file FILE in the Kelvra viewer", "Exit codes:\n",
                             "  0  the viewer took the file\n", "  3  no such file\n",
                             "  6  not a FITS file", "  9  the path cannot be passed to the viewer"}) {
      EXPECT_NE(run.out.find(line), std::string::npos) << line << " in:\n" << run.out;
    }
    EXPECT_EQ(run.errors, "");
  }
  EXPECT_EQ(FindViewer(), nullptr) << "usage starts no viewer";
}

// Started with no standard handles and no console (as Explorer starts it),
// kelvra-open shows its line in a message box.
TEST(KelvraOpen, ShowsTheLineInABoxWithoutAnywhereToWrite) {
  const std::string missing = TempFolder() + "kelvra-open-boxed.fits";
  std::wstring commandLine = Wide("\"" + OpenTool() + "\" \"" + missing + "\"");
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(Wide(OpenTool()).c_str(), &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS,
                             nullptr, nullptr, &startup, &process));
  HWND box = nullptr;
  // Its text is set after its caption, before it is shown.
  EXPECT_TRUE(WaitUntil([&] {
    return (box = FindWindowA("#32770", "kelvra-open")) != nullptr && IsWindowVisible(box);
  }));
  char text[512] = "";
  if (box != nullptr) {
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  EXPECT_EQ(std::string(text), "kelvra-open: " + missing + ": no such file");
  DWORD exitCode = 99;
  WaitForSingleObject(process.hProcess, 10000);
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 3u);
  if (exitCode == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

TEST(KelvraOpen, SaysSoWhenTheViewerCannotBeStarted) {
  const std::string lonely = TempFolder() + "kelvra-open-alone.exe";
  ASSERT_TRUE(CopyFileA(OpenTool().c_str(), lonely.c_str(), FALSE));
  const std::string image =
      WriteTempFile(TempFolder() + "alone.fits", File(ImageCards(8, 1, 1), Samples8({1})));
  ToolRun run = RunTool(lonely, Quoted(image));
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.errors, "kelvra-open: " + image + ": Kelvra.exe could not be started\n");
  DeleteFileA(lonely.c_str());
}

// The copies kelvra-open writes, newest last: the numbered folders below
// "Kelvra copies" in the temporary folder.
std::vector<std::string> CopyFolders() {
  std::vector<std::string> folders;
  WIN32_FIND_DATAA found;
  const std::string copies = TempFolder() + "Kelvra copies\\";
  HANDLE search = FindFirstFileA((copies + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return folders;
  do {
    if (found.cFileName[0] != '.') folders.push_back(copies + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return folders;
}

// Images the viewer does not read as they stand reach it as plain copies:
// a file written by fpack, an image in an extension, 64-bit samples. The
// viewer's title names the copy, which holds the image's keywords and says
// what it was copied from; the last three copies of earlier calls stay.
TEST(KelvraOpen, SendsAPlainCopyOfWhatTheViewerDoesNotRead) {
  CloseViewer();
  const std::string temp = TempFolder();
  const std::string extension = WriteTempFile(
      temp + "kelvra-open-extension.fits",
      Header({Card("BITPIX", "8"), Card("NAXIS", "0"), Card("EXTEND", "T"), Card("OBJECT", "'M 27'")}) +
          PadBlock(Card("XTENSION", "'IMAGE   '") + Card("BITPIX", "8") + Card("NAXIS", "2") + Card("NAXIS1", "2") +
                   Card("NAXIS2", "2") + Card("PCOUNT", "0") + Card("GCOUNT", "1") + EndCard()) +
          PadBlock(Samples8({1, 2, 3, 4}), '\0'));
  std::string doubles;
  for (double v : {1.5, -2.25, 3.0}) {
    uint64_t bits;
    memcpy(&bits, &v, 8);
    PutBigEndian(doubles, bits, 8);
  }
  const std::string wide = WriteTempFile(temp + "kelvra-open-doubles.fits", File(ImageCards(-64, 3, 1), doubles));
  const struct {
    const char* name;
    std::string path, title, history;
  } rows[] = {
      {"written by fpack", wintest::ExeFolder() + "fpack\\frame.fits.fz", "Kelvra - frame.fits - 64 X 48 : 16 BPP",
       "HISTORY Copied by kelvra-open from frame.fits.fz"},
      {"image in an extension", extension, "Kelvra - kelvra-open-extension.fits - 2 X 2 : 8 BPP",
       "HISTORY Copied by kelvra-open from kelvra-open-extension.fits"},
      {"64-bit floats", wide, "Kelvra - kelvra-open-doubles.fits - 3 X 1 : 32 BPP",
       "HISTORY Copied by kelvra-open from kelvra-open-doubles.fits"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ToolRun run = RunTool(OpenTool(), Quoted(row.path));
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(WaitUntil([&] { return ViewerTitle() == row.title; })) << ViewerTitle();
    const std::vector<std::string> folders = CopyFolders();
    ASSERT_FALSE(folders.empty());
    const std::string copy = folders.back() + "\\" + row.title.substr(9, row.title.find(" - ", 9) - 9);
    const std::string header = wintest::ReadFileBytes(copy).substr(0, 2880 * 2);
    EXPECT_NE(header.find(row.history), std::string::npos) << copy << ": " << header;
  }
  EXPECT_NE(wintest::ReadFileBytes(CopyFolders().back() + "\\kelvra-open-doubles.fits").find("BITPIX  =                  -32"),
            std::string::npos)
      << "64-bit floats become 32-bit ones";
  for (int again = 0; again < 3; ++again) EXPECT_EQ(RunTool(OpenTool(), Quoted(extension)).exitCode, 0u);
  EXPECT_EQ(CopyFolders().size(), 4u) << "the new copy and the last three";
  CloseViewer();
}

TEST(KelvraOpen, StartsTheViewerAndShowsEachFile) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Kelvra\\Pos");
  CloseViewer();
  const std::string first = WriteTempFile(TempFolder() + "open one.fits",
                                          File(ImageCards(16, 40, 30), Samples16(std::vector<int>(1200, 9))));
  const std::string second =
      WriteTempFile(TempFolder() + "open two.fits", File(ImageCards(8, 20, 10), Samples8(std::vector<int>(200, 9))));

  ToolRun run = RunTool(OpenTool(), Quoted(first));
  EXPECT_EQ(run.exitCode, 0u) << run.errors;
  HWND viewer = FindViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(WaitUntil([] { return ViewerTitle() == "Kelvra - open one.fits - 40 X 30 : 16 BPP"; }))
      << ViewerTitle();

  run = RunTool(OpenTool(), Quoted(second));
  EXPECT_EQ(run.exitCode, 0u) << run.errors;
  EXPECT_EQ(FindViewer(), viewer) << "the running viewer took it";
  EXPECT_TRUE(WaitUntil([] { return ViewerTitle() == "Kelvra - open two.fits - 20 X 10 : 8 BPP"; }))
      << ViewerTitle();
  CloseViewer();
}

// A name the ANSI code page cannot write reaches the viewer as its short
// (8.3) form, which Wine's drive C gives every long name.
TEST(KelvraOpen, NameOutsideTheAnsiCodePage) {
  CloseViewer();
  const std::string name = "\xCE\xA9mega nebula.fits";  // Ωmega nebula.fits
  const std::string path = WriteTempFile(TempFolder() + name,
                                         File(ImageCards(8, 12, 7), Samples8(std::vector<int>(84, 5))));
  BOOL lossy = FALSE;
  char ansi[MAX_PATH];
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide(name).c_str(), -1, ansi, sizeof ansi, nullptr, &lossy);
  ASSERT_TRUE(lossy) << "code page " << GetACP() << " writes the name: nothing to test";
  wchar_t shortPath[MAX_PATH];
  ASSERT_NE(GetShortPathNameW(Wide(path).c_str(), shortPath, MAX_PATH), 0u);
  const std::string shortName = Utf8(shortPath).substr(Utf8(shortPath).rfind('\\') + 1);
  EXPECT_EQ(shortName.find('~') != std::string::npos && shortName.size() <= 12, true) << shortName;

  ToolRun run = RunTool(OpenTool(), Quoted(path));
  EXPECT_EQ(run.exitCode, 0u) << run.errors;
  EXPECT_TRUE(WaitUntil([&] { return ViewerTitle() == "Kelvra - " + shortName + " - 12 X 7 : 8 BPP"; }))
      << ViewerTitle();
  CloseViewer();

  // Refused for another reason, the error line names the file as it is.
  const std::string missing = TempFolder() + "\xCE\xA9mega missing.fits";
  run = RunTool(OpenTool(), Quoted(missing));
  EXPECT_EQ(run.exitCode, 3u);
  EXPECT_EQ(run.errors, "kelvra-open: " + missing + ": no such file\n");
}

}  // namespace
