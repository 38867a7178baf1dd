// The rules that the glyphs, the logo and the palette must keep before they are packed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "packer.hpp"
#include "packer_internal.hpp"

namespace packer {
namespace {

using internal::BlueBand;
using internal::Colour;
using internal::describe;
using internal::entry;
using internal::FirstPictureGlyph;
using internal::glyphName;
using internal::PictureGlyphFirstValue;
using internal::PictureGlyphLastValue;

// Glyph index 0 stands for character 32, the space, so index 33 is 'A' and index 16 is '0'.
// Lower-case letters do not count as letters here and get the wider column limit in checkFont.
bool isLetterOrDigit(std::size_t index) {
  const char c = static_cast<char>(32 + index);
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Among the shaded glyphs only '"', '%' and '\'' may reach into row 0.
bool mayUseRowZero(std::size_t index) {
  const char c = static_cast<char>(32 + index);
  return c == '"' || c == '%' || c == '\'';
}

[[noreturn]] void paletteError(std::size_t i, Colour have, const std::string& rule) {
  throw PackError("palette entry " + std::to_string(i) + " is " + describe(have) + ": " + rule);
}

// The match is exact in all three components. The role runs straight into "must be" in the
// message, which is why some callers end theirs with a comma.
void expectEntry(const Palette& p, std::size_t i, Colour want, const std::string& role) {
  const Colour have = entry(p, i);
  if (have.r != want.r || have.g != want.g || have.b != want.b) {
    paletteError(i, have, role + " must be " + describe(want));
  }
}

// Each entry is compared with the one before it: no component may rise and the sum must fall, so
// two equal neighbours fail too. After (60, 52, 27), the colour (60, 52, 26) passes but (60, 53,
// 20) does not, because green rose. The first entry is only a reference, and callers pin it with
// expectEntry beforehand.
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

// Scans glyph by glyph in row order and throws at the first cell that breaks a rule, so one run
// reports one fault. Only the first font.count glyphs are looked at, and never more than
// GlyphCount.
void checkFont(const FontSource& font) {
  for (std::size_t index = 0; index < font.count && index < GlyphCount; ++index) {
    const Glyph& glyph = font.glyphs[index];
    const bool picture = index >= FirstPictureGlyph;
    // M and W may reach column 14, one further than the other capitals and the digits.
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
        const Place place{font.name, header + 1 + row};
        const std::string at = glyphName(index) + ", row " + std::to_string(row) + ", column " +
                               std::to_string(col) + ": ";
        if (index == 0) throw PackError(place, at + "the space must stay blank");
        if (picture) {
          if (v < PictureGlyphFirstValue || v > PictureGlyphLastValue) {
            throw PackError(place, at + "value " + std::to_string(v) + ", pictures use 144 to 153");
          }
          // Picture glyphs are done here; the shade, row 0 and last column rules below apply to
          // the shaded glyphs only.
          continue;
        }
        if (v > 7)
          throw PackError(place, at + "shade " + std::to_string(v) + ", glyphs use 1 to 7");
        if (row == 0 && !mayUseRowZero(index)) {
          throw PackError(place, at + "row 0 must stay blank (the message panel never shows it)");
        }
        if (col > lastColumn) {
          throw PackError(
              place, at + "letters and digits keep to columns 0 to " + std::to_string(lastColumn));
        }
      }
    }
    // Blankness is known only once the whole glyph is scanned, and as no single row is at fault,
    // the header line is reported. Picture glyphs must be drawn as well; only the space is exempt.
    if (!any && index != 0) {
      throw PackError({font.name, header}, glyphName(index) + ": blank, it must be drawn");
    }
  }
}

void checkLogo(const Image& logo) {
  // The pixel count is checked along with the dimensions because the loops below index pixels by
  // width and height.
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

void checkPalette(const Palette& p) {
  // Runs over single components, three to an entry, so component 50 is reported as entry 16.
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
  // Starts at 18 rather than 17, since red climbs from 60 to 63 between those two and the ramp
  // rule would refuse it.
  expectDarkening(p, 18, 24);
  expectEntry(p, 25, white, "the top of the band at offset 24");
  expectEntry(p, 26, {56, 46, 46}, "the pale red of the band at offset 24");
  expectEntry(p, 32, {15, 0, 0}, "the red end of the band at offset 24");
  expectDarkening(p, 26, 32);
  // These bands repeat the first seven entries of earlier ones, which were checked above, so the
  // palette can serve as its own reference. The eighth entries differ and are pinned separately
  // below: entry 16 is (19, 0, 0) but entry 40 is (20, 0, 0).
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
    // Cross-multiplying compares the ratios without division, and 32 is about half of 63, which
    // leaves room for rounding to the nearest step. With red 30, green 10 gives 630 - 660 = -30
    // and passes, while green 11 gives 33 and fails.
    if (std::abs(c.g * 63 - c.r * 22) > 32 || std::abs(c.b * 63 - c.r * 2) > 32) {
      paletteError(i, c, "the ramp keeps the hue of (63, 22, 2)");
    }
  }
  for (std::size_t i = 206; i <= 254; ++i) expectEntry(p, i, black, "entries 206 to 254");
  expectEntry(p, 255, white, "entry 255");
}

void checkLogoColours(const Image& logo, const Palette& palette) {
  const std::size_t entries = logo.colours.size() / 3;
  // A logo without a palette counts as 0 entries and is refused here. Having 256 also keeps the
  // indexing in the loop below within colours.
  if (entries != 256) {
    throw PackError(logo.source + ": the palette has " + std::to_string(entries) +
                    " entries, the built-in palette 256");
  }
  // 6-bit to 8-bit as the art export widens them: 0 stays 0, 63 becomes 255.
  auto widened = [](int v) { return (v * 255 + 31) / 63; };
  for (std::size_t i = 0; i < entries; ++i) {
    const Colour have{logo.colours[i * 3], logo.colours[i * 3 + 1], logo.colours[i * 3 + 2]};
    const Colour builtin = entry(palette, i);
    // Adding 31 before dividing by 63 rounds to the nearest value: 60 becomes 15331 / 63 = 243,
    // where plain division would give 242. The comparison is exact, so a PNG widened with other
    // rounding can fail by one.
    const Colour want{widened(builtin.r), widened(builtin.g), widened(builtin.b)};
    if (have.r != want.r || have.g != want.g || have.b != want.b) {
      throw PackError(logo.source + ": palette entry " + std::to_string(i) + " is " +
                      describe(have) + ", the built-in palette's is " + describe(want) +
                      ": the packer keeps the built-in colours and takes none from the PNG");
    }
  }
}

}  // namespace packer
