#include "vga/refresh_clock.hpp"

namespace vga {

RefreshClock::Retrace RefreshClock::next(Duration now) {
  const std::uint64_t following = lastSlot_ + 1;
  if (now < slotTime(following)) {
    lastSlot_ = following;
    return {following, slotTime(following), true};
  }
  std::uint64_t slot = static_cast<std::uint64_t>(now.count()) * RefreshesPerSecond /
                       1'000'000'000;        // the latest slot that has begun
  while (slotTime(slot + 1) <= now) ++slot;  // the rounded grid may put it one later
  if (slot < following) slot = following;
  lastSlot_ = slot;
  return {slot, slotTime(slot), now - slotTime(slot) < lateTolerance_};
}

}  // namespace vga
