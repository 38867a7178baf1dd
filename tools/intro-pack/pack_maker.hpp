#pragma once
// An intro pack's sources, as texts and a decoded picture, made into a Content, and a Content's
// sources given back: the one way a pack is made, for intro-pack's folder (pack_folder.hpp) and
// for the page's maker (web/maker_program.cpp). No file system and no PNG library: the callers
// read the files and decode the picture.
//
// The texts are those of the folder's files: scroll.txt (scroll_source.hpp), messages.txt
// (message_source.hpp) and font.txt (the asset packer's glyph format); the title and the author
// are the values of pack.txt's "title:" and "author:" lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logo_source.hpp"
#include "packer.hpp"
#include "resources/content.hpp"

namespace intropack {

// Larger than any text a pack could hold.
inline constexpr std::size_t MaxTextBytes = 1u << 20;

// What a fault is in: one of the sources, or the pack made of them.
enum class Source : std::uint8_t { Title, Author, Scroll, Messages, Logo, Font, Pack };

// "title", "author", "scroll", "messages", "logo", "font", "pack"
std::string_view sourceName(Source source);

// A fault and the source it is in. what() is intro-pack's line; place() and problem() its parts.
class SourceFault : public packer::PackError {
 public:
  SourceFault(Source source, const packer::PackError& fault)
      : packer::PackError(fault), source_(source) {}
  Source source() const { return source_; }

 private:
  Source source_;
};

struct MadeContent {
  resources::Content content;
  std::vector<std::string> notes;  // worth a word, no fault
  std::size_t logoColours = 0;
};

// How faults and notes name the sources: intro-pack names its folder's files.
struct SourceNames {
  std::string title = "title";  // the title and the author where they are not pack.txt's lines
  std::string author = "author";
  std::string scroll = "scroll.txt";
  std::string messages = "messages.txt";
  std::string font = "font.txt";
  std::string logo = "logo.png";
  std::string pack = "the pack";  // the content as a whole
};

struct PackSources {
  std::string title;
  std::string author;
  std::string scroll;
  std::string messages;
  std::optional<std::string> font;  // none: the built-in font
  std::optional<LogoPixels> logo;   // none: the built-in logo
};

// The sources one at a time, in the order intro-pack reads a folder, each refused with a
// SourceFault; the scroll text and the messages come after the font they are checked against.
class PackMaker {
 public:
  // With a memo, a picture made before is not made again.
  explicit PackMaker(SourceNames names = {}, LogoMemo* memo = nullptr);

  // The value of a "title:" or "author:" line at `where`; the spaces and tabs around it go.
  void title(std::string_view value, const packer::Place& where);
  void author(std::string_view value, const packer::Place& where);
  void font(const std::optional<std::string_view>& text);
  void scroll(std::string_view text);
  void messages(std::string_view text);
  void logo(const std::optional<LogoPixels>& logo);
  // The content, once each of the above has been given; refused as the reader would refuse it.
  MadeContent finish();

 private:
  SourceNames names_;
  LogoMemo* memo_;
  MadeContent made_;
  std::size_t glyphCount_;
  std::vector<std::uint8_t> font_;
  std::vector<std::uint8_t> picture_;
};

struct PackMaking {
  std::optional<MadeContent> made;  // where there was no fault
  // The first fault of each source, in the order intro-pack meets them, so the first is
  // intro-pack's message. A text is not checked against a font that was refused.
  std::vector<SourceFault> faults;
};

PackMaking makePack(const PackSources& sources, const SourceNames& names = {},
                    LogoMemo* memo = nullptr);

// The pack's bytes; refused (Source::Pack) where they would be more than a pack may have.
std::vector<std::uint8_t> packBytes(const resources::Content& content, const std::string& name);

// intro-pack's account of a content: "\"HORIZON\" by VYX: 722 characters of scroll text, 27
// messages (22 lines), a logo of 60 colours, the built-in font".
std::string describeContent(const resources::Content& content, std::size_t logoColours);

// The sources of a content the reader accepted, as intro-pack --unpack writes them (the logo as
// the logo area's palette entries); making a pack from them gives the content back, byte for
// byte when its lines are stored as a pack maker stores them. PackError where a text cannot be
// written; `notes` gets what is worth a word.
PackSources packSources(const resources::Content& content, std::vector<std::string>& notes);

}  // namespace intropack
