#include "recorder.hpp"

#include <memory>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "file_outputs.hpp"
#include "frame/intro.hpp"
#include "gif_output.hpp"
#include "progress.hpp"
#include "video_output.hpp"

namespace record {
namespace {

int fail(std::ostream& errors, const std::string& message) {
  errors << "intro-record: " << message << '\n';
  return 1;
}

bool named(const std::string& option, std::string& error) {
  if (error.rfind("--", 0) != 0) error = option + " " + error;
  return false;
}

// Opens every output the options name; false with a message.
bool openOutputs(const Options& options, const std::string& ffmpeg,
                 std::vector<std::unique_ptr<Output>>& outputs, std::string& error) {
  PngLook pngLook;
  if (options.scalesPngs()) {
    pngLook = {true, options.scale.value_or(1),
               options.aspect.value_or(picture::Aspect::FourThree)};
  }
  if (options.rawFile) {
    auto raw = std::make_unique<RawOutput>();
    if (!raw->open(*options.rawFile, error)) return named("--raw", error);
    outputs.push_back(std::move(raw));
  }
  if (options.pngDir) {
    auto pngs = std::make_unique<PngDirOutput>();
    if (!pngs->open(*options.pngDir, options.select, pngLook, error)) return named("--png", error);
    outputs.push_back(std::move(pngs));
  }
  for (const Screenshot& shot : options.screenshots) {
    auto screenshot = std::make_unique<ScreenshotOutput>();
    if (!screenshot->open(shot, pngLook, error)) return false;
    outputs.push_back(std::move(screenshot));
  }
  if (options.gifFile) {
    auto gif = std::make_unique<GifOutput>();
    if (!gif->open(*options.gifFile, options.movingSize(), error)) return named("--gif", error);
    outputs.push_back(std::move(gif));
  }
  if (options.videoFile) {
    auto video = std::make_unique<VideoOutput>();
    if (!video->open(ffmpeg, *options.videoFile, options.videoFormat, options.movingSize(),
                     error)) {
      return named("--video", error);
    }
    outputs.push_back(std::move(video));
  }
  return true;
}

}  // namespace

int record(const Options& options, RecordStreams streams) {
  std::string ffmpeg;
  if (options.videoFile) {
    const std::optional<std::string> found = findProgram("ffmpeg");
    if (!found) {
      return fail(streams.errors,
                  "--video: ffmpeg is not installed; install it with: sudo apt-get install ffmpeg");
    }
    ffmpeg = *found;
  }

  // An output that is destroyed uncommitted removes its temporary file, so every early return
  // leaves nothing half-written.
  std::vector<std::unique_ptr<Output>> outputs;
  std::string error;
  if (!openOutputs(options, ffmpeg, outputs, error)) return fail(streams.errors, error);

  display::HeadlessDisplay::Options displayOptions;
  displayOptions.keys = options.keys;
  displayOptions.refreshLimit = options.refreshes;
  display::HeadlessDisplay display(std::move(displayOptions));
  Progress progress(streams.errors, streams.showProgress, options.refreshes);
  std::uint64_t written = 0;
  if (!outputs.empty() || streams.showProgress) {
    display.setRefreshListener([&](const platform::Refresh& refresh) {
      for (const auto& output : outputs) output->refresh(refresh);
      ++written;
      progress.update(written);
    });
  }

  int exitCode = 0;
  try {
    try {
      frame::Intro intro(display);
      intro.run();
    } catch (const platform::ProgramExit& exit) {
      exitCode = exit.code;
    } catch (const display::RefreshLimitReached&) {
      exitCode = 0;
    }
    written = display.refreshCount();
    progress.finish();
    for (const auto& output : outputs) output->finish(written);
    for (const auto& output : outputs) output->commit();
  } catch (const OutputFailure& failure) {
    progress.finish();
    return fail(streams.errors, failure.message);
  }
  streams.out << written << " refreshes written\n";
  return exitCode;
}

}  // namespace record
