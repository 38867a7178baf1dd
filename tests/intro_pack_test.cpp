// Tests of the intro pack: the built-in content packed and played, hand-made hostile packs
// refused at the section and byte of their fault, a small pack of its own played, and the
// loader that reads a pack from a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "display/pack_file/pack_file.hpp"
#include "intro_run.hpp"
#include "resources/crc32.hpp"
#include "resources/intro_pack.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"
#include "sample_packs.hpp"
#include "vga/refresh_digest.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Packs taken apart and put together by hand ------------------------------------------------

struct RawSection {
  // Four characters; the offsets below count on a section header of 4 tag bytes and 4 length
  // bytes.
  std::string tag;
  Bytes data;
  std::optional<std::uint32_t> length;  // the length field, when it is to lie
};

// A pack in editable pieces. A test splits a good pack, changes some pieces and joins them again;
// the optional fields let a header field disagree with what really follows it. Offsets are worked
// out from the present data sizes, so they have to be asked for after the edits that move things.
struct RawPack {
  std::uint16_t version = 1;
  std::optional<std::uint16_t> count;  // the section count field, when it is to lie
  std::vector<RawSection> sections;
  Bytes trailing;
  bool fixChecksum = true;
  std::uint32_t checksum = 0;  // kept when fixChecksum is false

  // Gives the first section with the tag, for editing in place. A misspelt tag throws rather than
  // letting a test change nothing. The reference ends when sections are added or removed.
  Bytes& at(std::string_view tag) {
    for (RawSection& s : sections) {
      if (s.tag == tag) return s.data;
    }
    throw std::logic_error("no section " + std::string(tag));
  }
  // Where the section's tag is in the file.
  std::size_t headerOffset(std::string_view tag) const {
    // The sections start behind the 16-byte header: 8 signature bytes, 2 of version, 2 of section
    // count and 4 of checksum.
    std::size_t offset = 16;
    for (const RawSection& s : sections) {
      if (s.tag == tag) return offset;
      // Steps by the real data size and not by the length field, because a false length does not
      // move the bytes in the file.
      offset += 8 + s.data.size();
    }
    throw std::logic_error("no section " + std::string(tag));
  }
  std::size_t dataOffset(std::string_view tag) const { return headerOffset(tag) + 8; }
};

// Numbers in a pack are stored with the low byte first.
void putU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads four bytes without a bounds check, so the caller must know that they are there. The bytes
// are widened before the shift because shifting a promoted int by 24 could reach its sign bit.
std::uint32_t getU32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Writes the pieces exactly as they stand, false fields included, and fills in the checksum last
// because it depends on everything behind the header.
Bytes join(const RawPack& p) {
  Bytes out = {'I', 'N', 'T', 'R', 'O', 'P', 'A', 'K'};
  putU16(out, p.version);
  putU16(out, p.count.value_or(static_cast<std::uint16_t>(p.sections.size())));
  // Holds the place of the checksum at bytes 12 to 15 until the sections are written.
  putU32(out, 0);
  for (const RawSection& s : p.sections) {
    out.insert(out.end(), s.tag.begin(), s.tag.end());
    putU32(out, s.length.value_or(static_cast<std::uint32_t>(s.data.size())));
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  out.insert(out.end(), p.trailing.begin(), p.trailing.end());
  // The sum covers the sections and any trailing bytes but not the header. Recomputing it gives an
  // edited pack a matching checksum, so that the reader can refuse it for the edit itself and not
  // for the sum.
  const std::uint32_t checksum =
      p.fixChecksum ? resources::crc32(std::span(out).subspan(16)) : p.checksum;
  for (int k = 0; k < 4; ++k) out[12 + k] = static_cast<std::uint8_t>(checksum >> (8 * k));
  return out;
}

// A well-formed pack's sections.
RawPack split(const Bytes& pack) {
  // Follows the length fields without checking them, hence only for good packs. Version, count and
  // fixChecksum keep their defaults, so join() computes the checksum afresh; the stored one is
  // remembered for a case that wants it to be stale.
  RawPack p;
  p.checksum = getU32(pack, 12);
  for (std::size_t at = 16; at < pack.size();) {
    const std::uint32_t length = getU32(pack, at + 4);
    p.sections.push_back({std::string(pack.begin() + at, pack.begin() + at + 4),
                          Bytes(pack.begin() + at + 8, pack.begin() + at + 8 + length),
                          std::nullopt});
    at += 8 + length;
  }
  return p;
}

// Built on the first call and shared by the tests afterwards. A test that wants to change it works
// on the copy that split() makes.
const Bytes& builtinPack() {
  static const Bytes pack = resources::writeIntroPack(resources::builtinContent());
  return pack;
}

// The same for content that calls its font its own, which is what puts a FONT section in the pack.
const Bytes& ownFontPack() {
  static const Bytes pack = resources::writeIntroPack(testing_support::builtinWithOwnFont());
  return pack;
}

// Pixel data of a black logo: 102 runs of 256 pixels and one of 138.
Bytes blackLogoData() {
  // A run is the escape byte 0xFE, the pixel value and the count less one, so 255 means 256
  // pixels. 102 * 256 + 138 = 26,250, which is 250 x 105.
  Bytes data;
  for (int i = 0; i < 102; ++i) data.insert(data.end(), {0xFE, 0, 255});
  data.insert(data.end(), {0xFE, 0, 137});
  return data;
}

void setLogoData(RawPack& p, const Bytes& data) {
  Bytes& logo = p.at("LOGO");
  // Keeps the first 776 bytes, which are 8 of picture header and 256 palette entries of 3 bytes,
  // and replaces the pixel data behind them.
  logo.resize(776);
  logo.insert(logo.end(), data.begin(), data.end());
}

// MSGS from whole lines (x, text bytes, 0), with a count of its own if given.
Bytes messages(const std::vector<Bytes>& lines, std::optional<std::uint8_t> count = {}) {
  // The count byte comes first and the lines follow with nothing between them. Terminators are not
  // added, so a line can be given without one.
  Bytes data = {count.value_or(static_cast<std::uint8_t>(lines.size()))};
  for (const Bytes& line : lines) data.insert(data.end(), line.begin(), line.end());
  return data;
}

// The bytes of the text alone, with no terminating 0.
Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

std::string describe(const resources::PackReading& r) {
  return r.content ? std::string("accepted") : r.fault.describe();
}

// --- The built-in content as a pack ------------------------------------------------------------

TEST(PackChecksum, IsTheCrc32OfPngAndZlib) {
  // The customary check input for a CRC, with its well-known result for this variant.
  EXPECT_EQ(resources::crc32(text("123456789")), 0xCBF43926u);
  EXPECT_EQ(resources::crc32({}), 0u);
}

TEST(BuiltinPack, ReadsBackAsTheBuiltinContentAndWritesTheSameBytes) {
  // Content with and without a font of its own, so that both forms of the pack make the round
  // trip.
  for (const resources::Content& content :
       {resources::builtinContent(), testing_support::builtinWithOwnFont()}) {
    const Bytes pack = resources::writeIntroPack(content);
    const resources::PackReading r = resources::readIntroPack(pack);
    ASSERT_TRUE(r.content) << r.fault.describe();
    EXPECT_TRUE(*r.content == content);
    // Writing what was read must give the same bytes again, so nothing in a pack depends on where
    // its content came from.
    EXPECT_EQ(resources::writeIntroPack(*r.content), pack);
  }
  // The built-in font is left out: a pack carries FONT only for a font of its own.
  std::vector<std::string> tags;
  for (const RawSection& s : split(builtinPack()).sections) tags.push_back(s.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"META", "SCRL", "MSGS", "TABL", "LOGO"}));
  // The sum is the header, five section headers and the data of META and SCRL, then MSGS as a
  // count byte and the lines, TABL as a count byte and 27 entries, and LOGO as the part of the
  // resource block behind the font.
  EXPECT_EQ(builtinPack().size(),
            16u + 5 * 8 + 2 + 7 + 3 + 723 + (1 + resources::builtinContent().messageLines.size()) +
                (1 + 27) + (resources::builtinResourceBlock().size() - resources::FontBytes));
  EXPECT_EQ(split(ownFontPack()).at("FONT").size(), resources::FontBytes);
}

