// Tests of the asset packer: the rules it checks in the art sources, the messages that point
// into them, and the tool's files as a build runs it.
#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files.hpp"
#include "packer.hpp"
#include "picture/refresh_image.hpp"
#include "png_reader.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"
#include "text_font_packer.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using resources::LogoHeight;
using resources::LogoWidth;

// The two art files come from a path fixed at build time, so tests can pair one damaged source
// with the other real one.
const std::string RealFont = std::string(INTRO_ART_DIR) + "/font.txt";
const std::string RealLogo = std::string(INTRO_ART_DIR) + "/logo.png";

// Binary mode keeps carriage returns and control bytes as they are. A file that cannot be opened
// reads as an empty string, so a missing output shows up as a failed comparison and not as an
// exception.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream is closed at the end of the statement, so the contents are on disk before a
// packer is started on them. An existing file is truncated first.
void writeFile(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Takes the glyphs back out of the built-in block, which gives the tests a font known to be
// complete without parsing any text. Nine header bytes come first, then 15 x 19 = 285 bytes a
// glyph, one byte a pixel. Glyph 33, the letter A, therefore starts at 9 + 33 * 285 = 9414.
packer::Font builtinFont() {
  packer::Font font{};
  const auto block = resources::builtinResourceBlock();
  for (std::size_t i = 0; i < font.size(); ++i) {
    std::copy_n(block.begin() + 9 + i * 285, 285, font[i].begin());
  }
  return font;
}

// The grid text the packer reads, from glyphs: line 1 is a comment, glyph i's header is line
// 2 + 20 i and its row r line 3 + 20 i + r.
std::string fontSource(const packer::Font& font) {
  std::string text = "# test font\n";
  for (std::size_t i = 0; i < font.size(); ++i) {
    // Index 62 is character 94, the first picture glyph. Pictures hold values from 144 up, which
    // one digit cannot show, so their header carries the base +144 and the rows hold the
    // difference.
    const bool picture = i >= 62;
    text += "glyph " + std::to_string(32 + i) + " " + std::string(1, static_cast<char>(32 + i)) +
            (picture ? " +144" : "") + "\n";
    for (std::size_t r = 0; r < 19; ++r) {
      for (std::size_t c = 0; c < 15; ++c) {
        const std::uint8_t v = font[i][r * 15 + c];
        // Zero has its own sign, the dot, and the base is not added to it. In a picture, '.' is 0
        // while '0' is 144 and '9' is 153. A value outside the glyph's range would give a
        // character that is no digit, so the font passed in must already keep the ranges.
        text += v == 0 ? '.' : static_cast<char>('0' + (picture ? v - 144 : v));
      }
      text += '\n';
    }
  }
  return text;
}

// Valid for text from fontSource alone, with its single comment line at the top. For 'A', row 5: 3
// + 20 * 33 + 5 = 668.
std::size_t sourceLine(char glyph, std::size_t row) {
  return 3 + 20 * static_cast<std::size_t>(glyph - 32) + row;
}

// text with its line lineNumber (1-based) replaced.
std::string withLine(std::string text, std::size_t lineNumber, const std::string& replacement) {
  // Each step moves start just past the next line end. The line must exist: a failed find gives
  // npos, and adding 1 wraps start round to 0. The replacement comes without a line end, since the
  // old one is kept.
  std::size_t start = 0;
  for (std::size_t i = 1; i < lineNumber; ++i) start = text.find('\n', start) + 1;
  text.replace(start, text.find('\n', start) - start, replacement);
  return text;
}

// Turns the outcome into one string, so a case can compare success and refusal alike. Other
// exception types are not caught here and fail the test, which keeps an unexpected error from
// passing as a refusal.
std::string packError(const std::function<void()>& pack) {
  try {
    pack();
  } catch (const packer::PackError& e) {
    return e.what();
  }
  return "accepted";
}

// The built-in palette as the art export writes it into a PNG.
std::vector<png_color> exportedColours() {
  const packer::Palette palette = packer::builtinPalette();
  // All 256 entries are filled from the palette's flat red, green, blue triples, so entry i starts
  // at i * 3. dacToByte turns the palette's values into the byte values a PNG stores.
  std::vector<png_color> colours(256);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {picture::dacToByte(palette[i * 3]), picture::dacToByte(palette[i * 3 + 1]),
                  picture::dacToByte(palette[i * 3 + 2])};
  }
  return colours;
}

