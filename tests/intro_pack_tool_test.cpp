// Tests of intro-pack: a folder of plain files made into a pack's content and back, the faults it
// names in them, the logo's colours, the examples, and the tool as a person runs it.
#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "colour_reduction.hpp"
#include "display/headless/headless_display.hpp"
#include "files.hpp"
#include "frame/intro.hpp"
#include "logo_png.hpp"
#include "message_source.hpp"
#include "pack_folder.hpp"
#include "packer.hpp"
#include "resources/intro_pack.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"
#include "run_program.hpp"
#include "scroll_source.hpp"
#include "vga/refresh_digest.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing_support::readFile;

const std::string Tool = INTRO_PACK_PATH;
const std::string Examples = INTRO_EXAMPLES_DIR;
const std::string Art = INTRO_ART_DIR;

using resources::LogoHeight;
using resources::LogoWidth;

// The stream is a temporary, so it is flushed and closed at the end of the statement, and a tool
// started on the next line sees the complete file. Binary mode and the length carried by the
// string_view keep zero bytes and line ends as given, which the PNG and pack fixtures need. An
// existing file is truncated first.
void writeFile(const fs::path& path, std::string_view contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Goes through a std::string. Converting char to std::uint8_t is modulo 256, so a byte such as
// 0xFE keeps its value where char is signed.
Bytes readBytes(const fs::path& path) {
  const std::string text = readFile(path);
  return Bytes(text.begin(), text.end());
}

// Owns one fresh folder under /tmp for the length of a test and removes it with its contents at
// the end. Paths made with operator/ are plain values and stay usable as text after the folder is
// gone, but name nothing by then.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp() writes the chosen name over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/intro-pack-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr) root_ = pattern;
  }
  // A copy would be a second owner: the first of the two to be destroyed would delete the folder
  // under the other.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    // The overload with an error_code reports failures there instead of throwing; an exception out
    // of a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path operator/(const std::string& name) const { return root_ / name; }
  const fs::path& path() const { return root_; }

 private:
  fs::path root_;
};

// A content's folder, as --unpack writes it.
fs::path writeContentFolder(const resources::Content& content, const fs::path& folder) {
  // folderFiles() wants somewhere to put its notes. They are dropped here, since the callers look
  // at the files alone.
  std::vector<std::string> notes;
  fs::create_directories(folder);
  for (const packer::FolderFile& f : intropack::folderFiles(content, notes)) {
    writeFile(folder / f.name, f.contents);
  }
  return folder;
}

// Turns a refusal into a string that a test can compare: the PackError's text, or "accepted" when
// the work returns normally. Other exception types pass through and fail the test, so a crash of
// another kind cannot be taken for a refusal. Results computed by the work have to leave through
// captured variables.
std::string faultOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const packer::PackError& e) {
    return e.what();
  }
  return "accepted";
}

// The picture part of a content's resource block.
Bytes pictureOf(const resources::Content& c) {
  // A resource block holds the font first and the picture from PictureOffset to its end. Offsets
  // into the returned bytes therefore count from the picture's own start: the palette is at 8, the
  // pixels follow at 776.
  return Bytes(c.resourceBlock.begin() + static_cast<std::ptrdiff_t>(resources::PictureOffset),
               c.resourceBlock.end());
}

// The logo's pixels as the decoder would draw them.
Bytes logoPixels(std::span<const std::uint8_t> picture) {
  // The pixels start at 776 = 8 + 256 x 3, after eight bytes and a palette of 256 entries of three
  // bytes. 0xFE starts a run: the pixel value, then the length less one, so FE 05 03 gives four
  // pixels of 5. Other bytes stand for themselves. Decoding ends at 250 x 105 = 26,250 pixels or
  // at the end of the data; a short picture gives a short result, which callers catch by checking
  // the size.
  Bytes pixels;
  for (std::size_t at = 776; at < picture.size() && pixels.size() < LogoWidth * LogoHeight;) {
    if (picture[at] == 0xFE) {
      pixels.insert(pixels.end(), std::size_t{picture[at + 2]} + 1, picture[at + 1]);
      at += 3;
    } else {
      pixels.push_back(picture[at++]);
    }
  }
  return pixels;
}

// The bytes of the line that table entry `e` shows, up to and including its terminator.
Bytes entryLine(const resources::Content& c, std::size_t e) {
  // Byte 0 is the column and may itself be 0, so the search for the terminator starts at byte 1. A
  // 1 introduces a colour whose number may also be 0 (blue), so the two are stepped over together.
  // For 3, 1, 0, 'H', 'I', 0 the index goes 1, 3, 4, 5 and stops at the last byte: six bytes are
  // returned. The line must be terminated, as nothing else bounds the loop.
  const std::uint8_t* line = c.messageLine(e);
  std::size_t n = 1;
  while (line[n] != 0) n += line[n] == 1 ? 2 : 1;
  return Bytes(line, line + n + 1);
}

// --- PNG fixtures ---

struct PngPicture {
  // A picture as a test describes it, before encoding. Samples are 8 bits wide; an indexed picture
  // has one byte a pixel and fills in palette, the RGBA kind has four and leaves palette and
  // opacity empty.
  std::size_t width = 0;
  std::size_t height = 0;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  Bytes pixels;                    // row by row, channels bytes a pixel
  std::vector<png_color> palette;  // indexed only
  Bytes opacity;                   // indexed only: tRNS
};

// Encodes in memory: libpng hands its output to the callback, which appends it to the string
// registered as its I/O pointer. The palette is set before the transparency that refers to it, and
// both before png_write_info(), which writes them out ahead of the pixel rows.
std::string pngFile(const PngPicture& picture) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, std::size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, picture.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture.palette.empty()) {
    png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  }
  if (!picture.opacity.empty()) {
    png_set_tRNS(png, info, picture.opacity.data(), static_cast<int>(picture.opacity.size()),
                 nullptr);
  }
  png_write_info(png, info);
  Bytes pixels = picture.pixels;
  // The row length comes from the data, so it fits both kinds of picture: 200 bytes over 5 rows is
  // 40 for ten RGBA pixels, 4 bytes over 1 row is 4 for four indexed ones. The height must not be
  // zero, and pixels must hold complete rows.
  const std::size_t rowBytes = pixels.size() / picture.height;
  for (std::size_t y = 0; y < picture.height; ++y) png_write_row(png, &pixels[y * rowBytes]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Builds the picture by asking `at` for the red, green, blue and opacity of every pixel, row by
// row from the top left, the order in which pngFile() cuts it into rows.
PngPicture rgba(std::size_t width, std::size_t height,
                const std::function<std::array<std::uint8_t, 4>(std::size_t, std::size_t)>& at) {
  PngPicture p{width, height, PNG_COLOR_TYPE_RGB_ALPHA, {}, {}, {}};
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const auto c = at(x, y);
      p.pixels.insert(p.pixels.end(), c.begin(), c.end());
    }
  }
  return p;
}

// Writes to the same name on each call, replacing the picture before. A test can thus make several
// logos in one folder and expect the same path in their notes and faults.
intropack::Logo logoFrom(const TempFolder& temp, const PngPicture& picture) {
  const fs::path path = temp / "logo.png";
  writeFile(path, pngFile(picture));
  return intropack::makeLogo(path.string());
}

// --- Playing a content ---

