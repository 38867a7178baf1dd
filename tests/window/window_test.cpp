// The window display's own parts: SDL's keys as keystrokes, its keyboard's buffer, the text it
// echoes, and the check of its captures that the end-to-end test uses.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture_check.hpp"
#include "display/key_buffer.hpp"
#include "display/window/key_translation.hpp"
#include "display/window/screenshot_file.hpp"
#include "display/window/window_display.hpp"
#include "display/window/x11_errors.hpp"
#include "frame/keys.hpp"
#include "picture/letterbox.hpp"
#include "picture/refresh_image.hpp"
#include "resources/screen_layout.hpp"

namespace {

using display::KeyPress;
using Kind = KeyPress::Kind;

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  std::uint16_t modifiers;
  bool repeat;
  KeyPress expected;
};

constexpr KeyPress character(std::uint8_t code) {
  return {Kind::Character, code};
}

TEST(KeyTranslation, KeyPressesGiveTheCodesOfKeysThatPrintNothing) {
  const std::vector<KeyCase> cases = {
      {"Enter", SDLK_RETURN, KMOD_NONE, false, character(0x0D)},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, false, character(0x0D)},
      {"Escape", SDLK_ESCAPE, KMOD_NONE, false, character(0x1B)},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, false, character(0x08)},
      {"Tab", SDLK_TAB, KMOD_SHIFT, false, character(0x09)},
      {"held Escape repeats", SDLK_ESCAPE, KMOD_NONE, true, character(0x1B)},
      {"F1", SDLK_F1, KMOD_NONE, false, character(0)},
      {"F12", SDLK_F12, KMOD_NONE, false, character(0)},
      {"Up", SDLK_UP, KMOD_NONE, false, character(0)},
      {"Home", SDLK_HOME, KMOD_NONE, false, character(0)},
      {"Delete", SDLK_DELETE, KMOD_NONE, false, character(0)},
      {"keypad 8 without Num Lock is Up", SDLK_KP_8, KMOD_NONE, false, character(0)},
      {"Ctrl+C", SDLK_c, KMOD_LCTRL, false, character(0x03)},
      {"Ctrl+Z", SDLK_z, KMOD_RCTRL, false, character(0x1A)},
      {"Alt+Enter is the display's", SDLK_RETURN, KMOD_LALT, false, {Kind::ToggleFullScreen, 0}},
      {"Alt+keypad Enter too",
       SDLK_KP_ENTER,
       KMOD_RALT | KMOD_NUM,
       false,
       {Kind::ToggleFullScreen, 0}},
      {"held Alt+Enter toggles once", SDLK_RETURN, KMOD_LALT, true, {}},
      // Its "c" arrives as text input too; the display drops it.
      {"Alt+C switches the look", SDLK_c, KMOD_LALT, false, {Kind::ToggleLook, 0}},
      {"held Alt+C switches once", SDLK_c, KMOD_RALT, true, {}},
      // The firmware's keys: never keystrokes, and held down they act once.
      {"Pause", SDLK_PAUSE, KMOD_NONE, false, {Kind::Pause, 0}},
      {"Ctrl+Pause is Pause too", SDLK_PAUSE, KMOD_LCTRL, false, {Kind::Pause, 0}},
      {"held Pause steps once", SDLK_PAUSE, KMOD_NONE, true, {}},
      {"Print Screen", SDLK_PRINTSCREEN, KMOD_NONE, false, {Kind::Screenshot, 0}},
      {"Shift+Print Screen", SDLK_PRINTSCREEN, KMOD_LSHIFT, false, {Kind::Screenshot, 0}},
      {"Ctrl+F5", SDLK_F5, KMOD_RCTRL, false, {Kind::Screenshot, 0}},
      {"held Print Screen writes one", SDLK_PRINTSCREEN, KMOD_NONE, true, {}},
      {"F5 alone is the intro's", SDLK_F5, KMOD_NONE, false, character(0)},
      {"AltGr+F5 is not Ctrl+F5", SDLK_F5, KMOD_LCTRL | KMOD_RALT, false, character(0)},
      // The characters of these arrive as text input.
      {"plus", SDLK_PLUS, KMOD_SHIFT, false, {}},
      {"keypad plus", SDLK_KP_PLUS, KMOD_NONE, false, {}},
      {"keypad 3 with Num Lock", SDLK_KP_3, KMOD_NUM, false, {}},
      // Shift turns the cursor keys back into digits; X delivers the text "1".
      {"Shift with keypad 1 without Num Lock", SDLK_KP_1, KMOD_LSHIFT, false, {}},
      {"Space", SDLK_SPACE, KMOD_NONE, false, {}},
      {"letter", SDLK_a, KMOD_NONE, false, {}},
      {"AltGr letter (Ctrl and Alt)", SDLK_q, KMOD_LCTRL | KMOD_RALT, false, {}},
      // Keys the BIOS gives no keystroke for.
      {"Shift", SDLK_LSHIFT, KMOD_LSHIFT, false, {}},
      {"Caps Lock", SDLK_CAPSLOCK, KMOD_NONE, false, {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(display::translateKeyDown(c.key, c.modifiers, c.repeat), c.expected) << c.name;
  }
}

