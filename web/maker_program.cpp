// The pack maker for the page's maker panel (web/page/maker_program.js): intro-pack's own way
// of making a pack from its sources (tools/intro-pack/pack_maker.hpp), and of giving a pack's
// sources back, in a small program of its own that the page loads only when the maker opens.
// The page writes the sources into the maker's inputs, makes, and reads the answer as JSON and,
// for a pack or a logo, bytes.
#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json_string.hpp"
#include "logo_source.hpp"
#include "pack_maker.hpp"
#include "packer.hpp"
#include "resources/content.hpp"
#include "resources/intro_pack.hpp"

namespace {

// What the page writes before it makes a pack (or, Pack alone, before it reads one).
enum Input : int {
  Title,
  Author,
  Scroll,
  Messages,
  Font,
  LogoPixels,   // RGBA, or palette entries where the logo is indexed
  LogoPalette,  // indexed: red, green, blue and alpha per entry
  Pack,
  Inputs
};

enum LogoKind : int { BuiltinLogo, ColourLogo, IndexedLogo };

struct Maker {
  std::array<std::vector<std::uint8_t>, Inputs> inputs;
  std::string answer;  // JSON
  std::vector<std::uint8_t> pack;
  std::vector<std::uint8_t> logoPixels;  // a read pack's logo: RGBA, then the palette entries
  std::vector<std::uint8_t> logoPalette;
  intropack::LogoMemo logoMemo;
};

std::string text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string jsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (const std::string& v : values) out += (out.size() > 1 ? "," : "") + jsonString(v);
  return out + "]";
}

std::string faultsJson(std::span<const intropack::SourceFault> faults) {
  std::string out = "[";
  for (const intropack::SourceFault& f : faults) {
    if (out.size() > 1) out += ",";
    out += "{\"source\":" + jsonString(intropack::sourceName(f.source())) +
           ",\"line\":" + std::to_string(f.place().line) +
           ",\"column\":" + std::to_string(f.place().column) +
           ",\"message\":" + jsonString(f.problem()) + "}";
  }
  return out + "]";
}

// The sources as the page shows them; a logo's pixels wait in the maker's logo buffers.
std::string sourcesJson(Maker& maker, const intropack::PackSources& sources,
                        const std::vector<std::string>& notes, bool withLogo) {
  std::string out = "{\"title\":" + jsonString(sources.title) +
                    ",\"author\":" + jsonString(sources.author) +
                    ",\"scroll\":" + jsonString(sources.scroll) +
                    ",\"messages\":" + jsonString(sources.messages) +
                    ",\"font\":" + (sources.font ? jsonString(*sources.font) : "null");
  maker.logoPixels.clear();
  maker.logoPalette.clear();
  if (withLogo && sources.logo) {
    const intropack::LogoPixels& logo = *sources.logo;
    for (const std::uint8_t v : logo.pixels) {
      maker.logoPixels.insert(maker.logoPixels.end(), {logo.colours[v * 3], logo.colours[v * 3 + 1],
                                                       logo.colours[v * 3 + 2], logo.opacity[v]});
    }
    maker.logoPixels.insert(maker.logoPixels.end(), logo.pixels.begin(), logo.pixels.end());
    for (std::size_t e = 0; e < logo.opacity.size(); ++e) {
      maker.logoPalette.insert(
          maker.logoPalette.end(),
          {logo.colours[e * 3], logo.colours[e * 3 + 1], logo.colours[e * 3 + 2], logo.opacity[e]});
    }
    out += ",\"logo\":{\"width\":" + std::to_string(logo.width) +
           ",\"height\":" + std::to_string(logo.height) + "}";
  } else {
    out += ",\"logo\":null";
  }
  return out + ",\"notes\":" + jsonArray(notes) + "}";
}

intropack::SourceFault unfinished(const std::exception& e) {
  return {intropack::Source::Pack,
          packer::PackError(std::string("the maker could not finish: ") + e.what())};
}

