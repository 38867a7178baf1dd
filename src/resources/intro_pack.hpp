#pragma once
// The intro pack: one file holding a Content (see docs/intro-pack.md for the format). A pack is
// untrusted input: readIntroPack accepts it only when every property the intro relies on holds,
// and otherwise names the section and the byte of the first fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resources/content.hpp"

namespace resources {

inline constexpr std::size_t MaxPackBytes = 1u << 20;
inline constexpr std::uint16_t PackVersion = 1;
// The palette entries a pack's logo has for its own colours; every other entry keeps the
// built-in palette, on which the glyph bands, the black entries 128 to 143 and the rest rely.
inline constexpr std::uint8_t LogoFirstOwnEntry = 146;
inline constexpr std::uint8_t LogoLastOwnEntry = 205;
// A logo's pixels are 0 (its background) or from 144 to 205, inside the colour swing's range.
inline constexpr std::uint8_t LogoFirstPixelValue = 144;

struct PackFault {
  std::string section;     // "header", or the section's tag such as "SCRL"
  std::size_t offset = 0;  // byte of the file at which the fault is
  std::string problem;     // plain words, no trailing full stop
  // "SCRL, byte 1234: character code 7 has no glyph (the font has 66)"
  std::string describe() const;
};

struct PackReading {
  std::optional<Content> content;  // set when the pack was accepted
  PackFault fault;                 // the first fault otherwise
};

PackReading readIntroPack(std::span<const std::uint8_t> bytes);

// The pack's bytes; the same Content always gives the same bytes, and reading them gives the
// Content back. Throws std::invalid_argument, with checkContent's fault, for a Content that
// the reader would refuse.
std::vector<std::uint8_t> writeIntroPack(const Content& content);

// A count as the pack's messages give it, its digits in threes: "1,048,576".
std::string withCommas(std::uintmax_t n);

// The reader's checks on a Content made some other way (the pack maker's, before it writes);
// offsets then count from the start of the section's data.
std::optional<PackFault> checkContent(const Content& content);

}  // namespace resources
