/*
 * Formats and redraws a one-line progress display. update() drops calls that come within 200 ms of
 * the last drawing, and finish() erases the line only if one was drawn, so the destructor may call
 * it again.
 */
#include "progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace record {
namespace {

std::string clockTime(double seconds) {
  // Rounded to whole seconds; minutes never roll over into hours: 3725 s gives "62:05".
  const auto s = static_cast<unsigned long long>(std::llround(std::max(0.0, seconds)));
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", s / 60, s % 60);
  return text;
}

}  // namespace

std::string progressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  std::string line = "intro-record: " + std::to_string(done);
  if (total) line += " of " + std::to_string(*total);
  char rateText[48];
  std::snprintf(rateText, sizeof rateText, " refreshes, %.0f refreshes/s", rate);
  line += rateText;
  // Guards the division and the unsigned subtraction, which would wrap once done passed the total.
  // For 100 of 300 after 10 s, the rate is 10 and 200 / 10 gives "0:20 left".
  if (total && rate > 0 && *total >= done) {
    line += ", " + clockTime(static_cast<double>(*total - done) / rate) + " left";
  }
  return line;
}

void Progress::update(std::uint64_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now < nextDraw_) return;
  nextDraw_ = now + std::chrono::milliseconds(200);
  const double seconds = std::chrono::duration<double>(now - started_).count();
  // Carriage return and erase to the end of the line: the line is redrawn in place.
  out_ << '\r' << progressLine(done, total_, seconds) << "\x1b[K" << std::flush;
  drawn_ = true;
}

void Progress::finish() {
  if (drawn_) out_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

}  // namespace record
