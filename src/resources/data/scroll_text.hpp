#pragma once
// The scroller's message. Small letters show as highlighted capitals; the leading spaces are
// the gap between the end of the text and its beginning when the line wraps.

#include <array>
#include <cstdint>
#include <string_view>

namespace resources {
namespace detail {

constexpr std::string_view ScrollTextSource =
    "                      "
    "WELCOME TO horizon, A LITTLE INTRO BY VYX!   "
    "GRAB A DRINK, SIT BACK AND WATCH THESE LETTERS RIDE THEIR OWN PRIVATE OCEAN...   "
    "EACH ONE SITS ON A wave OF DEPTH THAT ROLLS ALONG THE LINE: NEAR ONES GROW TALL, "
    "FAR ONES SINK BELOW THE BASE LINE, AND THE FLOOR IS SO NICELY POLISHED THAT THEY ALL "
    "ADMIRE THEIR REFLECTION.   UP ABOVE, THE LOGO ROSE OUT OF THE DARK, THE PANEL KNOWS "
    "EIGHT WAYS TO CHANGE ITS MIND, AND THE COLOURS SWING LIKE A PENDULUM.   "
    "TRY THE KEYS: + AND - CHANGE THE SPEED, SPACE SKIPS A LETTER, NUMBER KEYS PICK THE "
    "DETAIL.   "
    "WHY DID THE PIXEL LEAVE THE PALETTE? IT WANTED TO SEE OTHER COLOURS...   "
    "KNOWN BUGS: 0. NO BYTES WERE HARMED IN THE MAKING.   thank you FOR WATCHING, FRIENDS!!";

constexpr std::size_t LeadingSpaces = 22;
// Glyphs in the built-in font; the scroller does not test the index, so the text must.
constexpr unsigned BuiltinGlyphCount = 66;

constexpr bool isAllowedScrollCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '3')) return true;
  return std::string_view(" .,!?'\"-:;()/+").find(c) != std::string_view::npos;
}

// The scroller draws a small letter with its capital's glyph.
constexpr unsigned foldedGlyphIndex(char c) {
  auto code = static_cast<unsigned char>(c);
  if (code >= 0x61) code = static_cast<unsigned char>(code - 0x20);
  return code - 0x20u;
}

constexpr bool scrollTextIsDrawable(std::string_view text) {
  for (const char c : text) {
    if (!isAllowedScrollCharacter(c) || foldedGlyphIndex(c) >= BuiltinGlyphCount) return false;
  }
  return true;
}

static_assert(ScrollTextSource.size() == 722);
static_assert(ScrollTextSource.find_first_not_of(' ') == LeadingSpaces);
static_assert(ScrollTextSource.back() != ' ');
static_assert(scrollTextIsDrawable(ScrollTextSource));

template <std::size_t N>
constexpr std::array<std::uint8_t, N + 1> terminated(std::string_view text) {
  std::array<std::uint8_t, N + 1> bytes{};
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
  return bytes;
}

}  // namespace detail

// `ScrollText` with its terminating 0.
inline constexpr auto ScrollText =
    detail::terminated<detail::ScrollTextSource.size()>(detail::ScrollTextSource);

}  // namespace resources
