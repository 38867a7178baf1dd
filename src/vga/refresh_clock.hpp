#pragma once
// The VGA's 70 Hz refresh in real time: retraces on a fixed grid from the start, so the pace
// does not drift with the time each frame takes.

#include <chrono>
#include <cstdint>

namespace vga {

inline constexpr std::int64_t RefreshesPerSecond = 70;

class RefreshClock {
 public:
  using Duration = std::chrono::nanoseconds;

  // A retrace that shows less than this late is still shown; later ones are dropped so the
  // picture catches up with the clock.
  static constexpr Duration LateTolerance{1'000'000'000 / RefreshesPerSecond / 4};

  // A display whose pictures take long to draw may accept later ones than LateTolerance.
  explicit RefreshClock(Duration lateTolerance = LateTolerance) : lateTolerance_(lateTolerance) {}

  struct Retrace {
    std::uint64_t slot;  // counted on the grid from the start; slot 0 is the start itself
    Duration at;         // when it begins, since the start
    bool present;        // false: too late to be worth showing
  };

  // The retrace to use for the next refresh, as seen at `now` (time since the start). It is
  // the one after the last used if that lies ahead; when the program has fallen behind, the
  // latest one that has begun, so missed retraces are skipped rather than run through faster.
  Retrace next(Duration now);

  static constexpr Duration slotTime(std::uint64_t slot) {
    // Exact for any slot: no rounding error piles up.
    return Duration(static_cast<std::int64_t>(slot) * 1'000'000'000 / RefreshesPerSecond);
  }

 private:
  Duration lateTolerance_;
  std::uint64_t lastSlot_ = 0;
};

}  // namespace vga
