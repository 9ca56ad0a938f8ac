#include "halved_work.h"

HalvedWork::~HalvedWork() {
  if (!started_) return;
  thread_.Change([this] { stopping_ = true; });
  thread_.Join();
}

void HalvedWork::Run(const std::function<void(int half)>& half) {
  if (!tried_) {
    tried_ = true;
    started_ = thread_.Start([this] { Serve(); });
  }
  if (!started_) {
    half(0);
    half(1);
    return;
  }
  thread_.Change([&] {
    job_ = &half;
    ++posted_;
  });
  std::exception_ptr mine;
  try {
    half(1);
  } catch (...) {
    mine = std::current_exception();
  }
  std::exception_ptr theirs;
  thread_.WaitUntil([&] {
    if (done_ != posted_) return false;
    theirs = failure_;
    return true;
  });
  if (mine) std::rethrow_exception(mine);
  if (theirs) std::rethrow_exception(theirs);
}

void HalvedWork::Serve() {
  for (uint64_t served = 0;;) {
    const std::function<void(int)>* job = nullptr;
    thread_.WaitUntil([&] {
      if (posted_ > served) job = job_;
      return job != nullptr || stopping_;
    });
    if (!job) return;
    std::exception_ptr failure;
    try {
      (*job)(0);
    } catch (...) {
      failure = std::current_exception();
    }
    ++served;
    thread_.Change([&] {
      failure_ = failure;
      done_ = served;
    });
  }
}