// Builds in memory what reading a logo PNG would give, so the rules can be tested without a file.
// The pixels are one byte each, row by row, and the colours are flat triples, 256 * 3 = 768 bytes.
packer::Image logoImage(Bytes pixels) {
  packer::Image logo{"logo.png", LogoWidth, LogoHeight, std::move(pixels), {}};
  for (const png_color& c : exportedColours())
    logo.colours.insert(logo.colours.end(), {c.red, c.green, c.blue});
  return logo;
}

// The defaults describe a logo the packer accepts: right size, built-in palette, all pixels 0. A
// test changes the one property it wants refused. When it changes the size or the colour type it
// must also resize pixels, because pngFile works out the row length from them.
struct PngPicture {
  png_uint_32 width = LogoWidth;
  png_uint_32 height = LogoHeight;
  int colourType = PNG_COLOR_TYPE_PALETTE;
  std::vector<png_color> palette = exportedColours();
  Bytes pixels = Bytes(LogoWidth * LogoHeight, 0);  // row by row, width * channels bytes a row
  bool headerOnly = false;  // the header and an empty IDAT: a size claimed with no pixels
};

// The PNG file of a picture, written by libpng.
std::string pngFile(const PngPicture& picture) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands over the encoded bytes piece by piece, and the callback finds the string again
  // through the io pointer. No flush function is needed, as a string has nothing to flush.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, std::size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, picture.width, picture.height, 8, picture.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture.palette.empty()) {
    png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  }
  png_write_info(png, info);
  if (picture.headerOnly) {
    // These two chunks are written by hand because the normal calls need real rows. The 100000 x
    // 100000 case would take 10,000,000,000 bytes of pixels, whereas this file stays tiny and
    // still claims that size.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), nullptr, 0);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  } else {
    // The row length follows from the data: 26,250 / 105 = 250 bytes for an indexed logo, and 750
    // for RGB with three channels.
    const std::size_t rowBytes = picture.pixels.size() / picture.height;
    std::vector<png_bytep> rows(picture.height);
    // png_write_image takes pointers to non-const rows, so they point into a copy. The copy must
    // live, and keep its size, until the image is written.
    Bytes pixels = picture.pixels;
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[y * rowBytes];
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

// Gives each test a fresh folder. The packer's standard error is captured in root_, beside work_
// and not inside it, so a listing of work_ shows only test files and packer output, and a leftover
// temporary file stands out.
class PackerFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/asset-packer-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(const std::string& name) const { return (work_ / name).string(); }

  // The names in the work folder, folders included.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(work_)) found.insert(e.path().filename().string());
    return found;
  }

  fs::path root_;
  fs::path work_;  // holds only what a test puts there and what the packer writes
};

// --- Rules of the art ---

TEST(PackerFont, SourceRoundTripsAndBuiltinPassesEveryRule) {
  // Later tests damage this same font and blame the refusal on their one change. That holds only
  // if the undamaged text parses back to the same glyphs and breaks no rule, which is shown here.
  const packer::Font font = builtinFont();
  const packer::FontSource source = packer::parseFont(fontSource(font), "font.txt");
  EXPECT_EQ(source.glyphs, font);
  EXPECT_NO_THROW(packer::checkFont(source));
}

