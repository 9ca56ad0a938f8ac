// HalvedWork: each job's two halves run once each, on two threads, job after
// job on the same second thread; an exception of either half reaches the
// caller once both have ended, and the next job runs as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "halved_work.h"

namespace {

TEST(HalvedWork, EachHalfOnceAJobOnTwoThreads) {
  HalvedWork work;
  std::vector<std::thread::id> secondThreads;
  for (int job = 0; job < 200; ++job) {
    SCOPED_TRACE(job);
    int calls[2] = {0, 0};
    std::thread::id threads[2];
    work.Run([&](int half) {
      ++calls[half];
      threads[half] = std::this_thread::get_id();
    });
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(threads[1], std::this_thread::get_id());
    EXPECT_NE(threads[0], std::this_thread::get_id());
    secondThreads.push_back(threads[0]);
  }
  for (const std::thread::id& id : secondThreads) EXPECT_EQ(id, secondThreads.front());
}

// The halves run at once: each waits until the other has started.
TEST(HalvedWork, TheHalvesRunAtOnce) {
  HalvedWork work;
  std::atomic<int> started{0};
  work.Run([&](int) {
    ++started;
    while (started.load() < 2) std::this_thread::yield();
  });
  EXPECT_EQ(started.load(), 2);
}

TEST(HalvedWork, AHalfsExceptionReachesTheCaller) {
  HalvedWork work;
  for (int failing : {0, 1}) {
    SCOPED_TRACE(failing);
    int ended[2] = {0, 0};
    EXPECT_THROW(work.Run([&](int half) {
      if (half == failing) throw std::runtime_error("half failed");
      ++ended[half];
    }),
                 std::runtime_error);
    EXPECT_EQ(ended[1 - failing], 1);
    int calls = 0;
    work.Run([&](int) { ++calls; });
    EXPECT_EQ(calls, 2);
  }
}

}  // namespace
