#include "options.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "failure.hpp"
#include "frame/intro.hpp"
#include "vga/key_script.hpp"

namespace record {
namespace {

bool parseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && ptr == text.data() + text.size();
}

std::optional<VideoFormat> videoFormatOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "mp4") return VideoFormat::Mp4;
  if (extension == "webm") return VideoFormat::WebM;
  if (extension == "mkv") return VideoFormat::Matroska;
  return std::nullopt;
}

}  // namespace

bool RefreshSelection::contains(std::uint64_t refresh) const {
  for (const auto& [first, last] : ranges_) {
    if (refresh >= first && refresh <= last) return true;
  }
  return false;
}

RefreshSelection parseSelection(std::string_view list) {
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
      refuse("--select: bad item " + quoted(item) +
             ": expected refresh numbers or ranges such as 1,65-70,300");
    }
    selection.add(first, last);
    pos = comma + 1;
  }
  return selection;
}

Options parseOptions(const std::vector<std::string_view>& args) {
  Options o;
  std::optional<std::string_view> selectList;
  std::vector<std::string_view> seenOutputs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    const bool takesValue = arg == "--keys" || arg == "--refreshes" || arg == "--raw" ||
                            arg == "--png" || arg == "--select" || arg == "--dump-data" ||
                            arg == "--gif" || arg == "--video" || arg == "--screenshot" ||
                            arg == "--scale" || arg == "--aspect" || arg == "--look" ||
                            arg == "--jobs";
    if (!takesValue) refuse("unknown option " + quoted(arg) + " (see --help)");
    if (i + 1 >= args.size()) refuse(std::string(arg) + ": missing value");
    const std::string_view value = args[++i];
    // A second output of one kind would silently replace the first.
    const bool output = arg == "--raw" || arg == "--png" || arg == "--gif" || arg == "--video" ||
                        arg == "--dump-data";
    if (output && std::find(seenOutputs.begin(), seenOutputs.end(), arg) != seenOutputs.end()) {
      refuse(std::string(arg) + ": given twice; each output takes one file");
    }
    if (output) seenOutputs.push_back(arg);
    if ((arg == "--png" || arg == "--dump-data") && value == "-") {
      refuse(std::string(arg) + ": writes a folder of files, which cannot go to standard output");
    }
    if (arg == "--keys") {
      std::vector<vga::ScheduledKey> script;
      try {
        script = vga::parseKeyScript(value);
      } catch (const vga::KeyScriptError& error) {
        // The message quotes the bad token as typed.
        refuse("--keys: " + printable(error.what()));
      }
      o.keys.insert(o.keys.end(), script.begin(), script.end());
    } else if (arg == "--refreshes") {
      std::uint64_t n = 0;
      if (!parseNumber(value, n) || n == 0) {
        refuse("--refreshes: " + quoted(value) + " is not a positive number");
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
    } else if (arg == "--gif") {
      o.gifFile = std::string(value);
    } else if (arg == "--video") {
      // Standard output has no extension to tell the format: Matroska streams as it goes.
      const std::optional<VideoFormat> format =
          value == "-" ? VideoFormat::Matroska : videoFormatOf(value);
      if (!format) refuse("--video: " + quoted(value) + " does not end in .mp4, .webm or .mkv");
      o.videoFile = std::string(value);
      o.videoFormat = *format;
    } else if (arg == "--screenshot") {
      const std::size_t colon = value.find(':');
      std::uint64_t refresh = 0;
      if (colon == std::string_view::npos || !parseNumber(value.substr(0, colon), refresh) ||
          refresh == 0 || colon + 1 == value.size()) {
        refuse("--screenshot: " + quoted(value) +
               " is not R:FILE (a refresh number from 1, a colon, a PNG file name)");
      }
      o.screenshots.push_back({refresh, std::string(value.substr(colon + 1))});
    } else if (arg == "--scale") {
      std::uint64_t n = 0;
      if (!parseNumber(value, n) || n == 0 || n > MaxScale) {
        refuse("--scale: " + quoted(value) + " is not a whole number from 1 to " +
               std::to_string(MaxScale));
      }
      o.scale = static_cast<std::size_t>(n);
    } else if (arg == "--jobs") {
      std::uint64_t n = 0;
      if (!parseNumber(value, n) || n == 0 || n > MaxJobs) {
        refuse("--jobs: " + quoted(value) + " is not a whole number from 1 to " +
               std::to_string(MaxJobs));
      }
      o.jobs = static_cast<std::size_t>(n);
    } else if (arg == "--aspect") {
      if (value == "4:3") {
        o.aspect = picture::Aspect::FourThree;
      } else if (value == "square") {
        o.aspect = picture::Aspect::Square;
      } else {
        refuse("--aspect: " + quoted(value) + " is neither 4:3 nor square");
      }
    } else if (arg == "--look") {
      if (value == "sharp") {
        o.look = picture::Look::Sharp;
      } else if (value == "crt") {
        o.look = picture::Look::Crt;
      } else {
        refuse("--look: " + quoted(value) + " is neither sharp nor crt");
      }
    }
  }
  if (selectList) {
    o.select = parseSelection(*selectList);
    if (!o.pngDir) refuse("--select: only applies to --png");
  }
  if (o.help || o.version) return o;
  if (o.dumpDataDir) {
    if (o.recordsAnything() || !o.keys.empty() || o.refreshes || o.scale || o.aspect || o.look ||
        o.jobs) {
      refuse("--dump-data: writes the built-in data and records nothing; give it alone");
    }
    return o;
  }
  if (o.gifFile && o.look == picture::Look::Crt) {
    refuse(
        "--gif: keeps each refresh's own 256 colours, which cannot show --look crt; "
        "record the crt look with --video, --png or --screenshot");
  }
  // Without an end the run would fill the disk.
  const bool ends = std::any_of(o.keys.begin(), o.keys.end(), [](const vga::ScheduledKey& k) {
    return frame::keyEndsRun(k.code);
  });
  if (!o.refreshes && !ends) {
    refuse(o.keys.empty()
               ? "give --refreshes N or an exit key in --keys; the intro runs until a key ends it"
               : "--keys: no key in the script ends the run (every key is one of + - Space "
                 "Enter 1 2 3 4); add an exit key such as 300:Esc, or give --refreshes N");
  }
  return o;
}

