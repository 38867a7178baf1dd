#pragma once
// Apart from the rest of the window: Xlib's macros clash with ordinary names.

#include <string>
#include <string_view>

namespace display {

// A window destroyed from outside, a connection closed by the server, a server that went away,
// or a request the server refused reaches Xlib's handlers, whose default is a dump of the
// failed request; these say which in one line and end with 1. SDL's expected errors go to
// handlers of its own. Only for SDL's x11 driver.
void reportLostX11WindowInOneLine();

// An X protocol error as the server names it: `name` the error's ("BadWindow", or an
// extension's such as "GLXBadDrawable"), `text` its description with the name, `request` the
// failed request's major and minor codes and `requestName` its name where the core protocol
// has one.
struct XErrorSeen {
  std::string_view name;
  std::string_view text;
  int major = 0;
  int minor = 0;
  std::string_view requestName;
};

// Whether the error is what a window destroyed from outside gives: a core request on the window,
// or the OpenGL extension's drawing into it, finds it gone.
bool isLostWindowError(std::string_view name);

// The line the program ends with, without the program's name.
std::string xErrorLine(const XErrorSeen& error);

}  // namespace display
