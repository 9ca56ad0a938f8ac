#include "spare_picture.h"

namespace {

constexpr DWORD kKeptFor = 3000;  // milliseconds after the last extraction

// The spare DIB section, or null. Exchanged whole, so that of threads
// extracting at once only one takes it. Written by every function here.
void* volatile Spare = nullptr;

// The one-shot timer that deletes the spare once extractions stop; set
// again by each KeepSparePicture. Changed only while TimerBusy is taken.
HANDLE Timer = nullptr;
volatile LONG TimerBusy = 0;

void TakeTimer() {
  while (InterlockedCompareExchange(&TimerBusy, 1, 0) != 0) Sleep(0);
}
void LeaveTimer() { InterlockedExchange(&TimerBusy, 0); }

// Deletes the timer, waiting for a deletion of the spare it has begun.
void StopTimer() {
  if (Timer != nullptr) DeleteTimerQueueTimer(nullptr, Timer, INVALID_HANDLE_VALUE);
  Timer = nullptr;
}

void DeleteSpare() {
  HBITMAP spare = static_cast<HBITMAP>(InterlockedExchangePointer(const_cast<void**>(&Spare), nullptr));
  if (spare != nullptr) DeleteObject(spare);
}

VOID CALLBACK SpareTimeUp(void*, BOOLEAN) { DeleteSpare(); }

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
  // The time starts again from now: the spare goes once extractions stop.
  TakeTimer();
  StopTimer();
  if (!CreateTimerQueueTimer(&Timer, nullptr, SpareTimeUp, nullptr, kKeptFor, 0, WT_EXECUTEONLYONCE)) Timer = nullptr;
  const bool timed = Timer != nullptr;
  LeaveTimer();
  // Without a timer nothing would delete the spare in time: keep none.
  if (!timed) DeleteSpare();
}

void FreeSparePicture() {
  TakeTimer();
  StopTimer();
  LeaveTimer();
  DeleteSpare();
}
