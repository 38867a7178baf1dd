// Tests of the pack maker from sources in memory (tools/intro-pack/pack_maker.hpp), the one that
// intro-pack's folder and the page's maker share: the folder's pack from the same sources, and
// each source's faults with their place apart from their words.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logo_png.hpp"
#include "pack_folder.hpp"
#include "pack_maker.hpp"
#include "resources/content.hpp"
#include "resources/intro_pack.hpp"
#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

// INTRO_EXAMPLES_DIR has to be defined by the build as a string. The tests append a folder name
// such as "ember" to it.
const std::string Examples = INTRO_EXAMPLES_DIR;

// pack.txt's value for `key`, as the folder's reader takes it.
std::string packLine(const std::string& packText, const std::string& key) {
  // The newline in front ties the key to the start of a line, so "title" is not found inside a
  // line such as "subtitle:". It also means a key on the very first line is found only if the
  // caller has put a newline before the text.
  const std::size_t at = packText.find("\n" + key + ":");
  if (at == std::string::npos) return "";
  // The 2 steps over the newline and the colon: "title" found at 0 gives 0 + 5 + 2 = 7, the first
  // character of the value. A space after the colon stays in the value.
  const std::size_t from = at + key.size() + 2;
  // On a last line without a newline find gives npos, and the huge count left after subtracting
  // makes substr run to the end of the text.
  return packText.substr(from, packText.find('\n', from) - from);
}

// A folder's files as the page hands them over: texts, and the logo as decoded pixels.
intropack::PackSources sourcesOf(const fs::path& folder) {
  intropack::PackSources sources;
  // The added newline lets packLine find a key on the file's first line.
  const std::string pack = "\n" + readFile(folder / "pack.txt");
  sources.title = packLine(pack, "title");
  sources.author = packLine(pack, "author");
  sources.scroll = readFile(folder / "scroll.txt");
  sources.messages = readFile(folder / "messages.txt");
  // A folder without font.txt leaves the font as PackSources starts it.
  if (fs::exists(folder / "font.txt")) sources.font = readFile(folder / "font.txt");
  sources.logo = intropack::readLogoPng((folder / "logo.png").string());
  return sources;
}

// Reports the first fault as a non-fatal failure and hands back an empty MadeContent, so a
// caller's comparisons still run and no empty optional is read.
intropack::MadeContent made(const intropack::PackSources& sources) {
  intropack::PackMaking making = intropack::makePack(sources);
  if (!making.faults.empty()) ADD_FAILURE() << making.faults.front().what();
  return making.made.value_or(intropack::MadeContent{});
}

// The parameter is the name of a folder under Examples.
class FromMemory : public ::testing::TestWithParam<std::string> {};