// One 64-bit hash per refresh of a run: its mode, pixels and palette.
std::vector<std::uint64_t> refreshHashes(const resources::Content* content,
                                         std::vector<vga::ScheduledKey> keys,
                                         std::uint64_t refreshes) {
  // Plays a run without a screen and records what would have been shown. Two runs given the same
  // keys and limit can be compared refresh by refresh, the index in the result being the count of
  // refreshes before it.
  display::HeadlessDisplay::Options options;
  options.keys = std::move(keys);
  options.refreshLimit = refreshes;
  display::HeadlessDisplay display(std::move(options));
  std::vector<std::uint64_t> hashes;
  // Set before the Intro is made, so that the recording does not miss a refresh that its
  // construction might cause.
  display.setRefreshListener(
      [&](const platform::Refresh& r) { hashes.push_back(vga::refreshDigest(r)); });
  // Held in an optional because the two cases use different constructors: a null content takes the
  // one without a pack, which is the path the program takes when it is given none.
  std::optional<frame::Intro> intro;
  if (content != nullptr) {
    intro.emplace(display, *content);
  } else {
    intro.emplace(display);
  }
  // Both exceptions are ordinary ends of a run: the intro asked to exit, or the display reached
  // its refresh limit. The hashes gathered up to then are the result, so a run that ends early
  // shows up as a shorter vector.
  try {
    intro->run();
  } catch (const platform::ProgramExit&) {
  } catch (const display::RefreshLimitReached&) {
  }
  return hashes;
}

// Keys that take the run through several messages, speeds and details, then end it.
std::vector<vga::ScheduledKey> busyKeys() {
  // The loop gives 28 returns, at refreshes 200, 240 and so on up to 1280. The other keys are
  // appended after them, so the vector is not in order of time: 300 follows 1280. Refreshes 400
  // and 600 get two keys each. 27 is Escape, at 1400, well inside the 1600 refreshes that the
  // tests allow.
  std::vector<vga::ScheduledKey> keys;
  for (std::uint64_t r = 200; r < 1300; r += 40) keys.push_back({r, '\r'});
  keys.insert(keys.end(), {{300, '+'}, {310, '+'}, {400, ' '}, {500, '2'}, {600, '4'}, {1400, 27}});
  return keys;
}

// --- The built-in content ---

TEST(IntroPackBuiltin, FolderPacksToTheBuiltinContentThatPlaysAsNoPack) {
  // Checks the built-in content at three levels: the content rebuilt from its folder is equal, the
  // pack written from it has the same bytes, and the pack read back plays like the intro without a
  // pack. The last one compares the constructor that takes a content with the one that does not.
  TempFolder temp;
  const resources::Content& builtin = resources::builtinContent();
  const fs::path folder = writeContentFolder(builtin, temp / "builtin");
  const intropack::MadeContent made = intropack::makeContent(folder.string());
  EXPECT_TRUE(made.content == builtin);
  // GoogleTest evaluates the streamed message only when the expectation fails, so front() is not
  // reached while the vector is empty.
  EXPECT_TRUE(made.notes.empty()) << made.notes.front();
  const Bytes pack = resources::writeIntroPack(made.content);
  EXPECT_EQ(pack, resources::writeIntroPack(builtin));
  const resources::PackReading reading = resources::readIntroPack(pack);
  ASSERT_TRUE(reading.content) << reading.fault.describe();
  EXPECT_EQ(refreshHashes(&*reading.content, busyKeys(), 1600),
            refreshHashes(nullptr, busyKeys(), 1600));
}

TEST(IntroPackBuiltin, TheArtSourcesLogoKeepsItsIndicesAndColours) {
  // The comparison covers the complete picture part, so the palette, the pixel indices and the way
  // the runs are coded all have to match, not merely the look of the logo.
  const intropack::Logo logo = intropack::makeLogo(Art + "/logo.png");
  EXPECT_EQ(logo.picture, pictureOf(resources::builtinContent()));
  EXPECT_TRUE(logo.notes.empty());
}

// --- Round trips: content, folder, content ---

struct RoundTripCase {
  // The content is given as a function so that it is made inside the running test. An example
  // folder that fails to pack then fails its own case instead of throwing while the cases are
  // being registered.
  std::string name;
  std::function<resources::Content()> content;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// output would be a dump of the object's bytes. The same holds for the other PrintTo functions
// below.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.name;
}

// Byte 8 of the block is the number of glyphs and their pictures follow from byte 9, 285 bytes
// each: 19 rows of 15 pixels. With 60 glyphs the last one kept ends before byte 9 + 60 x 285 =
// 17,109, and the rest of the font's space is zeroed. The count has to fit in a byte and its
// glyphs in FontBytes.
resources::Content withFont(std::size_t glyphs) {
  resources::Content c = resources::builtinContent();
  c.ownFont = true;
  c.resourceBlock[8] = static_cast<std::uint8_t>(glyphs);
  std::fill(c.resourceBlock.begin() + static_cast<std::ptrdiff_t>(9 + glyphs * 285),
            c.resourceBlock.begin() + static_cast<std::ptrdiff_t>(resources::FontBytes), 0);
  return c;
}

// Lines given as their bytes, stored in order; the table names them.
void setLines(resources::Content& c, const std::vector<Bytes>& lines, const Bytes& table) {
  // Replaces lines, offsets and table together, because they refer to each other: an offset is the
  // number of line bytes stored before its line, and a table entry is the index of a line, not an
  // offset. Lines of 6 and 8 bytes give the offsets 0 and 6. Every table entry has to be below the
  // number of lines.
  c.messageLines.clear();
  c.lineOffsets.clear();
  for (const Bytes& line : lines) {
    c.lineOffsets.push_back(static_cast<std::uint32_t>(c.messageLines.size()));
    c.messageLines.insert(c.messageLines.end(), line.begin(), line.end());
  }
  c.messageTable = table;
}

// The text's bytes and the zero that ends them, the form in which a content stores its scroll
// text.
Bytes scroll(std::string_view text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// What the markup cannot say without its escapes: lines off centre, colours with nothing after
// them, spaces at a line's end, several codes in a row; characters of codes above 126.
resources::Content edgeContent() {
  // For the round trip to give an equal content, the lines must be stored as parseMessages()
  // stores them: in the order in which the table first names them, without duplicates and without
  // unused ones. The table below first runs from 0 to 7 and then repeats 0, 2 and 6. A line added
  // here needs its first entry in that order too.
  resources::Content c = resources::builtinContent();
  c.title = "\xC3\x89T\xC3\x89 \xE2\x98\x80";  // ÉTÉ and a sun
  c.author = "";
  c.scrollText = scroll("     A{b| \x7F\x80\x81 END  ");
  setLines(
      c,
      {
          {3, 1, 0, 'H', 'I', 0},                     // not centred
          {145, 1, 8, 1, 16, 'H', 'I', 0},            // two codes in a row
          {137, 1, 200, 0},                           // a colour alone, no space
          {145, 1, 24, 'A', 'B', ' ', ' ', 1, 0, 0},  // spaces, then a code
          {145, 1, 24, 'A', 'B', ' ', ' ', 0},        // spaces at the end
          {0, 1, 48, 0},                              // nothing at column 0
          {137, 1, 128, ' ', 0},                      // the blank message
          {2,   1,   32,  'O', 'R', ' ', 'E', 'V', 'E', 'N', ' ', 'T', 'H',
           'E', ' ', 'M', 'U', 'S', 'I', 'C', 'I', 'A', 'N', '?', 0},  // 21 characters, the widest
      },
      {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 6, 6});
  return c;
}

resources::Content packOf(const std::string& folder) {
  return intropack::makeContent(folder).content;
}

// Each case goes from content to folder to content and then to a second folder. Comparing both
// ends catches a loss in either direction, including one that the writer and the reader would make
// in the same way on a second pass.
class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, FolderGivesTheSameContentAndPackBack) {
  const resources::Content content = GetParam().content();
  // The fixture itself has to be a valid content; otherwise the failures below would be blamed on
  // the folder code. The describe() call is evaluated only on failure, when there is a fault to
  // describe.
  ASSERT_EQ(resources::checkContent(content), std::nullopt)
      << resources::checkContent(content)->describe();
  TempFolder temp;
  const fs::path folder = writeContentFolder(content, temp / "pack");
  const intropack::MadeContent made = intropack::makeContent(folder.string());
  EXPECT_TRUE(made.content == content);
  EXPECT_EQ(resources::writeIntroPack(made.content), resources::writeIntroPack(content));
  // And the folder written from that again is the same folder.
  const fs::path again = writeContentFolder(made.content, temp / "again");
  // The files are matched by name, and a difference is reported with the name of the file it is
  // in.
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(readFile(entry.path()), readFile(again / entry.path().filename()))
        << entry.path().filename();
  }
}

