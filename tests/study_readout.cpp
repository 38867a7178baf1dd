// Prints what the study probe reads of the intro's state at chosen refreshes, one JSON object a
// line, for the page's tests to compare with what the page's study panel shows:
//
//   study_readout [--pack FILE] [--digests] KEY_SCRIPT REFRESH[,REFRESH...]
//
// The intro runs on the headless display with the keys of KEY_SCRIPT, as intro-record runs it,
// with the content of the intro pack FILE if given. --digests runs it to its end and prints a
// last line {"exitCode":N,"digests":[...]}: each refresh's digest as the page's virtual clock
// reports it (FNV-1a over the mode byte, the pixels and the palette). REFRESH may be empty.
#include <cstdint>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "display/pack_file/pack_file.hpp"
#include "frame/intro.hpp"
#include "frame/study_probe.hpp"
#include "platform/refresh.hpp"
#include "resources/content.hpp"
#include "vga/key_script.hpp"
#include "vga/refresh_digest.hpp"

namespace {

void print(const frame::StudyState& s) {
  std::ostringstream out;
  const auto list = [&out](const auto& values) {
    out << '[';
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << int{values[i]};
    out << ']';
  };
  out << "{\"refresh\":" << s.refresh << ",\"palette\":";
  list(s.palette);
  out << ",\"depths\":";
  list(s.depths);
  out << ",\"originX\":" << s.originX << ",\"holdTimer\":" << s.holdTimer
      << ",\"startIndex\":" << s.startIndex << ",\"speed\":" << int{s.speed}
      << ",\"leftCharacter\":" << int{s.leftCharacter} << ",\"detailLevel\":" << int{s.detailLevel}
      << ",\"swingTowardsPlain\":" << int{s.swingTowardsPlain}
      << ",\"swingTimer\":" << int{s.swingTimer}
      << ",\"transitionCounter\":" << int{s.transitionCounter}
      << ",\"patternIndex\":" << int{s.patternIndex} << ",\"patternSteps\":" << int{s.patternSteps}
      << ",\"patternSwitch\":" << int{s.patternSwitch} << ",\"shownEntry\":" << int{s.shownEntry}
      << ",\"nextEntry\":" << int{s.nextEntry} << ",\"text\":\"";
  for (const char c : s.text) {
    if (c == 0) break;
    if (c == '"' || c == '\\') out << '\\';
    out << c;
  }
  out << "\"}";
  std::cout << out.str() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<resources::Content> pack;
  bool digests = false;
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--pack" && i + 1 < argc) {
      try {
        pack = display::loadPackFile(argv[++i]);
      } catch (const display::PackFileError& error) {
        std::cerr << "study_readout: " << error.what() << '\n';
        return 2;
      }
    } else if (arg == "--digests") {
      digests = true;
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() != 2) {
    std::cerr << "usage: study_readout [--pack FILE] [--digests] KEY_SCRIPT REFRESH[,REFRESH...]\n";
    return 2;
  }
  std::set<std::uint32_t> wanted;
  std::istringstream list{std::string(args[1])};
  for (std::string item; std::getline(list, item, ',');) {
    wanted.insert(static_cast<std::uint32_t>(std::stoul(item)));
  }
  display::HeadlessDisplay::Options options;
  options.keys = vga::parseKeyScript(args[0]);
  if (!digests) options.refreshLimit = wanted.empty() ? 0 : *wanted.rbegin() + 1;
  display::HeadlessDisplay display(std::move(options));
  std::vector<std::uint32_t> seen;
  if (digests) {
    display.setRefreshListener(
        [&seen](const platform::Refresh& refresh) { seen.push_back(vga::refreshDigest(refresh)); });
  }
  frame::Intro intro(display, pack ? *pack : resources::builtinContent());
  frame::StudyProbe probe;
  int exitCode = -1;
  try {
    frame::runWithProbe(
        intro, probe, [&display] { return display.refreshCount(); },
        [&wanted](const frame::StudyState& state) {
          if (wanted.contains(state.refresh)) print(state);
        });
  } catch (const platform::ProgramExit& exit) {
    exitCode = exit.code;
  } catch (const display::RefreshLimitReached&) {
  }
  if (digests) {
    std::cout << "{\"exitCode\":" << exitCode << ",\"digests\":[";
    for (std::size_t i = 0; i < seen.size(); ++i) std::cout << (i ? "," : "") << seen[i];
    std::cout << "]}\n";
  }
  return 0;
}
