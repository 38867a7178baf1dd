/*
 * Copies the intro's state into a flat record at the end of each main-loop frame. Depths and
 * originX are read one frame ahead and parked in next_, then published when that frame ends; the
 * other values are taken as they stand. prime must therefore run after startUp and before the
 * first runFrame, as runWithProbe does.
 */
#include "frame/study_probe.hpp"

#include <algorithm>

#include "resources/data/messages.hpp"

namespace frame {

StudyProbe::Upcoming StudyProbe::upcoming(const IntroState& s) {
  // The next frame's slots read the entries after the head, and start from originX.
  Upcoming u;
  for (std::size_t k = 0; k < LineSlots; ++k) {
    // The cast wraps the index at 256: with DepthHead 250, k = 5 reads entry 0.
    u.depths[k] = s.wave.DepthRing[static_cast<std::uint8_t>(s.wave.DepthHead + 1 + k)];
  }
  u.originX = s.scroller.scrollState.originX;
  return u;
}

void StudyProbe::prime(const IntroState& s) {
  next_ = upcoming(s);
  primedEntry_ = s.panel.lineIndex();
  switched_ = false;
  state_ = StudyState{};
}

void StudyProbe::frameEnded(const IntroState& s, std::uint32_t refresh) {
  StudyState& out = state_;
  out.refresh = refresh;
  out.palette = s.fader.CurrentPalette;
  out.depths = next_.depths;
  out.originX = next_.originX;
  // Refilled only after the old values are copied out, or the record would run a frame ahead.
  next_ = upcoming(s);

  const scroller::ScrollState& scroll = s.scroller.scrollState;
  out.holdTimer = s.panel.HoldTimer;
  out.startIndex = scroll.startIndex;
  out.speed = scroll.speed;
  out.leftCharacter = s.content.scrollText[scroll.startIndex];
  out.detailLevel = s.DetailLevel;
  out.swingTowardsPlain = s.swing.SwingTargetIsPlain;
  out.swingTimer = s.swing.SwingTimer;
  out.transitionCounter = s.panel.transitionCounter();
  out.patternIndex = s.panel.patternIndex();
  out.patternSteps = s.panel.currentN();
  out.patternSwitch = s.panel.currentS();
  out.glyphWidth = s.font.metrics().width;
  out.glyphHeight = s.font.metrics().height;

  const std::uint8_t next = s.panel.lineIndex();
  // Latched, because the index wraps and later equals primedEntry_ again.
  if (next != primedEntry_) switched_ = true;
  out.nextEntry = next;
  // lineIndex names the line the next switch draws, so the shown one is its predecessor. Adding
  // the count less one avoids going negative: of 5 lines, next 0 gives 4.
  const std::uint8_t shown =
      switched_ ? static_cast<std::uint8_t>((next + s.panel.lineCount() - 1) % s.panel.lineCount())
                : NoEntry;
  if (shown != out.shownEntry) {
    out.shownEntry = shown;
    out.text.fill(0);
    if (shown != NoEntry) {
      // After the start column: colour codes (1 and a value) and characters, up to the 0.
      const std::uint8_t* p = s.content.messageLine(shown) + 1;
      std::size_t n = 0;
      // A colour value is stepped over unread, so a value of 0 does not end the text. At most 47
      // characters are stored, which keeps the last byte 0.
      for (; *p != 0 && n + 1 < out.text.size(); ++p) {
        if (*p == resources::ColourCode) {
          ++p;
          continue;
        }
        out.text[n++] = static_cast<char>(*p);
      }
    }
  }
}

void runWithProbe(Intro& intro, StudyProbe& probe,
                  const std::function<std::uint64_t()>& refreshCount,
                  const std::function<void(const StudyState&)>& studied) {
  intro.setFrameListener([&](const IntroState& s) {
    probe.frameEnded(s, static_cast<std::uint32_t>(refreshCount()));
    studied(probe.state());
  });
  intro.startUp();
  probe.prime(*intro.state());
  while (intro.runFrame()) {
  }
  intro.shutDown();
}

}  // namespace frame