// The last argument makes each case's name part of the test's name, so names have to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    IntroPack, RoundTrip,
    ::testing::Values(RoundTripCase{"Builtin", [] { return resources::builtinContent(); }},
                      RoundTripCase{"OwnFont", [] { return withFont(66); }},
                      // Glyphs up to "[" are all the built-in texts need.
                      RoundTripCase{"FontOfSixtyGlyphs", [] { return withFont(60); }},
                      RoundTripCase{"LinesAndCharactersOnlyEscapesWrite", edgeContent},
                      RoundTripCase{"ScrollTextWithoutGap",
                                    [] {
                                      resources::Content c = resources::builtinContent();
                                      // A file without leading spaces would be given the usual 22
                                      // when it is read, so this content comes back unchanged only
                                      // if its folder says "{no gap}".
                                      c.scrollText = scroll("NO GAP AT ALL");
                                      return c;
                                    }},
                      RoundTripCase{"ScrollTextOfSpacesOnly",
                                    [] {
                                      resources::Content c = resources::builtinContent();
                                      // The text is exactly the usual gap with nothing after it.
                                      // It cannot be written as an empty file, because a
                                      // scroll.txt without text is refused.
                                      c.scrollText = scroll(std::string(22, ' '));
                                      return c;
                                    }},
                      RoundTripCase{"Lowtide", [] { return packOf(Examples + "/lowtide"); }},
                      RoundTripCase{"Ember", [] { return packOf(Examples + "/ember"); }}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// A pack made by another maker may store its lines in any order, twice, or not show some: its
// folder shows the same line for every entry.
TEST(IntroPackRoundTrip, LinesStoredAnotherWayShowTheSame) {
  resources::Content c = resources::builtinContent();
  setLines(c,
           {{137, 1, 0, ' ', 0},
            {2, 1, 8, 'U', 'N', 'U', 'S', 'E', 'D', 0},
            {145, 1, 24, 'A', 'B', 0},
            {145, 1, 24, 'A', 'B', 0}},
           {2, 0, 3, 2});
  ASSERT_EQ(resources::checkContent(c), std::nullopt);
  TempFolder temp;
  const resources::Content back =
      intropack::makeContent(writeContentFolder(c, temp / "pack").string()).content;
  ASSERT_EQ(back.messageTable.size(), c.messageTable.size());
  for (std::size_t e = 0; e < c.messageTable.size(); ++e) {
    EXPECT_EQ(entryLine(back, e), entryLine(c, e)) << "entry " << e;
  }
  EXPECT_EQ(back.lineOffsets.size(), 2U);
}

// --- scroll.txt ---

struct ScrollCase {
  std::string name;
  std::string file;
  std::string expected;  // the text bytes, terminator left out, or the start of the fault
  bool fault = false;
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class ScrollText : public ::testing::TestWithParam<ScrollCase> {};

// 66 is the number of glyphs the text may use. The terminator is checked and then cut off, so that
// the expected texts can be written as plain strings. If the parser throws, `got` stays empty and
// the fault is compared instead.
TEST_P(ScrollText, ReadsAsTheScrollerShowsIt) {
  const ScrollCase& c = GetParam();
  std::string got;
  const std::string fault = faultOf([&] {
    const Bytes bytes = intropack::parseScrollText(c.file, "scroll.txt", 66);
    got.assign(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(bytes.back(), 0);
  });
  if (c.fault) {
    // rfind() with position 0 can match only at the start, so this asks whether the fault begins
    // with the expected text; long faults need not be quoted to their end.
    EXPECT_EQ(fault.rfind(c.expected, 0), 0U) << fault;
  } else {
    EXPECT_EQ(fault, "accepted");
    EXPECT_EQ(got, c.expected);
  }
}

// The 22 spaces that the parser puts before a text which has neither leading spaces of its own nor
// "{no gap}". They count towards the limit: in the TooLong case 65,535 letters and the gap make
// the 65,557 characters that the fault reports.
const std::string Gap(22, ' ');

// Faults are given as file:line:column, both counted from 1, so the accented capital on the second
// line is at 2:4. With 66 glyphs, code 129 is still taken and 130 is refused. The literal after
// \x9F is split on purpose: a hex escape takes in all the hex digits that follow, so an "E"
// directly after it would become part of the number.
INSTANTIATE_TEST_SUITE_P(
    IntroPack, ScrollText,
    ::testing::Values(
        ScrollCase{"LinesJoinWithOneSpaceAndGetTheGap", "HELLO\nthere\r\nWORLD!\n\n\n",
                   Gap + "HELLO there WORLD!"},
        ScrollCase{"LeadingSpacesAreTheGap", "   HI", "   HI"},
        ScrollCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFHI", Gap + "HI"},
        ScrollCase{"NoGapKeepsTheStart", "{no gap}HI THERE", "HI THERE"},
        ScrollCase{"SpacesAtLineEndsStay", "HI \nTHERE  ", Gap + "HI  THERE  "},
        ScrollCase{"CodesForTheOtherCharacters", "{#123}{#127}{#129}|}~`", Gap + "{\x7F\x81|}~`"},
        ScrollCase{"AccentedSmallLetter", "CAF\xC3\xA9",
                   "scroll.txt:1:4: \"\xC3\xA9\" (U+00E9) is not in the font; the nearest it "
                   "has: \"e\"",
                   true},
        ScrollCase{"AccentedCapital", "\nCAF\xC3\x89",
                   "scroll.txt:2:4: \"\xC3\x89\" (U+00C9) "
                   "is not in the font; the nearest it has: \"E\"",
                   true},
        ScrollCase{"CurlyQuote", "\xE2\x80\x9CHI",
                   "scroll.txt:1:1: \"\xE2\x80\x9C\" (U+201C) is not in the font; the nearest "
                   "it has: '\"'",
                   true},
        ScrollCase{"Dash", "A \xE2\x80\x94 B",
                   "scroll.txt:1:3: \"\xE2\x80\x94\" (U+2014) is "
                   "not in the font; the nearest it has: \"-\"",
                   true},
        ScrollCase{"SharpS",
                   "STRA\xC3\x9F"
                   "E",
                   "scroll.txt:1:5: \"\xC3\x9F\" (U+00DF) is not "
                   "in the font; the nearest it has: \"ss\"",
                   true},
        ScrollCase{"Tab", "A\tB",
                   "scroll.txt:1:2: a tab (U+0009) is not in the font; the nearest it has: \" \"",
                   true},
        // The terminal would act on the byte if it were echoed.
        ScrollCase{"ControlCharacterShownByItsCode", "A\x1B]0;X\x07",
                   "scroll.txt:1:2: the control character U+001B is not in the font (it has the "
                   "space and the characters \"!\" to \"`\"; small letters show as highlighted "
                   "capitals)",
                   true},
        ScrollCase{"NoStandIn", "SNOW \xE2\x98\x83",
                   "scroll.txt:1:6: \"\xE2\x98\x83\" (U+2603) "
                   "is not in the font (it has",
                   true},
        ScrollCase{"NotUtf8", "AB\xFF", "scroll.txt:1:3: the byte \\xFF is not UTF-8", true},
        ScrollCase{"UnknownCode", "A{red}B", "scroll.txt:1:2: \"{red}\" is no code", true},
        ScrollCase{"CodeWithoutGlyph", "A{#130}",
                   "scroll.txt:1:2: {#130}: the font has no "
                   "glyph for code 130",
                   true},
        ScrollCase{"Empty", "\n\n", "scroll.txt: no text", true},
        ScrollCase{"TooLong", std::string(65535, 'A'),
                   "scroll.txt: 65557 characters, more "
                   "than the scroller's 65534",
                   true}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

// --- messages.txt ---

struct LineCase {
  // An expected line is the column, then 1 and a colour number, then characters and further colour
  // pairs, then 0. A case with no expected bytes is a fault case. Its text begins with ":" and a
  // column when one character is to blame, and with ": " when it is the line as a whole.
  std::string name;
  std::string markup;
  Bytes expected;     // the MessageLine; empty for a fault
  std::string fault;  // the start of the fault after "messages.txt:7"
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class MessageLine : public ::testing::TestWithParam<LineCase> {};

// Line number 7 is passed in merely to see it come back in the fault: the parser gets one line at
// a time and knows its place only from this argument.
TEST_P(MessageLine, IsStoredAsTheBuiltinLinesAre) {
  const LineCase& c = GetParam();
  Bytes got;
  const std::string fault = faultOf([&] {
    got = intropack::parseMessageLine(c.markup, {"messages.txt", 7}, 66);
  });
  if (c.expected.empty()) {
    EXPECT_EQ(fault.rfind("messages.txt:7" + c.fault, 0), 0U) << fault;
  } else {
    EXPECT_EQ(fault, "accepted");
    EXPECT_EQ(got, c.expected);
  }
}

// Characters are 15 pixels wide and the panel 320. A line of n is centred at (320 - 15n) / 2,
// rounded down: 92 for nine, 145 for two, 2 for 21. Colour codes take no room. Leading spaces
// count, so "  AB" starts at 130; trailing ones do not, even when written as {#32}, so "AB{#32}"
// starts at 145 but keeps its space. A blank message is a case of its own: column 137 and one
// space.
INSTANTIATE_TEST_SUITE_P(
    IntroPack, MessageLine,
    ::testing::Values(
        LineCase{"CentredNineCharacters",
                 "{orange2}@ V Y X @",
                 {92, 1, 32, '@', ' ', 'V', ' ', 'Y', ' ', 'X', ' ', '@', 0},
                 ""},
        LineCase{"ColoursByNameAndNumberInAnyCase",
                 "{BLUE}A{Swing-Orange}B{64}C",
                 {137, 1, 0, 'A', 1, 136, 'B', 1, 64, 'C', 0},
                 ""},
        LineCase{"TrailingSpacesDropped", "{red}AB  \t", {145, 1, 24, 'A', 'B', 0}, ""},
        LineCase{"LeadingSpacesCount", "{red}  AB", {130, 1, 24, ' ', ' ', 'A', 'B', 0}, ""},
        LineCase{"CodedSpacesStay", "{red}AB{#32}", {145, 1, 24, 'A', 'B', ' ', 0}, ""},
        LineCase{"BlankMessage", "{swing-blue}", {137, 1, 128, ' ', 0}, ""},
        LineCase{"ExplicitColumn", "{x=3}{blue}HI", {3, 1, 0, 'H', 'I', 0}, ""},
        LineCase{"ExplicitColumnAlone", "{x=0}{blue}", {0, 1, 0, 0}, ""},
        LineCase{"TheWidestFits", "{red}" + std::string(21, 'W'),
                 [] {
                   // Built by a lambda because a braced list cannot repeat a character. 21 x 15 =
                   // 315 pixels leave 5 over, so the line starts at 2; one more character would
                   // need 330.
                   Bytes b{2, 1, 24};
                   b.insert(b.end(), 21, 'W');
                   b.push_back(0);
                   return b;
                 }(),
                 ""},
        LineCase{"TooWide",
                 "{red}" + std::string(22, 'W'),
                 {},
                 ": 22 characters take 330 pixels, 10 more than the panel's 320"},
        LineCase{"TooWideFromItsColumn",
                 "{x=200}{red}HELLO WORLD",
                 {},
                 ": from x 200, 11 characters end at 365, 45 pixels past the panel's 320"},
        LineCase{"CodedSpacesPastTheEdge",
                 "{red}" + std::string(21, 'W') + "{#32}",
                 {},
                 ": from x 2, 22 characters end at 332, 12 pixels past the panel's 320"},
        LineCase{"NoColourFirst", "HELLO", {}, ":1: the message begins with \"H\", not a colour"},
        LineCase{"EmptyLine",
                 "",
                 {},
                 ": an empty line; every message, a blank one too, begins "
                 "with a colour"},
        LineCase{"UnknownColour",
                 "{purple}HI",
                 {},
                 ":1: {purple} is no colour; the colours are "
                 "{blue} {orange} {pink} {red} {orange2} {red2} {blue2} {swing-blue} "
                 "{swing-orange} or {N}"},
        LineCase{"ColourAbove255", "{256}HI", {}, ":1: {256} is no colour"},
        LineCase{"ColumnAfterColour", "{red}{x=3}HI", {}, ":6: {x=3} comes first"},
        LineCase{"UnclosedBrace", "{red}HI{blue", {}, ":8: \"{\" with no \"}\""},
        LineCase{"SmallLetter",
                 "{red}Hi",
                 {},
                 ":7: \"i\" is not in the font; the nearest it has: \"I\""},
        LineCase{"AccentedLetter",
                 "{red}CAF\xC3\xA9",
                 {},
                 ":9: \"\xC3\xA9\" (U+00E9) is not in the font; the nearest it has: \"E\""},
        LineCase{"Ligature",
                 "{red}\xC5\x93UF",
                 {},
                 ":6: \"\xC5\x93\" (U+0153) is not in the font; the nearest it has: \"OE\""},
        LineCase{"CodeWithoutGlyph", "{red}{#98}", {}, ":6: {#98}: the font has no glyph"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(IntroPackMessages, IdenticalMessagesShareOneLineThatTheTableRepeats) {
  // Five messages make three lines. The last two are both blank once trailing spaces are dropped,
  // and the empty lines at the end of the file count for nothing. The first two lines take five
  // bytes each (column, 1, colour, letter, 0), hence the offsets 0, 5 and 10.
  const intropack::Messages m = intropack::parseMessages(
      "{blue}A\n{red}B\n{blue}A\n{swing-blue}\n{swing-blue}   \n\n\n", "messages.txt", 66, true);
  EXPECT_EQ(m.table, (Bytes{0, 1, 0, 2, 2}));
  EXPECT_EQ(m.offsets, (std::vector<std::uint32_t>{0, 5, 10}));
  EXPECT_EQ(m.lines, (Bytes{152, 1, 0, 'A', 0, 152, 1, 24, 'B', 0, 137, 1, 128, ' ', 0}));

  // 256 copies of one message would be stored as a single line, so the refusal shows that the
  // limit of 255 counts the messages in the table and not the distinct lines.
  std::string many;
  for (int i = 0; i < 256; ++i) many += "{blue}A\n";
  EXPECT_EQ(faultOf([&] { intropack::parseMessages(many, "messages.txt", 66, true); }),
            "messages.txt: 256 messages, more than the panel's 255");
  EXPECT_EQ(faultOf([&] { intropack::parseMessages("\n\n", "messages.txt", 66, true); }),
            "messages.txt: no messages; the panel needs one or more");
  // The built-in font's "a" is a small picture, which a person who typed a word did not mean.
  EXPECT_EQ(
      intropack::parseMessages("{blue}HaT\n", "messages.txt", 66, true).notes,
      std::vector<std::string>{"messages.txt:1: \"a\" draws the built-in font's last glyph, "
                               "a small picture, not a letter (the panel has capitals only)"});
}

// --- logo.png ---

TEST(IntroPackLogo, TrueColourWithAlphaIsLaidOverTheBackgroundAndCentred) {
  // Follows colours from the PNG to the palette. Colours are laid over black by their opacity and
  // then scaled from 0..255 to the palette's 0..63: white at opacity 128 becomes 128 and then 32,
  // a green of 180 becomes 44.
  TempFolder temp;
  // 10 x 5: transparent, opaque red, half-transparent white, opaque black, and a green.
  const PngPicture picture =
      rgba(10, 5, [](std::size_t x, std::size_t y) -> std::array<std::uint8_t, 4> {
        if (y == 0) return {255, 255, 255, 0};
        if (y == 1) return {255, 0, 0, 255};
        if (y == 2) return {255, 255, 255, 128};
        if (y == 3) return {0, 0, 0, 255};
        return {0, static_cast<std::uint8_t>(x * 20), 0, 255};
      });
  const intropack::Logo logo = logoFrom(temp, picture);
  const Bytes pixels = logoPixels(logo.picture);
  ASSERT_EQ(pixels.size(), LogoWidth * LogoHeight);
  // A picture of 10 x 5 in the logo's 250 x 105 starts at (250 - 10) / 2 = 120 and (105 - 5) / 2 =
  // 50.
  const std::size_t left = 120, top = 50;
  auto at = [&](std::size_t x, std::size_t y) { return pixels[(top + y) * LogoWidth + left + x]; };
  // Reads an entry of the palette, which starts at byte 8 of the picture. The values are widened
  // to int so that a failed comparison prints numbers and not characters.
  auto colour = [&](std::uint8_t entry) {
    return std::array<int, 3>{logo.picture[8 + entry * 3], logo.picture[8 + entry * 3 + 1],
                              logo.picture[8 + entry * 3 + 2]};
  };
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(0, 3), 0) << "opaque black is the background's black";
  EXPECT_EQ(colour(at(0, 1)), (std::array<int, 3>{63, 0, 0}));
  EXPECT_EQ(colour(at(0, 2)), (std::array<int, 3>{32, 32, 32}));
  EXPECT_EQ(colour(at(9, 4)), (std::array<int, 3>{0, 44, 0}));  // 180 of 255
  // 11 colours: each keeps an entry of its own, from 146 on; the rest of the logo is background.
  EXPECT_EQ(logo.colours, 11U);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0),
            static_cast<std::ptrdiff_t>(pixels.size() - 29));
  for (const std::uint8_t v : pixels) EXPECT_TRUE(v == 0 || (v >= 146 && v < 146 + 11)) << int{v};
  EXPECT_EQ(logo.notes,
            std::vector<std::string>{(temp / "logo.png").string() +
                                     ": 10 x 5 pixels, centred in the 250 x 105 of the logo"});
  // Every other palette entry stays the built-in palette's.
  const Bytes builtin = pictureOf(resources::builtinContent());
  // Entries 146 to 156 hold the eleven new colours and are passed over; a change to one of the
  // others would recolour something that is not the logo.
  for (std::size_t e = 0; e < 256; ++e) {
    if (e >= 146 && e < 157) continue;
    EXPECT_TRUE(std::equal(builtin.begin() + 8 + e * 3, builtin.begin() + 11 + e * 3,
                           logo.picture.begin() + 8 + static_cast<std::ptrdiff_t>(e * 3)))
        << "entry " << e;
  }
}

// More colours than entries: merged and reported, and each pixel shown near its own colour.
TEST(IntroPackLogo, ManyColoursAreReducedToSixtyEntriesAndTheMergesReported) {
  // The picture has the logo's full size, so there is no note about centring and the one about
  // merging is the only one. Widths up to 256 keep 255 - x from wrapping around, x being unsigned.
  TempFolder temp;
  const PngPicture picture = rgba(LogoWidth, LogoHeight, [](std::size_t x, std::size_t y) {
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x),
                                       static_cast<std::uint8_t>(y * 2),
                                       static_cast<std::uint8_t>(255 - x), 255};
  });
  const intropack::Logo logo = logoFrom(temp, picture);
  ASSERT_EQ(logo.notes.size(), 1U);
  // 6-bit colours: 63 or 64 levels of red and blue across, 53 of green down.
  std::set<std::array<int, 3>> distinct;
  for (std::size_t y = 0; y < LogoHeight; ++y) {
    for (std::size_t x = 0; x < LogoWidth; ++x) {
      // The same scaling to 6 bits as above, rounded to the nearest step. Neighbouring 8-bit
      // values often fall on one 6-bit colour, so the set counts what is left after scaling, and
      // the number expected in the note is worked out from it instead of being written down.
      auto six = [](std::size_t v) { return static_cast<int>((v * 63 + 127) / 255); };
      distinct.insert({six(x), six(y * 2), six(255 - x)});
    }
  }
  EXPECT_EQ(logo.notes[0], (temp / "logo.png").string() + ": " + std::to_string(distinct.size()) +
                               " colours reduced to the logo's 60 palette entries: " +
                               std::to_string(distinct.size() - 60) + " merged into others");
  EXPECT_EQ(logo.colours, 60U);
  const Bytes pixels = logoPixels(logo.picture);
  // Sums the squared distance of the shown colour from the unrounded wanted one over red, green
  // and blue. The root of its mean over the pixels is tested below, so the limit of 5 steps of 63
  // holds for the picture as a whole; a single pixel may be farther off.
  double error = 0;
  for (std::size_t y = 0; y < LogoHeight; ++y) {
    for (std::size_t x = 0; x < LogoWidth; ++x) {
      const std::uint8_t v = pixels[y * LogoWidth + x];
      // The logo's own entries are 146 to 205, which makes 60. The picture fills the logo and has
      // no black in it, so 0, the background, must not appear either.
      ASSERT_TRUE(v >= 146 && v <= 205) << x << ", " << y << ": " << int{v};
      const std::array<double, 3> want = {x * 63.0 / 255, y * 2 * 63.0 / 255,
                                          (255 - x) * 63.0 / 255};
      for (std::size_t k = 0; k < 3; ++k) {
        const double d = logo.picture[8 + v * 3 + k] - want[k];
        error += d * d;
      }
    }
  }
  // Sixty colours for a plane of 3,000: each pixel within a few steps of its own colour.
  EXPECT_LT(std::sqrt(error / static_cast<double>(pixels.size())), 5.0);
  // The same picture gives the same palette and pixels again.
  EXPECT_EQ(logoFrom(temp, picture).picture, logo.picture);
}

// Works on the reduction alone, without a PNG. mapping[i] is the palette entry chosen for colour
// i; even indices are the reds, odd ones the blues and 8 is the green.
TEST(IntroPackLogo, ReductionKeepsDistinctColoursApart) {
  // Two tight clusters of many colours and one lone colour: three entries, none mixed.
  std::vector<intropack::Rgb6> colours;
  std::vector<std::size_t> weights;
  for (std::uint8_t d = 0; d < 4; ++d) {
    colours.push_back({static_cast<std::uint8_t>(60 - d), 2, 2});
    colours.push_back({2, 2, static_cast<std::uint8_t>(60 - d)});
    weights.insert(weights.end(), {100, 100});
  }
  colours.push_back({30, 63, 30});
  // The lone colour weighs 1 against 800 for the clusters. It must still get an entry to itself,
  // unchanged, and not be averaged away for being rare.
  weights.push_back(1);
  const intropack::Reduction r = intropack::reduceColours(colours, weights, 3);
  ASSERT_EQ(r.palette.size(), 3U);
  for (std::size_t i = 0; i < 8; i += 2) {
    // The reds run from 57 to 60, so an entry made of reds alone cannot fall below 57, while one
    // blue mixed in with its red of 2 could pull it under. The same goes for the blues.
    EXPECT_GE(r.palette[r.mapping[i]].r, 57);
    EXPECT_GE(r.palette[r.mapping[i + 1]].b, 57);
  }
  EXPECT_EQ(r.palette[r.mapping[8]], (intropack::Rgb6{30, 63, 30}));
}

TEST(IntroPackLogo, IndexedKeepsItsIndicesOnlyInTheLogosEntries) {
  // An indexed picture may already be drawn in the logo's entries: 0 for the background and 146 to
  // 205. Then the pixel values are kept as they are and the palette is merely scaled, 10, 200, 30
  // to 2, 49, 7. The indices used here include both ends of the range.
  TempFolder temp;
  PngPicture indexed{4, 1, PNG_COLOR_TYPE_PALETTE, {0, 146, 205, 150}, {}, {}};
  indexed.palette.assign(256, png_color{0, 0, 0});
  indexed.palette[146] = {255, 0, 0};
  indexed.palette[205] = {4, 8, 12};
  indexed.palette[150] = {10, 200, 30};
  const intropack::Logo kept = logoFrom(temp, indexed);
  const Bytes pixels = logoPixels(kept.picture);
  // Where the first pixel of a 4 x 1 picture lands: row (105 - 1) / 2 = 52, column (250 - 4) / 2 =
  // 123.
  const std::size_t at = 52 * LogoWidth + 123;
  EXPECT_EQ(Bytes(pixels.begin() + at, pixels.begin() + at + 4), (Bytes{0, 146, 205, 150}));
  EXPECT_EQ(Bytes(kept.picture.begin() + 8 + 146 * 3, kept.picture.begin() + 8 + 147 * 3),
            (Bytes{63, 0, 0}));
  EXPECT_EQ(Bytes(kept.picture.begin() + 8 + 150 * 3, kept.picture.begin() + 8 + 151 * 3),
            (Bytes{2, 49, 7}));
  EXPECT_EQ(kept.colours, 3U);

  // Index 3 is none of the logo's: the colours are taken as colours instead.
  PngPicture other = indexed;
  // One pixel outside the logo's range is enough to give up the indices of the entire picture. The
  // test does not say which entries the colours get; it reads them from the pixels and checks the
  // colours found there, and that equal pixels share an entry.
  other.pixels = {0, 3, 146, 146};
  other.palette[3] = {0, 0, 255};
  const intropack::Logo reduced = logoFrom(temp, other);
  const Bytes repainted = logoPixels(reduced.picture);
  EXPECT_EQ(repainted[at], 0);
  const std::uint8_t blue = repainted[at + 1];
  const std::uint8_t red = repainted[at + 2];
  EXPECT_EQ(Bytes(reduced.picture.begin() + 8 + blue * 3, reduced.picture.begin() + 11 + blue * 3),
            (Bytes{0, 0, 63}));
  EXPECT_EQ(Bytes(reduced.picture.begin() + 8 + red * 3, reduced.picture.begin() + 11 + red * 3),
            (Bytes{63, 0, 0}));
  EXPECT_EQ(repainted[at + 3], red);

  // A transparent entry of the logo's range is background, whatever its colour.
  PngPicture transparent = indexed;
  // 147 opacities cover the entries 0 to 146. PNG allows fewer opacities than palette entries and
  // takes the remaining ones as opaque, so entry 146 is the one made transparent here.
  transparent.opacity.assign(147, 255);
  transparent.opacity[146] = 0;
  EXPECT_EQ(logoPixels(logoFrom(temp, transparent).picture)[at + 1], 0);
}

TEST(IntroPackLogo, RefusesWhatCannotBeALogo) {
  TempFolder temp;
  // Gives the fault for a picture. logoFrom() stores it under the same name as `path`, so the
  // expected texts can begin with that path.
  auto fault = [&](const PngPicture& p) { return faultOf([&] { logoFrom(temp, p); }); };
  const std::string path = (temp / "logo.png").string();
  const auto opaque = [](std::size_t, std::size_t) {
    return std::array<std::uint8_t, 4>{9, 9, 9, 255};
  };
  // One column too many here and one row too many next, so that a check which looked at just one
  // of the two sizes would be noticed.
  EXPECT_EQ(fault(rgba(251, 105, opaque)), path + ": 251 x 105 pixels, larger than 250 x 105");
  EXPECT_EQ(fault(rgba(250, 106, opaque)), path + ": 250 x 106 pixels, larger than 250 x 105");
  PngPicture shortPalette{2, 1, PNG_COLOR_TYPE_PALETTE, {0, 7}, {}, {}};
  shortPalette.palette.assign(4, png_color{1, 2, 3});
  // libpng itself may refuse the index first; either way it is refused.
  EXPECT_NE(fault(shortPalette), "accepted");
  writeFile(path, "not a picture");
  EXPECT_EQ(faultOf([&] { intropack::makeLogo(path); }), path + ": not a PNG file");
}

// --- The examples ---

class Example : public ::testing::TestWithParam<std::string> {};

// The tool runs as a separate process for packing and checking; the pack is then read and played
// inside the test. The assertions stop the test early where the later steps would have no file or
// content to work on.
TEST_P(Example, PacksChecksAndPlays) {
  TempFolder temp;
  const std::string pack = (temp / "example.intropack").string();
  const testing_support::Outcome made =
      testing_support::run({Tool, {Examples + "/" + GetParam(), "-o", pack}, temp.path()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(made.out.find("wrote " + pack), std::string::npos) << made.out;
  const testing_support::Outcome checked =
      testing_support::run({Tool, {"--check", pack}, temp.path()});
  EXPECT_EQ(checked.exitCode, 0) << checked.err;

  const resources::PackReading reading = resources::readIntroPack(readBytes(pack));
  ASSERT_TRUE(reading.content) << reading.fault.describe();
  const resources::Content& content = *reading.content;
  EXPECT_FALSE(content.title.empty());
  EXPECT_NE(content.scrollText, resources::builtinContent().scrollText);
  EXPECT_NE(pictureOf(content), pictureOf(resources::builtinContent()));
  // Played through its messages, then ended: a picture of its own on every refresh of the logo.
  const std::vector<std::uint64_t> played = refreshHashes(&content, busyKeys(), 1600);
  const std::vector<std::uint64_t> builtin = refreshHashes(nullptr, busyKeys(), 1600);
  // Equal lengths are required before the loop, which uses one index for both runs. The keys are
  // the same for both, so a different hash comes from the content and not from different input.
  ASSERT_EQ(played.size(), builtin.size());
  for (std::size_t r = 200; r < played.size(); r += 100) EXPECT_NE(played[r], builtin[r]) << r;
}

INSTANTIATE_TEST_SUITE_P(IntroPack, Example, ::testing::Values("lowtide", "ember"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

TEST(IntroPackExamples, EmberIsReducedAndLowtideKeepsItsColours) {
  const intropack::MadeContent ember = intropack::makeContent(Examples + "/ember");
  // The notes come in a fixed order, the reduction first and the centring second, and are looked
  // up by index, so their number is settled before that.
  ASSERT_EQ(ember.notes.size(), 2U);
  EXPECT_NE(ember.notes[0].find(" palette entries: "), std::string::npos) << ember.notes[0];
  EXPECT_NE(ember.notes[1].find("236 x 100 pixels, centred"), std::string::npos);
  EXPECT_EQ(ember.logoColours, 60U);
  const intropack::MadeContent lowtide = intropack::makeContent(Examples + "/lowtide");
  EXPECT_TRUE(lowtide.notes.empty());
  EXPECT_LT(lowtide.logoColours, 60U);
}

// --- The tool as a person runs it ---

class ToolFixture : public ::testing::Test {
 protected:
  // The built-in content, written out as a folder named "mine", is the valid starting point: a
  // test changes what it needs, and a refusal can then only come from that change.
  void SetUp() override {
    folder_ = writeContentFolder(resources::builtinContent(), temp_ / "mine");
  }

  testing_support::Outcome run(const std::vector<std::string>& args) {
    return testing_support::run({Tool, args, temp_.path()});
  }

  // The names under the test's folder, as they stand.
  std::set<std::string> names() const {
    // Relative paths of everything below the folder, at any depth. Comparing the set before and
    // after a run shows files that were left behind as well as files that were removed; it says
    // nothing about their contents, which tests check separately.
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(temp_.path())) {
      found.insert(fs::relative(e.path(), temp_.path()).string());
    }
    return found;
  }

  TempFolder temp_;
  fs::path folder_;
};

// An argument that starts with "@" names something in the test's temporary folder, so "@full" is
// passed as the path TMP/full. The message uses TMP for that folder and DIR for the one being
// packed.
struct RefusalCase {
  std::string name;
  std::string file;               // the folder's file replaced ("" for none)
  std::string contents;           // its new contents; "-" removes it
  std::vector<std::string> args;  // DIR and OUT stand for the folder and the pack
  std::string message;  // stderr after "intro-pack: ", its start; DIR stands for the folder
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// ToolFixture is already a testing::Test, and TestWithParam would bring in a second one, so the
// parameter comes from WithParamInterface, which adds nothing but that.
class Refusal : public ToolFixture, public ::testing::WithParamInterface<RefusalCase> {};

// The same surroundings are made for every case, used or not: a folder that is not empty and a
// pack with one bit changed. A case can thus be described by its replaced file, arguments and
// message alone.
TEST_P(Refusal, ExitsTwoNamingTheFaultAndWritesNothing) {
  const RefusalCase& c = GetParam();
  if (!c.file.empty()) {
    if (c.contents == "-") {
      fs::remove(folder_ / c.file);
    } else {
      writeFile(folder_ / c.file, c.contents);
    }
  }
  fs::create_directory(temp_ / "full");
  writeFile(temp_ / "full" / "keep.txt", "someone's");
  writeFile(temp_ / "damaged.intropack", [] {
    Bytes pack = resources::writeIntroPack(resources::builtinContent());
    // Byte 200 lies beyond the header, so the pack is still recognised as one and it is the
    // checksum that gives the change away, reported at byte 12.
    pack[200] ^= 1;
    return std::string(pack.begin(), pack.end());
  }());
  std::vector<std::string> args;
  for (const std::string& a : c.args) {
    args.push_back(a == "DIR"           ? folder_.string()
                   : a == "OUT"         ? (temp_ / "out.intropack").string()
                   : a.starts_with("@") ? (temp_ / a.substr(1)).string()
                                        : a);
  }
  // Taken after the fixtures are in place and just before the run, so that a difference afterwards
  // is the tool's doing.
  const std::set<std::string> before = names();
  const testing_support::Outcome outcome = run(args);
  // 2 means that the input or the command line was refused; a write that fails gives 1, which
  // AFailedWriteExitsOneAndLeavesNothing checks.
  EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
  std::string expected = "intro-pack: " + c.message;
  for (std::size_t at; (at = expected.find("DIR")) != std::string::npos;) {
    expected.replace(at, 3, folder_.string());
  }
  for (std::size_t at; (at = expected.find("TMP")) != std::string::npos;) {
    expected.replace(at, 3, temp_.path().string());
  }
  EXPECT_EQ(outcome.err.rfind(expected, 0), 0U)
      << "expected: " << expected << "\n     got: " << outcome.err;
  // Exactly one line on standard error: the fault, with no usage text or second message after it.
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(names(), before);
}

const std::vector<std::string> Pack = {"DIR", "-o", "OUT"};

// Value-initialised pixels are transparent black, so nothing of this picture would show, and it
// still has to be refused for its size of 300 x 120.
std::string wideLogo() {
  return pngFile(
      rgba(300, 120, [](std::size_t, std::size_t) { return std::array<std::uint8_t, 4>{}; }));
}

// Faults in a folder's file carry line and column where there is one: the accented letter is the
// 19th character of its line. Widths follow from 15 pixels a character, so 24 take 360, 40 more
// than 320. Cases without a file to replace test the arguments; "@mine/..." points into the folder
// made by SetUp(). For outputs, a missing parent folder is a fault and is not created.
INSTANTIATE_TEST_SUITE_P(
    IntroPack, Refusal,
    ::testing::Values(
        RefusalCase{"CharacterOutsideTheFont", "scroll.txt", "WELCOME TO THE CAF\xC3\x89!\n", Pack,
                    "DIR/scroll.txt:1:19: \"\xC3\x89\" (U+00C9) is not in the font; the nearest "
                    "it has: \"E\""},
        RefusalCase{"MessageTooWide", "messages.txt", "{blue}HI\n{red}THIS ONE IS FAR TOO WIDE\n",
                    Pack,
                    "DIR/messages.txt:2: 24 characters take 360 pixels, 40 more than the "
                    "panel's 320"},
        RefusalCase{"LogoTooLarge", "logo.png", wideLogo(), Pack,
                    "DIR/logo.png: 300 x 120 pixels, larger than 250 x 105"},
        RefusalCase{"FileMissing", "scroll.txt", "-", Pack,
                    "DIR/scroll.txt: missing; a pack's "
                    "folder holds scroll.txt, messages.txt and logo.png"},
        RefusalCase{"UnknownPackLine", "pack.txt", "title: X\ncolour: red\n", Pack,
                    "DIR/pack.txt:2: \"colour: red\"; the lines are \"title: ...\" and \"author: "
                    "...\""},
        RefusalCase{"TitleTooLong", "pack.txt", "title: " + std::string(65, 'T') + "\n", Pack,
                    "DIR/pack.txt:1: the title is 65 bytes of UTF-8, at most 64"},
        RefusalCase{"BrokenFont", "font.txt", "glyph 32\n", Pack,
                    "DIR/font.txt:1: glyph 32 (space): the file ends after 0 of its 19 rows"},
        RefusalCase{"NotAFolder",
                    "",
                    "",
                    {"@damaged.intropack", "-o", "OUT"},
                    "TMP/damaged.intropack: not a folder"},
        RefusalCase{
            "OutputIsAFolder", "", "", {"DIR", "-o", "@full"}, "TMP/full: is a folder, not a file"},
        RefusalCase{"OutputInAMissingFolder",
                    "",
                    "",
                    {"DIR", "-o", "@missing/out.intropack"},
                    "TMP/missing/out.intropack: No such file or directory"},
        RefusalCase{"FolderInAMissingFolder",
                    "",
                    "",
                    {"--builtin", "@missing/mine"},
                    "TMP/missing/mine: No such file or directory"},
        RefusalCase{"NoOutput", "", "", {"DIR"}, "give the pack to write"},
        RefusalCase{
            "UnknownOption", "", "", {"DIR", "-o", "OUT", "--fast"}, "unknown option \"--fast\""},
        RefusalCase{"DamagedPackChecked",
                    "",
                    "",
                    {"--check", "@damaged.intropack"},
                    "TMP/damaged.intropack: header, byte 12: the checksum says"},
        RefusalCase{"NoPackChecked",
                    "",
                    "",
                    {"--check", "@mine/scroll.txt"},
                    "TMP/mine/scroll.txt: header, byte 0: not an intro pack"},
        RefusalCase{"UnpackIntoAFullFolder",
                    "",
                    "",
                    {"--unpack", "@damaged.intropack", "@full"},
                    "TMP/full: exists and is not empty"},
        RefusalCase{"UnpackADamagedPack",
                    "",
                    "",
                    {"--unpack", "@damaged.intropack", "@new"},
                    "TMP/damaged.intropack: header, byte 12: the checksum says"},
        RefusalCase{"BuiltinOntoAFile",
                    "",
                    "",
                    {"--builtin", "@mine/pack.txt"},
                    "TMP/mine/pack.txt: exists and is not a folder"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Goes through the complete cycle with the tool itself: pack, unpack, pack again, check. Comparing
// with writeIntroPack() ties the tool's output to the library's, and comparing the second pack
// with the first shows that nothing is lost through the files.
TEST_F(ToolFixture, PacksUnpacksAndPacksAgainToTheSameBytes) {
  const std::string pack = (temp_ / "mine.intropack").string();
  const testing_support::Outcome made = run({folder_.string(), "-o", pack});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.err, "");
  // The report has two counts for messages because repeated messages share a line: 27 are shown,
  // 22 are stored. The texts compared here change with the built-in content.
  EXPECT_EQ(made.out, "wrote " + pack + ", " + std::to_string(fs::file_size(pack)) +
                          " bytes: \"HORIZON\" by VYX: 722 characters of scroll text, 27 messages "
                          "(22 lines), a logo of 60 colours, the built-in font\n");
  EXPECT_EQ(readBytes(pack), resources::writeIntroPack(resources::builtinContent()));

  const std::string back = (temp_ / "back").string();
  const testing_support::Outcome unpacked = run({"--unpack", pack, back});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(unpacked.out, "wrote " + back + ": pack.txt, scroll.txt, messages.txt, logo.png\n");
  const std::string again = (temp_ / "again.intropack").string();
  ASSERT_EQ(run({back, "-o", again}).exitCode, 0);
  EXPECT_EQ(readBytes(again), readBytes(pack));

  const testing_support::Outcome checked = run({"--check", again});
  EXPECT_EQ(checked.exitCode, 0);
  EXPECT_EQ(checked.out.rfind(again + ": a valid intro pack, \"HORIZON\" by VYX", 0), 0U)
      << checked.out;

  // --builtin into an empty folder, which it replaces; and through a link to a new one.
  fs::create_directory(temp_ / "empty");
  EXPECT_EQ(run({"--builtin", (temp_ / "empty").string()}).exitCode, 0);
  EXPECT_EQ(readFile(temp_ / "empty" / "messages.txt"), readFile(folder_ / "messages.txt"));
  // The link's target is relative to the folder the link is in and does not exist yet. The tool
  // has to make the folder where the link points and leave the link itself in place, not put a
  // folder where the link was.
  fs::create_directory_symlink("linked", temp_ / "link");
  EXPECT_EQ(run({"--builtin", (temp_ / "link").string()}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(temp_ / "link"));
  EXPECT_EQ(readFile(temp_ / "linked" / "scroll.txt"), readFile(folder_ / "scroll.txt"));
}

TEST_F(ToolFixture, WritesThroughALinkIntoAPipeAndToStandardOutput) {
  const Bytes expected = resources::writeIntroPack(resources::builtinContent());
  // The old contents must be gone afterwards and the link must still be a link: a tool that put a
  // new file in place of the name it was given would replace the link and leave "old" in the
  // target.
  writeFile(temp_ / "target.intropack", "old");
  fs::create_symlink("target.intropack", temp_ / "link.intropack");
  ASSERT_EQ(run({folder_.string(), "-o", (temp_ / "link.intropack").string()}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(temp_ / "link.intropack"));
  EXPECT_EQ(readBytes(temp_ / "target.intropack"), expected);

  // With "-" the pack itself goes to standard output, so the report that is otherwise printed
  // there moves to standard error. One stray byte in the output would fail the comparison with the
  // expected pack.
  testing_support::Launch launch{Tool, {folder_.string(), "-o", "-"}, temp_.path()};
  launch.stdoutPath = (temp_ / "stdout.intropack").string();
  const testing_support::Outcome piped = testing_support::run(launch);
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(readBytes(temp_ / "stdout.intropack"), expected);
  EXPECT_EQ(piped.err.rfind("wrote standard output, ", 0), 0U) << piped.err;
}

// Runs the tool with writes past `fileSizeLimit` bytes failing, as on a full disk.
int runWithFileSizeLimit(const std::vector<std::string>& args, rlim_t fileSizeLimit,
                         const fs::path& errFile) {
  // The argument list is made before fork(), so the child has no memory to allocate between fork()
  // and execv(). argv points into the strings of `all`, which must not be changed or grown from
  // here on.
  std::vector<std::string> all = {Tool};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string err = errFile.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    // The limit stays in force across execv(), so it applies to the tool. It applies to the error
    // file as well, which is why the limit must leave room for the message.
    setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ kills a process that writes past the limit. An ignored signal stays
    // ignored across execv(), so in the tool the write fails with EFBIG instead and its own error
    // handling is put to the test.
    signal(SIGXFSZ, SIG_IGN);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only if execv() failed. _exit() leaves without running the exit handlers or flushing
    // the stream buffers that the child has copied from the test program.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  // Death by a signal is reported as 128 plus its number, as shells do, so a crash cannot look
  // like the tool's own exit codes 1 and 2. -1 means that the process could not be started or
  // waited for.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ToolFixture, AFailedWriteExitsOneAndLeavesNothing) {
  const std::string out = (temp_ / "out.intropack").string();
  writeFile(out, "someone's pack");
  std::set<std::string> before = names();
  // err.txt is made by the helper and not by the tool, so it belongs to the names expected at the
  // end.
  before.insert("err.txt");
  EXPECT_EQ(runWithFileSizeLimit({folder_.string(), "-o", out}, 4096, temp_ / "err.txt"), 1);
  EXPECT_EQ(readFile(temp_ / "err.txt"), "intro-pack: " + out + ": File too large\n");
  // The file that was there before has to survive a write that breaks off after 4096 bytes, so the
  // new pack must not be written straight over it.
  EXPECT_EQ(readFile(out), "someone's pack");
  // The file is still the plain text from above and no pack, so this is a refusal of the input and
  // ends with 2 before anything is written.
  EXPECT_EQ(
      runWithFileSizeLimit({"--unpack", out, (temp_ / "new").string()}, 4096, temp_ / "err.txt"),
      2);
  // Here the failure comes in the middle of a folder: logo.png is the file that passes the limit.
  // The folder "new" must be gone afterwards, which the comparison of names below confirms.
  EXPECT_EQ(runWithFileSizeLimit({"--builtin", (temp_ / "new").string()}, 4096, temp_ / "err.txt"),
            1);
  EXPECT_EQ(readFile(temp_ / "err.txt"),
            "intro-pack: " + (temp_ / "new").string() + "/logo.png: File too large\n");
  EXPECT_EQ(names(), before);

  // On Linux each write to /dev/full fails with ENOSPC, which gives a full disk without filling
  // one. It is a device, not a regular file, so this also covers an output that is written to
  // directly.
  const testing_support::Outcome full = run({folder_.string(), "-o", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "intro-pack: /dev/full: No space left on device\n");
}

TEST_F(ToolFixture, NotesWhatBecameOfTheLogosColours) {
  // This logo has more colours than the 60 entries and is smaller than the logo's area, so packing
  // succeeds with notes. They go to standard error and leave the exit code at 0.
  fs::copy_file(Examples + "/ember/logo.png", folder_ / "logo.png",
                fs::copy_options::overwrite_existing);
  const testing_support::Outcome made = run({folder_.string(), "-o", (temp_ / "out").string()});
  EXPECT_EQ(made.exitCode, 0);
  EXPECT_NE(made.err.find("intro-pack: note: " + (folder_ / "logo.png").string() + ": "),
            std::string::npos)
      << made.err;
  EXPECT_NE(made.err.find(" merged into others\n"), std::string::npos) << made.err;
}

TEST(IntroPackTool, HelpVersionAndUsage) {
  TempFolder temp;
  const testing_support::Outcome help = testing_support::run({Tool, {"--help"}, temp.path()});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: intro-pack DIR -o FILE", 0), 0U);
  const testing_support::Outcome version = testing_support::run({Tool, {"--version"}, temp.path()});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("intro-pack ", 0), 0U);
  // Without arguments the usage goes to standard error with code 2, as for other wrong command
  // lines; when asked for with --help it is the result, on standard output with code 0.
  const testing_support::Outcome none = testing_support::run({Tool, {}, temp.path()});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("usage: intro-pack"), std::string::npos);
}

}  // namespace
