/*
 * Drives the headless VGA display and checks what starts a refresh, what a refresh carries, when
 * keys arrive and how a run ends. A listener receives each refresh with its mode, pixels and
 * palette. The display remembers between calls whether it is in retrace, so the order of waits and
 * palette uploads decides the refresh count. A second display counts its waits for the clock to
 * check the pacing of a whole intro run. The remaining tests need no display: they check the text
 * screen, the text palette, the font and the conversion of a refresh to RGB.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "frame/intro.hpp"
#include "picture/refresh_image.hpp"
#include "vga/text_font.hpp"
#include "vga/text_screen.hpp"

namespace {

using display::HeadlessDisplay;

// Only an upload made inside a retrace completes a refresh. The first upload shows red 10, the
// value 20 is overwritten before any refresh, and 30 is shown by the final wait, so the listener
// sees just 10 and 30.
TEST(HeadlessDisplay, AnUploadEndsTheRetraceAndShowsOneRefresh) {
  HeadlessDisplay display;
  platform::Palette palette{};
  std::vector<std::uint8_t> shownRed;
  display.setRefreshListener(
      [&](const platform::Refresh& refresh) { shownRed.push_back(refresh.palette[0]); });

  palette[0] = 10;
  display.waitForRetrace();
  display.waitForRetrace();  // already in retrace: returns at once
  display.writePaletteRegisters(palette);
  EXPECT_EQ(display.refreshCount(), 1U);

  palette[0] = 20;
  display.writePaletteRegisters(palette);  // no retrace: changes the palette only
  EXPECT_EQ(display.refreshCount(), 1U);

  palette[0] = 30;
  display.writePaletteBlock(palette);  // the BIOS block write starts no refresh
  display.setVideoMode(platform::GraphicsMode);
  EXPECT_EQ(display.refreshCount(), 1U);

  display.waitForNextRefresh();  // the frame cap: a refresh with the palette as it stands
  EXPECT_EQ(display.refreshCount(), 2U);
  EXPECT_EQ(shownRed, (std::vector<std::uint8_t>{10, 30}));
}

TEST(HeadlessDisplay, AShortUploadSetsOnlyItsEntries) {
  HeadlessDisplay display;
  platform::Palette palette{};
  palette.fill(9);
  display.writePaletteBlock(palette);
  // 624 bytes are 208 entries of three, so byte 623 is the last one uploaded and byte 624 still
  // holds the 9 of the full block write.
  std::vector<std::uint8_t> upload(624, 1);
  display.waitForRetrace();
  display.writePaletteRegisters(upload);
  EXPECT_EQ(display.dacPalette()[623], 1);
  EXPECT_EQ(display.dacPalette()[624], 9);
}

TEST(HeadlessDisplay, RefreshShowsTheModesPicture) {
  HeadlessDisplay display;
  std::vector<std::size_t> sizes;
  std::vector<std::uint8_t> modes;
  display.setRefreshListener([&](const platform::Refresh& refresh) {
    sizes.push_back(refresh.pixels.size());
    modes.push_back(refresh.mode);
  });
  display.waitForNextRefresh();
  display.videoMemory()[5] = 7;
  display.setVideoMode(platform::GraphicsMode);
  EXPECT_EQ(display.videoMemory()[5], 0) << "the mode switch clears video memory";
  display.waitForNextRefresh();
  // Text is 80 x 25 cells of two bytes, 4000 in all; graphics is 320 x 200 pixels of one byte,
  // 64000.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4000, 64000}));
  EXPECT_EQ(modes, (std::vector<std::uint8_t>{platform::TextMode, platform::GraphicsMode}));
}

TEST(HeadlessDisplay, ScheduledKeysArriveRightAfterTheirRefreshInTypingOrder) {
  HeadlessDisplay::Options options;
  // The list need not be sorted. The key of refresh 0 is there before any refresh, and the two
  // keys of refresh 2 keep their listed order.
  options.keys = {{2, 'b'}, {0, 'a'}, {2, 'c'}};
  HeadlessDisplay display(std::move(options));
  ASSERT_TRUE(display.keyWaiting());
  EXPECT_EQ(display.readKey(), 'a');
  EXPECT_FALSE(display.keyWaiting());
  display.waitForNextRefresh();
  EXPECT_FALSE(display.keyWaiting());
  display.waitForNextRefresh();
  EXPECT_EQ(display.readKey(), 'b');
  EXPECT_TRUE(display.keyWaiting()) << "keys stay queued until read";
  EXPECT_EQ(display.readKey(), 'c');
}

TEST(HeadlessDisplay, StopsAtTheRefreshLimit) {
  HeadlessDisplay::Options options;
  options.refreshLimit = 3;
  HeadlessDisplay display(std::move(options));
  display.waitForNextRefresh();
  display.waitForNextRefresh();
  // With a limit of 3, two waits return and the third throws: the refresh that reaches the limit
  // does not return to its caller.
  EXPECT_THROW(display.waitForNextRefresh(), display::RefreshLimitReached);
}

TEST(HeadlessDisplay, ConsoleTextStopsAtTheDollarAndAlsoGoesToTheConsoleStream) {
  std::ostringstream console;
  HeadlessDisplay::Options options;
  options.console = &console;
  HeadlessDisplay display(std::move(options));
  display.printToConsole("AB\r\nC$D");
  // The carriage return moves the screen's cursor but is left out of the stream. The dollar ends
  // the text and is not printed itself.
  EXPECT_EQ(console.str(), "AB\nC");
  EXPECT_EQ(display.textScreen().character(0, 1), 'B');
  EXPECT_EQ(display.textScreen().character(1, 0), 'C');
  EXPECT_EQ(display.textScreen().character(1, 1), ' ');
}

TEST(HeadlessDisplay, ExitToDosEndsTheRunWithItsCode) {
  HeadlessDisplay display;
  try {
    display.exitToDos(7);
    // exitToDos leaves by an exception, so getting here means that code after an exit would still
    // run.
    FAIL() << "exitToDos returned";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 7);
  }
}

// A display with a clock counts how often it waits for a refresh to fall due.
class ClockedDisplay final : public vga::VgaDisplay {
 public:
  explicit ClockedDisplay(std::vector<vga::ScheduledKey> keys = {}) : VgaDisplay(std::move(keys)) {}
  void reportFailure(std::string_view /*message*/) override {}
  int clockWaits = 0;

 protected:
  // Counting in place of sleeping lets a run of hundreds of refreshes finish at once and still
  // shows how often a real clock would have been awaited.
  void awaitRefreshTime() override { ++clockWaits; }
};

