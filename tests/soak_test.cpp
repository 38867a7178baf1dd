// Runs the whole intro for a long time under random key streams and checks, after every
// frame, that nothing leaves its bounds. Seeded and reproducible: the seed is in every
// failure message. INTRO_SOAK_FRAMES and INTRO_SOAK_SEED select a longer or another run.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "display/headless/headless_display.hpp"
#include "frame/intro.hpp"
#include "resources/data/scroll_text.hpp"
#include "resources/screen_layout.hpp"

namespace {

// A whole number from the environment, the fallback if unset, nothing if it is not a number:
// the test then fails rather than quietly running something else (such as no frames at all).
std::optional<std::uint64_t> envNumber(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  std::uint64_t number = 0;
  const std::string_view text(value);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The regions the intro draws in; everything else stays as the mode switch left it.
bool insideDrawnRegion(std::size_t offset) {
  const std::size_t row = offset / platform::ScreenWidth;
  const std::size_t column = offset % platform::ScreenWidth;
  const bool logo = resources::inLogoArea(row, column);
  const bool panel = resources::inPanelRows(row);
  const bool scroller = row >= 165 && row <= 202 && column >= 20 && column <= 299;
  return logo || panel || scroller;
}

bool paletteInRange(const platform::Palette& palette) {
  return std::all_of(palette.begin(), palette.end(), [](std::uint8_t c) { return c <= 63; });
}

class KeyStream {
 public:
  explicit KeyStream(std::uint64_t seed) : rng_(seed) {}

  // Keys to type before the next frame: mostly none, sometimes a burst.
  std::string next() {
    std::string keys;
    const unsigned roll = pick(1000);
    if (roll < 850) return keys;
    if (roll < 870) {
      // Drive the speed to a limit and press Space there.
      keys.assign(15, pick(2) == 0 ? '+' : '-');
      keys += ' ';
      return keys;
    }
    static constexpr std::array<char, 8> meaningful = {'+', '-', ' ', '\r', '1', '2', '3', '4'};
    const unsigned burst = 1 + pick(4);
    for (unsigned i = 0; i < burst; ++i) keys += meaningful[pick(meaningful.size())];
    return keys;
  }

  unsigned pick(std::size_t n) { return static_cast<unsigned>(rng_() % n); }

 private:
  std::mt19937_64 rng_;
};

TEST(Soak, RandomKeyStreamsKeepEveryInvariant) {
  const std::optional<std::uint64_t> seedSetting = envNumber("INTRO_SOAK_SEED", 20261221);
  const std::optional<std::uint64_t> framesSetting = envNumber("INTRO_SOAK_FRAMES", 100000);
  ASSERT_TRUE(seedSetting) << "INTRO_SOAK_SEED is not a whole number";
  ASSERT_TRUE(framesSetting) << "INTRO_SOAK_FRAMES is not a whole number";
  const std::uint64_t seed = *seedSetting;
  const std::uint64_t frames = *framesSetting;
  const std::string where = "seed " + std::to_string(seed) + " (INTRO_SOAK_SEED to rerun)";
  const std::size_t textLength = resources::ScrollText.size() - 1;

  display::HeadlessDisplay display;
  bool paletteOk = true;
  display.setRefreshListener([&](const platform::Refresh& refresh) {
    paletteOk = paletteOk && paletteInRange(refresh.palette);
  });
  frame::Intro intro(display);
  intro.startUp();
  const frame::IntroState& s = *intro.state();

  KeyStream stream(seed);
  std::set<std::pair<int, int>> pairings;  // (pattern, entry) of every transition started
  std::set<int> swingPhasesWithDetailKeys;
  std::set<int> transitionStepsWithDetailKeys;
  std::size_t keysTyped = 0;

  for (std::uint64_t frame = 1; frame <= frames; ++frame) {
    // A long soak says now and then how far it is.
    if (frames > 1'000'000 && frame % 1'000'000 == 0) {
      std::cerr << "soak: " << frame << " of " << frames << " frames\n";
    }
    const std::string keys = stream.next();
    for (char k : keys) display.typeKey(static_cast<std::uint8_t>(k));
    keysTyped += keys.size();

    const std::uint8_t counterBefore = s.panel.transitionCounter();
    const std::uint8_t pattern = s.panel.patternIndex();
    const std::uint8_t entry = s.panel.lineIndex();
    const std::uint8_t swingTimerBefore = s.swing.SwingTimer;
    const std::size_t queuedBefore = display.keysQueued();
    const std::uint8_t levelBefore = s.DetailLevel;

    ASSERT_TRUE(intro.runFrame()) << where << ", frame " << frame;

    if (counterBefore == 0 && s.panel.transitionCounter() != 0) pairings.insert({pattern, entry});
    if (queuedBefore > display.keysQueued() && s.DetailLevel != levelBefore) {
      swingPhasesWithDetailKeys.insert(swingTimerBefore);
      transitionStepsWithDetailKeys.insert(counterBefore);
    }

    const scroller::ScrollState& scroll = s.scroller.scrollState;
    ASSERT_GE(scroll.originX, -199) << where << ", frame " << frame;
    ASSERT_LE(scroll.originX, -185) << where << ", frame " << frame;
    ASSERT_LE(scroll.phase, 14) << where << ", frame " << frame;
    ASSERT_EQ(scroll.originX, -185 - scroll.phase) << where << ", frame " << frame;
    ASSERT_LE(scroll.speed, 14) << where << ", frame " << frame;
    ASSERT_LT(scroll.startIndex, textLength) << where << ", frame " << frame;
    for (std::uint16_t depth : s.wave.DepthRing) {
      ASSERT_TRUE(depth >= 246 && depth <= 327) << where << ", frame " << frame << ": " << depth;
    }
    if (s.panel.transitionCounter() == 0) {
      ASSERT_NE(s.panel.HoldTimer, 0) << where << ", frame " << frame;
    }
    ASSERT_LE(s.panel.transitionCounter(), s.panel.currentN()) << where << ", frame " << frame;
    ASSERT_TRUE(paletteOk && paletteInRange(s.fader.CurrentPalette))
        << where << ", frame " << frame;
    const auto& vm = display.videoMemory();
    for (std::size_t offset = 0; offset < vm.size(); ++offset) {
      if (vm[offset] != 0 && !insideDrawnRegion(offset)) {
        FAIL() << where << ", frame " << frame << ": pixel written at row " << offset / 320
               << ", column " << offset % 320;
      }
    }
  }

  EXPECT_EQ(pairings.size(), 216U) << where << ": every pattern with every message entry";
  EXPECT_EQ(swingPhasesWithDetailKeys.size(), 64U) << where << ": detail keys at every swing phase";
  EXPECT_EQ(transitionStepsWithDetailKeys.size(), 41U)
      << where << ": detail keys at every transition step";
  EXPECT_GT(keysTyped, frames / 20) << where;

  // Leave in the middle of a swing period.
  while (display.keysQueued() != 0) ASSERT_TRUE(intro.runFrame());
  display.typeKey('4');
  ASSERT_TRUE(intro.runFrame());
  while (s.swing.SwingTimer < 20 || s.swing.SwingTimer > 44) ASSERT_TRUE(intro.runFrame());
  display.typeKey('q');
  ASSERT_FALSE(intro.runFrame()) << where;
  const std::uint64_t lastFrameRefresh = display.refreshCount();
  try {
    intro.shutDown();
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0) << where;
  }
  EXPECT_EQ(display.refreshCount(), lastFrameRefresh + 64) << where;
  EXPECT_TRUE(paletteOk) << where;
  EXPECT_TRUE(std::all_of(s.fader.CurrentPalette.begin(), s.fader.CurrentPalette.end(),
                          [](std::uint8_t c) { return c == 0; }))
      << where;
}

}  // namespace
