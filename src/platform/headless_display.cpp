#include "headless_display.hpp"

#include <algorithm>
#include <iostream>

namespace platform {

HeadlessDisplay::HeadlessDisplay() : HeadlessDisplay(Options{}) {}

HeadlessDisplay::HeadlessDisplay(Options options)
    : options_(std::move(options)), dac_(standardTextPalette()) {
  std::stable_sort(
      options_.keys.begin(), options_.keys.end(),
      [](const ScheduledKey& a, const ScheduledKey& b) { return a.afterRefresh < b.afterRefresh; });
  deliverKeysUpTo(0);
}

void HeadlessDisplay::printToConsole(std::string_view dollarTerminated) {
  const auto text = dollarTerminated.substr(0, dollarTerminated.find('$'));
  text_.write(text);
  if (options_.console != nullptr) {
    for (char c : text) {
      if (c != '\r') options_.console->put(c);
    }
    options_.console->flush();
  }
}

void HeadlessDisplay::setVideoMode(std::uint8_t mode) {
  mode_ = mode;
  if (mode == GraphicsMode) {
    videoMemory_.fill(0);
  } else {
    text_.clear();
    dac_ = standardTextPalette();
  }
}

void HeadlessDisplay::readPaletteBlock(Palette& out) {
  out = dac_;
}

void HeadlessDisplay::writePaletteBlock(const Palette& palette) {
  dac_ = palette;
}

void HeadlessDisplay::waitForRetrace() {
  inRetrace_ = true;
}

void HeadlessDisplay::writePaletteRegisters(std::span<const std::uint8_t> bytes) {
  const std::size_t count = std::min(bytes.size(), dac_.size());
  std::copy_n(bytes.begin(), count, dac_.begin());
  // The first upload after a retrace ends it; the refresh shows what stands now.
  if (inRetrace_) showRefresh();
}

void HeadlessDisplay::waitForNextRefresh() {
  showRefresh();
}

bool HeadlessDisplay::keyWaiting() {
  return !queue_.empty();
}

std::uint8_t HeadlessDisplay::readKey() {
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
  inRetrace_ = false;
  ++refreshCount_;
  if (listener_) {
    const std::span<const std::uint8_t> pixels =
        mode_ == GraphicsMode ? std::span<const std::uint8_t>(videoMemory_.data(), ScreenBytes)
                              : std::span<const std::uint8_t>(text_.cells());
    listener_(Refresh{refreshCount_, mode_, pixels, dac_});
  }
  deliverKeysUpTo(refreshCount_);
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
