// kelvra-bench: times the viewer and the thumbnail handler the way users
// meet them, for scripts/bench. Each command prints one line of name=value
// figures (milliseconds, mebibytes) on standard output.
//
//   kelvra-bench load FILE COUNT   send FILE once, then COUNT times; median send-to-reply
//                                  and send-to-painted (both windows), the
//                                  viewer's working set and peak afterwards
//   kelvra-bench zoom500           choose 500 % in the zoom menu (five times, back to
//                                  the fit between); median time to the repaint,
//                                  working set and peak before and after
//   kelvra-bench thumb FILE SIDE COUNT
//                                  median time of Extract through the handler
//                                  registered for FILE's extension
//   kelvra-bench quit              close the viewer
//
// `load` starts Kelvra.exe from this program's folder when no viewer answers
// and gives its main window an 800 x 600 client area. Exit code 0 on
// success, 1 with a line on standard error when a step failed, 2 for a
// wrong command line.
#include <windows.h>
#include <psapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "answering_window.h"

namespace {

const DWORD kLoadRequestMagic = 0xFEB11966;
const size_t kPayloadLength = 271;  // 16-byte head record + 255-byte path
const size_t kNameOffset = 16;
const int kClientWidth = 800, kClientHeight = 600;
// The shell looks thumbnail handlers up under the IID of IExtractImage.
const char kThumbnailHandlerKey[] = "shellex\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Fail(const char* what) {
  fprintf(stderr, "kelvra-bench: %s\n", what);
  return 1;
}

HWND FindAnswering(const char* messageName) { return wintest::FindAnswering(RegisterWindowMessageA(messageName)); }

struct Viewer {
  HWND main = nullptr, header = nullptr;
};

Viewer FindViewer() {
  Viewer v;
  v.main = FindAnswering("LOOKING_FOR_VIEWER_APP_{FD4EA0C0-ECFC-11d5-B625-ED551C514422}");
  v.header = FindAnswering("LOOKING_FOR_HEADER_APP_{FD4EA0C0-ECFC-11d5-B625-ED551C514423}");
  return v;
}

bool StartViewer() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  char* slash = length > 0 && length < MAX_PATH ? strrchr(path, '\\') : nullptr;
  if (slash == nullptr || static_cast<size_t>(slash + 1 - path) + sizeof "Kelvra.exe" > MAX_PATH) return false;
  strcpy(slash + 1, "Kelvra.exe");
  STARTUPINFOA startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;  // the viewer must not hold our pipes
  PROCESS_INFORMATION process;
  if (!CreateProcessA(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The running viewer, started when none answers, its main window sized to
// an 800 x 600 client area.
bool ReadyViewer(Viewer* v) {
  *v = FindViewer();
  if (v->main == nullptr || v->header == nullptr) {
    if (!StartViewer()) return false;
    for (int waited = 0; waited < 30000 && (v->main == nullptr || v->header == nullptr); waited += 100) {
      Sleep(100);
      *v = FindViewer();
    }
    if (v->main == nullptr || v->header == nullptr) return false;
  }
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(v->main, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(v->main, GWL_EXSTYLE)));
  RECT client;
  for (int tries = 0; tries < 50; ++tries) {
    // The scroll bars of the image on display take their share of the frame.
    GetClientRect(v->main, &client);
    if (client.right == kClientWidth && client.bottom == kClientHeight) return true;
    RECT window;
    GetWindowRect(v->main, &window);
    SetWindowPos(v->main, nullptr, 0, 0, window.right - window.left + kClientWidth - client.right,
                 window.bottom - window.top + kClientHeight - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    Sleep(20);
  }
  return true;  // a client with scroll bars cannot always be exact; measure anyway
}

struct Memory {
  double workingSet = 0, peak = 0;
};

Memory ViewerMemory(HWND main) {
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  Memory m;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) return m;
  PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
  if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
    m.workingSet = counters.WorkingSetSize / 1048576.0;
    m.peak = counters.PeakWorkingSetSize / 1048576.0;
  }
  CloseHandle(process);
  return m;
}

bool NeedsPaint(HWND w) {
  RECT r;
  return IsWindowVisible(w) && GetUpdateRect(w, &r, FALSE);
}

