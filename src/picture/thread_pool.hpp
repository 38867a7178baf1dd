#pragma once
// A fixed set of threads, made once (a thread's start costs a good part of a picture) and
// shared by whoever has work to spread: jobs queued with submit, whose results come back as
// futures in whatever order the jobs finish, and work that a caller shares with whichever
// threads are free (share), as the crt look draws bands of rows.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace picture {

class ThreadPool {
 public:
  // `threads` threads beside the caller's. With none (and in a build without threads, as the
  // page's), submit runs each job at once on the calling thread and share runs on the caller
  // alone.
  explicit ThreadPool(std::size_t threads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Finishes the jobs already queued, then joins the threads.
  ~ThreadPool();

  std::size_t threads() const { return threads_.size(); }
  // How many jobs run at once: the threads, or the caller where there are none.
  std::size_t jobs() const { return threads_.empty() ? 1 : threads_.size(); }

  // The job's result, or what it threw, comes back through the future.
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

  // Runs job(member) on the caller as member 0 and on up to `members` - 1 of the pool's
  // threads as they come free, each with a number of its own from 1 up; returns when every
  // member that started has returned, and rethrows the first exception one threw. A thread
  // takes this before any queued job, and one that comes free only after the caller's own
  // share has returned does not start, so the caller never waits for a thread busy with other
  // work: share may be called from a job of this pool. Since any number of members from one
  // up may run, `job` should take its pieces from a counter they share.
  void share(std::size_t members, const std::function<void(std::size_t)>& job);

 private:
  struct Sharing;

  void work();
  // Under the lock: a member's number in the first open sharing, or none.
  bool joinSharing(std::shared_ptr<Sharing>& sharing, std::size_t& member);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::deque<std::shared_ptr<Sharing>> sharings_;  // those that still take members
  bool stopping_ = false;
};

// The number of cores this program may use.
std::size_t availableCores();

}  // namespace picture
