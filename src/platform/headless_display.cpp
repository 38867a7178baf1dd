/*
 * Runs a display by count instead of by clock. A palette register upload that ends a retrace and a
 * plain wait for the next refresh both lead to showRefresh, which numbers the refresh, hands it to
 * the listener and queues the keys now due. The state of the screen itself stays in the adapter.
 */
#include "headless_display.hpp"

#include <algorithm>
#include <iostream>

namespace platform {

HeadlessDisplay::HeadlessDisplay() : HeadlessDisplay(Options{}) {}

HeadlessDisplay::HeadlessDisplay(Options options) : options_(std::move(options)) {
  // Delivery stops at the first key not yet due, so the keys must ascend by refresh; the stable
  // sort keeps keys for the same refresh in the order given.
  std::stable_sort(
      options_.keys.begin(), options_.keys.end(),
      [](const ScheduledKey& a, const ScheduledKey& b) { return a.afterRefresh < b.afterRefresh; });
  deliverKeysUpTo(0);
}

void HeadlessDisplay::printToConsole(std::string_view dollarTerminated) {
  const std::string_view text = vga_.writeConsole(dollarTerminated);
  if (options_.console != nullptr) {
    for (char c : text) {
      if (c != '\r') options_.console->put(c);
    }
    options_.console->flush();
  }
}

void HeadlessDisplay::setVideoMode(std::uint8_t mode) {
  vga_.setVideoMode(mode);
}

void HeadlessDisplay::readPaletteBlock(Palette& out) {
  out = vga_.dac();
}

void HeadlessDisplay::writePaletteBlock(const Palette& palette) {
  vga_.writePaletteBlock(palette);
}

void HeadlessDisplay::waitForRetrace() {
  vga_.beginRetrace();
}

void HeadlessDisplay::writePaletteRegisters(std::span<const std::uint8_t> bytes) {
  // The first upload after a retrace ends it; the refresh shows what stands now.
  if (vga_.writePaletteRegisters(bytes)) showRefresh();
}

void HeadlessDisplay::waitForNextRefresh() {
  showRefresh();
}

bool HeadlessDisplay::keyWaiting() {
  return !queue_.empty();
}

std::uint8_t HeadlessDisplay::readKey() {
  // An empty queue reads as 0, just like a key without a character code; only keyWaiting tells the
  // two apart.
  if (queue_.empty()) return 0;
  const std::uint8_t code = queue_.front();
  queue_.pop_front();
  return code;
}

void HeadlessDisplay::reportFailure(std::string_view message) {
  std::ostream& out = options_.errors != nullptr ? *options_.errors : std::cerr;
  out << message << '\n';
}

void HeadlessDisplay::showRefresh() {
  ++refreshCount_;
  const Refresh refresh = vga_.showRefresh(refreshCount_);
  if (listener_) listener_(refresh);
  deliverKeysUpTo(refreshCount_);
  // Checked last, so with a limit of 3 the listener still gets refresh 3 before the throw.
  if (options_.refreshLimit && refreshCount_ >= *options_.refreshLimit) {
    throw RefreshLimitReached{};
  }
}

void HeadlessDisplay::deliverKeysUpTo(std::uint64_t refresh) {
  while (nextScheduled_ < options_.keys.size() &&
         options_.keys[nextScheduled_].afterRefresh <= refresh) {
    queue_.push_back(options_.keys[nextScheduled_].code);
    ++nextScheduled_;
  }
}

}  // namespace platform
