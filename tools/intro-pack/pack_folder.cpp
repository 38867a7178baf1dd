/*
 * Turns a folder of source files into the content of an intro pack, and a content back into such
 * files. makeContent settles the font first, then reads the texts against its glyph count, joins
 * font and logo into one resource block and has the whole content checked. folderFiles does the
 * reverse in memory and leaves the writing to its caller. What stops the work is thrown as
 * PackError; remarks that do not are gathered as notes.
 */
#include "pack_folder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "characters.hpp"
#include "logo_source.hpp"
#include "message_source.hpp"
#include "packer.hpp"
#include "resources/intro_pack.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"
#include "scroll_source.hpp"
#include "source_text.hpp"

namespace intropack {
namespace {

constexpr std::size_t MaxTextBytes = 1u << 20;
// Counted in bytes of UTF-8, not characters: 33 letters of two bytes each make 66 and are refused.
constexpr std::size_t MaxNameBytes = 64;
// Six letters, the glyph's width and height, and the glyph count, as makeContent writes them.
constexpr std::size_t FontHeaderBytes = 9;

// Adds a slash where the folder does not end in one; an empty folder gives the bare file name.
std::string inFolder(const std::string& folder, const std::string& file) {
  return folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
}

// True for whatever stat can reach, a folder of that name too. A failure of stat for any reason
// counts as absent.
bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// A text file of the folder, refused when larger than any the pack could hold.
std::string readSource(const std::string& path) {
  const packer::InputFile file = packer::openInput(path);
  std::string text;
  std::array<char, 65536> chunk{};
  std::size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    text.append(chunk.data(), n);
    // Tested after each chunk, so a huge file is given up soon after the limit of 1048576 bytes
    // instead of being read to its end.
    if (text.size() > MaxTextBytes) {
      throw packer::PackError(path + ": more than " + std::to_string(MaxTextBytes) +
                              " bytes, more than a pack holds");
    }
  }
  // fread returns 0 for an error as it does at the end, so without this a file cut short would
  // pass as complete.
  if (std::ferror(file.get())) {
    throw packer::PackError(path + ": cannot be read: " + std::strerror(errno));
  }
  return text;
}

// Gives the path of a file the folder must have, or an error that tells a beginner how to get a
// folder to start from.
std::string required(const std::string& folder, const std::string& file) {
  const std::string path = inFolder(folder, file);
  if (!exists(path)) {
    throw packer::PackError(path +
                            ": missing; a pack's folder holds scroll.txt, messages.txt and "
                            "logo.png (intro-pack --builtin DIR writes the built-in ones to start "
                            "from)");
  }
  return path;
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Names {
  std::string title;
  std::string author;
};

// Both lines may be left out and may come in either order; a name that is not given stays empty.
Names parsePackText(std::string_view text, const std::string& name) {
  Names names;
  // Indexed by field, 0 for the title and 1 for the author. An empty value counts as given, so a
  // second "title:" is refused even if the first had nothing after it.
  bool seen[2] = {false, false};
  const std::vector<std::string_view> lines = textLines(text);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string where = name + ":" + std::to_string(l + 1);
    const std::string_view line = trim(lines[l]);
    // A comment is a whole line; a "#" further on belongs to the value.
    if (line.empty() || line.front() == '#') continue;
    // The first colon splits the line, so "title: Part 1: Dawn" keeps "Part 1: Dawn" as its title.
    const std::size_t colon = line.find(':');
    std::string key(colon == std::string_view::npos ? line : trim(line.substr(0, colon)));
    for (char& k : key) {
      if (k >= 'A' && k <= 'Z') k = static_cast<char>(k - 'A' + 'a');
    }
    const int field = key == "title" ? 0 : key == "author" ? 1 : -1;
    // The test for a missing colon also guards the substr(colon + 1) below: the single word
    // "title" is refused here.
    if (field < 0 || colon == std::string_view::npos) {
      throw packer::PackError(where + ": " + packer::quoted(line) +
                              "; the lines are \"title: ...\" and \"author: ...\"");
    }
    if (seen[field]) throw packer::PackError(where + ": a second " + key);
    seen[field] = true;
    const std::string_view value = trim(line.substr(colon + 1));
    for (const char32_t c : decodeLine(value, where)) {
      // Refuses the codes below 32 and those from 127 to 159, which include tabs inside a name;
      // tabs around it were trimmed before.
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        throw packer::PackError(where + ": the " + key + " holds " + describeCharacter(c) +
                                ", a control character");
      }
    }
    if (value.size() > MaxNameBytes) {
      throw packer::PackError(where + ": the " + key + " is " + std::to_string(value.size()) +
                              " bytes of UTF-8, at most " + std::to_string(MaxNameBytes));
    }
    (field == 0 ? names.title : names.author) = std::string(value);
  }
  return names;
}