// Every refresh's mode, pixels and palette, hashed.
std::vector<std::uint64_t> refreshHashes(const resources::Content& content) {
  // A fixed schedule of refresh numbers and keys that makes runs comparable. Escape (0x1B) at
  // refresh 600 brings the run to its end.
  std::vector<vga::ScheduledKey> keys;
  for (const auto& [refresh, key] :
       std::vector<std::pair<std::uint64_t, std::uint8_t>>{{140, '+'},
                                                           {150, '+'},
                                                           {170, ' '},
                                                           {180, '\r'},
                                                           {200, '1'},
                                                           {230, '2'},
                                                           {260, '3'},
                                                           {300, '4'},
                                                           {320, '-'},
                                                           {340, '\r'},
                                                           {380, ' '},
                                                           {600, 0x1B}}) {
    keys.push_back({refresh, key});
  }
  std::vector<std::uint64_t> hashes;
  const testing_support::IntroRun run = testing_support::runIntro(
      keys, 10000, {},
      [&hashes](const platform::Refresh& refresh, auto&) {
        // One number per refresh is kept instead of the whole picture, so a run of hundreds of
        // refreshes compares as a short list.
        hashes.push_back(vga::refreshDigest(refresh));
      },
      content);
  EXPECT_TRUE(run.ended);
  return hashes;
}

TEST(BuiltinPack, PlaysEveryRefreshAsTheIntroWithoutAPack) {
  const std::vector<std::uint64_t> builtin = refreshHashes(resources::builtinContent());
  // Guards the comparison below: two empty or very short runs would be equal without proving
  // anything.
  ASSERT_GT(builtin.size(), 600u);
  // One pack leaves the font out and the other carries it. Neither way may change a single
  // refresh.
  for (const Bytes* pack : {&builtinPack(), &ownFontPack()}) {
    const resources::PackReading r = resources::readIntroPack(*pack);
    ASSERT_TRUE(r.content) << r.fault.describe();
    EXPECT_EQ(refreshHashes(*r.content), builtin);
  }
}

// --- Hostile packs -----------------------------------------------------------------------------

struct Hostile {
  // Also becomes the test's name, so it must be unique and made of letters and digits.
  const char* name;
  // Changes the own-font built-in pack and returns the offset the fault must name.
  std::function<std::size_t(RawPack&)> change;
  std::string section;
  // Only the beginning is compared, so a case can leave off the details at the end of a message.
  std::string problem;                      // how the problem begins
  // For faults of the raw file, such as a cut or a wrong signature, which the pieces of a RawPack
  // cannot express. It runs after the checksum has been written.
  std::function<void(Bytes&)> damage = {};  // done to the joined bytes
};

// GoogleTest finds this by its name and argument type, and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const Hostile& c, std::ostream* os) {
  *os << c.name;
}

class HostilePack : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostilePack, IsRefusedAtItsFault) {
  const Hostile& c = GetParam();
  // Starts from the pack with its own font so that cases can damage the FONT section too. The pack
  // is split anew for each case, so no change carries over to the next.
  RawPack p = split(ownFontPack());
  // The change must come before the join, while the offset it returns already refers to the joined
  // file.
  const std::size_t offset = c.change(p);
  Bytes bytes = join(p);
  if (c.damage) c.damage(bytes);
  const resources::PackReading r = resources::readIntroPack(bytes);
  ASSERT_FALSE(r.content) << "accepted";
  EXPECT_EQ(r.fault.section, c.section) << r.fault.describe();
  EXPECT_EQ(r.fault.offset, offset) << r.fault.describe();
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(r.fault.problem.rfind(c.problem, 0), 0u) << r.fault.describe();
}