// The window's own keys are those the table of keys documents, each pressed as it names it.
TEST(KeyTranslation, TheWindowsKeysAreThoseOfTheTableOfKeys) {
  using Kind = display::KeyPress::Kind;
  struct Press {
    frame::KeyEffect effect;
    SDL_Keycode key;
    std::uint16_t modifiers;
    Kind kind;
  };
  const std::vector<Press> presses = {
      {frame::KeyEffect::FullScreen, SDLK_RETURN, KMOD_LALT, Kind::ToggleFullScreen},
      {frame::KeyEffect::Look, SDLK_c, KMOD_LALT, Kind::ToggleLook},
      {frame::KeyEffect::Pause, SDLK_PAUSE, KMOD_NONE, Kind::Pause},
      {frame::KeyEffect::Screenshot, SDLK_PRINTSCREEN, KMOD_NONE, Kind::Screenshot},
      {frame::KeyEffect::Screenshot, SDLK_F5, KMOD_LCTRL, Kind::Screenshot},
  };
  std::set<frame::KeyEffect> documented;
  for (const frame::KeyRow& row : frame::Keys) {
    if (row.windowKey()) documented.insert(row.effect);
  }
  std::set<frame::KeyEffect> pressed;
  std::set<Kind> kinds;
  for (const Press& p : presses) {
    EXPECT_EQ(display::translateKeyDown(p.key, p.modifiers, false).kind, p.kind)
        << frame::Keys[static_cast<std::size_t>(p.effect)].readmeKeys;
    pressed.insert(p.effect);
    kinds.insert(p.kind);
  }
  EXPECT_EQ(pressed, documented);
  // Every kind of the window's own besides a keystroke is one of them.
  EXPECT_EQ(kinds.size(),
            static_cast<std::size_t>(Kind::Screenshot) - static_cast<std::size_t>(Kind::Character));
}

TEST(KeyTranslation, OnlyModifiersAndLocksAreModifierKeys) {
  const std::vector<std::pair<SDL_Keycode, bool>> cases = {
      {SDLK_LSHIFT, true},       {SDLK_RCTRL, true},      {SDLK_LALT, true},
      {SDLK_RGUI, true},         {SDLK_MODE, true},       {SDLK_CAPSLOCK, true},
      {SDLK_NUMLOCKCLEAR, true}, {SDLK_SCROLLLOCK, true}, {SDLK_x, false},
      {SDLK_ESCAPE, false},      {SDLK_SPACE, false},     {SDLK_F1, false},
      {SDLK_KP_1, false},        {SDLK_PAUSE, false},
  };
  for (const auto& [key, modifier] : cases) {
    EXPECT_EQ(display::isModifierKey(key), modifier) << "key " << key;
  }
}

TEST(KeyTranslation, TextInputGivesPrintableCharactersInOrder) {
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"+", {'+'}},
      {"3", {'3'}},
      {" ", {0x20}},
      {"-~", {'-', '~'}},
      {"\xc3\xa4", {0}},  // a character beyond ASCII: a keystroke without a code
      {"a\xe2\x82\xac"
       "b",
       {'a', 0, 'b'}},  // its continuation bytes are no characters
      {"\t\x7f", {}},   // control characters come with their key presses
  };
  for (const auto& [text, codes] : cases) {
    EXPECT_EQ(display::translateTextInput(text), codes) << '"' << text << '"';
  }
}

