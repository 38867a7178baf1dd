/*
 * Translates panel messages between their marked-up text and the byte lines of a pack.
 * parseMessageLine turns one line into its x, a run of colour codes and character bytes, and a
 * closing 0, and refuses what the font or the panel cannot show. parseMessages calls it for each
 * line, stores equal results once and records which one each message uses. messagesFile goes the
 * other way by proposing markup and accepting it only when parseMessageLine gives back the same
 * bytes, so a change to the parsing rules also changes what can be written back.
 */
#include "message_source.hpp"

#include <algorithm>
#include <map>

#include "characters.hpp"
#include "glyph_set.hpp"
#include "packer.hpp"
#include "resources/screen_layout.hpp"

namespace intropack {
namespace {

// Followed by one offset byte, which may be 0 or equal a character's code, so a line has to be
// walked code by code, not searched.
constexpr std::uint8_t ColourCode = 1;
constexpr std::size_t PanelWidth = resources::PanelWidth;
constexpr std::size_t GlyphWidth = 15;
constexpr std::uint8_t BlankX = 137;
constexpr std::size_t MaxMessages = 255;
constexpr std::size_t MaxLines = 255;

std::optional<unsigned> decimal(std::string_view digits) {
  // Three digits at most keep the value to 999, so it cannot overflow; callers hold it to 255
  // themselves. Leading zeros are taken: "007" is 7.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (char d : digits) {
    if (d < '0' || d > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(d - '0');
  }
  return value;
}

std::string colourList() {
  std::string list;
  for (const ColourName& c : ColourNames) list += "{" + std::string(c.name) + "} ";
  return list + "or {N} for any offset from 0 to 255";
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string plural(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// A line's text bytes, from after its x up to its terminator.
std::vector<std::uint8_t> lineText(const std::uint8_t* line) {
  std::vector<std::uint8_t> text;
  // Steps two bytes over a colour, so that an offset of 0 is copied as part of it and not taken
  // for the terminator.
  for (std::size_t i = 1; line[i] != 0;) {
    const std::size_t n = line[i] == ColourCode ? 2 : 1;
    text.insert(text.end(), line + i, line + i + n);
    i += n;
  }
  return text;
}

std::string colourMarkup(std::uint8_t offset) {
  // The first name with this offset wins; an offset without a name is written as its number, which
  // the parser reads too.
  for (const ColourName& c : ColourNames) {
    if (c.offset == offset) return "{" + std::string(c.name) + "}";
  }
  return "{" + std::to_string(offset) + "}";
}

}  // namespace

std::vector<std::uint8_t> parseMessageLine(std::string_view markup, const packer::Place& where,
                                           std::size_t glyphCount) {
  std::u32string line = decodeLine(markup, where);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  auto at = [&](std::size_t i) { return where.atColumn(i + 1); };

  std::optional<unsigned> explicitX;
  std::vector<std::uint8_t> text;
  std::size_t characters = 0;  // every character that draws, spaces included
  std::size_t shown = 0;       // up to the last one that is not a space
  for (std::size_t i = 0; i < line.size();) {
    const char32_t c = line[i];
    if (c != '{') {
      // Only ASCII is taken as it stands; a higher code that the font draws has to be written
      // {#N}.
      if (c > 0x7F || !drawsByte(TextKind::Message, glyphCount, static_cast<unsigned>(c))) {
        characterOutsideFont(at(i), c, TextKind::Message, glyphCount);
      }
      // An x leaves text empty, so "{x=5}A" is refused here as well: only a colour can put the
      // first bytes in.
      if (text.empty()) {
        throw packer::PackError(at(i), "the message begins with " + describeCharacter(c) +
                                           ", not a colour; begin it with one, such as {blue}, or "
                                           "it shows in whatever colour the scroller last drew");
      }
      text.push_back(static_cast<std::uint8_t>(c));
      ++characters;
      // For "A B" followed by {#32}, characters is 4 and shown is 3: spaces at the end take room
      // but do not shift the centring.
      if (c != ' ') shown = characters;
      ++i;
      continue;
    }
    const std::size_t close = line.find('}', i);
    if (close == std::u32string::npos) {
      throw packer::PackError(at(i), "\"{\" with no \"}\"; a colour is written {blue} or {24}");
    }
    const std::u32string_view insideText = std::u32string_view(line).substr(i + 1, close - i - 1);
    std::string inside;
    for (const char32_t k : insideText) inside += encodeUtf8(k);
    const std::string written = "{" + shownCharacters(insideText) + "}";
    const std::string name = lowerAscii(inside);
    if (name.starts_with("x=")) {
      const std::optional<unsigned> x = decimal(name.substr(2));
      if (!x || *x > 255) {
        throw packer::PackError(at(i), written + ": x is a column from 0 to 255");
      }
      if (explicitX || !text.empty()) {
        throw packer::PackError(at(i), written + " comes first, before the colour");
      }
      explicitX = *x;
    } else if (name.starts_with("#")) {
      const std::optional<unsigned> code = decimal(name.substr(1));
      // drawsByte refuses codes below 32, so {#0} and {#1} cannot put a terminator or a colour
      // code among the characters.
      if (!code || !drawsByte(TextKind::Message, glyphCount, *code)) {
        throw packer::PackError(at(i), written + ": the font has no glyph for code " +
                                           shownCharacters(insideText.substr(1)));
      }
      if (text.empty()) {
        throw packer::PackError(at(i), "the message begins with " + written +
                                           ", not a colour; begin it with one, such as {blue}");
      }
      text.push_back(static_cast<std::uint8_t>(*code));
      ++characters;
      if (*code != ' ') shown = characters;
    } else {
      std::optional<unsigned> offset = decimal(name);
      for (const ColourName& colour : ColourNames) {
        if (name == colour.name) offset = colour.offset;
      }
      if (!offset || *offset > 255) {
        throw packer::PackError(at(i), written + " is no colour; the colours are " + colourList());
      }
      text.push_back(ColourCode);
      text.push_back(static_cast<std::uint8_t>(*offset));
    }
    i = close + 1;
  }
  if (text.empty()) {
    throw packer::PackError(where, std::string(line.empty() ? "an empty line" : "no colour") +
                                       "; every message, a blank one too, begins with a colour, "
                                       "such as {blue}");
  }

  std::size_t x = 0;
  if (explicitX) {
    x = *explicitX;
  } else if (shown == 0) {
    // The blank message: one space where three characters would be centred.
    x = BlankX;
    // "{blue}" alone gets a space, giving x 137, code 1, the offset, 32 and 0; a line of {#32}
    // keeps the spaces it has.
    if (characters == 0) {
      text.push_back(' ');
      characters = 1;
    }
  } else if (shown * GlyphWidth > PanelWidth) {
    throw packer::PackError(where, plural(shown, "character") + " take " +
                                       std::to_string(shown * GlyphWidth) + " pixels, " +
                                       std::to_string(shown * GlyphWidth - PanelWidth) +
                                       " more than the panel's " + std::to_string(PanelWidth));
  } else {
    // Ten shown characters are 150 pixels, so x is half of PanelWidth less 150, rounded down. The
    // test above keeps the unsigned subtraction from wrapping.
    x = (PanelWidth - shown * GlyphWidth) / 2;
  }
  // Measured with characters, not shown, so that spaces at the end must fit too; even a centred
  // line can run past the edge with them.
  const std::size_t right = x + characters * GlyphWidth;
  if (right > PanelWidth) {
    throw packer::PackError(
        where, "from x " + std::to_string(x) + ", " + plural(characters, "character") + " end at " +
                   std::to_string(right) + ", " + std::to_string(right - PanelWidth) +
                   " pixels past the panel's " + std::to_string(PanelWidth));
  }
  text.insert(text.begin(), static_cast<std::uint8_t>(x));
  text.push_back(0);
  return text;
}

Messages parseMessages(std::string_view text, const std::string& name, std::size_t glyphCount,
                       bool builtinFont) {
  const std::vector<std::string_view> lines = textLines(text);
  if (lines.empty()) throw packer::PackError({name}, "no messages; the panel needs one or more");
  if (lines.size() > MaxMessages) {
    throw packer::PackError({name}, std::to_string(lines.size()) +
                                        " messages, more than the panel's " +
                                        std::to_string(MaxMessages));
  }
  Messages messages;
  // Keyed by the finished bytes, so lines spelled differently but equal in effect share an entry.
  // Messages A, B, A give the table 0, 1, 0 and two stored lines.
  std::map<std::vector<std::uint8_t>, std::uint8_t> known;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const packer::Place where{name, l + 1};
    const std::vector<std::uint8_t> line = parseMessageLine(lines[l], where, glyphCount);
    // A quick search that starts after x, which may itself be 97; a hit may still be a colour
    // offset, so the walk below settles it.
    if (builtinFont && std::find(line.begin() + 1, line.end(), 'a') != line.end()) {
      // Colour values follow a code; only a character byte is a glyph.
      const std::vector<std::uint8_t> body = lineText(line.data());
      for (std::size_t i = 0; i < body.size(); i += body[i] == ColourCode ? 2 : 1) {
        if (body[i] == 'a') {
          messages.notes.push_back(where.shown() +
                                   ": \"a\" draws the built-in font's last glyph, a small "
                                   "picture, not a letter (the panel has capitals only)");
          break;
        }
      }
    }
    // The size is read before the insertion, so a new line gets the next index, counted from 0; a
    // line already known keeps its old one.
    auto [place, added] = known.try_emplace(line, static_cast<std::uint8_t>(known.size()));
    if (added) {
      if (known.size() > MaxLines) {
        throw packer::PackError(where,
                                "more than " + std::to_string(MaxLines) + " different messages");
      }
      messages.offsets.push_back(static_cast<std::uint32_t>(messages.lines.size()));
      messages.lines.insert(messages.lines.end(), line.begin(), line.end());
    }
    messages.table.push_back(place->second);
  }
  return messages;
}

std::string messagesFile(const resources::Content& content, std::size_t glyphCount) {
  std::string out;
  for (std::size_t e = 0; e < content.messageTable.size(); ++e) {
    const std::uint8_t* line = content.messageLine(e);
    const std::vector<std::uint8_t> text = lineText(line);
    std::vector<std::uint8_t> bytes{line[0]};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);

    std::string natural;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == ColourCode) {
        natural += colourMarkup(text[i + 1]);
        i += 2;
        continue;
      }
      natural += static_cast<char>(text[i]);
      ++i;
    }
    // Spaces that end the line would be dropped with an editor's trailing blanks.
    std::size_t end = natural.size();
    while (end > 0 && natural[end - 1] == ' ') --end;
    std::string coded = natural.substr(0, end);
    for (std::size_t i = end; i < natural.size(); ++i) coded += "{#32}";
    const packer::Place where{"line " + std::to_string(content.messageTable[e])};
    std::string chosen;
    // Tried from plainest to most explicit: the text alone, then with its last spaces coded, then
    // with x given. "{blue}HI" stored off-centre fails the first two, whose x comes out different,
    // and is written with {x=N}. A candidate the parser refuses is merely passed over.
    for (const std::string& candidate :
         {natural.substr(0, end), coded, "{x=" + std::to_string(line[0]) + "}" + coded}) {
      try {
        if (parseMessageLine(candidate, where, glyphCount) == bytes) {
          chosen = candidate;
          break;
        }
      } catch (const packer::PackError&) {
      }
    }
    // The parser refuses an empty line, so an empty choice can only mean that no candidate
    // matched.
    if (chosen.empty()) throw packer::PackError(where.file + " cannot be written as a message");
    out += chosen + "\n";
  }
  return out;
}

}  // namespace intropack
