#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "commit.hpp"
#include "failure.hpp"
#include "file_outputs.hpp"
#include "options.hpp"
#include "video_output.hpp"

namespace {

// What ends a run is reported in one line with its exit code; an error from the system that is
// no Failure (a thread that cannot start, memory) is caught too, so the run's files are removed
// on the way out instead of being left to std::terminate.
TEST(ReportFailures, GivesEveryErrorThatEndsARunOneLineAndItsCode) {
  struct Case {
    std::function<int()> step;
    int exitCode;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[] { return 0; }, 0, ""},
      {[]() -> int { record::fail("--gif x.gif: No space left on device"); }, 1,
       "intro-record: --gif x.gif: No space left on device\n"},
      {[]() -> int { throw std::system_error(EAGAIN, std::generic_category(), "thread"); }, 1,
       "intro-record: thread: Resource temporarily unavailable: nothing written\n"},
      {[]() -> int { throw std::bad_alloc(); }, 1,
       "intro-record: out of memory: nothing written\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream errors;
    EXPECT_EQ(record::reportFailures(errors, c.step), c.exitCode) << c.line;
    EXPECT_EQ(errors.str(), c.line);
  }
}

TEST(Selection, ParsesNumbersAndRanges) {
  const record::RefreshSelection s = record::parseSelection("1,65-70,300");
  for (std::uint64_t r : {1, 65, 66, 70, 300}) EXPECT_TRUE(s.contains(r)) << r;
  for (std::uint64_t r : {0, 2, 64, 71, 299, 301}) EXPECT_FALSE(s.contains(r)) << r;
}

TEST(Selection, RefusesWhatDoesNotParse) {
  for (const char* bad : {"", "1,", "a", "5-", "-5", "7-3", "1,,2", "1;2"}) {
    try {
      record::parseSelection(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const record::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find("--select"), std::string::npos);
    }
  }
}

TEST(Options, ReportsTheOptionThatIsWrong) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"--raw"}, "--raw: missing value"},
      {{"--refreshes", "ten"}, "--refreshes"},
      {{"--refreshes", "0"}, "--refreshes"},
      {{"--keys", "1:+ nonsense"}, "nonsense"},
      {{"--select", "1-", "--png", "d"}, "--select"},
      {{"--select", "1"}, "--select"},
      {{"--scale", "13"}, "--scale"},
      {{"--scale", "2x"}, "--scale"},
      {{"--aspect", "16:9"}, "--aspect"},
      {{"--look", "vhs"}, "--look"},
      {{"--screenshot", "0:a.png"}, "--screenshot"},
      {{"--screenshot", "5:"}, "--screenshot"},
      {{"--screenshot", "a.png"}, "--screenshot"},
      {{"--video", "a.avi"}, "--video"},
      {{"--video", "mp4"}, "--video"},
      {{"--gif"}, "--gif: missing value"},
      // Control bytes of an argument are shown escaped, so the message stays one line.
      {{"--frob\r\x01"}, "\"--frob\\r\\x01\""},
      {{"--keys", "5:\x1b[2J"}, "\"5:\\x1b[2J\""},
      // Bytes that are no character, and the 8-bit CSI, are numbers; letters stay letters.
      {{"--frob\xff\xc2\x9b[2J"}, "\"--frob\\xff\\xc2\\x9b[2J\""},
      {{"--fr\xc3\xa9"
        "b\xe2\x82"},
       "\"--fr\xc3\xa9"
       "b\\xe2\\x82\""},
      // A run that nothing ends would fill the disk.
      {{"--raw", "run.bin"}, "give --refreshes N or an exit key"},
      {{"--keys", "10:+ 20:Space 30:Enter 40:1 50:-", "--raw", "run.bin"},
       "no key in the script ends the run"},
      {{"--dump-data", "d", "--raw", "r.bin"}, "--dump-data"},
      {{"--pack", "p", "--dump-data", "d", "--keys", "300:Esc"},
       "--dump-data: writes the built-in data, or the pack's, and records nothing; give it alone "
       "or with --pack"},
      // A run plays one pack, which has a name.
      {{"--pack"}, "--pack: missing value"},
      {{"--refreshes", "5", "--pack", ""}, "--pack: the file name is empty"},
      {{"--refreshes", "5", "--pack", "a", "--pack", "b"},
       "--pack: given twice; a run plays one pack"},
      // A folder of files has no standard output; a second output of a kind is not dropped.
      {{"--dump-data", "-"}, "--dump-data: writes a folder"},
      {{"--refreshes", "5", "--png", "-"}, "--png: writes a folder"},
      {{"--refreshes", "5", "--gif", "a.gif", "--gif", "b.gif"}, "--gif: given twice"},
      {{"--refreshes", "5", "--video", "a.mp4", "--video", "-"}, "--video: given twice"},
      // A run of more than a week would practically never end; its refreshes are refused.
      {{"--keys", "18446744073709551615:Esc"},
       "--keys: refresh 18446744073709551615 is past 42336000"},
      {{"--keys", "100:+ 42336001:Esc"}, "--keys: refresh 42336001 is past 42336000"},
      {{"--refreshes", "42336001"}, "--refreshes: \"42336001\" is past 42336000"},
      {{"--keys", "9:x", "--screenshot", "42336001:x.png"},
       "--screenshot: refresh 42336001 is past 42336000"},
      // What the run cannot reach is known before it.
      {{"--keys", "300:Esc", "--screenshot", "99999:x.png"},
       "--screenshot 99999:x.png: the run ends after 364 refreshes"},
      {{"--refreshes", "10", "--png", "d", "--select", "20-30,40"},
       "--select: no refresh of the run is selected; the run has 10 refreshes"},
      // A video into a FIFO or a descriptor names its container.
      {{"--refreshes", "5", "--video", "/dev/fd/3"}, "name the container with --video-format"},
      {{"--refreshes", "5", "--video", "v", "--video-format", "avi"},
       "--video-format: \"avi\" is none of mp4, mkv, webm"},
      {{"--refreshes", "5", "--video-format", "mkv"}, "--video-format: only applies to --video"},
      {{"--refreshes", "5", "--video", "a.mp4", "--video-format", "webm"},
       "--video-format: webm, but the name a.mp4 says mp4"},
  };
  for (const auto& [args, needle] : cases) {
    try {
      record::parseOptions(args);
      ADD_FAILURE() << "accepted, expected " << needle;
    } catch (const record::Failure& failure) {
      EXPECT_EQ(failure.exitCode(), record::RefusedExit) << needle;
      EXPECT_NE(std::string(failure.what()).find(needle), std::string::npos)
          << needle << " / " << failure.what();
    }
  }
}

