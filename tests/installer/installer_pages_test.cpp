// The interactive installer as a user goes through it, driven by window
// messages: each page is recognised by the texts of its controls, buttons are
// pressed with WM_COMMAND as a click sends it. Then the silent uninstall that
// a script waits for: a copy of uninstall.exe run in place with _?=, which
// returns only when everything is gone. The setup program of this tree is
// found relative to this test program.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvra_version.h"

namespace {

const char kInstallFolder[] = "c:\\program files\\kelvra";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvra";
const char kViewerClass[] = "lumora_app_class";
const char kThumbnailClsid[] = "{5BA116C3-6A83-4FFB-8201-D904D2AC7ED0}";
const char kMenuClsid[] = "{60EBFDD7-9706-4289-8E24-FFDA3E4D3844}";
const char kShellThumbnailClsid[] = "{4320CC8C-818C-465E-92C0-0A0BE1282B93}";  // KelvraShell.dll
const std::string kCaption = std::string("Kelvra ") + KELVRA_VERSION + " Setup";
const DWORD kWaitMs = 60000;  // installing and starting programs under Wine is slow
// The installer's own buttons.
const int kNext = 1, kCancel = 2;

std::string SetupPath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  folder.resize(folder.find_last_of('\\') + 1);
  return folder + KELVRA_SETUP_RELATIVE_PATH;
}