// The help lines begin with "#", so parsePackText skips them and reads back the two names below.
// An empty title is written as "title: " and comes back empty.
std::string packText(const resources::Content& content) {
  std::string text =
      "# An intro pack's folder. Pack it with: intro-pack FOLDER -o NAME.intropack\n"
      "# scroll.txt: the scroller's text; small letters show as highlighted capitals.\n"
      "# messages.txt: one message a line, in the order shown, each beginning with a colour:\n"
      "#   ";
  for (const ColourName& c : ColourNames) text += "{" + std::string(c.name) + "} ";
  text +=
      "or {N};\n"
      "#   {x=N} first starts a message at column N instead of centring it.\n"
      "# logo.png: any PNG up to " +
      std::to_string(resources::LogoWidth) + " x " + std::to_string(resources::LogoHeight) +
      "; font.txt, if here: the pack's own font.\n"
      "# The title and the author below are shown by the window and the page.\n";
  return text + "title: " + content.title + "\nauthor: " + content.author + "\n";
}

}  // namespace

MadeContent makeContent(const std::string& folder) {
  // Looked at first, so a wrong folder is reported as such and not as a missing scroll.txt.
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    throw packer::PackError(folder + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(status.st_mode)) {
    throw packer::PackError(folder + ": not a folder; a pack is made from a folder of files");
  }
  MadeContent made;
  resources::Content& content = made.content;

  const std::string packPath = inFolder(folder, "pack.txt");
  // This file is optional; without it the title and the author stay empty.
  if (exists(packPath)) {
    const Names names = parsePackText(readSource(packPath), packPath);
    content.title = names.title;
    content.author = names.author;
  }

  // The font first: the texts are checked against the glyphs it has.
  const std::string fontPath = inFolder(folder, "font.txt");
  std::vector<std::uint8_t> font;
  // Holds for the built-in font and is replaced when the folder brings its own.
  std::size_t glyphCount = packer::GlyphCount;
  if (exists(fontPath)) {
    const packer::FontSource source = packer::parseFont(readSource(fontPath), fontPath, 1);
    packer::checkFont(source);
    glyphCount = source.count;
    // The header's nine bytes; folderFiles reads the glyph count back from the last of them, at
    // index 8.
    font = {'V',
            'G',
            'A',
            'C',
            'H',
            'R',
            packer::GlyphWidth,
            packer::GlyphHeight,
            static_cast<std::uint8_t>(glyphCount)};
    for (std::size_t g = 0; g < glyphCount; ++g) {
      font.insert(font.end(), source.glyphs[g].begin(), source.glyphs[g].end());
    }
    // Fills up with zeros to the fixed font size, so the picture appended later begins at the same
    // offset however few glyphs there are.
    font.resize(resources::FontBytes, 0);
    content.ownFont = true;
  } else {
    // The built-in font is copied from the front of the built-in block, header included, so both
    // branches leave a font of FontBytes bytes.
    const auto builtin = resources::builtinResourceBlock().first(resources::FontBytes);
    font.assign(builtin.begin(), builtin.end());
  }

  const std::string scrollPath = required(folder, "scroll.txt");
  content.scrollText = parseScrollText(readSource(scrollPath), scrollPath, glyphCount);

  const std::string messagesPath = required(folder, "messages.txt");
  // Needs ownFont to be settled already: the note about "a" is meant for the built-in font alone.
  Messages messages =
      parseMessages(readSource(messagesPath), messagesPath, glyphCount, !content.ownFont);
  content.messageLines = std::move(messages.lines);
  content.lineOffsets = std::move(messages.offsets);
  content.messageTable = std::move(messages.table);
  made.notes.insert(made.notes.end(), messages.notes.begin(), messages.notes.end());

  const std::string logoPath = required(folder, "logo.png");
  Logo logo = makeLogo(logoPath);
  made.notes.insert(made.notes.end(), logo.notes.begin(), logo.notes.end());
  made.logoColours = logo.colours;
  // The block is the font followed by the picture, header first. The font goes in by move and is
  // not to be used after this.
  content.resourceBlock = std::move(font);
  content.resourceBlock.insert(content.resourceBlock.end(), logo.picture.begin(),
                               logo.picture.end());

  // Runs last because it looks at the finished content. A fault is reported here, while packing,
  // instead of when somebody opens the pack.
  if (const std::optional<resources::PackFault> fault = resources::checkContent(content)) {
    throw packer::PackError(folder +
                            ": the pack would be refused when opened: " + fault->describe());
  }
  return made;
}