// Offsets into the built-in lines.
std::size_t lineStart(std::size_t line) {
  // Counted from the first line, not from the start of the section. Callers add 1 for the count
  // byte that MSGS begins with.
  return resources::builtinContent().lineOffsets[line];
}

// Where a case replaces or resizes a section, the offset is worked out after the edit. Offsets are
// from the start of the file; the plain numbers 8, 10 and 12 are the version, section count and
// checksum fields of the header.
const std::vector<Hostile> HostileCases = {
    // The header and the file.
    {"EmptyFile", [](RawPack&) { return 0; }, "header",
     "the file ends after 0 bytes, inside the 16-byte header", [](Bytes& b) { b.clear(); }},
    {"CutInTheHeader", [](RawPack&) { return 11; }, "header", "the file ends after 11 bytes",
     [](Bytes& b) { b.resize(11); }},
    {"NotAPack", [](RawPack&) { return 0; }, "header",
     "not an intro pack: it does not begin with \"INTROPAK\"", [](Bytes& b) { b[4] = 'A'; }},
    {"NewerVersion",
     [](RawPack& p) {
       p.version = 2;
       return 8;
     },
     "header", "made for pack version 2; this program reads version 1"},
    {"VersionZero",
     [](RawPack& p) {
       p.version = 0;
       return 8;
     },
     "header", "pack version 0 does not exist"},
    {"SevenSections",
     [](RawPack& p) {
       p.count = 7;
       return 10;
     },
     "header", "7 sections"},
    {"FourSections",
     [](RawPack& p) {
       p.count = 4;
       return 10;
     },
     "header", "4 sections"},
    {"BadChecksum",
     [](RawPack& p) {
       // Flips one bit and keeps the old checksum. The fault is placed at the checksum field,
       // since the sum cannot tell which byte changed.
       p.at("SCRL")[30] ^= 0x01;
       p.fixChecksum = false;
       return 12;
     },
     "header", "the checksum says"},
    {"OverTheSizeCap", [](RawPack&) { return resources::MaxPackBytes; }, "header",
     "the file is 1,048,577 bytes; a pack has at most 1,048,576",
     [](Bytes& b) { b.resize(resources::MaxPackBytes + 1); }},
    // The sections' order and lengths.
    {"BytesAfterTheLastSection",
     [](RawPack& p) {
       // The extra byte is included in the new checksum, so only its place behind the last section
       // is wrong.
       p.trailing = {0};
       return p.dataOffset("FONT") + p.at("FONT").size();
     },
     "FONT", "1 byte after the last section"},
    {"LengthPastTheEnd",
     [](RawPack& p) {
       // LOGO's data, the 8-byte header of FONT and FONT's data reach exactly to the end of the
       // file; 9 in place of 8 goes one byte past it. The fault is at the length field, 4 bytes
       // behind the tag.
       p.sections[4].length =
           static_cast<std::uint32_t>(p.at("LOGO").size() + p.at("FONT").size() + 9);
       return p.headerOffset("LOGO") + 4;
     },
     "LOGO", "the section says"},
    {"LengthTooLongForMeta",
     [](RawPack& p) {
       // META swallows the S of the next tag, so the reader finds "CRL" and the first length byte
       // where a tag should be, one byte into the real SCRL header.
       p.sections[0].length = static_cast<std::uint32_t>(p.at("META").size() + 1);
       return p.headerOffset("SCRL") + 1;
     },
     "SCRL", "an unknown section \"CRL\\x"},
    {"UnknownSection",
     [](RawPack& p) {
       p.sections[3].tag = "XTRA";
       return p.headerOffset("XTRA");
     },
     "TABL", "an unknown section \"XTRA\" where TABL belongs"},
    {"RepeatedSection",
     [](RawPack& p) {
       // FONT is dropped to make room, so the count stays at six and the header gives no earlier
       // cause for refusal.
       p.sections.pop_back();
       RawSection second = p.sections[1];
       p.sections.insert(p.sections.begin() + 2, std::move(second));
       // headerOffset("SCRL") would find the first copy. The second lies directly before MSGS, so
       // its header is reached by going back over its data and its 8 header bytes.
       return p.headerOffset("MSGS") - 8 - p.at("SCRL").size();
     },
     "SCRL", "a second SCRL section"},
    {"SectionsOutOfOrder",
     [](RawPack& p) {
       // After the swap TABL stands where MSGS was, and that is the first tag out of place.
       std::swap(p.sections[2], p.sections[3]);
       return p.headerOffset("TABL");
     },
     "TABL", "TABL where MSGS belongs"},
    {"MissingSection",
     [](RawPack& p) {
       // Five sections remain, a number a pack may have, so the missing one shows only when SCRL
       // turns up at byte 16.
       p.sections.erase(p.sections.begin());
       return 16;
     },
     "SCRL", "SCRL where META belongs"},
    // META.
    {"TitleWithAControlCharacter",
     [](RawPack& p) {
       // The length byte is at 0 and the seven title bytes at 1 to 7, which puts the control
       // character at 4. The last 0 is an author of no length.
       p.at("META") = {7, 'H', 'O', 'R', 7, 'Z', 'O', 'N', 0};
       return p.dataOffset("META") + 4;
     },
     "META", "the title: the control character U+0007"},
    {"TitleNotUtf8",
     [](RawPack& p) {
       // 0xC3 opens a two-byte character but "(" cannot continue it. The fault is at the byte that
       // opens the character.
       p.at("META") = {3, 'A', 0xC3, '(', 0};
       return p.dataOffset("META") + 2;
     },
     "META", "the title: a broken UTF-8 character"},
    {"TitleWithAnOverlongCharacter",
     [](RawPack& p) {
       // 0xC0 0xAF would be "/" in two bytes where one is enough. UTF-8 forbids such forms, and
       // 0xC0 can begin no character at all.
       p.at("META") = {2, 0xC0, 0xAF, 0};
       return p.dataOffset("META") + 1;
     },
     "META", "the title: byte 192 is not UTF-8"},
    {"TitleTooLong",
     [](RawPack& p) {
       // One byte over the limit of 64. The length byte gets the blame, not the first byte too
       // many.
       Bytes meta = {65};
       meta.insert(meta.end(), 65, 'A');
       meta.push_back(0);
       p.at("META") = meta;
       return p.dataOffset("META");
     },
     "META", "the title is 65 bytes, at most 64"},
    {"AuthorWithC1Control",
     [](RawPack& p) {
       // 0xC2 0x85 is well-formed UTF-8 for U+0085, so this is refused as a control character and
       // not as a broken one. Title length, T and author length come first, then V at 3 and the
       // character at 4.
       p.at("META") = {1, 'T', 3, 'V', 0xC2, 0x85};
       return p.dataOffset("META") + 4;
     },
     "META", "the author: the control character U+0085"},
    {"TitleLengthPastTheSection",
     [](RawPack& p) {
       p.at("META")[0] = 200;
       return p.dataOffset("META");
     },
     "META", "the title's length says 200 bytes"},
    // SCRL.
    {"EmptyScrollText",
     [](RawPack& p) {
       p.at("SCRL") = {0};
       return p.dataOffset("SCRL");
     },
     "SCRL", "the scroll text has no character before its terminating 0"},
    {"ScrollTextWithoutTerminator",
     [](RawPack& p) {
       // The offset is the end of the section, where the terminator should have been.
       p.at("SCRL") = text("AB");
       return p.dataOffset("SCRL") + 2;
     },
     "SCRL", "the scroll text does not end with its terminating 0"},
    {"ScrollTextWithAControlCode",
     [](RawPack& p) {
       p.at("SCRL") = {'A', 7, 'B', 0};
       return p.dataOffset("SCRL") + 1;
     },
     "SCRL", "character code 7 has no glyph (the font has 66)"},
    {"ScrollTextSmallLetterBeyondTheFont",
     [](RawPack& p) {
       // A capital or digit takes glyph code - 32, a small letter 32 less again: 200 - 64 = 136,
       // far past the last glyph, 65.
       p.at("SCRL") = {'A', 200, 0};
       return p.dataOffset("SCRL") + 1;
     },
     "SCRL",
     "character code 200 has no glyph (as a small letter it takes glyph 136; the font has 66)"},
    {"ScrollTextWithAnInnerZero",
     [](RawPack& p) {
       p.at("SCRL") = {'A', 0, 'B', 0};
       return p.dataOffset("SCRL") + 1;
     },
     "SCRL", "a 0 inside the text"},
    {"ScrollTextTooLong",
     [](RawPack& p) {
       // The terminator counts towards the limit. The fault is at byte 65,535, the first one over.
       Bytes scroll(65536, 'A');
       scroll.back() = 0;
       p.at("SCRL") = scroll;
       return p.dataOffset("SCRL") + 65535;
     },
     "SCRL", "the scroll text is 65,536 bytes, at most 65,535"},
    {"GlyphIndexBeyondAShorterFont",
     [](RawPack& p) {
       Bytes& font = p.at("FONT");
       // Forty glyphs cover the codes 32 to 71. W is 87 and would need glyph 55, so a text can be
       // at fault because of a font that is itself well formed.
       font[8] = 40;  // space to "G"
       // A font is 9 header bytes and 285 bytes per glyph (15 x 19 pixels, one byte each).
       // Trimming it to match the new count keeps the font's length right.
       font.resize(9 + 40 * 285);
       return p.dataOffset("SCRL") + 22;  // the "W" of WELCOME
     },
     "SCRL", "character code 87 'W' has no glyph (the font has 40)"},
    // FONT.
    {"ZeroGlyphs",
     [](RawPack& p) {
       Bytes& font = p.at("FONT");
       font[8] = 0;
       // Cut to the bare header, so that the length agrees with a count of 0 and only the count is
       // left to refuse.
       font.resize(9);
       return p.dataOffset("FONT") + 8;
     },
     "FONT", "0 glyphs; a font has 1 to 66"},
    {"SixtySevenGlyphs",
     [](RawPack& p) {
       p.at("FONT")[8] = 67;
       return p.dataOffset("FONT") + 8;
     },
     "FONT", "67 glyphs"},
    {"WiderGlyphs",
     [](RawPack& p) {
       p.at("FONT")[6] = 16;
       return p.dataOffset("FONT") + 6;
     },
     "FONT", "glyphs of 16 x 19 pixels; a pack's font has glyphs of 15 x 19"},
    {"FontSignature",
     [](RawPack& p) {
       p.at("FONT")[0] = 'X';
       return p.dataOffset("FONT");
     },
     "FONT", "the font does not begin with \"VGACHR\""},
    {"FontLongerThanItsGlyphs",
     [](RawPack& p) {
       // 9 + 66 * 285 = 18,819 is FontBytes, so the offset is that of the first byte too many.
       p.at("FONT").push_back(0);
       return p.dataOffset("FONT") + resources::FontBytes;
     },
     "FONT", "the section holds 18,820 bytes; a font of 66 glyphs takes 18,819"},
    {"SpaceNotBlank",
     [](RawPack& p) {
       // Glyph 0 starts right behind the 9 header bytes, and each row takes 15 bytes: 9 + 5 * 15 +
       // 3 = 87.
       p.at("FONT")[9 + 5 * 15 + 3] = 2;
       return p.dataOffset("FONT") + 9 + 5 * 15 + 3;
     },
     "FONT", "glyph 0 (space), row 5, column 3: the space must stay blank"},
    {"UsedGlyphWithAShadeOutsideItsBand",
     [](RawPack& p) {
       // A is code 65, so glyph 33, starting at 9 + 33 * 285 = 9,414. Row 5, column 6 adds 81.
       p.at("FONT")[9 + 33 * 285 + 5 * 15 + 6] = 9;
       return p.dataOffset("FONT") + 9 + 33 * 285 + 5 * 15 + 6;
     },
     "FONT", "glyph 33 'A', row 5, column 6: shade 9, glyphs use 1 to 7"},
    {"UsedLetterReachingIntoRowZero",
     [](RawPack& p) {
       p.at("FONT")[9 + 34 * 285 + 2] = 3;
       return p.dataOffset("FONT") + 9 + 34 * 285 + 2;
     },
     "FONT", "glyph 34 'B', row 0, column 2: row 0 must stay blank"},
    {"UsedDigitInTheLastColumn",
     [](RawPack& p) {
       // Column 14 is the last of the 15; the shade 3 is itself allowed, so only the place is at
       // fault.
       p.at("FONT")[9 + 16 * 285 + 8 * 15 + 14] = 3;
       return p.dataOffset("FONT") + 9 + 16 * 285 + 8 * 15 + 14;
     },
     "FONT", "glyph 16 '0', row 8, column 14: letters and digits keep to columns 0 to 13"},
    {"UsedGlyphBlank",
     [](RawPack& p) {
       Bytes& font = p.at("FONT");
       // Clears the 285 bytes of glyph 33 and no others. A blank glyph has no single wrong pixel,
       // so the fault is at its first byte.
       std::fill(font.begin() + 9 + 33 * 285, font.begin() + 9 + 34 * 285, std::uint8_t{0});
       return p.dataOffset("FONT") + 9 + 33 * 285;
     },
     "FONT", "glyph 33 'A' is blank, but the texts use it"},
    // MSGS.
    {"LineTooWide",
     [](RawPack& p) {
       // A line's first byte is its x. Moving it to 40 lets 19 characters of 15 pixels end at 325,
       // past the panel's 320.
       p.at("MSGS")[1 + lineStart(8)] = 40;  // "SIR BLOOP @ ARTIST?", 19 characters
       return p.dataOffset("MSGS") + 1 + lineStart(8);
     },
     "MSGS",
     "line 8 is 5 pixels too wide for the panel (x 40 + 19 characters \u00D7 15 = 325 > 320)"},
    {"LineBeginningWithACharacter",
     [](RawPack& p) {
       p.at("MSGS") = messages({{92, 1, 32, 'A', 0}, {92, 'B', 0}});
       p.at("TABL") = {1, 0};
       return p.dataOffset("MSGS") + 1 + 5 + 1;
     },
     "MSGS", "line 1 begins with character code 66 'B', not a colour code"},
    {"EmptyLine",
     [](RawPack& p) {
       p.at("MSGS") = messages({{92, 0}});
       p.at("TABL") = {1, 0};
       return p.dataOffset("MSGS") + 2;
     },
     "MSGS", "line 0 is empty: a line begins with a colour code"},
    {"LineWithAByteWithoutGlyph",
     [](RawPack& p) {
       p.at("MSGS") = messages({{10, 1, 32, 'A', 5, 'B', 0}});
       p.at("TABL") = {1, 0};
       // Behind the count byte and the x come colour code 1, its value 32 and A, so the byte 5 is
       // at index 5 of the section.
       return p.dataOffset("MSGS") + 1 + 4;
     },
     "MSGS", "line 0: character code 5 has no glyph (the font has 66)"},
    {"LineWithACodeBeyondTheFont",
     [](RawPack& p) {
       p.at("MSGS") = messages({{10, 1, 32, 'A', 'b', 0}});
       p.at("TABL") = {1, 0};
       // 98 - 32 = 66 is one past the last glyph: in a message line the code is not taken as a
       // small letter.
       return p.dataOffset("MSGS") + 1 + 4;
     },
     "MSGS", "line 0: character code 98 'b' has no glyph (the font has 66)"},
    {"LineWithoutTerminator",
     [](RawPack& p) {
       p.at("MSGS") = messages({{10, 1, 32, 'A'}});
       p.at("TABL") = {1, 0};
       // The fault is at the line's start, because the terminator has no place of its own.
       return p.dataOffset("MSGS") + 1;
     },
     "MSGS", "line 0 runs to the end of the section without its terminating 0"},
    {"ColourCodeWithoutValue",
     [](RawPack& p) {
       p.at("MSGS") = messages({{10, 1}});
       p.at("TABL") = {1, 0};
       // The offset is that of the colour code, which is the last byte of the section.
       return p.dataOffset("MSGS") + 2;
     },
     "MSGS", "line 0: a colour code without its value"},
    {"NoLines",
     [](RawPack& p) {
       p.at("MSGS") = {0};
       return p.dataOffset("MSGS");
     },
     "MSGS", "no message lines"},
    {"FewerLinesThanCounted",
     [](RawPack& p) {
       p.at("MSGS") = messages({{92, 1, 32, 'A', 0}, {92, 1, 32, 'B', 0}}, 3);
       // Two lines of five bytes follow the count, so the third would have to begin at 11, the end
       // of the section.
       return p.dataOffset("MSGS") + 1 + 10;
     },
     "MSGS", "the section ends after 2 of its 3 lines"},
    {"BytesAfterTheLastLine",
     [](RawPack& p) {
       // The count says one line, so the single byte 7 behind it belongs to nothing.
       p.at("MSGS") = messages({{92, 1, 32, 'A', 0}, {7}}, 1);
       p.at("TABL") = {1, 0};
       return p.dataOffset("MSGS") + 1 + 5;
     },
     "MSGS", "1 byte after the last line"},
    // TABL.
    {"EntryPastTheLines",
     [](RawPack& p) {
       // Entry 26 is the last of the 27, behind the count byte. 22 is the smallest line number
       // that does not exist.
       p.at("TABL")[1 + 26] = 22;
       return p.dataOffset("TABL") + 1 + 26;
     },
     "TABL", "entry 26 shows line 22, but the lines are 0 to 21"},
    {"NoEntries",
     [](RawPack& p) {
       p.at("TABL") = {0};
       return p.dataOffset("TABL");
     },
     "TABL", "no table entries"},
    {"EntryCountDisagrees",
     [](RawPack& p) {
       p.at("TABL") = {5, 0, 1};
       return p.dataOffset("TABL");
     },
     "TABL", "5 entries, but the section holds 2 after the count"},
    // LOGO.
    {"OverlongRun",
     [](RawPack& p) {
       Bytes data = blackLogoData();
       // The last run starts at pixel 26,112 with 138 still to fill. A stored 138 means 139
       // pixels, one too many, and the fault is at the start of that run.
       data.back() = 138;
       setLogoData(p, data);
       return p.dataOffset("LOGO") + 776 + 102 * 3;
     },
     "LOGO",
     "a run of 139 pixels from pixel 26112 (column 112, row 104) goes 1 pixel past the logo's "
     "last"},
    {"RunCutOffByTheEnd",
     [](RawPack& p) {
       Bytes data = blackLogoData();
       // Takes away the count byte of the last run but leaves its escape and value.
       data.pop_back();
       setLogoData(p, data);
       return p.dataOffset("LOGO") + 776 + 102 * 3;
     },
     "LOGO", "the data ends inside a run"},
    {"RunOfCountZero",
     [](RawPack& p) {
       Bytes data = blackLogoData();
       data[2] = 0;
       setLogoData(p, data);
       return p.dataOffset("LOGO") + 776 + 2;
     },
     "LOGO", "a run with count 0"},
    {"PixelDataEndsEarly",
     [](RawPack& p) {
       Bytes data = blackLogoData();
       // Removes the last run whole, so the data ends cleanly between runs but 138 pixels short.
       data.resize(data.size() - 3);
       setLogoData(p, data);
       return p.dataOffset("LOGO") + 776 + 102 * 3;
     },
     "LOGO", "the pixel data ends after 26,112 of the logo's 26,250 pixels"},
    {"BytesAfterTheLastPixel",
     [](RawPack& p) {
       Bytes data = blackLogoData();
       data.push_back(0);
       setLogoData(p, data);
       return p.dataOffset("LOGO") + 776 + 103 * 3;
     },
     "LOGO", "1 byte after the logo's last pixel"},
    {"PixelOutsideTheRamp",
     [](RawPack& p) {
       Bytes data = blackLogoData();
       // The last run now covers 137 pixels and leaves pixel 26,249 to the byte added next, which
       // stands for one pixel by itself.
       data.back() = 136;
       data.push_back(7);
       setLogoData(p, data);
       return p.dataOffset("LOGO") + 776 + 103 * 3;
     },
     "LOGO", "pixel 26249 (column 249, row 104) has value 7; a logo uses 0 and 144 to 205"},
    {"RunOutsideTheRamp",
     [](RawPack& p) {
       Bytes data = blackLogoData();
       // The value byte of the sixth run. Five runs before it make 5 * 256 = 1,280 pixels, and 206
       // is one above the highest value allowed.
       data[3 * 5 + 1] = 206;
       setLogoData(p, data);
       return p.dataOffset("LOGO") + 776 + 3 * 5 + 1;
     },
     "LOGO", "the run from pixel 1280 (column 30, row 5) has value 206"},
    {"PaletteComponentAbove63",
     [](RawPack& p) {
       // The palette starts at byte 8 with three bytes per entry. Its components are 6-bit VGA
       // values, so 64 is the first that does not fit.
       p.at("LOGO")[8 + 150 * 3 + 1] = 64;
       return p.dataOffset("LOGO") + 8 + 150 * 3 + 1;
     },
     "LOGO", "palette entry 150: component 64 is more than 63"},
    {"PaletteEntryOutsideTheLogosOwn",
     [](RawPack& p) {
       p.at("LOGO")[8 + 130 * 3 + 2] = 9;
       // The fault is at the start of the entry, although only its third component was changed,
       // since the entry is compared as a whole.
       return p.dataOffset("LOGO") + 8 + 130 * 3;
     },
     "LOGO", "palette entry 130 is (0, 0, 9), the built-in palette's (0, 0, 0)"},
    {"LogoWider",
     [](RawPack& p) {
       p.at("LOGO")[4] = 251;
       return p.dataOffset("LOGO") + 4;
     },
     "LOGO", "the picture is 251 x 105 pixels; a logo is 250 x 105"},
    {"LogoSignature",
     [](RawPack& p) {
       p.at("LOGO")[1] = 'X';
       return p.dataOffset("LOGO");
     },
     "LOGO", "the picture does not begin with \"KOB\""},
    {"LogoEscape",
     [](RawPack& p) {
       p.at("LOGO")[3] = 0xFF;
       return p.dataOffset("LOGO") + 3;
     },
     "LOGO", "the escape byte is 255"},
    {"LogoShorterThanItsPalette",
     [](RawPack& p) {
       // 100 bytes end inside the palette, which runs to byte 776.
       p.at("LOGO").resize(100);
       return p.dataOffset("LOGO") + 100;
     },
     "LOGO", "the picture ends after 100 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Packs, HostilePack, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostilePacks, CutAnywhereIsRefusedInTheSectionItEndsIn) {
  for (const Bytes* pack : {&builtinPack(), &ownFontPack()}) {
    const RawPack p = split(*pack);
    // Tries every length from an empty file to one byte short. The shortened data no longer fits
    // its stored checksum either, but behind the header the fault wanted is the section where the
    // file breaks off.
    for (std::size_t cut = 0; cut < pack->size(); ++cut) {
      const resources::PackReading r = resources::readIntroPack(std::span(*pack).first(cut));
      ASSERT_FALSE(r.content) << cut;
      std::string section = "header";
      std::size_t header = 0;
      for (const RawSection& s : p.sections) {
        // The last section whose tag starts at or before the cut is the one it ends in. A cut
        // exactly between two sections therefore counts for the next one.
        if (cut >= p.headerOffset(s.tag)) {
          section = s.tag;
          header = p.headerOffset(s.tag);
        }
      }
      ASSERT_EQ(r.fault.section, section) << cut << ": " << r.fault.describe();
      if (section == "header") {
        ASSERT_EQ(r.fault.offset, cut) << r.fault.describe();
      } else {
        // Where the tag and length should be, or the length that runs past the end.
        ASSERT_EQ(r.fault.offset, cut < header + 8 ? header : header + 4)
            << cut << ": " << r.fault.describe();
      }
    }
  }
}

TEST(HostilePacks, RulesHoldOnlyForTheGlyphsTheTextsUse) {
  RawPack p = split(ownFontPack());
  // Glyph 3 gets two faults, a shade out of range and a pixel in row 0. Both must pass as long as
  // no text uses the character.
  p.at("FONT")[9 + ('#' - 32) * 285 + 5 * 15 + 6] = 9;  // no text draws "#"
  p.at("FONT")[9 + ('#' - 32) * 285 + 2] = 3;
  EXPECT_EQ(describe(resources::readIntroPack(join(p))), "accepted");
  // Now the scroll text draws it. SCRL grows by a byte and moves FONT along, so the offset below
  // is asked for afterwards. The pixel in row 0 is reported because it comes before the one in row
  // 5.
  p.at("SCRL").insert(p.at("SCRL").begin() + 25, '#');
  EXPECT_EQ(describe(resources::readIntroPack(join(p))),
            "FONT, byte " + std::to_string(p.dataOffset("FONT") + 9 + 3 * 285 + 2) +
                ": glyph 3 '#', row 0, column 2: row 0 must stay blank (the message panel never "
                "shows it)");
}

TEST(HostilePacks, TheFaultsDescriptionNamesSectionAndByte) {
  RawPack p = split(builtinPack());
  // The same edit as in the LineTooWide case, here to pin down the whole sentence that a user gets
  // to read.
  p.at("MSGS")[1 + lineStart(8)] = 40;
  EXPECT_EQ(describe(resources::readIntroPack(join(p))),
            "MSGS, byte " + std::to_string(p.dataOffset("MSGS") + 1 + lineStart(8)) +
                ": line 8 is 5 pixels too wide for the panel (x 40 + 19 characters \u00D7 15 = 325 "
                "> 320)");
}

// --- Contents made some other way --------------------------------------------------------------

TEST(CheckContent, CountsOffsetsFromTheSectionsDataAndTheWriterRefusesWhatItRefuses) {
  resources::Content c = resources::builtinContent();
  // No fault comes back as an empty optional, which is false.
  EXPECT_FALSE(resources::checkContent(c));
  c.messageLines[lineStart(8)] = 40;
  const std::optional<resources::PackFault> f = resources::checkContent(c);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->section, "MSGS");
  // The content's lines have no count byte, but the offset counts as in a written section, where
  // one stands before them. It is counted from the section's data because there is no file yet.
  EXPECT_EQ(f->offset, 1 + lineStart(8));
  EXPECT_THROW(resources::writeIntroPack(c), std::invalid_argument);

  struct Case {
    const char* name;
    // Edits a fresh copy of the built-in content, so the cases do not build on each other.
    std::function<void(resources::Content&)> change;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"title of 300 bytes", [](auto& c) { c.title.assign(300, 'A'); },
       "META, byte 0: the title is 300 bytes, at most 64"},
      {"a built-in font changed without being called its own",
       [](auto& c) { c.resourceBlock[9 + 40 * 285] = 1; },
       "FONT, byte 11409: the font is not the built-in one, but the content does not call it "
       "its own"},
      {"an own font with bytes behind its last glyph",
       [](auto& c) {
         c.ownFont = true;
         // Sixty glyphs end at 9 + 60 * 285 = 17,109. The rest of the font's space is cleared and
         // then one byte at 17,200 is set, so that it alone is at fault.
         c.resourceBlock[8] = 60;
         std::fill(c.resourceBlock.begin() + 9 + 60 * 285,
                   c.resourceBlock.begin() + resources::FontBytes, std::uint8_t{0});
         c.resourceBlock[17200] = 1;
       },
       "FONT, byte 17200: a byte behind the font's last glyph is not 0"},
      {"line offsets that do not match the lines", [](auto& c) { c.lineOffsets[3] += 1; },
       "MSGS, byte 1: the line offsets do not match the lines"},
      {"256 table entries", [](auto& c) { c.messageTable.assign(256, 0); },
       "TABL, byte 0: 256 table entries; a pack has 1 to 255"},
      {"no lines",
       [](auto& c) {
         // Lines and offsets are emptied together, so that they still match and only the lack of
         // lines is left.
         c.lineOffsets.clear();
         c.messageLines.clear();
       },
       "MSGS, byte 0: 0 message lines; a pack has 1 to 255"},
      {"a block without its picture", [](auto& c) { c.resourceBlock.resize(resources::FontBytes); },
       "LOGO, byte 0: the picture ends after 0 bytes"},
      {"a block cut inside the font", [](auto& c) { c.resourceBlock.resize(100); },
       "FONT, byte 100: the resource block ends inside the font"},
  };
  for (const Case& k : cases) {
    resources::Content changed = resources::builtinContent();
    k.change(changed);
    const std::optional<resources::PackFault> fault = resources::checkContent(changed);
    ASSERT_TRUE(fault) << k.name;
    EXPECT_EQ(fault->describe().rfind(k.fault, 0), 0u) << k.name << "\n" << fault->describe();
  }
}

