// intro-record: runs the intro on the headless display and writes what each refresh shows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "dump_data.hpp"
#include "frame/intro.hpp"
#include "options.hpp"
#include "platform/headless_display.hpp"
#include "png_writer.hpp"

namespace {

struct OutputFailure {
  std::string message;
};

int fail(const std::string& message, int code) {
  std::cerr << "intro-record: " << message << '\n';
  return code;
}

std::string pngName(std::uint64_t refresh) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(refresh));
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const record::ParseResult parsed = record::parseOptions(args);
  if (!parsed.error.empty()) return fail(parsed.error, 2);
  const record::Options& options = parsed.options;
  if (options.help) {
    std::cout << record::usage();
    return 0;
  }
  if (options.dumpDataDir) {
    std::string error;
    if (!record::dumpData(*options.dumpDataDir, error)) return fail(error, 1);
    std::cout << "built-in data written to " << *options.dumpDataDir << '\n';
    return 0;
  }
  if (!options.refreshes && options.keys.empty()) {
    return fail("give --refreshes N or an exit key in --keys; the intro runs until a key ends it",
                2);
  }

  std::FILE* raw = nullptr;
  if (options.rawFile) {
    raw = std::fopen(options.rawFile->c_str(), "wb");
    if (raw == nullptr) return fail(*options.rawFile + ": " + std::strerror(errno), 1);
  }
  if (options.pngDir) {
    std::error_code ec;
    std::filesystem::create_directories(*options.pngDir, ec);
    if (ec) return fail(*options.pngDir + ": " + ec.message(), 1);
  }

  platform::HeadlessDisplay::Options displayOptions;
  displayOptions.keys = options.keys;
  displayOptions.refreshLimit = options.refreshes;
  platform::HeadlessDisplay display(std::move(displayOptions));
  std::uint64_t written = 0;
  display.setRefreshListener([&](const platform::Refresh& refresh) {
    if (raw != nullptr) {
      const std::uint8_t mode = refresh.mode;
      const bool ok = std::fwrite(&mode, 1, 1, raw) == 1 &&
                      std::fwrite(refresh.pixels.data(), 1, refresh.pixels.size(), raw) ==
                          refresh.pixels.size() &&
                      std::fwrite(refresh.palette.data(), 1, refresh.palette.size(), raw) ==
                          refresh.palette.size();
      if (!ok) throw OutputFailure{*options.rawFile + ": " + std::strerror(errno)};
    }
    if (options.pngDir && (!options.select || options.select->contains(refresh.number))) {
      std::string error;
      const auto path = (std::filesystem::path(*options.pngDir) / pngName(refresh.number));
      if (!record::writeRefreshPng(path.string(), refresh, error)) throw OutputFailure{error};
    }
    ++written;
  });

  int exitCode = 0;
  try {
    frame::Intro intro(display);
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    exitCode = exit.code;
  } catch (const platform::RefreshLimitReached&) {
    exitCode = 0;
  } catch (const OutputFailure& failure) {
    if (raw != nullptr) std::fclose(raw);
    return fail(failure.message, 1);
  }
  if (raw != nullptr && std::fclose(raw) != 0) {
    return fail(*options.rawFile + ": " + std::strerror(errno), 1);
  }
  std::cout << written << " refreshes written\n";
  return exitCode;
}