// Builds the files' bytes without touching the disk, so a fault found here leaves nothing half
// written. A font that breaks a packing rule adds to notes and does not stop the export.
std::vector<packer::FolderFile> folderFiles(const resources::Content& content,
                                            std::vector<std::string>& notes) {
  const std::span<const std::uint8_t> block = content.resourceBlock;
  const std::size_t glyphCount = block[8];
  std::vector<packer::FolderFile> files;
  files.push_back({"pack.txt", packText(content)});
  files.push_back({"scroll.txt", scrollTextFile(content.scrollText)});
  files.push_back({"messages.txt", messagesFile(content, glyphCount)});
  const std::vector<std::uint8_t> png = logoPng(block.subspan(resources::PictureOffset));
  // The string serves as a container of bytes here; a PNG may hold zeros, so its length counts and
  // not a terminator.
  files.push_back({"logo.png", std::string(png.begin(), png.end())});
  // Without font.txt, makeContent takes the built-in font again, so leaving the file out keeps
  // that choice when the folder is packed.
  if (content.ownFont) {
    packer::FontSource source;
    source.name = "font.txt";
    source.count = glyphCount;
    for (std::size_t g = 0; g < glyphCount; ++g) {
      // Glyph g begins at 9 + g * GlyphBytes. Only the glyphs that the header counts are copied,
      // not the zeros that fill the font's space.
      std::copy_n(
          block.begin() + static_cast<std::ptrdiff_t>(FontHeaderBytes + g * packer::GlyphBytes),
          packer::GlyphBytes, source.glyphs[g].begin());
    }
    std::string text = packer::fontText(
        source,
        "The pack's font: " + std::to_string(glyphCount) +
            " glyphs of 15 x 19 pixels for the codes 32 to " + std::to_string(31 + glyphCount) +
            ".\n"
            "'.' is transparent; a digit is a shade from 1 (lightest) to 7 (darkest), or with\n"
            "'+BASE' in a glyph's header the palette entry BASE + digit.");
    // A glyph that no text draws may break a rule the reader does not hold it to.
    const packer::FontSource reread = packer::parseFont(text, "font.txt", 1);
    // The source was built from bytes, not from text, so its header lines are taken from a parse
    // of the text just made.
    for (std::size_t g = 0; g < glyphCount; ++g) source.headerLines[g] = reread.headerLines[g];
    // Packing refuses a font that fails this check, but unpacking still hands over the files so
    // that the glyph can be mended.
    try {
      packer::checkFont(source);
    } catch (const packer::PackError& e) {
      notes.push_back(std::string(e.what()) +
                      ": a glyph no text draws, which intro-pack refuses when it packs the "
                      "folder; mend it first");
    }
    files.push_back({"font.txt", std::move(text)});
  }
  return files;
}

}  // namespace intropack