TEST(Options, CollectsTheRunsSettings) {
  const record::Options o =
      record::parseOptions({"--keys", "300:Esc", "--refreshes", "500", "--raw", "run.bin", "--png",
                            "out", "--select", "1-3"});
  EXPECT_EQ(o.keys.size(), 1U);
  EXPECT_EQ(*o.refreshes, 500U);
  EXPECT_EQ(*o.rawFile, "run.bin");
  EXPECT_EQ(*o.pngDir, "out");
  EXPECT_TRUE(o.select->contains(2));
  EXPECT_FALSE(o.scalesPngs());
  EXPECT_EQ(o.movingSize(), (picture::ImageSize{1280, 960}));
  EXPECT_FALSE(o.packFile);
  EXPECT_EQ(record::parseOptions({"--refreshes", "5", "--pack", "my.intropack"}).packFile,
            "my.intropack");
  // --dump-data writes a pack's data as well as the built-in one.
  const record::Options dump = record::parseOptions({"--pack", "p", "--dump-data", "d"});
  EXPECT_EQ(dump.packFile, "p");
  EXPECT_EQ(dump.dumpDataDir, "d");
}

// --help comes from the option table: every option, each line within 79 columns.
TEST(Usage, ListsEveryOptionWithinEightyColumns) {
  const std::string text = record::usage();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 79U) << text.substr(start, end - start);
    start = end + 1;
  }
  for (const char* lead :
       {"\n  --keys SCRIPT     keys typed", "\n  --pack FILE       play the intro pack",
        "\n  --screenshot R:FILE  refresh R", "\n  --help            this text\n",
        "\n  --version         the program's name and version\n\nWithout"}) {
    EXPECT_NE(text.find(lead), std::string::npos) << lead;
  }
}

