#include "recorder.hpp"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commit.hpp"
#include "descriptor_io.hpp"
#include "display/headless/headless_display.hpp"
#include "display/pack_file/pack_file.hpp"
#include "dump_data.hpp"
#include "echo/printable.hpp"
#include "failure.hpp"
#include "file_outputs.hpp"
#include "frame/intro.hpp"
#include "gif_output.hpp"
#include "output_file.hpp"
#include "picture/image_scale.hpp"
#include "picture/shared_crt_look.hpp"
#include "picture/thread_pool.hpp"
#include "progress.hpp"
#include "signal_watch.hpp"
#include "video_output.hpp"

namespace record {
namespace {

// Every file and folder the options name, checked against one another before anything is
// written.
struct Targets {
  std::unique_ptr<OutputFile> raw;
  std::unique_ptr<OutputFolder> pngs;
  std::vector<std::unique_ptr<OutputFile>> screenshots;
  std::unique_ptr<OutputFile> gif;
  std::unique_ptr<OutputFile> video;

  std::vector<OutputFile*> files() const {
    std::vector<OutputFile*> all;
    for (OutputFile* f : {raw.get(), gif.get(), video.get()}) {
      if (f != nullptr) all.push_back(f);
    }
    for (const auto& shot : screenshots) all.push_back(shot.get());
    return all;
  }
  // The closing line then goes to standard error.
  bool writesStandardOutput() const {
    const std::vector<OutputFile*> all = files();
    return std::any_of(all.begin(), all.end(),
                       [](const OutputFile* file) { return file->isStandardOutput(); });
  }
  void stage(Commit& commit) const {
    if (raw) raw->stage(commit);
    if (pngs) pngs->stage(commit);
    for (const auto& shot : screenshots) shot->stage(commit);
    if (gif) gif->stage(commit);
    if (video) video->stage(commit);
  }
};

Targets planTargets(const Options& options) {
  Targets t;
  if (options.rawFile) t.raw = std::make_unique<OutputFile>("--raw", *options.rawFile, true);
  if (options.pngDir) t.pngs = std::make_unique<OutputFolder>("--png", *options.pngDir, true);
  for (const Screenshot& shot : options.screenshots) {
    t.screenshots.push_back(std::make_unique<OutputFile>("--screenshot", shot.path, true));
  }
  if (options.gifFile) t.gif = std::make_unique<OutputFile>("--gif", *options.gifFile, true);
  if (options.videoFile) {
    t.video = std::make_unique<OutputFile>("--video", *options.videoFile, true);
  }
  const std::vector<OutputFile*> files = t.files();
  refuseAliases({files.begin(), files.end()}, t.pngs.get());
  return t;
}

PngLook pngLookOf(const Options& options) {
  if (!options.scalesPngs()) return {};
  // A chosen look is a picture of the screen, at the video's size unless a scale is given.
  return {true, options.scale.value_or(options.look ? DefaultMovingScale : 1),
          options.aspect.value_or(picture::Aspect::FourThree),
          options.look.value_or(picture::Look::Sharp)};
}

// The closing line, the last step that may still undo the commit.
void writeClosingLine(const RecordStreams& streams, bool toErrors, const std::string& line,
                      SignalWatch& signals) {
  const std::string name = toErrors ? "standard error" : "standard output";
  if (streams.descriptors) {
    if (const int error = writeShared(toErrors ? STDERR_FILENO : STDOUT_FILENO, line, &signals)) {
      fail(name + ": " + reason(error));
    }
    return;
  }
  std::ostream& stream = toErrors ? streams.errors : streams.out;
  stream << line << std::flush;
  if (!stream) fail(name + ": the line could not be written");
}

// Puts the complete files in place together, then says so; a failure or a signal before the
// line is out undoes it all, and once it is out nothing does.
void commitRun(const std::function<void(Commit&)>& stage, const RecordStreams& streams,
               bool toErrors, const std::string& line, SignalWatch& signals) {
  signals.check();
  Commit commit;
  stage(commit);
  commit.apply();
  commit.sync();
  signals.check();
  writeClosingLine(streams, toErrors, line, signals);
  commit.seal();
}

// The content the run plays: a pack's, read and checked before anything else is done, or none
// for the built-in one.
std::optional<resources::Content> readPack(const Options& options) {
  if (!options.packFile) return std::nullopt;
  try {
    return display::loadPackFile(*options.packFile);
  } catch (const display::PackFileError& error) {
    refuse(echo::printable(error.what()));
  }
}

// ffmpeg's path for a video, empty without one; its time limit is checked now too.
std::string findEncoder(const Options& options) {
  if (!options.videoFile) return {};
  const std::optional<std::string> found = findProgram("ffmpeg");
  if (!found) {
    refuse("--video: ffmpeg is not installed; install it with: sudo apt-get install ffmpeg");
  }
  encoderTimeLimit();
  return *found;
}

// Opens what is written in place (a FIFO waits here for its reader, while Ctrl+C still simply
// ends the program), then holds the signals back and creates every temporary file.
SignalWatch& openTargets(Targets& targets, std::optional<SignalWatch>& watch) {
  const std::vector<OutputFile*> files = targets.files();
  for (OutputFile* file : files) {
    if (file->inPlace()) file->openInPlace(file != targets.video.get());
  }
  SignalWatch& signals = watch.emplace();
  for (OutputFile* file : files) file->createTemporary(&signals);
  if (targets.pngs) targets.pngs->open();
  return signals;
}

std::vector<std::unique_ptr<Output>> makeOutputs(const Options& options, Targets& targets,
                                                 const std::string& ffmpeg, SignalWatch& signals,
                                                 picture::ThreadPool& pool) {
  const PngLook pngLook = pngLookOf(options);
  // The crt look's tables are worked out once for each size the run draws it at, for all of
  // its outputs together: a screenshot's look would otherwise cost a good part of its picture.
  std::vector<std::shared_ptr<picture::SharedCrtLook>> crtLooks;
  const auto crtLook = [&](bool drawn, picture::ImageSize size) {
    std::shared_ptr<picture::SharedCrtLook> look;
    if (!drawn || options.look != picture::Look::Crt) return look;
    for (const std::shared_ptr<picture::SharedCrtLook>& made : crtLooks) {
      if (made->size() == size) return made;
    }
    return crtLooks.emplace_back(std::make_shared<picture::SharedCrtLook>(size));
  };
  const auto pngCrt = [&] {
    return crtLook(pngLook.scaled, picture::screenSize(pngLook.scale, pngLook.aspect));
  };
  std::vector<std::unique_ptr<Output>> outputs;
  if (targets.raw) outputs.push_back(std::make_unique<RawOutput>(*targets.raw));
  if (targets.pngs) {
    outputs.push_back(
        std::make_unique<PngDirOutput>(*targets.pngs, options.select, pngLook, pngCrt(), pool,
                                       pngNameDigits(options.expectedRefreshes().value_or(0))));
  }
  for (std::size_t i = 0; i < options.screenshots.size(); ++i) {
    outputs.push_back(std::make_unique<ScreenshotOutput>(
        *targets.screenshots[i], options.screenshots[i].refresh, pngLook, pngCrt()));
  }
  if (targets.gif) {
    outputs.push_back(std::make_unique<GifOutput>(*targets.gif, options.movingSize(), pool));
  }
  if (targets.video) {
    outputs.push_back(std::make_unique<VideoOutput>(ffmpeg, *targets.video, options.videoFormat,
                                                    options.movingSize(), signals, pool,
                                                    crtLook(true, options.movingSize())));
  }
  return outputs;
}

struct Played {
  int exitCode;             // the intro's
  std::uint64_t refreshes;  // shown, and given to every output
};

// Runs the intro from program start, every refresh to every output, and completes them.
Played playIntro(const Options& options, const resources::Content& content,
                 const std::vector<std::unique_ptr<Output>>& outputs, const RecordStreams& streams,
                 SignalWatch& signals) {
  display::HeadlessDisplay::Options displayOptions;
  displayOptions.keys = options.keys;
  displayOptions.refreshLimit = options.refreshes;
  display::HeadlessDisplay display(std::move(displayOptions));
  Progress progress(streams.errors, streams.showProgress, options.expectedRefreshes());
  std::uint64_t written = 0;
  display.setRefreshListener([&](const platform::Refresh& refresh) {
    signals.check();
    for (const auto& output : outputs) output->refresh(refresh);
    ++written;
    progress.update(written);
  });
  Played played{0, 0};
  try {
    frame::Intro intro(display, content);
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    played.exitCode = exit.code;
  } catch (const display::RefreshLimitReached&) {
  }
  played.refreshes = display.refreshCount();
  // Cleared before a failure of an output is told.
  progress.finish();
  for (const auto& output : outputs) output->finish(played.refreshes);
  return played;
}

int runRecording(const Options& options, RecordStreams streams, std::optional<SignalWatch>& watch) {
  const std::optional<resources::Content> pack = readPack(options);
  const std::string ffmpeg = findEncoder(options);
  // Outlives the outputs, which write into them: whatever is left uncommitted when they go is
  // removed.
  Targets targets = planTargets(options);
  SignalWatch& signals = openTargets(targets, watch);
  // Started after the signals are held back, which its threads inherit; 0 threads run every
  // job on this one.
  const std::size_t jobs = options.jobs.value_or(picture::availableCores());
  picture::ThreadPool pool(jobs > 1 ? jobs : 0);
  const std::vector<std::unique_ptr<Output>> outputs =
      makeOutputs(options, targets, ffmpeg, signals, pool);
  const bool lineToErrors = targets.writesStandardOutput();
  const Played played =
      playIntro(options, pack ? *pack : resources::builtinContent(), outputs, streams, signals);
  commitRun([&](Commit& commit) { targets.stage(commit); }, streams, lineToErrors,
            std::to_string(played.refreshes) + " refreshes written\n", signals);
  return played.exitCode;
}

}  // namespace

// The signal watch outlives every file of the run, so a second Ctrl+C cannot cut the clean-up
// short.
int record(const Options& options, RecordStreams streams, std::optional<SignalWatch>& signals) {
  return reportFailures(streams.errors, [&] { return runRecording(options, streams, signals); });
}

int record(const Options& options, RecordStreams streams) {
  std::optional<SignalWatch> signals;
  return record(options, streams, signals);
}

int dumpDataFolder(const Options& options, RecordStreams streams,
                   std::optional<SignalWatch>& signals) {
  return reportFailures(streams.errors, [&] {
    const std::optional<resources::Content> pack = readPack(options);
    const std::string& folder = *options.dumpDataDir;
    OutputFolder target("--dump-data", folder, false);
    target.refuseUnreplaceable(dumpDataNames());
    SignalWatch& watch = signals.emplace();
    target.open();
    dumpData(pack ? *pack : resources::builtinContent(), target, watch);
    const std::string what = pack ? "data of the pack " + echo::printable(*options.packFile)
                                  : std::string("built-in data");
    commitRun([&](Commit& commit) { target.stage(commit); }, streams, false,
              what + " written to " + echo::printable(folder) + "\n", watch);
    return 0;
  });
}

}  // namespace record
