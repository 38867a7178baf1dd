/*
 * Supplies the hooks of a display with no screen: console text and failures go to streams,
 * refreshes to a listener, and reaching the refresh limit ends the run by an exception.
 */
#include "display/headless/headless_display.hpp"

#include <iostream>

namespace display {

HeadlessDisplay::HeadlessDisplay() : HeadlessDisplay(Options{}) {}

HeadlessDisplay::HeadlessDisplay(Options options)
    : VgaDisplay(std::move(options.keys)),
      refreshLimit_(options.refreshLimit),
      console_(options.console),
      errors_(options.errors) {}

void HeadlessDisplay::consoleWritten(std::string_view text) {
  if (console_ == nullptr) return;
  for (char c : text) {
    // Carriage returns are dropped, so a line ended by \r\n arrives with \n alone.
    if (c != '\r') console_->put(c);
  }
  console_->flush();
}

void HeadlessDisplay::reportFailure(std::string_view message) {
  std::ostream& out = errors_ != nullptr ? *errors_ : std::cerr;
  out << message << '\n';
}

void HeadlessDisplay::refreshShown(const platform::Refresh& refresh) {
  if (listener_) listener_(refresh);
}

void HeadlessDisplay::refreshEnded() {
  // With no limit set this never throws.
  if (refreshLimit_ && refreshCount() >= *refreshLimit_) throw RefreshLimitReached{};
}

}  // namespace display
