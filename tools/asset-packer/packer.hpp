#pragma once
// Checking and encoding of the intro's art sources: the glyph grids, the logo picture and the
// palette, packed into the resource block that the intro carries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/screen_layout.hpp"

namespace packer {

inline constexpr std::size_t GlyphWidth = 15;
inline constexpr std::size_t GlyphHeight = 19;
inline constexpr std::size_t GlyphCount = 66;
inline constexpr std::size_t GlyphBytes = GlyphWidth * GlyphHeight;
inline constexpr std::size_t LogoWidth = resources::LogoWidth;
inline constexpr std::size_t LogoHeight = resources::LogoHeight;
inline constexpr std::uint8_t Escape = 0xFE;
inline constexpr std::uint8_t LogoFirstValue = 146;
inline constexpr std::uint8_t LogoLastValue = 205;

// Where in a source a fault is: the file as messages name it, and its line and column as an
// editor counts them, 0 where the fault is the whole file's or the whole line's.
struct Place {
  std::string file;
  std::size_t line = 0;
  std::size_t column = 0;

  Place atColumn(std::size_t c) const { return {file, line, c}; }
  // "font.txt", "font.txt:12" or "font.txt:12:3"
  std::string shown() const {
    std::string text = file;
    if (line != 0) text += ":" + std::to_string(line);
    if (column != 0) text += ":" + std::to_string(column);
    return text;
  }
};

// A source that breaks a rule. The message is complete: it names the file and the line or the
// pixel ("font.txt:123: glyph 65 A, row 4, column 6: ..."), or the palette entry. One made with
// its place keeps it apart from the problem, for those who show the two apart.
class PackError : public std::runtime_error {
 public:
  explicit PackError(const std::string& message) : std::runtime_error(message), problem_(message) {}
  PackError(Place place, const std::string& problem)
      : std::runtime_error(place.shown() + ": " + problem),
        place_(std::move(place)),
        problem_(problem) {}

  const Place& place() const { return place_; }  // empty where made from a message alone
  const std::string& problem() const { return problem_; }

 private:
  Place place_;
  std::string problem_;
};

using Glyph = std::array<std::uint8_t, GlyphBytes>;
using Font = std::array<Glyph, GlyphCount>;
using Palette = std::array<std::uint8_t, 768>;

// The glyphs as read from their source, with what the messages need to point into it.
struct FontSource {
  std::string name;
  Font glyphs{};
  std::array<std::size_t, GlyphCount> headerLines{};  // 1-based, as an editor counts
  std::size_t count = GlyphCount;                     // glyphs read; the rest stay blank
};

struct Image {
  std::string source;  // the file, for messages
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> pixels;   // row-major, one byte a pixel
  std::vector<std::uint8_t> colours;  // the file's palette: 8-bit red, green, blue per entry
};

// Reads the glyph grids: per glyph a line "glyph CODE CHAR [+BASE]" followed by 19 rows of 15
// characters, '.' for 0 and a digit d for BASE + d. Blank lines and lines starting with '#'
// between glyphs are comments. The space's header may end at its code, since editors drop
// trailing blanks. sourceName prefixes the messages. The file must hold fewestGlyphs glyphs or
// more (the resource block all 66; an intro pack's font may stop earlier).
FontSource parseFont(std::string_view text, std::string_view sourceName,
                     std::size_t fewestGlyphs = GlyphCount);

// The rules that the scroller and the message panel rely on, for every glyph read.
void checkFont(const FontSource& font);

// The glyphs as parseFont reads them, after `comment` (lines that begin with "# "). A glyph
// whose values do not fit one base and the ten digits after it cannot be written: PackError.
std::string fontText(const FontSource& font, std::string_view comment);

// The logo's size, background 0 and the orange ramp 146 to 205 only.
void checkLogo(const Image& logo);

// The palette laid out for the glyph bands, the colour swing and the logo ramp.
Palette builtinPalette();
void checkPalette(const Palette& palette);

// The packed palette is the built-in one, so the logo's own palette must show exactly its
// colours (each 6-bit component widened to 8 bits as the art export does): a recoloured PNG is
// refused rather than packed with the built-in colours unnoticed.
void checkLogoColours(const Image& logo, const Palette& palette);

// Run-length encoding: every stretch of four or more equal pixels, across row ends, becomes runs
// of at most 256 pixels; shorter stretches are literals. Refuses a pixel of the escape value that
// cannot be stored.
std::vector<std::uint8_t> encodePixels(std::span<const std::uint8_t> pixels,
                                       std::uint8_t escape = Escape);

struct RunStats {
  std::size_t runs = 0;
  std::size_t runsCrossingRowEnd = 0;
  std::size_t pixels = 0;
};
RunStats countRuns(std::span<const std::uint8_t> data, std::size_t width,
                   std::uint8_t escape = Escape);

// Font header and glyphs, picture header, palette and encoded pixel data, after every check.
std::vector<std::uint8_t> buildBlock(const FontSource& font, const Palette& palette,
                                     const Image& logo);

// The block as a C++ translation unit defining resources::builtinResourceBlock().
std::string blockAsCpp(std::span<const std::uint8_t> block);

}  // namespace packer
