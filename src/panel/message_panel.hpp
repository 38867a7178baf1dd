#pragma once
// The message panel over the logo: lines held for a while, each change animated by the next
// of eight row-remapping transitions.

#include <cstdint>

#include "platform/platform.hpp"
#include "resources/content.hpp"
#include "resources/data/transition_patterns.hpp"
#include "resources/font.hpp"
#include "resources/picture.hpp"
#include "resources/screen_layout.hpp"

namespace panel {

using resources::PanelRows;
inline constexpr std::size_t PanelScreenOffset = resources::screenOffset(resources::PanelTop, 0);
inline constexpr std::size_t PanelComposeBytes = PanelRows * resources::PanelRowBytes;
inline constexpr std::size_t PanelTextBytes = 20 * resources::PanelRowBytes;
inline constexpr std::uint16_t HoldFrames = 128;

class MessagePanel {
 public:
  // The lines and the table come from `content`, which must outlive the panel.
  MessagePanel(resources::Font& font, const resources::PanelBuffer& panelBackground,
               resources::PanelBuffer& panelText, resources::PanelBuffer& panelCompose,
               platform::VideoMemory& videoMemory,
               const resources::Content& content = resources::builtinContent())
      : font_(font),
        panelBackground_(panelBackground),
        panelText_(panelText),
        panelCompose_(panelCompose),
        videoMemory_(videoMemory),
        content_(content) {}
  MessagePanel(resources::Font&, const resources::PanelBuffer&, resources::PanelBuffer&,
               resources::PanelBuffer&, platform::VideoMemory&,
               const resources::Content&&) = delete;

  // Once per main-loop frame: counts the hold down, or draws the running transition's next
  // row into screen rows 64 to 82 and switches the line at the pattern's switch step.
  void messagePanelFrame();
  void clearPanelText();

  // Holding frames left; the key handling sets it to 5 on Enter.
  std::uint16_t HoldTimer = 10;

  // 0 while holding, else the frames of the running transition still to be drawn.
  std::uint8_t transitionCounter() const { return transitionCounter_; }
  // The pattern the next (or running) transition uses.
  std::uint8_t patternIndex() const { return patternIndex_; }
  // The `MessageTable` entry the next switch renders.
  std::uint8_t lineIndex() const { return lineIndex_; }
  std::uint8_t currentN() const { return current_.n; }
  std::uint8_t currentS() const { return current_.s; }
  // The number of `MessageTable` entries, 1 to 255, after which the lines start again.
  std::uint8_t lineCount() const { return content_.messageEntryCount(); }

 private:
  void drawRow(const std::uint8_t* entries);
  void switchLine();

  resources::Font& font_;
  const resources::PanelBuffer& panelBackground_;
  resources::PanelBuffer& panelText_;
  resources::PanelBuffer& panelCompose_;
  platform::VideoMemory& videoMemory_;
  const resources::Content& content_;

  std::uint8_t transitionCounter_ = 0;
  std::uint8_t patternIndex_ = 1;
  std::uint8_t lineIndex_ = 0;
  resources::TransitionPattern current_ = resources::transitionPattern(1);
};

}  // namespace panel
