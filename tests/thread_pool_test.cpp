// The thread pool that the crt look and the recorder's outputs share: queued jobs and their
// futures, and work shared with the threads that are free, never waiting for a busy one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "picture/thread_pool.hpp"

namespace {

using picture::ThreadPool;

TEST(ThreadPool, SubmitHandsBackEachResultOrWhatItThrew) {
  for (const std::size_t threads : {0U, 1U, 3U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ThreadPool pool(threads);
    EXPECT_EQ(pool.jobs(), threads == 0 ? 1 : threads);
    std::vector<std::future<std::size_t>> results;
    for (std::size_t i = 0; i < 20; ++i) results.push_back(pool.submit([i] { return i * i; }));
    std::future<int> failing = pool.submit([]() -> int { throw std::runtime_error("no"); });
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].get(), i * i);
    EXPECT_THROW(failing.get(), std::runtime_error);
  }
}

TEST(ThreadPool, WithoutThreadsAJobRunsAtOnceOnTheCaller) {
  ThreadPool pool(0);
  std::thread::id ranOn;
  std::future<void> done = pool.submit([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ThreadPool, FinishesTheQueuedJobsBeforeItEnds) {
  std::atomic<int> done{0};
  {
    ThreadPool pool(2);
    for (int i = 0; i < 50; ++i) pool.submit([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 50);
}

// Which members ran, each once, and the caller as member 0.
struct Members {
  std::mutex mutex;
  std::multiset<std::size_t> seen;
  std::thread::id zero;
  void record(std::size_t member) {
    const std::lock_guard lock(mutex);
    seen.insert(member);
    if (member == 0) zero = std::this_thread::get_id();
  }
};

TEST(ThreadPool, ShareGivesEachMemberItsOwnNumberAndTheCallerZero) {
  for (const std::size_t threads : {0U, 2U, 5U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ThreadPool pool(threads);
    for (int round = 0; round < 20; ++round) {
      Members members;
      // Every member waits a little for the others, so that all the free threads join in.
      std::atomic<std::size_t> pieces{0};
      pool.share(4, [&](std::size_t member) {
        members.record(member);
        while (pieces++ < 64) std::this_thread::sleep_for(std::chrono::microseconds(50));
      });
      EXPECT_EQ(members.zero, std::this_thread::get_id());
      EXPECT_EQ(members.seen.count(0), 1U);
      EXPECT_LE(members.seen.size(), std::min<std::size_t>(4, threads + 1));
      for (std::size_t member : members.seen) {
        EXPECT_LT(member, 4U);
        EXPECT_EQ(members.seen.count(member), 1U);
      }
    }
  }
}

// The caller does the work alone rather than wait for threads that other work holds, so a
// job of the pool may share with it, even when every thread is busy.
TEST(ThreadPool, ShareNeverWaitsForAThreadThatIsBusy) {
  ThreadPool pool(2);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> held{0};
  std::vector<std::future<void>> holding;
  for (int i = 0; i < 2; ++i) {
    holding.push_back(pool.submit([&held, released] {
      ++held;
      released.wait();
    }));
  }
  while (held < 2) std::this_thread::yield();
  Members members;
  pool.share(3, [&](std::size_t member) { members.record(member); });
  EXPECT_EQ(members.seen, std::multiset<std::size_t>{0});
  release.set_value();
  for (auto& job : holding) job.get();

  // Jobs that share with the pool they run on, more of them than it has threads.
  std::vector<std::future<std::size_t>> sums;
  for (int job = 0; job < 8; ++job) {
    sums.push_back(pool.submit([&pool] {
      std::atomic<std::size_t> next{0};
      std::atomic<std::size_t> sum{0};
      pool.share(3, [&](std::size_t) {
        for (std::size_t i = next++; i < 100; i = next++) sum += i;
      });
      return sum.load();
    }));
  }
  for (auto& sum : sums) EXPECT_EQ(sum.get(), 4950U);
}

TEST(ThreadPool, ShareThrowsWhatAMemberThrewAfterAllHaveReturned) {
  ThreadPool pool(3);
  std::atomic<int> running{0};
  EXPECT_THROW(pool.share(4,
                          [&](std::size_t member) {
                            ++running;
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                            --running;
                            if (member == 0) throw std::runtime_error("caller");
                          }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
  // The caller waits for a helper to have thrown (the pool's threads are free), then returns.
  std::atomic<bool> thrown{false};
  EXPECT_THROW(pool.share(4,
                          [&](std::size_t member) {
                            if (member != 0) {
                              thrown = true;
                              throw std::logic_error("helper");
                            }
                            const auto start = std::chrono::steady_clock::now();
                            while (!thrown && std::chrono::steady_clock::now() - start <
                                                  std::chrono::seconds(20))
                              std::this_thread::yield();
                          }),
               std::logic_error);
  EXPECT_EQ(pool.submit([] { return 7; }).get(), 7);
}

}  // namespace
