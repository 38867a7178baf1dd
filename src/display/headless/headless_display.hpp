#pragma once
// A virtual display without a clock: refreshes are counted, not timed, so the same keys give
// the same refreshes byte for byte.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "vga/vga_display.hpp"

namespace display {

// Thrown when the refresh limit is reached before the intro ends.
struct RefreshLimitReached {};

class HeadlessDisplay final : public vga::VgaDisplay {
 public:
  struct Options {
    std::vector<vga::ScheduledKey> keys;
    std::optional<std::uint64_t> refreshLimit;
    std::ostream* console = nullptr;  // also receives the console text
    std::ostream* errors = nullptr;   // receives reportFailure messages
  };

  HeadlessDisplay();
  explicit HeadlessDisplay(Options options);

  void reportFailure(std::string_view message) override;

  // Called with every refresh as it is shown.
  void setRefreshListener(std::function<void(const platform::Refresh&)> listener) {
    listener_ = std::move(listener);
  }

 protected:
  void refreshShown(const platform::Refresh& refresh) override;
  void refreshEnded() override;
  void consoleWritten(std::string_view text) override;

 private:
  std::optional<std::uint64_t> refreshLimit_;
  std::ostream* console_;
  std::ostream* errors_;
  std::function<void(const platform::Refresh&)> listener_;
};

}  // namespace display
