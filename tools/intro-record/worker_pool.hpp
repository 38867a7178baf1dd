#pragma once
// A fixed set of threads for the outputs' encoding. Jobs may finish in any order; each output
// keeps its futures in submission order and writes their results in that order, so the bytes
// out never depend on the number of threads.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace record {

class WorkerPool {
 public:
  // With one job (or none) everything runs at once on the calling thread.
  explicit WorkerPool(std::size_t jobs);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Finishes the jobs already queued, then joins the threads.
  ~WorkerPool();

  std::size_t jobs() const { return threads_.empty() ? 1 : threads_.size(); }

  template <typename Job>
  std::future<std::invoke_result_t<Job>> submit(Job job) {
    using Result = std::invoke_result_t<Job>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> result = task->get_future();
    if (threads_.empty()) {
      (*task)();
      return result;
    }
    {
      const std::lock_guard lock(mutex_);
      queue_.emplace_back([task] { (*task)(); });
    }
    ready_.notify_one();
    return result;
  }

 private:
  void work();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
};

// The number of cores this program may use.
std::size_t availableCores();

}  // namespace record
