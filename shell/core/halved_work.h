// Work done in two halves at once: one half on a second thread that stays
// and waits between jobs (starting a thread for each job would cost more
// than a small job), the other on the calling thread.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>

#include "second_thread.h"

class HalvedWork {
 public:
  HalvedWork() = default;
  // Ends the second thread.
  ~HalvedWork();
  HalvedWork(const HalvedWork&) = delete;
  HalvedWork& operator=(const HalvedWork&) = delete;

  // Calls half(0) on the second thread and half(1) on this one, and returns
  // once both have returned; without a second thread (none can be started)
  // calls them in turn. An exception of either half is passed on after both
  // have ended.
  void Run(const std::function<void(int half)>& half);

 private:
  void Serve();

  SecondThread thread_;
  bool tried_ = false;    // a second thread was asked for
  bool started_ = false;  // and it runs
  // Under the thread's lock.
  const std::function<void(int)>* job_ = nullptr;
  uint64_t posted_ = 0;  // jobs handed over
  uint64_t done_ = 0;    // jobs whose half the second thread ended
  bool stopping_ = false;
  std::exception_ptr failure_;  // of the second thread's last half
};
