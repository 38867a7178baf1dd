/*
 * Threads sleep on one condition variable and take jobs from the front of a queue, which the mutex
 * guards together with the stop flag.
 */
#include "worker_pool.hpp"

#include <sched.h>

namespace record {

WorkerPool::WorkerPool(std::size_t jobs) {
  if (jobs <= 1) return;
  threads_.reserve(jobs);
  for (std::size_t i = 0; i < jobs; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // An empty queue here means stopping, so jobs queued earlier still run.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked, so other threads can take jobs meanwhile.
    job();
  }
}

std::size_t availableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency may give 0 for unknown.
  return hardware > 0 ? hardware : 1;
}

}  // namespace record
