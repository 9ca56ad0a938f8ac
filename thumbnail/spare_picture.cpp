#include "spare_picture.h"

namespace {

constexpr DWORD kKeptFor = 3000;  // milliseconds after the last extraction

// The spare DIB section, or null. Exchanged whole, so that of threads
// extracting at once only one takes it. Written by every function here.
void* volatile Spare = nullptr;

// The thread that deletes the spare once extractions stop: 1 while it runs.
// It holds a reference to this module of its own, which it gives up as it
// ends, so that the module is not unloaded under it (the shell may free a
// library without asking it first). Kept wakes it to wait afresh.
volatile LONG ReaperRuns = 0;
HANDLE Kept = nullptr;  // an auto-reset event; made by the first keeper

void DeleteSpare() {
  HBITMAP spare = static_cast<HBITMAP>(InterlockedExchangePointer(const_cast<void**>(&Spare), nullptr));
  if (spare != nullptr) DeleteObject(spare);
}

HMODULE ThisModule() {
  MEMORY_BASIC_INFORMATION region = {};
  if (VirtualQuery(reinterpret_cast<const void*>(&DeleteSpare), &region, sizeof region) == 0) return nullptr;
  return static_cast<HMODULE>(region.AllocationBase);
}

DWORD WINAPI Reap(void* module) {
  while (WaitForSingleObject(Kept, kKeptFor) == WAIT_OBJECT_0) {
  }
  InterlockedExchange(&ReaperRuns, 0);
  // A spare kept since is deleted too; the next extraction makes a new one.
  DeleteSpare();
  FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

// A reaper with a reference to the module; false when none could start.
bool StartReaper() {
  if (Kept == nullptr) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) return false;
    if (InterlockedCompareExchangePointer(&Kept, event, nullptr) != nullptr) CloseHandle(event);
  }
  char path[MAX_PATH];
  const HMODULE module = ThisModule();
  if (module == nullptr || GetModuleFileNameA(module, path, MAX_PATH) == 0) return false;
  HMODULE pinned = LoadLibraryA(path);
  if (pinned == nullptr) return false;
  HANDLE thread = CreateThread(nullptr, 0, Reap, pinned, 0, nullptr);
  if (thread == nullptr) {
    FreeLibrary(pinned);
    return false;
  }
  CloseHandle(thread);
  return true;
}

}  // namespace

HBITMAP TakeSparePicture(int32_t width, int32_t height, void** bits) {
  HBITMAP spare = static_cast<HBITMAP>(InterlockedExchangePointer(const_cast<void**>(&Spare), nullptr));
  if (spare == nullptr) return nullptr;
  DIBSECTION section = {};
  if (GetObjectA(spare, sizeof section, &section) == static_cast<int>(sizeof section) &&
      section.dsBmih.biWidth == width && section.dsBmih.biHeight == height && section.dsBmih.biBitCount == 32 &&
      section.dsBm.bmBits != nullptr) {
    *bits = section.dsBm.bmBits;
    return spare;
  }
  DeleteObject(spare);
  return nullptr;
}

void KeepSparePicture(HBITMAP picture) {
  HBITMAP replaced = static_cast<HBITMAP>(InterlockedExchangePointer(const_cast<void**>(&Spare), picture));
  if (replaced != nullptr) DeleteObject(replaced);
  if (InterlockedCompareExchange(&ReaperRuns, 1, 0) == 0) {
    if (StartReaper()) return;
    // Nothing would delete the spare in time: keep none.
    InterlockedExchange(&ReaperRuns, 0);
    DeleteSpare();
    return;
  }
  SetEvent(Kept);  // the running reaper waits its time again from now
}

void FreeSparePicture() { DeleteSpare(); }

void EndSparePicture() {
  DeleteSpare();
  if (Kept != nullptr) CloseHandle(Kept);
  Kept = nullptr;
}