intropack::LogoPixels logoInput(const Maker& maker, int kind, int width, int height) {
  intropack::LogoPixels logo;
  logo.width = static_cast<std::size_t>(width);
  logo.height = static_cast<std::size_t>(height);
  logo.indexed = kind == IndexedLogo;
  logo.pixels = maker.inputs[LogoPixels];
  if (logo.indexed) {
    // Whole entries: a part of one at the end is none.
    const std::vector<std::uint8_t>& palette = maker.inputs[LogoPalette];
    for (std::size_t at = 0; at + 4 <= palette.size(); at += 4) {
      logo.colours.insert(logo.colours.end(), palette.begin() + static_cast<std::ptrdiff_t>(at),
                          palette.begin() + static_cast<std::ptrdiff_t>(at + 3));
      logo.opacity.push_back(palette[at + 3]);
    }
  }
  return logo;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE Maker* maker_new() {
  return new Maker();
}

// The most bytes of a text the maker takes in: more is refused, so the page need not hand over
// more than one byte past it.
EMSCRIPTEN_KEEPALIVE std::uint32_t maker_text_limit() {
  return static_cast<std::uint32_t>(intropack::MaxTextBytes);
}

// Room for `size` bytes of an input, which the page fills.
EMSCRIPTEN_KEEPALIVE std::uint8_t* maker_input(Maker* maker, int input, std::uint32_t size) {
  if (input < 0 || input >= Inputs) return nullptr;
  std::vector<std::uint8_t>& bytes = maker->inputs[static_cast<std::size_t>(input)];
  bytes.assign(size, 0);
  return bytes.data();
}

// Makes a pack of the inputs: 1 and the pack (maker_pack), or 0 and the faults, as JSON in
// maker_answer: {"notes":[...],"summary":"..."} or {"faults":[{"source",...},...]}.
EMSCRIPTEN_KEEPALIVE int maker_make(Maker* maker, int hasFont, int logoKind, int logoWidth,
                                    int logoHeight) {
  intropack::PackSources sources;
  sources.title = text(maker->inputs[Title]);
  sources.author = text(maker->inputs[Author]);
  sources.scroll = text(maker->inputs[Scroll]);
  sources.messages = text(maker->inputs[Messages]);
  if (hasFont != 0) sources.font = text(maker->inputs[Font]);
  if (logoKind == ColourLogo || logoKind == IndexedLogo) {
    sources.logo = logoInput(*maker, logoKind, logoWidth, logoHeight);
  }
  maker->pack.clear();
  intropack::PackMaking making;
  try {
    making = intropack::makePack(sources, {}, &maker->logoMemo);
    if (making.made) maker->pack = intropack::packBytes(making.made->content, "the pack");
  } catch (const intropack::SourceFault& fault) {
    making.faults.push_back(fault);
  } catch (const std::exception& e) {
    // Memory, say: the page shows it as the pack's fault.
    making.faults.push_back(unfinished(e));
  }
  if (!making.faults.empty()) {
    maker->answer = "{\"faults\":" + faultsJson(making.faults) + "}";
    return 0;
  }
  maker->answer =
      "{\"notes\":" + jsonArray(making.made->notes) + ",\"summary\":" +
      jsonString(intropack::describeContent(making.made->content, making.made->logoColours)) + "}";
  return 1;
}

// The built-in intro's sources, as intro-pack --builtin writes them, without its font and logo.
EMSCRIPTEN_KEEPALIVE void maker_builtin(Maker* maker) {
  std::vector<std::string> notes;
  const intropack::PackSources sources = intropack::packSources(resources::builtinContent(), notes);
  maker->answer = sourcesJson(*maker, sources, notes, false);
}

// The sources of the pack in the Pack input, as intro-pack --unpack writes them: 1 and the
// sources as JSON (the logo's RGBA pixels, its palette entries and its palette in the logo
// buffers), or 0 and {"faults":[...]}.
EMSCRIPTEN_KEEPALIVE int maker_read(Maker* maker) {
  const resources::PackReading reading = resources::readIntroPack(maker->inputs[Pack]);
  maker->inputs[Pack].clear();
  if (!reading.content) {
    const intropack::SourceFault fault(intropack::Source::Pack,
                                       packer::PackError(reading.fault.describe()));
    maker->answer = "{\"faults\":" + faultsJson(std::span(&fault, 1)) + "}";
    return 0;
  }
  try {
    std::vector<std::string> notes;
    const intropack::PackSources sources = intropack::packSources(*reading.content, notes);
    maker->answer = sourcesJson(*maker, sources, notes, true);
    return 1;
  } catch (const packer::PackError& e) {
    const intropack::SourceFault fault(intropack::Source::Pack, e);
    maker->answer = "{\"faults\":" + faultsJson(std::span(&fault, 1)) + "}";
  } catch (const std::exception& e) {
    const intropack::SourceFault fault = unfinished(e);
    maker->answer = "{\"faults\":" + faultsJson(std::span(&fault, 1)) + "}";
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* maker_answer(Maker* maker) {
  return maker->answer.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t maker_answer_size(Maker* maker) {
  return static_cast<std::uint32_t>(maker->answer.size());
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* maker_pack(Maker* maker) {
  return maker->pack.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t maker_pack_size(Maker* maker) {
  return static_cast<std::uint32_t>(maker->pack.size());
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* maker_logo_pixels(Maker* maker) {
  return maker->logoPixels.data();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* maker_logo_palette(Maker* maker) {
  return maker->logoPalette.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t maker_logo_palette_size(Maker* maker) {
  return static_cast<std::uint32_t>(maker->logoPalette.size());
}

}  // extern "C"
