#pragma once
// The message panel's lines and the `MessageTable` that shows them in turn. A `MessageLine` is
// its start column x, then text bytes (1 and a value: a new `ColourOffset`; 32 to 97: a
// character), then a terminating 0. The lines are built here from colour runs and checked
// against the row they must fit when the program is compiled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "resources/screen_layout.hpp"

namespace resources {

inline constexpr std::uint8_t ColourCode = 1;
inline constexpr std::size_t MessageLineCount = 22;
inline constexpr std::size_t MessageEntryCount = 27;

namespace detail {

struct ColourRun {
  std::uint8_t colourOffset;
  std::string_view text;
};

inline constexpr std::size_t MaxColourRuns = 9;

struct LineSource {
  std::uint8_t x = 0;
  std::array<ColourRun, MaxColourRuns> runs{};
  std::size_t runCount = 0;
};

constexpr LineSource line(std::uint8_t x, std::initializer_list<ColourRun> runs) {
  LineSource l{x, {}, 0};
  for (const ColourRun& run : runs) l.runs[l.runCount++] = run;
  return l;
}

// "@" is a shaded ball, "*" a sparkle, "$" four balls.
inline constexpr std::array<LineSource, MessageLineCount> LineSources = {
    line(92, {{32, "@ V Y X @"}}),
    line(92, {{136, "P"},
              {128, "R"},
              {136, "E"},
              {128, "S"},
              {136, "E"},
              {128, "N"},
              {136, "T"},
              {128, "S"},
              {136, ":"}}),
    line(77, {{48, "-"}, {32, " HORIZON"}, {48, " -"}}),
    line(25, {{0, "CODED "}, {24, "BY @"}, {8, "QUARVEL"}, {24, "@"}}),
    line(32, {{40, "@ "},
              {32, "*"},
              {40, " @"},
              {32, " *"},
              {40, " @"},
              {32, " *"},
              {40, " @ "},
              {32, "* "},
              {40, "@"}}),
    line(10, {{32, "CURRENT MEMBERS ARE:"}}),
    line(10, {{32, "QUARVEL "}, {40, "@"}, {48, " MAIN CODER"}}),
    line(85, {{48, "AND ARTIST"}}),
    line(17, {{40, "SIR BLOOP"}, {32, " @"}, {48, " ARTIST?"}}),
    line(32, {{48, "WOBBLOX "}, {32, "*"}, {40, " PERHAPS"}}),
    line(47, {{40, "ALSO AN ARTIST?"}}),
    line(2, {{32, "OR EVEN THE MUSICIAN?"}}),
    line(17, {{48, "$ UNTIL NEXT TIME $"}}),
    line(10, {{128, "OPTIMIST:"}, {8, " HALF FULL!"}}),
    line(17, {{32, "PESSIMIST: IT LEAKS"}}),
    line(70, {{48, "CODER: WHY'S"}}),
    line(70, {{40, "THE GLASS 2X"}}),
    line(85, {{32, "TOO LARGE?"}}),
    line(32, {{128, "*"}, {136, "@"}, {8, " BYE FOR NOW"}, {136, " @"}, {128, "*"}}),
    line(137, {{128, " "}}),  // blank
    line(70, {{32, "IT'S OVER..."}}),
    line(100, {{40, "GO AWAY"}, {128, "!"}}),
};

inline constexpr std::size_t BlankLine = 19;

// Which line each entry shows; the blank line and the last two lines come back.
inline constexpr std::array<std::uint8_t, MessageEntryCount> EntryLines = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
    14, 15, 16, 17, 18, 19, 19, 20, 21, 19, 19, 21, 3};

constexpr std::size_t lineBytes(const LineSource& l) {
  std::size_t bytes = 2;  // x and the terminator
  for (std::size_t i = 0; i < l.runCount; ++i) bytes += 2 + l.runs[i].text.size();
  return bytes;
}

constexpr std::size_t poolBytes() {
  std::size_t bytes = 0;
  for (const LineSource& l : LineSources) bytes += lineBytes(l);
  return bytes;
}

constexpr std::array<std::uint8_t, poolBytes()> packLines() {
  std::array<std::uint8_t, poolBytes()> bytes{};
  std::size_t at = 0;
  for (const LineSource& l : LineSources) {
    bytes[at++] = l.x;
    for (std::size_t i = 0; i < l.runCount; ++i) {
      bytes[at++] = ColourCode;
      bytes[at++] = l.runs[i].colourOffset;
      for (char c : l.runs[i].text) bytes[at++] = static_cast<std::uint8_t>(c);
    }
    bytes[at++] = 0;
  }
  return bytes;
}

constexpr std::array<std::uint16_t, MessageLineCount> lineOffsets() {
  std::array<std::uint16_t, MessageLineCount> offsets{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < MessageLineCount; ++i) {
    offsets[i] = static_cast<std::uint16_t>(at);
    at += lineBytes(LineSources[i]);
  }
  return offsets;
}

}  // namespace detail

// The 22 `MessageLine`s, one after another.
inline constexpr auto MessageLines = detail::packLines();
inline constexpr auto MessageLineOffsets = detail::lineOffsets();

namespace detail {

constexpr std::array<const std::uint8_t*, MessageEntryCount> makeMessageTable() {
  std::array<const std::uint8_t*, MessageEntryCount> table{};
  for (std::size_t e = 0; e < MessageEntryCount; ++e) {
    table[e] = MessageLines.data() + MessageLineOffsets[EntryLines[e]];
  }
  return table;
}

}  // namespace detail

// Entry e points at the first byte (x) of the line it shows.
inline constexpr auto MessageTable = detail::makeMessageTable();

namespace detail {

inline constexpr std::size_t BuiltinGlyphWidth = 15;
inline constexpr std::size_t RowWidth = PanelWidth;

// Characters up to the last one that is not a space; the blank line counts its one space.
constexpr std::size_t characterCount(const LineSource& l) {
  std::size_t count = 0;
  std::size_t visible = 0;
  for (std::size_t i = 0; i < l.runCount; ++i) {
    for (char c : l.runs[i].text) {
      ++count;
      if (c != ' ') visible = count;
    }
  }
  return visible == 0 ? count : visible;
}

// Every line draws only the shaded glyphs 33 to 93 and spaces, keeps no trailing space (but
// the blank line) and stands centred in its row: x = (320 - 15 n) / 2, so it also fits,
// x + 15 n <= 320. The blank line is one space at 137, where three characters would centre.
constexpr bool linesFit() {
  for (std::size_t i = 0; i < MessageLineCount; ++i) {
    const LineSource& l = LineSources[i];
    for (std::size_t r = 0; r < l.runCount; ++r) {
      if (l.runs[r].text.empty()) return false;
      for (char c : l.runs[r].text) {
        if (c < ' ' || c > ']') return false;
      }
    }
    const std::size_t n = characterCount(l);
    if (l.x + n * BuiltinGlyphWidth > RowWidth) return false;
    if (i == BlankLine) {
      if (n != 1 || l.x != 137 || l.runs[0].text != " ") return false;
    } else if (l.x != (RowWidth - n * BuiltinGlyphWidth) / 2 ||
               l.runs[l.runCount - 1].text.back() == ' ') {
      return false;
    }
  }
  return true;
}

}  // namespace detail

static_assert(detail::linesFit(), "a message line breaks the fit rule or is off centre");

}  // namespace resources
