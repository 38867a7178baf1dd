#pragma once
// What a helper program writes to its standard error, of which only the last few kB are kept:
// read from a pipe on a thread of its own, so that the program never waits for this one and
// its log takes no more room however much it writes.

#include <cstddef>
#include <string>
#include <thread>

#include "unique_fd.hpp"

namespace record {

class TailLog {
 public:
  // Refuses (exit 2) when the pipe cannot be made.
  explicit TailLog(std::size_t keep);
  TailLog(const TailLog&) = delete;
  TailLog& operator=(const TailLog&) = delete;
  ~TailLog();

  // The end the program writes to; closed here once the program has it.
  int writeEnd() const { return writeEnd_.get(); }
  void closeWriteEnd() { writeEnd_.reset(); }

  // The last `keep` bytes written, once the program has ended (or been stopped); `cut` tells
  // that more came before them.
  const std::string& text();
  bool cut() const { return cut_; }

 private:
  void read();
  void stop();

  std::size_t keep_;
  UniqueFd readEnd_;
  UniqueFd writeEnd_;
  UniqueFd stop_;  // an eventfd that tells the reader to take what is left and end
  std::string text_;
  bool cut_ = false;
  std::thread reader_;
};

}  // namespace record