std::optional<std::uint64_t> Options::expectedRefreshes() const {
  // Keys are read one per main-loop frame, from the first frame whose refresh is at least the
  // key's; main-loop frame n is refresh 128 + n, and an exit key adds the 64-refresh fade-out.
  constexpr std::uint64_t FirstFrameRefresh = 2 * frame::FadeFrames + 1;
  std::optional<std::uint64_t> end;
  std::uint64_t next = FirstFrameRefresh;
  for (const vga::ScheduledKey& key : keys) {
    const std::uint64_t read = std::max(next, key.afterRefresh);
    if (frame::keyEndsRun(key.code)) {
      end = read + frame::FadeFrames;
      break;
    }
    next = read + 1;
  }
  if (refreshes && (!end || *refreshes < *end)) return refreshes;
  return end;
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
                    mode, 720 x 400 in the text mode. DIR must be new or
                    empty; its folder must exist
  --select LIST     with --png: only these refreshes, e.g. 1,65-70,300
  --screenshot R:FILE  refresh R (counted from 1) as one PNG; may be repeated.
                    R:- writes it to standard output
  --gif FILE        an animated GIF of the run, each refresh with its own 256
                    colours. GIF delays count hundredths of a second and
                    viewers slow down delays under 2, so the GIF keeps every
                    second refresh (1, 3, 5, ...) for two refreshes' time:
                    35 pictures a second, with delays of 2 and 3 hundredths
                    that add up to the run's true time (70 refreshes a
                    second); an odd last refresh adds its time to the
                    picture before it
  --video FILE      a video at 70 frames a second, encoded by ffmpeg: H.264
                    in .mp4 or .mkv, VP9 in .webm; written in place to a
                    pipe or device (an .mp4 there is fragmented); "-"
                    writes H.264 in Matroska to standard output
  --scale N         picture size as a whole multiple of the width, 1 to 12:
                    4 for --gif and --video; 1 for PNGs, which stay the
                    exact pictures (indexed 320 x 200, 720 x 400 for text)
                    unless --scale or --aspect is given
  --aspect A        4:3 (the default) stretches the pictures to the 4:3
                    screen the VGA showed them on (320 x 200 at scale 4
                    becomes 1280 x 960), with sharp pixels: whole-number
                    pixel growth, then a smooth stretch of the rest; square
                    keeps square pixels (1280 x 800). The text mode fills
                    the same picture in the GIF, the video and scaled
                    PNGs. The GIF keeps every picture's own colours, so
                    it grows pixels to the nearest whole pixel instead of
                    blending seams
  --look L          sharp or crt: how PNGs and the video show the picture.
                    sharp draws square-edged pixels; crt draws it as a VGA
                    monitor did: 400 scanlines with darker gaps, the spot
                    widening with brightness, a fine aperture grille where
                    the picture is large enough, light added up in linear
                    light and as bright on average as sharp. With --look,
                    PNGs are true colour at the video's size (scale 4)
                    unless --scale says otherwise. --gif refuses crt, as it
                    keeps each refresh's own 256 colours
  --jobs N          threads that encode the GIF's and the PNGs' pictures
                    (default: every core); the files are the same for any N
  --dump-data DIR   write the built-in data (resource block, font sheet, logo,
                    scroll text, messages) to DIR and exit
  --help            this text
  --version         the program's name and version

Without --keys the intro never ends by itself: give --refreshes or an exit key.

Outputs are all or nothing. A file is written under a unique temporary name
beside it (FILE.XXXXXX.part) and renamed over FILE only when the whole run
succeeded; a link keeps pointing at the file it names. A target that is not a
regular file (a device, a FIFO, a socket, /dev/stdout) is written in place and
never replaced; "-" is standard output for --raw, --gif, --video and
--screenshot (the count then goes to standard error), which must not be a
terminal. --png takes a new or empty folder. On a full disk, a failed encoder
or a write error, nothing of the run is kept; Ctrl+C, SIGTERM and SIGHUP stop
the run at the next refresh the same way.

While it runs, a progress line shows on standard error if that is a terminal.
Prints the number of refreshes written.

Exit codes: the intro's (0); 1 when an output failed; 2 when the command line
or a target was refused before the run; 128 + the signal when one stopped it.

Environment: INTRO_RECORD_ENCODER_TIMEOUT, seconds that ffmpeg may take no
frame (or take to finish) before it counts as hung (default 30).
)";
}

}  // namespace record
