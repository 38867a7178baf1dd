#include "panel/message_panel.hpp"

#include <algorithm>
#include <array>

#include "panel/message_line.hpp"
#include "resources/data/messages.hpp"

namespace panel {

static_assert(resources::MessageTable.size() == MessagePanel::lineCount());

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

void MessagePanel::drawRow(const std::uint8_t* entries) {
  std::copy_n(panelBackground_.begin(), PanelComposeBytes, panelCompose_.begin());
  for (std::size_t d = 1; d <= PanelRows; ++d) {
    const std::uint8_t v = entries[d - 1];
    if (v == 0) continue;
    // A select on a local copy of the text row rather than a branch: it compiles to vector
    // blends, where a branch would mispredict on the irregular mix of pixels and holes.
    std::array<std::uint8_t, 320> text;
    std::copy_n(panelText_.begin() + v * 320u, 320, text.begin());
    std::uint8_t* to = panelCompose_.data() + (d - 1) * 320u;
    for (std::size_t x = 0; x < 320; ++x) to[x] = text[x] != 0 ? text[x] : to[x];
  }
  std::copy_n(panelCompose_.begin(), PanelComposeBytes, videoMemory_.begin() + PanelScreenOffset);
}

void MessagePanel::switchLine() {
  clearPanelText();
  const std::uint8_t* line = resources::MessageTable[lineIndex_];
  drawMessageLine(font_, line + 1, panelText_, line[0]);
  lineIndex_ = static_cast<std::uint8_t>((lineIndex_ + 1u) % LineCount);
}

void MessagePanel::clearPanelText() {
  std::fill_n(panelText_.begin(), PanelTextBytes, std::uint8_t{0});
}

}  // namespace panel
