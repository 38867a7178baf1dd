/*
 * Turns an intro pack's bytes into a Content and back, refusing anything that breaks the format
 * and saying which section and byte is at fault. Reading first walks the 16-byte header and the
 * tagged, length-prefixed sections, then compares the checksum, unpacks the sections into a
 * Content and runs the same rule checks that writing runs before it emits a byte. Those checks
 * stop at the first problem and pass it up as a section, an offset and a text. The texts are
 * checked before the glyph drawings because they record, in a shared bit set, which glyphs must
 * obey the drawing rules.
 */
#include "resources/intro_pack.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "resources/crc32.hpp"
#include "resources/font_rules.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"

namespace resources {
namespace {

constexpr std::string_view Magic = "INTROPAK";
// The header is the 8-byte magic, a 16-bit version, a 16-bit section count and a 32-bit checksum,
// so the first section's tag stands at byte 16. Numbers are little-endian.
constexpr std::size_t HeaderBytes = 16;
constexpr std::size_t VersionOffset = 8;
constexpr std::size_t SectionCountOffset = 10;
constexpr std::size_t ChecksumOffset = 12;
constexpr std::size_t SectionHeaderBytes = 8;

// The sections, in the order a pack holds them; FONT alone may be left out.
enum Section : std::size_t { Meta, Scrl, Msgs, Tabl, Logo, FontSection, SectionCount };
// Indexed by Section, so the two lists must keep the same order. The reader also takes the
// position in this list as the order in the file.
constexpr std::array<std::string_view, SectionCount> Tags = {"META", "SCRL", "MSGS",
                                                             "TABL", "LOGO", "FONT"};
// Works as a count only while FONT is the last section: its index, 5, is then the number of
// sections before it.
constexpr std::size_t RequiredSections = FontSection;

// Counted in UTF-8 bytes, not characters. It also keeps each name's length within the single byte
// META has for it.
constexpr std::size_t MaxNameBytes = 64;
// startIndex is 16 bits and always names a character, never the terminator.
constexpr std::size_t MaxScrollTextBytes = 65535;
// The number of lines and the number of table entries are each stored in one byte, hence 255 for
// both.
constexpr std::size_t MaxLines = 255;
constexpr std::size_t MaxEntries = 255;
// Inside a message line this byte and the one after it form a colour code. The second byte is a
// value and may be anything, even 0.
constexpr std::uint8_t ColourCodeByte = 1;

// Six signature bytes, then glyph width, glyph height and glyph count, one byte each. The first
// glyph's pixels start at byte 9.
constexpr std::size_t FontHeaderBytes = 9;
constexpr std::string_view FontSignature = "VGACHR";
constexpr std::string_view PictureSignature = "KOB";
// Marks a run in the pixel data. It lies outside the values a logo pixel may have (0 and 144 to
// 205), so it can never be mistaken for a pixel.
constexpr std::uint8_t Escape = 0xFE;
constexpr std::size_t PaletteOffset = PicturePaletteOffset - PictureOffset;      // 8
constexpr std::size_t PixelDataOffset = PicturePixelDataOffset - PictureOffset;  // 776

// A fault inside one section, its offset counted from the section's first data byte.
struct Found {
  Section section;
  std::size_t offset;
  std::string problem;
};
using Check = std::optional<Found>;

// "1 byte", "2 bytes", "1,024 pixels".
std::string counted(std::size_t n, std::string_view unit) {
  return withCommas(n) + " " + std::string(unit) + (n == 1 ? "" : "s");
}

// `v` in upper-case hexadecimal, at least `width` digits: printf's %0*X without printf, which
// would bring its floating point into the page's program for these few digits.
std::string hex(std::uint32_t v, std::size_t width) {
  // Digits come out lowest first and are put in front of those already there. The loop runs at
  // least once, so 0 gives "0". Width only pads and never cuts: hex(0x1F, 4) gives "001F", while
  // hex(0x12345, 4) keeps its five digits.
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), Digits[v % 16]);
    v /= 16;
  } while (v != 0);
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

std::string hex32(std::uint32_t v) {
  return hex(v, 8);
}

// A character code as a message shows it: the number, and the character where it prints.
std::string code(std::uint8_t c) {
  std::string out = "character code " + std::to_string(c);
  // The range starts at 21h, so a space is given by number only; quoted, it would be hard to see
  // in a message.
  if (c >= 0x21 && c < 0x7F) out += std::string(" '") + static_cast<char>(c) + "'";
  return out;
}

std::string glyphName(std::size_t index) {
  const char c = glyphCharacter(index);
  return "glyph " + std::to_string(index) + (c == ' ' ? " (space)" : std::string(" '") + c + "'");
}

// Little-endian: the bytes 40h 01h give 0140h, which is 320. There is no bounds check, so the
// caller must know that at + 1 is inside the span; the same holds for u32 with at + 3.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  // Each byte is widened to 32 unsigned bits before its shift. As a plain int, a top byte of 80h
  // or more would be shifted into the sign bit.
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Input shorter than the text is simply not a match, so callers need no length check first.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A tag as a message may show it: printable ASCII as it is, other bytes as \xNN.
std::string shownTag(std::span<const std::uint8_t> tag) {
  std::string out = "\"";
  for (const std::uint8_t b : tag) {
    // The quote and the backslash are escaped too, so a tag holding them cannot look like the end
    // of the quoted text or like an escape.
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out += static_cast<char>(b);
    } else {
      out += "\\x" + hex(b, 2);
    }
  }
  return out + "\"";
}

