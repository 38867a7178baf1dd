#pragma once
// A virtual display without a clock: refreshes are counted, not timed, so the same keys give
// the same refreshes byte for byte.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "platform.hpp"
#include "refresh.hpp"
#include "text_screen.hpp"
#include "vga_adapter.hpp"

namespace platform {

// A key typed right after refresh `afterRefresh` is shown (0: before the run starts).
struct ScheduledKey {
  std::uint64_t afterRefresh;
  std::uint8_t code;
};

// Thrown when the refresh limit is reached before the intro ends.
struct RefreshLimitReached {};

class HeadlessDisplay final : public Platform {
 public:
  struct Options {
    std::vector<ScheduledKey> keys;
    std::optional<std::uint64_t> refreshLimit;
    std::ostream* console = nullptr;  // also receives the console text
    std::ostream* errors = nullptr;   // receives reportFailure messages
  };

  HeadlessDisplay();
  explicit HeadlessDisplay(Options options);

  void printToConsole(std::string_view dollarTerminated) override;
  void setVideoMode(std::uint8_t mode) override;
  void readPaletteBlock(Palette& out) override;
  void writePaletteBlock(const Palette& palette) override;
  void waitForRetrace() override;
  void writePaletteRegisters(std::span<const std::uint8_t> bytes) override;
  void waitForNextRefresh() override;
  bool keyWaiting() override;
  std::uint8_t readKey() override;
  void reportFailure(std::string_view message) override;
  VideoMemory& videoMemory() override { return vga_.videoMemory(); }

  // Called with every refresh as it is shown.
  void setRefreshListener(std::function<void(const Refresh&)> listener) {
    listener_ = std::move(listener);
  }
  // Queues a key now, as if typed before the next poll.
  void typeKey(std::uint8_t code) { queue_.push_back(code); }

  std::uint64_t refreshCount() const { return refreshCount_; }
  std::uint8_t mode() const { return vga_.mode(); }
  bool inRetrace() const { return vga_.inRetrace(); }
  const Palette& dacPalette() const { return vga_.dac(); }
  const TextScreen& textScreen() const { return vga_.textScreen(); }
  std::size_t keysQueued() const { return queue_.size(); }

 private:
  void showRefresh();
  void deliverKeysUpTo(std::uint64_t refresh);

  Options options_;
  VgaAdapter vga_;
  std::uint64_t refreshCount_ = 0;
  std::size_t nextScheduled_ = 0;
  std::deque<std::uint8_t> queue_;
  std::function<void(const Refresh&)> listener_;
};

}  // namespace platform
