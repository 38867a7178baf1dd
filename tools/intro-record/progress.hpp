#pragma once
// The progress line on a terminal: refreshes done (of how many, when known), refreshes per
// second and the time left, redrawn in place a few times a second.

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace record {

// The line itself, for `done` refreshes after `seconds`.
std::string progressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds);

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws nothing unless enabled (standard error is a terminal).
  Progress(std::ostream& out, bool enabled, std::optional<std::uint64_t> total)
      : out_(out), enabled_(enabled), total_(total), started_(Clock::now()) {}

  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // Clears the line, however the run ends.
  ~Progress() { finish(); }

  void update(std::uint64_t done);
  // Clears the line.
  void finish();

 private:
  std::ostream& out_;
  bool enabled_;
  std::optional<std::uint64_t> total_;
  Clock::time_point started_;
  Clock::time_point nextDraw_{};
  bool drawn_ = false;
};

}  // namespace record
