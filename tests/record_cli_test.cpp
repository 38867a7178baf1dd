// intro-record as its users run it: a subprocess whose files are decoded back.
#include <fcntl.h>
#include <gif_lib.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gif_output.hpp"
#include "intro_run.hpp"
#include "panel/message_panel.hpp"
#include "picture/image_scale.hpp"
#include "picture/refresh_image.hpp"
#include "resources/intro_pack.hpp"
#include "resources/screen_layout.hpp"
#include "run_program.hpp"
#include "sample_packs.hpp"
#include "vga/refresh_clock.hpp"
#include "video_output.hpp"

namespace {

namespace fs = std::filesystem;

using testing_support::Outcome;
using testing_support::readFile;

// Runs program with args, standard output and error into files; pathVariable replaces PATH.
Outcome spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
              const std::optional<std::string>& pathVariable = std::nullopt) {
  testing_support::Launch launch{program, args, dir};
  // An empty optional leaves the launch's env as it is. The refusal test passes a folder without
  // ffmpeg, or one with a fake ffmpeg, to steer which program is found.
  if (pathVariable) launch.env["PATH"] = *pathVariable;
  return testing_support::run(launch);
}

// Lets the video tests skip themselves on a machine without the tools instead of failing there.
bool installed(const std::string& program) {
  return record::findProgram(program).has_value();
}

// One record of --raw.
struct RawRecord {
  std::uint8_t mode;
  // 64000 palette indices in graphics mode, or 4000 bytes of character and attribute pairs in text
  // mode.
  std::vector<std::uint8_t> pixels;
  platform::Palette palette;
};

// Records stand back to back without a count or header: one mode byte, the pixels, then 768
// palette bytes. The mode byte alone tells how long its record is, so one misread length would
// shift everything after it.
std::vector<RawRecord> readRaw(const fs::path& path) {
  const std::string bytes = readFile(path);
  std::vector<RawRecord> records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    RawRecord r{};
    r.mode = static_cast<std::uint8_t>(bytes[at++]);
    const std::size_t size = r.mode == platform::GraphicsMode ? 64000 : 4000;
    // The mode byte is already consumed, so what must still fit is pixels plus palette. A record
    // cut short is dropped without an error, which is why callers check the number of records they
    // get.
    if (at + size + 768 > bytes.size()) break;
    r.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    std::memcpy(r.palette.data(), bytes.data() + at, 768);
    at += 768;
    records.push_back(std::move(r));
  }
  return records;
}

// What the refresh shows, in true colour at its own size.
picture::RgbImage shown(const RawRecord& r, std::uint64_t number) {
  // The refresh refers to the record's own pixels and palette, and the result is what the GIF and
  // video tests take as the true picture.
  return picture::renderRefresh(platform::Refresh{number, r.mode, r.pixels, r.palette});
}

// What the decoder hands out for each image of a GIF. The tests add up the delays, compare the
// colour table flag with the palettes and compare the composed picture with the raw record.
struct GifPicture {
  int delay;                   // hundredths of a second
  bool ownColours;             // carries a local colour table
  picture::RgbImage composed;  // the whole picture as shown after this one
};

// Decodes a GIF; calls back with each picture as a viewer shows it.
bool decodeGif(const fs::path& path, picture::ImageSize& size,
               const std::function<void(std::size_t, const GifPicture&)>& onPicture) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return false;
  // Reads the whole file into memory, so all images are at hand below. A failure here still has to
  // close the file, since opening it succeeded.
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return false;
  }
  // Set before the first callback, so a callback may rely on it. When the function returns false,
  // the caller's value is unchanged.
  size = {static_cast<std::size_t>(gif->SWidth), static_cast<std::size_t>(gif->SHeight)};
  // One picture serves the whole file and starts black. An image that covers only part of the
  // screen overwrites just its rectangle, and the rest stays as the images before it left it.
  GifPicture picture{
      0, false, {size.width, size.height, std::vector<std::uint8_t>(size.width * size.height * 3)}};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // Zeroed first, so an image without a control block counts as delay 0, which the pace test
    // would then reject as below 2.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    // An image's own table takes precedence over the file's global one, as the GIF format
    // prescribes.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < image.ImageDesc.Height; ++y) {
      for (int x = 0; x < image.ImageDesc.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
        // Left and Top shift the image within the screen, and the row length is that of the
        // screen, not of the image.
        std::uint8_t* dst = picture.composed.rgb.data() +
                            ((static_cast<std::size_t>(image.ImageDesc.Top + y) * size.width) +
                             static_cast<std::size_t>(image.ImageDesc.Left + x)) *
                                3;
        dst[0] = c.Red;
        dst[1] = c.Green;
        dst[2] = c.Blue;
      }
    }
    picture.delay = control.DelayTime;
    picture.ownColours = image.ImageDesc.ColorMap != nullptr;
    // The callback gets a reference to the picture that the next image draws over, so it must copy
    // whatever it wants to keep.
    onPicture(static_cast<std::size_t>(i), picture);
  }
  DGifCloseFile(gif, &error);
  return true;
}

