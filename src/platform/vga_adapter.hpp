#pragma once
// What the VGA holds between refreshes, and the rule that decides when a refresh shows it:
// the part both displays share, whether refreshes are counted or timed.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform.hpp"
#include "refresh.hpp"
#include "text_screen.hpp"

namespace platform {

class VgaAdapter {
 public:
  VgaAdapter() : dac_(standardTextPalette()) {}

  // Writes the text before the '$' to the text screen and returns it.
  std::string_view writeConsole(std::string_view dollarTerminated);
  void setVideoMode(std::uint8_t mode);
  void writePaletteBlock(const Palette& palette) { dac_ = palette; }
  void beginRetrace() { inRetrace_ = true; }
  // Sets entries 0 to bytes.size() / 3 - 1. True when this upload ended a retrace: the
  // refresh then shows what stands now.
  [[nodiscard]] bool writePaletteRegisters(std::span<const std::uint8_t> bytes);
  // What refresh `number` shows; a retrace still running ends with it.
  Refresh showRefresh(std::uint64_t number);

  VideoMemory& videoMemory() { return videoMemory_; }
  const Palette& dac() const { return dac_; }
  const TextScreen& textScreen() const { return text_; }
  std::uint8_t mode() const { return mode_; }
  bool inRetrace() const { return inRetrace_; }

 private:
  VideoMemory videoMemory_{};
  Palette dac_;
  TextScreen text_;
  std::uint8_t mode_ = TextMode;
  bool inRetrace_ = false;
};

}  // namespace platform