TEST(PackerFont, RefusesGlyphsThatBreakARule) {
  struct Case {
    char glyph;
    std::size_t row, col;
    std::uint8_t value;
    std::string message;  // "" when the change is allowed
  };
  // The refused cases sit next to allowed ones that mark the limits of a rule. Row 0 is closed to
  // B and '-' but open to the double quote, '%' and the apostrophe. Column 14 is closed to 7 and Z
  // but open to M, W and '('. The picture '^' may hold 144 even in the top left corner, while 154
  // is one past its highest value.
  const std::vector<Case> cases = {
      {' ', 3, 4, 1, "glyph 32 (space), row 3, column 4: the space must stay blank"},
      {'A', 5, 6, 8, "glyph 65 A, row 5, column 6: shade 8, glyphs use 1 to 7"},
      {'!', 9, 1, 144, "glyph 33 !, row 9, column 1: shade 144"},
      {'B', 0, 2, 3, "glyph 66 B, row 0, column 2: row 0 must stay blank"},
      {'-', 0, 2, 3, "glyph 45 -, row 0, column 2: row 0 must stay blank"},
      {'7', 8, 14, 3, "glyph 55 7, row 8, column 14: letters and digits keep to columns 0 to 13"},
      {'Z', 8, 14, 3, "glyph 90 Z, row 8, column 14"},
      {'^', 4, 4, 154, "glyph 94 ^, row 4, column 4: value 154, pictures use 144 to 153"},
      {'a', 4, 4, 7, "glyph 97 a, row 4, column 4: value 7"},
      {'"', 0, 1, 2, ""},
      {'%', 0, 1, 2, ""},
      {'\'', 0, 1, 2, ""},
      {'M', 8, 14, 3, ""},
      {'W', 8, 14, 3, ""},
      {'(', 8, 14, 3, ""},
      {'^', 0, 0, 144, ""},
  };
  // Parsed once and copied for each case, so changes do not add up.
  const packer::FontSource good = packer::parseFont(fontSource(builtinFont()), "font.txt");
  for (const Case& c : cases) {
    packer::FontSource font = good;
    font.glyphs[static_cast<std::size_t>(c.glyph - 32)][c.row * 15 + c.col] = c.value;
    const std::string got = packError([&] { packer::checkFont(font); });
    if (c.message.empty()) {
      EXPECT_EQ(got, "accepted") << c.glyph;
    } else {
      const std::string expected =
          "font.txt:" + std::to_string(sourceLine(c.glyph, c.row)) + ": " + c.message;
      // rfind with position 0 can match only at the start, so this is a prefix test. The message
      // may go on after the expected part, but the file name and line must open it.
      EXPECT_EQ(got.rfind(expected, 0), 0U) << expected << "\n" << got;
    }
  }
}

TEST(PackerFont, RefusesABlankShadedGlyphAtItsHeader) {
  packer::FontSource font = packer::parseFont(fontSource(builtinFont()), "font.txt");
  font.glyphs['K' - 32].fill(0);
  EXPECT_EQ(packError([&] { packer::checkFont(font); }),
            "font.txt:862: glyph 75 K: blank, it must be drawn");
}

TEST(PackerLogo, RefusesWrongSizeAndValuesNamingThePixel) {
  packer::Image good = logoImage(Bytes(LogoWidth * LogoHeight, 0));
  // 146 and 205 are accepted beside the background 0. The cases below try their outer neighbours,
  // 145 and 206, so a limit moved by one fails the test.
  good.pixels[10] = 146;
  good.pixels[11] = 205;
  EXPECT_EQ(packError([&] { packer::checkLogo(good); }), "accepted");
  struct Case {
    std::size_t x, y;
    std::uint8_t value;
  };
  // The first and last pixels of the picture are among the places, which catches a check that
  // skips an edge. 0xFE is also the byte that opens a run in the packed data.
  for (const Case& c : std::vector<Case>{{7, 3, 0xFE}, {0, 0, 145}, {249, 104, 206}, {5, 50, 1}}) {
    packer::Image logo = good;
    logo.pixels[c.y * LogoWidth + c.x] = c.value;
    const std::string expected = "logo.png: pixel (" + std::to_string(c.x) + ", " +
                                 std::to_string(c.y) + ") has value " + std::to_string(c.value);
    EXPECT_EQ(packError([&] { packer::checkLogo(logo); }).rfind(expected, 0), 0U) << expected;
  }
  packer::Image small = good;
  small.height = LogoHeight - 1;
  // The pixels shrink with the height, so the size is the one thing wrong: 250 * 104 = 26,000
  // bytes for 104 rows.
  small.pixels.resize(LogoWidth * small.height);
  EXPECT_EQ(packError([&] { packer::checkLogo(small); }),
            "logo.png: 250 x 104 pixels, must be 250 x 105");
}

TEST(PackerPalette, RefusesABrokenLayout) {
  struct Case {
    std::size_t entry;
    std::uint8_t r, g, b;
  };
  // A named colour, a ramp that brightens, the swing's black range, a hue change in the logo
  // ramp, the white end.
  for (const Case& c : std::vector<Case>{
           {3, 0, 41, 60}, {12, 60, 60, 60}, {130, 1, 0, 0}, {170, 30, 20, 1}, {255, 60, 60, 60}}) {
    // A fresh palette for each case, so exactly one entry is broken and the message must name that
    // one.
    packer::Palette palette = packer::builtinPalette();
    palette[c.entry * 3] = c.r;
    palette[c.entry * 3 + 1] = c.g;
    palette[c.entry * 3 + 2] = c.b;
    const std::string got = packError([&] { packer::checkPalette(palette); });
    // The space after the number matters: without it, a message about entry 30 would pass for
    // entry 3.
    EXPECT_EQ(got.rfind("palette entry " + std::to_string(c.entry) + " ", 0), 0U) << got;
  }
}