// --- A small pack of its own -------------------------------------------------------------------

TEST(SmallPack, PlaysItsOwnFontLinesAndLogoAndWrapsAfterItsLastEntry) {
  const resources::Content small = testing_support::smallContent();
  ASSERT_FALSE(resources::checkContent(small)) << resources::checkContent(small)->describe();
  const Bytes pack = resources::writeIntroPack(small);
  const resources::PackReading r = resources::readIntroPack(pack);
  ASSERT_TRUE(r.content) << r.fault.describe();
  // The run below uses the content that was read back, so it must be the same as the one written.
  ASSERT_TRUE(*r.content == small);

  // Enter every few frames brings the lines on quickly: more than one round of the table.
  std::vector<vga::ScheduledKey> keys;
  // Presses Enter at 140, 200 and so on up to 1,340, which makes 21 presses for a table of four
  // entries.
  for (std::uint64_t refresh = 140; refresh < 1400; refresh += 60) keys.push_back({refresh, '\r'});
  keys.push_back({1400, ' '});
  keys.push_back({1500, 0x1B});
  std::vector<std::uint8_t> entries;
  bool logoShown = false;
  const std::vector<std::uint8_t> logo = testing_support::smallLogoPixels();
  const testing_support::IntroRun run = testing_support::runIntro(
      keys, 10000,
      [&](const frame::IntroState& s, display::HeadlessDisplay& display) {
        // Called again and again while an entry stays up, so an entry is noted only when it
        // differs from the last one noted.
        if (entries.empty() || entries.back() != s.panel.lineIndex()) {
          entries.push_back(s.panel.lineIndex());
        }
        if (!logoShown) {
          // The logo's rows below the panel, drawn once at start-up.
          constexpr std::size_t LogoRow = 80;
          const std::uint8_t* row =
              display.videoMemory().data() +
              resources::screenOffset(resources::LogoTop + LogoRow, resources::LogoLeft);
          // Stays true once the row has been found and is not looked for again. One row of the
          // logo, compared pixel for pixel in video memory, is enough to tell it from the built-in
          // one.
          logoShown = std::equal(row, row + resources::LogoWidth,
                                 logo.begin() + LogoRow * resources::LogoWidth);
        }
        // The intro must work with the pack's own shorter font in every state seen here, not with
        // the 66 built-in glyphs.
        EXPECT_EQ(s.font.metrics().count, 59);
      },
      {}, *r.content);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  // Escape comes at refresh 1,500, and the intro takes 64 more to end.
  EXPECT_EQ(run.refreshes, 1500u + 64);
  EXPECT_TRUE(logoShown);
  ASSERT_GE(entries.size(), 6u);
  // At least six entries are known to be there, so the order 0, 1, 2, 3, 0, 1 is checked past the
  // wrap, with none skipped.
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i], i % 4) << i;
}

