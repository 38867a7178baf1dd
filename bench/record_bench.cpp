// Whole recorder runs of 3,000 refreshes (about 43 seconds of the intro), one per output, and
// the intro alone on the headless display. Refreshes per second are the figure to read (70 is
// real time), and each output's time as a ratio to its floor, measured in the same run on the
// same refreshes: raw, writing the same bytes; PNG, libpng on one thread at the same level;
// GIF, giflib on one thread storing every picture whole; video, ffmpeg alone encoding the same
// frames from a file (on the first 700 refreshes, for the frames' size on disk).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "frame/intro.hpp"
#include "options.hpp"
#include "picture/image_scale.hpp"
#include "picture/refresh_image.hpp"
#include "picture/video_frame.hpp"
#include "png_writer.hpp"
#include "recorder.hpp"
#include "vga/kept_refresh.hpp"
#include "video_output.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t Refreshes = 3000;
constexpr std::uint64_t VideoRefreshes = 700;

extern "C" char** environ;

fs::path scratchDir() {
  const fs::path dir = fs::temp_directory_path() / ("record-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

void clearScratch() {
  for (const auto& entry : fs::directory_iterator(scratchDir())) fs::remove_all(entry.path());
}

using Captured = vga::KeptRefresh;

// The run's refreshes, once, for the floors.
const std::vector<Captured>& runRefreshes() {
  static const std::vector<Captured> refreshes = [] {
    std::vector<Captured> all;
    display::HeadlessDisplay::Options options;
    options.refreshLimit = Refreshes;
    display::HeadlessDisplay display(std::move(options));
    display.setRefreshListener([&](const platform::Refresh& r) { all.emplace_back(r); });
    try {
      frame::Intro intro(display);
      intro.run();
    } catch (const display::RefreshLimitReached&) {
    }
    return all;
  }();
  return refreshes;
}

double secondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Raw: the same bytes written to a file in one write per record.
double rawFloor() {
  const fs::path file = scratchDir() / "floor.bin";
  const double seconds = secondsOf([&] {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    for (const Captured& c : runRefreshes()) {
      std::fwrite(&c.mode, 1, 1, f);
      std::fwrite(c.pixels.data(), 1, c.pixels.size(), f);
      std::fwrite(c.palette.data(), 1, c.palette.size(), f);
    }
    std::fclose(f);
  });
  fs::remove(file);
  return seconds;
}

double pngFloor() {
  return secondsOf([] {
    for (const Captured& c : runRefreshes()) {
      benchmark::DoNotOptimize(picture::encodeRefreshPng(c.view(), {}));
    }
  });
}

int discard(GifFileType*, const GifByteType*, int length) {
  return length;
}

// Every second refresh stretched to the GIF's size and stored whole, on one thread.
double gifFloor(picture::ImageSize size) {
  return secondsOf([size] {
    int error = 0;
    GifFileType* gif = EGifOpen(nullptr, discard, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    EGifPutScreenDesc(gif, static_cast<int>(size.width), static_cast<int>(size.height), 8, 0, map);
    picture::IndexedImage indexed;
    std::vector<std::uint8_t> pixels;
    const std::vector<Captured>& all = runRefreshes();
    for (std::size_t i = 0; i < all.size(); i += 2) {
      picture::indexRefresh(all[i].view(), indexed);
      picture::scaleNearest(indexed.pixels, {indexed.width, indexed.height}, size, pixels);
      EGifPutImageDesc(gif, 0, 0, static_cast<int>(size.width), static_cast<int>(size.height),
                       false, map);
      for (std::size_t y = 0; y < size.height; ++y) {
        EGifPutLine(gif, pixels.data() + y * size.width, static_cast<int>(size.width));
      }
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
  });
}

// The video's frames written to a file, then ffmpeg alone timed on them.
double videoFloor(std::uint64_t refreshes) {
  const record::Options defaults;
  const picture::ImageSize size = defaults.movingSize();
  const fs::path frames = scratchDir() / "frames.yuv";
  {
    std::FILE* f = std::fopen(frames.c_str(), "wb");
    picture::RgbImage picture;
    picture::RgbImage grown;
    std::vector<std::uint8_t> frame;
    for (std::uint64_t i = 0; i < refreshes; ++i) {
      picture::renderRefresh(runRefreshes()[i].view(), picture);
      picture::scaleSharp(picture, size, grown);
      picture::toVideoFrame(grown, frame);
      std::fwrite(frame.data(), 1, frame.size(), f);
    }
    std::fclose(f);
  }
  std::vector<std::string> args = record::ffmpegArguments(record::VideoFormat::Mp4, size,
                                                          (scratchDir() / "floor.mp4").string());
  for (std::string& arg : args) {
    if (arg == "pipe:0") arg = frames.string();
  }
  args.insert(args.begin(), "ffmpeg");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const double seconds = secondsOf([&] {
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0) {
      waitpid(pid, nullptr, 0);
    }
  });
  fs::remove(frames);
  fs::remove(scratchDir() / "floor.mp4");
  return seconds;
}

void runRecorder(benchmark::State& state, const std::function<void(record::Options&)>& outputs,
                 const std::function<double()>& floor, std::uint64_t refreshes = Refreshes) {
  clearScratch();
  record::Options options;
  options.refreshes = refreshes;
  outputs(options);
  double recorded = 0;
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream errors;
    const auto start = Clock::now();
    const int code = record::record(options, {out, errors, false});
    recorded += std::chrono::duration<double>(Clock::now() - start).count();
    if (code != 0) {
      state.SkipWithError(errors.str().c_str());
      break;
    }
    state.PauseTiming();
    clearScratch();
    state.ResumeTiming();
  }
  state.counters["refreshes/s"] =
      benchmark::Counter(static_cast<double>(refreshes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  if (floor && state.iterations() > 0) {
    runRefreshes();  // captured before the floor is timed
    state.counters["x floor"] = recorded / static_cast<double>(state.iterations()) / floor();
  }
}

void IntroAlone(benchmark::State& state) {
  runRecorder(state, [](record::Options&) {}, {});
}

void Raw(benchmark::State& state) {
  runRecorder(
      state, [](record::Options& o) { o.rawFile = (scratchDir() / "run.bin").string(); }, rawFloor);
}

void Png(benchmark::State& state) {
  runRecorder(
      state, [](record::Options& o) { o.pngDir = (scratchDir() / "png").string(); }, pngFloor);
}

void Gif(benchmark::State& state) {
  runRecorder(
      state, [](record::Options& o) { o.gifFile = (scratchDir() / "run.gif").string(); },
      [] {
        return gifFloor({1280, 960});
      });
}

void Video(benchmark::State& state) {
  if (!record::findProgram("ffmpeg")) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  runRecorder(
      state,
      [](record::Options& o) {
        o.videoFile = (scratchDir() / "run.mp4").string();
        o.videoFormat = record::VideoFormat::Mp4;
      },
      [] { return videoFloor(VideoRefreshes); }, VideoRefreshes);
}

}  // namespace

BENCHMARK(IntroAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Png)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Gif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Video)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