BOOL CALLBACK ChildNeedsPaint(HWND child, LPARAM found) {
  if (!NeedsPaint(child)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// Returns once the viewer has painted both windows and the tool strip in
// its own message loop: no window is left to paint, and a message sent
// afterwards comes back once the last paint has returned. (UpdateWindow
// from here would make the viewer paint windows again that its loop paints
// anyway.)
void WaitPainted(const Viewer& v) {
  for (;;) {
    bool pending = NeedsPaint(v.header) || NeedsPaint(v.main);
    if (!pending) EnumChildWindows(v.main, ChildNeedsPaint, reinterpret_cast<LPARAM>(&pending));
    if (!pending) break;
    // A millisecond between looks: a poll that never sleeps takes a core
    // (and the Wine server another) from the viewer it is timing.
    Sleep(1);
  }
  DWORD_PTR ignored;
  SendMessageTimeoutA(v.main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
}

int Load(const char* file, int count) {
  char path[MAX_PATH];
  DWORD length = GetFullPathNameA(file, MAX_PATH, path, nullptr);
  if (length == 0 || length >= 255) return Fail("path missing or too long");
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &attributes)) return Fail("no such file");
  Viewer v;
  if (!ReadyViewer(&v)) return Fail("the viewer did not appear");
  char payload[kPayloadLength] = {};
  memcpy(payload, &attributes.nFileSizeLow, sizeof attributes.nFileSizeLow);
  memcpy(payload + kNameOffset, path, length + 1);
  COPYDATASTRUCT request = {kLoadRequestMagic, kPayloadLength, payload};
  std::vector<double> reply, painted;
  // The first request of a size also reserves the viewer's buffers for it:
  // an untimed one comes first, so that the figures are those of a run of
  // frames of one size, as a night's are.
  for (int i = -1; i < count; ++i) {
    WaitPainted(v);
    const double start = NowMs();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(v.header, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_ABORTIFHUNG,
                             600000, &answer) ||
        answer != 1) {
      return Fail("the viewer refused or did not answer the load request");
    }
    const double replied = NowMs() - start;
    WaitPainted(v);
    if (i < 0) continue;
    reply.push_back(replied);
    painted.push_back(NowMs() - start);
  }
  const Memory m = ViewerMemory(v.main);
  printf("reply_ms=%.1f painted_ms=%.1f ws_mb=%.1f peak_mb=%.1f\n", Median(reply), Median(painted), m.workingSet,
         m.peak);
  return 0;
}

HWND VisibleMenuOf(DWORD pid) {
  return wintest::FindTopLevel([pid](HWND w) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    char name[16] = "";
    GetClassNameA(w, name, sizeof name);
    return owner == pid && strcmp(name, "#32768") == 0 && IsWindowVisible(w);
  });
}

void PressKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// Opens the zoom menu in the middle of the client and presses `keys` in
// turn, the last one timed: returns the time from that key to the viewer's
// repaint, or a negative value when the menu did not open.
double ChooseFromZoomMenu(const Viewer& v, DWORD pid, const std::vector<WORD>& keys) {
  SetForegroundWindow(v.main);
  PostMessageA(v.main, WM_RBUTTONUP, 0, MAKELPARAM(kClientWidth / 2, kClientHeight / 2));
  HWND menu = nullptr;
  for (int waited = 0; menu == nullptr && waited < 10000; waited += 10) {
    Sleep(10);
    menu = VisibleMenuOf(pid);
  }
  if (menu == nullptr) return -1;
  for (size_t k = 0; k + 1 < keys.size(); ++k) PressKey(keys[k]);
  Sleep(100);
  const double start = NowMs();
  PressKey(keys.back());
  while (VisibleMenuOf(pid) != nullptr) Sleep(1);
  // The choice invalidates the window after the menu closes; a sent message
  // returns only once the viewer is back in its message loop.
  RECT pending;
  for (int tries = 0; tries < 200 && !GetUpdateRect(v.main, &pending, FALSE); ++tries) {
    DWORD_PTR ignored;
    SendMessageTimeoutA(v.main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
  }
  WaitPainted(v);
  return NowMs() - start;
}

// 500 % is the zoom menu's last item: Up, then Enter, selects it in a fresh
// menu. Five rounds, each back to the fitted zoom ("&Fit to Window") after
// it; the median time, the working set before the first and after the last.
int Zoom500() {
  Viewer v = FindViewer();
  if (v.main == nullptr) return Fail("no viewer runs");
  DWORD pid = 0;
  GetWindowThreadProcessId(v.main, &pid);
  WaitPainted(v);
  const Memory before = ViewerMemory(v.main);
  std::vector<double> repaints;
  Memory after;
  for (int round = 0; round < 5; ++round) {
    const double repaint = ChooseFromZoomMenu(v, pid, {VK_UP, VK_RETURN});
    if (repaint < 0) return Fail("the zoom menu did not open");
    repaints.push_back(repaint);
    after = ViewerMemory(v.main);
    if (round < 4 && ChooseFromZoomMenu(v, pid, {'F'}) < 0) return Fail("the zoom menu did not open");
  }
  printf("repaint_ms=%.1f ws_before_mb=%.1f ws_after_mb=%.1f peak_before_mb=%.1f peak_after_mb=%.1f\n",
         Median(repaints), before.workingSet, after.workingSet, before.peak, after.peak);
  return 0;
}

bool HandlerFor(const char* path, CLSID* handler) {
  const char* dot = strrchr(path, '.');
  if (dot == nullptr) return false;
  char key[MAX_PATH];
  snprintf(key, sizeof key, "%s\\%s", dot, kThumbnailHandlerKey);
  char text[64];
  LONG size = sizeof text;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key, text, &size) != ERROR_SUCCESS) return false;
  wchar_t wide[64];
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64);
  return SUCCEEDED(CLSIDFromString(wide, handler));
}

