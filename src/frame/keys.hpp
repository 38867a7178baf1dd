#pragma once
// The keys and what they do, in one table: the intro acts on its keys through it, the window
// program's --help lists them from it, and the key help, the README's table of keys, the manual
// page and the page's key table and buttons are checked against it (the help when the program
// is compiled, the documents and the page by frame_test). The window's own keys are here too,
// since the documents list them with the intro's; the window acts on them itself, and they never
// reach the intro.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

enum class KeyEffect : std::uint8_t {
  // The intro's: the character codes of the row have it.
  ScrollSpeed,  // the first code up, the second down
  Hurry,
  NextMessage,
  DetailLevel,  // the level is the code's place in the row, 0 to 3
  EndRun,       // any code no other row has
  // The window's.
  FullScreen,
  Look,
  Pause,
  Screenshot,
};

struct KeyRow {
  KeyEffect effect;
  std::string_view codes;  // the character codes that have the effect; none for EndRun's row
  // Its words in the key help the intro prints at start, or empty where the help is silent.
  std::string_view help;
  // Its keys as the README's table of keys names them, `code` marked, and what they do in the
  // README's words, which --help and the page's key table use too.
  std::string_view readmeKeys;
  std::string_view meaning;
  // What the README's row adds to the meaning: where it says more, or whose key it is.
  std::string_view readmeMore;
  // Its item in the manual page's KEYS section, and the item's first line.
  std::string_view manualKeys;
  std::string_view manualEffect;

  constexpr bool windowKey() const { return effect >= KeyEffect::FullScreen; }
};

inline constexpr std::array<KeyRow, 9> Keys = {{
    {KeyEffect::ScrollSpeed, "+-", "+/- Change scroll speed", "`+` / `-`",
     "scroll speed up / down (0 to 14 pixels a frame)", "", "Cm + No and Cm \\-",
     "Scroll faster or slower, from 0 to 14 pixels a frame."},
    {KeyEffect::Hurry, " ", "[SPACE] Hurry scroll", "Space",
     "move the scroller on by one character", "", "Space",
     "Move the scroller on by one character."},
    {KeyEffect::NextMessage, "\r", "[ENTER] Next message", "Enter", "bring the next message early",
     "", "Enter", "Bring the next message early."},
    {KeyEffect::DetailLevel, "1234", "1-4 Set Detail Level", "`1` to `4`",
     "detail level: 1 no reflection and no colour swing, 2 plain reflection, 3 adds the colour "
     "swing, 4 tinted reflection with swing",
     "", "Cm 1 No to Cm 4",
     "Detail level: 1 no reflection and no colour swing, 2 plain reflection,"},
    {KeyEffect::EndRun, "", "", "any other key", "fade out and quit", "", "any other key",
     "Fade out and quit."},
    {KeyEffect::FullScreen, "", "", "Alt+Enter", "full screen on / off",
     ": the window's own key, not the intro's", "Alt+Enter", "Full screen on or off."},
    {KeyEffect::Look, "", "", "Alt+C", "sharp pixels / the VGA monitor's look",
     " (below): the window's own key too", "Alt+C",
     "Switch between the sharp pixels and the look of a VGA monitor"},
    {KeyEffect::Pause, "", "", "Pause",
     "freeze the picture; while frozen, show one more refresh; any other key goes on", " (below)",
     "Pause", "Freeze the picture and the intro; the title bar says"},
    {KeyEffect::Screenshot, "", "", "Print Screen, Ctrl+F5", "write the refresh shown as a PNG",
     " (below)", "Print Screen , Ctrl+F5", "Write the refresh shown as a PNG, as"},
}};

// The row's keys without the README's code marks: "+ / -", "1 to 4".
inline std::string plainKeys(const KeyRow& row) {
  std::string keys;
  for (const char c : row.readmeKeys) {
    if (c != '`') keys += c;
  }
  return keys;
}

// An intro key's effect, and the code's place in its row.
struct IntroKey {
  KeyEffect effect;
  std::size_t place;
};

// What the intro does with a key it reads; nullopt for a key without a meaning, which ends the
// run.
constexpr std::optional<IntroKey> introKey(std::uint8_t code) {
  for (const KeyRow& row : Keys) {
    if (row.windowKey()) continue;
    for (std::size_t i = 0; i < row.codes.size(); ++i) {
      if (static_cast<std::uint8_t>(row.codes[i]) == code) return IntroKey{row.effect, i};
    }
  }
  return std::nullopt;
}

constexpr bool keyEndsRun(std::uint8_t code) {
  return !introKey(code).has_value();
}

namespace detail {

constexpr std::size_t codeCount(KeyEffect effect) {
  for (const KeyRow& row : Keys) {
    if (row.effect == effect) return row.codes.size();
  }
  return 0;
}

// Every effect has one row, in the order of KeyEffect; a code has one meaning; the window's keys
// and the run's end name no code.
constexpr bool keysWellFormed() {
  for (std::size_t i = 0; i < Keys.size(); ++i) {
    if (Keys[i].effect != static_cast<KeyEffect>(i)) return false;
    if ((Keys[i].windowKey() || Keys[i].effect == KeyEffect::EndRun) != Keys[i].codes.empty()) {
      return false;
    }
    for (std::size_t c = 0; c < Keys[i].codes.size(); ++c) {
      const IntroKey key = *introKey(static_cast<std::uint8_t>(Keys[i].codes[c]));
      if (key.effect != Keys[i].effect || key.place != c) return false;
    }
  }
  return codeCount(KeyEffect::ScrollSpeed) == 2 && codeCount(KeyEffect::DetailLevel) == 4;
}
static_assert(keysWellFormed());

}  // namespace detail

}  // namespace frame