// The first wait enters the retrace and costs one clock wait. The first upload ends it as refresh
// 1, the second upload finds no retrace and does nothing to the count, and waitForNextRefresh adds
// one clock wait and refresh 2.
TEST(VgaDisplay, WaitsForTheClockOnlyOutsideTheRetrace) {
  ClockedDisplay display;
  const std::vector<std::uint8_t> upload(624, 0);
  display.waitForRetrace();
  display.waitForRetrace();
  EXPECT_EQ(display.clockWaits, 1) << "in retrace the wait returns at once";
  display.writePaletteRegisters(upload);
  display.writePaletteRegisters(upload);
  EXPECT_EQ(display.clockWaits, 1);
  display.waitForNextRefresh();
  EXPECT_EQ(display.clockWaits, 2);
  EXPECT_EQ(display.refreshCount(), 2U);
}

// A real-time display shows the run at 70 refreshes a second only if every refresh of it,
// at every detail level, is paced by exactly one wait for the clock.
TEST(VgaDisplay, EveryRefreshOfARunWaitsForTheClockOnce) {
  // The digits switch the detail level on the way, and 0x1B, Escape, ends the run, which run()
  // reports by throwing ProgramExit.
  ClockedDisplay display({{150, '2'}, {200, '1'}, {250, '3'}, {300, 0x1B}});
  frame::Intro intro(display);
  EXPECT_THROW(intro.run(), platform::ProgramExit);
  EXPECT_GT(display.refreshCount(), 300U);
  EXPECT_EQ(static_cast<std::uint64_t>(display.clockWaits), display.refreshCount());
}

TEST(TextScreen, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  vga::TextScreen screen;
  // The 80 x fill row 0, so y lands on row 1. Thirty line feeds from there would lead to row 31;
  // the cursor stops at row 24 and the screen scrolls 7 rows, which brings one of the later lines
  // to row 0.
  screen.write(std::string(80, 'x') + "y");
  EXPECT_EQ(screen.character(1, 0), 'y');
  for (int i = 0; i < 30; ++i) screen.write("\r\nline");
  EXPECT_EQ(screen.cursorRow(), 24U);
  EXPECT_EQ(screen.character(24, 0), 'l');
  EXPECT_EQ(screen.character(0, 0), 'l') << "the first rows scrolled away";
  EXPECT_EQ(screen.attribute(24, 79), vga::DefaultTextAttribute);
}

