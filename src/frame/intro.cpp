/*
 * Takes the intro from the key help through a text fade-out, set-up and fade-in to the main loop,
 * then through a last fade to the exit. The work buffers and subsystems live in one state object
 * that startUp makes, so startUp must come before runFrame and shutDown. A key without a meaning
 * makes runFrame return false, and run then shuts down.
 */
#include "frame/intro.hpp"

#include <algorithm>
#include <new>

#include "frame/key_help.hpp"

namespace frame {

// Members are made in the order the header declares them, so the buffers, font, fader and wave
// exist before the parts that are handed them.
IntroState::IntroState(platform::Platform& platform, const resources::Content& content)
    : content(content),
      font(content.resourceBlock),
      fader(platform),
      swing(fader, platform),
      scroller(font, wave, VirtualScreen, platform.videoMemory(), content.scrollText),
      panel(font, PanelBackground, PanelText, PanelCompose, platform.videoMemory(), content) {}

void Intro::run() {
  startUp();
  while (runFrame()) {
  }
  shutDown();
}

void Intro::startUp() {
  phase_ = Phase::Help;
  // With nothrow, a failed allocation gives null instead of bad_alloc, and the run ends with code
  // 1 before the key help is printed.
  state_.reset(new (std::nothrow) IntroState(platform_, content_));
  if (!state_) {
    platform_.reportFailure("intro: cannot obtain the 121,600 bytes of work buffers");
    platform_.exitToDos(1);
  }
  IntroState& s = *state_;
  palette::Fader& fader = s.fader;

  platform_.printToConsole(KeyHelp);

  phase_ = Phase::TextFadeOut;
  platform_.readPaletteBlock(fader.BasePalette);
  fader.CurrentPalette = fader.BasePalette;
  fader.prepareFade();
  for (s.fadeFrameCounter = FadeFrames; s.fadeFrameCounter > 0; --s.fadeFrameCounter) {
    platform_.waitForRetrace();
    fader.fadeOutStep();
  }

  phase_ = Phase::SetUp;
  s.font.readFontHeader();
  resources::loadPicturePalette(s.font.block(), fader.BasePalette);
  fader.prepareFade();
  platform_.setVideoMode(platform::GraphicsMode);
  // After prepareFade, so entries 128 to 143 keep the picture's black rates and only the
  // colour swing brings them up.
  std::copy_n(fader.BasePalette.begin(), 16 * 3, fader.BasePalette.begin() + 128 * 3);
  // The colours the text fade-out ended on go in before the logo is drawn, and the fade-in starts
  // from them.
  platform_.writePaletteBlock(fader.CurrentPalette);
  resources::drawLogo(s.font.block(), platform_.videoMemory(), s.PanelBackground);
  s.wave.buildDepthRing();

  phase_ = Phase::FadeIn;
  for (s.fadeFrameCounter = FadeFrames; s.fadeFrameCounter > 0; --s.fadeFrameCounter) {
    fader.fadeInStep();
    s.scroller.scrollerFrame(s.DetailLevel);
  }

  phase_ = Phase::Running;
  s.fadeFrameCounter = FadeFrames;
  s.swing.startColourSwing();
  s.panel.clearPanelText();
}

bool Intro::runFrame() {
  IntroState& s = *state_;
  s.scroller.scrollerFrame(s.DetailLevel);
  s.panel.messagePanelFrame();
  // Levels 2 and 3, from keys 3 and 4, swing the colours; levels 0 and 1 wait for the refresh
  // instead.
  if (s.DetailLevel >= 2) {
    s.swing.colourSwingFrame();
  } else {
    platform_.waitForNextRefresh();
  }
  bool keepRunning = true;
  // At most one key is taken per frame, after the drawing, so a new speed counts from the next
  // frame.
  if (platform_.keyWaiting()) keepRunning = actOnKey(platform_.readKey());
  if (frameListener_) frameListener_(s);
  return keepRunning;
}

bool Intro::actOnKey(std::uint8_t code) {
  IntroState& s = *state_;
  scroller::ScrollState& scroll = s.scroller.scrollState;
  const std::optional<IntroKey> key = introKey(code);
  if (!key) return false;
  switch (key->effect) {
    case KeyEffect::Hurry:
      s.scroller.advanceStartIndex();
      break;
    case KeyEffect::NextMessage:
      s.panel.HoldTimer = 5;
      break;
    case KeyEffect::ScrollSpeed:
      if (key->place == 0) {
        // Speed stays below the font's width: at width 15, 14 goes up to 15 and is put back to 14.
        ++scroll.speed;
        if (scroll.speed >= s.font.metrics().width) --scroll.speed;
      } else if (scroll.speed > 0) {
        --scroll.speed;
      }
      break;
    case KeyEffect::DetailLevel:
      s.DetailLevel = static_cast<std::uint8_t>(key->place);
      if (key->place == 0) {
        // The reflection's rows and those below, which the level no longer draws.
        constexpr std::size_t Row = platform::ScreenWidth;
        std::fill_n(platform_.videoMemory().begin() + 185 * Row, 15 * Row, std::uint8_t{0});
      }
      break;
    default:  // the run's end and the window's keys, which never reach here
      break;
  }
  return true;
}

void Intro::shutDown() {
  IntroState& s = *state_;
  palette::Fader& fader = s.fader;
  phase_ = Phase::FadeOut;
  // The swing may have moved entries 128 to 207 away from the base, so their present colours
  // become the base before prepareFade works out the fade from it.
  std::copy_n(fader.CurrentPalette.begin() + 128 * 3, 80 * 3, fader.BasePalette.begin() + 128 * 3);
  fader.prepareFade();
  for (s.fadeFrameCounter = FadeFrames; s.fadeFrameCounter > 0; --s.fadeFrameCounter) {
    fader.fadeOutStep();
    s.scroller.scrollerFrame(s.DetailLevel);
  }
  phase_ = Phase::Exit;
  platform_.setVideoMode(platform::TextMode);
  platform_.exitToDos(0);
}

}  // namespace frame
