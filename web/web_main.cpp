// The intro in a web page. Options come from the page's address (web/page/address.js):
//   --clock=virtual   refreshes are not timed and the page's keys are ignored
//   --keys=SCRIPT     keys typed by refresh number, as intro-record's --keys
// The intro pack it plays comes from the page too: the address's pack= or a file the visitor
// opened (web/page/packs.js).
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/web/web_display.hpp"
#include "display/web/web_page.hpp"
#include "frame/intro.hpp"
#include "frame/study_probe.hpp"
#include "json_string.hpp"
#include "resources/intro_pack.hpp"
#include "scroller/glyph_blitter.hpp"
#include "scroller/scroller_frame.hpp"
#include "vga/key_script.hpp"

extern "C" {
// What the page offers of the pack it wants played (web/intro_library.js): the size of one that
// waits for the next run, BuiltinWanted for the built-in content, PackLoading while the
// address's pack is on its way, NoPackWaiting when the visitor has opened none since the run
// began.
int intro_page_take_pack() noexcept;
// Copies the taken pack's first `capacity` bytes.
void intro_page_copy_pack(std::uint8_t* bytes, int capacity) noexcept;
// The pack plays, or the reader refused it and the built-in content plays.
void intro_page_pack_played(const char* title, const char* author) noexcept;
void intro_page_pack_refused(const char* fault) noexcept;
// The built-in content as a pack, once at the start: a link leaves out the sections equal to
// its own (web/page/share.js).
void intro_page_builtin_pack(const std::uint8_t* bytes, int size) noexcept;

// The largest pack the page hands over.
EMSCRIPTEN_KEEPALIVE std::uint32_t intro_pack_limit() {
  return static_cast<std::uint32_t>(resources::MaxPackBytes);
}
}

namespace {

// {"size":888,"fields":[{"name":"refresh","offset":0,"kind":"u32","count":1},...]}
std::string studyFieldsJson() {
  constexpr std::array<std::string_view, 5> Kinds = {"u8", "u16", "i16", "u32", "text"};
  std::string out = "{\"size\":" + std::to_string(sizeof(frame::StudyState)) + ",\"fields\":[";
  for (const frame::StudyField& field : frame::StudyFields) {
    if (&field != frame::StudyFields.data()) out += ',';
    out += "{\"name\":" + jsonString(field.name) + ",\"offset\":" + std::to_string(field.offset) +
           ",\"kind\":\"" + std::string(Kinds[static_cast<std::size_t>(field.kind)]) +
           "\",\"count\":" + std::to_string(field.count) + "}";
  }
  return out + "]}";
}

}  // namespace

// What the page reads rather than repeats: the study record's fields, and where the scroller
// draws a glyph, for the study panel's depth view.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* intro_study_fields() {
  static const std::string json = studyFieldsJson();
  return json.c_str();
}

// The first and the last row of the composition that a glyph `height` rows tall covers at
// `depth` (the study record's depths and glyphHeight), before the base line cuts it.
EMSCRIPTEN_KEEPALIVE int intro_glyph_top(int depth, int height) {
  if (depth <= 0 || depth > 0xFFFF || height < 0 || height > 0xFF) return 0;
  return scroller::glyphTop(static_cast<std::uint16_t>(depth), static_cast<std::uint8_t>(height));
}

EMSCRIPTEN_KEEPALIVE int intro_glyph_bottom(int depth, int height) {
  if (depth <= 0 || depth > 0xFFFF || height < 0 || height > 0xFF) return 0;
  const auto z = static_cast<std::uint16_t>(depth);
  const auto h = static_cast<std::uint8_t>(height);
  return scroller::glyphTop(z, h) + static_cast<int>(scroller::scaledRows(z, h)) - 1;
}

}  // extern "C"