// Keys typed faster than the intro reads them, one a frame: the window keeps 15 waiting, as the
// machine's keyboard did, loses those typed while 15 wait, and gives the kept ones in typing
// order; a key typed once there is room again gets in. Through SDL's dummy driver, which opens
// the window without showing it.
// A window destroyed from outside shows up as whichever request next touched it failing: a
// core one, or OpenGL's (GLX's own codes); any other refused request is told as what it is.
TEST(X11Errors, TellTheWindowsLossFromAnotherRefusedRequest) {
  struct Case {
    display::XErrorSeen error;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"BadWindow", "BadWindow (invalid Window parameter)", 20, 0, "X_GetProperty"},
       "the window was closed from outside"},
      {{"BadDrawable", "BadDrawable (invalid Pixmap or Window parameter)", 72, 0, "X_PutImage"},
       "the window was closed from outside"},
      {{"GLXBadDrawable", "GLXBadDrawable", 152, 11, ""}, "the window was closed from outside"},
      {{"GLXBadWindow", "GLXBadWindow", 152, 32, ""}, "the window was closed from outside"},
      {{"GLXBadCurrentWindow", "GLXBadCurrentWindow", 152, 5, ""},
       "the window was closed from outside"},
      {{"BadAlloc", "BadAlloc (insufficient resources for operation)", 53, 0, "X_CreatePixmap"},
       "the X server refused a request: BadAlloc (insufficient resources for operation) "
       "(request 53, X_CreatePixmap)"},
      {{"BadMatch", "BadMatch (invalid parameter attributes)", 152, 26, ""},
       "the X server refused a request: BadMatch (invalid parameter attributes) (request 152.26)"},
      {{"GLXBadContext", "GLXBadContext", 152, 3, ""},
       "the X server refused a request: GLXBadContext (request 152.3)"},
      {{"", "", 1, 0, ""}, "the X server refused a request: an unknown error (request 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(display::xErrorLine(c.error), c.line) << c.error.text;
}

TEST(WindowKeyBuffer, KeepsFifteenWaitingKeysAndLosesTheRest) {
  const char* before = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  {
    const std::unique_ptr<display::WindowDisplay> window = display::WindowDisplay::open();
    const auto typeText = [](const char* text) {
      SDL_Event event{};
      event.type = SDL_TEXTINPUT;
      std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    // One event may carry several characters; each is a key of its own.
    typeText("01");
    for (const char* key : {"2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "de"}) {
      typeText(key);
    }
    for (int i = 0; i < 100; ++i) typeText("x");
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&escape), 1) << SDL_GetError();

    ASSERT_TRUE(window->keyWaiting());
    EXPECT_EQ(window->keysQueued(), display::KeyBufferKeys);
    std::string read;
    while (window->keyWaiting()) read += static_cast<char>(window->readKey());
    EXPECT_EQ(read, "0123456789abcde");

    typeText("+");
    ASSERT_TRUE(window->keyWaiting());
    EXPECT_EQ(window->readKey(), '+');
    EXPECT_FALSE(window->keyWaiting());
  }
  if (before != nullptr) {
    ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  } else {
    ::unsetenv("SDL_VIDEODRIVER");
  }
}

// A variable set for one test, and put back as it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* before = std::getenv(name);
    if (before != nullptr) before_ = before;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// Pause holds the intro's last refresh, also one whose retrace came too late to be drawn, so
// that a step shows the next refresh and no other and a screenshot names the refresh held. The
// refreshes are made as the intro makes them, one a retrace; after a pause of two refreshes'
// time the next retrace is late (most often: the test holds either way).
TEST(WindowPause, HoldsTheLastRefreshAndAStepShowsTheNextOne) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("window-pause-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    const ScopedVariable driver("SDL_VIDEODRIVER", "dummy");
    const ScopedVariable pictures("XDG_PICTURES_DIR", folder.string());
    const std::unique_ptr<display::WindowDisplay> window = display::WindowDisplay::open();
    const auto press = [](SDL_Keycode key) {
      SDL_Event event{};
      event.type = SDL_KEYDOWN;
      event.key.keysym.sym = key;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    const platform::Palette palette{};
    const auto refresh = [&] {
      window->waitForRetrace();
      window->writePaletteRegisters(palette);
    };
    // The refresh the next screenshot names.
    const auto screenshotRefresh = [&]() -> std::uint64_t {
      press(SDLK_PRINTSCREEN);
      testing::internal::CaptureStdout();
      window->keyWaiting();
      const std::string line = testing::internal::GetCapturedStdout();
      const std::size_t at = line.rfind("(refresh ");
      if (at == std::string::npos) {
        ADD_FAILURE() << "no screenshot: " << line;
        return 0;
      }
      return std::stoull(line.substr(at + 9));
    };
    for (int round = 0; round < 4; ++round) {
      refresh();
      std::this_thread::sleep_for(std::chrono::milliseconds(24));
      refresh();
      press(SDLK_PAUSE);
      window->keyWaiting();
      EXPECT_EQ(screenshotRefresh(), window->refreshCount()) << "paused, round " << round;
      press(SDLK_PAUSE);
      refresh();
      EXPECT_EQ(screenshotRefresh(), window->refreshCount()) << "stepped, round " << round;
      // Any other key goes on.
      press(SDLK_x);
      window->keyWaiting();
    }
  }
  std::filesystem::remove_all(folder);
}