TEST(Options, KnowsTheRunsLengthFromTheLimitOrTheExitKey) {
  const std::vector<std::pair<std::vector<std::string_view>, std::uint64_t>> cases = {
      {{"--keys", "300:Esc"}, 300 + 64},
      {{"--keys", "0:Esc"}, 129 + 64},                // read in the first main-loop frame
      {{"--keys", "0:+ 0:+ 0:Esc"}, 131 + 64},        // one key a frame
      {{"--keys", "200:+ 200:Esc 900:x"}, 201 + 64},  // the first exit key ends it
      {{"--keys", "300:Esc", "--refreshes", "100"}, 100},
      {{"--keys", "10:+", "--refreshes", "500"}, 500},
      // The keys are typed in the order of their refreshes, not of the script.
      {{"--keys", "300:x 100:Esc"}, 129 + 64},
      {{"--keys", "130:Esc 0:+ 0:+ 0:+"}, 132 + 64},
      // The longest run still counts without wrapping.
      {{"--keys", "42336000:Esc"}, 42336000 + 64},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(record::parseOptions(args).expectedRefreshes(), expected) << args[1];
  }
}

TEST(Options, CollectsThePictureOutputs) {
  const record::Options o = record::parseOptions(
      {"--keys", "9:x", "--gif", "a.gif", "--video", "clip.WebM", "--screenshot", "10:a:b.png",
       "--screenshot", "20:c.png", "--scale", "2", "--aspect", "square"});
  EXPECT_EQ(*o.gifFile, "a.gif");
  EXPECT_EQ(*o.videoFile, "clip.WebM");
  EXPECT_EQ(o.videoFormat, record::VideoFormat::WebM);
  ASSERT_EQ(o.screenshots.size(), 2U);
  EXPECT_EQ(o.screenshots[0].refresh, 10U);
  EXPECT_EQ(o.screenshots[0].path, "a:b.png");
  EXPECT_TRUE(o.scalesPngs());
  EXPECT_EQ(o.movingSize(), (picture::ImageSize{640, 400}));
  for (const auto& [name, format] : std::vector<std::pair<std::string, record::VideoFormat>>{
           {"x.mp4", record::VideoFormat::Mp4},
           {"dir.v/x.mkv", record::VideoFormat::Matroska},
           {"-", record::VideoFormat::Matroska}}) {
    EXPECT_EQ(record::parseOptions({"--refreshes", "1", "--video", name}).videoFormat, format)
        << name;
  }
  for (const auto& [name, format, named] :
       std::vector<std::tuple<std::string, std::string, record::VideoFormat>>{
           {"/dev/fd/3", "webm", record::VideoFormat::WebM},
           {"-", "mp4", record::VideoFormat::Mp4},
           {"fifo", "MKV", record::VideoFormat::Matroska},
           {"x.mkv", "mkv", record::VideoFormat::Matroska}}) {
    EXPECT_EQ(record::parseOptions({"--refreshes", "1", "--video", name, "--video-format", format})
                  .videoFormat,
              named)
        << name << " " << format;
  }
}