// --- META -------------------------------------------------------------------------------------

// The first byte of `text` that is not valid UTF-8 or starts a control character, and why.
std::optional<std::pair<std::size_t, std::string>> nameProblem(std::string_view text) {
  // Decodes one character per round. The lead byte sets the length and the top bits, and each
  // following byte adds six bits: C3h A9h starts with 3, then 3 << 6 | 29h gives E9h. The index
  // returned is that of the character's first byte, even when a later byte is the bad one.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      length = 1;
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07u;
    } else {
      return std::pair{i, "byte " + std::to_string(b) + " is not UTF-8"};
    }
    // Must come before the loop below, which reads length - 1 further bytes without looking at the
    // end of the text.
    if (text.size() - i < length) {
      return std::pair{i, std::string("the text ends inside a UTF-8 character")};
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<std::uint8_t>(text[i + k]);
      if ((c & 0xC0u) != 0x80u) return std::pair{i, std::string("a broken UTF-8 character")};
      cp = cp << 6 | (c & 0x3Fu);
    }
    // A character must use its shortest form: E0h 9Fh BFh decodes to 7FFh, which fits in two
    // bytes, so it is refused. The two-byte case needs no test here because its lead bytes already
    // rule it out.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      return std::pair{i, std::string("not a UTF-8 character")};
    }
    // Covers both control ranges: below 20h, and 7Fh to 9Fh, whose upper part arrives as the two
    // bytes C2h 80h to C2h 9Fh.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      return std::pair{i, "the control character U+" + hex(cp, 4)};
    }
    i += length;
  }
  return std::nullopt;
}

// Here `at` is the place of the name's length byte in META. A name that is too long is reported at
// that byte, a bad character at its own place, one further on plus its index. An empty name
// passes.
Check checkName(std::string_view what, std::string_view text, std::size_t at) {
  if (text.size() > MaxNameBytes) {
    return Found{Meta, at,
                 std::string(what) + " is " + std::to_string(text.size()) + " bytes, at most " +
                     std::to_string(MaxNameBytes)};
  }
  if (auto problem = nameProblem(text)) {
    return Found{
        Meta, at + 1 + problem->first,
        std::string(what) + ": " + problem->second + " (UTF-8 text, no control characters)"};
  }
  return std::nullopt;
}

Check checkMeta(const Content& c) {
  if (Check f = checkName("the title", c.title, 0)) return f;
  // The author's length byte follows the title's length byte and text. With a 5-byte title it is
  // byte 6, and a fault at index 2 of the author is reported as byte 6 + 1 + 2 = 9.
  return checkName("the author", c.author, 1 + c.title.size());
}

// --- FONT -------------------------------------------------------------------------------------

// The font's header and its space. `font` is the FONT section's data, or with `padded` the
// resource block's font part, which runs on to FontBytes with zeros.
Check checkFontData(std::span<const std::uint8_t> font, bool padded) {
  if (font.size() < FontHeaderBytes) {
    return Found{
        FontSection, font.size(),
        "the font ends after " + std::to_string(font.size()) + " bytes, inside its 9-byte header"};
  }
  if (!startsWith(font, FontSignature)) {
    return Found{FontSection, 0, "the font does not begin with \"VGACHR\""};
  }
  if (font[6] != FontGlyphWidth || font[7] != FontGlyphHeight) {
    return Found{FontSection, font[6] != FontGlyphWidth ? 6u : 7u,
                 "glyphs of " + std::to_string(font[6]) + " x " + std::to_string(font[7]) +
                     " pixels; a pack's font has glyphs of 15 x 19"};
  }
  // Everything below relies on this count: where the glyphs end, and later which character codes
  // the texts may use.
  const std::uint8_t count = font[8];
  if (count == 0 || count > FontMaxGlyphs) {
    return Found{
        FontSection, 8,
        std::to_string(count) + " glyphs; a font has 1 to " + std::to_string(FontMaxGlyphs)};
  }
  const std::size_t glyphsEnd = FontHeaderBytes + count * FontGlyphBytes;
  if (padded) {
    // In the padded form the font's size says nothing, so the bytes behind the last glyph are
    // checked instead. The writer leaves them out and the reader fills them with zeros, so any
    // other value would be lost on the way through a pack.
    const auto pad = std::find_if(font.begin() + static_cast<std::ptrdiff_t>(glyphsEnd), font.end(),
                                  [](std::uint8_t b) { return b != 0; });
    if (pad != font.end()) {
      return Found{FontSection, static_cast<std::size_t>(pad - font.begin()),
                   "a byte behind the font's last glyph is not 0"};
    }
  } else if (font.size() != glyphsEnd) {
    // A font that is too short is reported at its end, one that is too long at its first surplus
    // byte; the smaller of the two sizes is that place in both cases.
    return Found{FontSection, std::min(font.size(), glyphsEnd),
                 "the section holds " + withCommas(font.size()) + " bytes; a font of " +
                     std::to_string(count) + " glyphs takes " + withCommas(glyphsEnd)};
  }
  // Glyph 0 is the space, so all its pixels must be 0. It is checked here, whether or not a text
  // uses it, and checkUsedGlyphs leaves it out.
  for (std::size_t i = 0; i < FontGlyphBytes; ++i) {
    if (font[FontHeaderBytes + i] != 0) {
      return Found{FontSection, FontHeaderBytes + i,
                   glyphName(0) + ", row " + std::to_string(i / FontGlyphWidth) + ", column " +
                       std::to_string(i % FontGlyphWidth) + ": the space must stay blank"};
    }
  }
  return std::nullopt;
}

