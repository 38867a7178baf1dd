#pragma once
// What every display shares: VideoMemory, the DAC, the text screen and the refresh rules. A
// retrace lasts until the first palette upload after it; that upload ends it, and the refresh
// shows VideoMemory (or the text screen) and the palette as they stand then. Backends decide
// only when a refresh is due and what happens with it once shown.

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/platform.hpp"
#include "platform/refresh.hpp"
#include "vga/scheduled_key.hpp"
#include "vga/text_screen.hpp"

namespace vga {

class VgaDisplay : public platform::Platform {
 public:
  void printToConsole(std::string_view dollarTerminated) override;
  void setVideoMode(std::uint8_t mode) override;
  void readPaletteBlock(platform::Palette& out) override;
  void writePaletteBlock(const platform::Palette& palette) override;
  void waitForRetrace() override;
  void writePaletteRegisters(std::span<const std::uint8_t> bytes) override;
  void waitForNextRefresh() override;
  bool keyWaiting() override;
  std::uint8_t readKey() override;
  platform::VideoMemory& videoMemory() override { return videoMemory_; }

  // Queues a key now, as if typed before the next poll.
  void typeKey(std::uint8_t code) { queue_.push_back(code); }
  // Forgets the scheduled keys that have not arrived yet.
  void dropScheduledKeys() { scheduled_.resize(nextScheduled_); }

  std::uint64_t refreshCount() const { return refreshCount_; }
  std::uint8_t mode() const { return mode_; }
  const platform::Palette& dacPalette() const { return dac_; }
  const TextScreen& textScreen() const { return text_; }
  std::size_t keysQueued() const { return queue_.size(); }
  // The picture the display would show now, numbered as the last refresh.
  platform::Refresh currentPicture() const;

 protected:
  explicit VgaDisplay(std::vector<ScheduledKey> keys);

  // Returns once the next refresh is due. Without a clock it is due at once.
  virtual void awaitRefreshTime() {}
  // Called with every refresh as it is shown, before the keys typed after it arrive.
  virtual void refreshShown(const platform::Refresh& /*refresh*/) {}
  // Called after a refresh's keys have arrived.
  virtual void refreshEnded() {}
  // The console text, without the '$' terminator, after it reached the text screen. It also
  // goes to standard output, CR LF as one line end.
  virtual void consoleWritten(std::string_view text);

 private:
  void showRefresh();
  void deliverKeysUpTo(std::uint64_t refresh);

  platform::VideoMemory videoMemory_{};
  platform::Palette dac_;
  TextScreen text_;
  std::uint8_t mode_ = platform::TextMode;
  bool inRetrace_ = false;
  std::uint64_t refreshCount_ = 0;
  std::vector<ScheduledKey> scheduled_;
  std::size_t nextScheduled_ = 0;
  std::deque<std::uint8_t> queue_;
};

}  // namespace vga
