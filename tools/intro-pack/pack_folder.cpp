/*
 * Reads the sources of a pack from a folder on disk and feeds them to a PackMaker, and turns a
 * finished content back into named files. Going in, pack.txt comes first, then the font, because
 * the glyph count it sets is what the two texts are checked against, then the logo and finish().
 * The first error thrown ends the run. Going out, packSources does the conversion, and the files
 * are returned in memory, not written to disk.
 */
#include "pack_folder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "characters.hpp"
#include "logo_png.hpp"
#include "message_source.hpp"
#include "packer.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"
#include "source_text.hpp"

namespace intropack {
namespace {

// An empty folder gives the bare file name, since adding a slash would point at the root
// directory. "a" and "a/" both give "a/scroll.txt".
std::string inFolder(const std::string& folder, const std::string& file) {
  return folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Any failure of stat counts as absent, and a directory of that name counts as present.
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
  // fread returns 0 both at the end of the file and on an error, so the loop alone cannot tell
  // them apart; ferror below does.
  while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    text.append(chunk.data(), n);
    // Tested after each chunk, so an endless input stops at most one chunk past the limit. A file
    // of exactly MaxTextBytes passes.
    if (text.size() > MaxTextBytes) {
      throw packer::PackError(path + ": more than " + std::to_string(MaxTextBytes) +
                              " bytes, more than a pack holds");
    }
  }
  if (std::ferror(file.get())) {
    throw packer::PackError(path + ": cannot be read: " + std::strerror(errno));
  }
  return text;
}

// Runs as the argument of a maker step, so a missing file is reported only after the steps before
// it have passed: a fault in font.txt is met before a missing scroll.txt.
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

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// pack.txt's lines to the maker as they come: a line that is neither a title nor an author, or
// a second one, is the folder's own fault.
void readPackText(std::string_view text, const std::string& name, PackMaker& maker) {
  // Indexed by `field` below: 0 for the title, 1 for the author.
  bool seen[2] = {false, false};
  const std::vector<std::string_view> lines = textLines(text);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const packer::Place where{name, l + 1};
    const std::string_view line = trim(lines[l]);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t colon = line.find(':');
    // Without a colon the whole line becomes the key, so a bare "title" is recognised as a field
    // and still refused by the colon test below.
    std::string key(colon == std::string_view::npos ? line : trim(line.substr(0, colon)));
    // Lowers A to Z only, whatever the locale, so "Title : X" gives the key "title".
    for (char& k : key) {
      if (k >= 'A' && k <= 'Z') k = static_cast<char>(k - 'A' + 'a');
    }
    const int field = key == "title" ? 0 : key == "author" ? 1 : -1;
    if (field < 0 || colon == std::string_view::npos) {
      throw packer::PackError(
          where, packer::quoted(line) + "; the lines are \"title: ...\" and \"author: ...\"");
    }
    if (seen[field]) throw packer::PackError(where, "a second " + key);
    seen[field] = true;
    // Only the first colon separates, so "title: A: B" has the value " A: B"; PackMaker trims the
    // space in front.
    const std::string_view value = line.substr(colon + 1);
    if (field == 0) {
      maker.title(value, where);
    } else {
      maker.author(value, where);
    }
  }
}

// The explanatory lines begin with '#', which readPackText skips, so the file can be packed again
// as it is. Names that went through PackMaker hold no control characters and so cannot break their
// line in two.
std::string packText(const resources::Content& content) {
  std::string text =
      "# An intro pack's folder. Pack it with: intro-pack FOLDER -o NAME.intropack\n"
      "# scroll.txt: the scroller's text; small letters show as highlighted capitals.\n"
      "# messages.txt: one message a line, in the order shown, each beginning with a colour:\n"
      "#   ";
  // Listed from the table itself, so a colour added there shows up in the help.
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
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    throw packer::PackError(folder + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(status.st_mode)) {
    throw packer::PackError(folder + ": not a folder; a pack is made from a folder of files");
  }
  SourceNames names;
  names.scroll = inFolder(folder, "scroll.txt");
  names.messages = inFolder(folder, "messages.txt");
  names.font = inFolder(folder, "font.txt");
  names.logo = inFolder(folder, "logo.png");
  // finish() names the content as a whole by this, so its refusal points at the folder.
  names.pack = folder;
  PackMaker maker(names);

  const std::string packPath = inFolder(folder, "pack.txt");
  if (exists(packPath)) readPackText(readSource(packPath), packPath, maker);
  // The font first: the texts are checked against the glyphs it has.
  if (exists(names.font)) {
    // The string lives only until this call returns, which is enough because the maker keeps the
    // glyph bytes parsed from it and not the text.
    maker.font(readSource(names.font));
  } else {
    maker.font(std::nullopt);
  }
  maker.scroll(readSource(required(folder, "scroll.txt")));
  maker.messages(readSource(required(folder, "messages.txt")));
  maker.logo(readLogoPng(required(folder, "logo.png")));
  return maker.finish();
}

std::vector<packer::FolderFile> folderFiles(const resources::Content& content,
                                            std::vector<std::string>& notes) {
  const PackSources sources = packSources(content, notes);
  std::vector<packer::FolderFile> files;
  files.push_back({"pack.txt", packText(content)});
  files.push_back({"scroll.txt", sources.scroll});
  files.push_back({"messages.txt", sources.messages});
  const std::vector<std::uint8_t> png =
      logoPng(std::span(content.resourceBlock).subspan(resources::PictureOffset));
  // Built from a pair of iterators, so zero bytes inside the PNG are kept.
  files.push_back({"logo.png", std::string(png.begin(), png.end())});
  // Written only for a font of the pack's own: the mere presence of font.txt makes makeContent
  // treat the font as one.
  if (sources.font) files.push_back({"font.txt", *sources.font});
  return files;
}

}  // namespace intropack
