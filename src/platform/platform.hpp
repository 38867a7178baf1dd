#pragma once
// The only way the intro reaches the machine: display, palette registers, retrace, keyboard
// and console. Displays (headless, window, web page) differ in how a refresh is shown and where
// keys come from, never in what the intro does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

inline constexpr std::size_t VideoMemorySize = 65536;
inline constexpr std::size_t ScreenWidth = 320;
inline constexpr std::size_t ScreenHeight = 200;
inline constexpr std::size_t ScreenBytes = ScreenWidth * ScreenHeight;  // the shown part

// Display memory of the 256-colour mode; byte y * 320 + x is pixel (x, y).
using VideoMemory = std::array<std::uint8_t, VideoMemorySize>;

inline constexpr std::size_t PaletteEntries = 256;
inline constexpr std::size_t PaletteBytes = PaletteEntries * 3;
// 256 entries of (red, green, blue), each 0 to 63.
using Palette = std::array<std::uint8_t, PaletteBytes>;

inline constexpr std::uint8_t TextMode = 0x03;
inline constexpr std::uint8_t GraphicsMode = 0x13;

// Thrown by exitToDos: the run is over and the program returns `code` from main.
struct ProgramExit {
  int code;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Writes every character before the terminating '$' to the console; CR LF starts a line.
  virtual void printToConsole(std::string_view dollarTerminated) = 0;
  // 0x13: 320 x 200 x 256 with VideoMemory cleared; 0x03: cleared 80 x 25 text mode.
  virtual void setVideoMode(std::uint8_t mode) = 0;
  // The 256 colours now shown.
  virtual void readPaletteBlock(Palette& out) = 0;
  // Sets all 256 entries at once; starts no refresh.
  virtual void writePaletteBlock(const Palette& palette) = 0;
  // Returns once the display is in vertical retrace, at once if it already is.
  virtual void waitForRetrace() = 0;
  // Sets entries 0 to bytes.size() / 3 - 1 in one burst, starting at entry 0.
  virtual void writePaletteRegisters(std::span<const std::uint8_t> bytes) = 0;
  // Frame cap of the levels without a palette upload: waits for the next refresh, which
  // shows VideoMemory and the unchanged palette.
  virtual void waitForNextRefresh() = 0;
  virtual bool keyWaiting() = 0;
  // The oldest queued keystroke's character code (0 for keys without one).
  virtual std::uint8_t readKey() = 0;
  // A failure the intro has no message of its own for (stderr on the desktop).
  virtual void reportFailure(std::string_view message) = 0;
  virtual VideoMemory& videoMemory() = 0;

  // Ends the run; the backend's endRun hook runs first.
  [[noreturn]] void exitToDos(std::uint8_t code) {
    endRun(code);
    throw ProgramExit{code};
  }

 protected:
  virtual void endRun(std::uint8_t /*code*/) {}
};

}  // namespace platform