TEST(PackerBlock, LaysOutFontPictureHeaderPaletteAndData) {
  Bytes pixels(LogoWidth * LogoHeight, 0);
  // A single non-zero pixel in front of zeros makes the data show both forms of storage, a plain
  // byte and runs.
  pixels[0] = 150;
  const Bytes block = packer::buildBlock(packer::parseFont(fontSource(builtinFont()), "font.txt"),
                                         packer::builtinPalette(), logoImage(pixels));
  EXPECT_EQ(std::string(block.begin(), block.begin() + 6), "VGACHR");
  // Glyph width, glyph height and number of glyphs. They fix where the next part starts: 9 + 66 *
  // 285 = 18819.
  EXPECT_EQ(Bytes(block.begin() + 6, block.begin() + 9), (Bytes{15, 19, 66}));
  // Width and height take two bytes each, low byte first: 250, 0 and 105, 0. The 768 palette bytes
  // follow this 8-byte header, so the picture data starts at 18827 + 768 = 19595.
  EXPECT_EQ(Bytes(block.begin() + 18819, block.begin() + 18827),
            (Bytes{'K', 'O', 'B', 0xFE, 250, 0, 105, 0}));
  // 150, then 26,249 zeros: 102 runs of 256 and one of 137.
  EXPECT_EQ(block.size(), 19595U + 1 + 103 * 3);
  EXPECT_EQ(block[19595], 150);
  // A run is the marker 0xFE, the value and the length less one. The last run of 137 zeros stores
  // 136, and a full run of 256 stores 255, which still fits a byte.
  EXPECT_EQ(Bytes(block.end() - 3, block.end()), (Bytes{0xFE, 0, 136}));
}

// --- Damaged sources ---

