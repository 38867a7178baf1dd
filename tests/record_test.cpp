#include <gtest/gtest.h>

#include <string>

#include "options.hpp"

namespace {

TEST(Selection, ParsesNumbersAndRanges) {
  std::string error;
  const auto s = record::parseSelection("1,65-70,300", error);
  ASSERT_TRUE(s.has_value()) << error;
  for (std::uint64_t r : {1, 65, 66, 70, 300}) EXPECT_TRUE(s->contains(r)) << r;
  for (std::uint64_t r : {0, 2, 64, 71, 299, 301}) EXPECT_FALSE(s->contains(r)) << r;
}

TEST(Selection, RefusesWhatDoesNotParse) {
  for (const char* bad : {"", "1,", "a", "5-", "-5", "7-3", "1,,2", "1;2"}) {
    std::string error;
    EXPECT_FALSE(record::parseSelection(bad, error).has_value()) << bad;
    EXPECT_NE(error.find("--select"), std::string::npos);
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
      {{"--screenshot", "0:a.png"}, "--screenshot"},
      {{"--screenshot", "5:"}, "--screenshot"},
      {{"--screenshot", "a.png"}, "--screenshot"},
      {{"--video", "a.avi"}, "--video"},
      {{"--video", "mp4"}, "--video"},
      {{"--gif"}, "--gif: missing value"},
  };
  for (const auto& [args, needle] : cases) {
    const record::ParseResult r = record::parseOptions(args);
    EXPECT_NE(r.error.find(needle), std::string::npos) << needle << " / " << r.error;
  }
}

TEST(Options, CollectsTheRunsSettings) {
  const record::ParseResult r =
      record::parseOptions({"--keys", "300:Esc", "--refreshes", "500", "--raw", "run.bin", "--png",
                            "out", "--select", "1-3"});
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.options.keys.size(), 1U);
  EXPECT_EQ(*r.options.refreshes, 500U);
  EXPECT_EQ(*r.options.rawFile, "run.bin");
  EXPECT_EQ(*r.options.pngDir, "out");
  EXPECT_TRUE(r.options.select->contains(2));
  EXPECT_FALSE(r.options.scalesPngs());
  EXPECT_EQ(r.options.movingSize(), (picture::ImageSize{1280, 960}));
}

TEST(Options, CollectsThePictureOutputs) {
  const record::ParseResult r =
      record::parseOptions({"--gif", "a.gif", "--video", "clip.WebM", "--screenshot", "10:a:b.png",
                            "--screenshot", "20:c.png", "--scale", "2", "--aspect", "square"});
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(*r.options.gifFile, "a.gif");
  EXPECT_EQ(*r.options.videoFile, "clip.WebM");
  EXPECT_EQ(r.options.videoFormat, record::VideoFormat::WebM);
  ASSERT_EQ(r.options.screenshots.size(), 2U);
  EXPECT_EQ(r.options.screenshots[0].refresh, 10U);
  EXPECT_EQ(r.options.screenshots[0].path, "a:b.png");
  EXPECT_TRUE(r.options.scalesPngs());
  EXPECT_EQ(r.options.movingSize(), (picture::ImageSize{640, 400}));
  for (const auto& [name, format] : std::vector<std::pair<std::string, record::VideoFormat>>{
           {"x.mp4", record::VideoFormat::Mp4}, {"dir.v/x.mkv", record::VideoFormat::Matroska}}) {
    const record::ParseResult v = record::parseOptions({"--video", name});
    ASSERT_TRUE(v.error.empty()) << v.error;
    EXPECT_EQ(v.options.videoFormat, format) << name;
  }
}

}  // namespace
