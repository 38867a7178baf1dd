/*
 * Turns scroll.txt into the scroller's bytes and back. Parsing joins the lines with single spaces,
 * resolves {#N} codes, checks each character against the font, puts a gap of spaces in front
 * unless told otherwise and ends with a 0. Writing undoes these steps: it drops or marks the gap,
 * breaks long lines only where joining restores the same space, and writes as codes the bytes that
 * would not survive as plain text. A change to one direction needs its counterpart in the other.
 */
#include "scroll_source.hpp"

#include <algorithm>
#include <optional>

#include "characters.hpp"
#include "glyph_set.hpp"
#include "packer.hpp"

namespace intropack {
namespace {

constexpr std::string_view NoGap = "{no gap}";
// startIndex is 16 bits and names a character, never the terminator.
constexpr std::size_t MaxScrollBytes = 65535;
// A guide for the written file, not a limit: a word longer than this stays on one line.
constexpr std::size_t WrapColumn = 76;

// A code's digits: 1 to 3 decimal digits, nothing else.
std::optional<unsigned> codeNumber(std::u32string_view digits) {
  // Three digits keep the value at 999 or less, so it cannot overflow. Leading zeros are allowed:
  // "065" is 65.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (char32_t d : digits) {
    if (d < '0' || d > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(d - '0');
  }
  return value;
}

}  // namespace

std::vector<std::uint8_t> parseScrollText(std::string_view text, const std::string& name,
                                          std::size_t glyphCount) {
  const std::vector<std::string_view> lines = textLines(text);
  std::vector<std::uint8_t> bytes;
  bool gap = true;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const packer::Place where{name, l + 1};
    const std::u32string line = decodeLine(lines[l], where);
    // Each line break becomes one space, so an empty line between two others leaves two spaces in
    // a row.
    if (l > 0) bytes.push_back(' ');
    std::size_t i = 0;
    if (l == 0 && lines[0].starts_with(NoGap)) {
      gap = false;
      // The marker is plain ASCII, so its length in bytes is also its length in decoded characters
      // and can index `line`.
      i = NoGap.size();
    }
    while (i < line.size()) {
      const char32_t c = line[i];
      if (c == '{') {
        // For "{#65}" at i = 0, `close` is 4 and `inside` is "#65"; codeNumber then gets "65".
        const std::size_t close = line.find('}', i);
        const std::u32string_view inside =
            close == std::u32string::npos ? std::u32string_view{}
                                          : std::u32string_view(line).substr(i + 1, close - i - 1);
        const std::optional<unsigned> code =
            !inside.empty() && inside[0] == '#' ? codeNumber(inside.substr(1)) : std::nullopt;
        if (!code) {
          const std::string written = close == std::u32string::npos
                                          ? std::string("\"{\" with no \"}\"")
                                          : "\"{" + shownCharacters(inside) + "}\"";
          throw packer::PackError(where.atColumn(i + 1),
                                  written +
                                      " is no code; the scroll text knows {#N}, the character of "
                                      "code N (\"{\" itself is {#123}), and {no gap} at its start");
        }
        // codeNumber lets through values up to 999, so the cast below relies on this test refusing
        // those above 255: 300 would be stored as 44.
        if (!drawsByte(TextKind::Scroll, glyphCount, *code)) {
          throw packer::PackError(where.atColumn(i + 1), "{#" + std::to_string(*code) +
                                                             "}: the font has no glyph for code " +
                                                             std::to_string(*code));
        }
        bytes.push_back(static_cast<std::uint8_t>(*code));
        i = close + 1;
        continue;
      }
      // Characters past 0x7F are refused as typed even if the font has a glyph at that number;
      // such a glyph is reached only by {#N}.
      if (c > 0x7F || !drawsByte(TextKind::Scroll, glyphCount, static_cast<unsigned>(c))) {
        characterOutsideFont(where.atColumn(i + 1), c, TextKind::Scroll, glyphCount);
      }
      bytes.push_back(static_cast<std::uint8_t>(c));
      ++i;
    }
  }
  // Tested before the gap goes in, since its spaces would make an empty text look filled. A file
  // with nothing but {no gap} ends here too.
  if (bytes.empty()) throw packer::PackError({name}, "no text; the scroller needs some");
  // A text that begins with a space, typed or written {#32}, is taken to bring its own gap and is
  // left alone.
  if (gap && bytes.front() != ' ') bytes.insert(bytes.begin(), LeadingGap, ' ');
  // The gap counts, and the 1 is for the terminator: 65534 characters pass, 65535 do not.
  if (bytes.size() + 1 > MaxScrollBytes) {
    throw packer::PackError({name}, std::to_string(bytes.size()) +
                                        " characters, more than the scroller's " +
                                        std::to_string(MaxScrollBytes - 1));
  }
  bytes.push_back(0);
  return bytes;
}

std::string scrollTextFile(const std::vector<std::uint8_t>& scrollText) {
  std::string_view text(reinterpret_cast<const char*>(scrollText.data()),
                        scrollText.empty() ? 0 : scrollText.size() - 1);
  std::string out;
  // For a text of spaces only, find_first_not_of gives npos, which min turns into the text's
  // length.
  const std::size_t spaces = std::min(text.find_first_not_of(' '), text.size());
  // Without a leading space the marker is needed, or packing would add a gap. Exactly LeadingGap
  // spaces before some text are dropped; any other number is written out, because packing leaves a
  // text that begins with a space as it is. Nothing but spaces also stays, as dropping them could
  // leave no text to pack.
  if (spaces == 0) {
    out = NoGap;
  } else if (spaces == LeadingGap && spaces < text.size()) {
    text.remove_prefix(LeadingGap);  // packing adds it again
  }
  // Spaces at the very end, which an editor might drop, are written as codes.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t column = out.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    // A line breaks only at a single space between two characters, which packing restores.
    if (b == ' ' && i > 0 && i + 1 < end && text[i - 1] != ' ' && text[i + 1] != ' ') {
      // Measures the space and the word after it. At column 70 a word of 5 gives 70 + 6 = 76 and
      // stays; a word of 6 gives 77 and goes to a new line.
      const std::size_t next = std::min(text.find(' ', i + 1), end);
      if (column + (next - i) > WrapColumn) {
        out += '\n';
        column = 0;
        continue;
      }
    }
    // "{" has to be a code because it opens one when read, which also keeps a text that itself
    // begins with "{no gap}" from being taken for the marker. "}" alone is an ordinary character.
    const std::string written = i >= end || b < 32 || b > 126 || b == '{'
                                    ? "{#" + std::to_string(b) + "}"
                                    : std::string(1, static_cast<char>(b));
    out += written;
    column += written.size();
  }
  return out + "\n";
}

}  // namespace intropack