// Each case replaces one source with a fixture (the other is the real art) and packs as the
// tool does; the message must begin with the fixture's path and the place in it.
TEST_F(PackerFiles, RefusesDamagedSourcesNamingTheFileAndThePlace) {
  std::string blank;
  for (int r = 0; r < 19; ++r) blank += "...............\n";
  const std::string space = "glyph 32  \n" + blank;  // lines 1 to 20
  const std::string full = fontSource(builtinFont());
  const std::string realFont = readFile(RealFont);
  std::string crlf;
  // The same font with carriage returns, which must be accepted: a row of 15 pixels must not count
  // as 16.
  for (char c : full) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  const std::string goodPng = pngFile({});
  PngPicture badPixel;
  badPixel.pixels[3 * LogoWidth + 7] = 0xFE;
  PngPicture huge;
  huge.width = huge.height = 100000;
  huge.headerOnly = true;
  PngPicture short1;
  short1.height = LogoHeight - 1;
  short1.pixels.resize(LogoWidth * short1.height);
  PngPicture recoloured;
  recoloured.palette[3] = {1, 2, 3};
  PngPicture fewColours;
  // 206 entries reach up to index 205, the highest value a logo pixel may have, yet the file is
  // refused because the whole palette must match.
  fewColours.palette.resize(206);
  PngPicture rgb;
  rgb.colourType = PNG_COLOR_TYPE_RGB;
  rgb.palette.clear();
  // Three bytes a pixel, so that the picture is a sound RGB file and the colour type alone is the
  // reason to refuse it.
  rgb.pixels.assign(LogoWidth * LogoHeight * 3, 0);
  // A PNG has 8 signature bytes, then the chunk's length and type, 4 bytes each, so the width
  // fills bytes 16 to 19. Changing one bit there leaves the stored checksum no longer matching.
  std::string badCrc = goodPng;
  badCrc[17] ^= 1;  // a byte of the width in IHDR

  struct Case {
    std::string file;  // the source the fixture stands in for
    std::string contents;
    std::string message;  // after the fixture's path; "" when accepted
  };
  const std::vector<Case> cases = {
      // Font text; line numbers count from the file's first line, comments included.
      {"font.txt", full, ""},
      {"font.txt", crlf, ""},
      {"font.txt", withLine(full, 2, "glyph 32"), ""},  // an editor dropped the trailing blanks
      {"font.txt", withLine(realFont, 710, "9.............."),
       ":710: glyph 65 A, row 9, column 0: shade 9, glyphs use 1 to 7"},
      {"font.txt", withLine(full, 5, ".............."),
       ":5: glyph 32 (space), row 2: 14 pixels, must be 15"},
      {"font.txt", withLine(full, 4, "......x........"),
       ":4: glyph 32 (space), row 1, column 6: \"x\" is neither '.' nor a digit"},
      {"font.txt", space + "glyph 33 ! +5x\n",
       ":21: glyph 33 !: base \"+5x\" must be + and a number from 0 to 246"},
      {"font.txt", space + "glyph 33 ! +abc\n", ":21: glyph 33 !: base \"+abc\" must be"},
      {"font.txt", space + "glyph 33 ! +\n", ":21: glyph 33 !: base \"+\" must be"},
      {"font.txt", space + "glyph 33 ! +-5\n", ":21: glyph 33 !: base \"+-5\" must be"},
      {"font.txt", space + "glyph 33 ! 144\n", ":21: glyph 33 !: base \"144\" must be"},
      {"font.txt", space + "glyph 33 ! +247\n", ":21: glyph 33 !: base \"+247\" must be"},
      {"font.txt", space + "glyph 33 ! +99999999999999999999\n",
       ":21: glyph 33 !: base \"+99999999999999999999\" must be"},
      {"font.txt", space + "glyph 33 ! +1 2\n", ":21: glyph 33 !: base \"+1 2\" must be"},
      {"font.txt", space + "glyph +5x !\n", ":21: glyph code \"+5x\" is not a number"},
      {"font.txt", space + "glyph 99999999999999999999 !\n",
       ":21: glyph code 99999999999999999999 out of order, expected 33"},
      {"font.txt", space + "glyph 34 \"\n", ":21: glyph code 34 out of order, expected 33"},
      {"font.txt", space + "glyph 33 A\n", ":21: glyph 33 A: code 33 is the character !"},
      {"font.txt", withLine(full, 1302, "glyph 97 b +144"),
       ":1302: glyph 97 b: code 97 is the character a"},
      {"font.txt", space + "glyph 33\n", ":21: glyph 33: the character is missing"},
      {"font.txt", space + "glyph 33 !!\n",
       ":21: glyph 33 !: one character must follow the code, found \"!!\""},
      {"font.txt", space + "glph 33 !\n", ":21: expected \"glyph CODE CHAR\", found \"glph 33 !\""},
      {"font.txt", space + "glyph 33 \x01\n", ":21: glyph 33 \\x01: code 33 is the character !"},
      {"font.txt", "glyph 32  \n...\n", ":2: glyph 32 (space), row 0: 3 pixels, must be 15"},
      {"font.txt", "glyph 32  \n" + blank.substr(0, 48),
       ":4: glyph 32 (space): the file ends after 3 of its 19 rows"},
      {"font.txt", full.substr(0, full.find("glyph 97")),
       ":1301: the file ends after 65 glyphs, there must be 66"},
      {"font.txt", full + "glyph 98 b\n", ":1322: more than 66 glyphs"},
      {"font.txt", "", ":1: the file ends after 0 glyphs, there must be 66"},
      // PNG, the pixel or palette entry named.
      {"logo.png", goodPng, ""},
      {"logo.png", pngFile(badPixel), ": pixel (7, 3) has value 254"},
      {"logo.png", pngFile(huge), ": 100000 x 100000 pixels, must be 250 x 105"},
      {"logo.png", pngFile(short1), ": 250 x 104 pixels, must be 250 x 105"},
      {"logo.png", pngFile(recoloured),
       ": palette entry 3 is (1, 2, 3), the built-in palette's is (0, 162, 243)"},
      {"logo.png", pngFile(fewColours), ": the palette has 206 entries, the built-in palette 256"},
      {"logo.png", pngFile(rgb), ": not an indexed (palette) PNG"},
      {"logo.png", "glyph 32\n", ": not a PNG file"},
      {"logo.png", goodPng.substr(0, goodPng.size() - 16),
       ": the file ends before the picture does"},
      {"logo.png", badCrc, ": damaged PNG: IHDR: CRC error"},
  };
  for (const Case& c : cases) {
    const std::string fixture = path(c.file);
    writeFile(fixture, c.contents);
    const std::string font = c.file == "font.txt" ? fixture : RealFont;
    const std::string logo = c.file == "logo.png" ? fixture : RealLogo;
    // No check function is called by name, so the refusals must come out of reading and building
    // themselves. A rule dropped from that path fails here even if its own test still passes.
    const std::string got = packError([&] {
      const packer::FontSource source = packer::parseFont(packer::readText(font), font);
      packer::buildBlock(source, packer::builtinPalette(),
                         packer::readIndexedPng(logo, LogoWidth, LogoHeight));
    });
    if (c.message.empty()) {
      // c refers to an element of the vector, so the pointer difference is the index of the case,
      // which tells apart cases that share a file name.
      EXPECT_EQ(got, "accepted") << c.file << " case " << (&c - cases.data());
    } else {
      EXPECT_EQ(got.rfind(fixture + c.message, 0), 0U)
          << "expected: " << fixture + c.message << "\n     got: " << got;
    }
  }
}

