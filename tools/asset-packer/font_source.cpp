// The glyph grids' text form: reading it with messages that point into it, and writing it back.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "packer.hpp"
#include "packer_internal.hpp"
#include "source_text.hpp"

namespace packer {
namespace {

using internal::glyphName;
using internal::PictureGlyphFirstValue;
using internal::PictureGlyphLastValue;

// Only spaces and tabs go; a carriage return would stay, so parseFont cuts it off first. The
// result is a view into the caller's text.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trimRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Empty text does not count as digits, so a lone "+" as base and a missing code are both refused.
bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Plain decimal digits only; nothing when the text is anything else or out of range.
std::optional<std::size_t> number(std::string_view text) {
  std::size_t value = 0;
  if (!allDigits(text)) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports a value too large for size_t as an error, so overlong digits give nothing
  // rather than a wrapped number.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One pass over the source, a line at a time: a glyph's header starts it, its rows follow.
class FontReader {
 public:
  explicit FontReader(std::string_view sourceName) { font_.name = sourceName; }

  void readLine(std::string_view line) {
    ++lineNumber_;
    // While a glyph is open every line is a row, so a blank line or one starting with '#' inside a
    // grid fails as a bad row. Comments are skipped only between glyphs.
    if (rows_ < GlyphHeight) {
      readRow(line);
    } else if (!trimRight(line).empty() && line.front() != '#') {
      readHeader(line);
    }
  }

  FontSource finish(std::size_t fewestGlyphs) {
    // Only readHeader sets rows_ below GlyphHeight, after counting its glyph, so glyphs_ - 1
    // cannot wrap here or in readRow.
    if (rows_ < GlyphHeight) {
      fail(glyphName(glyphs_ - 1) + ": the file ends after " + std::to_string(rows_) + " of its " +
           std::to_string(GlyphHeight) + " rows");
    }
    if (glyphs_ < fewestGlyphs) {
      // The full set needs no "at least", since readHeader refuses any glyph beyond GlyphCount.
      fail("the file ends after " + std::to_string(glyphs_) + " glyphs, there must be " +
           (fewestGlyphs == GlyphCount ? "" : "at least ") + std::to_string(fewestGlyphs));
    }
    font_.count = glyphs_;
    return font_;
  }

 private:
  [[noreturn]] void fail(const std::string& message) const {
    throw PackError({font_.name, std::max<std::size_t>(lineNumber_, 1)}, message);
  }

  void readRow(std::string_view line) {
    const std::size_t index = glyphs_ - 1;
    // Trailing blanks are forgiven, but leading ones count as pixels and are refused.
    const std::string_view row = trimRight(line);
    const std::string at = glyphName(index) + ", row " + std::to_string(rows_);
    if (row.size() != GlyphWidth) {
      fail(at + ": " + std::to_string(row.size()) + " pixels, must be " +
           std::to_string(GlyphWidth));
    }
    for (std::size_t col = 0; col < GlyphWidth; ++col) {
      const char c = row[col];
      std::size_t value = 0;
      if (c >= '0' && c <= '9') {
        // With base 144 the digit 3 stores 147, while '.' stores 0 whatever the base. readBase's
        // limit keeps the sum within a byte: 246 + 9 = 255.
        value = base_ + static_cast<std::size_t>(c - '0');
      } else if (c != '.') {
        fail(at + ", column " + std::to_string(col) + ": " + quoted(std::string_view(&c, 1)) +
             " is neither '.' nor a digit");
      }
      font_.glyphs[index][rows_ * GlyphWidth + col] = static_cast<std::uint8_t>(value);
    }
    ++rows_;
  }

  // "glyph CODE CHAR [+BASE]"
  void readHeader(std::string_view line) {
    if (!line.starts_with("glyph ")) {
      fail("expected \"glyph CODE CHAR\", found " + quoted(line));
    }
    std::string_view rest = line.substr(6);
    // Without a further space find gives npos and the code takes the whole rest, as in "glyph 32".
    // Two spaces after "glyph" leave the code empty.
    const std::string_view codeText = rest.substr(0, rest.find(' '));
    rest.remove_prefix(codeText.size());
    // This must precede the use of glyphs_ as an index into headerLines below.
    if (glyphs_ == GlyphCount) fail("more than " + std::to_string(GlyphCount) + " glyphs");
    // Codes run without gaps from 32, so the last of 66 glyphs is 97.
    const std::size_t code = 32 + glyphs_;
    if (!allDigits(codeText)) fail("glyph code " + quoted(codeText) + " is not a number");
    // A code too large to convert compares unequal as well, and is reported as out of order.
    if (number(codeText) != code) {
      fail("glyph code " + std::string(codeText) + " out of order, expected " +
           std::to_string(code));
    }
    // An editor that drops trailing blanks leaves the space's header without its character.
    char character = ' ';
    // rest still starts with the separating space: for "glyph 65 A +144" it is " A +144", which
    // gives 'A' and leaves " +144" for readBase.
    if (rest.size() >= 2) {
      character = rest[1];
      rest.remove_prefix(2);
    } else if (code == 32) {
      rest = {};
    } else {
      fail("glyph " + std::string(codeText) + ": the character is missing");
    }
    const std::string written = "glyph " + std::string(codeText) + " " + shown(character);
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
      fail(written + ": one character must follow the code, found " +
           quoted(trim(line.substr(6 + codeText.size()))));
    }
    if (character != static_cast<char>(code)) {
      fail(written + ": code " + std::to_string(code) + " is the character " +
           std::string(1, static_cast<char>(code)));
    }
    // readBase names the glyph by glyphs_, so it has to run before the count goes up.
    base_ = readBase(rest);
    font_.headerLines[glyphs_] = lineNumber_;
    ++glyphs_;
    // Switches readLine from headers to rows.
    rows_ = 0;
  }

  // The optional "+BASE" after the character; 0 without it.
  std::size_t readBase(std::string_view rest) const {
    const std::string_view field = trim(rest);
    if (field.empty()) return 0;
    const std::optional<std::size_t> value =
        field.front() == '+' ? number(field.substr(1)) : std::nullopt;
    // The highest digit adds 9, so 246 is the largest base whose values all fit a byte.
    if (!value || *value > 246) {
      fail(glyphName(glyphs_) + ": base " + quoted(field) +
           " must be + and a number from 0 to 246");
    }
    return *value;
  }

  FontSource font_;
  std::size_t lineNumber_ = 0;
  std::size_t glyphs_ = 0;
  // The full height means that no glyph is open, so the first line is taken as a comment or
  // header.
  std::size_t rows_ = GlyphHeight;  // rows read of the current glyph
  std::size_t base_ = 0;
};

}  // namespace

FontSource parseFont(std::string_view text, std::string_view sourceName, std::size_t fewestGlyphs) {
  FontReader reader(sourceName);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A newline at the very end leaves nothing behind it, so it adds no empty line to the count.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    reader.readLine(line);
  }
  return reader.finish(fewestGlyphs);
}

std::string fontText(const FontSource& font, std::string_view comment) {
  std::string out;
  while (!comment.empty()) {
    const std::size_t end = comment.find('\n');
    out += "# " + std::string(comment.substr(0, end)) + "\n";
    comment = end == std::string_view::npos ? std::string_view{} : comment.substr(end + 1);
  }
  // Both limits apply, because a caller may set count to more than the array holds.
  for (std::size_t index = 0; index < font.count && index < GlyphCount; ++index) {
    const Glyph& glyph = font.glyphs[index];
    // Zeros are left out of the range because '.' writes them under any base. A blank glyph keeps
    // high at 0 and gets no base.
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
      // Picture glyphs share one fixed base: values 147 to 150 become digits 3 to 6 after +144.
      // Elsewhere the lowest value is the base, so 20 to 27 become 0 to 7 after +20, while 5 to 20
      // span 15 and are refused.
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
        // A nonzero v is never below base and at most 9 above it, so this stays a single digit.
        out += v == 0 ? '.' : static_cast<char>('0' + (v - base));
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace packer
