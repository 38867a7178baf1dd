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
#include <cstring>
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

// The record through the table of its fields, as the page reads it.
void print(const frame::StudyState& s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&s);
  const auto value = [bytes](const frame::StudyField& field, std::size_t i) -> long {
    const unsigned char* at = bytes + field.offset;
    switch (field.kind) {
      case frame::StudyFieldKind::U16: {
        std::uint16_t v;
        std::memcpy(&v, at + 2 * i, 2);
        return v;
      }
      case frame::StudyFieldKind::I16: {
        std::int16_t v;
        std::memcpy(&v, at + 2 * i, 2);
        return v;
      }
      case frame::StudyFieldKind::U32: {
        std::uint32_t v;
        std::memcpy(&v, at + 4 * i, 4);
        return v;
      }
      default:
        return at[i];
    }
  };
  std::ostringstream out;
  out << '{';
  for (const frame::StudyField& field : frame::StudyFields) {
    out << (&field == frame::StudyFields.data() ? "" : ",") << '"' << field.name << "\":";
    if (field.kind == frame::StudyFieldKind::Text) {
      out << '"';
      for (std::size_t i = 0; i < field.count && bytes[field.offset + i] != 0; ++i) {
        const char c = static_cast<char>(bytes[field.offset + i]);
        if (c == '"' || c == '\\') out << '\\';
        out << c;
      }
      out << '"';
    } else if (field.count == 1) {
      out << value(field, 0);
    } else {
      out << '[';
      for (std::size_t i = 0; i < field.count; ++i) out << (i ? "," : "") << value(field, i);
      out << ']';
    }
  }
  out << '}';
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
