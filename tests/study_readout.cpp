// Prints what the study probe reads of the intro's state at chosen refreshes, one JSON object a
// line, for the page's tests to compare with what the page's study panel shows:
//
//   study_readout KEY_SCRIPT REFRESH[,REFRESH...]
//
// The intro runs on the headless display with the keys of KEY_SCRIPT, as intro-record runs it.
#include <cstdint>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "display/headless/headless_display.hpp"
#include "frame/intro.hpp"
#include "frame/study_probe.hpp"
#include "vga/key_script.hpp"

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
  if (argc != 3) {
    std::cerr << "usage: study_readout KEY_SCRIPT REFRESH[,REFRESH...]\n";
    return 2;
  }
  std::set<std::uint32_t> wanted;
  std::istringstream list(argv[2]);
  for (std::string item; std::getline(list, item, ',');) {
    wanted.insert(static_cast<std::uint32_t>(std::stoul(item)));
  }
  display::HeadlessDisplay::Options options;
  options.keys = vga::parseKeyScript(argv[1]);
  options.refreshLimit = wanted.empty() ? 0 : *wanted.rbegin() + 1;
  display::HeadlessDisplay display(std::move(options));
  frame::Intro intro(display);
  frame::StudyProbe probe;
  intro.setFrameListener([&](const frame::IntroState& s) {
    const auto refresh = static_cast<std::uint32_t>(display.refreshCount());
    probe.frameEnded(s, refresh);
    if (wanted.contains(refresh)) print(probe.state());
  });
  try {
    intro.startUp();
    probe.prime(*intro.state());
    while (intro.runFrame()) {
    }
    intro.shutDown();
  } catch (const platform::ProgramExit&) {
  } catch (const display::RefreshLimitReached&) {
  }
  return 0;
}
