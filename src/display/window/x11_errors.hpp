#pragma once
// Apart from the rest of the window: Xlib's macros clash with ordinary names.

namespace display {

// A window destroyed from outside, or a connection closed, reaches Xlib's handlers, whose
// default is a dump of the failed request; these say it in one line and end with 1. SDL's
// expected errors go to handlers of its own. Only for SDL's x11 driver.
void reportLostX11WindowInOneLine();

}  // namespace display