// --- The tool as a build runs it ---

struct Outcome {
  // Stays -1 when the program could not be started or waited for, a value no finished run gives.
  int exitCode = -1;
  std::string err;
};

// Runs asset-packer (or another packer) with umask 022; fileSizeLimit makes every write past it
// fail.
Outcome runPacker(const std::vector<std::string>& args, const fs::path& errFile,
                  std::optional<rlim_t> fileSizeLimit = std::nullopt,
                  const std::string& program = ASSET_PACKER_PATH) {
  // The strings and the argument array are built before the fork, so the child need not allocate.
  // This matters in the pipe tests, where a reader thread is running at that moment. The array
  // points into these strings, so all must not change once the pointers are taken.
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string err = errFile.string();
  const pid_t pid = fork();
  if (pid == 0) {
    // Fixed here so that the permissions of the output do not depend on the user's own setting.
    umask(022);
    // Set in the child, so the limit does not touch the test program. Ignoring the signal carries
    // over to the new program through execv, and there the write fails with "File too large".
    if (fileSizeLimit) {
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the program
    }
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit ends the child at once, without running the test
    // program's own exit handlers a second time.
    _exit(127);
  }
  Outcome run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  // A run ended by a signal is reported as 128 plus the signal number, the shell's convention, so
  // a crash cannot be taken for exit code 1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read after the wait, when the program has written all it will.
  run.err = readFile(errFile);
  return run;
}

TEST_F(PackerFiles, FailedRunLeavesNoFileAndNamesAFolder) {
  // The first glyph must be 32, so this one-line font fails at once.
  writeFile(path("font.txt"), "glyph 33 !\n");
  writeFile(path("logo.png"), std::string(readFile(RealLogo)).replace(17, 1, 1, '\x7F'));
  fs::create_directory(path("folder"));
  const std::string out = path("out.cpp");
  struct Case {
    std::vector<std::string> args;
    std::string message;  // stderr after "asset-packer: "
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
  };
  const std::vector<Case> cases = {
      {{path("font.txt"), RealLogo, out},
       path("font.txt") + ":1: glyph code 33 out of order, expected 32"},
      // libpng's own report would add lines to standard error.
      {{RealFont, path("logo.png"), out}, path("logo.png") + ": damaged PNG: IHDR: CRC error"},
      {{path("folder"), RealLogo, out}, path("folder") + ": is a folder, not a file"},
      {{RealFont, path("folder"), out}, path("folder") + ": is a folder, not a file"},
      {{RealFont, RealLogo, path("folder")}, path("folder") + ": is a folder, not a file"},
      {{RealFont, RealLogo, path("missing/out.cpp")},
       path("missing/out.cpp") + ": No such file or directory"},
      // The temporary file is created, then its write fails.
      {{RealFont, RealLogo, out}, out + ": File too large", 4096},
  };
  // Taken once the fixtures are in place. All the cases must fail, so the same list holds after
  // each of them, and a new name means a partial output or a temporary file was left.
  const std::set<std::string> before = names();
  for (const Case& c : cases) {
    const Outcome run = runPacker(c.args, root_ / "stderr.txt", c.fileSizeLimit);
    EXPECT_EQ(run.exitCode, 1) << c.message;
    // The whole text is compared, so a second report from a library fails the test too.
    EXPECT_EQ(run.err, "asset-packer: " + c.message + "\n");
    EXPECT_EQ(names(), before) << c.message;
    EXPECT_TRUE(fs::is_empty(path("folder"))) << c.message;
  }
}

