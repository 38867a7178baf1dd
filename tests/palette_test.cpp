// Tests of the palette subsystem: the proportional fader, the colour swing, and the palette
// each refresh shows during a whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "intro_run.hpp"
#include "palette/colour_swing.hpp"
#include "palette/fader.hpp"
#include "vga/text_screen.hpp"

namespace {

using palette::SwingComponents;
using platform::Palette;
using platform::PaletteBytes;
using SwingSet = std::array<std::uint8_t, SwingComponents>;

// The swing covers entries 128 to 207 at three bytes each, so its components run from 384 up to
// but not including 624, which is 240 values. A palette component is turned into an index of a
// SwingSet by subtracting 384.
constexpr std::size_t SwingFirstComponent = 128 * 3;
constexpr std::size_t SwingEndComponent = 208 * 3;

// Every value 0 to 63 many times over, component 0 included (it is 11).
Palette rampPalette() {
  Palette p{};
  // 37 is odd and so shares no factor with 64, which makes any 64 consecutive components hold each
  // value from 0 to 63 exactly once. Every fade rate is therefore exercised, at varying positions
  // within an entry.
  for (std::size_t i = 0; i < PaletteBytes; ++i)
    p[i] = static_cast<std::uint8_t>((i * 37 + 11) % 64);
  return p;
}

// Closed form of a proportional move: n steps into a 64-step move from `from` to `to`, the
// component has gone floor(n * distance / 64) units.
std::uint8_t proportional(std::uint8_t from, std::uint8_t to, unsigned n) {
  // The distance is kept unsigned and the direction is applied at the end, so a falling component
  // is floored on the units it has moved, not on its value. From 63 to 0 at n = 1 this gives 63 /
  // 64 = 0 units, hence 63 and not 62.
  const unsigned distance = from < to ? to - from : from - to;
  // Multiplying before dividing keeps the fraction until the last moment: with distance 1 the
  // result is 0 up to n = 63 and 1 at n = 64. The largest product used here, 64 * 63, is far from
  // overflowing.
  const auto moved = static_cast<std::uint8_t>(n * distance / 64);
  return from < to ? static_cast<std::uint8_t>(from + moved)
                   : static_cast<std::uint8_t>(from - moved);
}

// Components first..last-1 of `actual` against a proportional move of each from `from` to
// `to`; reports the first mismatch only, so a fault does not flood the output.
::testing::AssertionResult followsProportionalMove(const Palette& actual, const Palette& from,
                                                   const Palette& to, unsigned n,
                                                   std::size_t first = 0,
                                                   std::size_t last = PaletteBytes) {
  // A component whose `from` and `to` agree has distance 0 and is expected to stand still, so
  // passing whole palettes also checks that entries outside the moving range are left alone.
  for (std::size_t i = first; i < last; ++i) {
    const std::uint8_t expected = proportional(from[i], to[i], n);
    if (actual[i] != expected) {
      return ::testing::AssertionFailure()
             << "step " << n << ", component " << i << ": " << int{actual[i]} << " instead of "
             << int{expected} << " (from " << int{from[i]} << " to " << int{to[i]} << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Builds the swing target in which red and blue of entries 128 to 207 trade places while green
// stays. In swingBasePalette entry 144 is (63, 10, 0), so k = 16 yields (0, 10, 63); an entry
// whose red equals its blue comes out unchanged.
SwingSet exchangedSet(const Palette& base) {
  SwingSet set{};
  for (std::size_t k = 0; k < 80; ++k) {
    const std::size_t e = (128 + k) * 3;
    set[3 * k] = base[e + 2];
    set[3 * k + 1] = base[e + 1];
    set[3 * k + 2] = base[e];
  }
  return set;
}

// The other swing target: entries 128 to 207 exactly as the base has them. The swing tests
// alternate between this and exchangedSet.
SwingSet plainSet(const Palette& base) {
  SwingSet set{};
  std::copy_n(base.begin() + SwingFirstComponent, SwingComponents, set.begin());
  return set;
}

// `palette` with entries 128 to 207 replaced by `set`.
Palette withSwingEntries(Palette palette, const SwingSet& set) {
  std::copy(set.begin(), set.end(), palette.begin() + SwingFirstComponent);
  return palette;
}

// Cuts the swing range out of any palette, which lets the colours on screen be compared directly
// with exchangedSet or plainSet.
SwingSet swingEntries(const Palette& palette) {
  SwingSet set{};
  std::copy_n(palette.begin() + SwingFirstComponent, SwingComponents, set.begin());
  return set;
}

// A palette laid out like the intro's: black and two glyph bands in 0 to 15, copied over 128
// to 143, an orange ramp in 144 to 207, other colours above. Entries 0 (black) and 1 (grey)
// have red equal to blue.
Palette swingBasePalette() {
  Palette p{};
  auto set = [&p](std::size_t entry, unsigned r, unsigned g, unsigned b) {
    p[entry * 3] = static_cast<std::uint8_t>(r);
    p[entry * 3 + 1] = static_cast<std::uint8_t>(g);
    p[entry * 3 + 2] = static_cast<std::uint8_t>(b);
  };
  set(1, 50, 50, 50);
  // The factors keep each component within 0 to 63: k = 2 gives (8, 10, 59) and k = 8 gives (32,
  // 40, 47). The next band runs from (54, 27, 1) to (48, 45, 13), so in both bands exchanging red
  // and blue is clearly visible.
  for (unsigned k = 2; k < 9; ++k) set(k, 4 * k, 5 * k, 63 - 2 * k);    // blue band
  for (unsigned k = 9; k < 16; ++k) set(k, 63 - k, 3 * k, 2 * k - 17);  // orange band
  for (unsigned k = 0; k < 64; ++k) set(144 + k, 63 - k / 4, k / 2 + 10, k % 7);
  for (unsigned e = 16; e < 128; ++e) set(e, e % 64, (e * 5) % 64, (e * 11) % 64);
  for (unsigned e = 208; e < 256; ++e) set(e, (e * 3) % 64, e % 64, (e * 7) % 64);
  // This has to come after entries 1 to 15 are set, because it copies their 48 components. The
  // loops around it leave 128 to 143 at zero until here.
  std::copy_n(p.begin(), 16 * 3, p.begin() + SwingFirstComponent);
  return p;
}

// Gives each test a new display and fader, so refresh counts start at 0 and the current palette
// starts black. The display is declared first because members are built in declaration order and
// the fader is constructed from it.
class FaderTest : public ::testing::Test {
 protected:
  display::HeadlessDisplay display;
  palette::Fader fader{display};
};

TEST_F(FaderTest, FadeInFromBlackFollowsTheRatesAndArrivesExactlyOnStep64) {
  const Palette base = rampPalette();
  fader.BasePalette = base;
  // The rates are taken from BasePalette at this call, so the base must be filled in before it.
  fader.prepareFade();
  for (unsigned n = 1; n <= 64; ++n) {
    fader.fadeInStep();
    // An assertion that stops the test is used inside the loop, since one wrong step would make
    // the following steps fail as well.
    ASSERT_TRUE(followsProportionalMove(fader.CurrentPalette, Palette{}, base, n));
    // Each step is one refresh showing all 256 entries.
    ASSERT_EQ(display.refreshCount(), n);
    ASSERT_EQ(display.dacPalette(), fader.CurrentPalette);
  }
  EXPECT_EQ(fader.CurrentPalette, base);
}

TEST_F(FaderTest, FadeOutFromBaseFollowsTheRatesAndReachesBlackOnStep64) {
  const Palette base = rampPalette();
  fader.BasePalette = base;
  // A fade-out begins at whatever CurrentPalette holds, while its rates come from the base.
  // Setting both to the same palette is what makes every component land on 0 at step 64.
  fader.CurrentPalette = base;
  fader.prepareFade();
  for (unsigned n = 1; n <= 64; ++n) {
    fader.fadeOutStep();
    ASSERT_TRUE(followsProportionalMove(fader.CurrentPalette, base, Palette{}, n));
    ASSERT_EQ(display.refreshCount(), n);
    ASSERT_EQ(display.dacPalette(), fader.CurrentPalette);
  }
  EXPECT_EQ(fader.CurrentPalette, Palette{});
}

TEST_F(FaderTest, StepsAfterThe64thChangeNothing) {
  const Palette base = rampPalette();
  fader.BasePalette = base;
  fader.prepareFade();
  for (int n = 0; n < 64; ++n) fader.fadeInStep();
  // Over 64 steps a component of value v collects 64 * v sixty-fourths, a whole number of units,
  // so no remainder may be left. A leftover would let a later step move the component again.
  EXPECT_EQ(fader.FadeAccumulators, (std::array<std::uint8_t, PaletteBytes>{}));
  for (int n = 0; n < 100; ++n) fader.fadeInStep();
  EXPECT_EQ(fader.CurrentPalette, base);

  fader.prepareFade();
  // 64 steps reach black and 100 more must hold there. A component stepping below 0 would wrap
  // round to 255 in its unsigned byte.
  for (int n = 0; n < 164; ++n) fader.fadeOutStep();
  EXPECT_EQ(fader.CurrentPalette, Palette{});
}

TEST_F(FaderTest, ComponentBlackAtPrepareStaysBlackWhenTheBaseChangesLater) {
  // The logo fade-in: entries 128 to 143 are black in the picture when the rates are taken,
  // then receive a copy of entries 0 to 15.
  Palette base = rampPalette();
  // 48 components are the 16 entries 128 to 143. With zeros here when prepareFade runs, their
  // rates are zero.
  std::fill_n(base.begin() + SwingFirstComponent, 48, std::uint8_t{0});
  fader.BasePalette = base;
  fader.prepareFade();
  // Changing the base after prepareFade is the point of the test: these components now have a
  // non-zero base but still a zero rate, so the fade must not lift them.
  std::copy_n(fader.BasePalette.begin(), 48, fader.BasePalette.begin() + SwingFirstComponent);
  for (int n = 0; n < 64; ++n) fader.fadeInStep();

  Palette expected = fader.BasePalette;
  std::fill_n(expected.begin() + SwingFirstComponent, 48, std::uint8_t{0});
  EXPECT_EQ(fader.CurrentPalette, expected);
}

// One test parameter: a component value and the exact step numbers, counted from 1, on which a
// fade between black and that value moves it.
struct ChangeSteps {
  std::uint8_t value;
  std::vector<unsigned> steps;  // the steps on which a component of this value moves
};

void PrintTo(const ChangeSteps& c, std::ostream* out) {
  *out << "value " << int{c.value};
}

// Lists the steps from `first` to 64 inclusive at the given stride: everyFrom(4, 4) is 4, 8, up to
// 64, which is 16 moves, and everyFrom(2, 1) is 2 to 64, which is 63 moves.
std::vector<unsigned> everyFrom(unsigned first, unsigned stride) {
  std::vector<unsigned> steps;
  for (unsigned s = first; s <= 64; s += stride) steps.push_back(s);
  return steps;
}

class FadeChangeSteps : public ::testing::TestWithParam<ChangeSteps> {};

TEST_P(FadeChangeSteps, ComponentMovesOnTheseStepsInBothDirections) {
  const ChangeSteps& c = GetParam();
  for (const bool fadeIn : {true, false}) {
    display::HeadlessDisplay display;
    palette::Fader fader(display);
    fader.BasePalette.fill(c.value);
    // A fade-in starts from black and a fade-out from the full value. The expected steps are the
    // same for both, because the same distance is covered at the same rate.
    fader.CurrentPalette.fill(fadeIn ? 0 : c.value);
    fader.prepareFade();
    std::vector<unsigned> changed;
    for (unsigned n = 1; n <= 64; ++n) {
      // All components hold the same value, so component 0 can stand for the rest.
      const std::uint8_t before = fader.CurrentPalette[0];
      fadeIn ? fader.fadeInStep() : fader.fadeOutStep();
      if (fader.CurrentPalette[0] != before) changed.push_back(n);
    }
    EXPECT_EQ(changed, c.steps) << "value " << int{c.value}
                                << (fadeIn ? ", fade-in" : ", fade-out");
  }
}

// The step lists follow from floor(n * value / 64) growing by one. Value 16 gains a unit at every
// fourth step, value 1 only at step 64, and value 63 misses just the first step, since 63 / 64 is
// 0 and 126 / 64 is 1.
INSTANTIATE_TEST_SUITE_P(Values, FadeChangeSteps,
                         ::testing::Values(ChangeSteps{0, {}}, ChangeSteps{1, {64}},
                                           ChangeSteps{16, everyFrom(4, 4)},
                                           ChangeSteps{32, everyFrom(2, 2)},
                                           ChangeSteps{63, everyFrom(2, 1)}),
                         [](const ::testing::TestParamInfo<ChangeSteps>& info) {
                           return "Value" + std::to_string(info.param.value);
                         });

// Puts the fader in the state in which the main loop takes over, then builds the swing on the same
// fader and display. Swing frames change the fader's CurrentPalette, so the tests read their
// results there.
class SwingTest : public ::testing::Test {
 protected:
  SwingTest() {
    fader.BasePalette = swingBasePalette();
    // As after the logo fade-in: 128 to 143 still black, the rest at the base.
    fader.CurrentPalette = fader.BasePalette;
    std::fill_n(fader.CurrentPalette.begin() + SwingFirstComponent, 48, std::uint8_t{0});
  }

  display::HeadlessDisplay display;
  palette::Fader fader{display};
  palette::ColourSwing swing{fader, display};
};

TEST_F(SwingTest, PeriodsAlternateExchangedAndPlainEach64FramesMovingProportionally) {
  const Palette base = fader.BasePalette;
  const std::array<SwingSet, 3> targets = {exchangedSet(base), plainSet(base), exchangedSet(base)};
  swing.startColourSwing();
  EXPECT_EQ(swing.SwingTimer, 64);
  for (std::size_t period = 0; period < targets.size(); ++period) {
    // Each period is measured from the colours it starts with. For the first that includes the
    // black entries 128 to 143, which therefore rise to the exchanged set together with the rest.
    const Palette from = fader.CurrentPalette;
    const Palette to = withSwingEntries(from, targets[period]);
    for (unsigned n = 1; n <= 64; ++n) {
      swing.colourSwingFrame();
      ASSERT_TRUE(followsProportionalMove(fader.CurrentPalette, from, to, n))
          << "period " << period;
    }
    EXPECT_EQ(swingEntries(fader.CurrentPalette), targets[period]) << "period " << period;
    EXPECT_EQ(swing.SwingTimer, 64);
    // After the 64th frame the flag already describes the period about to begin: it is 1 after the
    // first exchanged period because the next target is the plain set, and 0 after the second.
    EXPECT_EQ(swing.SwingTargetIsPlain, period % 2 == 0 ? 1 : 0);
  }
  // The first period brought 128 to 143 up from black; entries with red equal to blue rest
  // there since.
  EXPECT_EQ(fader.CurrentPalette[129 * 3], 50);
}

TEST_F(SwingTest, SendsEntries0To207EveryFrameAndNeverTouchesTheRest) {
  // A display palette unlike CurrentPalette shows what each upload covers.
  Palette shown{};
  // Preloading the display with 63 everywhere makes any component the swing uploads by mistake
  // stand out. Loading it this way does not count as a refresh, as the count of n inside the loop
  // confirms.
  shown.fill(63);
  display.writePaletteBlock(shown);
  const Palette before = fader.CurrentPalette;
  swing.startColourSwing();
  // 130 frames span two whole periods and the first two frames of a third, so both changes of
  // target are included.
  for (unsigned n = 1; n <= 130; ++n) {
    swing.colourSwingFrame();
    ASSERT_EQ(display.refreshCount(), n);
    const Palette& dac = display.dacPalette();
    ASSERT_TRUE(
        std::equal(dac.begin(), dac.begin() + SwingEndComponent, fader.CurrentPalette.begin()))
        << "frame " << n;
    ASSERT_TRUE(std::all_of(dac.begin() + SwingEndComponent, dac.end(),
                            [](std::uint8_t v) { return v == 63; }))
        << "frame " << n;
    // The display checks show what was sent; this one and the next show that the fader's own
    // palette also keeps its values outside entries 128 to 207.
    ASSERT_TRUE(std::equal(before.begin(), before.begin() + SwingFirstComponent,
                           fader.CurrentPalette.begin()));
    ASSERT_TRUE(std::equal(before.begin() + SwingEndComponent, before.end(),
                           fader.CurrentPalette.begin() + SwingEndComponent));
  }
}

// Drives prepareSwing and swingStep directly, with a chosen start and target per component, and
// records the frames on which each one moves.
TEST_F(SwingTest, ComponentMovesOnTheFramesItsDistanceGivesUpOrDown) {
  struct Case {
    std::uint8_t current;
    std::uint8_t target;
    std::vector<unsigned> frames;
  };
  const std::vector<Case> cases = {
      {10, 11, {64}},
      {11, 10, {64}},
      {0, 63, everyFrom(2, 1)},
      {63, 0, everyFrom(2, 1)},
      {20, 36, everyFrom(4, 4)},
      {40, 8, everyFrom(2, 2)},
      {5, 5, {}},
      {0, 0, {}},
  };
  // Case j takes over component j of the swing range. Both ends must be in place before
  // prepareSwing, which works out the moves from them.
  for (std::size_t j = 0; j < cases.size(); ++j) {
    fader.CurrentPalette[SwingFirstComponent + j] = cases[j].current;
    swing.SwingTarget[j] = cases[j].target;
  }
  swing.prepareSwing();
  std::vector<std::vector<unsigned>> changed(cases.size());
  for (unsigned n = 1; n <= 64; ++n) {
    const Palette before = fader.CurrentPalette;
    swing.swingStep();
    for (std::size_t j = 0; j < cases.size(); ++j) {
      // The bytes are promoted to int before the subtraction, so a downward move gives -1 and not
      // a large positive number.
      const int step =
          fader.CurrentPalette[SwingFirstComponent + j] - before[SwingFirstComponent + j];
      if (step != 0) changed[j].push_back(n);
      // Squaring accepts a move of one unit in either direction and rejects anything larger, so a
      // component cannot reach its target by a jump.
      ASSERT_LE(step * step, 1) << "component " << j << " jumped on frame " << n;
    }
  }
  for (std::size_t j = 0; j < cases.size(); ++j) {
    EXPECT_EQ(changed[j], cases[j].frames)
        << "from " << int{cases[j].current} << " to " << int{cases[j].target};
    EXPECT_EQ(fader.CurrentPalette[SwingFirstComponent + j], cases[j].target);
  }
}

TEST_F(SwingTest, LeavingMidPeriodFadesFromTheColoursOnScreenToBlack) {
  swing.startColourSwing();
  // 64 frames complete the exchanged period and 23 more lead into the plain one, so the components
  // stand part way between the two sets.
  for (int n = 0; n < 64 + 23; ++n) swing.colourSwingFrame();
  const Palette onScreen = fader.CurrentPalette;
  // Mid-period: the screen shows neither set, and some components stand above the base.
  ASSERT_NE(swingEntries(onScreen), exchangedSet(fader.BasePalette));
  ASSERT_NE(swingEntries(onScreen), plainSet(fader.BasePalette));
  // Looks for a swing component brighter than its base and requires that one exists. Without one,
  // the copy below would not be put to the test.
  ASSERT_TRUE(std::mismatch(onScreen.begin() + SwingFirstComponent,
                            onScreen.begin() + SwingEndComponent,
                            fader.BasePalette.begin() + SwingFirstComponent,
                            [](std::uint8_t shown, std::uint8_t base) { return shown <= base; })
                  .first != onScreen.begin() + SwingEndComponent);

  // prepareFade takes its rates from BasePalette, so the base is first given the colours on
  // screen. With the old base, a component shown at 50 over a base of 10 would have a rate meant
  // for only 10 units and miss black at step 64.
  std::copy_n(onScreen.begin() + SwingFirstComponent, SwingComponents,
              fader.BasePalette.begin() + SwingFirstComponent);
  fader.prepareFade();
  for (unsigned n = 1; n <= 64; ++n) {
    fader.fadeOutStep();
    ASSERT_TRUE(followsProportionalMove(fader.CurrentPalette, onScreen, Palette{}, n));
  }
  EXPECT_EQ(fader.CurrentPalette, Palette{});
}

// Whole runs on the headless display: the palette of every refresh.

struct RecordedRun {
  testing_support::IntroRun run;
  std::vector<Palette> shown;  // shown[r - 1]: the palette of refresh r
  std::optional<Palette> mainLoopBase;
  struct Swing {
    std::uint64_t refresh;
    std::uint8_t timer;
    std::uint8_t targetIsPlain;
  };
  std::vector<Swing> swingAtFrame;
};

// Runs the intro with scripted keys and two callbacks, one per main-loop frame and one per
// refresh. Both write into `r` by reference, which is fine because they are called while runIntro
// is still running.
RecordedRun recordRun(std::vector<vga::ScheduledKey> keys) {
  RecordedRun r;
  r.run = testing_support::runIntro(
      std::move(keys), 5000,
      [&r](const frame::IntroState& s, display::HeadlessDisplay& display) {
        // Kept from the first main-loop frame only, so later changes to the base, such as those
        // for the exit fade, do not replace it.
        if (!r.mainLoopBase) r.mainLoopBase = s.fader.BasePalette;
        r.swingAtFrame.push_back(
            {display.refreshCount(), s.swing.SwingTimer, s.swing.SwingTargetIsPlain});
      },
      [&r](const platform::Refresh& refresh, display::HeadlessDisplay&) {
        r.shown.push_back(refresh.palette);
      });
  return r;
}

TEST(RunPalette, TextFadeLogoFadeInTwoSwingPeriodsAndTheExitFade) {
  // Esc read in main-loop frame 96 (refresh 224), half way through the second swing period.
  const RecordedRun r = recordRun({{224, 0x1b}});
  ASSERT_TRUE(r.run.ended);
  // 64 refreshes of text fade, 64 of fade-in, 96 main-loop frames and 64 of exit fade make 288.
  ASSERT_EQ(r.shown.size(), 288U);
  ASSERT_TRUE(r.mainLoopBase.has_value());
  const Palette& base = *r.mainLoopBase;

  const Palette text = vga::standardTextPalette();
  for (unsigned n = 1; n <= 64; ++n) {
    ASSERT_TRUE(followsProportionalMove(r.shown[n - 1], text, Palette{}, n)) << "text fade";
  }

  // The logo fade-in ends at the base the main loop starts with, but with 128 to 143 black.
  Palette fadedIn = base;
  std::fill_n(fadedIn.begin() + SwingFirstComponent, 48, std::uint8_t{0});
  for (unsigned n = 1; n <= 64; ++n) {
    ASSERT_TRUE(followsProportionalMove(r.shown[64 + n - 1], Palette{}, fadedIn, n)) << "fade-in";
  }
  // Entries 128 to 143 of the base repeat entries 0 to 15, although the fade-in left them black on
  // screen.
  EXPECT_TRUE(std::equal(base.begin(), base.begin() + 48, base.begin() + SwingFirstComponent));

  // The main loop starts at refresh 129, which is shown[128], so step n of the first swing period
  // is shown[128 + n - 1]. Entries outside the swing range are equal in both palettes and must not
  // move.
  const Palette exchanged = withSwingEntries(fadedIn, exchangedSet(base));
  for (unsigned n = 1; n <= 64; ++n) {
    ASSERT_TRUE(followsProportionalMove(r.shown[128 + n - 1], fadedIn, exchanged, n))
        << "first swing period";
  }
  EXPECT_EQ(r.shown[191], exchanged);
  const Palette plain = withSwingEntries(fadedIn, plainSet(base));
  // Esc cuts this period at its 32nd frame. The move is still measured in 64ths, so here the
  // colours are half way from exchanged to plain.
  for (unsigned n = 1; n <= 32; ++n) {
    ASSERT_TRUE(followsProportionalMove(r.shown[192 + n - 1], exchanged, plain, n))
        << "second swing period";
  }

  // The exit fade has to start from refresh 224, the half-swung colours, and not from the base or
  // from either set.
  const Palette& lastShown = r.shown[223];
  for (unsigned n = 1; n <= 64; ++n) {
    ASSERT_TRUE(followsProportionalMove(r.shown[224 + n - 1], lastShown, Palette{}, n))
        << "exit fade";
  }
  EXPECT_EQ(r.shown.back(), Palette{});
}

TEST(RunPalette, SwingFreezesAtLevels0And1AndItsPeriodContinuesAfterwards) {
  // 22 swing frames (refreshes 129 to 150), frozen at level 0 then 1 through refresh 200,
  // running again at level 3 from refresh 201: the period's 64th frame is refresh 242.
  const RecordedRun r = recordRun({{150, '1'}, {170, '2'}, {200, '4'}, {300, 0x1b}});
  ASSERT_TRUE(r.run.ended);
  ASSERT_TRUE(r.mainLoopBase.has_value());
  for (const RecordedRun::Swing& f : r.swingAtFrame) {
    SCOPED_TRACE(f.refresh);
    if (f.refresh <= 150) {
      // The timer loses one per running frame: at refresh 150 it is 64 - 22 = 42, the value the
      // frozen stretch must then hold.
      EXPECT_EQ(f.timer, 64 - (f.refresh - 128));
    } else if (f.refresh <= 200) {
      EXPECT_EQ(f.timer, 42);
      // While frozen, every refresh repeats the palette of refresh 150, which is shown[149].
      EXPECT_EQ(r.shown[f.refresh - 1], r.shown[149]);
    } else if (f.refresh < 242) {
      // The count resumes from 42 without a restart: refresh 201 gives 41 and refresh 241 gives 1,
      // so the next frame completes the period.
      EXPECT_EQ(f.timer, 42 - (f.refresh - 200));
      EXPECT_EQ(f.targetIsPlain, 0);
    } else if (f.refresh == 242) {
      EXPECT_EQ(f.timer, 64);
      EXPECT_EQ(f.targetIsPlain, 1);
      // Despite the pause, the 64 running frames bring the colours exactly to the exchanged set.
      EXPECT_EQ(swingEntries(r.shown[241]), exchangedSet(*r.mainLoopBase));
    }
  }
}

}  // namespace