TEST_P(FromMemory, MakesTheFoldersPack) {
  const fs::path folder = Examples + "/" + GetParam();
  // The two ways to the same pack: makeContent reads the folder itself, while sourcesOf only
  // gathers its files for makePack.
  const intropack::MadeContent fromFolder = intropack::makeContent(folder.string());
  const intropack::MadeContent fromMemory = made(sourcesOf(folder));
  EXPECT_TRUE(fromMemory.content == fromFolder.content);
  EXPECT_EQ(resources::writeIntroPack(fromMemory.content),
            resources::writeIntroPack(fromFolder.content));
  EXPECT_EQ(fromMemory.logoColours, fromFolder.logoColours);
  // The notes are the folder's, naming the files by their own names.
  ASSERT_EQ(fromMemory.notes.size(), fromFolder.notes.size());
  for (std::size_t i = 0; i < fromMemory.notes.size(); ++i) {
    // The sizes were asserted equal above, so the index is valid in both lists. Only the folder's
    // notes carry the path in front.
    EXPECT_EQ(folder.string() + "/" + fromMemory.notes[i], fromFolder.notes[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(IntroPack, FromMemory, ::testing::Values("lowtide", "ember"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so a folder added to the list must be named accordingly.
                           return info.param;
                         });

// The suite name can be shared with the parameterised tests because those run under the prefix
// IntroPack/.
TEST(FromMemory, TheBuiltinSourcesMakeTheBuiltinContentWithEitherLogo) {
  const resources::Content& builtin = resources::builtinContent();
  std::vector<std::string> notes;
  intropack::PackSources sources = intropack::packSources(builtin, notes);
  EXPECT_TRUE(notes.empty());
  // The logo as --unpack writes it, palette entries and palette: they keep their indices.
  ASSERT_TRUE(sources.logo && sources.logo->indexed);
  EXPECT_TRUE(made(sources).content == builtin);
  // With no logo among the sources the maker has to supply the built-in one, so the content must
  // come out equal again.
  sources.logo.reset();
  const intropack::MadeContent withBuiltinLogo = made(sources);
  EXPECT_TRUE(withBuiltinLogo.content == builtin);
  // The counts come from the built-in content, so a change to its texts or logo changes this line
  // too.
  EXPECT_EQ(intropack::describeContent(withBuiltinLogo.content, withBuiltinLogo.logoColours),
            "\"HORIZON\" by VYX: 722 characters of scroll text, 27 messages (22 lines), a logo of "
            "60 colours, the built-in font");
}

// --- Faults, each of its source ---

struct Fault {
  intropack::Source source;
  // Counted from 1; 0 where the fault belongs to the source as a whole, such as a scroll text that
  // is too large.
  std::size_t line;
  // Counted from 1; 0 where no single character is named, such as a message that is too wide.
  std::size_t column;
  // The words alone, without the place that what() puts before them.
  std::string problem;
};

struct FaultCase {
  std::string name;
  // Applied to a fresh set of the built-in sources, so whatever the case leaves alone is without
  // fault.
  std::function<void(intropack::PackSources&)> change;
  // In the order makePack reports them, since the test compares them index by index.
  std::vector<Fault> faults;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FaultCase's namespace.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

using intropack::Source;

// Unindexed pixels of four bytes, every byte 200, so the palette parts stay empty. 20 x 10 gives
// 800 bytes.
intropack::LogoPixels colours(std::size_t width, std::size_t height) {
  return {width, height, false, std::vector<std::uint8_t>(width * height * 4, 200), {}, {}};
}

// The ending for a character with no near match in the font; one that has a near match, like
// U+00C9, gets "the nearest it has" instead.
const std::string NoFont =
    "is not in the font (it has the space and the characters \"!\" to \"`\"; small letters "
    "show as highlighted capitals)";

class SourceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SourceFaults, NameTheSourceThePlaceAndIntroPacksWords) {
  std::vector<std::string> notes;
  intropack::PackSources sources = intropack::packSources(resources::builtinContent(), notes);
  GetParam().change(sources);
  const intropack::PackMaking making = intropack::makePack(sources);
  // One fault in any source is enough for no pack to be made.
  EXPECT_FALSE(making.made);
  // Asserted, not expected, because the loop indexes both lists by the same i.
  ASSERT_EQ(making.faults.size(), GetParam().faults.size());
  for (std::size_t i = 0; i < making.faults.size(); ++i) {
    const intropack::SourceFault& got = making.faults[i];
    const Fault& want = GetParam().faults[i];
    EXPECT_EQ(intropack::sourceName(got.source()), intropack::sourceName(want.source));
    EXPECT_EQ(got.place().line, want.line) << got.what();
    EXPECT_EQ(got.place().column, want.column) << got.what();
    EXPECT_EQ(got.problem(), want.problem);
    // The whole line is intro-pack's: the place, then the words.
    EXPECT_EQ(got.what(), got.place().shown() + ": " + want.problem);
  }
}

// The limits are mostly tried one step past: 65 bytes for 64, 1048577 for 1048576, 251 pixels for
// 250. In the wide message only the text counts, not {red}: 24 characters of 15 pixels are 360, 40
// over 320.
INSTANTIATE_TEST_SUITE_P(
    IntroPack, SourceFaults,
    ::testing::Values(
        FaultCase{"TitleWithATab",
                  [](auto& s) { s.title = "A\tB"; },
                  {{Source::Title, 1, 0, "the title holds a tab (U+0009), a control character"}}},
        FaultCase{"AuthorTooLong",
                  [](auto& s) { s.author = std::string(65, 'X'); },
                  {{Source::Author, 1, 0, "the author is 65 bytes of UTF-8, at most 64"}}},
        FaultCase{
            "TitleNotUtf8",
            [](auto& s) { s.title = "AB\xFF"; },
            {{Source::Title, 1, 3, "the byte \\xFF is not UTF-8 (save the file as UTF-8 text)"}}},
        FaultCase{"ScrollCharacterOutsideTheFont",
                  [](auto& s) { s.scroll = "HELLO\nCAF\xC3\x89"; },
                  {{Source::Scroll, 2, 4,
                    "\"\xC3\x89\" (U+00C9) is not in the font; the nearest it has: \"E\""}}},
        FaultCase{"ScrollControlBytes",
                  [](auto& s) { s.scroll = "A\x1B]0;X\x07"; },
                  {{Source::Scroll, 1, 2, "the control character U+001B " + NoFont}}},
        FaultCase{"ScrollLargerThanAPack",
                  [](auto& s) { s.scroll = std::string((1u << 20) + 1, 'A'); },
                  {{Source::Scroll, 0, 0, "more than 1048576 bytes, more than a pack holds"}}},
        FaultCase{"MessageTooWide",
                  [](auto& s) { s.messages = "{blue}HI\n{red}THIS ONE IS FAR TOO WIDE\n"; },
                  {{Source::Messages, 2, 0,
                    "24 characters take 360 pixels, 40 more than the panel's 320"}}},
        FaultCase{"NoMessages",
                  [](auto& s) { s.messages = "\n\n"; },
                  {{Source::Messages, 0, 0, "no messages; the panel needs one or more"}}},
        FaultCase{"LogoLargerThanTheArea",
                  [](auto& s) { s.logo = colours(300, 120); },
                  {{Source::Logo, 0, 0, "300 x 120 pixels, larger than 250 x 105"}}},
        FaultCase{"LogoPixelsShortOfItsSize",
                  [](auto& s) {
                    s.logo = colours(10, 5);
                    // 10 x 5 pixels need 200 bytes; this leaves 199.
                    s.logo->pixels.pop_back();
                  },
                  {{Source::Logo, 0, 0, "the pixels do not fill its 10 x 5"}}},
        FaultCase{
            "LogoEntryPastThePalette",
            [](auto& s) {
              // Six palette bytes make two colours, entries 0 and 1, so the second pixel's 7
              // points past them.
              s.logo = intropack::LogoPixels{2, 1, true, {0, 7}, {1, 2, 3, 4, 5, 6}, {255, 255}};
            },
            {{Source::Logo, 0, 0, "pixel (1, 0) is palette entry 7, but the palette has 2"}}},
        // A refused font leaves the texts unchecked: they are checked against the font they use.
        FaultCase{"FontCutShortAndTextsUnchecked",
                  [](auto& s) {
                    s.font = "glyph 32\n";
                    // A fault of its own under the built-in font, as an earlier case shows, yet
                    // only the font's fault is expected here.
                    s.scroll = "\xC3\x89";
                  },
                  {{Source::Font, 1, 0, "glyph 32 (space): the file ends after 0 of its 19 rows"}}},
        FaultCase{"EachSourceItsOwnFirstFault",
                  [](auto& s) {
                    s.title = "\x01";
                    s.scroll = "\nA\xC3\xA9";
                    // Both lines are wrong, but only the first is expected: each source reports
                    // one fault.
                    s.messages = "{purple}X\n{purple}Y\n";
                    s.logo = colours(251, 1);
                  },
                  {{Source::Title, 1, 0,
                    "the title holds the control character U+0001, a control character"},
                   {Source::Scroll, 2, 2,
                    "\"\xC3\xA9\" (U+00E9) is not in the font; the nearest it has: \"e\""},
                   {Source::Messages, 1, 1,
                    "{purple} is no colour; the colours are {blue} {orange} {pink} {red} "
                    "{orange2} {red2} {blue2} {swing-blue} {swing-orange} or {N} for any offset "
                    "from 0 to 255"},
                   {Source::Logo, 0, 0, "251 x 1 pixels, larger than 250 x 105"}}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The folder's faults are the same faults, their places named by the folder's files.
TEST(SourceFaults, TheFoldersFaultsKeepTheirSourceAndPlace) {
  // mkdtemp writes the finished name over the six X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/pack-maker-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  std::vector<std::string> notes;
  for (const packer::FolderFile& f : intropack::folderFiles(resources::builtinContent(), notes)) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // makeContent reads it.
    std::ofstream(folder / f.name, std::ios::binary) << f.contents;
  }
  std::ofstream(folder / "pack.txt") << "# mine\nauthor: ME\ntitle: A\tB\n";
  try {
    intropack::makeContent(folder.string());
    // Reached only if makeContent did not throw.
    ADD_FAILURE() << "accepted";
  } catch (const intropack::SourceFault& fault) {
    EXPECT_EQ(intropack::sourceName(fault.source()), "title");
    EXPECT_EQ(fault.place().file, (folder / "pack.txt").string());
    EXPECT_EQ(fault.place().line, 3U);
    EXPECT_EQ(fault.problem(), "the title holds a tab (U+0009), a control character");
  }
  // The expectations above do not end the test when they fail, so the folder is removed after a
  // mismatch too.
  fs::remove_all(folder);
}

TEST(LogoMemo, MakesAgainOnlyWhatChanged) {
  intropack::LogoMemo memo;
  intropack::LogoPixels picture = colours(20, 10);
  const intropack::Logo first = memo.make(picture, "logo.png");
  EXPECT_EQ(memo.make(picture, "logo.png").picture, first.picture);
  // One byte, from 200 to 10, at an unchanged size: the memo has to notice a change in the pixels
  // themselves.
  picture.pixels[0] = 10;
  const intropack::Logo changed = memo.make(picture, "logo.png");
  EXPECT_EQ(changed.picture, intropack::makeLogo(picture, "logo.png").picture);
  // Without this the check above would also pass if the changed byte made no difference to the
  // picture.
  EXPECT_NE(changed.picture, first.picture);
  // The same pixels under another name: the notes must be those made for the new name, not ones
  // kept from "logo.png".
  EXPECT_EQ(memo.make(picture, "other.png").notes, intropack::makeLogo(picture, "other.png").notes);
}

}  // namespace
