#pragma once
// SDL's keyboard events as the BIOS reports keystrokes: one character code each. Printable
// characters come from text input, so they follow the person's layout and the keypad's
// digits and signs count as the characters they print; key presses give the codes of the
// keys that print nothing.

#include <SDL_keycode.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace display {

struct KeyPress {
  enum class Kind : std::uint8_t {
    None,              // no keystroke: a modifier, or a key whose character comes as text
    Character,         // a keystroke with character code `code`
    ToggleFullScreen,  // Alt+Enter, the display's own key
    ToggleLook,        // Alt+C: sharp pixels or the monitor's look; its "c" is not typed
    Pause,             // Pause: freeze the display, or while frozen show one more refresh
    Screenshot,        // Print Screen or Ctrl+F5: the refresh shown, as a PNG
  };
  Kind kind = Kind::None;
  std::uint8_t code = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// A key press or, with `repeat`, its typematic repeat. `modifiers` is SDL's KMOD_ mask.
KeyPress translateKeyDown(SDL_Keycode key, std::uint16_t modifiers, bool repeat);

// Shift, Ctrl, Alt, the system keys and the locks: held with other keys, so they end no pause,
// as on the machine, whose keyboard firmware ended a pause only with another key.
bool isModifierKey(SDL_Keycode key);

// The character codes of one text input event, in order: printable ASCII as itself, any other
// printed character 0, as the BIOS gives for keys it has no character for.
std::vector<std::uint8_t> translateTextInput(std::string_view utf8);

}  // namespace display
