// The window program's command line: the option table's parser and --help, the manual page
// held to the table, and the program run with options that end it before any window opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "display/window/command_line.hpp"
#include "frame/keys.hpp"
#include "intro_version.hpp"
#include "resources/crc32.hpp"
#include "resources/intro_pack.hpp"
#include "run_program.hpp"
#include "sample_packs.hpp"

namespace {

using display::WindowOptions;
using picture::Look;

// getline drops the line ends, so a final newline adds no empty entry while a blank line in the
// middle is kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --- The parser ---------------------------------------------------------------------------------

struct ParseCase {
  const char* name;
  std::vector<std::string_view> args;
  const char* introLook;  // INTRO_LOOK, or null for unset
  WindowOptions expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. A failing case is then shown by its name instead of a dump of its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

// Starts from the default options, so a case built with it also expects the other fields to be
// untouched.
WindowOptions withLook(Look look) {
  WindowOptions o;
  o.look = look;
  return o;
}

// What the case with several options at once must give. Help and version keep their defaults,
// since that case passes neither.
WindowOptions all() {
  WindowOptions o;
  o.look = Look::Crt;
  o.fullScreen = true;
  o.pack = "my.intropack";
  return o;
}

WindowOptions packOnly(const char* path) {
  WindowOptions o;
  o.pack = path;
  return o;
}

class CommandLine : public ::testing::TestWithParam<ParseCase> {};

// The parser gets its environment as a function, so the real INTRO_LOOK of whoever runs the tests
// has no influence. A request for another name gets null, as for an unset variable. The fields are
// compared one by one, so a failure names the field; a field added to WindowOptions needs a line
// of its own here.
TEST_P(CommandLine, GivesWhatTheOptionsAndTheEnvironmentAsk) {
  const ParseCase& c = GetParam();
  const WindowOptions o = display::parseCommandLine(c.args, [&](const char* name) {
    return std::string_view(name) == "INTRO_LOOK" ? c.introLook : nullptr;
  });
  EXPECT_EQ(o.help, c.expected.help);
  EXPECT_EQ(o.version, c.expected.version);
  EXPECT_EQ(o.look, c.expected.look);
  EXPECT_EQ(o.fullScreen, c.expected.fullScreen);
  EXPECT_EQ(o.pack, c.expected.pack);
}

// Each row holds the test's name, the arguments, INTRO_LOOK and the options expected; {} as the
// last entry means plain defaults. GoogleTest needs the names to be unique and made of letters,
// digits and underscores.
const ParseCase ParseCases[] = {
    {"Nothing", {}, nullptr, {}},
    {"LookCrt", {"--look", "crt"}, nullptr, withLook(Look::Crt)},
    {"LookSharp", {"--look", "sharp"}, nullptr, withLook(Look::Sharp)},
    {"IntroLookCrt", {}, "crt", withLook(Look::Crt)},
    {"LookSharpBeatsIntroLookCrt", {"--look", "sharp"}, "crt", withLook(Look::Sharp)},
    {"LookCrtBeatsIntroLookSharp", {"--look", "crt"}, "sharp", withLook(Look::Crt)},
    // As before there were options: only "crt" chooses the monitor's look.
    {"IntroLookOfAnyOtherValueIsSharp", {}, "CRT", withLook(Look::Sharp)},
    {"IntroLookEmptyIsSharp", {}, "", withLook(Look::Sharp)},
    {"Fullscreen",
     {"--fullscreen"},
     nullptr,
     [] {
       WindowOptions o;
       o.fullScreen = true;
       return o;
     }()},
    {"FullscreenTwiceIsOnce",
     {"--fullscreen", "--fullscreen"},
     nullptr,
     [] {
       // Repeating a flag changes nothing and is accepted, unlike repeating an option with a
       // value, which RefusalCases below expects to be an error.
       WindowOptions o;
       o.fullScreen = true;
       return o;
     }()},
    {"Pack", {"--pack", "my.intropack"}, nullptr, packOnly("my.intropack")},
    // A value is taken as it is, whatever it looks like.
    {"PackNamedLikeAnOption", {"--pack", "--help"}, nullptr, packOnly("--help")},
    {"EveryOptionInAnyOrder",
     {"--pack", "my.intropack", "--fullscreen", "--look", "crt"},
     "sharp",
     all()},
    {"Help",
     {"--look", "crt", "--help"},
     nullptr,
     [] {
       // The look given before --help is still expected in the result: asking for help does not
       // reset the other options.
       WindowOptions o = withLook(Look::Crt);
       o.help = true;
       return o;
     }()},
    {"Version",
     {"--version"},
     nullptr,
     [] {
       WindowOptions o;
       o.version = true;
       return o;
     }()},
};

// Without the name function GoogleTest would number the cases. With it a single one can be picked
// by a filter such as Accepted/CommandLine.GivesWhatTheOptionsAndTheEnvironmentAsk/LookCrt.
INSTANTIATE_TEST_SUITE_P(Accepted, CommandLine, ::testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  std::vector<std::string_view> args;
  // The complete text of the error, without the "intro: " and the hint at --help that the program
  // puts around it.
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// A fixture apart from CommandLine, because a parameterized fixture is tied to one parameter type.
class RefusedCommandLine : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedCommandLine, NamesWhatIsWrong) {
  const RefusalCase& c = GetParam();
  // FAIL() records the failure and returns, so a command line wrongly accepted ends the test
  // there. An exception of another type is not caught here and reaches GoogleTest, which fails the
  // test too.
  try {
    display::parseCommandLine(c.args, [](const char*) { return nullptr; });
    FAIL() << "accepted";
  } catch (const display::CommandLineError& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
}

// The messages are compared whole, so a change of wording in the parser must be made here as well,
// and in the program's cases below where the same message appears.
const RefusalCase RefusalCases[] = {
    {"UnknownOption", {"--bogus"}, "unknown option \"--bogus\""},
    {"ShortOption", {"-f"}, "unknown option \"-f\""},
    {"ValueJoinedByEquals", {"--look=crt"}, "unknown option \"--look=crt\""},
    {"FlagGivenAValue", {"--fullscreen=yes"}, "unknown option \"--fullscreen=yes\""},
    {"ArgumentThatIsNoOption",
     {"greetings.intropack"},
     "unexpected argument \"greetings.intropack\""},
    {"LookWithoutValue", {"--look"}, "--look: missing its value (sharp or crt)"},
    {"PackWithoutValue", {"--fullscreen", "--pack"}, "--pack: missing its value (FILE)"},
    {"LookOfABadValue", {"--look", "bad"}, "--look: \"bad\" is not sharp or crt"},
    {"LookInCapitals", {"--look", "CRT"}, "--look: \"CRT\" is not sharp or crt"},
    {"LookEmpty", {"--look", ""}, "--look: \"\" is not sharp or crt"},
    // As given: the program escapes the line it shows (IntroProgram below).
    {"ControlBytesAsGiven", {"--\x1b]0;x\a\n"}, "unknown option \"--\x1b]0;x\a\n\""},
    {"LookGivenTwice", {"--look", "crt", "--look", "sharp"}, "--look is given twice"},
    {"PackGivenTwice", {"--pack", "a", "--pack", "b"}, "--pack is given twice"},
    // Parsed whole before anything is done: --help does not hide a mistake after it.
    {"UnknownOptionAfterHelp", {"--help", "--bogus"}, "unknown option \"--bogus\""},
};

INSTANTIATE_TEST_SUITE_P(Refused, RefusedCommandLine, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- --help ------------------------------------------------------------------------------------

// The table of keys as the program passes it to usage().
std::vector<display::HelpKey> tableKeys() {
  // The rows keep the order of frame::Keys. The program's --help output is compared with usage()
  // of this list byte for byte, so order and content must match what the program passes.
  std::vector<display::HelpKey> keys;
  for (const frame::KeyRow& row : frame::Keys) {
    keys.push_back({frame::plainKeys(row), row.meaning, row.windowKey()});
  }
  return keys;
}

TEST(Usage, ListsEveryOptionOfTheTableWithItsValueAndHelp) {
  const std::string text = display::usage(tableKeys());
  const std::vector<std::string> lines = linesOf(text);
  for (const display::OptionSpec& option : display::optionTable()) {
    // The start of an option's line: two spaces, the name and, if it takes one, its value. The
    // search adds a space behind it, so that a longer option beginning with the same letters is
    // not taken for this one.
    std::string lead = "  " + std::string(option.name);
    if (option.takesValue()) lead += " " + option.valueName();
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.starts_with(lead + " "); });
    // Must be an ASSERT: the checks after it dereference the iterator.
    ASSERT_NE(line, lines.end()) << "no line for " << option.name << " in\n" << text;
    // The help's first words follow on that line.
    const std::string_view help = option.help;
    // One word is enough to show that the help begins beside its option, and does not depend on
    // where the text is wrapped. For a help of a single word find gives npos and substr the whole
    // of it.
    EXPECT_NE(line->find(help.substr(0, help.find(' '))), std::string::npos) << *line;
    if (!option.environment.empty()) {
      // Searched in the whole text rather than on the option's line, since the mention may stand
      // on a continuation line.
      EXPECT_NE(text.find("$" + std::string(option.environment)), std::string::npos)
          << option.name << " does not name its variable";
    }
  }
  // 79 characters leave a line clear of the last column of an 80-column terminal.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

// Every key of the table, in its words, the window's after the intro's under a heading of their
// own; a long name has its words on the next line.
TEST(Usage, ListsEveryKeyOfTheTableOfKeysTheWindowsApart) {
  const std::string text = display::usage(tableKeys());
  const std::vector<std::string> lines = linesOf(text);
  const auto heading = [&](const std::string& name) {
    // A heading has to be the complete line, so the same words inside a help text do not count.
    return std::find(lines.begin(), lines.end(), name);
  };
  const auto intro = heading("Keys:");
  const auto window = heading("The window's own keys, which never reach the intro:");
  ASSERT_NE(intro, lines.end()) << text;
  ASSERT_NE(window, lines.end()) << text;
  EXPECT_LT(intro, window);
  for (const frame::KeyRow& row : frame::Keys) {
    const std::string lead = "  " + frame::plainKeys(row);
    // The search for a window key begins at the window's heading, so an entry among the intro's
    // keys cannot satisfy it. An intro key is searched from the first heading on, and the
    // comparison with the window heading below catches one listed too late. No space is asked
    // after the name here, because a long name may end its line.
    const auto line = std::find_if(row.windowKey() ? window : intro, lines.end(),
                                   [&](const std::string& l) { return l.starts_with(lead); });
    ASSERT_NE(line, lines.end()) << "no line for " << row.readmeKeys << " in\n" << text;
    EXPECT_EQ(line < window, !row.windowKey()) << row.readmeKeys;
    const std::string_view first = row.meaning.substr(0, row.meaning.find(' '));
    // Looking from the end of the name on keeps a word within the key's own name from passing for
    // its meaning.
    const bool onItsLine = line->find(first, lead.size()) != std::string::npos;
    // The bound is tested before the next line is read, as the key may stand on the last line of
    // the help.
    EXPECT_TRUE(onItsLine ||
                (line + 1 != lines.end() && (line + 1)->find(first) != std::string::npos))
        << row.readmeKeys << ": " << *line;
  }
}

// --- The manual page ---------------------------------------------------------------------------

// The lines of a section of the page (from its .Sh to the next).
std::vector<std::string> manualSection(std::string_view name) {
  // A page that cannot be opened gives no lines, the same result as a section that is not there.
  std::ifstream in(INTRO_MANUAL_PATH);
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // Decided anew at each .Sh line, so the next section's heading ends the collection. The
    // heading itself is kept, which means that a section that exists is never empty, even without
    // any text.
    if (line.starts_with(".Sh ")) inside = line == ".Sh " + std::string(name);
    if (inside) lines.push_back(line);
  }
  return lines;
}

// An option as the page writes it: ".It Fl \-pack Ar file", ".It Fl \-look Cm sharp | crt".
std::string manualEntry(const display::OptionSpec& option) {
  // The table's names begin with "--". The Fl macro prints one dash itself and "\-" is the second,
  // so "--pack" is cut to "pack" and written as "Fl \-pack".
  std::string entry = ".It Fl \\-" + std::string(option.name.substr(2));
  // A free value and a list of choices are written differently; an option with neither, such as
  // --fullscreen, ends after its name.
  if (!option.argument.empty()) {
    std::string argument(option.argument);
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(argument.begin(), argument.end(), argument.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    entry += " Ar " + argument;
  } else if (!option.choices.empty()) {
    entry += " Cm";
    for (std::size_t i = 0; i < option.choices.size(); ++i) {
      // The bar goes before each choice but the first: "sharp" and "crt" become " sharp | crt".
      entry += (i == 0 ? " " : " | ") + std::string(option.choices[i]);
    }
  }
  return entry;
}

// The word must be followed by a space or the end of the line, so "Fl \-look" is found in "Op Fl
// \-look Cm sharp" but not in "Fl \-looks".
bool hasWord(const std::string& line, const std::string& word) {
  const std::size_t at = line.find(word);
  return at != std::string::npos &&
         (at + word.size() == line.size() || line[at + word.size()] == ' ');
}

TEST(Manual, HasAnEntryForEveryOptionOfTheTableAndForNoOther) {
  const std::vector<std::string> options = manualSection("OPTIONS");
  ASSERT_FALSE(options.empty()) << INTRO_MANUAL_PATH << " has no OPTIONS section";
  // From the table to the page: the complete line must match, so the order of the choices and the
  // lower-case value name count too.
  for (const display::OptionSpec& option : display::optionTable()) {
    const std::string entry = manualEntry(option);
    EXPECT_NE(std::find(options.begin(), options.end(), entry), options.end())
        << "no \"" << entry << "\" in the OPTIONS section";
  }
  // From the page back to the table, which finds an entry left behind when an option is removed or
  // renamed. List items that do not begin with a flag are passed over.
  for (const std::string& line : options) {
    if (!line.starts_with(".It Fl ")) continue;
    const bool inTable =
        std::any_of(display::optionTable().begin(), display::optionTable().end(),
                    [&](const display::OptionSpec& option) { return line == manualEntry(option); });
    EXPECT_TRUE(inTable) << "\"" << line << "\" is no option of the table";
  }
}

TEST(Manual, ShowsEveryOptionInTheSynopsisAndEveryVariableInTheEnvironment) {
  const std::vector<std::string> synopsis = manualSection("SYNOPSIS");
  const std::vector<std::string> environment = manualSection("ENVIRONMENT");
  for (const display::OptionSpec& option : display::optionTable()) {
    const std::string flag = "Fl \\-" + std::string(option.name.substr(2));
    // In a group of alternatives one Fl serves the whole line, as in "Fl \-help | \-version", so
    // the later option has a bar before it instead of a macro.
    const std::string alternative = "| \\-" + std::string(option.name.substr(2));
    EXPECT_TRUE(std::any_of(
        synopsis.begin(), synopsis.end(),
        [&](const std::string& line) { return hasWord(line, flag) || hasWord(line, alternative); }))
        << option.name << " is not in the SYNOPSIS";
    if (option.environment.empty()) continue;
    const std::string variable = ".It Ev " + std::string(option.environment);
    EXPECT_TRUE(std::any_of(environment.begin(), environment.end(),
                            [&](const std::string& line) { return hasWord(line, variable); }))
        << option.environment << " is not in the ENVIRONMENT section";
  }
}

// --- The program, ended before any window opens ------------------------------------------------

class IntroProgram : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's folders. Tests
  // within one process use the same path in turn, each with a fresh folder because TearDown
  // removes it.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("intro-options-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Through SDL's dummy driver, which shows nothing: a run that got as far as the window would
  // go on unseen.
  testing_support::Launch launch(std::vector<std::string> args) const {
    testing_support::Launch l(INTRO_PATH, std::move(args), folder_);
    l.env["SDL_VIDEODRIVER"] = "dummy";
    // The entries without a value are the caller's own displays and look, which would otherwise
    // make the result depend on where the tests are started.
    l.env["DISPLAY"] = std::nullopt;
    l.env["WAYLAND_DISPLAY"] = std::nullopt;
    l.env["INTRO_LOOK"] = std::nullopt;
    return l;
  }
  testing_support::Outcome run(std::vector<std::string> args) const {
    // The wait needs a limit: a program that wrongly goes on to play would not end by itself.
    return testing_support::Running(launch(std::move(args))).wait(std::chrono::seconds(20));
  }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = (folder_ / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before its path is handed to the program.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(IntroProgram, HelpAndVersionWriteToStandardOutputAndExitWithZero) {
  const testing_support::Outcome help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Comparing with usage() itself ties the program to the same table of keys; the tests of Usage
  // above check what that text contains.
  EXPECT_EQ(help.out, display::usage(tableKeys()));
  EXPECT_EQ(help.err, "");

  const testing_support::Outcome version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "intro " + std::string(intro_version::Version) + "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(IntroProgram, HelpOrVersionThatCannotBeWrittenExitsWithOne) {
  for (const char* option : {"--help", "--version"}) {
    testing_support::Launch full = launch({option});
    // Writes to /dev/full fail with "no space left on device". Buffered output may seem to succeed
    // until it is flushed, so the program must notice a failure as late as that.
    full.stdoutPath = "/dev/full";
    // Qualified, because the fixture's own run() would hide it and takes just the arguments, not a
    // prepared Launch.
    const testing_support::Outcome onFullDisk = testing_support::run(std::move(full));
    EXPECT_EQ(onFullDisk.exitCode, 1) << option;
    EXPECT_EQ(onFullDisk.err, "intro: cannot write to standard output\n") << option;

    testing_support::Launch closed = launch({option});
    // The other way to fail: there is no open descriptor to write to. The user gets the same
    // message and exit code.
    closed.stdoutClosed = true;
    const testing_support::Outcome onClosed = testing_support::run(std::move(closed));
    EXPECT_EQ(onClosed.exitCode, 1) << option;
    EXPECT_EQ(onClosed.err, "intro: cannot write to standard output\n") << option;
  }
}

TEST_F(IntroProgram, ARefusedCommandLineExitsWithTwoAndOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "intro: unknown option \"--bogus\"; try intro --help\n"},
      {{"--look"}, "intro: --look: missing its value (sharp or crt); try intro --help\n"},
      {{"--look", "bad"}, "intro: --look: \"bad\" is not sharp or crt; try intro --help\n"},
      {{"--pack"}, "intro: --pack: missing its value (FILE); try intro --help\n"},
      // Ignored before there were options.
      {{"greetings.intropack"},
       "intro: unexpected argument \"greetings.intropack\"; try intro --help\n"},
      // Echoed text cannot break the line or drive the terminal.
      {{"--\x1b]0;x\a\n"}, "intro: unknown option \"--\\x1b]0;x\\x07\\n\"; try intro --help\n"},
  };
  for (const Case& c : cases) {
    const testing_support::Outcome refused = run(c.args);
    EXPECT_EQ(refused.exitCode, 2) << c.args[0];
    // The whole of standard error is compared, so a second line or a raw control byte fails the
    // case. In the last one the bytes 1b, 07 and the newline must come out as \x1b, \x07 and \n.
    EXPECT_EQ(refused.err, c.line);
    EXPECT_EQ(refused.out, "") << c.args[0];
  }
}

// A well-formed pack of the small content whose message table shows a line it does not have.
std::vector<std::uint8_t> packWithABadTable(std::size_t& faultAt) {
  std::vector<std::uint8_t> pack = resources::writeIntroPack(testing_support::smallContent());
  // Reads four bytes, lowest first. They are widened before the shift so that a top byte of 0x80
  // or more does not reach the sign bit of an int.
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(pack[at]) | static_cast<std::uint32_t>(pack[at + 1]) << 8 |
           static_cast<std::uint32_t>(pack[at + 2]) << 16 |
           static_cast<std::uint32_t>(pack[at + 3]) << 24;
  };
  // The sections begin after a header of 16 bytes, whose last four hold the checksum.
  std::size_t at = 16;
  while (std::string(pack.begin() + static_cast<std::ptrdiff_t>(at),
                     pack.begin() + static_cast<std::ptrdiff_t>(at + 4)) != "TABL") {
    // A section is a tag of four letters, a length of four bytes and that many bytes of content.
    // One at 16 with 10 bytes of content puts the next at 16 + 8 + 10 = 34. The walk ends at TABL,
    // so the content written must have that section.
    at += 8 + u32(at + 4);
  }
  faultAt = at + 8 + 1;  // the first entry, after the count
  pack[faultAt] = 22;
  // The checksum covers everything after the header and must be made again after the change;
  // otherwise the pack would no longer be well-formed and the table's fault would not be the one
  // under test.
  const std::uint32_t checksum = resources::crc32(std::span(pack).subspan(16));
  // Stored lowest byte first in bytes 12 to 15: 0x11223344 becomes 44 33 22 11.
  for (int k = 0; k < 4; ++k) pack[12 + k] = static_cast<std::uint8_t>(checksum >> (8 * k));
  return pack;
}

TEST_F(IntroProgram, APackThatCannotBeReadOrIsRefusedExitsWithTwoAndTheLoadersLine) {
  const std::string missing = (folder_ / "missing.intropack").string();
  const testing_support::Outcome notThere = run({"--pack", missing});
  EXPECT_EQ(notThere.exitCode, 2);
  EXPECT_EQ(notThere.err,
            "intro: cannot open the pack " + missing + ": No such file or directory\n");

  std::size_t faultAt = 0;
  // This call also sets faultAt, which the expected message below needs. It counts from the start
  // of the file, not of the section.
  const std::string damaged = write("damaged.intropack", packWithABadTable(faultAt));
  const testing_support::Outcome refused = run({"--pack", damaged});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err, "intro: the pack " + damaged + " is refused: TABL, byte " +
                             std::to_string(faultAt) +
                             ": entry 0 shows line 22, but the lines are 0 to 2\n");
  // An intro that starts prints its key help to standard output, as the test of an accepted pack
  // relies on, so nothing there means that the pack was refused first.
  EXPECT_EQ(refused.out, "") << "the intro started";

