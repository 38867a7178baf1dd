#pragma once

#include <cstdint>

namespace vga {

// A key typed right after refresh `afterRefresh` is shown (0: before the run starts).
struct ScheduledKey {
  std::uint64_t afterRefresh;
  std::uint8_t code;
};

}  // namespace vga
