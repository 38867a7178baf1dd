/*
 * Reads the command line into Options and refuses, before the run, what cannot work. Table drives
 * both the reading and the help: readArguments finds an argument's entry and calls its apply
 * function, which checks that one value and stores it in Parse, and usage() prints the same
 * entries. Whatever depends on several options waits until all are read, when parseOptions runs
 * the settle and refuse steps in order. Options::expectedRefreshes works out the run's length from
 * the keys and --refreshes, and the check for unreachable refreshes builds on it.
 */
#include "options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "echo/printable.hpp"
#include "failure.hpp"
#include "frame/intro.hpp"
#include "vga/key_script.hpp"

namespace record {
namespace {

// The whole text must be decimal digits: from_chars takes no sign or space here, reports a number
// past 64 bits as an error, and stops early at "12x", which the pointer comparison catches. In
// that last case value already holds 12, so callers must test the result before they use it.
bool parseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && ptr == text.data() + text.size();
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // The unsigned char matters: tolower is undefined for negative values, which the bytes of a
  // UTF-8 name can be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Case does not count here, so "MP4" and "mp4" are the same; --aspect and --look compare their
// values exactly as typed.
std::optional<VideoFormat> videoFormatNamed(std::string_view name) {
  const std::string lower = lowerCase(name);
  if (lower == "mp4") return VideoFormat::Mp4;
  if (lower == "webm") return VideoFormat::WebM;
  if (lower == "mkv") return VideoFormat::Matroska;
  return std::nullopt;
}

// Gives the spelling that videoFormatNamed reads, for messages. Matroska leaves the switch for the
// return below it, so that every path returns a name.
std::string formatName(VideoFormat format) {
  switch (format) {
    case VideoFormat::Mp4:
      return "mp4";
    case VideoFormat::WebM:
      return "webm";
    case VideoFormat::Matroska:
      break;
  }
  return "mkv";
}

// The container a video's file name asks for by its suffix.
std::optional<VideoFormat> videoFormatOf(std::string_view path) {
  // The last dot counts only if no slash follows it: "run.d/clip" has no suffix, while
  // "run.d/clip.MP4" is an mp4. A suffix that is none of the three containers gives nothing, the
  // same as no suffix.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  return videoFormatNamed(path.substr(dot + 1));
}

void refuseLateRefresh(std::string_view option, std::uint64_t refresh) {
  // MaxRefresh itself still passes.
  if (refresh > MaxRefresh) {
    refuse(std::string(option) + ": refresh " + std::to_string(refresh) + " is past " +
           std::to_string(MaxRefresh) + ", a week of refreshes, the longest run there is");
  }
}

// Adds without wrapping: a sum past the largest 64-bit value stays at that value. A wrapped sum
// would make a very late key look like an early end of the run in expectedRefreshes.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

struct OptionSpec;

// The command line as it is read: the options, and what is only checked once all are known.
struct Parse {
  Options options;
  // Kept apart from options.videoFormat until settleVideoFormat can compare it with the file
  // name's suffix, as --video may come later on the command line.
  std::optional<VideoFormat> videoFormat;  // --video-format
  // Pointers to entries of Table, so an option can be recognised by address whichever of its names
  // was typed.
  std::vector<const OptionSpec*> given;    // every option given, in order
};

void setKeys(Parse& p, std::string_view value) {
  std::vector<vga::ScheduledKey> script;
  try {
    script = vga::parseKeyScript(value);
  } catch (const vga::KeyScriptError& error) {
    // The message quotes the bad token as typed.
    refuse("--keys: " + echo::printable(error.what()));
  }
  // Every key is checked before the script is stored.
  for (const vga::ScheduledKey& key : script) refuseLateRefresh("--keys", key.afterRefresh);
  // Appends, so several --keys add up to one script. The keys stay in the order given;
  // expectedRefreshes sorts a copy for itself.
  p.options.keys.insert(p.options.keys.end(), script.begin(), script.end());
}

void setRefreshes(Parse& p, std::string_view value) {
  std::uint64_t n = 0;
  if (!parseNumber(value, n) || n == 0) {
    refuse("--refreshes: " + echo::quoted(value) + " is not a positive number");
  }
  if (n > MaxRefresh) {
    refuse("--refreshes: " + echo::quoted(value) + " is past " + std::to_string(MaxRefresh) +
           ", a week of refreshes, the longest run there is");
  }
  p.options.refreshes = n;
}

void setPack(Parse& p, std::string_view value) {
  if (value.empty()) refuse("--pack: the file name is empty");
  p.options.packFile = std::string(value);
}

void setRaw(Parse& p, std::string_view value) {
  p.options.rawFile = std::string(value);
}

void refuseStandardOutputFolder(std::string_view option, std::string_view value) {
  // Only the exact value "-" is refused; "./-" still names a folder called "-".
  if (value == "-") {
    refuse(std::string(option) + ": writes a folder of files, which cannot go to standard output");
  }
}

void setPng(Parse& p, std::string_view value) {
  refuseStandardOutputFolder("--png", value);
  p.options.pngDir = std::string(value);
}

void setSelect(Parse& p, std::string_view value) {
  p.options.select = parseSelection(value);
}

void setDumpData(Parse& p, std::string_view value) {
  refuseStandardOutputFolder("--dump-data", value);
  p.options.dumpDataDir = std::string(value);
}

void setGif(Parse& p, std::string_view value) {
  p.options.gifFile = std::string(value);
}

void setVideo(Parse& p, std::string_view value) {
  p.options.videoFile = std::string(value);
}

void setVideoFormat(Parse& p, std::string_view value) {
  p.videoFormat = videoFormatNamed(value);
  if (!p.videoFormat)
    refuse("--video-format: " + echo::quoted(value) + " is none of mp4, mkv, webm");
}

void addScreenshot(Parse& p, std::string_view value) {
  // The first colon splits, so the file name may hold more of them: "65:a:b.png" is refresh 65
  // into "a:b.png". Refresh 0 is refused because refreshes count from 1, and a colon at the very
  // end because the name would be empty.
  const std::size_t colon = value.find(':');
  std::uint64_t refresh = 0;
  if (colon == std::string_view::npos || !parseNumber(value.substr(0, colon), refresh) ||
      refresh == 0 || colon + 1 == value.size()) {
    refuse("--screenshot: " + echo::quoted(value) +
           " is not R:FILE (a refresh number from 1, a colon, a PNG file name)");
  }
  refuseLateRefresh("--screenshot", refresh);
  p.options.screenshots.push_back({refresh, std::string(value.substr(colon + 1))});
}

std::size_t wholeNumber(std::string_view option, std::string_view value, std::size_t most) {
  std::uint64_t n = 0;
  if (!parseNumber(value, n) || n == 0 || n > most) {
    refuse(std::string(option) + ": " + echo::quoted(value) + " is not a whole number from 1 to " +
           std::to_string(most));
  }
  // n is no larger than `most`, itself a size_t, so the cast loses nothing.
  return static_cast<std::size_t>(n);
}

void setScale(Parse& p, std::string_view value) {
  p.options.scale = wholeNumber("--scale", value, MaxScale);
}

void setJobs(Parse& p, std::string_view value) {
  p.options.jobs = wholeNumber("--jobs", value, MaxJobs);
}

void setAspect(Parse& p, std::string_view value) {
  if (value == "4:3") {
    p.options.aspect = picture::Aspect::FourThree;
  } else if (value == "square") {
    p.options.aspect = picture::Aspect::Square;
  } else {
    refuse("--aspect: " + echo::quoted(value) + " is neither 4:3 nor square");
  }
}

void setLook(Parse& p, std::string_view value) {
  if (value == "sharp") {
    p.options.look = picture::Look::Sharp;
  } else if (value == "crt") {
    p.options.look = picture::Look::Crt;
  } else {
    refuse("--look: " + echo::quoted(value) + " is neither sharp nor crt");
  }
}

// A flag gets an empty value from readArguments, so there is nothing to check.
void setHelp(Parse& p, std::string_view) {
  p.options.help = true;
}

void setVersion(Parse& p, std::string_view) {
  p.options.version = true;
}

// Why a second one is refused: it would silently replace the first.
constexpr std::string_view OutputOnce = "each output takes one file";

// One option: how --help shows it, what it sets, and how it goes with the others.
struct OptionSpec {
  std::string_view name = {};      // "--keys"
  std::string_view alias = {};     // another name, such as "-h"
  std::string_view argument = {};  // what --help calls its value ("SCRIPT"); empty for a flag
  // --help's text, broken into the lines it is shown in; each follows HelpColumn columns and
  // ends by the 79th.
  std::string_view help = {};
  std::string_view once = {};  // why it may be given only once; empty where it may be repeated
  // refuseRecordingOptions looks for this mark; an option left unmarked is accepted beside
  // --dump-data, as --pack is.
  bool recording = false;      // belongs to a run, which --dump-data does not make
  // Every entry of Table must set it: readArguments calls it without a test for null.
  void (*apply)(Parse&, std::string_view value) = nullptr;

