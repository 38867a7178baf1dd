/*
 * Keeps the mode, memories, palette and key queue that displays share, and turns palette uploads
 * into refreshes. The program waits for a retrace, changes the picture, then uploads the palette
 * through writePaletteRegisters(), which ends the retrace and shows the refresh;
 * waitForNextRefresh() waits and shows in one call. A shown refresh is counted, handed to the
 * backend's hook, and only then releases the keys scheduled for its number.
 */
#include "vga/vga_display.hpp"

#include <algorithm>
#include <cstdio>

namespace vga {

using platform::GraphicsMode;
using platform::Palette;
using platform::Refresh;

VgaDisplay::VgaDisplay(std::vector<ScheduledKey> keys)
    : dac_(standardTextPalette()), scheduled_(std::move(keys)) {
  // Stable, so keys scheduled for the same refresh arrive in the order given.
  std::stable_sort(
      scheduled_.begin(), scheduled_.end(),
      [](const ScheduledKey& a, const ScheduledKey& b) { return a.afterRefresh < b.afterRefresh; });
  deliverKeysUpTo(0);
}

void VgaDisplay::printToConsole(std::string_view dollarTerminated) {
  // Without a '$', find() gives npos and the whole text is written.
  const auto text = dollarTerminated.substr(0, dollarTerminated.find('$'));
  text_.write(text);
  consoleWritten(text);
}

void VgaDisplay::consoleWritten(std::string_view text) {
  for (char c : text) {
    if (c != '\r') std::putchar(c);
  }
  std::fflush(stdout);
}

void VgaDisplay::setVideoMode(std::uint8_t mode) {
  mode_ = mode;
  if (mode == GraphicsMode) {
    videoMemory_.fill(0);
  } else {
    text_.clear();
    dac_ = standardTextPalette();
  }
}

void VgaDisplay::readPaletteBlock(Palette& out) {
  out = dac_;
}

void VgaDisplay::writePaletteBlock(const Palette& palette) {
  dac_ = palette;
}

void VgaDisplay::waitForRetrace() {
  // A second wait within the same retrace returns at once, so it costs no refresh.
  if (inRetrace_) return;
  awaitRefreshTime();
  inRetrace_ = true;
}

void VgaDisplay::writePaletteRegisters(std::span<const std::uint8_t> bytes) {
  const std::size_t count = std::min(bytes.size(), dac_.size());
  std::copy_n(bytes.begin(), count, dac_.begin());
  // The first upload after a retrace ends it; the refresh shows what stands now.
  if (inRetrace_) showRefresh();
}

void VgaDisplay::waitForNextRefresh() {
  awaitRefreshTime();
  showRefresh();
}

bool VgaDisplay::keyWaiting() {
  return !queue_.empty();
}

std::uint8_t VgaDisplay::readKey() {
  if (queue_.empty()) return 0;
  const std::uint8_t code = queue_.front();
  queue_.pop_front();
  return code;
}

Refresh VgaDisplay::currentPicture() const {
  const std::span<const std::uint8_t> pixels =
      mode_ == GraphicsMode
          ? std::span<const std::uint8_t>(videoMemory_.data(), platform::ScreenBytes)
          : std::span<const std::uint8_t>(text_.cells());
  return Refresh{refreshCount_, mode_, pixels, dac_};
}

void VgaDisplay::showRefresh() {
  inRetrace_ = false;
  // Counted before it is shown, so the first refresh is number 1; keys with afterRefresh 0 are
  // already queued by then.
  ++refreshCount_;
  refreshShown(currentPicture());
  deliverKeysUpTo(refreshCount_);
  refreshEnded();
}

void VgaDisplay::deliverKeysUpTo(std::uint64_t refresh) {
  while (nextScheduled_ < scheduled_.size() && scheduled_[nextScheduled_].afterRefresh <= refresh) {
    queue_.push_back(scheduled_[nextScheduled_].code);
    ++nextScheduled_;
  }
}

}  // namespace vga