Check checkFontPart(const Content& c) {
  const std::span<const std::uint8_t> block = c.resourceBlock;
  if (block.size() < FontBytes) {
    return Found{FontSection, block.size(), "the resource block ends inside the font"};
  }
  const std::span<const std::uint8_t> font = block.first(FontBytes);
  // A font of the content's own only has to keep the format's rules. One not marked so must equal
  // the built-in font byte for byte, because the writer then leaves FONT out and the reader puts
  // the built-in font in its place.
  if (c.ownFont) return checkFontData(font, true);
  const std::span<const std::uint8_t> builtin = builtinResourceBlock().first(FontBytes);
  const auto differs = std::mismatch(font.begin(), font.end(), builtin.begin());
  if (differs.first != font.end()) {
    return Found{FontSection, static_cast<std::size_t>(differs.first - font.begin()),
                 "the font is not the built-in one, but the content does not call it its own"};
  }
  return std::nullopt;
}

std::string glyphPixelProblem(GlyphPixelFault fault, std::size_t index, std::uint8_t value) {
  switch (fault) {
    case GlyphPixelFault::SpaceNotBlank:
      return "the space must stay blank";
    case GlyphPixelFault::PictureValue:
      return "value " + std::to_string(value) + ", ornament glyphs use 144 to 153";
    case GlyphPixelFault::Shade:
      return "shade " + std::to_string(value) + ", glyphs use 1 to 7";
    case GlyphPixelFault::RowZero:
      return "row 0 must stay blank (the message panel never shows it)";
    case GlyphPixelFault::Column:
      return "letters and digits keep to columns 0 to " + std::to_string(glyphLastColumn(index));
    case GlyphPixelFault::None:
      break;
  }
  return {};
}

// The glyph rules, for the glyphs the texts draw: the others are never shown.
Check checkUsedGlyphs(const Content& c, const std::bitset<256>& used) {
  const std::span<const std::uint8_t> font = std::span(c.resourceBlock).first(FontBytes);
  const std::uint8_t count = font[8];
  // Starts at 1 because the space is blank by rule and would fail the test for ink below.
  for (std::size_t g = 1; g < count; ++g) {
    if (!used[g]) continue;
    const std::size_t start = FontHeaderBytes + g * FontGlyphBytes;
    bool inked = false;
    for (std::size_t i = 0; i < FontGlyphBytes; ++i) {
      const std::uint8_t v = font[start + i];
      // Zero is background and breaks no rule on its own, so only inked pixels go to
      // glyphPixelFault. A glyph without any ink is caught after the loop.
      if (v == 0) continue;
      inked = true;
      const std::size_t row = i / FontGlyphWidth;
      const std::size_t column = i % FontGlyphWidth;
      const GlyphPixelFault fault = glyphPixelFault(g, row, column, v);
      if (fault != GlyphPixelFault::None) {
        return Found{FontSection, start + i,
                     glyphName(g) + ", row " + std::to_string(row) + ", column " +
                         std::to_string(column) + ": " + glyphPixelProblem(fault, g, v)};
      }
    }
    if (!inked) return Found{FontSection, start, glyphName(g) + " is blank, but the texts use it"};
  }
  return std::nullopt;
}

// --- SCRL -------------------------------------------------------------------------------------

// The glyph the scroller draws for c: a small letter (61h and up) shows its capital.
std::uint8_t foldedGlyph(std::uint8_t c) {
  // The fold applies to every code from 61h up, not just to letters: 'a' (61h) becomes 41h and so
  // glyph 33, and '{' (7Bh) becomes 5Bh, glyph 59. Codes below 20h wrap round to 224 and above, so
  // they pass only if the font has that many glyphs.
  const auto folded = static_cast<std::uint8_t>(c >= 0x61 ? c - 0x20 : c);
  return static_cast<std::uint8_t>(folded - 0x20);
}

