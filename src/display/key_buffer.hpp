#pragma once

#include <cstddef>

namespace display {

// The PC keyboard's buffer, as the window and the page keep it: 15 keystrokes wait to be read,
// and one typed while 15 wait is lost, as the BIOS lost it. The intro reads one key a frame, so a
// burst of keys delays the next one by at most 15 frames rather than by the whole burst. Key
// scripts are exact and keep every key they name.
inline constexpr std::size_t KeyBufferKeys = 15;

}  // namespace display
