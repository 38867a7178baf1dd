#include <gtest/gtest.h>

#include <string>

#include "failure.hpp"
#include "options.hpp"

namespace {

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
      // A folder of files has no standard output; a second output of a kind is not dropped.
      {{"--dump-data", "-"}, "--dump-data: writes a folder"},
      {{"--refreshes", "5", "--png", "-"}, "--png: writes a folder"},
      {{"--refreshes", "5", "--gif", "a.gif", "--gif", "b.gif"}, "--gif: given twice"},
      {{"--refreshes", "5", "--video", "a.mp4", "--video", "-"}, "--video: given twice"},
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
}

TEST(Options, KnowsTheRunsLengthFromTheLimitOrTheExitKey) {
  const std::vector<std::pair<std::vector<std::string_view>, std::uint64_t>> cases = {
      {{"--keys", "300:Esc"}, 300 + 64},
      {{"--keys", "0:Esc"}, 129 + 64},                // read in the first main-loop frame
      {{"--keys", "0:+ 0:+ 0:Esc"}, 131 + 64},        // one key a frame
      {{"--keys", "200:+ 200:Esc 900:x"}, 201 + 64},  // the first exit key ends it
      {{"--keys", "300:Esc", "--refreshes", "100"}, 100},
      {{"--keys", "10:+", "--refreshes", "500"}, 500},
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
}

}  // namespace
