// Over the calls Windows 2000 has, which the 32-bit images must keep to:
// a critical section for the lock and, as the signal, an auto-reset event
// for each thread, which only that thread waits on (so neither can take the
// other's wake-up). A change sets the other thread's event only while that
// thread waits on it, and a thread looks again for a moment before it
// waits: the two threads of a picture meet at every band, and an event set
// or waited on is a call into the system (under Wine, a round trip to its
// server) where a look is a few instructions.
#include <windows.h>

#include "second_thread.h"

struct SecondThread::State {
  CRITICAL_SECTION lock;
  HANDLE wake[2] = {nullptr, nullptr};  // the starting thread's, the second one's
  bool waiting[2] = {false, false};     // under the lock: that thread waits on its event
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  std::function<void()> work;
};

namespace {

DWORD WINAPI RunWork(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}

// How many times a thread looks before it waits on its event.
constexpr int kLooksBeforeWaiting = 1000;

}  // namespace

SecondThread::SecondThread() : state_(new State) {
  InitializeCriticalSection(&state_->lock);
  for (HANDLE& wake : state_->wake) wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

SecondThread::~SecondThread() {
  Join();
  for (HANDLE wake : state_->wake) {
    if (wake != nullptr) CloseHandle(wake);
  }
  DeleteCriticalSection(&state_->lock);
}

// Started suspended, so that its id is known before it runs.
bool SecondThread::Start(std::function<void()> work) {
  if (state_->wake[0] == nullptr || state_->wake[1] == nullptr) return false;
  state_->work = std::move(work);
  state_->thread = CreateThread(nullptr, 0, RunWork, &state_->work, CREATE_SUSPENDED, &state_->threadId);
  if (state_->thread == nullptr) return false;
  ResumeThread(state_->thread);
  return true;
}

void SecondThread::Join() {
  if (state_->thread == nullptr) return;
  WaitForSingleObject(state_->thread, INFINITE);
  CloseHandle(state_->thread);
  state_->thread = nullptr;
}

void SecondThread::Change(const std::function<void()>& change) {
  const int other = GetCurrentThreadId() == state_->threadId ? 0 : 1;
  EnterCriticalSection(&state_->lock);
  change();
  const bool wake = state_->waiting[other];
  LeaveCriticalSection(&state_->lock);
  if (wake) SetEvent(state_->wake[other]);
}

// A change made once this thread has said it waits sets its event: the wait
// returns and the condition is looked at again. An event left set by a
// change that came as the thread stopped waiting only costs one more look.
void SecondThread::WaitUntil(const std::function<bool()>& ready) {
  const int self = GetCurrentThreadId() == state_->threadId ? 1 : 0;
  for (int look = 0;; ++look) {
    EnterCriticalSection(&state_->lock);
    const bool holds = ready();
    const bool wait = !holds && look >= kLooksBeforeWaiting;
    state_->waiting[self] = wait;
    LeaveCriticalSection(&state_->lock);
    if (holds) return;
    if (wait) {
      WaitForSingleObject(state_->wake[self], INFINITE);
    } else {
      YieldProcessor();
    }
  }
}