Check checkScrollText(std::span<const std::uint8_t> text, std::uint8_t glyphs,
                      std::bitset<256>& used) {
  if (text.size() > MaxScrollTextBytes) {
    return Found{Scrl, MaxScrollTextBytes,
                 "the scroll text is " + withCommas(text.size()) + " bytes, at most " +
                     withCommas(MaxScrollTextBytes) + " with its terminating 0"};
  }
  // The emptiness test must stand first, as back() on an empty span is undefined.
  if (text.empty() || text.back() != 0) {
    return Found{Scrl, text.size(), "the scroll text does not end with its terminating 0"};
  }
  if (text.size() == 1) {
    return Found{Scrl, 0, "the scroll text has no character before its terminating 0"};
  }
  // Stops before the last byte, which is already known to be the terminator. Each character's
  // glyph is marked as used only once the font is known to have it.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const std::uint8_t c = text[i];
    if (c == 0) return Found{Scrl, i, "a 0 inside the text: its terminating 0 must be its only 0"};
    const std::uint8_t g = foldedGlyph(c);
    if (g >= glyphs) {
      return Found{Scrl, i,
                   code(c) + " has no glyph (" +
                       (c >= 0x61 ? "as a small letter it takes glyph " + std::to_string(g) + "; "
                                  : std::string()) +
                       "the font has " + std::to_string(glyphs) + ")"};
    }
    used.set(g);
  }
  return std::nullopt;
}

// --- MSGS -------------------------------------------------------------------------------------

// Where each of the `count` lines in `lines` begins; offsets in a fault count from lines[0].
std::variant<std::vector<std::uint32_t>, Found> findLines(std::span<const std::uint8_t> lines,
                                                          std::size_t count) {
  // A line is an x byte, then characters and colour codes, then a 0. Take the bytes 10, 1, 0, 65,
  // 0, 5, 1, 7, 66, 0 with a count of 2: the first line ends at index 4, the second begins at 5,
  // and the result is {0, 5}.
  std::vector<std::uint32_t> offsets;
  offsets.reserve(count);
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (at >= lines.size()) {
      return Found{Msgs, at,
                   "the section ends after " + std::to_string(k) + " of its " +
                       std::to_string(count) + " lines"};
    }
    // Skips the x byte, which may itself be 0 or 1 and must not be read as a terminator or a
    // colour code.
    std::size_t i = at + 1;
    for (;;) {
      if (i >= lines.size()) {
        return Found{Msgs, at,
                     "line " + std::to_string(k) +
                         " runs to the end of the section without "
                         "its terminating 0"};
      }
      const std::uint8_t b = lines[i];
      if (b == 0) break;
      if (b == ColourCodeByte) {
        if (i + 1 >= lines.size()) {
          return Found{Msgs, i, "line " + std::to_string(k) + ": a colour code without its value"};
        }
        // Steps over the value together with the code, so that a value of 0 does not end the line
        // early.
        i += 2;
      } else {
        ++i;
      }
    }
    offsets.push_back(static_cast<std::uint32_t>(at));
    at = i + 1;
  }
  // The count and the bytes must agree exactly: too few lines fail inside the loop, and surplus
  // bytes fail here.
  if (at != lines.size()) {
    return Found{Msgs, at, counted(lines.size() - at, "byte") + " after the last line"};
  }
  return offsets;
}

// Offsets in MSGS count its line count byte first.
Check inMsgs(Found f) {
  f.offset += 1;
  return f;
}

Check checkMessages(const Content& c, std::uint8_t glyphs, std::bitset<256>& used) {
  const std::size_t count = c.lineOffsets.size();
  if (count == 0 || count > MaxLines) {
    return Found{
        Msgs, 0,
        std::to_string(count) + " message lines; a pack has 1 to " + std::to_string(MaxLines)};
  }
  // Finds the line starts anew and compares them with the stored offsets. From then on each offset
  // is known to begin a terminated line, and the loops below can read up to the 0 without bounds
  // checks.
  auto found = findLines(c.messageLines, count);
  if (Found* f = std::get_if<Found>(&found)) return inMsgs(std::move(*f));
  if (std::get<std::vector<std::uint32_t>>(found) != c.lineOffsets) {
    return Found{Msgs, 1, "the line offsets do not match the lines"};
  }
  const std::span<const std::uint8_t> lines = c.messageLines;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = c.lineOffsets[k];
    const std::string line = "line " + std::to_string(k);
    const std::uint8_t x = lines[at];
    // The first byte after x must open a colour code. The terminator gets its own message, since
    // it means the line is empty.
    if (lines[at + 1] != ColourCodeByte) {
      return inMsgs({Msgs, at + 1,
                     lines[at + 1] == 0
                         ? line + " is empty: a line begins with a colour code"
                         : line + " begins with " + code(lines[at + 1]) +
                               ", not a colour code: it would take the colour the scroller "
                               "last left"});
    }
    std::size_t characters = 0;
    for (std::size_t i = at + 1; lines[i] != 0;) {
      const std::uint8_t b = lines[i];
      if (b == ColourCodeByte) {
        i += 2;
        continue;
      }
      // Unlike the scroll text, messages do not fold small letters: 'a' (97) takes glyph 65, not
      // 33. Codes from 2 to 31 wrap round to 226 and above.
      const auto g = static_cast<std::uint8_t>(b - 32);
      if (g >= glyphs) {
        return inMsgs({Msgs, i,
                       line + ": " + code(b) + " has no glyph (the font has " +
                           std::to_string(glyphs) + ")"});
      }
      used.set(g);
      ++characters;
      ++i;
    }
    // Only characters take up width, colour codes do not. With 15-pixel glyphs, x = 10 and 20
    // characters end at 10 + 300 = 310. A line that ends exactly at PanelWidth still fits.
    const std::size_t right = x + characters * FontGlyphWidth;
    if (right > PanelWidth) {
      return inMsgs({Msgs, at,
                     line + " is " + std::to_string(right - PanelWidth) +
                         " pixels too wide for the panel (x " + std::to_string(x) + " + " +
                         std::to_string(characters) +
                         (characters == 1 ? " character" : " characters") + " \u00D7 " +
                         std::to_string(FontGlyphWidth) + " = " + std::to_string(right) + " > " +
                         std::to_string(PanelWidth) + ")"});
    }
  }
  return std::nullopt;
}

