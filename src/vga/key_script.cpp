/*
 * Turns a script of tokens separated by blanks into scheduled keys, in one pass. The parser cuts
 * out each token, reads the number before its first colon and has keyCode resolve the rest, as a
 * character or through the name table. The first token that fails throws, so a partial list is
 * never returned.
 */
#include "vga/key_script.hpp"

#include <array>
#include <charconv>

namespace vga {
namespace {

struct NamedKey {
  std::string_view name;
  std::uint8_t code;
};

constexpr std::array<NamedKey, 23> NamedKeys = {{
    {"Space", 0x20}, {"Enter", 0x0D}, {"Esc", 0x1B}, {"Tab", 0x09}, {"Backspace", 0x08}, {"F1", 0},
    {"F2", 0},       {"F3", 0},       {"F4", 0},     {"F5", 0},     {"F6", 0},           {"F7", 0},
    {"F8", 0},       {"F9", 0},       {"F10", 0},    {"F11", 0},    {"F12", 0},          {"Up", 0},
    {"Down", 0},     {"Left", 0},     {"Right", 0},  {"Home", 0},   {"End", 0},
}};

}  // namespace

std::optional<std::uint8_t> keyCode(std::string_view name) {
  // A space separates tokens, so it can only be typed by name.
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
    return static_cast<std::uint8_t>(name[0]);
  }
  for (const NamedKey& key : NamedKeys) {
    // The match is exact, case included. A code of 0 is a valid result: test the optional, not the
    // code.
    if (key.name == name) return key.code;
  }
  return std::nullopt;
}

std::vector<ScheduledKey> parseKeyScript(std::string_view script) {
  std::vector<ScheduledKey> keys;
  std::size_t pos = 0;
  while (pos < script.size()) {
    if (script[pos] == ' ' || script[pos] == '\t' || script[pos] == '\n') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < script.size() && script[end] != ' ' && script[end] != '\t' &&
           script[end] != '\n') {
      ++end;
    }
    const std::string_view token = script.substr(pos, end - pos);
    pos = end;
    // Only the first colon splits, so "5::" types a colon after refresh 5.
    const std::size_t colon = token.find(':');
    std::uint64_t refresh = 0;
    bool ok = colon != std::string_view::npos && colon > 0;
    if (ok) {
      const auto [ptr, ec] = std::from_chars(token.data(), token.data() + colon, refresh);
      // from_chars stops quietly at a non-digit: "6x:a" reads 6 and is refused only by the pointer
      // test.
      ok = ec == std::errc{} && ptr == token.data() + colon;
    }
    const std::optional<std::uint8_t> code = ok ? keyCode(token.substr(colon + 1)) : std::nullopt;
    if (!code) {
      throw KeyScriptError("bad key script token \"" + std::string(token) +
                           "\": expected R:KEY with R a refresh number and KEY a printable "
                           "character or one of Space, Enter, Esc, Tab, Backspace, F1-F12, Up, "
                           "Down, Left, Right, Home, End");
    }
    keys.push_back({refresh, *code});
  }
  return keys;
}

}  // namespace vga
