#include "display/window/x11_errors.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "echo/printable.hpp"

#if INTRO_WINDOW_X11
#include <X11/Xlib.h>
#endif
#if INTRO_WINDOW_XCB
#include <xcb/xcb.h>
#endif

namespace display {

bool isLostWindowError(std::string_view name) {
  // Core requests name the window or the drawable it is; GLX names its own drawable, the window
  // it wraps, or the context's current one, depending on the request that met the loss.
  constexpr std::array<std::string_view, 6> Lost = {"BadWindow",           "BadDrawable",
                                                    "GLXBadDrawable",      "GLXBadWindow",
                                                    "GLXBadCurrentWindow", "GLXBadCurrentDrawable"};
  for (const std::string_view lost : Lost) {
    if (name == lost) return true;
  }
  return false;
}

std::string xErrorLine(const XErrorSeen& error) {
  if (isLostWindowError(error.name)) return "the window was closed from outside";
  std::string line = "the X server refused a request: ";
  line += error.text.empty() ? std::string_view("an unknown error") : error.text;
  line += " (request " + std::to_string(error.major);
  if (error.major >= 128) line += "." + std::to_string(error.minor);
  if (!error.requestName.empty()) line += ", " + std::string(error.requestName);
  line += ")";
  return line;
}

#if INTRO_WINDOW_X11
namespace {

[[noreturn]] void endWith(const std::string& line) {
  std::fprintf(stderr, "intro: %s\n", echo::printable(line).c_str());
  std::_Exit(1);
}

// Whether the X server named still takes a connection: a new one of its own, through XCB, as
// Xlib's locks may be held while its handlers run.
bool serverAnswers(const char* name) {
#if INTRO_WINDOW_XCB
  xcb_connection_t* probe = xcb_connect(name, nullptr);
  const bool answers = xcb_connection_has_error(probe) == 0;
  xcb_disconnect(probe);
  return answers;
#else
  (void)name;
  return true;
#endif
}

// Names and texts come from Xlib's own tables and the extensions' hooks, which send no
// request: what its default handler reads too.
int xError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  // "BadWindow (invalid Window parameter)", or an extension's bare "GLXBadDrawable".
  std::string_view described = text;
  const std::string_view name = described.substr(0, described.find_first_of(" ("));
  char request[128] = "";
  if (error->request_code < 128) {
    XGetErrorDatabaseText(display, "XRequest", std::to_string(error->request_code).c_str(), "",
                          request, sizeof request);
  }
  endWith(xErrorLine({name, described, error->request_code, error->minor_code, request}));
}

// A client the server closed (xkill, a window manager's kill) loses its connection just as one
// whose server ended; only whether the server is still there tells the two apart.
int xConnectionLost(Display* display) {
  const char* name = DisplayString(display);
  if (serverAnswers(name)) endWith("the window was closed from outside");
  endWith("the X server \"" + std::string(name != nullptr ? name : "") + "\" has gone away");
}

}  // namespace

void reportLostX11WindowInOneLine() {
  XSetErrorHandler(xError);
  XSetIOErrorHandler(xConnectionLost);
}
#else
void reportLostX11WindowInOneLine() {}
#endif

}  // namespace display
