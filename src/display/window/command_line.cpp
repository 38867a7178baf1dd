/*
 * Turns the arguments and environment into a WindowOptions and writes the --help text, both from
 * one table of options. parseCommandLine goes through the arguments first, where a matching entry
 * stores its result through its apply function, and notes which options with a value were given.
 * Only then does it ask the environment about the others, which is why an argument wins over its
 * variable. A wrong argument throws, while a variable with a value outside the choices is passed
 * over. usage sends the table's entries and the caller's keys through the same wrapping helper, so
 * both line up in one column.
 */
#include "display/window/command_line.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "vga/refresh_clock.hpp"

namespace display {
namespace {

// The first choice is what --help prints as the default, so it must agree with the initial value
// of WindowOptions::look.
constexpr std::string_view LookChoices[] = {"sharp", "crt"};

// Captureless, so that they convert to the table's function pointers.
constexpr auto setHelp = [](WindowOptions& o, std::string_view) { o.help = true; };
constexpr auto setVersion = [](WindowOptions& o, std::string_view) { o.version = true; };
// Whatever is not "crt" becomes Sharp, which is enough while the parser lets only LookChoices
// through; a third choice needs its own case here.
constexpr auto setLook = [](WindowOptions& o, std::string_view value) {
  o.look = value == "crt" ? picture::Look::Crt : picture::Look::Sharp;
};
constexpr auto setFullScreen = [](WindowOptions& o, std::string_view) { o.fullScreen = true; };
constexpr auto setPack = [](WindowOptions& o, std::string_view value) {
  o.pack = std::string(value);
};

// The order here is the order in --help. The size must match the entries: a spare element would
// have an empty name, which an empty argument matches, and a null apply.
constexpr std::array<OptionSpec, 5> Table = {{
    {"--look",
     {},
     LookChoices,
     "INTRO_LOOK",
     "start with sharp pixels or with the look of a VGA monitor; Alt+C switches between them",
     setLook},
    {"--fullscreen", {}, {}, {}, "start full screen; Alt+Enter toggles it", setFullScreen},
    {"--pack",
     "FILE",
     {},
     {},
     "play the intro pack FILE: its scroll text, messages, logo and colours, with its title in "
     "the window's title",
     setPack},
    {"--help", {}, {}, {}, "print this text and exit", setHelp},
    {"--version", {}, {}, {}, "print the program's name and version and exit", setVersion},
}};

constexpr std::size_t HelpColumn = 20;
constexpr std::size_t HelpWidth = 79;

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

bool isChoice(const OptionSpec& option, std::string_view value) {
  return std::find(option.choices.begin(), option.choices.end(), value) != option.choices.end();
}

// "sharp or crt", "a, b or c"
std::string oneOf(std::span<const std::string_view> choices) {
  std::string out;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i != 0) out += i + 1 == choices.size() ? " or " : ", ";
    out += choices[i];
  }
  return out;
}

// The words of `text` in lines that start at HelpColumn, the first after `lead`.
std::string wrapped(std::string lead, std::string_view text) {
  std::string out;
  std::string line = std::move(lead);
  // Two spaces must fit between lead and text, or the lead gets a line to itself: "  --look
  // sharp|crt" has 18 characters and just fits, 19 would not.
  if (line.size() + 2 > HelpColumn) {
    out += line + "\n";
    line.clear();
  }
  line.resize(HelpColumn, ' ');
  bool first = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // A line of 70 characters still takes a word of 8 (70 + 1 + 8 = 79), but not one of 9. The
    // first word of a line is placed whatever its length, so a very long word overruns the width
    // rather than being split.
    if (!first && line.size() + 1 + word.size() > HelpWidth) {
      out += line + "\n";
      line.assign(HelpColumn, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
  }
  return out + line + "\n";
}

}  // namespace

std::string OptionSpec::valueName() const {
  if (!argument.empty()) return std::string(argument);
  std::string out;
  for (const std::string_view choice : choices) {
    if (!out.empty()) out += '|';
    out += choice;
  }
  return out;
}

std::span<const OptionSpec> optionTable() {
  return Table;
}

WindowOptions parseCommandLine(std::span<const std::string_view> args,
                               const Environment& environment) {
  WindowOptions options;
  // Points into Table, so that options are compared by address; it serves both to refuse a repeat
  // and to keep the environment from overriding an argument.
  std::vector<const OptionSpec*> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The whole argument must equal the name, so "--look=crt" is an unknown option: a value is an
    // argument of its own.
    const auto found = std::find_if(Table.begin(), Table.end(),
                                    [&](const OptionSpec& o) { return o.name == arg; });
    if (found == Table.end()) {
      throw CommandLineError(arg.starts_with("-") ? "unknown option " + quoted(arg)
                                                  : "unexpected argument " + quoted(arg));
    }
    const OptionSpec& option = *found;
    if (!option.takesValue()) {
      option.apply(options, {});
      continue;
    }
    // Of two values, one would be dropped without a word.
    if (std::find(given.begin(), given.end(), &option) != given.end()) {
      throw CommandLineError(std::string(option.name) + " is given twice");
    }
    given.push_back(&option);
    if (i + 1 >= args.size()) {
      throw CommandLineError(
          std::string(option.name) + ": missing its value (" +
          (option.choices.empty() ? std::string(option.argument) : oneOf(option.choices)) + ")");
    }
    // The next argument is the value even if it looks like an option: "--pack --help" names a pack
    // called "--help".
    const std::string_view value = args[++i];
    if (!option.choices.empty() && !isChoice(option, value)) {
      throw CommandLineError(std::string(option.name) + ": " + quoted(value) + " is not " +
                             oneOf(option.choices));
    }
    option.apply(options, value);
  }
  for (const OptionSpec& option : Table) {
    if (option.environment.empty() ||
        std::find(given.begin(), given.end(), &option) != given.end()) {
      continue;
    }
    const char* value = environment(std::string(option.environment).c_str());
    if (value != nullptr && (option.choices.empty() || isChoice(option, value))) {
      option.apply(options, value);
    }
  }
  return options;
}

std::string usage(std::span<const HelpKey> keys) {
  std::string out =
      "Usage: intro [OPTIONS]\n"
      "\n"
      "Plays the VGA intro in a window at the VGA's " +
      std::to_string(vga::RefreshesPerSecond) +
      " refreshes a second. More in\n"
      "its manual page, vga-intro(1).\n"
      "\n"
      "Options:\n";
  // For --look the help ends in "(default: $INTRO_LOOK, else sharp)".
  for (const OptionSpec& option : Table) {
    std::string lead = "  " + std::string(option.name);
    if (option.takesValue()) lead += " " + option.valueName();
    std::string help(option.help);
    if (!option.choices.empty()) {
      help += " (default: ";
      if (!option.environment.empty()) help += "$" + std::string(option.environment) + ", else ";
      help += std::string(option.choices.front()) + ")";
    }
    out += wrapped(std::move(lead), help);
  }
  // Two passes part the keys into their groups and keep the caller's order within each.
  for (const bool window : {false, true}) {
    out += window ? "\nThe window's own keys, which never reach the intro:\n" : "\nKeys:\n";
    for (const HelpKey& key : keys) {
      if (key.window == window) out += wrapped("  " + key.keys, key.meaning);
    }
  }
  out +=
      "\n"
      "An option wins over its environment variable. Exit status: 0 when the intro\n"
      "ended, 1 when its window could not be shown or was lost, 2 when the command\n"
      "line or the pack was refused.\n";
  return out;
}

}  // namespace display