// A window capture of a screen laid out as the intro's: the logo's orange over its area, the
// separator lines on rows 186 and 187, drawn into a window of `size`.
struct Screen {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000, 0);
  platform::Palette palette{};

  Screen() {
    auto set = [&](std::size_t entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
      palette[entry * 3] = r;
      palette[entry * 3 + 1] = g;
      palette[entry * 3 + 2] = b;
    };
    set(3, 0, 40, 60);
    set(5, 0, 16, 48);
    for (std::size_t e = 144; e <= 205; ++e) {
      set(e, static_cast<std::uint8_t>(32 + (e - 144) / 2),
          static_cast<std::uint8_t>(12 + (e - 144) / 3), 2);
    }
    for (std::size_t y = resources::LogoTop; y < resources::LogoTop + resources::LogoHeight; ++y) {
      for (std::size_t x = resources::LogoLeft; x < resources::LogoLeft + resources::LogoWidth;
           ++x) {
        if ((x / 6 + y / 6) % 3 != 0)
          pixels[resources::screenOffset(y, x)] = static_cast<std::uint8_t>(144 + (x + y) % 62);
      }
    }
    for (int x = 20; x <= 299; ++x) {
      pixels[186 * 320 + x] = 3;
      pixels[187 * 320 + x] = 5;
    }
  }
};

std::vector<std::uint8_t> windowXwd(const Screen& screen, picture::Size window,
                                    picture::Rect picture) {
  const picture::RgbImage vga =
      picture::renderRefresh({1, platform::GraphicsMode, screen.pixels, screen.palette});
  std::vector<std::uint8_t> xwd;
  auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      xwd.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  const std::uint32_t w = static_cast<std::uint32_t>(window.width);
  const std::uint32_t h = static_cast<std::uint32_t>(window.height);
  // header size, version, ZPixmap, depth, size, x offset, LSB first, unit, bit order, pad,
  // 32 bits a pixel, bytes a line, TrueColor, masks, bits per RGB, colour map entries, no
  // colours, window size and place, border
  for (std::uint32_t v :
       {104U, 7U,        2U,      24U,   w,  h,    0U, 0U, 32U, 0U, 32U, 32U, w * 4,
        4U,   0xFF0000U, 0xFF00U, 0xFFU, 8U, 256U, 0U, w,  h,   0U, 0U,  0U}) {
    put32(v);
  }
  for (char c : {'i', 'n', 't', '\0'}) xwd.push_back(static_cast<std::uint8_t>(c));
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      std::uint8_t rgb[3] = {0, 0, 0};
      if (x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
          y < picture.y + picture.height) {
        const std::size_t sx = static_cast<std::size_t>((x - picture.x) * 320 / picture.width);
        const std::size_t sy = static_cast<std::size_t>((y - picture.y) * 200 / picture.height);
        for (std::size_t c = 0; c < 3; ++c) rgb[c] = vga.rgb[(sy * 320 + sx) * 3 + c];
      }
      for (std::uint8_t byte : {rgb[2], rgb[1], rgb[0], std::uint8_t{0}}) xwd.push_back(byte);
    }
  }
  return xwd;
}