// --- TABL -------------------------------------------------------------------------------------

Check checkTable(const Content& c) {
  const std::size_t entries = c.messageTable.size();
  if (entries == 0 || entries > MaxEntries) {
    return Found{
        Tabl, 0,
        std::to_string(entries) + " table entries; a pack has 1 to " + std::to_string(MaxEntries)};
  }
  const std::size_t lines = c.lineOffsets.size();
  for (std::size_t e = 0; e < entries; ++e) {
    // Entries are line numbers, not offsets. The largest allowed is lines - 1, and checkMessages
    // has already refused content without lines, so that subtraction in the message cannot wrap.
    if (c.messageTable[e] >= lines) {
      // The offset counts the entry count byte that opens TABL, so entry 0 is byte 1.
      return Found{Tabl, 1 + e,
                   "entry " + std::to_string(e) + " shows line " +
                       std::to_string(c.messageTable[e]) + ", but the lines are 0 to " +
                       std::to_string(lines - 1)};
    }
  }
  return std::nullopt;
}

// --- LOGO -------------------------------------------------------------------------------------

bool isLogoPixel(std::uint8_t v) {
  return v == 0 || (v >= LogoFirstPixelValue && v <= LogoLastOwnEntry);
}

std::string pixelAt(std::size_t n) {
  return "pixel " + std::to_string(n) + " (column " + std::to_string(n % LogoWidth) + ", row " +
         std::to_string(n / LogoWidth) + ")";
}

std::string colour(std::span<const std::uint8_t> p, std::size_t entry) {
  return "(" + std::to_string(p[entry * 3]) + ", " + std::to_string(p[entry * 3 + 1]) + ", " +
         std::to_string(p[entry * 3 + 2]) + ")";
}

// Expects the LOGO data as it stands in a pack: signature, escape byte, width and height up to
// byte 7, the 768-byte palette from byte 8, and run-length coded pixels from byte 776. The length
// test comes first, so the header and palette can be read freely.
Check checkPicture(std::span<const std::uint8_t> picture) {
  if (picture.size() < PixelDataOffset) {
    return Found{Logo, picture.size(),
                 "the picture ends after " + std::to_string(picture.size()) +
                     " bytes, inside its header and palette (776 bytes)"};
  }
  if (!startsWith(picture, PictureSignature)) {
    return Found{Logo, 0, "the picture does not begin with \"KOB\""};
  }
  if (picture[3] != Escape) {
    return Found{Logo, 3,
                 "the escape byte is " + std::to_string(picture[3]) + "; a logo's is 254 (FEh)"};
  }
  const std::uint16_t width = u16(picture, 4);
  const std::uint16_t height = u16(picture, 6);
  if (width != LogoWidth || height != LogoHeight) {
    return Found{Logo, width != LogoWidth ? 4u : 6u,
                 "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; a logo is " + std::to_string(LogoWidth) + " x " +
                     std::to_string(LogoHeight)};
  }
  const std::span<const std::uint8_t> palette = picture.subspan(PaletteOffset, 768);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Colour components have six bits, as in a VGA palette, not eight.
    if (palette[i] > 63) {
      return Found{Logo, PaletteOffset + i,
                   "palette entry " + std::to_string(i / 3) + ": component " +
                       std::to_string(palette[i]) + " is more than 63"};
    }
  }
  const std::span<const std::uint8_t> builtin =
      builtinResourceBlock().subspan(PicturePaletteOffset, 768);
  for (std::size_t e = 0; e < 256; ++e) {
    // Entries 146 to 205 are the logo's to choose; all others must match the built-in palette.
    // Pixels may also use 144 and 145, but only with their built-in colours.
    if (e >= LogoFirstOwnEntry && e <= LogoLastOwnEntry) continue;
    if (!std::equal(palette.begin() + e * 3, palette.begin() + e * 3 + 3,
                    builtin.begin() + e * 3)) {
      return Found{Logo, PaletteOffset + e * 3,
                   "palette entry " + std::to_string(e) + " is " + colour(palette, e) +
                       ", the built-in palette's " + colour(builtin, e) +
                       ": a logo's own colours are entries 146 to 205"};
    }
  }

  std::size_t pixels = 0;
  std::size_t at = PixelDataOffset;
  while (at < picture.size()) {
    // Equality is enough, because neither a single pixel nor a run can take the count past
    // LogoPixels. Bytes that are left once the logo is full are refused.
    if (pixels == LogoPixels) {
      return Found{Logo, at, counted(picture.size() - at, "byte") + " after the logo's last pixel"};
    }
    const std::uint8_t item = picture[at];
    if (item != Escape) {
      if (!isLogoPixel(item)) {
        return Found{Logo, at,
                     pixelAt(pixels) + " has value " + std::to_string(item) +
                         "; a logo uses 0 and 144 to 205"};
      }
      ++pixels;
      ++at;
      continue;
    }
    if (picture.size() - at < 3) {
      return Found{Logo, at, "the data ends inside a run (escape, value and count)"};
    }
    const std::uint8_t value = picture[at + 1];
    const std::uint8_t count = picture[at + 2];
    if (count == 0) return Found{Logo, at + 2, "a run with count 0"};
    if (!isLogoPixel(value)) {
      return Found{Logo, at + 1,
                   "the run from " + pixelAt(pixels) + " has value " + std::to_string(value) +
                       "; a logo uses 0 and 144 to 205"};
    }
    // The count byte is one less than the run's length: FEh, 144, 4 stands for five pixels of
    // value 144. The sum is made in size_t, so a count of 255 gives 256 and does not wrap to 0.
    const std::size_t length = std::size_t{count} + 1;
    // Tested before the pixels are added, so a run may fill the logo exactly but not go beyond it.
    // Runs may cross from one row into the next.
    if (pixels + length > LogoPixels) {
      return Found{Logo, at,
                   "a run of " + std::to_string(length) + " pixels from " + pixelAt(pixels) +
                       " goes " + counted(pixels + length - LogoPixels, "pixel") +
                       " past the logo's last"};
    }
    pixels += length;
    at += 3;
  }
  if (pixels != LogoPixels) {
    return Found{Logo, at,
                 "the pixel data ends after " + withCommas(pixels) + " of the logo's " +
                     withCommas(LogoPixels) + " pixels"};
  }
  return std::nullopt;
}