  // The loader's line names the file as given; what it echoes stays one line.
  const std::string oddName = (folder_ / "odd\nname\x1b[2J.intropack").string();
  const testing_support::Outcome odd = run({"--pack", oddName});
  EXPECT_EQ(odd.exitCode, 2);
  EXPECT_EQ(odd.err, "intro: cannot open the pack " + (folder_ / "odd\\nname\\x1b[2J").string() +
                         ".intropack: No such file or directory\n");
}

TEST_F(IntroProgram, AnAcceptedPackIsPlayed) {
  const std::string pack =
      write("small.intropack", resources::writeIntroPack(testing_support::smallContent()));
  testing_support::Running intro(launch({"--pack", pack}));
  // Unseen through the dummy driver, the intro runs until a signal ends it.
  const std::filesystem::path out = folder_ / "stdout.txt";
  // Looks every 10 ms, for about 10 seconds at most, until the key help shows that the intro has
  // started. Running out of tries is no failure in itself; the check for "KEYS:" after the end
  // reports it.
  for (int i = 0; i < 1000 && testing_support::readFile(out).find("KEYS:") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  intro.signal(SIGTERM);
  const testing_support::Outcome played = intro.wait(std::chrono::seconds(10));
  // SIGTERM would kill a program that does not handle it, so exit code 0 means that the intro
  // ended in its own way.
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_NE(played.out.find("KEYS:"), std::string::npos) << "no key help";
  // The loader's complaints speak of "the pack". Other text on standard error is let through, and
  // is shown if this fails.
  EXPECT_EQ(played.err.find("pack"), std::string::npos) << played.err;
}

}  // namespace
