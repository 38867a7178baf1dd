/*
 * Keeps the adapter's state between refreshes: beginRetrace raises a flag that a register upload
 * only reports and showRefresh alone clears, so the caller must follow a true result with
 * showRefresh.
 */
#include "vga_adapter.hpp"

#include <algorithm>

namespace platform {

std::string_view VgaAdapter::writeConsole(std::string_view dollarTerminated) {
  // Without a '$', find gives npos and the whole text is kept.
  const std::string_view text = dollarTerminated.substr(0, dollarTerminated.find('$'));
  text_.write(text);
  return text;
}

void VgaAdapter::setVideoMode(std::uint8_t mode) {
  mode_ = mode;
  if (mode == GraphicsMode) {
    videoMemory_.fill(0);
  } else {
    text_.clear();
    dac_ = standardTextPalette();
  }
}

bool VgaAdapter::writePaletteRegisters(std::span<const std::uint8_t> bytes) {
  const std::size_t count = std::min(bytes.size(), dac_.size());
  std::copy_n(bytes.begin(), count, dac_.begin());
  return inRetrace_;
}

Refresh VgaAdapter::showRefresh(std::uint64_t number) {
  inRetrace_ = false;
  const std::span<const std::uint8_t> pixels =
      mode_ == GraphicsMode ? std::span<const std::uint8_t>(videoMemory_.data(), ScreenBytes)
                            : std::span<const std::uint8_t>(text_.cells());
  // The palette is a reference to dac_, so a kept Refresh shows later palette writes.
  return Refresh{number, mode_, pixels, dac_};
}

}  // namespace platform