Check checkLogo(const Content& c) {
  // The subspan is only valid when the block reaches PictureOffset, so checkFontPart has to pass
  // first.
  return checkPicture(std::span(c.resourceBlock).subspan(PictureOffset));
}

// --- all of it --------------------------------------------------------------------------------

// In this order, so that the texts are checked against a font whose header holds.
Check checkAll(const Content& c) {
  if (Check f = checkMeta(c)) return f;
  if (Check f = checkFontPart(c)) return f;
  // The glyph count byte of the font header, which also limits the character codes in both texts.
  const std::uint8_t glyphs = c.resourceBlock[8];
  std::bitset<256> used;
  if (Check f = checkScrollText(c.scrollText, glyphs, used)) return f;
  if (Check f = checkMessages(c, glyphs, used)) return f;
  if (Check f = checkTable(c)) return f;
  if (Check f = checkLogo(c)) return f;
  // Comes last because it needs the complete set of glyphs from the scroll text and the messages.
  return checkUsedGlyphs(c, used);
}

// With base 0 the offset stays relative to the section; with the section's place in a file it
// becomes a file offset.
PackFault toFault(const Found& f, std::size_t base) {
  return {std::string(Tags[f.section]), base + f.offset, f.problem};
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::string withCommas(std::uintmax_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits still to come, itself included, are a multiple
    // of three, except at the very front: 65535 has three left at index 2 and becomes "65,535".
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string PackFault::describe() const {
  return section + ", byte " + std::to_string(offset) + ": " + problem;
}

// There is no file here, so offsets in the result count from the section's first data byte, where
// readIntroPack gives offsets in the whole file.
std::optional<PackFault> checkContent(const Content& content) {
  if (Check f = checkAll(content)) return toFault(*f, 0);
  return std::nullopt;
}

PackReading readIntroPack(std::span<const std::uint8_t> bytes) {
  PackReading reading;
  // Records a fault in the container itself, with its offset already counted from the start of the
  // file. The content is left unset, so a refused pack never hands over a partly filled one.
  auto refuse = [&reading](std::string_view section, std::size_t offset, std::string problem) {
    reading.fault = {std::string(section), offset, std::move(problem)};
    return reading;
  };

  if (bytes.size() > MaxPackBytes) {
    return refuse("header", MaxPackBytes,
                  "the file is " + withCommas(bytes.size()) + " bytes; a pack has at most " +
                      withCommas(MaxPackBytes));
  }
  if (bytes.size() < HeaderBytes) {
    return refuse("header", bytes.size(),
                  "the file ends after " + std::to_string(bytes.size()) +
                      " bytes, inside the 16-byte header");
  }
  if (!startsWith(bytes, Magic)) {
    return refuse("header", 0, "not an intro pack: it does not begin with \"INTROPAK\"");
  }
  const std::uint16_t version = u16(bytes, VersionOffset);
  if (version > PackVersion) {
    return refuse("header", VersionOffset,
                  "made for pack version " + std::to_string(version) +
                      "; this program reads version " + std::to_string(PackVersion));
  }
  if (version == 0) return refuse("header", VersionOffset, "pack version 0 does not exist");
  const std::uint16_t sectionCount = u16(bytes, SectionCountOffset);
  if (sectionCount != RequiredSections && sectionCount != SectionCount) {
    return refuse(
        "header", SectionCountOffset,
        std::to_string(sectionCount) + " sections; a pack has 5, or 6 with a font of its own");
  }

  // The sections' places, before anything in them is looked at.
  std::array<std::span<const std::uint8_t>, SectionCount> data{};
  // Where each section's data begins in the file. The fault helper further down adds it to offsets
  // that count from the section's start.
  std::array<std::size_t, SectionCount> base{};
  std::size_t at = HeaderBytes;
  for (std::size_t s = 0; s < sectionCount; ++s) {
    const std::string_view expected = Tags[s];
    // This subtraction cannot wrap, since `at` never passes the end: each length is checked
    // against the room left before `at` moves on.
    if (bytes.size() - at < SectionHeaderBytes) {
      return refuse(
          expected, at,
          "the file ends where the " + std::string(expected) + " section's tag and length belong");
    }
    const std::span<const std::uint8_t> tag = bytes.subspan(at, 4);
    if (!startsWith(tag, expected)) {
      const auto known = std::find_if(Tags.begin(), Tags.end(),
                                      [&](std::string_view t) { return startsWith(tag, t); });
      if (known == Tags.end()) {
        return refuse(
            expected, at,
            "an unknown section " + shownTag(tag) + " where " + std::string(expected) + " belongs");
      }
      const auto index = static_cast<std::size_t>(known - Tags.begin());
      // The tag is a known one but not the one due. If its index is lower, that section has
      // already been read: META where MSGS (index 2) belongs is a second META. If higher, it came
      // too early, as LOGO would be there.
      return refuse(*known, at,
                    index < s ? "a second " + std::string(*known) + " section"
                              : std::string(*known) + " where " + std::string(expected) +
                                    " belongs (the order is META, SCRL, MSGS, TABL, LOGO, FONT)");
    }
    const std::uint32_t length = u32(bytes, at + 4);
    const std::size_t room = bytes.size() - at - SectionHeaderBytes;
    // Compares with the room left instead of adding the length to `at`, so even the largest 32-bit
    // length cannot overflow the test.
    if (length > room) {
      return refuse(expected, at + 4,
                    "the section says " + withCommas(length) + " bytes, but the file ends " +
                        withCommas(room) + " bytes after its length");
    }
    base[s] = at + SectionHeaderBytes;
    data[s] = bytes.subspan(base[s], length);
    at = base[s] + length;
  }
  // Also catches a FONT section in a pack whose header announces only five.
  if (at != bytes.size()) {
    return refuse(Tags[sectionCount - 1u], at,
                  counted(bytes.size() - at, "byte") + " after the last section");
  }
  const std::uint32_t stored = u32(bytes, ChecksumOffset);
  // Covers everything after the header, so a changed version or section count is not noticed here.
  // As the sections were walked first, a file cut short is reported by the place where it ends,
  // not as a checksum mismatch.
  const std::uint32_t computed = crc32(bytes.subspan(HeaderBytes));
  if (stored != computed) {
    return refuse("header", ChecksumOffset,
                  "the checksum says " + hex32(stored) + ", the bytes after the header give " +
                      hex32(computed) + ": the file is damaged");
  }

  auto fault = [&](const Found& f) {
    reading.fault = toFault(f, base[f.section]);
    return reading;
  };
  Content content;

  const std::span<const std::uint8_t> meta = data[Meta];
  if (meta.empty()) {
    return fault({Meta, 0,
                  "the section is empty; it holds the title's length and the title, "
                  "then the author's length and the author"});
  }
  const std::size_t titleBytes = meta[0];
  // The 2 stands for the two length bytes. This must hold before the author's length is read at 1
  // + titleBytes: a 5-byte title needs at least 7 bytes.
  if (meta.size() < 2 + titleBytes) {
    return fault({Meta, 0,
                  "the title's length says " + std::to_string(titleBytes) +
                      " bytes, which with the author's length do not fit in the section's " +
                      std::to_string(meta.size())});
  }
  const std::size_t authorBytes = meta[1 + titleBytes];
  // The two names must fill the section exactly. A 5-byte title and a 3-byte author make 2 + 5 + 3
  // = 10 bytes, with the author's text in bytes 7 to 9.
  if (meta.size() != 2 + titleBytes + authorBytes) {
    return fault({Meta, 1 + titleBytes,
                  "the title and the author take " + std::to_string(2 + titleBytes + authorBytes) +
                      " bytes, the section holds " + std::to_string(meta.size())});
  }
  content.title.assign(meta.begin() + 1,
                       meta.begin() + 1 + static_cast<std::ptrdiff_t>(titleBytes));
  content.author.assign(meta.begin() + 2 + static_cast<std::ptrdiff_t>(titleBytes), meta.end());

  // Copied with its terminating 0 and not checked yet; checkAll does that below, once the font's
  // glyph count is known.
  content.scrollText.assign(data[Scrl].begin(), data[Scrl].end());

  const std::span<const std::uint8_t> msgs = data[Msgs];
  if (msgs.empty() || msgs[0] == 0) {
    return fault({Msgs, 0, "no message lines; a pack has 1 to 255"});
  }
  auto lines = findLines(msgs.subspan(1), msgs[0]);
  if (Found* f = std::get_if<Found>(&lines)) return fault(*inMsgs(std::move(*f)));
  content.lineOffsets = std::move(std::get<std::vector<std::uint32_t>>(lines));
  // The count byte is dropped, so the line offsets count from the first line's x byte, just as
  // findLines gave them.
  content.messageLines.assign(msgs.begin() + 1, msgs.end());

  const std::span<const std::uint8_t> table = data[Tabl];
  if (table.empty() || table[0] == 0) {
    return fault({Tabl, 0, "no table entries; a pack has 1 to 255"});
  }
  if (table.size() != 1u + table[0]) {
    return fault({Tabl, 0,
                  std::to_string(table[0]) + " entries, but the section holds " +
                      std::to_string(table.size() - 1) + " after the count"});
  }
  content.messageTable.assign(table.begin() + 1, table.end());

  if (sectionCount == SectionCount) {
    const std::span<const std::uint8_t> font = data[FontSection];
    // Has to happen before the font is padded: once resized to FontBytes, a section that was too
    // short or too long could no longer be told from a correct one.
    if (Check f = checkFontData(font, false)) return fault(*f);
    content.ownFont = true;
    content.resourceBlock.assign(font.begin(), font.end());
    content.resourceBlock.resize(FontBytes, 0);
  } else {
    const std::span<const std::uint8_t> builtin = builtinResourceBlock().first(FontBytes);
    content.resourceBlock.assign(builtin.begin(), builtin.end());
  }
  // The picture goes directly behind the font area, which is where checkLogo and the writer look
  // for it at PictureOffset.
  content.resourceBlock.insert(content.resourceBlock.end(), data[Logo].begin(), data[Logo].end());

  // Applies the same rules as checkContent, so content that was read here can be written again.
  if (Check f = checkAll(content)) return fault(*f);
  reading.content = std::move(content);
  return reading;
}

// Throws std::invalid_argument for content that breaks a rule. The narrowing casts and the spans
// below depend on that check: names are at most 64 bytes, the counts fit in a byte, and the block
// holds a full font area.
std::vector<std::uint8_t> writeIntroPack(const Content& content) {
  if (const std::optional<PackFault> f = checkContent(content)) {
    throw std::invalid_argument("the content cannot be packed: " + f->describe());
  }
  std::vector<std::uint8_t> out(Magic.begin(), Magic.end());
  putU16(out, PackVersion);
  putU16(out, static_cast<std::uint16_t>(content.ownFont ? SectionCount : RequiredSections));
  putU32(out, 0);  // the checksum, once the rest is there
  // Writes the tag and four bytes for the length, lets `fill` append the data, then puts the real
  // length in. For META the length field is at 20; with 10 bytes of data the output ends at 34,
  // and 34 - 20 - 4 = 10. The place is kept as an index because appending may move the vector's
  // storage.
  auto section = [&out](Section s, auto&& fill) {
    out.insert(out.end(), Tags[s].begin(), Tags[s].end());
    const std::size_t lengthAt = out.size();
    putU32(out, 0);
    fill();
    const auto length = static_cast<std::uint32_t>(out.size() - lengthAt - 4);
    for (int k = 0; k < 4; ++k) out[lengthAt + k] = static_cast<std::uint8_t>(length >> (8 * k));
  };
  section(Meta, [&] {
    out.push_back(static_cast<std::uint8_t>(content.title.size()));
    out.insert(out.end(), content.title.begin(), content.title.end());
    out.push_back(static_cast<std::uint8_t>(content.author.size()));
    out.insert(out.end(), content.author.begin(), content.author.end());
  });
  section(Scrl,
          [&] { out.insert(out.end(), content.scrollText.begin(), content.scrollText.end()); });
  section(Msgs, [&] {
    out.push_back(static_cast<std::uint8_t>(content.lineOffsets.size()));
    out.insert(out.end(), content.messageLines.begin(), content.messageLines.end());
  });
  section(Tabl, [&] {
    out.push_back(content.messageEntryCount());
    out.insert(out.end(), content.messageTable.begin(), content.messageTable.end());
  });
  const std::span<const std::uint8_t> block = content.resourceBlock;
  section(Logo, [&] {
    const std::span<const std::uint8_t> picture = block.subspan(PictureOffset);
    out.insert(out.end(), picture.begin(), picture.end());
  });
  if (content.ownFont) {
    section(FontSection, [&] {
      // Only the header and the glyphs that exist are written. The rest of the font area is known
      // to be zeros, which the reader puts back.
      const std::span<const std::uint8_t> font =
          block.first(FontHeaderBytes + std::size_t{block[8]} * FontGlyphBytes);
      out.insert(out.end(), font.begin(), font.end());
    });
  }
  // Must wait until every section is written and its length filled in, as it covers those bytes.
  // The checksum field lies in the header, outside the range, so storing the result does not
  // change it.
  const std::uint32_t checksum = crc32(std::span(out).subspan(HeaderBytes));
  for (int k = 0; k < 4; ++k) {
    out[ChecksumOffset + k] = static_cast<std::uint8_t>(checksum >> (8 * k));
  }
  return out;
}

}  // namespace resources
