/*
 * Turns a text font, a fixed palette and an indexed logo picture into one byte block, and that
 * block into C++ source. parseFont checks only the syntax of the glyph text and records header
 * lines; checkFont later uses those lines to point at drawing mistakes. buildBlock is where the
 * parts meet: it runs the font, palette and logo checks first, then appends the font, the picture
 * header, the palette and the run-length encoded pixels in a fixed order. The functions share no
 * mutable state, and a broken rule is reported by throwing PackError.
 */
#include "packer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "resources/resource_block.hpp"
#include "source_text.hpp"

namespace packer {
namespace {

// The glyph as its header names it; the space's character would be invisible.
std::string glyphName(std::size_t index) {
  // Glyph indices start at the space, code 32, so index 33 gives "glyph 65 A" and index 0 gives
  // "glyph 32 (space)".
  const char c = static_cast<char>(32 + index);
  return "glyph " + std::to_string(32 + index) +
         (c == ' ' ? std::string(" (space)") : " " + std::string(1, c));
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trimRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Plain decimal digits only; nothing when the text is anything else or out of range.
std::optional<std::size_t> number(std::string_view text) {
  std::size_t value = 0;
  // This test turns away empty text and signs. from_chars then still has to catch digits too large
  // for size_t, which also come back as nullopt.
  if (!allDigits(text)) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Capitals and digits are enough here: the 66 codes run from 32 to 97, and the one lowercase
// letter, 'a' at index 65, counts as a picture glyph in checkFont.
bool isLetterOrDigit(std::size_t index) {
  const char c = static_cast<char>(32 + index);
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Among the shaded glyphs only '"', '%' and '\'' may reach into row 0.
bool mayUseRowZero(std::size_t index) {
  const char c = static_cast<char>(32 + index);
  return c == '"' || c == '%' || c == '\'';
}

// Index 62 is code 94, so the last four glyphs, codes 94 to 97, are pictures. Their ten values 144
// to 153 fit one base and the digits 0 to 9 in the font text.
constexpr std::size_t FirstPictureGlyph = 62;
constexpr std::uint8_t PictureGlyphFirstValue = 144;
constexpr std::uint8_t PictureGlyphLastValue = 153;

struct Colour {
  int r, g, b;
};

Colour entry(const Palette& p, std::size_t i) {
  return {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
}

// Narrows each component to a byte without a range check, so callers must pass 0 to 255;
// checkPalette enforces the tighter limit of 63.
void setEntry(Palette& p, std::size_t i, Colour c) {
  p[i * 3] = static_cast<std::uint8_t>(c.r);
  p[i * 3 + 1] = static_cast<std::uint8_t>(c.g);
  p[i * 3 + 2] = static_cast<std::uint8_t>(c.b);
}

// A ramp from `from` to `to` in `steps` entries; a channel with a larger exponent falls away
// sooner, which turns yellow into orange and red on the way down rather than into brown.
void setRamp(Palette& p, std::size_t first, std::size_t steps, Colour from, Colour to,
             std::array<double, 3> exponents) {
  for (std::size_t k = 0; k < steps; ++k) {
    // steps must be at least 2, or this divides by zero. t is exactly 0 at the first entry and 1
    // at the last, so both ends come out as `from` and `to` whatever the exponents are, which the
    // exact end checks in checkPalette depend on.
    const double t = static_cast<double>(k) / static_cast<double>(steps - 1);
    auto channel = [&](int a, int b, double e) {
      // For the ramp from (60, 52, 27) to (19, 0, 0) with exponents 1.0, 1.7 and 2.4, the middle
      // entry has t = 0.5 and becomes (40, 16, 5); a straight line would give about (40, 26, 14).
      return static_cast<int>(std::lround(b + (a - b) * std::pow(1.0 - t, e)));
    };
    setEntry(p, first + k,
             {channel(from.r, to.r, exponents[0]), channel(from.g, to.g, exponents[1]),
              channel(from.b, to.b, exponents[2])});
  }
}

std::string describe(Colour c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

[[noreturn]] void paletteError(std::size_t i, Colour have, const std::string& rule) {
  throw PackError("palette entry " + std::to_string(i) + " is " + describe(have) + ": " + rule);
}

void expectEntry(const Palette& p, std::size_t i, Colour want, const std::string& role) {
  const Colour have = entry(p, i);
  if (have.r != want.r || have.g != want.g || have.b != want.b) {
    paletteError(i, have, role + " must be " + describe(want));
  }
}

// Compares each entry with the one before it: no channel may rise and the sum of the three must
// fall, so two equal neighbours are refused as well. Entry `first` itself is only a reference and
// needs its own check.
void expectDarkening(const Palette& p, std::size_t first, std::size_t last) {
  for (std::size_t i = first + 1; i <= last; ++i) {
    const Colour a = entry(p, i - 1);
    const Colour b = entry(p, i);
    if (b.r > a.r || b.g > a.g || b.b > a.b || b.r + b.g + b.b >= a.r + a.g + a.b) {
      paletteError(i, b, "the ramp from entry " + std::to_string(first) + " must darken");
    }
  }
}

}  // namespace

FontSource parseFont(std::string_view text, std::string_view sourceName, std::size_t fewestGlyphs) {
  FontSource font;
  font.name = sourceName;
  std::size_t lineNumber = 0;
  std::size_t glyphs = 0;
  // A full count means "between glyphs", so the first line is read as a comment, a blank or a
  // header. Each header sets this to 0, and the next 19 lines are then taken as pixel rows.
  std::size_t rows = GlyphHeight;  // rows read of the current glyph
  std::size_t base = 0;
  // Captures lineNumber by reference, so a message names the line being read at the time of the
  // call. An empty text never advances the counter, hence the minimum of 1.
  auto fail = [&](const std::string& message) -> void {
    throw PackError(font.name + ":" + std::to_string(std::max<std::size_t>(lineNumber, 1)) + ": " +
                    message);
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Without a final newline the remainder is the last line and the loop ends after it. A newline
    // at the very end does not produce an extra empty line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    // Tested before comments and blank lines are skipped, so inside a grid a blank line or one
    // starting with '#' is an error. That keeps the 19 rows directly below their header, which
    // checkFont needs to compute line numbers. glyphs is at least 1 here because only a header
    // resets rows.
    if (rows < GlyphHeight) {
      const std::size_t index = glyphs - 1;
      const std::string_view row = trimRight(line);
      const std::string at = glyphName(index) + ", row " + std::to_string(rows);
      if (row.size() != GlyphWidth) {
        fail(at + ": " + std::to_string(row.size()) + " pixels, must be " +
             std::to_string(GlyphWidth));
      }
      for (std::size_t col = 0; col < GlyphWidth; ++col) {
        const char c = row[col];
        std::size_t value = 0;
        if (c >= '0' && c <= '9') {
          // A digit counts from the base, so with +144 the digit 0 stores 144 while '.' stores 0.
          // Without a base, '0' and '.' both store 0.
          value = base + static_cast<std::size_t>(c - '0');
        } else if (c != '.') {
          fail(at + ", column " + std::to_string(col) + ": " + quoted(std::string_view(&c, 1)) +
               " is neither '.' nor a digit");
        }
        font.glyphs[index][rows * GlyphWidth + col] = static_cast<std::uint8_t>(value);
      }
      ++rows;
      continue;
    }
    // The blank test must come first: it guarantees that line is not empty when front() is called.
    if (trimRight(line).empty() || line.front() == '#') continue;

    // "glyph CODE CHAR [+BASE]"
    if (!line.starts_with("glyph ")) {
      fail("expected \"glyph CODE CHAR\", found " + quoted(line));
    }
    std::string_view rest = line.substr(6);
    const std::string_view codeText = rest.substr(0, rest.find(' '));
    rest.remove_prefix(codeText.size());
    // Has to precede the writes to headerLines and glyphs, which hold GlyphCount elements; a 67th
    // header stops here.
    if (glyphs == GlyphCount) fail("more than " + std::to_string(GlyphCount) + " glyphs");
    const std::size_t code = 32 + glyphs;
    if (!allDigits(codeText)) fail("glyph code " + quoted(codeText) + " is not a number");
    // Codes must rise by one from 32, so a skipped or repeated glyph is caught at its header. A
    // number too large for size_t gives nullopt, which differs from every code and is reported
    // here too.
    if (number(codeText) != code) {
      fail("glyph code " + std::string(codeText) + " out of order, expected " +
           std::to_string(code));
    }
    // An editor that drops trailing blanks leaves the space's header without its character.
    char character = ' ';
    // rest begins with the blank after the code, so the character is rest[1]. It is taken by
    // position rather than by trimming, because for glyph 32 the character is itself a blank.
    if (rest.size() >= 2) {
      character = rest[1];
      rest.remove_prefix(2);
    } else if (code == 32) {
      rest = {};
    } else {
      fail("glyph " + std::string(codeText) + ": the character is missing");
    }
    const std::string written = "glyph " + std::string(codeText) + " " + shown(character);
    // Whatever follows the character must be set off by a blank or tab, so "glyph 65 AB" is
    // refused here instead of having its "B" read as a base field.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
      fail(written + ": one character must follow the code, found " +
           quoted(trim(line.substr(6 + codeText.size()))));
    }
    if (character != static_cast<char>(code)) {
      fail(written + ": code " + std::to_string(code) + " is the character " +
           std::string(1, static_cast<char>(code)));
    }
    // Reset for each header, so a glyph without a base field does not inherit the one of the glyph
    // before it.
    base = 0;
    if (const std::string_view field = trim(rest); !field.empty()) {
      const std::optional<std::size_t> value =
          field.front() == '+' ? number(field.substr(1)) : std::nullopt;
      // The highest digit adds 9, and 246 + 9 = 255 is the largest value a pixel byte holds. A
      // lone "+" or a field without the plus sign yields no value and is refused as well.
      if (!value || *value > 246) {
        fail(glyphName(glyphs) + ": base " + quoted(field) +
             " must be + and a number from 0 to 246");
      }
      base = *value;
    }
    font.headerLines[glyphs] = lineNumber;
    ++glyphs;
    // Switches the loop to pixel rows; glyphs already counts this glyph, so the row branch finds
    // it at glyphs - 1.
    rows = 0;
  }
  // Only the end of the text can leave a grid short, since every line inside one is either
  // accepted as a row or refused.
  if (rows < GlyphHeight) {
    fail(glyphName(glyphs - 1) + ": the file ends after " + std::to_string(rows) + " of its " +
         std::to_string(GlyphHeight) + " rows");
  }
  if (glyphs < fewestGlyphs) {
    fail("the file ends after " + std::to_string(glyphs) + " glyphs, there must be " +
         (fewestGlyphs == GlyphCount ? "" : "at least ") + std::to_string(fewestGlyphs));
  }
  font.count = glyphs;
  return font;
}

void checkFont(const FontSource& font) {
  for (std::size_t index = 0; index < font.count && index < GlyphCount; ++index) {
    const Glyph& glyph = font.glyphs[index];
    const bool picture = index >= FirstPictureGlyph;
    // M and W may fill all 15 columns, 0 to 14; other capitals and digits must leave column 14
    // blank. Remaining glyphs get 14, which makes the column test below pass for them.
    const std::size_t lastColumn = index == 'M' - 32 || index == 'W' - 32 ? 14
                                   : isLetterOrDigit(index)               ? 13
                                                                          : 14;
    const std::size_t header = font.headerLines[index];
    bool any = false;
    for (std::size_t row = 0; row < GlyphHeight; ++row) {
      for (std::size_t col = 0; col < GlyphWidth; ++col) {
        const std::uint8_t v = glyph[row * GlyphWidth + col];
        if (v == 0) continue;
        any = true;
        const std::string at = font.name + ":" + std::to_string(header + 1 + row) + ": " +
                               glyphName(index) + ", row " + std::to_string(row) + ", column " +
                               std::to_string(col) + ": ";
        if (index == 0) throw PackError(at + "the space must stay blank");
        if (picture) {
          if (v < PictureGlyphFirstValue || v > PictureGlyphLastValue) {
            throw PackError(at + "value " + std::to_string(v) + ", pictures use 144 to 153");
          }
          // Picture glyphs skip the shade, row 0 and column rules below, but they still count as
          // drawn through `any`.
          continue;
        }
        if (v > 7) throw PackError(at + "shade " + std::to_string(v) + ", glyphs use 1 to 7");
        if (row == 0 && !mayUseRowZero(index)) {
          throw PackError(at + "row 0 must stay blank (the message panel never shows it)");
        }
        if (col > lastColumn) {
          throw PackError(at + "letters and digits keep to columns 0 to " +
                          std::to_string(lastColumn));
        }
      }
    }
    // The space is exempt because it has to be blank; a picture glyph without pixels is refused
    // like a letter.
    if (!any && index != 0) {
      throw PackError(font.name + ":" + std::to_string(header) + ": " + glyphName(index) +
                      ": blank, it must be drawn");
    }
  }
}

std::string fontText(const FontSource& font, std::string_view comment) {
  std::string out;
  while (!comment.empty()) {
    const std::size_t end = comment.find('\n');
    out += "# " + std::string(comment.substr(0, end)) + "\n";
    comment = end == std::string_view::npos ? std::string_view{} : comment.substr(end + 1);
  }
  for (std::size_t index = 0; index < font.count && index < GlyphCount; ++index) {
    const Glyph& glyph = font.glyphs[index];
    // Start values for the search over nonzero pixels. A blank glyph leaves high at 0, so it gets
    // no base and is written as dots.
    std::uint8_t low = 255;
    std::uint8_t high = 0;
    for (const std::uint8_t v : glyph) {
      if (v == 0) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    std::size_t base = 0;
    if (high > 9) {
      const bool picture = low >= PictureGlyphFirstValue && high <= PictureGlyphLastValue;
      // Pictures use 144 even if their lowest value is higher, so the same digit means the same
      // value in each of them. Otherwise the lowest value is the base: 3 to 12 fits as digits 0 to
      // 9, while 2 to 12 would need an eleventh digit and throws.
      base = picture ? PictureGlyphFirstValue : low;
      if (high - base > 9) {
        throw PackError(glyphName(index) + " uses the values " + std::to_string(low) + " to " +
                        std::to_string(high) + ", more than one base and ten digits can write");
      }
    }
    out += "\nglyph " + std::to_string(32 + index) + " " +
           std::string(1, static_cast<char>(32 + index));
    if (base != 0) out += " +" + std::to_string(base);
    out += '\n';
    for (std::size_t row = 0; row < GlyphHeight; ++row) {
      for (std::size_t col = 0; col < GlyphWidth; ++col) {
        const std::uint8_t v = glyph[row * GlyphWidth + col];
        // Blank pixels need the dot because, under a base, the digit 0 stands for the base value
        // itself.
        out += v == 0 ? '.' : static_cast<char>('0' + (v - base));
      }
      out += '\n';
    }
  }
  return out;
}

void checkLogo(const Image& logo) {
  // The pixel count is compared too, since the loop below indexes by width and height and would
  // run past a shorter vector.
  if (logo.width != LogoWidth || logo.height != LogoHeight ||
      logo.pixels.size() != logo.width * logo.height) {
    throw PackError(logo.source + ": " + std::to_string(logo.width) + " x " +
                    std::to_string(logo.height) + " pixels, must be " + std::to_string(LogoWidth) +
                    " x " + std::to_string(LogoHeight));
  }
  for (std::size_t y = 0; y < logo.height; ++y) {
    for (std::size_t x = 0; x < logo.width; ++x) {
      const std::uint8_t v = logo.pixels[y * logo.width + x];
      if (v != 0 && (v < LogoFirstValue || v > LogoLastValue)) {
        throw PackError(logo.source + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                        ") has value " + std::to_string(v) +
                        ", the logo uses 0 and the ramp 146 to 205");
      }
    }
  }
}

// Entries 1 to 8: near-white, then blue getting darker; the band of ColourOffset 0.
constexpr std::array<Colour, 8> BlueBand = {{{60, 60, 60},
                                             {28, 52, 60},
                                             {0, 40, 60},
                                             {0, 28, 52},
                                             {0, 16, 48},
                                             {0, 8, 40},
                                             {0, 0, 28},
                                             {0, 0, 18}}};

Palette builtinPalette() {
  // Value-initialised to zero, so entries not set below, such as 0, 97 to 143 and 206 to 254, stay
  // black as checkPalette demands.
  Palette p{};
  for (std::size_t i = 0; i < 8; ++i) setEntry(p, 1 + i, BlueBand[i]);
  setEntry(p, 9, {60, 60, 60});
  // Each band of eight starts one entry past its offset: offset 8 covers entries 9 to 16, one
  // near-white entry followed by this seven-step ramp.
  setRamp(p, 10, 7, {60, 52, 27}, {19, 0, 0}, {1.0, 1.7, 2.4});
  setEntry(p, 17, {60, 60, 60});
  setRamp(p, 18, 7, {63, 42, 42}, {14, 8, 8}, {1.0, 1.0, 1.0});
  setEntry(p, 25, {63, 63, 63});
  setRamp(p, 26, 7, {56, 46, 46}, {15, 0, 0}, {1.0, 1.6, 1.6});
  // Bands 32, 40 and 48 repeat 8, 24 and 0 with a darker or bluer last entry.
  for (std::size_t i = 0; i < 7; ++i) {
    setEntry(p, 33 + i, entry(p, 9 + i));
    setEntry(p, 41 + i, entry(p, 25 + i));
    setEntry(p, 49 + i, entry(p, 1 + i));
  }
  setEntry(p, 40, {20, 0, 0});
  setEntry(p, 48, {14, 0, 0});
  setEntry(p, 56, {0, 0, 20});
  setEntry(p, 57, {63, 63, 63});
  setEntry(p, 58, {37, 63, 36});
  for (std::size_t i = 59; i <= 96; ++i) setEntry(p, i, {63, 0, 0});
  // One orange hue, red falling evenly from 63 to 1 over 62 entries.
  for (int k = 0; k < 62; ++k) {
    // Step k = 30 gives 63 - 30.49, rounded to 33, and from that green 12 and blue 1. The step is
    // slightly more than 1, so red drops at every entry and the ramp passes expectDarkening; it
    // ends at (1, 0, 0) in entry 205.
    const int r = static_cast<int>(std::lround(63.0 - k * 62.0 / 61.0));
    setEntry(p, static_cast<std::size_t>(144 + k),
             {r, static_cast<int>(std::lround(r * 22.0 / 63.0)),
              static_cast<int>(std::lround(r * 2.0 / 63.0))});
  }
  setEntry(p, 255, {63, 63, 63});
  return p;
}

// Checks the range of all components first, then walks the entries from 0 to 255. Ramp ends are
// compared exactly, while inner ramp entries are mostly held to darkening alone, so a ramp can be
// retuned between its ends without changing this function. Moving an end or a band means changing
// both this and builtinPalette.
void checkPalette(const Palette& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] > 63) paletteError(i / 3, entry(p, i / 3), "components run from 0 to 63");
  }
  const Colour black{0, 0, 0};
  const Colour white{63, 63, 63};
  const Colour nearWhite{60, 60, 60};
  expectEntry(p, 0, black, "the background");
  for (std::size_t i = 0; i < 8; ++i) expectEntry(p, 1 + i, BlueBand[i], "the band at offset 0");
  expectEntry(p, 9, nearWhite, "the top of the band at offset 8");
  expectEntry(p, 10, {60, 52, 27}, "the yellow-orange of the band at offset 8");
  expectEntry(p, 16, {19, 0, 0}, "the dark red end of the band at offset 8");
  expectDarkening(p, 10, 16);
  expectEntry(p, 17, nearWhite, "the top of the band at offset 16");
  expectEntry(p, 18, {63, 42, 42}, "the pink of the band at offset 16");
  expectEntry(p, 24, {14, 8, 8}, "the end of the band at offset 16");
  expectDarkening(p, 18, 24);
  expectEntry(p, 25, white, "the top of the band at offset 24");
  expectEntry(p, 26, {56, 46, 46}, "the pale red of the band at offset 24");
  expectEntry(p, 32, {15, 0, 0}, "the red end of the band at offset 24");
  expectDarkening(p, 26, 32);
  for (std::size_t i = 0; i < 7; ++i) {
    expectEntry(p, 33 + i, entry(p, 9 + i), "the band at offset 32, as at offset 8,");
    expectEntry(p, 41 + i, entry(p, 25 + i), "the band at offset 40, as at offset 24,");
    expectEntry(p, 49 + i, entry(p, 1 + i), "the band at offset 48, as at offset 0,");
  }
  expectEntry(p, 40, {20, 0, 0}, "the end of the band at offset 32");
  expectEntry(p, 48, {14, 0, 0}, "the end of the band at offset 40");
  expectEntry(p, 56, {0, 0, 20}, "the end of the band at offset 48");
  expectEntry(p, 57, white, "entry 57");
  expectEntry(p, 58, {37, 63, 36}, "entry 58");
  for (std::size_t i = 59; i <= 96; ++i) expectEntry(p, i, {63, 0, 0}, "entries 59 to 96");
  for (std::size_t i = 97; i <= 143; ++i) {
    expectEntry(p, i, black, "entries 97 to 143 (the swing's copy of 0 to 15 lands on 128)");
  }
  expectEntry(p, 144, {63, 22, 2}, "the top of the orange ramp");
  expectEntry(p, 205, {1, 0, 0}, "the end of the orange ramp");
  expectDarkening(p, 144, 205);
  for (std::size_t i = 144; i <= 205; ++i) {
    const Colour c = entry(p, i);
    // Cross-multiplied to compare hue in integers. Rounding a channel shifts it by at most half a
    // unit, or 31.5 after multiplying by 63, so 32 lets rounding through: (33, 12, 1) gives 756 -
    // 726 = 30 for green.
    if (std::abs(c.g * 63 - c.r * 22) > 32 || std::abs(c.b * 63 - c.r * 2) > 32) {
      paletteError(i, c, "the ramp keeps the hue of (63, 22, 2)");
    }
  }
  for (std::size_t i = 206; i <= 254; ++i) expectEntry(p, i, black, "entries 206 to 254");
  expectEntry(p, 255, white, "entry 255");
}

void checkLogoColours(const Image& logo, const Palette& palette) {
  const std::size_t entries = logo.colours.size() / 3;
  if (entries != 256) {
    throw PackError(logo.source + ": the palette has " + std::to_string(entries) +
                    " entries, the built-in palette 256");
  }
  // 6-bit to 8-bit as the art export widens them: 0 stays 0, 63 becomes 255.
  auto widened = [](int v) { return (v * 255 + 31) / 63; };
  for (std::size_t i = 0; i < entries; ++i) {
    const Colour have{logo.colours[i * 3], logo.colours[i * 3 + 1], logo.colours[i * 3 + 2]};
    const Colour builtin = entry(palette, i);
    const Colour want{widened(builtin.r), widened(builtin.g), widened(builtin.b)};
    if (have.r != want.r || have.g != want.g || have.b != want.b) {
      throw PackError(logo.source + ": palette entry " + std::to_string(i) + " is " +
                      describe(have) + ", the built-in palette's is " + describe(want) +
                      ": the packer keeps the built-in colours and takes none from the PNG");
    }
  }
}

// Measures each stretch of equal pixels in full before writing it. A run takes three bytes: the
// escape, the value and the length minus one. Three equal pixels would gain nothing from that, so
// runs start at four.
std::vector<std::uint8_t> encodePixels(std::span<const std::uint8_t> pixels, std::uint8_t escape) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < pixels.size()) {
    const std::uint8_t v = pixels[i];
    std::size_t length = 1;
    while (i + length < pixels.size() && pixels[i + length] == v) ++length;
    std::size_t left = length;
    while (left > 0) {
      // The escape value has no literal form, so it is a run even when short.
      if (left >= 4 || (v == escape && left >= 2)) {
        // A long stretch is split: 600 equal pixels become runs of 256, 256 and 88. A rest of one
        // to three pixels falls through to literals, unless it has the escape value.
        const std::size_t n = std::min<std::size_t>(left, 256);
        out.push_back(escape);
        out.push_back(v);
        // Lengths 1 to 256 are stored as 0 to 255 to fit a byte; countRuns adds the one back.
        out.push_back(static_cast<std::uint8_t>(n - 1));
        left -= n;
      } else if (v == escape) {
        // i + length - left is the index of the first pixel not yet written. A literal escape byte
        // would be read as the start of a run, so it cannot be emitted.
        throw PackError("pixel " + std::to_string(i + length - left) + " has the escape value " +
                        std::to_string(escape) + " alone, which cannot be stored");
      } else {
        out.insert(out.end(), left, v);
        left = 0;
      }
    }
    i += length;
  }
  return out;
}

// Walks the encoded bytes as a reader would, counting the pixels they stand for without storing
// them. width must not be zero, because it is a divisor for every run.
RunStats countRuns(std::span<const std::uint8_t> data, std::size_t width, std::uint8_t escape) {
  RunStats stats;
  for (std::size_t i = 0; i < data.size();) {
    // An escape byte with fewer than two bytes after it cannot be a complete run, so it is counted
    // as one pixel and data[i + 2] is never read past the end.
    if (data[i] != escape || i + 2 >= data.size()) {
      ++stats.pixels;
      ++i;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(data[i + 2]) + 1;
    ++stats.runs;
    // Compares the rows of the run's first and last pixel. With width 10, a run of 4 from pixel 8
    // ends at 11 and crosses; from pixel 6 it ends at 9 and does not.
    if (stats.pixels / width != (stats.pixels + n - 1) / width) ++stats.runsCrossingRowEnd;
    stats.pixels += n;
    i += 3;
  }
  return stats;
}

std::vector<std::uint8_t> buildBlock(const FontSource& font, const Palette& palette,
                                     const Image& logo) {
  // checkFont looks only at the glyphs that were read, so a short font would pass it and be packed
  // with blank glyphs at the end.
  if (font.count != GlyphCount) {
    throw PackError(font.name + ": " + std::to_string(font.count) + " glyphs, the block has " +
                    std::to_string(GlyphCount));
  }
  checkFont(font);
  checkPalette(palette);
  checkLogo(logo);
  // Follows checkPalette, so the PNG's colours are compared with a palette already known to be
  // valid.
  checkLogoColours(logo, palette);
  std::vector<std::uint8_t> block;
  for (char c : std::string_view("VGACHR")) block.push_back(static_cast<std::uint8_t>(c));
  block.push_back(GlyphWidth);
  block.push_back(GlyphHeight);
  block.push_back(GlyphCount);
  for (const Glyph& g : font.glyphs) block.insert(block.end(), g.begin(), g.end());
  // Nine header bytes and 66 glyphs of 285 bytes make 18,819. The picture must start at the offset
  // the resource header declares, so a changed glyph size or count stops here.
  if (block.size() != resources::PictureOffset) throw PackError("font is not 18,819 bytes");
  for (char c : std::string_view("KOB")) block.push_back(static_cast<std::uint8_t>(c));
  block.push_back(Escape);
  // Width and height are stored low byte first in two bytes each; a width of 320, for instance,
  // would become 0x40, 0x01.
  block.push_back(static_cast<std::uint8_t>(LogoWidth & 0xFF));
  block.push_back(static_cast<std::uint8_t>(LogoWidth >> 8));
  block.push_back(static_cast<std::uint8_t>(LogoHeight & 0xFF));
  block.push_back(static_cast<std::uint8_t>(LogoHeight >> 8));
  block.insert(block.end(), palette.begin(), palette.end());
  // checkLogo has limited pixels to 0 and 146 to 205, so none has the escape value 254 and this
  // call cannot refuse one. No length is stored for the data: it runs to the end of the block.
  const std::vector<std::uint8_t> data = encodePixels(logo.pixels);
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

std::string blockAsCpp(std::span<const std::uint8_t> block) {
  std::string out =
      "// Generated by asset-packer from the font and logo sources in src/resources/data.\n"
      "#include <array>\n"
      "#include <cstdint>\n\n"
      "#include \"resources/resource_block.hpp\"\n\n"
      "namespace resources {\n"
      "namespace {\n\n"
      "constexpr std::array<std::uint8_t, " +
      std::to_string(block.size()) + "> Block = {\n";
  // The longest text is " 255,", five characters and the terminator, so eight bytes are enough.
  char number[8];
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (i % 20 == 0) out += "   ";
    std::snprintf(number, sizeof number, " %u,", static_cast<unsigned>(block[i]));
    out += number;
    // Ends the line after 20 values and also after the last one, so the closing brace starts on
    // its own line even when the final line is short.
    if (i % 20 == 19 || i + 1 == block.size()) out += '\n';
  }
  out +=
      "};\n\n"
      "}  // namespace\n\n"
      "std::span<const std::uint8_t> builtinResourceBlock() { return Block; }\n\n"
      "}  // namespace resources\n";
  return out;
}

}  // namespace packer