// Gives each test a new folder of its own and runs the real program against it. Tests build all
// their file names with path(), so nothing is shared between tests and one removal cleans up after
// each.
class RecordCli : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/intro-record-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome record(const std::vector<std::string>& args,
                 const std::optional<std::string>& pathVariable = std::nullopt) {
    // The program's location is a macro set by the build. Arguments are passed as a list, so names
    // with spaces or quotes need no escaping here.
    return spawn(INTRO_RECORD_PATH, args, dir_, pathVariable);
  }
  // Only forms the name; nothing is created, so a test can also use it for files that must not
  // exist.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(RecordCli, RawRecordsTheTextFadeThenTheGraphicsRefreshesOfARun) {
  const std::string raw = path("run.bin");
  // Escape arrives after refresh 300 and the run goes on for 64 more, which makes 364. The first
  // 64 of them are in text mode and the other 300 in graphics mode.
  const Outcome run = record({"--keys", "300:Esc", "--raw", raw});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("364 refreshes written"), std::string::npos) << run.out;
  const std::vector<RawRecord> records = readRaw(raw);
  ASSERT_EQ(records.size(), 364U);
  // The exact size also catches stray bytes at the end, which readRaw would drop without notice.
  EXPECT_EQ(fs::file_size(raw), 64U * (1 + 4000 + 768) + 300U * (1 + 64000 + 768));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].mode, i < 64 ? platform::TextMode : platform::GraphicsMode) << i;
  }
  // The key help stands on rows 0 to 8 of the text screen.
  std::string row1;
  // Row 1 starts at cell 80, and a cell is two bytes with the character first, hence the doubled
  // index.
  for (std::size_t c = 0; c < 34; ++c) row1 += static_cast<char>(records[0].pixels[(80 + c) * 2]);
  EXPECT_EQ(row1, "  KEYS:  +/- Change scroll speed  ");
  // Row 9 is the first one below the help, so it must be empty.
  EXPECT_EQ(records[0].pixels[9 * 80 * 2], ' ');
}

TEST_F(RecordCli, GifKeepsEverySecondRefreshAndTheTruePace) {
  // Covers one refresh, odd and even counts, and a run long enough for rounding errors in the
  // delays to add up.
  for (const std::uint64_t refreshes : {1U, 2U, 3U, 4U, 141U}) {
    const std::string gif = path("run.gif");
    const Outcome run =
        record({"--refreshes", std::to_string(refreshes), "--gif", gif, "--scale", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    picture::ImageSize size;
    std::size_t pictures = 0;
    int total = 0;
    ASSERT_TRUE(decodeGif(gif, size, [&](std::size_t, const GifPicture& p) {
      ++pictures;
      total += p.delay;
      // Two refreshes last about 2.86 hundredths, so whole delays must vary between pictures. The
      // upper bound leaves room for a last picture that stands for three refreshes, about 4.29.
      EXPECT_GE(p.delay, 2) << refreshes;
      EXPECT_LE(p.delay, 5) << refreshes;
    }));
    EXPECT_EQ(size, (picture::ImageSize{320, 240}));
    // An odd refresh at the end gets no picture of its own: 3 refreshes give 1 picture and 141
    // give 70. A single refresh still gives one.
    EXPECT_EQ(pictures, refreshes == 1 ? 1 : refreshes / 2) << refreshes;
    // The refreshes' time in hundredths; a single refresh still gets the shortest delay.
    constexpr double Rate = vga::RefreshesPerSecond;
    const int expected =
        refreshes == 1 ? 2 : static_cast<int>(std::lround(refreshes * 100.0 / Rate));
    // For 141 refreshes the total is 201. Giving each of the 70 pictures a rounded delay of 3
    // would make 210, so the rounding has to be carried from picture to picture.
    EXPECT_EQ(total, expected) << refreshes;
    // The .part name must be gone once the file stands under its final name.
    EXPECT_FALSE(fs::exists(gif + ".part"));
  }
}

// Every source pixel, seen at its centre in the stretched picture, has the colour the raw
// record gives it.
void expectSameColours(const picture::RgbImage& expected, const picture::RgbImage& picture,
                       int tolerance, const std::string& what) {
  // Keeps the largest difference of any single channel, so one wrong pixel is enough to fail and
  // is not averaged away.
  int worst = 0;
  std::size_t checked = 0;
  // The outermost pixels are left out so that the neighbours read below always lie inside the
  // picture. Writing the bound as sy + 1 keeps an empty picture from wrapping around to a huge
  // unsigned limit.
  for (std::size_t sy = 1; sy + 1 < expected.height; ++sy) {
    for (std::size_t sx = 1; sx + 1 < expected.width; ++sx) {
      const std::uint8_t* e = expected.rgb.data() + (sy * expected.width + sx) * 3;
      if (tolerance > 0) {
        // Lossy video: only where the pixel's neighbours share its colour.
        bool flat = true;
        for (int dy = -1; dy <= 1 && flat; ++dy) {
          for (int dx = -1; dx <= 1 && flat; ++dx) {
            // Casting -1 to an unsigned type wraps, and adding it wraps back, so the sum is the
            // pixel before. This holds because sx and sy start at 1.
            const std::uint8_t* n =
                expected.rgb.data() + ((sy + static_cast<std::size_t>(dy)) * expected.width + sx +
                                       static_cast<std::size_t>(dx)) *
                                          3;
            flat = std::memcmp(n, e, 3) == 0;
          }
        }
        if (!flat) continue;
      }
      // Maps the centre of the source pixel, not its corner. From 320 to 1280 columns, source
      // pixel 1 covers 4 to 7 and is read at 3 x 1280 / 640 = 6, well away from the blended or
      // blurred edges.
      const std::size_t x = (2 * sx + 1) * picture.width / (2 * expected.width);
      const std::size_t y = (2 * sy + 1) * picture.height / (2 * expected.height);
      const std::uint8_t* p = picture.rgb.data() + (y * picture.width + x) * 3;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[c] - e[c]));
      ++checked;
    }
  }
  // Without this a picture with no flat areas, or one too small, would pass with nothing compared.
  EXPECT_GT(checked, 1000U) << what;
  EXPECT_LE(worst, tolerance) << what;
}

