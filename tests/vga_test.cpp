// The adapter model that every display shares: the refresh rules, scheduled keys, the text
// screen, its palette and font (and the packing of that font), the refresh clock and the key
// scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frame/intro.hpp"
#include "text_font_packer.hpp"
#include "vga/kept_refresh.hpp"
#include "vga/key_script.hpp"
#include "vga/refresh_clock.hpp"
#include "vga/refresh_digest.hpp"
#include "vga/text_font.hpp"
#include "vga/text_screen.hpp"
#include "vga/vga_display.hpp"

namespace {

// A display with a clock: it counts how often it waits for a refresh to fall due, and keeps
// what each refresh showed and what reached the console.
class TestDisplay final : public vga::VgaDisplay {
 public:
  // Holds sizes and single bytes rather than the refresh itself, whose pixels are a view of memory
  // that the display goes on changing.
  struct Shown {
    std::uint8_t mode;
    std::size_t bytes;
    std::uint8_t red0;  // red of palette entry 0
  };

  explicit TestDisplay(std::vector<vga::ScheduledKey> keys = {}) : VgaDisplay(std::move(keys)) {}
  void reportFailure(std::string_view /*message*/) override {}

  int clockWaits = 0;
  std::vector<Shown> shown;
  std::string console;

 protected:
  // Returns without sleeping, so runs of hundreds of refreshes take no real time; only the number
  // of waits is kept.
  void awaitRefreshTime() override { ++clockWaits; }
  void refreshShown(const platform::Refresh& refresh) override {
    shown.push_back({refresh.mode, refresh.pixels.size(), refresh.palette[0]});
  }
  void consoleWritten(std::string_view text) override { console += text; }
};

// ---- A refresh kept, and its digest ----

TEST(KeptRefresh, StaysAsShownWhenTheDisplaysMemoryMovesOn) {
  std::vector<std::uint8_t> pixels = {1, 2, 3};
  platform::Palette palette{};
  palette[5] = 7;
  vga::KeptRefresh kept;
  EXPECT_TRUE(kept.empty());
  // The sources are changed after this call, so the old values below can only come from a copy
  // that keep() made.
  kept.keep({42, platform::GraphicsMode, pixels, palette});
  pixels[0] = 9;
  palette[5] = 8;
  const platform::Refresh view = kept.view();
  EXPECT_EQ(view.number, 42U);
  EXPECT_EQ(view.mode, platform::GraphicsMode);
  EXPECT_EQ(std::vector<std::uint8_t>(view.pixels.begin(), view.pixels.end()),
            (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(view.palette[5], 7);
}

// The page's tests compare digests with those of raw records, digested as bytes.
TEST(RefreshDigest, IsFnv1aOfTheRawRecordsBytes) {
  const std::string_view a = "a";
  // The well-known 32-bit FNV-1a result for one letter: the basis 0x811C9DC5 xor 0x61, times
  // 0x01000193, modulo 2 to the 32nd.
  EXPECT_EQ(vga::digestBytes(vga::DigestBasis,
                             {reinterpret_cast<const std::uint8_t*>(a.data()), a.size()}),
            0xE40C292CU);
  std::vector<std::uint8_t> pixels(vga::TextCellBytes);
  // Since 7 is odd, the pattern takes all 256 byte values before it repeats, so neighbouring bytes
  // differ and their order matters to the digest.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  platform::Palette palette{};
  // The last byte of the palette, 255 * 3 + 2, is set so that a digest stopping short of the end
  // would differ.
  palette[767] = 63;
  // The order is part of the format: mode byte, then pixels, then palette.
  std::vector<std::uint8_t> record = {platform::TextMode};
  record.insert(record.end(), pixels.begin(), pixels.end());
  record.insert(record.end(), palette.begin(), palette.end());
  EXPECT_EQ(vga::refreshDigest({1, platform::TextMode, pixels, palette}),
            vga::digestBytes(vga::DigestBasis, record));
}

// ---- Refresh rules ----

TEST(VgaDisplay, AnUploadEndsTheRetraceAndShowsOneRefresh) {
  TestDisplay display;
  platform::Palette palette{};

  palette[0] = 10;
  display.waitForRetrace();
  display.waitForRetrace();  // already in retrace: returns at once
  // This upload comes during the retrace, so it ends it and shows refresh 1 with red 10.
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
  ASSERT_EQ(display.shown.size(), 2U);
  // The red of 20 was replaced by 30 before the next refresh, so neither refresh shows it. The
  // second one also proves that the switch to graphics mode left entry 0 as it was written.
  EXPECT_EQ(display.shown[0].red0, 10);
  EXPECT_EQ(display.shown[1].red0, 30);
}

TEST(VgaDisplay, AShortUploadSetsOnlyItsEntries) {
  TestDisplay display;
  platform::Palette palette{};
  palette.fill(9);
  display.writePaletteBlock(palette);
  // At three bytes an entry, 624 bytes fill entries 0 to 207. Index 623 is thus the blue of entry
  // 207, the last one changed, and 624 the red of entry 208, which must keep its 9.
  std::vector<std::uint8_t> upload(624, 1);
  display.waitForRetrace();
  display.writePaletteRegisters(upload);
  EXPECT_EQ(display.dacPalette()[623], 1);
  EXPECT_EQ(display.dacPalette()[624], 9);
}

TEST(VgaDisplay, RefreshShowsTheModesPicture) {
  TestDisplay display;
  // No mode has been set yet, so this first refresh shows the mode a display starts in, which is
  // text.
  display.waitForNextRefresh();
  display.videoMemory()[5] = 7;
  display.setVideoMode(platform::GraphicsMode);
  EXPECT_EQ(display.videoMemory()[5], 0) << "the mode switch clears video memory";
  display.waitForNextRefresh();
  ASSERT_EQ(display.shown.size(), 2U);
  EXPECT_EQ(display.shown[0].mode, platform::TextMode);
  // Text is 80 x 25 cells of two bytes, character and attribute, which makes 4000; the graphics
  // picture is 320 x 200 pixels of one byte, 64000.
  EXPECT_EQ(display.shown[0].bytes, 4000U);
  EXPECT_EQ(display.shown[1].mode, platform::GraphicsMode);
  EXPECT_EQ(display.shown[1].bytes, 64000U);
}

TEST(VgaDisplay, ScheduledKeysArriveRightAfterTheirRefreshInTypingOrder) {
  // The keys are listed out of order on purpose. The one for refresh 0 is there before any
  // refresh, nothing is due after refresh 1, and the two for refresh 2 keep the order of the list,
  // 'b' before 'c'.
  TestDisplay display({{2, 'b'}, {0, 'a'}, {2, 'c'}});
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

TEST(VgaDisplay, ConsoleTextStopsAtTheDollarAndReachesTheTextScreen) {
  TestDisplay display;
  // The carriage return and line feed put 'C' at the start of row 1. The dollar ends the text, as
  // in DOS strings, so 'D' reaches neither the console nor cell (1, 1).
  display.printToConsole("AB\r\nC$D");
  EXPECT_EQ(display.console, "AB\r\nC");
  EXPECT_EQ(display.textScreen().character(0, 1), 'B');
  EXPECT_EQ(display.textScreen().character(1, 0), 'C');
  EXPECT_EQ(display.textScreen().character(1, 1), ' ');
}

TEST(VgaDisplay, WaitsForTheClockOnlyOutsideTheRetrace) {
  TestDisplay display;
  const std::vector<std::uint8_t> upload(624, 0);
  display.waitForRetrace();
  display.waitForRetrace();
  EXPECT_EQ(display.clockWaits, 1) << "in retrace the wait returns at once";
  // The first upload ends the retrace that was already waited for, and the second finds none to
  // end. Neither waits for the clock, so the count stays at 1.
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
  // The digits are pressed on the way and Esc (0x1B) arrives after refresh 300. A count above 300
  // therefore shows that the run lasted until every key had been delivered.
  TestDisplay display({{150, '2'}, {200, '1'}, {250, '3'}, {300, 0x1B}});
  frame::Intro intro(display);
  EXPECT_THROW(intro.run(), platform::ProgramExit);
  EXPECT_GT(display.refreshCount(), 300U);
  EXPECT_EQ(static_cast<std::uint64_t>(display.clockWaits), display.refreshCount());
}

// ---- Text screen, palette and font ----

TEST(TextScreen, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  vga::TextScreen screen;
  screen.write(std::string(80, 'x') + "y");
  EXPECT_EQ(screen.character(1, 0), 'y');
  // The cursor is in row 1 after the "y", so 30 line feeds would take it to row 31. With 24 as the
  // last row the screen scrolls 7 times, which removes the rows of "x" and "y" and leaves a "line"
  // in row 0.
  for (int i = 0; i < 30; ++i) screen.write("\r\nline");
  EXPECT_EQ(screen.cursorRow(), 24U);
  EXPECT_EQ(screen.character(24, 0), 'l');
  EXPECT_EQ(screen.character(0, 0), 'l') << "the first rows scrolled away";
  // The word "line" is too short to reach column 79, so this cell shows what scrolling puts into a
  // new row.
  EXPECT_EQ(screen.attribute(24, 79), vga::DefaultTextAttribute);
}

TEST(TextPalette, HoldsTheStandardColoursOfTheAttributes) {
  const platform::Palette p = vga::standardTextPalette();
  // Three 6-bit components, red, green and blue, from the flat palette. In the entry number, bits
  // 0 to 2 add 42 to blue, green and red, and bits 3 to 5 add 21 to the same. Entry 20 is 4 + 16:
  // red 42 and green 21, hence brown.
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

TEST(TextFont, SpaceIsBlankAndEveryPrintableCodeHasPixels) {
  for (unsigned code = vga::TextFontFirst; code <= vga::TextFontLast; ++code) {
    const vga::TextGlyph& g = vga::textGlyph(static_cast<std::uint8_t>(code));
    bool any = false;
    for (std::uint8_t row : g) any = any || row != 0;
    // Checks both ways at once: a drawn space fails as much as a printable code left blank.
    EXPECT_EQ(any, code != ' ') << "code " << code;
  }
  // Codes on both sides of the table, with 31 and 127 right next to its ends, must give a blank
  // glyph.
  for (unsigned code : {0U, 31U, 127U, 219U, 255U}) {
    EXPECT_EQ(vga::textGlyph(static_cast<std::uint8_t>(code)), vga::TextGlyph{}) << code;
  }
}

// Gives an empty string when the file cannot be opened, so the caller has to test for that. Binary
// mode keeps the bytes as they are on every platform.
std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build packed the data file: what the display draws is what the file says.
TEST(TextFont, ThePackedGlyphsAreThoseOfTheDataFile) {
  const std::string source = readFile(INTRO_TEXT_FONT_PATH);
  ASSERT_FALSE(source.empty()) << INTRO_TEXT_FONT_PATH;
  const packer::TextFont font = packer::parseTextFont(source, "text_font.txt");
  const auto packed = vga::textFontGlyphs();
  for (std::size_t i = 0; i < font.size(); ++i) EXPECT_EQ(packed[i], font[i]) << "glyph " << i;
  // Row by row with bit 7 on the left: the top bar of "T".
  EXPECT_EQ(vga::textGlyph('T')[2], 0x7E);
}

// ---- Packing the text font ----

// The grid text the packer reads, from glyphs.
std::string textFontSource(const packer::TextFont& font) {
  std::string text = "# test font\n";
  for (std::size_t i = 0; i < font.size(); ++i) {
    const auto code = static_cast<char>(vga::TextFontFirst + i);
    text += "glyph " + std::to_string(vga::TextFontFirst + i) + " " + std::string(1, code) + "\n";
    for (std::uint8_t bits : font[i]) {
      // Bit 7 is written first and so stands on the left: 0x7E becomes ".######.".
      for (int column = 7; column >= 0; --column) text += ((bits >> column) & 1U) != 0 ? '#' : '.';
      text += '\n';
    }
  }
  return text;
}

// Copies the built-in glyphs into the packer's own type, so that tests can compare them or change
// some before writing them out as source.
packer::TextFont builtinTextFont() {
  packer::TextFont font{};
  const auto glyphs = vga::textFontGlyphs();
  std::copy(glyphs.begin(), glyphs.end(), font.begin());
  return font;
}

// Parses and then checks the source, and turns the outcome into text: the error's message, or
// "accepted" if neither step threw. Good and bad sources can then share one table.
std::string packError(const std::string& source) {
  try {
    packer::checkTextFont(packer::parseTextFont(source, "text_font.txt"));
  } catch (const packer::PackError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(TextFontPacker, SourceRoundTripsIntoTheTable) {
  const packer::TextFont font = builtinTextFont();
  EXPECT_EQ(packer::parseTextFont(textFontSource(font), "text_font.txt"), font);
  const std::string cpp = packer::textFontAsCpp(font);
  // Any glyph that starts with two blank rows and 0x7E satisfies this search; it tests how the
  // bytes are written, not where a glyph stands.
  EXPECT_NE(cpp.find("{0x00, 0x00, 0x7E,"), std::string::npos) << "glyph rows as bytes";
  EXPECT_NE(cpp.find("textFontGlyphs()"), std::string::npos);
}

TEST(TextFontPacker, RefusesMalformedOrBrokenSourcesNamingTheLine) {
  const std::string good = textFontSource(builtinTextFont());
  // Line 3 is row 0 of the space; line 19 is the header of glyph 33, line 20 its row 0.
  auto withLine = [&](std::size_t lineNumber, const std::string& replacement) {
    std::string text = good;
    std::size_t start = 0;
    // Steps past lineNumber - 1 newlines to the start of the line. The replacement leaves the
    // line's own newline in place, so the numbers of all later lines stay the same.
    for (std::size_t i = 1; i < lineNumber; ++i) start = text.find('\n', start) + 1;
    text.replace(start, text.find('\n', start) - start, replacement);
    return text;
  };
  struct Case {
    std::string source;
    std::string message;  // the start of it
  };
  const std::vector<Case> cases = {
      {good, "accepted"},
      {withLine(20, "......."), "text_font.txt:20: glyph 33 ('!'), row 0: 7 pixels, must be 8"},
      {withLine(21, "...x...."), "text_font.txt:21: glyph 33 ('!'), row 1, column 3: 'x'"},
      {withLine(19, "glyph 34 \""), "text_font.txt:19: glyph code 34 out of order, expected 33"},
      {withLine(19, "glyph 33 ?"), "text_font.txt:19: glyph 33 is labelled '?'"},
      {withLine(19, "glph 33 !"), "text_font.txt:19: expected \"glyph CODE CHAR\""},
      {good.substr(0, good.find("glyph 126")), "text_font.txt: 94 glyphs, must be 95"},
      {good.substr(0, good.size() - 27),
       "text_font.txt:1613: glyph 126 ('~') ends after 13 of 16 rows at the end of the file"},
      {withLine(19, "glyph +33 !"), "text_font.txt:19: glyph code \"+33\" is not a number"},
      {withLine(19, "glyph 33x !"), "text_font.txt:19: glyph code \"33x\" is not a number"},
      {withLine(19, "glyph -1 !"), "text_font.txt:19: glyph code \"-1\" is not a number"},
      {withLine(19, "glyph 33 ! !"), "text_font.txt:19: unexpected \"!\" after"},
      {good + "glyph 127\n", "text_font.txt:1617: more than 95 glyphs"},
      {withLine(10, "...#...."), "glyph 32 (' '): must stay blank"},
      {[&] {
         // The source made here is well formed, with 16 empty rows for the glyph at index 75 - 32
         // = 43, so it can only be refused for what the glyph shows.
         packer::TextFont font = builtinTextFont();
         font['K' - vga::TextFontFirst].fill(0);
         return textFontSource(font);
       }(),
       "glyph 75 ('K'): blank, it must be drawn"},
  };
  for (const Case& c : cases) {
    const std::string got = packError(c.source);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning and ignores the rest of the message.
    EXPECT_EQ(got.rfind(c.message, 0), 0U) << c.message << "\n  got: " << got;
  }
}

// ---- Refresh clock ----

using std::chrono::microseconds;
using std::chrono::milliseconds;
using vga::RefreshClock;

TEST(RefreshClock, WaitsForTheNextRetraceOrSkipsThoseAlreadyMissed) {
  struct Step {
    const char* what;
    RefreshClock::Duration now;
    std::uint64_t slot;
    bool present;
  };
  // Retrace n begins at n / 70 s: 14.29 ms, 28.57 ms, 42.86 ms, ...
  const std::vector<Step> steps = {
      {"early: waits for retrace 1", milliseconds(1), 1, true},
      {"on time for retrace 2", milliseconds(20), 2, true},
      {"a little late for 3: still shown", microseconds(43'500), 3, true},
      {"late for 4 by half a refresh: dropped", microseconds(64'300), 4, false},
      {"the next one is waited for again", microseconds(64'400), 5, true},
      {"a stall past 6 to 9: resumes at 9", microseconds(129'000), 9, true},
      {"a stall ending late in 20: dropped", microseconds(295'000), 20, false},
      {"then on the grid again", microseconds(296'000), 21, true},
  };
  // One clock serves all the steps, so their order matters. Each expected slot is the one after
  // the previous slot or the last retrace already begun, whichever is later. At 129 ms retrace 9
  // began 0.43 ms ago, so 6 to 8 are skipped; at 295 ms retrace 20 is 9.3 ms old and is dropped.
  RefreshClock clock;
  for (const Step& step : steps) {
    const RefreshClock::Retrace retrace = clock.next(step.now);
    EXPECT_EQ(retrace.slot, step.slot) << step.what;
    EXPECT_EQ(retrace.at, RefreshClock::slotTime(step.slot)) << step.what;
    EXPECT_EQ(retrace.present, step.present) << step.what;
  }
  // A period rounded to 14286 microseconds and multiplied by 70 would give 1.00002 s, and the
  // error would grow with the run.
  EXPECT_EQ(RefreshClock::slotTime(70), std::chrono::seconds(1)) << "exact over a second";
}

TEST(RefreshClock, ShowsRetracesAsLateAsItsToleranceAllows) {
  // Retrace 2 begins at 28.57 ms; each clock is asked for it 5 ms and 8 ms late.
  struct Case {
    const char* what;
    RefreshClock::Duration tolerance;
    microseconds late;
    bool present;
  };
  const std::vector<Case> cases = {
      {"a quarter refresh, 5 ms late", RefreshClock::LateTolerance, microseconds(5'000), false},
      {"half a refresh, 5 ms late", RefreshClock::slotTime(1) / 2, microseconds(5'000), true},
      {"half a refresh, 8 ms late", RefreshClock::slotTime(1) / 2, microseconds(8'000), false},
  };
  for (const Case& c : cases) {
    // A quarter of a refresh is 3.57 ms and half is 7.14 ms, so 5 ms late is beyond the first
    // tolerance but within the second, and 8 ms is beyond both.
    RefreshClock clock(c.tolerance);
    // Uses up retrace 1, so that the next call is about retrace 2. Even 8 ms late, at 36.57 ms,
    // retrace 3 has not begun at 42.86 ms.
    clock.next(milliseconds(1));
    const RefreshClock::Retrace retrace = clock.next(RefreshClock::slotTime(2) + c.late);
    EXPECT_EQ(retrace.slot, 2U) << c.what;
    EXPECT_EQ(retrace.present, c.present) << c.what;
  }
}

TEST(RefreshClock, NeverRunsFasterThan70ASecondWhateverTheFramesCost) {
  // Frames of uneven cost, some far longer than a refresh; each refresh happens when its
  // retrace begins, or at once when that has passed.
  const std::vector<microseconds> costs = {microseconds(300),    microseconds(9'000),
                                           microseconds(15'000), microseconds(40'000),
                                           microseconds(2'000),  microseconds(250'000)};
  RefreshClock clock;
  RefreshClock::Duration now{};
  std::vector<RefreshClock::Duration> shown;
  std::uint64_t previousSlot = 0;
  for (int i = 0; i < 600; ++i) {
    // Time is only simulated: the six costs add up to 316.3 ms and are gone through 100 times.
    now += costs[static_cast<std::size_t>(i) % costs.size()];
    const RefreshClock::Retrace retrace = clock.next(now);
    ASSERT_GT(retrace.slot, previousSlot) << "one refresh per retrace at most";
    previousSlot = retrace.slot;
    // Stands for the wait until the retrace begins. If that moment has passed, time stays where it
    // is and the refresh counts as shown at once, whatever the clock says of presenting it.
    if (retrace.at > now) now = retrace.at;
    shown.push_back(now);
  }
  // Catching up by running through the missed retraces would bunch refreshes after a stall.
  for (std::size_t i = 0; i + 2 < shown.size(); ++i) {
    // Two refreshes in a row may be close together: one shown late at 42 ms for retrace 2, the
    // next on time at 42.86 ms for retrace 3. Hence the comparison with the refresh after next,
    // which must be at least one full period later.
    ASSERT_GE(shown[i + 2] - shown[i], RefreshClock::slotTime(1)) << "refresh " << i;
  }
}

// ---- Key scripts ----

TEST(KeyScript, ParsesTokensInOrderWithNamedKeys) {
  // Repeated spaces separate tokens like a single one, and the result keeps the written order,
  // with 9 after 300. In "9::" the first colon ends the number and the second is the key. F5 has
  // no ASCII code and gives 0.
  const std::vector<vga::ScheduledKey> keys =
      vga::parseKeyScript("0:+  65:Space 65:Enter 300:Esc 9:F5 9::");
  // Has to stop the test on a mismatch, because the loop below indexes six keys.
  ASSERT_EQ(keys.size(), 6U);
  const std::vector<std::pair<std::uint64_t, std::uint8_t>> expected = {
      {0, '+'}, {65, 0x20}, {65, 0x0D}, {300, 0x1B}, {9, 0}, {9, ':'}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(keys[i].afterRefresh, expected[i].first) << i;
    EXPECT_EQ(keys[i].code, expected[i].second) << i;
  }
}

TEST(KeyScript, NamesEveryKeyOfTheTable) {
  const std::vector<std::pair<std::string, int>> keys = {
      {"Space", 0x20}, {"Enter", 0x0D}, {"Esc", 0x1B}, {"Tab", 0x09}, {"Backspace", 0x08},
      {"F1", 0},       {"F12", 0},      {"Up", 0},     {"Down", 0},   {"Left", 0},
      {"Right", 0},    {"Home", 0},     {"End", 0},    {"a", 'a'},    {"~", '~'}};
  for (const auto& [name, code] : keys) {
    const auto parsed = vga::keyCode(name);
    // Code 0 is a valid answer, for F1 or Up for instance, so an unknown name can only be told by
    // the missing value.
    ASSERT_TRUE(parsed.has_value()) << name;
    EXPECT_EQ(*parsed, code) << name;
  }
}

TEST(KeyScript, RefusesABadTokenAndNamesIt) {
  // Each bad token stands between two good ones, so the parser must find it in the middle of a
  // script and quote it in its message. Among them are a missing colon, an empty number, an empty
  // key, a negative refresh and key names just outside the table.
  for (const std::string bad : {"12", "x:+", ":+", "5:", "5:Spacebar", "-1:+", "5:F13", "5:ab"}) {
    try {
      vga::parseKeyScript("1:+ " + bad + " 2:-");
      // Records the failure without leaving the loop, so the remaining tokens are still tried.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const vga::KeyScriptError& error) {
      EXPECT_NE(std::string(error.what()).find("\"" + bad + "\""), std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
