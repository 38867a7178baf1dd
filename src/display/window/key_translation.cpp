#include "display/window/key_translation.hpp"

#include <array>

namespace display {
namespace {

struct KeyCode {
  SDL_Keycode key;
  std::uint8_t code;
};

// Keys that print nothing, so no text input follows them.
constexpr std::array<KeyCode, 43> NonPrintingKeys = {{
    {SDLK_RETURN, 0x0D},    {SDLK_RETURN2, 0x0D}, {SDLK_KP_ENTER, 0x0D}, {SDLK_ESCAPE, 0x1B},
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},     {SDLK_F1, 0},          {SDLK_F2, 0},
    {SDLK_F3, 0},           {SDLK_F4, 0},         {SDLK_F5, 0},          {SDLK_F6, 0},
    {SDLK_F7, 0},           {SDLK_F8, 0},         {SDLK_F9, 0},          {SDLK_F10, 0},
    {SDLK_F11, 0},          {SDLK_F12, 0},        {SDLK_F13, 0},         {SDLK_F14, 0},
    {SDLK_F15, 0},          {SDLK_F16, 0},        {SDLK_F17, 0},         {SDLK_F18, 0},
    {SDLK_F19, 0},          {SDLK_F20, 0},        {SDLK_F21, 0},         {SDLK_F22, 0},
    {SDLK_F23, 0},          {SDLK_F24, 0},        {SDLK_UP, 0},          {SDLK_DOWN, 0},
    {SDLK_LEFT, 0},         {SDLK_RIGHT, 0},      {SDLK_HOME, 0},        {SDLK_END, 0},
    {SDLK_PAGEUP, 0},       {SDLK_PAGEDOWN, 0},   {SDLK_INSERT, 0},      {SDLK_DELETE, 0},
    {SDLK_APPLICATION, 0},  {SDLK_CLEAR, 0},      {SDLK_KP_CLEAR, 0},
}};

// Without Num Lock the keypad's digits and point are its cursor keys, which print nothing;
// Shift makes them digits again, and their text follows.
constexpr std::array<SDL_Keycode, 11> KeypadCursorKeys = {
    SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,     SDLK_KP_5,
    SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9, SDLK_KP_PERIOD};

constexpr std::array<SDL_Keycode, 12> ModifierKeys = {
    SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL,    SDLK_LALT,         SDLK_RALT,
    SDLK_LGUI,   SDLK_RGUI,   SDLK_MODE,  SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK};

bool isEnter(SDL_Keycode key) {
  return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

}  // namespace

KeyPress translateKeyDown(SDL_Keycode key, std::uint16_t modifiers, bool repeat) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  if (alt && isEnter(key)) {
    // Held down it would flicker between the modes; it never becomes a keystroke either way.
    return repeat ? KeyPress{} : KeyPress{KeyPress::Kind::ToggleFullScreen, 0};
  }
  if (alt && !ctrl && key == SDLK_c) {
    return repeat ? KeyPress{} : KeyPress{KeyPress::Kind::ToggleLook, 0};
  }
  // The machine's firmware kept these two for itself; a held one acts once.
  if (key == SDLK_PAUSE) return repeat ? KeyPress{} : KeyPress{KeyPress::Kind::Pause, 0};
  if (key == SDLK_PRINTSCREEN || (ctrl && !alt && key == SDLK_F5)) {
    return repeat ? KeyPress{} : KeyPress{KeyPress::Kind::Screenshot, 0};
  }
  for (const KeyCode& entry : NonPrintingKeys) {
    if (entry.key == key) return {KeyPress::Kind::Character, entry.code};
  }
  if ((modifiers & (KMOD_NUM | KMOD_SHIFT)) == 0) {
    for (SDL_Keycode cursorKey : KeypadCursorKeys) {
      if (cursorKey == key) return {KeyPress::Kind::Character, 0};
    }
  }
  // Ctrl with a letter prints nothing; the BIOS gives the control code, 1 for A to 26 for Z.
  // (Ctrl with Alt is AltGr on some systems, where text input follows.)
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    return {KeyPress::Kind::Character, static_cast<std::uint8_t>(key - SDLK_a + 1)};
  }
  return {};
}

bool isModifierKey(SDL_Keycode key) {
  for (SDL_Keycode modifier : ModifierKeys) {
    if (modifier == key) return true;
  }
  return false;
}

std::vector<std::uint8_t> translateTextInput(std::string_view utf8) {
  std::vector<std::uint8_t> codes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) {
      // Control characters are keys that print nothing; their key presses carry them.
      if (lead >= 0x20 && lead < 0x7F) codes.push_back(lead);
      ++i;
      continue;
    }
    // One character beyond ASCII: skip its continuation bytes.
    ++i;
    while (i < utf8.size() && (static_cast<std::uint8_t>(utf8[i]) & 0xC0) == 0x80) ++i;
    codes.push_back(0);
  }
  return codes;
}

}  // namespace display