TEST_F(RecordCli, GifPicturesShowTheRawRecordsColours) {
  const std::string gif = path("run.gif");
  const std::string raw = path("run.bin");
  // One run writes both files, so the raw records are the very refreshes that the GIF was made
  // from. No scale is given, so the GIF has the default size of 1280 x 960.
  const Outcome run = record({"--refreshes", "140", "--gif", gif, "--raw", raw});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<RawRecord> records = readRaw(raw);
  ASSERT_EQ(records.size(), 140U);
  picture::ImageSize size;
  std::size_t pictures = 0;
  ASSERT_TRUE(decodeGif(gif, size, [&](std::size_t i, const GifPicture& p) {
    ++pictures;
    // Picture i shows refresh 2i + 1.
    const RawRecord& r = records[2 * i];
    const bool sameColoursAsFirst = r.palette == records[0].palette;
    // A local colour table exactly where the colours differ from the first picture's.
    if (i > 0) {
      EXPECT_EQ(p.ownColours, !sameColoursAsFirst) << i;
    }
    // Comparing whole pictures is slow, so three stand for all: refresh 1 in text mode, and
    // refreshes 81 and 139 in graphics mode. GIF loses nothing, hence the tolerance of 0.
    if (i == 0 || i == 40 || i == 69) {
      expectSameColours(shown(r, 2 * i + 1), p.composed, 0, "picture " + std::to_string(i));
    }
  }));
  EXPECT_EQ(size, (picture::ImageSize{1280, 960}));
  EXPECT_EQ(pictures, 70U);
}

// What ffprobe says about a video. A value it does not report stays zero or empty and then fails
// the comparison in the test.
struct Probe {
  std::uint64_t frames = 0;
  double duration = 0;
  std::string rate;
  std::size_t width = 0;
  std::size_t height = 0;
};

// Has ffprobe decode and count the frames instead of trusting a number in the file's header, and
// print one key=value pair per line. The pairs are matched by key, so their order does not matter.
Probe probe(const fs::path& file, const fs::path& dir) {
  const Outcome run =
      spawn("ffprobe",
            {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
             "stream=nb_read_frames,r_frame_rate,width,height:format=duration", "-of",
             "default=noprint_wrappers=1", file.string()},
            dir);
  Probe p;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    // The conversions throw on text that is not a number, which ends the test as a failure.
    if (key == "nb_read_frames") p.frames = std::stoull(value);
    if (key == "duration") p.duration = std::stod(value);
    if (key == "r_frame_rate") p.rate = value;
    if (key == "width") p.width = std::stoul(value);
    if (key == "height") p.height = std::stoul(value);
  }
  return p;
}

