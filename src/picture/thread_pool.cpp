#include "picture/thread_pool.hpp"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace picture {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)

// A build without threads (the page's): every pool is the caller alone, and none of what
// threads need is linked into it.
ThreadPool::ThreadPool(std::size_t /*threads*/) {}

ThreadPool::~ThreadPool() = default;

void ThreadPool::share(std::size_t /*members*/, const std::function<void(std::size_t)>& job) {
  job(0);
}

#else

// One call of share: the members that have joined it and what they threw.
struct ThreadPool::Sharing {
  const std::function<void(std::size_t)>* job = nullptr;
  std::size_t members = 0;
  std::size_t next = 1;     // the next member's number
  std::size_t running = 0;  // members on the pool's threads that have not returned
  bool closed = false;      // the caller's own share has returned: no one joins any more
  std::exception_ptr error;
  std::condition_variable finished;
};

ThreadPool::ThreadPool(std::size_t threads) {
  threads_.reserve(threads);
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    // A thread that cannot start: those that did are stopped before the error goes on.
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    throw;
  }
}

ThreadPool::~ThreadPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool ThreadPool::joinSharing(std::shared_ptr<Sharing>& sharing, std::size_t& member) {
  // A sharing that is closed or full has left the list already.
  if (sharings_.empty()) return false;
  sharing = sharings_.front();
  member = sharing->next++;
  ++sharing->running;
  if (sharing->next == sharing->members) sharings_.pop_front();
  return true;
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty() || !sharings_.empty(); });
    std::shared_ptr<Sharing> sharing;
    std::size_t member = 0;
    if (joinSharing(sharing, member)) {
      lock.unlock();
      std::exception_ptr error;
      try {
        (*sharing->job)(member);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error && !sharing->error) sharing->error = error;
      if (--sharing->running == 0 && sharing->closed) sharing->finished.notify_one();
      continue;
    }
    if (queue_.empty()) return;  // stopping, with every queued job done
    const std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();  // a packaged task: what it throws goes to its future
    lock.lock();
  }
}

void ThreadPool::share(std::size_t members, const std::function<void(std::size_t)>& job) {
  members = std::min(members, threads_.size() + 1);
  if (members <= 1) {
    job(0);
    return;
  }
  const auto sharing = std::make_shared<Sharing>();
  sharing->job = &job;
  sharing->members = members;
  {
    const std::lock_guard lock(mutex_);
    sharings_.push_back(sharing);
  }
  if (members > threads_.size()) {
    ready_.notify_all();
  } else {
    for (std::size_t i = 1; i < members; ++i) ready_.notify_one();
  }
  std::exception_ptr error;
  try {
    job(0);
  } catch (...) {
    error = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  sharing->closed = true;
  const auto open = std::find(sharings_.begin(), sharings_.end(), sharing);
  if (open != sharings_.end()) sharings_.erase(open);
  sharing->finished.wait(lock, [&] { return sharing->running == 0; });
  if (!error) error = sharing->error;
  if (error) std::rethrow_exception(error);
}

#endif

std::size_t availableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

}  // namespace picture
