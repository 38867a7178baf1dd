/*
 * Plays the intro on a headless display with keys scripted by refresh number, then checks what
 * came out: refresh counts, the state after each main-loop frame, video memory and digests of the
 * pictures. Timing carries most of the checks: a key typed after refresh r is read, at the
 * earliest, in the frame that showed r, and each frame takes one key from the queue. Other tests
 * run no intro at all but hold the README, the manual page and the web page to the one table in
 * frame::Keys. The last group compares a run watched by the study probe with a plain one and
 * checks the states it reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frame/key_help.hpp"
#include "frame/keys.hpp"
#include "frame/study_probe.hpp"
#include "intro_run.hpp"
#include "resources/data/scroll_text.hpp"
#include "vga/key_script.hpp"
#include "vga/refresh_digest.hpp"

namespace {

using testing_support::FrameSnapshot;
using testing_support::IntroRun;
using testing_support::runIntro;
using vga::ScheduledKey;

// The text fade and the fade-in take 64 refreshes each, so the main loop starts at 64 + 64 + 1 =
// 129.
constexpr std::uint64_t FirstMainLoopRefresh = 129;

// All the keys arrive after the same refresh and queue in string order. As a frame reads one key,
// "+-+" at 200 acts in the frames of refreshes 200, 201 and 202.
std::vector<ScheduledKey> keysAt(std::uint64_t refresh, const std::string& codes) {
  std::vector<ScheduledKey> keys;
  for (char c : codes) keys.push_back({refresh, static_cast<std::uint8_t>(c)});
  return keys;
}

// The result refers into run.frames, so the run must outlive it. Only main-loop frames are
// recorded there, which leaves refreshes 1 to 128 and the fade-out without an entry.
const FrameSnapshot& frameAt(const IntroRun& run, std::uint64_t refresh) {
  const auto it = std::find_if(run.frames.begin(), run.frames.end(),
                               [&](const FrameSnapshot& f) { return f.refresh == refresh; });
  EXPECT_NE(it, run.frames.end()) << "no main-loop frame showed refresh " << refresh;
  return *it;
}

TEST(KeyHelp, IsNineLinesOfThirtyFourCharactersEachEndedByCrLf) {
  const std::vector<std::string> lines = {
      std::string(34, ' '),
      "  KEYS:  +/- Change scroll speed  ",
      "         [SPACE] Hurry scroll     ",
      "         [ENTER] Next message     ",
      std::string(34, ' '),
      "         1-4 Set Detail Level     ",
      std::string(34, ' '),
      " This version should work better. ",
      std::string(34, ' '),
  };
  std::string expected;
  for (const std::string& line : lines) {
    // Checks the expected lines themselves, so that a slip in this list is told apart from a wrong
    // KeyHelp.
    ASSERT_EQ(line.size(), 34U);
    expected += line + "\r\n";
  }
  // The console call prints up to a '$', so the terminator belongs to the string but to none of
  // its lines: 9 * 36 + 1 = 325 characters.
  expected += "$";
  EXPECT_EQ(std::string(frame::KeyHelp), expected);
}

// --- The table of keys and the documents that list them ---

std::vector<std::string> fileLines(const char* path) {
  std::ifstream in(path);
  // An ASSERT cannot be used in a function that returns a value, so an unreadable file is reported
  // here and gives no lines; the callers then stop when they do not find their heading.
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The README's table of keys, row by row, as the table names them.
TEST(KeysTable, IsTheReadmesTableOfKeys) {
  const std::vector<std::string> lines = fileLines(INTRO_README_PATH);
  const auto header = std::find(lines.begin(), lines.end(), "| Key | Effect |");
  ASSERT_NE(header, lines.end()) << INTRO_README_PATH << " has no table of keys";
  std::vector<std::string> rows;
  // The rows start two lines on, past the header and the separator row Markdown needs below it,
  // and end at the first line that does not begin with a bar.
  for (auto it = header + 2; it != lines.end() && it->starts_with("|"); ++it) rows.push_back(*it);
  std::vector<std::string> expected;
  for (const frame::KeyRow& key : frame::Keys) {
    // Nothing is put between meaning and readmeMore, so readmeMore has to bring its own leading
    // space or punctuation.
    expected.push_back("| " + std::string(key.readmeKeys) + " | " + std::string(key.meaning) +
                       std::string(key.readmeMore) + " |");
  }
  EXPECT_EQ(rows, expected);
}

// The manual page's KEYS section: an item for each row, in order, each starting with its words.
TEST(KeysTable, IsTheManualsListOfKeys) {
  const std::vector<std::string> lines = fileLines(INTRO_MANUAL_PATH);
  auto it = std::find(lines.begin(), lines.end(), ".Sh KEYS");
  ASSERT_NE(it, lines.end()) << INTRO_MANUAL_PATH << " has no KEYS section";
  std::vector<std::string> items;
  // An item is its .It line joined with the line after it; further lines of its text are not
  // compared. The first .El ends the search, so a list nested in this section would cut it short.
  for (; it != lines.end() && *it != ".El"; ++it) {
    if (it->starts_with(".It ") && it + 1 != lines.end()) items.push_back(*it + "\n" + *(it + 1));
  }
  std::vector<std::string> expected;
  for (const frame::KeyRow& key : frame::Keys) {
    expected.push_back(".It " + std::string(key.manualKeys) + "\n" + std::string(key.manualEffect));
  }
  EXPECT_EQ(items, expected);
}

// The page (web/shell.html), read as text: the part from `from` to the next `to`.
std::string pagePart(const std::string& from, const std::string& to) {
  std::ifstream in(INTRO_PAGE_PATH);
  EXPECT_TRUE(in) << "cannot read " << INTRO_PAGE_PATH;
  const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t start = page.find(from);
  EXPECT_NE(start, std::string::npos) << INTRO_PAGE_PATH << " has no " << from;
  // The EXPECT above does not leave the function, and substr would throw on npos, so a missing
  // start gives an empty part.
  if (start == std::string::npos) return {};
  // `to` is looked for only from `start` on. The part includes `from` and stops short of `to`; if
  // `to` does not follow, the count becomes npos - start and substr takes the rest of the page.
  return page.substr(start, page.find(to, start) - start);
}

// Markup as a reader sees it: without its tags, white space folded.
std::string shownText(const std::string& markup) {
  // Tags go first, then white space is folded, so that at most one space is left at either end for
  // the last pattern to trim: "<b>+</b>\n  faster " becomes "+\n  faster ", then "+ faster ", then
  // "+ faster". Tags leave no space behind, and character entities stay as written.
  const std::string text = std::regex_replace(markup, std::regex("<[^>]*>"), "");
  return std::regex_replace(std::regex_replace(text, std::regex("\\s+"), " "), std::regex("^ | $"),
                            "");
}

// The lower-case words of a text: letters and digits.
std::set<std::string> wordsOf(std::string_view text) {
  std::set<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise not be stored. "1-4 Set" gives "1",
  // "4" and "set". The casts matter because isalnum and tolower are undefined for negative char
  // values.
  for (const char c : std::string(text) + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// The page's key table: a row for each of the intro's keys, in order, in the README's words;
// the rows after them are the page's own (the browser's keys).
TEST(KeysTable, IsThePagesTableOfKeys) {
  const std::string table = pagePart("<section id=\"keys\"", "</tbody>");
  std::vector<std::string> rows;
  // A dot does not match a line break in these patterns, hence [\s\S]; the lazy *? ends each match
  // at its own closing tag. Only tags without attributes match.
  const std::regex row("<tr>([\\s\\S]*?)</tr>"), cell("<td>([\\s\\S]*?)</td>");
  for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator();
       ++r) {
    // The iterators below point into this string, so it has to be a named copy that lives as long
    // as the inner loop.
    const std::string cells = (*r)[1];
    std::string shown;
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell);
         c != std::sregex_iterator(); ++c) {
      shown += (shown.empty() ? "" : " | ") + shownText((*c)[1]);
    }
    // A row without td cells, such as one of headings, leaves nothing to compare.
    if (!shown.empty()) rows.push_back(shown);
  }
  std::vector<std::string> expected;
  for (const frame::KeyRow& key : frame::Keys) {
    if (!key.windowKey())
      expected.push_back(frame::plainKeys(key) + " | " + std::string(key.meaning));
  }
  // Has to stop the test when rows are missing, because the comparison below takes expected.size()
  // rows from the front.
  ASSERT_GE(rows.size(), expected.size()) << "the page's key table:\n" << table;
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + expected.size()), expected);
}

// The buttons under the picture: one for each code of the intro's keys and one that ends the
// run, each named in the words of its row in the README (a key it shows in brackets after them),
// no two alike.
TEST(KeysTable, NamesThePagesKeyButtons) {
  const std::string controls = pagePart("<div id=\"controls\"", "<span class=\"wide\">");
  const std::regex button("<button([^>]*)>([\\s\\S]*?)</button>");
  const std::regex code("data-code=\"([0-9]+)\""), label("aria-label=\"([^\"]*)\"");
  std::set<std::uint8_t> codes;
  std::set<std::string> names;
  bool endsRun = false;
  for (auto b = std::sregex_iterator(controls.begin(), controls.end(), button);
       b != std::sregex_iterator(); ++b) {
    const std::string attributes = (*b)[1];
    std::smatch found;
    // A button without a code types no key and is not held to the table.
    if (!std::regex_search(attributes, found, code)) continue;
    const auto c = static_cast<std::uint8_t>(std::stoi(found[1]));
    // An aria-label takes the place of the visible text as the button's name, as it does for a
    // screen reader.
    std::string name =
        std::regex_search(attributes, found, label) ? std::string(found[1]) : shownText((*b)[2]);
    EXPECT_TRUE(names.insert(name).second) << "two buttons are named " << name;
    codes.insert(c);
    // introKey gives nothing for a code that is not one of the intro's keys; such a code counts as
    // one that ends the run.
    const std::optional<frame::IntroKey> key = frame::introKey(c);
    endsRun = endsRun || !key;
    // The effect's number is used as the index, so the rows of frame::Keys must stand in the order
    // of the KeyEffect values.
    const frame::KeyRow& row =
        frame::Keys[static_cast<std::size_t>(key ? key->effect : frame::KeyEffect::EndRun)];
    const std::string typed = " (" + std::string(1, static_cast<char>(c)) + ")";
    // wordsOf would drop a "(+)" anyway, but the digit of a "(1)" would count as a word that the
    // row's meaning may not have.
    if (name.ends_with(typed)) name.resize(name.size() - typed.size());
    const std::set<std::string> words = wordsOf(name), meaning = wordsOf(row.meaning);
    // std::includes needs both ranges sorted, which a set ensures. The name may leave words out or
    // reorder them, but may not add one.
    EXPECT_TRUE(std::includes(meaning.begin(), meaning.end(), words.begin(), words.end()))
        << "the button \"" << name << "\" says what \"" << row.meaning << "\" does not";
  }
  for (const frame::KeyRow& key : frame::Keys) {
    for (const char c : key.codes) {
      EXPECT_TRUE(codes.contains(static_cast<std::uint8_t>(c))) << "no button types " << c;
    }
  }
  EXPECT_TRUE(endsRun) << "no button ends the run";
}

TEST(Run, ExitKeyAfterRefresh300GivesTextFadeFadeInMainLoopAndFadeOut) {
  // Frame 300 still belongs to the main loop: it shows its refresh, then reads the key, and the
  // fade-out starts with refresh 301. The limit of 10000 is there to stop a run that does not end
  // by itself, and run.ended tells the two apart.
  const IntroRun run = runIntro(keysAt(300, "\x1b"), 10000);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  // 64 text fade + 64 fade-in + 172 main-loop frames (refreshes 129 to 300) + 64 fade-out.
  EXPECT_EQ(run.refreshes, 364U);
  ASSERT_EQ(run.modes.size(), 364U);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(run.modes[i], platform::TextMode) << i;
  for (std::size_t i = 64; i < 364; ++i) EXPECT_EQ(run.modes[i], platform::GraphicsMode) << i;
  // Refreshes 129 to 300, both included: 300 - 129 + 1 = 172.
  ASSERT_EQ(run.frames.size(), 172U);
  EXPECT_EQ(run.frames.front().refresh, FirstMainLoopRefresh);
  EXPECT_EQ(run.frames.back().refresh, 300U);
  // The mode is set back after the last refresh of the fade-out, so it appears here and not in
  // run.modes.
  EXPECT_EQ(run.finalMode, platform::TextMode);
}

TEST(Run, EveryMainLoopFrameIsOneRefreshAtEveryDetailLevel) {
  for (const char level : std::string("1234")) {
    // Typed before the run, the level key waits in the queue through both fades and is read in the
    // first main-loop frame, so nearly the whole loop runs at that level.
    std::vector<ScheduledKey> keys = keysAt(0, std::string(1, level));
    keys.push_back({250, 0x1b});
    const IntroRun run = runIntro(keys, 10000);
    ASSERT_TRUE(run.ended) << level;
    EXPECT_EQ(run.refreshes, 250U + 64U) << level;
    // A frame that took two refreshes would shift the number of every frame after it, so one slow
    // frame is enough to fail.
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
      EXPECT_EQ(run.frames[i].refresh, FirstMainLoopRefresh + i) << level;
    }
  }
}

TEST(Run, KeyHelpStandsOnTheTextScreenDuringTheTextFade) {
  display::HeadlessDisplay display;
  std::vector<std::string> rows;
  display.setRefreshListener([&](const platform::Refresh& refresh) {
    if (refresh.number != 1) return;
    for (std::size_t r = 0; r < vga::TextRows; ++r) {
      std::string row;
      for (std::size_t c = 0; c < vga::TextColumns; ++c) {
        // In the text mode the pixels are (character, attribute) pairs, so the even bytes are the
        // characters.
        row += static_cast<char>(refresh.pixels[(r * vga::TextColumns + c) * 2]);
      }
      rows.push_back(row);
    }
    // Thrown from inside the listener, this leaves run() after the first refresh, with the text
    // screen as the help left it.
    throw display::RefreshLimitReached{};
  });
  frame::Intro intro(display);
  EXPECT_THROW(intro.run(), display::RefreshLimitReached);
  ASSERT_EQ(rows.size(), vga::TextRows);
  EXPECT_EQ(rows[1].substr(0, 34), "  KEYS:  +/- Change scroll speed  ");
  EXPECT_EQ(rows[7].substr(0, 34), " This version should work better. ");
  for (std::size_t r = 9; r < vga::TextRows; ++r) {
    EXPECT_EQ(rows[r], std::string(80, ' ')) << r;
  }
  // Nine lines of 34 characters do not reach the right edge, so only their CR LFs move the cursor
  // down: from row 0 to row 9.
  EXPECT_EQ(display.textScreen().cursorRow(), 9U);
  EXPECT_EQ(display.textScreen().cursorColumn(), 0U);
}

// One key press and the change it must make between two neighbouring frames: `before` is the last
// frame without the key, `after` the one that read it. The name becomes part of the test's name,
// so it may hold only letters, digits and underscores.
struct KeyCase {
  const char* name;
  std::string setup;  // typed before the run, read in the first frames
  std::uint8_t key;   // typed after the setup keys are read
  std::function<void(const FrameSnapshot& before, const FrameSnapshot& after)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, ActsOnTheKey) {
  const KeyCase& c = GetParam();
  // Setup keys are read one per frame from refresh 129; the key itself comes later.
  const std::uint64_t keyRefresh = FirstMainLoopRefresh + c.setup.size() + 5;
  // The 5 spare frames let the setup take effect first. Ten setup keys are read in the frames of
  // 129 to 138, the key is typed after 129 + 10 + 5 = 144, and the check compares frames 143 and
  // 144.
  std::vector<ScheduledKey> keys = keysAt(0, c.setup);
  keys.push_back({keyRefresh, c.key});
  const IntroRun run = runIntro(keys, keyRefresh + 10);
  EXPECT_FALSE(run.ended);
  c.check(frameAt(run, keyRefresh - 1), frameAt(run, keyRefresh));
}

// The setups count from a start at speed 4: ten '+' reach 14 and four '-' reach 0. Speed 0 also
// keeps the text from scrolling, so that only Space can move startIndex. The cases for '3' and '4'
// type '1' first, so the level they check must come from the key itself.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"PlusRaisesSpeed", "", '+',
                [](auto& b, auto& a) { EXPECT_EQ(a.speed, b.speed + 1); }},
        KeyCase{"PlusAt14Stays14", "++++++++++", '+',
                [](auto& b, auto& a) {
                  EXPECT_EQ(b.speed, 14);
                  EXPECT_EQ(a.speed, 14);
                }},
        KeyCase{"MinusLowersSpeed", "", '-',
                [](auto& b, auto& a) { EXPECT_EQ(a.speed, b.speed - 1); }},
        KeyCase{"MinusAt0Stays0", "----", '-',
                [](auto& b, auto& a) {
                  EXPECT_EQ(b.speed, 0);
                  EXPECT_EQ(a.speed, 0);
                }},
        KeyCase{"SpaceAtSpeed0MovesOnOneCharacter", "----", ' ',
                [](auto& b, auto& a) { EXPECT_EQ(a.startIndex, b.startIndex + 1); }},
        KeyCase{"EnterSetsHoldTimerTo5", "", '\r',
                [](auto&, auto& a) { EXPECT_EQ(a.holdTimer, 5); }},
        KeyCase{"OneSelectsLevel0", "", '1', [](auto&, auto& a) { EXPECT_EQ(a.detailLevel, 0); }},
        KeyCase{"TwoSelectsLevel1", "", '2', [](auto&, auto& a) { EXPECT_EQ(a.detailLevel, 1); }},
        KeyCase{"ThreeSelectsLevel2", "1", '3',
                [](auto&, auto& a) { EXPECT_EQ(a.detailLevel, 2); }},
        KeyCase{"FourSelectsLevel3", "1", '4',
                [](auto&, auto& a) { EXPECT_EQ(a.detailLevel, 3); }}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

struct ExitKeyCase {
  const char* name;
  std::uint8_t key;
};

void PrintTo(const ExitKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class ExitKey : public ::testing::TestWithParam<ExitKeyCase> {};

TEST_P(ExitKey, EndsTheRunWithCode0AfterTheFadeOut) {
  const IntroRun run = runIntro({{200, GetParam().key}}, 10000);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.refreshes, 200U + 64U);
  EXPECT_EQ(run.finalMode, platform::TextMode);
}

// Samples from the codes that are no key of the intro: both ends of the range, 0x00 and 0xFF, the
// digits just outside '1' to '4', and control codes beside Enter.
INSTANTIATE_TEST_SUITE_P(Keys, ExitKey,
                         ::testing::Values(ExitKeyCase{"Nul", 0x00}, ExitKeyCase{"Digit0", '0'},
                                           ExitKeyCase{"Digit5", '5'}, ExitKeyCase{"Digit9", '9'},
                                           ExitKeyCase{"Equals", '='}, ExitKeyCase{"LowerA", 'a'},
                                           ExitKeyCase{"UpperZ", 'Z'}, ExitKeyCase{"Escape", 0x1B},
                                           ExitKeyCase{"Tab", 0x09}, ExitKeyCase{"Backspace", 0x08},
                                           ExitKeyCase{"Delete", 0x7F},
                                           ExitKeyCase{"Code255", 0xFF}),
                         [](const ::testing::TestParamInfo<ExitKeyCase>& info) {
                           return info.param.name;
                         });

// The recorder refuses a key script that nothing ends by this rule, so it must be the intro's.
TEST(Keys, KeyEndsRunTellsExactlyTheKeysThatEndTheRun) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const auto key = static_cast<std::uint8_t>(code);
    // An exit key typed after 200 ends the run at 200 + 64 = 264, so a limit of 300 leaves room
    // for that and cuts off the runs that go on.
    const IntroRun run = runIntro({{200, key}}, 300);
    EXPECT_EQ(run.ended, frame::keyEndsRun(key)) << "code " << code;
  }
}

TEST(Keys, SpacePressedPastTheLastCharacterWrapsToTheStart) {
  // The last element of ScrollText is not counted as a character, so startIndex runs from 0 to
  // characters - 1.
  const std::size_t characters = resources::ScrollText.size() - 1;
  // Speed 0 is reached in the frames of 129 to 132, long before the Spaces, so each later step of
  // startIndex is the work of one Space.
  std::vector<ScheduledKey> keys = keysAt(0, "----");
  // More Spaces than there are characters, so the index passes the end wherever it stood. They are
  // read one a frame, which is why the limit below grows with the length of the text.
  for (std::size_t i = 0; i < characters + 2; ++i) keys.push_back({200, ' '});
  const IntroRun run = runIntro(keys, 200 + characters + 10);
  bool wrapped = false;
  for (std::size_t i = 1; i < run.frames.size(); ++i) {
    const FrameSnapshot& before = run.frames[i - 1];
    const FrameSnapshot& after = run.frames[i];
    // keysQueued is what a frame left unread, so a frame read a Space if the one before it left
    // any. Frame 200 is passed over too: it reads the first Space, but that was not yet queued in
    // frame 199.
    if (after.refresh < 200 || before.keysQueued == 0) continue;
    if (before.startIndex + 1U == characters) {
      EXPECT_EQ(after.startIndex, 0U);
      wrapped = true;
    } else {
      EXPECT_EQ(after.startIndex, before.startIndex + 1U);
    }
  }
  EXPECT_TRUE(wrapped);
}

TEST(Keys, TypedDuringTheStartUpFadesAreReadFromTheFirstFrameOnePerFrame) {
  // All three keys arrive before refresh 129 and wait. From speed 4 the first frames then give 5,
  // 6 and 5, and the fourth frame finds no key.
  const IntroRun run = runIntro({{0, '+'}, {10, '+'}, {100, '-'}}, 140);
  ASSERT_GE(run.frames.size(), 4U);
  EXPECT_EQ(run.frames[0].refresh, FirstMainLoopRefresh);
  EXPECT_EQ(run.frames[0].speed, 5);
  EXPECT_EQ(run.frames[1].speed, 6);
  EXPECT_EQ(run.frames[2].speed, 5);
  EXPECT_EQ(run.frames[3].speed, 5);
}

TEST(Keys, ThreeKeysTypedInOneFrameAreReadInThreeFrames) {
  const IntroRun run = runIntro(keysAt(200, "+-+"), 210);
  EXPECT_EQ(frameAt(run, 199).speed, 4);
  EXPECT_EQ(frameAt(run, 200).speed, 5);
  EXPECT_EQ(frameAt(run, 201).speed, 4);
  EXPECT_EQ(frameAt(run, 202).speed, 5);
}

TEST(Keys, KeysAfterAnExitKeyAreNeverRead) {
  const IntroRun run = runIntro(keysAt(200, "+\x1b+"), 10000);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(frameAt(run, 200).speed, 5);
  EXPECT_EQ(run.frames.back().refresh, 201U);
  // The frame of 200 reads '+', that of 201 reads Escape and ends the loop, and the second '+' is
  // still in the queue.
  EXPECT_EQ(run.frames.back().keysQueued, 1U);
  EXPECT_EQ(run.refreshes, 201U + 64U);
}

TEST(Keys, OneClearsRows185To199EveryTimeItIsPressed) {
  constexpr std::size_t Row = platform::ScreenWidth;
  // At the second press level 0 is already set, so this catches clearing that happens only when
  // the level changes.
  std::vector<ScheduledKey> keys = {{150, '1'}, {170, '1'}};
  std::vector<std::uint64_t> checked;
  // The order within a refresh makes this work: the second callback dirties the rows as the
  // refresh is shown, the key arrives after that, the frame reads it and clears, and the first
  // callback then looks at video memory.
  testing_support::runIntro(
      keys, 180,
      [&](const frame::IntroState&, display::HeadlessDisplay& display) {
        const std::uint64_t r = display.refreshCount();
        if (r != 150 && r != 170) return;
        const auto& vm = display.videoMemory();
        EXPECT_TRUE(std::all_of(vm.begin() + 185 * Row, vm.begin() + 200 * Row,
                                [](std::uint8_t p) { return p == 0; }))
            << "refresh " << r;
        EXPECT_NE(vm[184 * Row + 5], 0) << "row 184 is not cleared";
        EXPECT_NE(vm[200 * Row + 5], 0) << "the hidden rows are not cleared";
        checked.push_back(r);
      },
      [](const platform::Refresh& refresh, display::HeadlessDisplay& display) {
        // Dirty the rows right before the frame's key poll.
        if (refresh.number == 150 || refresh.number == 170) {
          auto& vm = display.videoMemory();
          // One row more than is cleared on each side, 184 and 200, so the checks can see where
          // the clearing stops. The fill is nonzero, so a row left alone cannot pass for a cleared
          // one.
          std::fill(vm.begin() + 184 * Row, vm.begin() + 201 * Row, std::uint8_t{0xAA});
        }
      });
  // Without this the test would pass if the frame callback never came to either refresh.
  EXPECT_EQ(checked, (std::vector<std::uint64_t>{150, 170}));
}

// The pictures of a long run, digested every 250 refreshes: any change to what a refresh
// shows, at any level, speed or transition, changes a digest and names the stretch it is in.
TEST(Pictures, ALongRunThroughEveryLevelSpeedAndPatternShowsTheSameRefreshes) {
  struct Typed {
    std::uint64_t refresh;
    std::string codes;
  };
  // The numbers tell when keys are typed, not when they are read. The 400 Spaces after 900 take
  // 400 frames, so the '1' typed after 1100 waits behind them until about refresh 1300.
  const std::vector<Typed> script = {
      {135, "+++"},                  // speed 7
      {200, "2"},                    // level 1
      {260, "1"},                    // level 0, its rows blanked ...
      {275, "1"},                    // ... and blanked again
      {300, "3"},                    // level 2
      {370, "++++++++++"},           // speed 14, and "+" there
      {420, "4"},                    // level 3
      {480, "  "},                   // two characters on
      {560, std::string(14, '-')},   // speed 0, and "-" there
      {600, "   "},                  // Space at speed 0
      {680, "2"},                    // level 1
      {700, "+"},                    // speed 1
      {800, "4"},                    // level 3
      {820, std::string(13, '+')},   // speed 14
      {900, std::string(400, ' ')},  // past the end of the text and on from its start
      {1100, "1"},                   // level 0
      {1160, "3"},                   // level 2
      {1300, "------"},              // speed 8
      {1450, "2"},                   // level 1
      {1500, "4"},                   // level 3
      {1620, "1"},                   // level 0
      {1700, "4"},                   // level 3
      {1800, "-+-+-+"},              // speed 7, 8, 7, ...
      {1900, "3"},                   // level 2
      {2000, "4"},                   // level 3
      {2100, "2"},                   // level 1
      {2250, "4"},                   // level 3
  };
  std::vector<ScheduledKey> keys;
  for (const Typed& t : script) {
    for (char c : t.codes) keys.push_back({t.refresh, static_cast<std::uint8_t>(c)});
  }
  // Early messages keep the transitions coming, some of them typed during a transition.
  for (std::uint64_t r = 160; r < 2400; r += 37) keys.push_back({r, '\r'});
  keys.push_back({2450, 'q'});
  // Must be stable, since keys with the same refresh are read in the order they stand in. The
  // Enter of refresh 900 (160 + 20 * 37) stays behind the 400 Spaces, and "-+-+-+" keeps its
  // order.
  std::stable_sort(keys.begin(), keys.end(), [](const ScheduledKey& a, const ScheduledKey& b) {
    return a.afterRefresh < b.afterRefresh;
  });

  constexpr std::uint64_t Stretch = 250;
  std::vector<std::uint64_t> digests;
  std::uint64_t digest = 0;
  const auto add = [&](std::uint8_t byte) {
    digest = (digest ^ byte) * 0x100000001b3ULL;  // FNV-1a
  };
  std::set<int> levels, speeds, patterns;
  bool wrapped = false;
  std::uint16_t lastStart = 0;
  const IntroRun run = runIntro(
      keys, 10000,
      [&](const frame::IntroState& s, display::HeadlessDisplay&) {
        levels.insert(s.DetailLevel);
        speeds.insert(s.scroller.scrollState.speed);
        // The pattern index counts only while a transition runs, that is while its counter is not
        // 0.
        if (s.panel.transitionCounter() != 0) patterns.insert(s.panel.patternIndex());
        // Nothing moves the text backwards, so a smaller start index means it went past its end.
        wrapped = wrapped || s.scroller.scrollState.startIndex < lastStart;
        lastStart = s.scroller.scrollState.startIndex;
      },
      [&](const platform::Refresh& refresh, display::HeadlessDisplay&) {
        // Each stretch starts afresh, at refreshes 1, 251, 501 and so on, and is stored at 250,
        // 500, 750, so a difference in one does not by itself carry into the next digest.
        if ((refresh.number - 1) % Stretch == 0) digest = 0xcbf29ce484222325ULL;
        add(refresh.mode);
        for (std::uint8_t b : refresh.pixels) add(b);
        for (std::uint8_t b : refresh.palette) add(b);
        if (refresh.number % Stretch == 0) digests.push_back(digest);
      });
  ASSERT_TRUE(run.ended);
  digests.push_back(digest);  // the last, shorter stretch

  // These check the script rather than the pictures: after an edit to the keys, the digests should
  // still stand for every level, both ends of the speed range, eight patterns and a wrap of the
  // text.
  EXPECT_EQ(levels, (std::set<int>{0, 1, 2, 3}));
  EXPECT_TRUE(speeds.count(0) && speeds.count(14));
  EXPECT_EQ(patterns.size(), 8U);
  EXPECT_TRUE(wrapped);

  const std::vector<std::uint64_t> expected = {
      0x71a5f217f847d240ULL, 0x201095e710ffadd5ULL, 0x27b3bcc9c4eda290ULL, 0x39f216b87a790885ULL,
      0x838de75350dda504ULL, 0xe5b9e76c649416e6ULL, 0xbe8eb0c1848ac249ULL, 0xf885a9bde6a843e3ULL,
      0xeb0898d26c79196eULL, 0xe37ba8aadb47b55dULL, 0x58f4639b814b5fabULL,
  };
  // The 'q' after 2450 ends the run at refresh 2514: ten full stretches and one of 14 refreshes,
  // eleven digests.
  ASSERT_EQ(digests.size(), expected.size());
  for (std::size_t i = 0; i < digests.size(); ++i) {
    EXPECT_EQ(digests[i], expected[i])
        << "refreshes " << i * Stretch + 1 << " to " << (i + 1) * Stretch;
  }
}

}  // namespace

// ---- the study probe ---------------------------------------------------------------------------

namespace study {

// Runs the intro headless, with the probe on the frame listener or without any listener, and
// returns each refresh's digest and the probe's state after each main-loop frame.
struct ProbedRun {
  // Entry i belongs to refresh i + 1, fades included.
  std::vector<std::uint32_t> digests;
  // Entry n belongs to refresh 129 + n, as the main loop shows one refresh a frame.
  std::vector<frame::StudyState> states;
};

ProbedRun run(const std::string& keys, std::uint64_t refreshes, bool probed) {
  display::HeadlessDisplay::Options options;
  options.keys = vga::parseKeyScript(keys);
  options.refreshLimit = refreshes;
  display::HeadlessDisplay display(std::move(options));
  ProbedRun out;
  display.setRefreshListener([&out](const platform::Refresh& refresh) {
    out.digests.push_back(vga::refreshDigest(refresh));
  });
  frame::Intro intro(display);
  frame::StudyProbe probe;
  try {
    // Relies on run() leaving by an exception, ProgramExit or RefreshLimitReached; if it returned,
    // the probed run below would start as well. Both are normal ends here, so they are caught and
    // `out` keeps what was gathered until then.
    if (!probed) intro.run();
    frame::runWithProbe(
        intro, probe, [&display] { return display.refreshCount(); },
        [&out](const frame::StudyState& state) { out.states.push_back(state); });
  } catch (const platform::ProgramExit&) {
  } catch (const display::RefreshLimitReached&) {
  }
  return out;
}

}  // namespace study

TEST(StudyProbe, ChangesNoRefreshOfARunThroughEveryKey) {
  // The 'x' after 700 is an exit key, so the run ends at 700 + 64 = 764, before the limit, and the
  // comparison covers the fade-out too.
  const std::string keys = "140:2 170:+ 190:+ 200:Space 230:Enter 260:1 300:3 330:4 360:- 700:x";
  const study::ProbedRun plain = study::run(keys, 1000, false);
  const study::ProbedRun probed = study::run(keys, 1000, true);
  EXPECT_EQ(plain.digests, probed.digests);
  // Equal digests would prove little if the probe had not been at work, so it must have reported
  // states, the first for the first main-loop frame.
  ASSERT_FALSE(probed.states.empty());
  EXPECT_EQ(probed.states.front().refresh, 129U);
}

TEST(StudyProbe, DepthsAreThoseTheShownFrameDrewWith) {
  // The oscillator's positions repeat every 36 steps; ring entry i holds step i + 2, and
  // scroller frame f (the fade-in's frames counted) reads steps f + 1 to f + 24.
  constexpr std::array<std::uint16_t, 36> Period = {
      291, 299, 306, 312, 317, 321, 324, 326, 327, 327, 326, 324, 321, 317, 312, 306, 299, 291,
      282, 274, 267, 261, 256, 252, 249, 247, 246, 246, 247, 249, 252, 256, 261, 267, 274, 282};
  // Leaves room for 80 main-loop frames, refreshes 129 to 208, which is more than two periods of
  // 36.
  const study::ProbedRun probed = study::run("", 129 + 80, true);
  ASSERT_GE(probed.states.size(), 80U);
  for (std::size_t n = 0; n < 80; ++n) {
    const std::size_t f = 65 + n;  // 64 frames of fade-in come first
    for (std::size_t k = 0; k < frame::LineSlots; ++k) {
      // Period[0] is step 1, so step s is found at (s - 1) % 36, and slot k of frame f holds step
      // f + 1 + k. For n = 0 and k = 0, f is 65, the step is 66 and the index 65 % 36 = 29, which
      // gives 249.
      ASSERT_EQ(probed.states[n].depths[k], Period[(f + 1 + k - 1) % 36])
          << "main-loop frame " << n << ", slot " << k + 1;
    }
  }
}

TEST(StudyProbe, TellsTheShownMessageOnlyOnceALineHasBeenSwitchedIn) {
  const study::ProbedRun probed = study::run("", 129 + 400, true);
  ASSERT_FALSE(probed.states.empty());
  // Entry 0 is a real message, so "none yet" needs a value of its own, and the text is empty until
  // then.
  EXPECT_EQ(probed.states.front().shownEntry, frame::NoEntry);
  EXPECT_EQ(probed.states.front().text[0], '\0');
  // Finds the first frame in which entry 0 counts as shown; nextEntry must by then have moved on
  // to 1.
  const auto shown = std::find_if(probed.states.begin(), probed.states.end(),
                                  [](const frame::StudyState& s) { return s.shownEntry == 0; });
  ASSERT_NE(shown, probed.states.end());
  // Entry 0 is the title line, drawn between two balls.
  EXPECT_EQ(std::string(shown->text.data()), "@ V Y X @");
  EXPECT_EQ(shown->nextEntry, 1);
}