// A window's text: asked for in UTF-16, as the installer's controls hold it
// (a rich edit control gives nothing else to another process).
std::string Text(HWND window) {
  wchar_t wide[4096] = L"";
  GetWindowTextW(window, wide, 4096);
  char text[4096] = "";
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The names in a folder, for failure messages.
std::string FolderContents(const std::string& folder) {
  std::string names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names += std::string(" ") + found.cFileName;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// A string value of the uninstall entry; empty when the key or value is missing.
std::string UninstallValue(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return "";
  }
  char data[1024] = "";
  DWORD size = sizeof data - 1;
  RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return data;
}

bool UninstallKeyExists() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// Runs a command line and waits for its process; returns its exit code.
DWORD RunAndWait(const std::string& commandLine) {
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return GetLastError() | 0x80000000u;
  }
  WaitForSingleObject(process.hProcess, kWaitMs);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// The uninstall a script waits for, as the README gives it: a copy of
// uninstall.exe out of the program folder, run in place with _?=. Returns
// its exit code once it has ended.
DWORD WaitingUninstall() {
  char temp[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, temp);
  const std::string copy = std::string(temp) + "kelvra-uninstall.exe";
  if (!CopyFileA((std::string(kInstallFolder) + "\\uninstall.exe").c_str(), copy.c_str(), FALSE)) {
    return GetLastError() | 0x80000000u;
  }
  const DWORD code = RunAndWait("\"" + copy + "\" /S _?=" + kInstallFolder);
  DeleteFileA(copy.c_str());
  return code;
}

bool ClassRegistered(const char* clsid) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + clsid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// The installer process and its window, found by its caption.
class SetupProgram {
 public:
  SetupProgram() {
    STARTUPINFOA startup = {sizeof startup};
    std::string line = "\"" + SetupPath() + "\"";
    started_ = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_);
  }
  ~SetupProgram() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  bool Started() const { return started_; }

  // The installer's top-level window with the given caption, once visible.
  HWND Window(const std::string& caption) {
    for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
      HWND window = FindWindowA("#32770", caption.c_str());
      DWORD owner = 0;
      if (window != nullptr) GetWindowThreadProcessId(window, &owner);
      if (window != nullptr && owner == process_.dwProcessId && IsWindowVisible(window)) return window;
      Sleep(50);
    }
    return nullptr;
  }

  // Texts of the visible controls of the current page, one a line, once
  // they contain every expected text; what was shown last otherwise.
  std::string WaitForPage(HWND window, const std::vector<std::string>& expected) {
    std::string texts;
    for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
      texts = PageTexts(window);
      bool all = true;
      for (const std::string& text : expected) all = all && texts.find(text) != std::string::npos;
      if (all) break;
      Sleep(50);
    }
    return texts;
  }

  static std::string PageTexts(HWND window) {
    std::string texts;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM collected) -> BOOL {
          if (IsWindowVisible(child)) *reinterpret_cast<std::string*>(collected) += Text(child) + "\n";
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
  }

  // The text of the licence page's rich edit control, read from the other
  // process (WM_GETTEXT gives another process nothing readable from it).
  std::string LicenceText(HWND window) {
    HWND page = FindWindowExA(window, nullptr, "#32770", nullptr);
    HWND edit = page != nullptr ? FindWindowExA(page, nullptr, "RichEdit20W", nullptr) : nullptr;
    if (edit == nullptr) return "(no rich edit control)";
    struct Remote {
      TEXTRANGEW range;
      wchar_t text[4096];
    };
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE);
    if (remote == nullptr) return "(no memory in the installer)";
    static Remote local;
    local = {};
    local.range.chrg.cpMin = 0;
    local.range.chrg.cpMax = 4095;
    local.range.lpstrText = reinterpret_cast<Remote*>(remote)->text;
    SIZE_T moved = 0;
    WriteProcessMemory(process_.hProcess, remote, &local, sizeof local, &moved);
    SendMessageW(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process_.hProcess, remote, &local, sizeof local, &moved);
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    char text[4096] = "";
    WideCharToMultiByte(CP_ACP, 0, local.text, -1, text, sizeof text, nullptr, nullptr);
    return text;
  }

  // The names of the components page's list, read from the other process.
  std::vector<std::string> ComponentNames(HWND window) {
    std::vector<std::string> names;
    HWND tree = FindWindowExA(FindWindowExA(window, nullptr, "#32770", nullptr), nullptr, WC_TREEVIEWA, nullptr);
    if (tree == nullptr) return names;
    struct Remote {
      TVITEMW item;
      wchar_t text[256];
    };
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE);
    if (remote == nullptr) return names;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (; item != nullptr; item = reinterpret_cast<HTREEITEM>(
                                SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      Remote local = {};
      local.item.mask = TVIF_TEXT;
      local.item.hItem = item;
      local.item.pszText = reinterpret_cast<Remote*>(remote)->text;
      local.item.cchTextMax = 256;
      SIZE_T moved = 0;
      WriteProcessMemory(process_.hProcess, remote, &local, sizeof local, &moved);
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote));
      ReadProcessMemory(process_.hProcess, remote, &local, sizeof local, &moved);
      char name[256] = "";
      WideCharToMultiByte(CP_ACP, 0, local.text, -1, name, sizeof name, nullptr, nullptr);
      names.push_back(name);
    }
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    return names;
  }

  // The tick state of each item of the components page's list.
  static std::vector<UINT> ComponentStates(HWND window) {
    std::vector<UINT> states;
    HWND tree = FindWindowExA(FindWindowExA(window, nullptr, "#32770", nullptr), nullptr, WC_TREEVIEWA, nullptr);
    if (tree == nullptr) return states;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item != nullptr;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      states.push_back(static_cast<UINT>(
          SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK)));
    }
    return states;
  }

  // Selects the component at `index` and presses the space bar on the list,
  // as a keyboard user ticks or unticks it; true when its tick changed, and
  // no other item's.
  bool ChangeComponent(HWND window, int index) {
    const std::vector<UINT> before = ComponentStates(window);
    HWND tree = FindWindowExA(FindWindowExA(window, nullptr, "#32770", nullptr), nullptr, WC_TREEVIEWA, nullptr);
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (int i = 0; i < index && item != nullptr; ++i) {
      item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    if (item == nullptr) return false;
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    PostMessageA(tree, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageA(tree, WM_KEYUP, VK_SPACE, 0xC0390001);
    for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
      Sleep(50);
      const std::vector<UINT> now = ComponentStates(window);
      if (now == before) continue;
      for (size_t i = 0; i < now.size(); ++i) {
        if ((now[i] != before[i]) != (static_cast<int>(i) == index)) return false;
      }
      return true;
    }
    return false;
  }

  // Unticks the finish page's box that starts the viewer.
  static void UntickStartViewer(HWND window) {
    HWND page = FindWindowExA(window, nullptr, "#32770", nullptr);
    for (HWND control = FindWindowExA(page, nullptr, "Button", nullptr); control != nullptr;
         control = FindWindowExA(page, control, "Button", nullptr)) {
      if (Text(control) == "Start the Kelvra viewer") SendMessageA(control, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }

  // Presses a button of the dialog as a click does. Posted: a press may
  // open a modal box.
  static void Press(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }

  // The exit code once the installer has ended; STILL_ACTIVE if it did not.
  DWORD ExitCode() {
    WaitForSingleObject(process_.hProcess, kWaitMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
};

// Closes the viewer as the user would and waits for its process to end.
bool CloseViewer(HWND viewer) {
  DWORD id = 0;
  GetWindowThreadProcessId(viewer, &id);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
  PostMessageA(viewer, WM_CLOSE, 0, 0);
  const bool ended = WaitForSingleObject(process, kWaitMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

HWND WaitForViewer() {
  for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
    HWND viewer = FindWindowA(kViewerClass, nullptr);
    if (viewer != nullptr) return viewer;
    Sleep(50);
  }
  return nullptr;
}

class InstallerPages : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(UninstallKeyExists()) << "Kelvra is installed already (left by another test?)";
    ASSERT_FALSE(FolderExists(kInstallFolder)) << kInstallFolder << " exists already";
  }
  // Whatever a failed test left installed goes, so that later tests find a
  // clean prefix.
  void TearDown() override {
    if (UninstallKeyExists()) WaitingUninstall();
  }
};

TEST_F(InstallerPages, CancelOnTheWelcomePageInstallsNothing) {
  SetupProgram setup;
  ASSERT_TRUE(setup.Started()) << SetupPath();
  HWND window = setup.Window(kCaption);
  ASSERT_NE(window, nullptr) << "no window \"" << kCaption << "\"";
  const std::string welcome = setup.WaitForPage(window, {"Welcome to " + kCaption});
  EXPECT_NE(welcome.find("Welcome to " + kCaption), std::string::npos) << welcome;

  SetupProgram::Press(window, kCancel);
  // The question before quitting is a box with the installer's caption; its
  // text is set after its caption, before it is shown.
  HWND question = nullptr;
  for (DWORD waited = 0; waited < kWaitMs && question == nullptr; waited += 50) {
    HWND box = FindWindowA("#32770", kCaption.c_str());
    if (box != nullptr && box != window && IsWindowVisible(box)) question = box;
    Sleep(50);
  }
  ASSERT_NE(question, nullptr) << "no question before quitting";
  char text[512] = "";
  GetDlgItemTextA(question, 0xFFFF, text, sizeof text);
  EXPECT_STREQ(text, ("Are you sure you want to quit " + kCaption + "?").c_str());
  PostMessageA(question, WM_COMMAND, IDYES, 0);

  EXPECT_EQ(setup.ExitCode(), 1u) << "exit code of a cancelled installation";
  EXPECT_FALSE(FolderExists(kInstallFolder));
  EXPECT_FALSE(UninstallKeyExists());
}

TEST_F(InstallerPages, EveryPageInTurnThenTheViewerStartsAndAWaitingUninstallRemovesAll) {
  SetupProgram setup;
  ASSERT_TRUE(setup.Started()) << SetupPath();
  HWND window = setup.Window(kCaption);
  ASSERT_NE(window, nullptr) << "no window \"" << kCaption << "\"";

  const struct {
    const char* page;
    std::vector<std::string> texts;  // each must appear among the page's texts
    const char* next;                // the Next button's caption on that page
  } pages[] = {
      {"welcome", {"Welcome to " + kCaption, "Setup will guide you through the installation of Kelvra"}, "&Next >"},
      {"licence", {"License Agreement", "If you accept the terms of the agreement, click I Agree to continue."}, "I &Agree"},
      {"components", {"Choose Components", "The viewer is always installed. Untick what you do not want besides it."},
       "&Install"},
      {"progress", {"Installation Complete", "Setup was completed successfully.", "Completed"}, "&Next >"},
      {"finish", {"Completing " + kCaption, "Start the Kelvra viewer"}, "&Finish"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.page);
    const std::string texts = setup.WaitForPage(window, page.texts);
    for (const std::string& expected : page.texts) {
      EXPECT_NE(texts.find(expected), std::string::npos) << "\"" << expected << "\" is not among:\n" << texts;
    }
    EXPECT_EQ(Text(GetDlgItem(window, kNext)), page.next);
    if (std::string(page.page) == "licence") {
      const std::string licence = setup.LicenceText(window);
      for (const char* expected : {"MIT License", "Copyright (c) 2026 The Kelvra developers",
                                   "THE SOFTWARE IS PROVIDED \"AS IS\""}) {
        EXPECT_NE(licence.find(expected), std::string::npos) << "\"" << expected << "\" is not in:\n" << licence;
      }
    }
    if (std::string(page.page) == "components") {
      const std::vector<std::string> expected = {"Viewer", "File types (.fit, .fts, .fits, .fz open in the viewer)",
                                                 "Thumbnails in Explorer",
                                                 "Folder command (thumbnail view for folders)",
                                                 "Explorer thumbnails, details and preview (Vista and later)"};
      EXPECT_EQ(setup.ComponentNames(window), expected);
      // Nothing is installed before the Install button.
      EXPECT_FALSE(FolderExists(kInstallFolder));
    }
    SetupProgram::Press(window, kNext);
  }
  // The finish page's box was ticked: the viewer starts, without an image.
  HWND viewer = WaitForViewer();
  ASSERT_NE(viewer, nullptr) << "the finish page did not start the viewer";
  EXPECT_EQ(Text(viewer), "Kelvra - No Image Loaded");
  EXPECT_EQ(setup.ExitCode(), 0u);
  EXPECT_TRUE(CloseViewer(viewer));

  EXPECT_EQ(UninstallValue("DisplayVersion"), KELVRA_VERSION);
  EXPECT_TRUE(ClassRegistered(kThumbnailClsid));
  EXPECT_TRUE(ClassRegistered(kMenuClsid));
  EXPECT_TRUE(ClassRegistered(kShellThumbnailClsid));
  // The waiting uninstall has finished when it returns.
  EXPECT_EQ(WaitingUninstall(), 0u);
  EXPECT_FALSE(UninstallKeyExists()) << "the uninstall entry is left when the silent uninstall returned";
  EXPECT_FALSE(FolderExists(kInstallFolder)) << "the program folder is left when the silent uninstall returned:"
                                             << FolderContents(kInstallFolder);
}

TEST_F(InstallerPages, AnUntickedComponentIsNotInstalled) {
  SetupProgram setup;
  ASSERT_TRUE(setup.Started()) << SetupPath();
  HWND window = setup.Window(kCaption);
  ASSERT_NE(window, nullptr) << "no window \"" << kCaption << "\"";
  // Each page by a text of its own inner page, so that it is fully there.
  for (const char* text : {"Setup will guide you", "If you accept the terms", "The viewer is always installed."}) {
    const std::string texts = setup.WaitForPage(window, {text});
    ASSERT_NE(texts.find(text), std::string::npos) << texts;
    if (std::string(text) != "The viewer is always installed.") SetupProgram::Press(window, kNext);
  }
  ASSERT_TRUE(setup.ChangeComponent(window, 2)) << "\"Thumbnails in Explorer\" alone could not be unticked";
  SetupProgram::Press(window, kNext);
  std::string texts = setup.WaitForPage(window, {"Installation Complete", "Completed"});
  ASSERT_NE(texts.find("Completed"), std::string::npos)
      << texts << (IsWindow(window) ? "" : "(the installer's window is gone)");
  SetupProgram::Press(window, kNext);
  texts = setup.WaitForPage(window, {"Completing " + kCaption, "Start the Kelvra viewer"});
  ASSERT_NE(texts.find("Start the Kelvra viewer"), std::string::npos) << texts;
  SetupProgram::UntickStartViewer(window);
  SetupProgram::Press(window, kNext);
  EXPECT_EQ(setup.ExitCode(), 0u);
  EXPECT_EQ(FindWindowA(kViewerClass, nullptr), nullptr) << "the viewer started although its box was unticked";

  const struct {
    const char* name;
    bool installed;
  } files[] = {
      {"Kelvra.exe", true},      {"kelvra-open.exe", true},      {"kelvra-survey.exe", true}, {"KLVXP.dll", true},
      {"XPViews\\desktop.ini", true}, {"KelvraShell.dll", true}, {"KelvraShell.propdesc", true},
      {"vantel.dll", false},     {"Varnex.dll", false},          {"kelvra-thumb.exe", false},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = std::string(kInstallFolder) + "\\" + file.name;
    EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, file.installed)
        << "installed:" << FolderContents(kInstallFolder);
  }
  EXPECT_FALSE(ClassRegistered(kThumbnailClsid)) << "the thumbnail extension was registered";
  EXPECT_TRUE(ClassRegistered(kMenuClsid)) << "the folder command was not registered";

  EXPECT_EQ(WaitingUninstall(), 0u);
  EXPECT_FALSE(UninstallKeyExists());
  EXPECT_FALSE(FolderExists(kInstallFolder)) << FolderContents(kInstallFolder);
}

}  // namespace