// PNG names are as wide as the run's last refresh needs, and six digits at least, so that they
// sort in the order of the refreshes.
TEST(PngNames, AreWideEnoughForTheRunToSort) {
  EXPECT_EQ(record::PngDirOutput::fileName(1, record::pngNameDigits(364)), "000001.png");
  EXPECT_EQ(record::pngNameDigits(999'999), 6U);
  EXPECT_EQ(record::pngNameDigits(1'000'000), 7U);
  EXPECT_EQ(record::pngNameDigits(42'336'064), 8U);
  for (const std::uint64_t run : {999'999ULL, 1'000'000ULL, 12'345'678ULL, 42'336'064ULL}) {
    const std::size_t digits = record::pngNameDigits(run);
    std::vector<std::uint64_t> refreshes = {1, 9, 10, 99'999, 999'999, run / 2, run};
    std::sort(refreshes.begin(), refreshes.end());
    std::vector<std::string> names;
    for (const std::uint64_t r : refreshes) {
      if (r <= run) names.push_back(record::PngDirOutput::fileName(r, digits));
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << run;
    EXPECT_EQ(names.back().size(), digits + 4) << run;
  }
}

// INTRO_RECORD_ENCODER_TIMEOUT: plain decimal seconds, nothing around them.
TEST(EncoderTimeLimit, TakesDecimalSecondsAndNothingElse) {
  const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
      {"5", 5000},           {"0.5", 500},         {"86400", 86'400'000},   {"", 30'000},
      {" 5", std::nullopt},  {"5 ", std::nullopt}, {"\t5", std::nullopt},   {"0x1p3", std::nullopt},
      {"1e1", std::nullopt}, {"+5", std::nullopt}, {"inf", std::nullopt},   {"nan", std::nullopt},
      {"0", std::nullopt},   {"-1", std::nullopt}, {"86401", std::nullopt}, {"5s", std::nullopt},
  };
  for (const auto& [text, milliseconds] : cases) {
    ASSERT_EQ(setenv("INTRO_RECORD_ENCODER_TIMEOUT", text.c_str(), 1), 0);
    try {
      const std::chrono::milliseconds limit = record::encoderTimeLimit();
      EXPECT_EQ(limit.count(), milliseconds.value_or(-1)) << '"' << text << '"';
    } catch (const record::Failure& failure) {
      EXPECT_FALSE(milliseconds) << '"' << text << "\": " << failure.what();
      EXPECT_EQ(failure.exitCode(), record::RefusedExit);
    }
  }
  unsetenv("INTRO_RECORD_ENCODER_TIMEOUT");
}

// The commit on its own, for both ways of replacing a file: by exchanging names, and by moving
// the old file aside where a file system cannot exchange them.
struct CommitCase {
  const char* name;
  record::Commit::Method method;
};

void PrintTo(const CommitCase& c, std::ostream* os) {
  *os << c.name;
}

class CommitFiles : public testing::TestWithParam<CommitCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/intro-commit-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name)) << text;
  }
  // Every file of the folder with its contents; folders as "/".
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::ifstream in(entry.path());
      all[entry.path().filename().string()] =
          entry.is_directory()
              ? "/"
              : std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }
  // The run's files a.new (replacing a) and b.new (new at b).
  void addTwo(record::Commit& commit) const {
    write("a", "old a");
    write("a.new", "new a");
    write("b.new", "new b");
    commit.add(path("a.new"), path("a"), "a");
    commit.add(path("b.new"), path("b"), "b");
  }

  std::filesystem::path dir_;
};

TEST_P(CommitFiles, KeepsTheRunsFilesOnceSealed) {
  {
    record::Commit commit(GetParam().method);
    addTwo(commit);
    commit.apply();
    commit.seal();
  }
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"a", "new a"}, {"b", "new b"}}));
}

TEST_P(CommitFiles, PutsEveryTargetBackUnlessSealed) {
  {
    record::Commit commit(GetParam().method);
    addTwo(commit);
    commit.apply();
  }
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"a", "old a"}}));
}

TEST_P(CommitFiles, PutsEveryTargetBackWhenOneCannotBeReplaced) {
  std::filesystem::create_directory(path("c"));
  {
    record::Commit commit(GetParam().method);
    addTwo(commit);
    write("c.new", "new c");
    commit.add(path("c.new"), path("c"), "--raw c");
    try {
      commit.apply();
      ADD_FAILURE() << "a folder was replaced";
    } catch (const record::Failure& failure) {
      EXPECT_EQ(failure.exitCode(), record::FailedExit);
      EXPECT_EQ(std::string(failure.what()), "--raw c: Is a directory");
    }
  }
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"a", "old a"}, {"c", "/"}}));
}

TEST_P(CommitFiles, RemovesNothingThatIsNotTheRuns) {
  {
    record::Commit commit(GetParam().method);
    addTwo(commit);
    commit.apply();
    // Another program puts its own files where the run's went.
    write("b.other", "someone's b");
    std::filesystem::rename(path("b.other"), path("b"));
  }
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"a", "old a"}, {"b", "someone's b"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, CommitFiles,
    testing::Values(CommitCase{"Exchange", record::Commit::Method::Exchange},
                    CommitCase{"MoveAside", record::Commit::Method::MoveAside}),
    [](const testing::TestParamInfo<CommitCase>& info) { return info.param.name; });

}  // namespace
