/*
 * Builds a Content from texts and a decoded picture, one source at a time, and takes a Content
 * apart into those sources again. A PackMaker starts with the built-in font and picture; its steps
 * replace parts of that state, and finish joins font and picture into the resource block and has
 * the result checked. The font step sets the glyph count and the own-font flag that the text steps
 * read, so it has to run before them. Errors are marked with their source on the way out, which
 * lets makePack gather one per source instead of stopping at the first.
 */
#include "pack_maker.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "characters.hpp"
#include "message_source.hpp"
#include "resources/intro_pack.hpp"
#include "resources/resource_block.hpp"
#include "scroll_source.hpp"

namespace intropack {
namespace {

// Counted in bytes of UTF-8, not characters: 64 plain letters fit, but only 32 characters of two
// bytes each.
constexpr std::size_t MaxNameBytes = 64;
// Six letters of signature, then width, height and glyph count, one byte each: 6 + 3 = 9. The
// count is therefore byte 8, and the first glyph begins at byte 9.
constexpr std::size_t FontHeaderBytes = 9;

std::span<const std::uint8_t> builtinFont() {
  return resources::builtinResourceBlock().first(resources::FontBytes);
}

// finish() appends the picture directly after FontBytes bytes of font, while readers of the block
// look for it at PictureOffset, so the two constants have to agree.
std::span<const std::uint8_t> builtinPicture() {
  return resources::builtinResourceBlock().subspan(resources::PictureOffset);
}

// Runs one source's step, its faults marked as that source's.
template <typename Step>
void in(Source source, const Step& step) {
  // SourceFault derives from PackError, so it must be caught first; otherwise a fault already
  // marked would be wrapped again under this step's source. Exceptions of other kinds pass through
  // unmarked.
  try {
    step();
  } catch (const SourceFault&) {
    throw;
  } catch (const packer::PackError& fault) {
    throw SourceFault(source, fault);
  }
}

// Called before any parsing, so the work done on an oversized text stays small.
void refuseLarge(std::string_view text, const std::string& name) {
  if (text.size() > MaxTextBytes) {
    throw packer::PackError(
        {name}, "more than " + std::to_string(MaxTextBytes) + " bytes, more than a pack holds");
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Trims first, so the spaces and tabs around a name neither count towards its length nor get it
// refused, while a tab inside it is a control character and does. An empty name is accepted.
std::string checkedName(std::string_view value, const std::string& key,
                        const packer::Place& where) {
  refuseLarge(value, where.file);
  value = trim(value);
  // Tested on decoded characters, because the controls 0x80 to 0x9F take two bytes in UTF-8 and a
  // test of single bytes would also hit parts of ordinary letters.
  for (const char32_t c : decodeLine(value, where)) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      throw packer::PackError(
          where, "the " + key + " holds " + describeCharacter(c) + ", a control character");
    }
  }
  if (value.size() > MaxNameBytes) {
    throw packer::PackError(where, "the " + key + " is " + std::to_string(value.size()) +
                                       " bytes of UTF-8, at most " + std::to_string(MaxNameBytes));
  }
  return std::string(value);
}

// Zero takes the plural, as in "0 messages".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string_view sourceName(Source source) {
  switch (source) {
    case Source::Title:
      return "title";
    case Source::Author:
      return "author";
    case Source::Scroll:
      return "scroll";
    case Source::Messages:
      return "messages";
    case Source::Logo:
      return "logo";
    case Source::Font:
      return "font";
    // Leaves the switch for the return at the end, which also serves a value outside the
    // enumeration.
    case Source::Pack:
      break;
  }
  return "pack";
}

// Starting from the built-in font and picture means finish() has a whole resource block even if
// font() or logo() is never called. The memo is not owned and must outlive the maker.
PackMaker::PackMaker(SourceNames names, LogoMemo* memo)
    : names_(std::move(names)),
      memo_(memo),
      glyphCount_(packer::GlyphCount),
      font_(builtinFont().begin(), builtinFont().end()),
      picture_(builtinPicture().begin(), builtinPicture().end()) {
  made_.logoColours = logoColours(picture_);
}

void PackMaker::title(std::string_view value, const packer::Place& where) {
  in(Source::Title, [&] { made_.content.title = checkedName(value, "title", where); });
}

void PackMaker::author(std::string_view value, const packer::Place& where) {
  in(Source::Author, [&] { made_.content.author = checkedName(value, "author", where); });
}

void PackMaker::font(const std::optional<std::string_view>& text) {
  // Resets the bytes, the count and the flag together, so a maker that was given a font earlier
  // goes back fully to the built-in one.
  if (!text) {
    font_.assign(builtinFont().begin(), builtinFont().end());
    glyphCount_ = packer::GlyphCount;
    made_.content.ownFont = false;
    return;
  }
  in(Source::Font, [&] {
    refuseLarge(*text, names_.font);
    const packer::FontSource source = packer::parseFont(*text, names_.font, 1);
    packer::checkFont(source);
    // Assembled in a local and moved into place only after parsing and checking, so a refused font
    // leaves the previous bytes, count and flag untouched.
    std::vector<std::uint8_t> font = {'V',
                                      'G',
                                      'A',
                                      'C',
                                      'H',
                                      'R',
                                      packer::GlyphWidth,
                                      packer::GlyphHeight,
                                      static_cast<std::uint8_t>(source.count)};
    for (std::size_t g = 0; g < source.count; ++g) {
      font.insert(font.end(), source.glyphs[g].begin(), source.glyphs[g].end());
    }
    // Zeros fill the room of the glyphs the font does not have. The font part must be exactly
    // FontBytes long, or the picture after it would move.
    font.resize(resources::FontBytes, 0);
    font_ = std::move(font);
    glyphCount_ = source.count;
    made_.content.ownFont = true;
  });
}

void PackMaker::scroll(std::string_view text) {
  in(Source::Scroll, [&] {
    refuseLarge(text, names_.scroll);
    made_.content.scrollText = parseScrollText(text, names_.scroll, glyphCount_);
  });
}

void PackMaker::messages(std::string_view text) {
  in(Source::Messages, [&] {
    refuseLarge(text, names_.messages);
    // The last argument reads the flag that font() sets, a second reason besides the glyph count
    // for giving the font first.
    Messages messages = parseMessages(text, names_.messages, glyphCount_, !made_.content.ownFont);
    made_.content.messageLines = std::move(messages.lines);
    made_.content.lineOffsets = std::move(messages.offsets);
    made_.content.messageTable = std::move(messages.table);
    made_.notes.insert(made_.notes.end(), messages.notes.begin(), messages.notes.end());
  });
}

void PackMaker::logo(const std::optional<LogoPixels>& logo) {
  if (!logo) {
    picture_.assign(builtinPicture().begin(), builtinPicture().end());
    made_.logoColours = logoColours(picture_);
    return;
  }
  in(Source::Logo, [&] {
    // The memo is consulted only for a given picture; the built-in one is copied above without
    // being made.
    Logo made = memo_ != nullptr ? memo_->make(*logo, names_.logo) : makeLogo(*logo, names_.logo);
    picture_ = std::move(made.picture);
    made_.logoColours = made.colours;
    made_.notes.insert(made_.notes.end(), made.notes.begin(), made.notes.end());
  });
}

MadeContent PackMaker::finish() {
  // Works on a copy, so the maker's own state stays as it was and finish() can be called again
  // after another step.
  MadeContent made = made_;
  made.content.resourceBlock = font_;
  made.content.resourceBlock.insert(made.content.resourceBlock.end(), picture_.begin(),
                                    picture_.end());
  in(Source::Pack, [&] {
    // The last gate: it looks at the assembled content as a whole, so what it refuses is marked as
    // the pack's fault and not as that of one source.
    if (const std::optional<resources::PackFault> fault = resources::checkContent(made.content)) {
      throw packer::PackError({names_.pack},
                              "the pack would be refused when opened: " + fault->describe());
    }
  });
  return made;
}

// Each step runs even if an earlier one failed, except those that depend on a failed one. The
// result has either a content or at least one fault, never both.
PackMaking makePack(const PackSources& sources, const SourceNames& names, LogoMemo* memo) {
  PackMaking making;
  PackMaker maker(names, memo);
  // Returns whether the work went through, which the font step below uses. Only SourceFault is
  // collected; anything else leaves makePack.
  auto step = [&](const auto& work) {
    try {
      work();
      return true;
    } catch (const SourceFault& fault) {
      making.faults.push_back(fault);
      return false;
    }
  };
  step([&] { maker.title(sources.title, {names.title, 1}); });
  step([&] { maker.author(sources.author, {names.author, 1}); });
  // After a refused font the maker still holds the built-in glyph count, so checking the texts
  // would report faults against the wrong font.
  if (step([&] { maker.font(sources.font); })) {
    step([&] { maker.scroll(sources.scroll); });
    step([&] { maker.messages(sources.messages); });
  }
  step([&] { maker.logo(sources.logo); });
  // With a fault recorded, the maker holds defaults or nothing in that source's place, so there is
  // no point in assembling it.
  if (making.faults.empty()) step([&] { making.made = maker.finish(); });
  return making;
}

std::vector<std::uint8_t> packBytes(const resources::Content& content, const std::string& name) {
  std::vector<std::uint8_t> pack = resources::writeIntroPack(content);
  // Measured on the finished bytes, so a pack of exactly MaxPackBytes is accepted.
  if (pack.size() > resources::MaxPackBytes) {
    throw SourceFault(Source::Pack,
                      packer::PackError({name}, "the pack would be " + std::to_string(pack.size()) +
                                                    " bytes, more than " +
                                                    std::to_string(resources::MaxPackBytes)));
  }
  return pack;
}

std::string describeContent(const resources::Content& c, std::size_t logoColours) {
  // The stored text ends with a 0 that is not a character. The test for empty keeps the
  // subtraction from wrapping round to a huge number.
  const std::size_t characters = c.scrollText.empty() ? 0 : c.scrollText.size() - 1;
  std::string text = c.title.empty() ? std::string("no title") : "\"" + c.title + "\"";
  if (!c.author.empty()) text += " by " + c.author;
  text += ": " + plural(characters, "character", "characters") + " of scroll text, " +
          plural(c.messageTable.size(), "message", "messages") + " (" +
          plural(c.lineOffsets.size(), "line", "lines") + "), ";
  // A count of 0 leaves the logo out of the sentence.
  if (logoColours != 0) text += "a logo of " + plural(logoColours, "colour", "colours") + ", ";
  // Byte 8 is the glyph count in the font's header, so the resource block must be filled before an
  // own font is described.
  return text + (c.ownFont
                     ? "a font of its own (" + plural(c.resourceBlock[8], "glyph", "glyphs") + ")"
                     : "the built-in font");
}

PackSources packSources(const resources::Content& content, std::vector<std::string>& notes) {
  const std::span<const std::uint8_t> block = content.resourceBlock;
  // Read from the font's header whether the font is built in or not, since the messages need the
  // count in both cases.
  const std::size_t glyphCount = block[8];
  PackSources sources;
  sources.title = content.title;
  sources.author = content.author;
  sources.scroll = scrollTextFile(content.scrollText);
  sources.messages = messagesFile(content, glyphCount);
  // The logo is given back even when it is the built-in one, whereas the font is left out unless
  // it is the content's own.
  sources.logo = logoPixels(block.subspan(resources::PictureOffset));
  if (content.ownFont) {
    packer::FontSource source;
    source.name = "font.txt";
    source.count = glyphCount;
    for (std::size_t g = 0; g < glyphCount; ++g) {
      // Glyph g begins g whole glyphs after the 9 header bytes: glyph 0 at byte 9, glyph 1 at 9 +
      // GlyphBytes.
      std::copy_n(
          block.begin() + static_cast<std::ptrdiff_t>(FontHeaderBytes + g * packer::GlyphBytes),
          packer::GlyphBytes, source.glyphs[g].begin());
    }
    // The first glyph is code 32, so the last is 31 + count: 96 glyphs cover 32 to 127.
    std::string text = packer::fontText(
        source,
        "The pack's font: " + std::to_string(glyphCount) +
            " glyphs of 15 x 19 pixels for the codes 32 to " + std::to_string(31 + glyphCount) +
            ".\n"
            "'.' is transparent; a digit is a shade from 1 (lightest) to 7 (darkest), or with\n"
            "'+BASE' in a glyph's header the palette entry BASE + digit.");
    // A glyph that no text draws may break a rule the reader does not hold it to.
    const packer::FontSource reread = packer::parseFont(text, "font.txt", 1);
    // The glyphs came from bytes and have no lines of their own. Taking the lines from the text
    // just made lets a complaint of checkFont point into the font.txt that will be written.
    for (std::size_t g = 0; g < glyphCount; ++g) source.headerLines[g] = reread.headerLines[g];
    try {
      packer::checkFont(source);
    } catch (const packer::PackError& e) {
      // Turned into a note so that the content can still be unpacked and the font mended by hand.
      notes.push_back(std::string(e.what()) +
                      ": a glyph no text draws, which intro-pack refuses when it packs the "
                      "folder; mend it first");
    }
    sources.font = std::move(text);
  }
  return sources;
}

}  // namespace intropack
