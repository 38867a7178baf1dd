#include "options.hpp"

#include <charconv>

#include "key_script.hpp"

namespace record {
namespace {

bool parseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && ptr == text.data() + text.size();
}

}  // namespace

bool RefreshSelection::contains(std::uint64_t refresh) const {
  for (const auto& [first, last] : ranges_) {
    if (refresh >= first && refresh <= last) return true;
  }
  return false;
}

std::optional<RefreshSelection> parseSelection(std::string_view list, std::string& error) {
  RefreshSelection selection;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view item = list.substr(pos, comma - pos);
    const std::size_t dash = item.find('-');
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool ok = false;
    if (dash == std::string_view::npos) {
      ok = parseNumber(item, first);
      last = first;
    } else {
      ok = parseNumber(item.substr(0, dash), first) && parseNumber(item.substr(dash + 1), last) &&
           first <= last;
    }
    if (!ok) {
      error = "--select: bad item \"" + std::string(item) +
              "\": expected refresh numbers or ranges such as 1,65-70,300";
      return std::nullopt;
    }
    selection.add(first, last);
    pos = comma + 1;
  }
  return selection;
}

ParseResult parseOptions(const std::vector<std::string_view>& args) {
  ParseResult result;
  Options& o = result.options;
  std::optional<std::string_view> selectList;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    const bool takesValue = arg == "--keys" || arg == "--refreshes" || arg == "--raw" ||
                            arg == "--png" || arg == "--select" || arg == "--dump-data";
    if (!takesValue) {
      result.error = "unknown option \"" + std::string(arg) + "\" (see --help)";
      return result;
    }
    if (i + 1 >= args.size()) {
      result.error = std::string(arg) + ": missing value";
      return result;
    }
    const std::string_view value = args[++i];
    if (arg == "--keys") {
      KeyScriptResult script = parseKeyScript(value);
      if (!script.error.empty()) {
        result.error = "--keys: " + script.error;
        return result;
      }
      o.keys.insert(o.keys.end(), script.keys.begin(), script.keys.end());
    } else if (arg == "--refreshes") {
      std::uint64_t n = 0;
      if (!parseNumber(value, n) || n == 0) {
        result.error = "--refreshes: \"" + std::string(value) + "\" is not a positive number";
        return result;
      }
      o.refreshes = n;
    } else if (arg == "--raw") {
      o.rawFile = std::string(value);
    } else if (arg == "--png") {
      o.pngDir = std::string(value);
    } else if (arg == "--select") {
      selectList = value;
    } else if (arg == "--dump-data") {
      o.dumpDataDir = std::string(value);
    }
  }
  if (selectList) {
    std::string error;
    o.select = parseSelection(*selectList, error);
    if (!o.select) {
      result.error = error;
      return result;
    }
    if (!o.pngDir) {
      result.error = "--select: only applies to --png";
      return result;
    }
  }
  return result;
}

std::string usage() {
  return R"(Usage: intro-record [OPTIONS]

Runs the intro on a virtual display from program start and writes what each
display refresh shows (70 refreshes are one second of the intro).

Options:
  --keys SCRIPT     keys typed during the run, as R:KEY tokens separated by
                    spaces: KEY is typed right after refresh R is shown (R = 0:
                    before the run starts). KEY is one printable character, or
                    Space, Enter, Esc, Tab, Backspace, F1 to F12, Up, Down,
                    Left, Right, Home, End. Example: "65:+ 65:3 300:Esc"
  --refreshes N     stop after N refreshes if the intro has not ended by then
  --raw FILE        one record per refresh: 1 byte mode (0x13 or 0x03), then
                    64,000 bytes of video memory (0x13) or the 4,000 bytes of
                    text cells (0x03), then the 768-byte palette shown
  --png DIR         a PNG of every refresh, named by refresh number
                    (000001.png, ...): indexed 320 x 200 in the 256-colour
                    mode, 720 x 400 in the text mode
  --select LIST     with --png: only these refreshes, e.g. 1,65-70,300
  --dump-data DIR   write the built-in data (resource block, font sheet, logo,
                    scroll text, messages) to DIR and exit
  --help            this text

Without --keys the intro never ends by itself: give --refreshes or an exit key.
Prints the number of refreshes written; exits with the intro's exit code.
)";
}

}  // namespace record
