#include "panel/message_panel.hpp"

#include <algorithm>

namespace panel {

void MessagePanel::messagePanelFrame() {}

void MessagePanel::clearPanelText() {
  std::fill_n(panelText_.begin(), 6400, std::uint8_t{0});
}

}  // namespace panel