TEST(CaptureCheck, FindsTheLogoAndTheSeparatorsWhereTheyBelong) {
  struct Case {
    const char* what;
    picture::Size window;
    picture::Rect picture;  // where the screen was drawn
    std::function<void(Screen&)> change;
    const char* failure;  // a part of the failure expected, or null
  };
  const auto noChange = [](Screen&) {};
  const std::vector<Case> cases = {
      {"the intro as it should look", {1280, 960}, {0, 0, 1280, 960}, noChange, nullptr},
      {"letterboxed in a wide window", {1500, 960}, {110, 0, 1280, 960}, noChange, nullptr},
      {"stretched over the bars", {1500, 960}, {0, 0, 1500, 960}, noChange, "bars"},
      {"one row low", {1280, 960}, {0, 5, 1280, 960}, noChange, "separator row 186"},
      {"no logo",
       {1280, 960},
       {0, 0, 1280, 960},
       [](Screen& s) {
         std::fill_n(s.pixels.begin() + resources::screenOffset(resources::LogoTop, 0),
                     resources::LogoHeight * platform::ScreenWidth, 0);
       },
       "logo area"},
      {"the logo in the swing's blue",
       {1280, 960},
       {0, 0, 1280, 960},
       [](Screen& s) {
         for (std::size_t e = 144; e <= 205; ++e) std::swap(s.palette[e * 3], s.palette[e * 3 + 2]);
       },
       "logo area"},
      {"separator colours exchanged",
       {1280, 960},
       {0, 0, 1280, 960},
       [](Screen& s) {
         for (std::size_t c = 0; c < 3; ++c) std::swap(s.palette[3 * 3 + c], s.palette[5 * 3 + c]);
       },
       "separator row 186"},
      {"separators full width",
       {1280, 960},
       {0, 0, 1280, 960},
       [](Screen& s) { std::fill_n(s.pixels.begin() + 186 * 320, 320, 3); },
       "separator row 186"},
  };
  for (const Case& c : cases) {
    Screen screen;
    c.change(screen);
    std::string error;
    const auto image = capture::readXwd(windowXwd(screen, c.window, c.picture), error);
    ASSERT_TRUE(image) << c.what << ": " << error;
    ASSERT_EQ(image->width, c.window.width);
    const std::vector<std::string> failures = capture::checkIntroPicture(*image);
    if (c.failure == nullptr) {
      EXPECT_TRUE(failures.empty()) << c.what << ": " << (failures.empty() ? "" : failures[0]);
    } else {
      std::string all;
      for (const std::string& f : failures) all += f + "; ";
      EXPECT_NE(all.find(c.failure), std::string::npos) << c.what << ": " << all;
    }
  }
}

TEST(CaptureCheck, RefusesWhatIsNotATrueColourDump) {
  std::string error;
  EXPECT_FALSE(capture::readXwd(std::vector<std::uint8_t>(50, 0), error));
  std::vector<std::uint8_t> truncated = windowXwd(Screen{}, {64, 40}, {0, 0, 64, 40});
  truncated.resize(truncated.size() - 1);
  EXPECT_FALSE(capture::readXwd(truncated, error));
  EXPECT_NE(error.find("do not fit"), std::string::npos);
}

// A capture of 8 x 5 with a picture of 4 x 3 at (2, 1), every pixel of it a colour of its own.
struct PlacedPicture {
  capture::Image picture{4, 3, std::vector<std::uint8_t>(4 * 3 * 3)};
  capture::Image capture{8, 5, std::vector<std::uint8_t>(8 * 5 * 3, 0)};

  PlacedPicture() {
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
      picture.rgb[i] = static_cast<std::uint8_t>(10 + i);
    }
    for (int y = 0; y < 3; ++y) {
      std::copy_n(&picture.rgb[y * 4 * 3], 4 * 3, &capture.rgb[((y + 1) * 8 + 2) * 3]);
    }
  }
  std::uint8_t& at(int x, int y, int channel) { return capture.rgb[(y * 8 + x) * 3 + channel]; }
};

