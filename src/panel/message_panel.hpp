#pragma once
// The message panel over the logo: lines held for a while, each change animated by the next
// of eight row-remapping transitions.

#include <cstdint>

#include "platform/platform.hpp"
#include "resources/font.hpp"
#include "resources/picture.hpp"

namespace panel {

class MessagePanel {
 public:
  MessagePanel(resources::Font& font, const resources::PanelBuffer& panelBackground,
               resources::PanelBuffer& panelText, resources::PanelBuffer& panelCompose,
               platform::VideoMemory& videoMemory)
      : font_(font),
        panelBackground_(panelBackground),
        panelText_(panelText),
        panelCompose_(panelCompose),
        videoMemory_(videoMemory) {}

  void messagePanelFrame();
  void clearPanelText();

  std::uint16_t HoldTimer = 10;

 private:
  resources::Font& font_;
  const resources::PanelBuffer& panelBackground_;
  resources::PanelBuffer& panelText_;
  resources::PanelBuffer& panelCompose_;
  platform::VideoMemory& videoMemory_;
};

}  // namespace panel
