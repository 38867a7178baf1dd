// Whole recorder runs of 3,000 refreshes (about 43 seconds of the intro), one per output, and
// the intro alone on the headless display. Refreshes per second are the figure to read;
// 70 is real time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "options.hpp"
#include "recorder.hpp"
#include "video_output.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t Refreshes = 3000;

fs::path scratchDir() {
  const fs::path dir = fs::temp_directory_path() / ("record-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

void runRecorder(benchmark::State& state, const std::function<void(record::Options&)>& outputs) {
  const fs::path dir = scratchDir();
  record::Options options;
  options.refreshes = Refreshes;
  outputs(options);
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream errors;
    const int code = record::record(options, {out, errors, false});
    if (code != 0) {
      state.SkipWithError(errors.str().c_str());
      break;
    }
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  state.counters["refreshes/s"] =
      benchmark::Counter(static_cast<double>(Refreshes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void IntroAlone(benchmark::State& state) {
  runRecorder(state, [](record::Options&) {});
}

void Raw(benchmark::State& state) {
  runRecorder(state, [](record::Options& o) { o.rawFile = (scratchDir() / "run.bin").string(); });
}

void Png(benchmark::State& state) {
  runRecorder(state, [](record::Options& o) { o.pngDir = (scratchDir() / "png").string(); });
}

void Gif(benchmark::State& state) {
  runRecorder(state, [](record::Options& o) { o.gifFile = (scratchDir() / "run.gif").string(); });
}

void Video(benchmark::State& state) {
  if (!record::findProgram("ffmpeg")) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  runRecorder(state, [](record::Options& o) {
    o.videoFile = (scratchDir() / "run.mp4").string();
    o.videoFormat = record::VideoFormat::Mp4;
  });
}

}  // namespace

BENCHMARK(IntroAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Png)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Gif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Video)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
