#pragma once
// Apart from the rest of the window: Xlib's macros clash with ordinary names.

namespace display {

// A window destroyed from outside, a connection closed by the server, or a server that went
// away reaches Xlib's handlers, whose default is a dump of the failed request; these say which
// in one line and end with 1. SDL's expected errors go to handlers of its own. Only for SDL's
// x11 driver.
void reportLostX11WindowInOneLine();

}  // namespace display