TEST(TextPalette, HoldsTheStandardColoursOfTheAttributes) {
  const platform::Palette p = vga::standardTextPalette();
  // Reads one entry as red, green and blue, each a six-bit level from 0 to 63.
  auto entry = [&](std::size_t e) {
    return std::vector<int>{p[e * 3], p[e * 3 + 1], p[e * 3 + 2]};
  };
  EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(entry(1), (std::vector<int>{0, 0, 42}));
  EXPECT_EQ(entry(7), (std::vector<int>{42, 42, 42}));
  EXPECT_EQ(entry(20), (std::vector<int>{42, 21, 0})) << "brown";
  EXPECT_EQ(entry(56), (std::vector<int>{21, 21, 21}));
  EXPECT_EQ(entry(63), (std::vector<int>{63, 63, 63}));
}

TEST(RefreshImage, ScalesSixBitValuesSoThat0Is0And63Is255) {
  EXPECT_EQ(picture::dacToByte(0), 0);
  EXPECT_EQ(picture::dacToByte(63), 255);
  // The scale is value x 255 / 63, which is exact here: 42 gives 170 and 21 gives 85.
  EXPECT_EQ(picture::dacToByte(42), 170);
  EXPECT_EQ(picture::dacToByte(21), 85);
}

TEST(RefreshImage, GraphicsModeIs320By200InThePalettesColours) {
  std::vector<std::uint8_t> pixels(64000, 0);
  // The very last pixel, byte 63999, uses entry 5, so a wrong row length or channel order would
  // miss the red 255 and blue 85 expected at the end of the picture.
  pixels[199 * 320 + 319] = 5;
  platform::Palette palette{};
  palette[5 * 3] = 63;
  palette[5 * 3 + 2] = 21;
  const picture::RgbImage image =
      picture::renderRefresh({1, platform::GraphicsMode, pixels, palette});
  ASSERT_EQ(image.width, 320U);
  ASSERT_EQ(image.height, 200U);
  const std::size_t last = (199 * 320 + 319) * 3;
  EXPECT_EQ(image.rgb[last], 255);
  EXPECT_EQ(image.rgb[last + 1], 0);
  EXPECT_EQ(image.rgb[last + 2], 85);
  EXPECT_EQ(image.rgb[0], 0);
}

TEST(RefreshImage, TextModeIs720By400WithNinePixelCells) {
  vga::TextScreen screen;
  screen.write("\xdb");  // not in the font: drawn blank
  screen.write("A");
  const platform::Palette palette = vga::standardTextPalette();
  const picture::RgbImage image =
      picture::renderRefresh({1, platform::TextMode, screen.cells(), palette});
  ASSERT_EQ(image.width, 720U);
  ASSERT_EQ(image.height, 400U);
  const vga::TextGlyph& a = vga::textGlyph('A');
  std::size_t lit = 0;
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 9; ++x) {
      const std::uint8_t red = image.rgb[(y * 720 + 9 + x) * 3];
      // Bit 7 of a glyph row is the leftmost pixel, and the ninth column stays dark. A lit pixel
      // has red 170 because the text colour's level 42 scales to that.
      const bool on = x < 8 && ((a[y] >> (7 - x)) & 1U) != 0;
      EXPECT_EQ(red, on ? 170 : 0) << "cell 1, x " << x << " y " << y;
      lit += on;
      EXPECT_EQ(image.rgb[(y * 720 + x) * 3], 0) << "cell 0 is blank";
    }
  }
  // The loop compares the picture with the same font it was drawn from, so an empty glyph would
  // pass it; this count rules that out.
  EXPECT_GT(lit, 10U);
}

TEST(TextFont, SpaceIsBlankAndEveryPrintableCodeHasPixels) {
  for (unsigned code = vga::TextFontFirst; code <= vga::TextFontLast; ++code) {
    const vga::TextGlyph& g = vga::textGlyph(static_cast<std::uint8_t>(code));
    bool any = false;
    for (std::uint8_t row : g) any = any || row != 0;
    EXPECT_EQ(any, code != ' ') << "code " << code;
  }
}

}  // namespace