  // `argument` does more than fill the help: an entry that names one makes readArguments take the
  // next argument as its value.
  bool takesValue() const { return !argument.empty(); }
  // Without the test for an empty alias, an empty argument on the command line would match the
  // first entry that has no alias, instead of being refused as unknown.
  bool named(std::string_view arg) const { return arg == name || (!alias.empty() && arg == alias); }
};

// With the text starting after 20 columns and ending by the 79th, a line of help has room for 59
// characters.
constexpr std::size_t HelpColumn = 20;

// In the order --help lists them.
constexpr std::array<OptionSpec, 17> Table = {{
    {.name = "--keys",
     .argument = "SCRIPT",
     .help = "keys typed during the run, as R:KEY tokens separated by\n"
             "spaces: KEY is typed right after refresh R is shown (R = 0:\n"
             "before the run starts). KEY is one printable character, or\n"
             "Space, Enter, Esc, Tab, Backspace, F1 to F12, Up, Down,\n"
             "Left, Right, Home, End. Example: \"65:+ 65:3 300:Esc\"",
     .recording = true,
     .apply = setKeys},
    {.name = "--refreshes",
     .argument = "N",
     .help = "stop after N refreshes if the intro has not ended by then.\n"
             "Refresh numbers go up to 42336000, a week of refreshes",
     .recording = true,
     .apply = setRefreshes},
    {.name = "--pack",
     .argument = "FILE",
     .help = "play the intro pack FILE: its scroll text, messages, logo,\n"
             "colours and font in place of the built-in ones, in every\n"
             "output and in --dump-data's files. A pack that cannot be\n"
             "read or is refused stops the program before the run, and\n"
             "the message names the file and the place of the fault",
     .once = "a run plays one pack",
     .apply = setPack},
    {.name = "--raw",
     .argument = "FILE",
     .help = "one record per refresh: 1 byte mode (0x13 or 0x03), then\n"
             "64,000 bytes of video memory (0x13) or the 4,000 bytes of\n"
             "text cells (0x03), then the 768-byte palette shown",
     .once = OutputOnce,
     .recording = true,
     .apply = setRaw},
    {.name = "--png",
     .argument = "DIR",
     .help = "a PNG of every refresh, named by refresh number\n"
             "(000001.png, ...; more digits for a run past 999999\n"
             "refreshes, so that the names sort): indexed 320 x 200\n"
             "in the 256-colour mode, 720 x 400 in the text mode. DIR\n"
             "must be new or empty; its folder must exist",
     .once = OutputOnce,
     .recording = true,
     .apply = setPng},
    {.name = "--select",
     .argument = "LIST",
     .help = "with --png: only these refreshes, e.g. 1,65-70,300",
     .recording = true,
     .apply = setSelect},
    {.name = "--screenshot",
     .argument = "R:FILE",
     .help = "refresh R (counted from 1) as one PNG; may be repeated.\n"
             "R:- writes it to standard output",
     .recording = true,
     .apply = addScreenshot},
    {.name = "--gif",
     .argument = "FILE",
     .help = "an animated GIF of the run, each refresh with its own 256\n"
             "colours. GIF delays count hundredths of a second and\n"
             "viewers slow down delays under 2, so the GIF keeps every\n"
             "second refresh (1, 3, 5, ...) for two refreshes' time:\n"
             "35 pictures a second, with delays of 2 and 3 hundredths\n"
             "that add up to the run's true time (70 refreshes a\n"
             "second); an odd last refresh adds its time to the\n"
             "picture before it",
     .once = OutputOnce,
     .recording = true,
     .apply = setGif},
    {.name = "--video",
     .argument = "FILE",
     .help = "a video at 70 frames a second, encoded by ffmpeg: H.264\n"
             "in .mp4 or .mkv, VP9 in .webm; written in place to a\n"
             "pipe or device (an .mp4 there is fragmented); \"-\"\n"
             "writes H.264 in Matroska to standard output",
     .once = OutputOnce,
     .recording = true,
     .apply = setVideo},
    {.name = "--video-format",
     .argument = "F",
     .help = "mp4, mkv or webm: the container for a --video whose name\n"
             "has no such suffix (a FIFO, /dev/fd/N, \"-\")",
     .recording = true,
     .apply = setVideoFormat},
    {.name = "--scale",
     .argument = "N",
     .help = "picture size as a whole multiple of the width, 1 to 12:\n"
             "4 for --gif and --video; 1 for PNGs, which stay the\n"
             "exact pictures (indexed 320 x 200, 720 x 400 for text)\n"
             "unless --scale or --aspect is given",
     .recording = true,
     .apply = setScale},
    {.name = "--aspect",
     .argument = "A",
     .help = "4:3 (the default) stretches the pictures to the 4:3\n"
             "screen the VGA showed them on (320 x 200 at scale 4\n"
             "becomes 1280 x 960), with sharp pixels: whole-number\n"
             "pixel growth, then a smooth stretch of the rest; square\n"
             "keeps square pixels (1280 x 800). The text mode fills\n"
             "the same picture in the GIF, the video and scaled\n"
             "PNGs. The GIF keeps every picture's own colours, so\n"
             "it grows pixels to the nearest whole pixel instead of\n"
             "blending seams",
     .recording = true,
     .apply = setAspect},
    {.name = "--look",
     .argument = "L",
     .help = "sharp or crt: how PNGs and the video show the picture.\n"
             "sharp draws square-edged pixels; crt draws it as a VGA\n"
             "monitor did: 400 scanlines with darker gaps, the spot\n"
             "widening with brightness, a fine aperture grille where\n"
             "the picture is large enough, light added up in linear\n"
             "light and as bright on average as sharp. With --look,\n"
             "PNGs are true colour at the video's size (scale 4)\n"
             "unless --scale says otherwise. --gif refuses crt, as it\n"
             "keeps each refresh's own 256 colours",
     .recording = true,
     .apply = setLook},
    {.name = "--jobs",
     .argument = "N",
     .help = "threads that encode the GIF's and the PNGs' pictures\n"
             "(default: every core); the files are the same for any N",
     .recording = true,
     .apply = setJobs},
    {.name = "--dump-data",
     .argument = "DIR",
     .help = "write the built-in data, or the pack's with --pack\n"
             "(resource block, font sheet, logo, scroll text, messages)\n"
             "to DIR and exit",
     .once = OutputOnce,
     .apply = setDumpData},
    {.name = "--help", .alias = "-h", .help = "this text", .apply = setHelp},
    {.name = "--version", .help = "the program's name and version", .apply = setVersion},
}};

// The video's container: named by --video-format, or by the file name's suffix; standard output
// has none, and Matroska streams as it goes.
void settleVideoFormat(Parse& p) {
  Options& o = p.options;
  if (!o.videoFile) {
    // The container would have nothing to apply to.
    if (p.videoFormat) refuse("--video-format: only applies to --video");
    return;
  }
  const std::optional<VideoFormat> named = videoFormatOf(*o.videoFile);
  // Naming the container twice is fine when both agree: "--video run.mkv --video-format mkv"
  // passes, and webm in its place is refused.
  if (p.videoFormat && named && *named != *p.videoFormat) {
    refuse("--video-format: " + formatName(*p.videoFormat) + ", but the name " +
           echo::printable(*o.videoFile) + " says " + formatName(*named));
  }
  // From here the option and the suffix cannot disagree, so the order only decides which one is
  // asked first. "-" has no suffix and falls to Matroska unless --video-format names another
  // container.
  if (p.videoFormat) {
    o.videoFormat = *p.videoFormat;
  } else if (named) {
    o.videoFormat = *named;
  } else if (*o.videoFile == "-") {
    o.videoFormat = VideoFormat::Matroska;
  } else {
    refuse("--video: " + echo::quoted(*o.videoFile) +
           " does not end in .mp4, .webm or .mkv; name the container with --video-format");
  }
}

// The arguments one by one, each applied by its entry of the table.
Parse readArguments(const std::vector<std::string_view>& args) {
  Parse p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Names must match in full: "--scale=4" and a shortened "--sca" are both unknown options.
    const auto option = std::find_if(Table.begin(), Table.end(),
                                     [&](const OptionSpec& known) { return known.named(arg); });
    if (option == Table.end()) refuse("unknown option " + echo::quoted(arg) + " (see --help)");
    // The next argument is the value whatever it looks like: "--raw --gif" writes to a file named
    // "--gif". This check is what makes args[++i] below stay inside the list.
    if (option->takesValue() && i + 1 >= args.size()) refuse(std::string(arg) + ": missing value");
    // Options without a `once` text may be repeated: --keys and --screenshot collect their values,
    // while for one such as --scale the last value holds.
    if (!option->once.empty() &&
        std::find(p.given.begin(), p.given.end(), &*option) != p.given.end()) {
      refuse(std::string(arg) + ": given twice; " + std::string(option->once));
    }
    p.given.push_back(&*option);
    option->apply(p, option->takesValue() ? args[++i] : std::string_view());
  }
  return p;
}

void refuseRecordingOptions(const Parse& p) {
  // Asks what was typed, not what Options holds: "--aspect 4:3" only repeats the default and would
  // leave no trace there, yet it belongs to a recording.
  if (std::any_of(p.given.begin(), p.given.end(),
                  [](const OptionSpec* option) { return option->recording; })) {
    refuse(
        "--dump-data: writes the built-in data, or the pack's, and records nothing; give it "
        "alone or with --pack");
  }
}

// Checked once all options are read, since --gif and --look may come in either order.
void refuseCrtGif(const Options& o) {
  if (o.gifFile && o.look == picture::Look::Crt) {
    refuse(
        "--gif: keeps each refresh's own 256 colours, which cannot show --look crt; "
        "record the crt look with --video, --png or --screenshot");
  }
}

// Without an end the run would fill the disk.
void refuseEndlessRun(const Options& o) {
  // One exit key anywhere in the script is enough: setKeys has already bounded its refresh by
  // MaxRefresh.
  const bool ends = std::any_of(o.keys.begin(), o.keys.end(), [](const vga::ScheduledKey& k) {
    return frame::keyEndsRun(k.code);
  });
  if (!o.refreshes && !ends) {
    refuse(o.keys.empty()
               ? "give --refreshes N or an exit key in --keys; the intro runs until a key ends it"
               : "--keys: no key in the script ends the run (every key is one of + - Space "
                 "Enter 1 2 3 4); add an exit key such as 300:Esc, or give --refreshes N");
  }
}

// What the run cannot reach is known before it.
void refuseUnreachableRefreshes(const Options& o) {
  // refuseEndlessRun has run before this, so a length is known; the fallback would only mean that
  // no refresh counts as too late.
  const std::uint64_t length = o.expectedRefreshes().value_or(UINT64_MAX);
  for (const Screenshot& shot : o.screenshots) {
    // The last refresh can still be shot: in a run of 364, refresh 364 passes and 365 is refused.
    if (shot.refresh > length) {
      refuse("--screenshot " + std::to_string(shot.refresh) + ":" + echo::printable(shot.path) +
             ": the run ends after " + std::to_string(length) + " refreshes");
    }
  }
  // One selected refresh within the run is enough: "1,900" passes for a run of 364, although 900
  // never comes.
  if (o.select && !o.select->selectsAnyUpTo(length)) {
    refuse("--select: no refresh of the run is selected; the run has " + std::to_string(length) +
           " refreshes");
  }
}

// "  --keys SCRIPT     keys typed ...", its later lines under the first.
std::string helpEntry(const OptionSpec& option) {
  std::string lead = "  " + std::string(option.name);
  if (option.takesValue()) lead += " " + std::string(option.argument);
  // At least two spaces follow the option. "  --keys SCRIPT" is 15 characters and is padded to 20;
  // "  --screenshot R:FILE" is 21 and grows to 23, so its first line of text starts three columns
  // to the right of the others.
  lead.resize(std::max(lead.size() + 2, HelpColumn), ' ');
  std::string text = lead;
  for (const char c : option.help) {
    text += c;
    // Only the breaks inside the text are indented; the one that ends the entry is added
    // afterwards, so the next entry starts at the left edge.
    if (c == '\n') text.append(HelpColumn, ' ');
  }
  return text + "\n";
}

}  // namespace

