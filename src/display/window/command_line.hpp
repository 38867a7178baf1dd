#pragma once
// The window program's command line. Its options are declared once, in one table, from which
// the parser and --help are made and against which a test holds the manual page; --help lists
// the keys from the table of keys as well.

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "display/display_error.hpp"
#include "picture/crt_look.hpp"

namespace display {

// What the command line, and the environment where it says nothing, ask of the program.
struct WindowOptions {
  bool help = false;
  bool version = false;
  picture::Look look = picture::Look::Sharp;
  bool fullScreen = false;
  std::optional<std::string> pack;
};

struct OptionSpec {
  std::string_view name;  // "--pack"
  // What a value is called in --help ("FILE"); empty for a flag or an option with choices.
  std::string_view argument;
  // The only values it takes; the first is what holds when neither it nor its variable is
  // given.
  std::span<const std::string_view> choices;
  // A variable that stands in for the option when the command line does not give it. A value
  // the option would refuse counts as unset, as it always did before there were options.
  std::string_view environment;
  std::string_view help;  // for --help, one sentence without its full stop
  // Stores a value (one of `choices` where there are any; empty for a flag).
  void (*apply)(WindowOptions& options, std::string_view value);

  bool takesValue() const { return !argument.empty() || !choices.empty(); }
  // "FILE", or the choices as "sharp|crt"; empty for a flag.
  std::string valueName() const;
};

std::span<const OptionSpec> optionTable();

// A command line that cannot be followed; what() names the option or argument, quoted. It ends
// a run as refused, with the advice to read --help.
class CommandLineError : public DisplayError {
 public:
  explicit CommandLineError(const std::string& reason)
      : DisplayError(reason, RefusedExit, "try intro --help") {}
};

// A variable's value, or null when it is unset: std::getenv, or a test's own.
using Environment = std::function<const char*(const char* name)>;

// Throws CommandLineError at the first argument that is wrong.
WindowOptions parseCommandLine(std::span<const std::string_view> args,
                               const Environment& environment);

// A key as --help lists it: its keys and what they do, and whether it is the window's own.
struct HelpKey {
  std::string keys;
  std::string_view meaning;
  bool window = false;
};

// The --help text: every option of the table, and the keys given (the table of keys, which the
// program passes), the window's own apart.
std::string usage(std::span<const HelpKey> keys);

}  // namespace display