TEST_F(RecordCli, VideoHasEveryRefreshAt70FramesASecond) {
  if (!installed("ffmpeg") || !installed("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  // One file for each container, then a name with a space, a semicolon, a dollar and quotes, which
  // must reach ffmpeg as a single argument with no shell in between.
  for (const std::string name : {"run.mp4", "run.webm", "run.mkv", "a b;$(false) 'c'.mp4"}) {
    const std::string video = path(name);
    const Outcome run = record({"--refreshes", "71", "--video", video, "--scale", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(fs::exists(video)) << name;
    EXPECT_FALSE(fs::exists(video + ".part"));
    const Probe p = probe(video, dir_);
    EXPECT_EQ(p.frames, 71U) << name;
    constexpr double Rate = vga::RefreshesPerSecond;
    EXPECT_EQ(p.rate, std::to_string(vga::RefreshesPerSecond) + "/1") << name;
    // 71 frames last about 1.014 seconds. Containers store times with different precision, so one
    // frame and a millisecond more or less are accepted; the frame count above is exact.
    EXPECT_NEAR(p.duration, 71.0 / Rate, 1.0 / Rate + 1e-3) << name;
    EXPECT_EQ(p.width, 320U);
    EXPECT_EQ(p.height, 240U);
    fs::remove(video);
  }
}

TEST_F(RecordCli, VideoFramesShowTheRawRecordsColours) {
  if (!installed("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string video = path("run.mp4");
  const std::string raw = path("run.bin");
  const Outcome run = record({"--refreshes", "140", "--video", video, "--raw", raw});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<RawRecord> records = readRaw(raw);
  ASSERT_EQ(records.size(), 140U);
  // The first frame shows text mode, the other two graphics mode, and 139 is the last one, so a
  // video that starts late or ends early is noticed.
  for (const std::size_t frame : {0U, 70U, 139U}) {
    const std::string decoded = path("frame.rgb");
    // The filter's n counts from 0, like the records. The comma inside eq() is escaped because a
    // bare comma would end the filter. -y lets each round replace the frame file of the one
    // before.
    const Outcome ff =
        spawn("ffmpeg",
              {"-v", "error", "-i", video, "-vf", "select=eq(n\\," + std::to_string(frame) + ")",
               "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", decoded},
              dir_);
    ASSERT_EQ(ff.exitCode, 0) << ff.err;
    const std::string bytes = readFile(decoded);
    // Raw RGB has no header, so its length is the only sign that a whole frame of the expected
    // size came out.
    ASSERT_EQ(bytes.size(), 1280U * 960U * 3U);
    const picture::RgbImage picture{1280, 960,
                                    std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    // Video compression shifts colours slightly. Up to 16 levels are allowed, and only pixels in
    // flat areas are compared.
    expectSameColours(shown(records[frame], frame + 1), picture, 16,
                      "frame " + std::to_string(frame));
  }
}

// Width, height and colour type (3 indexed, 2 true colour) from a PNG's header.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // -1 is no PNG colour type, so a file too short to read never equals an expected header.
  int colourType = -1;
  bool operator==(const PngHeader&) const = default;
};

PngHeader pngHeader(const fs::path& path) {
  const std::string bytes = readFile(path);
  // The last byte needed is number 25. A PNG has 8 signature bytes and 8 of chunk length and type,
  // then width at 16, height at 20, bit depth at 24 and colour type at 25.
  if (bytes.size() < 26) return {};
  // PNG numbers have their highest byte first: 00 00 02 D0 is 720. Each char goes through an
  // unsigned byte because a signed one of 80 hex or more would fill the upper bits with ones.
  auto be32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
  };
  return {be32(16), be32(20), static_cast<std::uint8_t>(bytes[25])};
}

TEST_F(RecordCli, PngsStayExactUnlessAScaleAspectOrLookIsAsked) {
  struct Case {
    std::vector<std::string> look;
    // Refresh 1 is a text refresh and 140 a graphics one, so each case checks both modes, and the
    // screenshot of 140 must match the numbered file of the same refresh.
    PngHeader text;      // refresh 1
    PngHeader graphics;  // refresh 140
  };
  // Scaled, both modes fill one picture, as they filled one screen, so that a run's PNGs can
  // be the frames of a video.
  const std::vector<Case> cases = {
      {{}, {720, 400, 2}, {320, 200, 3}},
      {{"--scale", "2"}, {640, 480, 2}, {640, 480, 2}},
      {{"--scale", "3", "--aspect", "square"}, {960, 600, 2}, {960, 600, 2}},
      {{"--aspect", "square"}, {320, 200, 2}, {320, 200, 2}},
      {{"--aspect", "4:3"}, {320, 240, 2}, {320, 240, 2}},
      // A look is a picture of the screen: true colour at the video's size, either look.
      {{"--look", "sharp"}, {1280, 960, 2}, {1280, 960, 2}},
      {{"--look", "crt"}, {1280, 960, 2}, {1280, 960, 2}},
      {{"--look", "crt", "--scale", "2"}, {640, 480, 2}, {640, 480, 2}},
      {{"--look", "crt", "--aspect", "square"}, {1280, 800, 2}, {1280, 800, 2}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {
        "--refreshes", "140",   "--png",        path("pngs"),
        "--select",    "1,140", "--screenshot", "140:" + path("shot.png")};
    args.insert(args.end(), c.look.begin(), c.look.end());
    const Outcome run = record(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string what = c.look.empty() ? "default" : c.look[0] + " " + c.look[1];
    EXPECT_EQ(pngHeader(path("pngs/000001.png")), c.text) << what;
    EXPECT_EQ(pngHeader(path("pngs/000140.png")), c.graphics) << what;
    EXPECT_EQ(pngHeader(path("shot.png")), c.graphics) << what;
    // Exactly the two selected refreshes may be there. The folder is removed after each case so
    // that files of an earlier one cannot satisfy the next.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("pngs")), fs::directory_iterator()), 2);
    fs::remove_all(path("pngs"));
    fs::remove(path("shot.png"));
  }
}

TEST_F(RecordCli, ShowsNoProgressLineWhenStandardErrorIsNotATerminal) {
  // The test's launcher sends standard error to a file, so even a run this long must stay silent
  // there.
  const Outcome run = record({"--refreshes", "300", "--raw", path("run.bin")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "300 refreshes written\n");
}

TEST_F(RecordCli, ShowsAProgressLineOnATerminal) {
  int master = -1;
  // forkpty gives the child a new terminal as its input, output and error, so the progress line
  // and the final message both arrive at master, mixed in one stream.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string raw = path("run.bin");
    // The cast is needed: execl takes a variable argument list, and its end must be a null of
    // pointer type.
    execl(INTRO_RECORD_PATH, INTRO_RECORD_PATH, "--refreshes", "300", "--raw", raw.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit ends the child at once, so it does not carry on as a
    // second copy of the test program.
    _exit(127);
  }
  std::string output;
  char buffer[4096];
  ssize_t n = 0;
  // Reads until the child has closed its end, which Linux reports on a terminal as an error and
  // not as end of file; both end the loop. It has to come before waitpid, since a child blocked on
  // a full terminal buffer would never exit.
  while ((n = read(master, buffer, sizeof buffer)) > 0)
    output.append(buffer, static_cast<std::size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(output.find("of 300 refreshes"), std::string::npos) << output;
  EXPECT_NE(output.find("refreshes/s"), std::string::npos) << output;
  EXPECT_NE(output.find("left"), std::string::npos) << output;
  EXPECT_NE(output.find("300 refreshes written"), std::string::npos) << output;
}

TEST_F(RecordCli, RefusesWithOneLineAndLeavesNothingHalfWritten) {
  fs::create_directory(path("fakebin"));
  {
    // The inner block closes the file before anyone runs it; a script still open for writing could
    // be incomplete or refused by the system.
    std::ofstream fake(path("fakebin/ffmpeg"));
    fake << "#!/bin/sh\necho 'Unknown encoder libx264' >&2\nexit 1\n";
  }
  // A new file is not executable, and without that right it would not be found as a program.
  fs::permissions(path("fakebin/ffmpeg"), fs::perms::owner_all);
  // Stays empty and serves as a PATH on which no ffmpeg can be found.
  fs::create_directory(path("nopath"));
  // A plain file where one case needs a folder, so creating plainfile/sub has to fail.
  std::ofstream(path("plainfile")) << "x";

  const std::string missing = path("missing/dir");
  struct Case {
    std::vector<std::string> args;
    // Every one of these must occur in the error text. The first also names the case in failure
    // messages.
    std::vector<std::string> needles;
    std::optional<std::string> pathVariable;
  };
  // Many cases pair this valid output with a bad one, to show that the good file is not left
  // behind when the other is refused.
  const std::string raw = path("run.bin");
  const std::vector<Case> cases = {
      {{"--frobnicate"}, {"unknown option", "--frobnicate"}, {}},
      {{"--refreshes", "10", "--gif"}, {"--gif: missing value"}, {}},
      {{"--refreshes", "10", "--png", path("p"), "--select", "9-3"}, {"--select", "9-3"}, {}},
      {{"--refreshes", "10", "--scale", "0"}, {"--scale", "\"0\""}, {}},
      {{"--refreshes", "10", "--aspect", "16:9"}, {"--aspect", "16:9"}, {}},
      {{"--refreshes", "10", "--screenshot", "5"}, {"--screenshot", "R:FILE"}, {}},
      {{"--refreshes", "10", "--video", path("v.avi")}, {"--video", ".mp4"}, {}},
      {{"--refreshes", "10", "--gif", path("a.gif"), "--look", "crt"},
       {"--gif", "256 colours", "--look crt"},
       {}},
      {{"--refreshes", "10", "--raw", raw, "--gif", missing + "/a.gif"},
       {"--gif", missing + "/a.gif", "does not exist"},
       {}},
      {{"--refreshes", "10", "--raw", missing + "/a.bin"},
       {"--raw", missing + "/a.bin", "does not exist"},
       {}},
      {{"--refreshes", "10", "--video", missing + "/a.mp4"},
       {"--video", missing + "/a.mp4", "does not exist"},
       {}},
      {{"--refreshes", "10", "--screenshot", "5:" + missing + "/a.png"},
       {"--screenshot", missing + "/a.png", "does not exist"},
       {}},
      {{"--refreshes", "10", "--png", path("plainfile/sub")}, {path("plainfile/sub")}, {}},
      {{"--refreshes", "10", "--raw", raw, "--gif", path("a.gif"), "--screenshot",
        "20:" + path("s.png")},
       {"--screenshot", "the run ends after 10 refreshes"},
       {}},
      {{"--refreshes", "10", "--raw", raw, "--png", path("pngs"), "--select", "20-30"},
       {"--select", "no refresh of the run is selected; the run has 10 refreshes"},
       {}},
      {{"--refreshes", "10", "--raw", raw, "--video", path("a.mp4")},
       {"--video", "ffmpeg is not installed", "apt-get install ffmpeg"},
       path("nopath")},
      {{"--refreshes", "10", "--raw", raw, "--video", path("a.mp4")},
       {path("a.mp4"), "ffmpeg", "Unknown encoder libx264"},
       path("fakebin")},
  };
  // All names that any case could produce, checked after each case, so a leftover is reported with
  // the case that made it.
  const std::vector<std::string> outputs = {raw, path("a.gif"), path("s.png"), path("a.mp4"),
                                            path("pngs")};
  for (const Case& c : cases) {
    const Outcome run = record(c.args, c.pathVariable);
    const std::string what = c.needles[0];
    EXPECT_NE(run.exitCode, 0) << what;
    // One newline means one line, even where the message quotes what the failing ffmpeg printed.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const std::string& needle : c.needles) {
      EXPECT_NE(run.err.find(needle), std::string::npos) << needle << " in " << run.err;
    }
    EXPECT_EQ(run.out, "") << what;
    for (const std::string& output : outputs) {
      EXPECT_FALSE(fs::exists(output)) << output << " after " << what;
      EXPECT_FALSE(fs::exists(output + ".part")) << output << " after " << what;
    }
  }
}

}  // namespace

namespace {

// The pictures are encoded on several threads; the files must not depend on how many.
TEST_F(RecordCli, GifAndPngsAreTheSameForAnyNumberOfJobs) {
  std::vector<std::string> gifs;
  std::vector<std::map<std::string, std::string>> pngs;
  for (const std::string jobs : {"1", "3", "8"}) {
    const std::string gif = path("run" + jobs + ".gif");
    const std::string dir = path("pngs" + jobs);
    // Escape at 290 ends the run at refresh 354, the last one selected. The ranges take in the
    // switch from text to graphics as well as the end of the run.
    const Outcome run = record({"--keys", "200:4 230:Enter 290:Esc", "--gif", gif, "--scale", "1",
                                "--png", dir, "--select", "1-70,128-140,300-354", "--jobs", jobs});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    gifs.push_back(readFile(gif));
    // Sorted by name, because the order in which a folder lists its files is not fixed.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
      files[entry.path().filename().string()] = readFile(entry.path());
    }
    // 1 to 70, 128 to 140 and 300 to 354 are 70, 13 and 55 pictures. Without this, runs that all
    // lacked the same file would still compare equal.
    EXPECT_EQ(files.size(), 70U + 13U + 55U);
    pngs.push_back(files);
  }
  EXPECT_EQ(gifs[0], gifs[1]);
  EXPECT_EQ(gifs[0], gifs[2]);
  EXPECT_EQ(pngs[0], pngs[1]);
  EXPECT_EQ(pngs[0], pngs[2]);
}

}  // namespace

namespace {

// --pack: the content a run plays, from a file.
class RecordPack : public RecordCli {
 protected:
  // Writes the bytes as given, so a test can also store a damaged pack. The temporary stream
  // closes at the end of its statement, so the file is complete before the program opens it.
  std::string writePack(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string file = path(name);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  // Takes content in memory and packs it first; the result goes through the overload above.
  std::string writePack(const std::string& name, const resources::Content& content) const {
    return writePack(name, resources::writeIntroPack(content));
  }
  // Every file of a folder by name, with its bytes.
  static std::map<std::string, std::string> folderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files[entry.path().filename().string()] = readFile(entry.path());
    }
    return files;
  }
};

// Keys of every meaning, message switches brought on by Enter, and an exit.
const std::string PackKeys = "65:+ 65:3 150:Enter 200:4 230:Enter 290:Space 400:- 500:1 560:Esc";

TEST_F(RecordPack, TheBuiltInContentPackedRecordsEveryOutputAsNoPack) {
  const std::string pack = writePack("builtin.intropack", resources::builtinContent());
  std::vector<std::map<std::string, std::string>> runs;
  // The run without a pack comes first and is the reference for the second. Both use the same keys
  // and options, and their file names differ only in the prefix.
  for (const bool withPack : {false, true}) {
    const std::string name = withPack ? "pack" : "none";
    std::vector<std::string> args = {"--keys",       PackKeys,
                                     "--raw",        path(name + ".bin"),
                                     "--gif",        path(name + ".gif"),
                                     "--scale",      "1",
                                     "--png",        path(name + "-pngs"),
                                     "--select",     "1,64-66,129,300-302,600-624",
                                     "--screenshot", "250:" + path(name + ".png")};
    if (withPack) args.insert(args.end(), {"--pack", pack});
    const Outcome run = record(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "624 refreshes written\n");
    std::map<std::string, std::string> files = folderFiles(path(name + "-pngs"));
    // The selection adds up to 1 + 3 + 1 + 3 + 25 refreshes.
    EXPECT_EQ(files.size(), 33U);
    for (const std::string suffix : {".bin", ".gif", ".png"}) {
      // The suffix alone is the key, so that the files of both runs meet under the same name.
      files[suffix] = readFile(path(name + suffix));
    }
    // Dumping the data is a separate call and takes no keys; its files join the same map under
    // data/.
    const Outcome dump = record(
        withPack ? std::vector<std::string>{"--dump-data", path(name + "-data"), "--pack", pack}
                 : std::vector<std::string>{"--dump-data", path(name + "-data")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    for (const auto& [file, bytes] : folderFiles(path(name + "-data")))
      files["data/" + file] = bytes;
    runs.push_back(std::move(files));
  }
  // With equal counts, finding each name of the first run in the second is enough to show that
  // neither has a file the other lacks.
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (const auto& [name, bytes] : runs[0]) {
    EXPECT_TRUE(runs[1].count(name) == 1 && runs[1].at(name) == bytes) << name;
  }
}

TEST_F(RecordPack, AnOwnPackRecordsItsOwnRefreshesAndMessages) {
  const resources::Content small = testing_support::smallContent();
  const std::string pack = writePack("small.intropack", small);
  const Outcome own = record({"--keys", PackKeys, "--raw", path("own.bin"), "--pack", pack});
  ASSERT_EQ(own.exitCode, 0) << own.err;
  const Outcome builtin = record({"--keys", PackKeys, "--raw", path("builtin.bin")});
  ASSERT_EQ(builtin.exitCode, 0) << builtin.err;
  const std::vector<RawRecord> records = readRaw(path("own.bin"));
  const std::vector<RawRecord> builtinRecords = readRaw(path("builtin.bin"));
  ASSERT_EQ(records.size(), 624U);
  ASSERT_EQ(builtinRecords.size(), 624U);

  // The recording is the pack's intro as it runs in this process, refresh by refresh; the
  // refresh after which its first line has replaced the empty panel is noted.
  std::vector<vga::ScheduledKey> keys;
  // The same keys as in PackKeys, as codes: Enter is a carriage return and Escape is 0x1B. Both
  // lists must change together, or the two runs drift apart.
  for (const auto& [refresh, code] :
       std::vector<std::pair<std::uint64_t, std::uint8_t>>{{65, '+'},
                                                           {65, '3'},
                                                           {150, '\r'},
                                                           {200, '4'},
                                                           {230, '\r'},
                                                           {290, ' '},
                                                           {400, '-'},
                                                           {500, '1'},
                                                           {560, 0x1B}}) {
    keys.push_back({refresh, code});
  }
  std::uint64_t firstLineShown = 0;
  std::size_t checked = 0;
  std::uint64_t firstDifferent = 0;
  testing_support::runIntro(
      keys, 10000,
      [&](const frame::IntroState& s, display::HeadlessDisplay& display) {
        // The zero test keeps the first match only. A line index of 1 with the transition counter
        // at 0 means that the first line is in place and no change is under way.
        if (firstLineShown == 0 && s.panel.lineIndex() == 1 && s.panel.transitionCounter() == 0) {
          firstLineShown = display.refreshCount();
        }
      },
      [&](const platform::Refresh& refresh, display::HeadlessDisplay&) {
        // The run in this process may go on longer than the recording; refreshes beyond it have no
        // record to compare with.
        if (refresh.number > records.size()) return;
        const RawRecord& r = records[refresh.number - 1];
        // The form of std::equal with both ends also compares the lengths, so a shorter record
        // does not pass as equal.
        const bool same = r.mode == refresh.mode && r.palette == refresh.palette &&
                          std::equal(r.pixels.begin(), r.pixels.end(), refresh.pixels.begin(),
                                     refresh.pixels.end());
        if (!same && firstDifferent == 0) firstDifferent = refresh.number;
        ++checked;
      },
      small);
  // Shows that every record was compared, so a run in this process that stopped early cannot pass.
  EXPECT_EQ(checked, records.size());
  EXPECT_EQ(firstDifferent, 0U) << "the first refresh that differs";
  // Record 129 is used below as the panel before any line, so the first line must appear later
  // than that.
  ASSERT_GT(firstLineShown, 129U);

  // There the panel's rows show the pack's first line, which is not the built-in's.
  const auto panelRows = [](const RawRecord& r) {
    // Cuts the panel's rows out of the picture. The offset lies in the graphics screen, so it may
    // only be used on graphics records.
    const auto begin = r.pixels.begin() + static_cast<std::ptrdiff_t>(panel::PanelScreenOffset);
    return std::vector<std::uint8_t>(begin,
                                     begin + static_cast<std::ptrdiff_t>(panel::PanelComposeBytes));
  };
  // Records count from 0, so this index gives the refresh right after the one noted.
  const std::vector<std::uint8_t> shown = panelRows(records[firstLineShown]);
  EXPECT_NE(shown, panelRows(builtinRecords[firstLineShown]));
  // ... nor the empty panel before it: a line was drawn.
  EXPECT_NE(shown, panelRows(records[129]));
}

// Compares each dumped file with the content the pack was made from. The font sheet works out at
// 684 x 470: each cell is 60 x 76 pixels plus 2 between cells, and 59 glyphs at 11 a row need 6
// rows.
TEST_F(RecordPack, DumpDataWritesThePacksData) {
  const resources::Content small = testing_support::smallContent();
  const Outcome run =
      record({"--pack", writePack("small.intropack", small), "--dump-data", path("data")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "data of the pack " + path("small.intropack") + " written to " + path("data") + "\n");
  const auto bytes = [](const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
  };
  const std::map<std::string, std::string> files = folderFiles(path("data"));
  EXPECT_EQ(files.at("resources.bin"), bytes(small.resourceBlock));
  EXPECT_EQ(files.at("scrolltext.bin"), bytes(small.scrollText));
  // The lines of the table's entries 0, 1, 2 and 1, each with its terminator.
  std::string lines;
  for (const std::uint8_t entry : small.messageTable) {
    const std::uint8_t* line = small.messageLines.data() + small.lineOffsets[entry];
    // Appending a C string stops at its zero byte and leaves it out, so the next line puts the
    // terminator back. A line used twice in the table is expected twice.
    lines += reinterpret_cast<const char*>(line);
    lines += '\0';
  }
  EXPECT_EQ(files.at("messages.bin"), lines);
  // The font sheet has the pack's 59 glyphs: 6 rows of 11 cells of 15 x 19 pixels at 4 each.
  EXPECT_EQ(pngHeader(path("data/font.png")), (PngHeader{11 * 62 + 2, 6 * 78 + 2, 3}));
  EXPECT_EQ(pngHeader(path("data/logo.png")),
            (PngHeader{resources::LogoWidth, resources::LogoHeight, 3}));
}

TEST_F(RecordPack, RefusesAPackItCannotPlayBeforeTheRunInOneLine) {
  std::vector<std::uint8_t> damaged = resources::writeIntroPack(testing_support::smallContent());
  // Copied before the bit is flipped below, so this pack is only too short and has no other
  // damage.
  const std::string cut = writePack("cut.intropack", {damaged.begin(), damaged.begin() + 100});
  // Flips a single bit in the middle and leaves the length alone, so only a look at the contents
  // can reveal it.
  damaged[damaged.size() / 2] ^= 0x40;
  const std::string bad = writePack("bad.intropack", damaged);
  const std::string missing = path("missing.intropack");
  // Holds an escape sequence that would clear a terminal if printed as it is. No such file is
  // created; the case is about how the name appears in the message.
  const std::string hostileName = path("no\x1b[2J.intropack");
  struct Case {
    std::string pack;
    std::string message;  // the one line, after the program's name
  };
  const std::vector<Case> cases = {
      {cut, "the pack " + cut + " is refused: SCRL, byte 48: "},
      {bad, "the pack " + bad + " is refused: "},
      {missing, "cannot open the pack " + missing + ": No such file or directory"},
      {dir_.string(), "the pack " + dir_.string() + " is a folder, not a file"},
      // A name's control bytes are shown escaped.
      {hostileName, "cannot open the pack " + path("no\\x1b[2J.intropack") + ": "},
  };
  const std::vector<std::string> outputs = {path("run.bin"), path("run.gif"), path("data")};
  for (const Case& c : cases) {
    // Each pack is tried both for a recording and for a data dump, and both must refuse it with
    // the same message.
    for (const bool dump : {false, true}) {
      const std::vector<std::string> args =
          dump ? std::vector<std::string>{"--pack", c.pack, "--dump-data", path("data")}
               : std::vector<std::string>{"--pack", c.pack,          "--keys", "300:Esc",
                                          "--raw",  path("run.bin"), "--gif",  path("run.gif")};
      const Outcome run = record(args);
      EXPECT_EQ(run.exitCode, 2) << c.pack;
      // A search from the end limited to position 0 is a test for the beginning, so the text after
      // the expected part, such as the detail of the damage, is left open.
      EXPECT_EQ(run.err.rfind("intro-record: " + c.message, 0), 0U) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.out, "");
      for (const std::string& output : outputs) EXPECT_FALSE(fs::exists(output)) << output;
      // Counting everything in the folder also catches leftovers under names that the list of
      // outputs does not have, such as a .part file.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
          << "only the two damaged packs are left, after " << c.pack;
    }
  }
}

}  // namespace