namespace {

// How a run ended: with the intro's exit code, or because the visitor went back in it.
struct RunEnd {
  std::optional<int> exitCode;
};

constexpr int NoPackWaiting = -1;
constexpr int PackLoading = -2;
constexpr int BuiltinWanted = -3;

// The content the runs play: a pack the page handed over and the reader accepted, or the
// built-in one. It changes only between runs, as the intro keeps it by reference.
class PagePack {
 public:
  // Takes the pack that waits for the next run, if any: true if the content may have changed.
  bool takeWaiting() {
    int size = intro_page_take_pack();
    for (; size == PackLoading; size = intro_page_take_pack()) intro_browser_sleep(20);
    if (size == NoPackWaiting) return false;
    content_.reset();
    if (size == BuiltinWanted || size < 0) return true;
    // The page keeps to the limit; one byte more is enough for the reader to refuse a page
    // that does not.
    std::vector<std::uint8_t> bytes(
        std::min<std::size_t>(static_cast<std::size_t>(size), resources::MaxPackBytes + 1));
    intro_page_copy_pack(bytes.data(), static_cast<int>(bytes.size()));
    resources::PackReading reading = resources::readIntroPack(bytes);
    if (reading.content) {
      content_ = std::move(reading.content);
      intro_page_pack_played(content_->title.c_str(), content_->author.c_str());
    } else {
      intro_page_pack_refused(reading.fault.describe().c_str());
    }
    return true;
  }

  const resources::Content& content() const {
    return content_ ? *content_ : resources::builtinContent();
  }

 private:
  std::optional<resources::Content> content_;
};

RunEnd runOnce(display::WebDisplay& display, frame::StudyProbe& probe,
               const resources::Content& content) {
  try {
    frame::Intro intro(display, content);
    frame::runWithProbe(
        intro, probe, [&display] { return display.refreshCount(); },
        [](const frame::StudyState& state) { intro_page_study(&state); });
  } catch (const platform::ProgramExit& exit) {
    return {exit.code};
  } catch (const display::ReplayWanted&) {
    return {};
  } catch (const display::PackWanted&) {
    return {};
  }
}

// The replay the page asks for: the keys typed before the refresh gone back to.
display::WebDisplay::Options replayOptions(int target) {
  display::WebDisplay::Options options;
  options.replayTo = static_cast<std::uint64_t>(target);
  const int count = intro_page_replay_key_count();
  for (int i = 0; i < count; ++i) {
    options.keys.push_back({static_cast<std::uint64_t>(intro_page_replay_key_refresh(i)),
                            static_cast<std::uint8_t>(intro_page_replay_key_code(i))});
  }
  intro_page_replaying(0, static_cast<std::uint32_t>(target));
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  display::WebDisplay::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--clock=virtual") {
      options.clock = display::WebClock::Virtual;
    } else if (arg.starts_with("--keys=")) {
      try {
        options.keys = vga::parseKeyScript(arg.substr(7));
      } catch (const vga::KeyScriptError& error) {
        display::writeErrorLine(std::string("intro: ") + error.what());
        intro_page_run_ended(2);
        return 2;
      }
    } else {
      display::writeErrorLine("intro: unknown option " + std::string(arg));
      intro_page_run_ended(2);
      return 2;
    }
  }
  {
    const std::vector<std::uint8_t> builtin =
        resources::writeIntroPack(resources::builtinContent());
    intro_page_builtin_pack(builtin.data(), static_cast<int>(builtin.size()));
  }
  frame::StudyProbe probe;
  PagePack pack;
  display::WebDisplay::Options next = options;
  for (;;) {
    // Another pack starts a new run, never a replay of the last one.
    if (pack.takeWaiting()) next = options;
    auto display = std::make_unique<display::WebDisplay>(next);
    const RunEnd end = runOnce(*display, probe, pack.content());
    if (end.exitCode) {
      intro_page_run_ended(*end.exitCode);
      // The screen the run left stays the display's to draw again until the next run.
      for (;;) {
        if (intro_page_pack_waiting() != 0) break;
        if (intro_page_restart_wanted() != 0) {
          next = options;
          break;
        }
        if (options.clock == display::WebClock::RealTime && intro_page_replay_target() >= 0) break;
        display->serviceRequests();
        intro_browser_sleep(50);
      }
    }
    if (options.clock == display::WebClock::RealTime && intro_page_replay_target() >= 0) {
      next = replayOptions(intro_page_replay_target());
    }
  }
}