// Both ends of a range belong to it. The ranges stay as they were typed, in any order and perhaps
// overlapping, so each one has to be looked at.
bool RefreshSelection::contains(std::uint64_t refresh) const {
  for (const auto& [first, last] : ranges_) {
    if (refresh >= first && refresh <= last) return true;
  }
  return false;
}

bool RefreshSelection::selectsAnyUpTo(std::uint64_t refresh) const {
  return std::any_of(ranges_.begin(), ranges_.end(), [&](const auto& range) {
    // An item "0" parses but selects nothing, since refreshes count from 1: a range must reach at
    // least 1 and begin no later than `refresh`. Up to 250, "200-400" selects something and
    // "300-400" does not.
    return range.second >= 1 && range.first <= refresh;
  });
}

RefreshSelection parseSelection(std::string_view list) {
  RefreshSelection selection;
  std::size_t pos = 0;
  // The <= lets an empty list, or the nothing after a last comma, come through as one more item,
  // which parseNumber then refuses: in "1," the second round starts at 2, the list's size, with an
  // empty item. After a last item without a comma, pos is size + 1 and the loop ends.
  while (pos <= list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view item = list.substr(pos, comma - pos);
    // The first dash splits the item. "-5", "5-" and "1-2-3" all fail, as one side is then empty
    // or holds something other than digits.
    const std::size_t dash = item.find('-');
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool ok = false;
    if (dash == std::string_view::npos) {
      ok = parseNumber(item, first);
      // A single number is a range of one: "1,65-70,300" becomes 1 to 1, 65 to 70 and 300 to 300.
      last = first;
    } else {
      ok = parseNumber(item.substr(0, dash), first) && parseNumber(item.substr(dash + 1), last) &&
           first <= last;
    }
    if (!ok) {
      refuse("--select: bad item " + echo::quoted(item) +
             ": expected refresh numbers or ranges such as 1,65-70,300");
    }
    selection.add(first, last);
    pos = comma + 1;
  }
  return selection;
}