// --- The loader ----------------------------------------------------------------------------------

class PackFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs that run at the same time out of each other's folder.
    folder_ =
        std::filesystem::temp_directory_path() / ("intro-pack-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  // Runs after each test, also after a failed one, so the huge file does not stay behind.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string write(const std::string& name, const Bytes& bytes) {
    const std::string path = (folder_ / name).string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Turns the outcome into text that can be compared. Only PackFileError is caught; another
  // exception would fail the test.
  static std::string loadError(const std::string& path) {
    try {
      display::loadPackFile(path);
    } catch (const display::PackFileError& e) {
      return e.what();
    }
    return "loaded";
  }

  std::filesystem::path folder_;
};

TEST_F(PackFile, LoadsAPackAndNamesTheFileInEveryRefusal) {
  const std::string good =
      write("small.intropack", resources::writeIntroPack(testing_support::smallContent()));
  EXPECT_TRUE(display::loadPackFile(good) == testing_support::smallContent());

  RawPack p = split(builtinPack());
  // The byte behind the count is entry 0. join() renews the checksum, so the refusal is about the
  // entry.
  p.at("TABL")[1] = 22;
  const std::string bad = write("bad.intropack", join(p));
  EXPECT_EQ(loadError(bad), "the pack " + bad + " is refused: TABL, byte " +
                                std::to_string(p.dataOffset("TABL") + 1) +
                                ": entry 0 shows line 22, but the lines are 0 to 21");

  // Never created, so opening it fails with the system's own message.
  const std::string missing = (folder_ / "missing.intropack").string();
  EXPECT_EQ(loadError(missing), "cannot open the pack " + missing + ": No such file or directory");
  EXPECT_EQ(loadError(folder_.string()),
            "the pack " + folder_.string() + " is a folder, not a file");
}

TEST_F(PackFile, RefusesAFileOverTheCapWithoutReadingIt) {
  // A sparse file of 4 GiB: reading it all would take that much memory and time.
  const std::string huge = (folder_ / "huge.intropack").string();
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Extending the file this way writes no data. The shift is done in off_t because 1 << 32 does
  // not fit a 32-bit int.
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 32), 0);
  ::close(fd);
  // The message gives the exact size, which for a regular file can be known without reading its
  // contents.
  EXPECT_EQ(loadError(huge),
            "the pack " + huge + " is 4,294,967,296 bytes; a pack has at most 1,048,576");
  // Not a regular file: read up to the cap and one byte more, then refused.
  EXPECT_EQ(loadError("/dev/zero"),
            "the pack /dev/zero is more than 1,048,576 bytes; a pack has at most 1,048,576");
}

}  // namespace