TEST_F(PackerFiles, WritesTheBlockBesideAnyFileOfTheTemporaryName) {
  const std::string out = path("out.cpp");
  // Occupies the obvious name for a temporary file. The packer must pick another one and leave
  // this file as it is.
  writeFile(out + ".tmp", "someone's file");
  const Outcome run = runPacker({RealFont, RealLogo, out}, root_ / "stderr.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(out), packer::blockAsCpp(resources::builtinResourceBlock()));
  // Mode 0644, what a new file gets under umask 022. A file that kept a private temporary file's
  // 0600 would fail here.
  EXPECT_EQ((fs::status(out).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(readFile(out + ".tmp"), "someone's file");
  EXPECT_EQ(names(), (std::set<std::string>{"out.cpp", "out.cpp.tmp"}));
}

TEST_F(PackerFiles, WritesIntoAPipeWithoutReplacingIt) {
  const std::string pipe = path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  // Opening a pipe for writing waits until someone opens it for reading, and runPacker waits for
  // the packer. The reader must therefore run on its own thread and start first.
  std::thread reader([&] { received = readFile(pipe); });
  const Outcome run = runPacker({RealFont, RealLogo, pipe}, root_ / "stderr.txt");
  // Lets the reader finish even if the packer never opened the pipe.
  const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
  // The open does not block: with no reader left on the pipe it fails and gives a negative number,
  // and there is nothing to close.
  if (fd >= 0) close(fd);
  // received belongs to the reader thread until this join, so it may be looked at only afterwards.
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(received, packer::blockAsCpp(resources::builtinResourceBlock()));
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(names(), std::set<std::string>{"pipe"});
}

// The text mode's font packer writes the same careful way: a folder named as such, no
// temporary file left or overwritten, a pipe written in place.
TEST_F(PackerFiles, TextFontPackerFailsCleanlyAndKeepsOtherFiles) {
  const std::string font = INTRO_TEXT_FONT_PATH;
  const std::string out = path("table.cpp");
  fs::create_directory(path("folder"));
  writeFile(path("broken.txt"), "glyph 32\n........\n");
  writeFile(out + ".tmp", "someone's file");
  struct Case {
    std::vector<std::string> args;
    std::string message;  // stderr after "text-font-packer: "; empty: succeeds
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
  };
  // The successful case comes last. The failures before it run with no table.cpp present, and the
  // file it writes is compared with the pipe's contents further down.
  const std::vector<Case> cases = {
      {{path("folder"), out}, path("folder") + ": is a folder, not a file"},
      {{font, path("folder")}, path("folder") + ": is a folder, not a file"},
      {{path("broken.txt"), out},
       path("broken.txt") + ":2: glyph 32 (' ') ends after 1 of 16 rows"},
      {{font, out}, out + ": File too large", 4096},
      {{font, out}, ""},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because the successful one adds table.cpp.
    const std::set<std::string> before = names();
    const Outcome run =
        runPacker(c.args, root_ / "stderr.txt", c.fileSizeLimit, TEXT_FONT_PACKER_PATH);
    if (c.message.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_NE(readFile(out).find("Generated by text-font-packer"), std::string::npos);
    } else {
      EXPECT_EQ(run.exitCode, 1) << c.message;
      EXPECT_EQ(run.err.rfind("text-font-packer: " + c.message, 0), 0U) << run.err;
      // The message is matched by its beginning, so counting line ends makes sure that nothing
      // follows on a second line.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(names(), before) << c.message;
    }
    EXPECT_EQ(readFile(out + ".tmp"), "someone's file") << c.message;
    EXPECT_TRUE(fs::is_empty(path("folder"))) << c.message;
  }
  const std::string pipe = path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readFile(pipe); });
  const Outcome run =
      runPacker({font, pipe}, root_ / "stderr.txt", std::nullopt, TEXT_FONT_PACKER_PATH);
  // Releases a reader still waiting for a first writer. Without it, a packer that failed early
  // would leave the join below waiting for ever.
  const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) close(fd);
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The table sent into the pipe must be the same, byte for byte, as the one written to a file.
  EXPECT_EQ(received, readFile(out));
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// An empty name names no file: said so, by the argument, rather than "No such file or
// directory" for a name nobody sees.
TEST_F(PackerFiles, AnEmptyNameIsRefusedByItsArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string program;
    std::string message;
  };
  const std::string textFont = INTRO_TEXT_FONT_PATH;
  const std::vector<Case> cases = {
      {{RealFont, RealLogo, ""},
       ASSET_PACKER_PATH,
       "asset-packer: the third argument, OUT.cpp, is empty: it names no file\n"},
      {{"", RealLogo, path("out.cpp")},
       ASSET_PACKER_PATH,
       "asset-packer: the first argument, FONT.txt, is empty: it names no file\n"},
      {{RealFont, "", path("out.cpp")},
       ASSET_PACKER_PATH,
       "asset-packer: the second argument, LOGO.png, is empty: it names no file\n"},
      {{textFont, ""},
       TEXT_FONT_PACKER_PATH,
       "text-font-packer: the second argument, OUT.cpp, is empty: it names no file\n"},
      {{"", path("out.cpp")},
       TEXT_FONT_PACKER_PATH,
       "text-font-packer: the first argument, TEXT_FONT.txt, is empty: it names no file\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = runPacker(c.args, root_ / "stderr.txt", std::nullopt, c.program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.message);
    // No case creates a file beforehand, so an empty folder shows that the refusal came before any
    // output was opened.
    EXPECT_TRUE(names().empty());
  }
}

// Both packers write through a link: the file it leads to is replaced, the link stays a link,
// also when it leads to a file not yet there, or through another link.
TEST_F(PackerFiles, WritesThroughASymbolicLink) {
  const std::string textFont = INTRO_TEXT_FONT_PATH;
  fs::create_directory(path("real"));
  writeFile(path("real/out.cpp"), "old");
  // A relative target is resolved from the folder of the link, not from the folder the packer runs
  // in. The first two links test that, and the third has an absolute target.
  fs::create_symlink("real/out.cpp", path("link.cpp"));
  fs::create_symlink("link.cpp", path("chain.cpp"));
  fs::create_symlink(path("real/new.cpp"), path("dangling.cpp"));
  const std::string block = packer::blockAsCpp(resources::builtinResourceBlock());
  for (const char* link : {"link.cpp", "chain.cpp", "dangling.cpp"}) {
    const Outcome run = runPacker({RealFont, RealLogo, path(link)}, root_ / "stderr.txt");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(path(link))) << link;
  }
  EXPECT_EQ(readFile(path("real/out.cpp")), block);
  EXPECT_EQ(readFile(path("real/new.cpp")), block);
  // Run after the block is in place, so the packer replaces an existing file with different
  // contents, and the text found afterwards must be the new one.
  const Outcome text = runPacker({textFont, path("link.cpp")}, root_ / "stderr.txt", std::nullopt,
                                 TEXT_FONT_PACKER_PATH);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(fs::is_symlink(path("link.cpp")));
  EXPECT_NE(readFile(path("real/out.cpp")).find("Generated by text-font-packer"),
            std::string::npos);
  EXPECT_EQ(names(), (std::set<std::string>{"real", "link.cpp", "chain.cpp", "dangling.cpp"}));
}