Options parseOptions(const std::vector<std::string_view>& args) {
  Parse p = readArguments(args);
  // A reference, not a copy: the container that settleVideoFormat stores through p shows in o and
  // in what is returned.
  const Options& o = p.options;
  if (o.select && !o.pngDir) refuse("--select: only applies to --png");
  // Returned before the checks of a run; --help alone names no end and would otherwise be refused
  // as endless.
  if (o.help || o.version) return o;
  // Nothing is played for --dump-data, so the checks on the run's length do not apply to it
  // either.
  if (o.dumpDataDir) {
    refuseRecordingOptions(p);
    return o;
  }
  settleVideoFormat(p);
  refuseCrtGif(o);
  // Must come before the next check, which needs a run whose length is known.
  refuseEndlessRun(o);
  refuseUnreachableRefreshes(o);
  return o;
}

// The number of refreshes the run will have, or nothing when neither a key nor --refreshes ends
// it. It follows the keys as the intro would read them, so it must change together with the
// intro's main loop and fades.
std::optional<std::uint64_t> Options::expectedRefreshes() const {
  // Keys are read one per main-loop frame, in the order of their refreshes, from the first frame
  // whose refresh is at least the key's; main-loop frame n is refresh 128 + n, and an exit key
  // adds the 64-refresh fade-out.
  constexpr std::uint64_t FirstFrameRefresh = 2 * frame::FadeFrames + 1;
  std::vector<vga::ScheduledKey> typed = keys;
  // Stable, so that keys of the same refresh keep the order they were typed in. That order decides
  // the length: "0:1 0:Esc" reads Esc one frame later than "0:Esc 0:1" does.
  std::stable_sort(typed.begin(), typed.end(),
                   [](const vga::ScheduledKey& a, const vga::ScheduledKey& b) {
                     return a.afterRefresh < b.afterRefresh;
                   });
  std::optional<std::uint64_t> end;
  std::uint64_t next = FirstFrameRefresh;
  for (const vga::ScheduledKey& key : typed) {
    // A key is read at its own refresh or at the first frame still free, whichever is later. For
    // "65:+ 65:3 300:Esc" the + is read at 129, the 3 at 130 and Esc at 300.
    const std::uint64_t read = std::max(next, key.afterRefresh);
    if (frame::keyEndsRun(key.code)) {
      // Esc read at 300 ends the run at 364. Keys after the first exit key no longer matter, so
      // the loop stops here.
      end = plus(read, frame::FadeFrames);
      break;
    }
    // The frame that read this key reads no other, so the next key waits at least one refresh
    // more.
    next = plus(read, 1);
  }
  // Whichever comes first ends the run: with the end at 364, --refreshes 200 gives 200 and
  // --refreshes 500 gives 364.
  if (refreshes && (!end || *refreshes < *end)) return refreshes;
  return end;
}

