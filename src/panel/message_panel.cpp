#include "panel/message_panel.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "panel/message_line.hpp"

namespace panel {

void MessagePanel::messagePanelFrame() {
  if (transitionCounter_ == 0) {
    --HoldTimer;
    if (HoldTimer == 0) {
      HoldTimer = HoldFrames;
      transitionCounter_ = current_.n;
    }
    return;  // nothing is drawn, not even in the frame that starts a transition
  }

  drawRow(current_.rows + (transitionCounter_ - 1u) * resources::PatternPositions);
  --transitionCounter_;
  if (transitionCounter_ == 0) {
    patternIndex_ = static_cast<std::uint8_t>((patternIndex_ + 1u) % resources::PatternCount);
    current_ = resources::transitionPattern(patternIndex_);
  } else if (transitionCounter_ == current_.s) {
    switchLine();
  }
}

namespace {

// Lays the text row's non-zero bytes over the compose row. A select rather than a branch, on
// local copies of one vector at a time: it compiles to vector blends, where a branch would
// mispredict on the irregular mix of pixels and holes.
void overlayRow(const std::uint8_t* text, std::uint8_t* compose) {
  constexpr std::size_t Vector = 16;
  for (std::size_t x = 0; x < resources::PanelRowBytes; x += Vector) {
    std::array<std::uint8_t, Vector> t;
    std::array<std::uint8_t, Vector> c;
    std::memcpy(t.data(), text + x, Vector);
    std::memcpy(c.data(), compose + x, Vector);
    for (std::size_t i = 0; i < Vector; ++i) c[i] = t[i] != 0 ? t[i] : c[i];
    std::memcpy(compose + x, c.data(), Vector);
  }
}

}  // namespace

void MessagePanel::drawRow(const std::uint8_t* entries) {
  std::copy_n(panelBackground_.begin(), PanelComposeBytes, panelCompose_.begin());
  for (std::size_t d = 1; d <= PanelRows; ++d) {
    const std::uint8_t v = entries[d - 1];
    if (v == 0) continue;
    overlayRow(panelText_.data() + v * resources::PanelRowBytes,
               panelCompose_.data() + (d - 1) * resources::PanelRowBytes);
  }
  std::copy_n(panelCompose_.begin(), PanelComposeBytes, videoMemory_.begin() + PanelScreenOffset);
}

void MessagePanel::switchLine() {
  clearPanelText();
  const std::uint8_t* line = content_.messageLine(lineIndex_);
  drawMessageLine(font_, line + 1, panelText_, line[0]);
  lineIndex_ = static_cast<std::uint8_t>((lineIndex_ + 1u) % lineCount());
}

void MessagePanel::clearPanelText() {
  std::fill_n(panelText_.begin(), PanelTextBytes, std::uint8_t{0});
}

}  // namespace panel