// A font file's bytes reach the terminal only escaped: a header that sets the terminal's title
// and clears it shows as text.
TEST(TextFontPackerMessages, ShowControlBytesEscaped) {
  // Returns the message as a string, so the escaped form can be compared exactly. In the expected
  // texts the doubled backslash stands for a visible backslash, while the sources hold the real
  // control byte.
  auto fault = [](const std::string& source) {
    try {
      packer::parseTextFont(source, "text_font.txt");
    } catch (const packer::PackError& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(fault("\x1B]0;pwned\x07\x1B[2J\n"),
            "text_font.txt:1: expected \"glyph CODE CHAR\", found \"\\x1B]0;pwned\\x07\\x1B[2J\"");
  EXPECT_EQ(fault("glyph 32 \x1B[2J\n"), "text_font.txt:1: glyph 32 is labelled '\\x1B[2J'");
  EXPECT_EQ(fault("glyph \x1B[2J\n"), "text_font.txt:1: glyph code \"\\x1B[2J\" is not a number");
  // Seven good pixels put the control byte in column 7, so this reaches the pixel message. The
  // cases above cover the bad header, the bad label and the bad code.
  EXPECT_EQ(fault("glyph 32 \n.......\x1B\n")
                .rfind("text_font.txt:2: glyph 32 (' '), row 0, column 7: '\\x1B' is neither", 0),
            0U);
}

}  // namespace