TEST(CaptureCheck, AComparedCaptureMustShowThePictureExactlyBetweenBlackBars) {
  struct Case {
    const char* what;
    std::function<void(PlacedPicture&)> change;
    int x, y;             // where the picture is looked for
    const char* failure;  // a part of the failure expected, or null
  };
  const auto noChange = [](PlacedPicture&) {};
  const std::vector<Case> cases = {
      {"the picture in its place", noChange, 2, 1, nullptr},
      {"one channel of the last pixel one step off", [](PlacedPicture& p) { ++p.at(5, 3, 2); }, 2,
       1, "1 pixels differ from the picture; first (5, 3)"},
      {"looked for one row too high", noChange, 2, 0, "differ"},
      {"a bar pixel all but black", [](PlacedPicture& p) { p.at(7, 4, 0) = 1; }, 2, 1,
       "1 pixels of the bars are not black; first (7, 4)"},
      {"the bar beside the picture lit", [](PlacedPicture& p) { p.at(1, 2, 1) = 200; }, 2, 1,
       "bars"},
      {"a picture reaching past the right edge", noChange, 5, 1, "does not fit"},
      {"a picture reaching past the bottom", noChange, 2, 3, "does not fit"},
      {"a place left of the capture", noChange, -1, 1, "does not fit"},
  };
  for (const Case& c : cases) {
    PlacedPicture placed;
    c.change(placed);
    const std::vector<std::string> failures =
        capture::compareWithPicture(placed.capture, placed.picture, c.x, c.y);
    std::string all;
    for (const std::string& f : failures) all += f + "; ";
    if (c.failure == nullptr) {
      EXPECT_TRUE(failures.empty()) << c.what << ": " << all;
    } else {
      EXPECT_NE(all.find(c.failure), std::string::npos) << c.what << ": " << all;
    }
  }
}

// A folder of its own for each test, removed afterwards.
class ScreenshotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/window_test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void put(const std::string& name, const std::string& content) const {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << content;
  }

  std::string folder_;
  const std::vector<std::uint8_t> bytes_ = {0x89, 'P', 'N', 'G', 1, 2, 3};
};

TEST_F(ScreenshotFile, FolderIsThePicturesFolderIfSetOtherwiseTheCurrentOne) {
  EXPECT_EQ(display::screenshotFolder(nullptr), ".");
  EXPECT_EQ(display::screenshotFolder(""), ".");
  EXPECT_EQ(display::screenshotFolder("/home/me/Pictures"), "/home/me/Pictures");
}

TEST_F(ScreenshotFile, TakesTheNextFreeNameAndLeavesEveryOtherFileAlone) {
  // Files of others under the first names, and a folder under one: none is touched.
  put("intro-0001.png", "theirs");
  put("intro-0003.png", "theirs too");
  ASSERT_EQ(::mkdir((folder_ + "/intro-0002.png").c_str(), 0755), 0);
  unsigned number = 1;
  EXPECT_EQ(display::writeNewScreenshot(folder_, bytes_, number), folder_ + "/intro-0004.png");
  EXPECT_EQ(number, 5U);
  EXPECT_EQ(display::writeNewScreenshot(folder_ + "/", bytes_, number),
            folder_ + "/intro-0005.png");
  EXPECT_EQ(read(folder_ + "/intro-0004.png"), std::string(bytes_.begin(), bytes_.end()));
  EXPECT_EQ(read(folder_ + "/intro-0001.png"), "theirs");
  EXPECT_EQ(read(folder_ + "/intro-0003.png"), "theirs too");
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/intro-0002.png"));
  // Past 9999 the numbers grow a digit.
  number = 9999;
  EXPECT_EQ(display::writeNewScreenshot(folder_, bytes_, number), folder_ + "/intro-9999.png");
  EXPECT_EQ(display::writeNewScreenshot(folder_, bytes_, number), folder_ + "/intro-10000.png");
}

TEST_F(ScreenshotFile, InTheCurrentFolderThePathIsTheNameAlone) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  unsigned number = 1;
  std::string path;
  EXPECT_NO_THROW(path = display::writeNewScreenshot(".", bytes_, number));
  std::filesystem::current_path(before);
  EXPECT_EQ(path, "intro-0001.png");
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/intro-0001.png"));
}

TEST_F(ScreenshotFile, AFailureNamesThePathAndTheReasonAndLeavesNoPart) {
  unsigned number = 1;
  try {
    display::writeNewScreenshot(folder_ + "/missing", bytes_, number);
    ADD_FAILURE() << "no error for a folder that does not exist";
  } catch (const display::ScreenshotError& error) {
    EXPECT_EQ(std::string(error.what()),
              folder_ + "/missing/intro-0001.png: No such file or directory");
  }
  // A write cut short (here by a file size limit, as a full disk would) removes the file.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    display::writeNewScreenshot(folder_, bytes_, number);
  } catch (const display::ScreenshotError& error) {
    message = error.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(message, folder_ + "/intro-0001.png: File too large");
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/intro-0001.png"));
}

}  // namespace