std::string usage() {
  std::string text = R"(Usage: intro-record [OPTIONS]

Runs the intro on a virtual display from program start and writes what each
display refresh shows (70 refreshes are one second of the intro).

Options:
)";
  // The list comes from Table, so a new entry there shows in the help without a change here.
  for (const OptionSpec& option : Table) text += helpEntry(option);
  // The raw string opens with a line break, which leaves an empty line between the options and the
  // text after them.
  return text + R"(
Without --keys the intro never ends by itself: give --refreshes or an exit key.

Outputs are all or nothing. A file is written under a unique temporary name
beside it (FILE.XXXXXX.part); when the whole run succeeded, all files are put
in place together, each file they replace kept until the last is in place,
and if one cannot be, every target is put back as it was. A link keeps
pointing at the file it names. A target that is not a regular file (a device,
a FIFO, a socket, /dev/stdout) is written in place and never replaced; "-" is
standard output for --raw, --gif, --video and --screenshot (the count then
goes to standard error), which must not be a terminal. --png takes a new or
empty folder. On a full disk, a file too large, a failed encoder or a write
error, nothing of the run is kept; Ctrl+C, SIGTERM, SIGHUP and every other
signal that would end the program stop the run at the next refresh the same
way, or undo it if it is being put in place.

While it runs, a progress line shows on standard error if that is a terminal.
Prints the number of refreshes written, as the last step of putting the files
in place: if that line cannot be written, the run fails and is undone.

Exit codes: the intro's (0), every output in place; 1 when an output failed
and 2 when the command line or a target was refused before the run, every
target as it was; 128 + the signal when one stopped it, every target as it
was.

Environment: INTRO_RECORD_ENCODER_TIMEOUT, seconds that ffmpeg may take no
frame (or take to finish) before it counts as hung (default 30): digits with
an optional fraction, from 0.001 to 86400.
)";
}

}  // namespace record