// One shell sequence on a fresh object; returns the time of Extract or -1.
double TimeExtract(const CLSID& handler, const wchar_t* path, int side) {
  IExtractImage* extractor = nullptr;
  if (FAILED(CoCreateInstance(handler, nullptr, CLSCTX_INPROC_SERVER, IID_IExtractImage,
                              reinterpret_cast<void**>(&extractor)))) {
    return -1;
  }
  double elapsed = -1;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(extractor->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    HRESULT hr = file->Load(path, STGM_READ);
    file->Release();
    wchar_t location[MAX_PATH] = L"";
    DWORD priority = IEIT_PRIORITY_NORMAL, flags = IEIFLAG_ASYNC;
    const SIZE size = {side, side};
    if (SUCCEEDED(hr)) hr = extractor->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags);
    if (SUCCEEDED(hr) || hr == E_PENDING) {
      HBITMAP bitmap = nullptr;
      const double start = NowMs();
      hr = extractor->Extract(&bitmap);
      if (SUCCEEDED(hr) && bitmap != nullptr) elapsed = NowMs() - start;
      if (bitmap != nullptr) DeleteObject(bitmap);
    }
  }
  extractor->Release();
  return elapsed;
}

int Thumb(const char* file, int side, int count) {
  char path[MAX_PATH];
  DWORD length = GetFullPathNameA(file, MAX_PATH, path, nullptr);
  if (length == 0 || length >= MAX_PATH) return Fail("path missing or too long");
  CLSID handler;
  if (!HandlerFor(path, &handler)) return Fail("no thumbnail handler is registered for the extension");
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
  if (FAILED(CoInitialize(nullptr))) return Fail("CoInitialize failed");
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const double t = TimeExtract(handler, wide, side);
    if (t < 0) {
      CoUninitialize();
      return Fail("the handler gave no thumbnail");
    }
    times.push_back(t);
  }
  CoUninitialize();
  printf("extract_ms=%.1f\n", Median(times));
  return 0;
}

int Quit() {
  Viewer v = FindViewer();
  if (v.main != nullptr) PostMessageA(v.main, WM_CLOSE, 0, 0);
  return 0;
}

int Usage() {
  fprintf(stderr,
          "usage: kelvra-bench load FILE COUNT | zoom500 | thumb FILE SIDE COUNT | quit\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int status;
  if (argc == 4 && strcmp(argv[1], "load") == 0 && atoi(argv[3]) > 0) {
    status = Load(argv[2], atoi(argv[3]));
  } else if (argc == 2 && strcmp(argv[1], "zoom500") == 0) {
    status = Zoom500();
  } else if (argc == 5 && strcmp(argv[1], "thumb") == 0 && atoi(argv[3]) > 0 && atoi(argv[4]) > 0) {
    status = Thumb(argv[2], atoi(argv[3]), atoi(argv[4]));
  } else if (argc == 2 && strcmp(argv[1], "quit") == 0) {
    status = Quit();
  } else {
    status = Usage();
  }
  fflush(stdout);
  fflush(stderr);
  return status;
}
