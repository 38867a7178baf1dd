/*
 * Writes a content's parts out as five files for looking at: the resource block and the scroll
 * text as they are, the font and the logo as indexed PNGs, the messages as one run of bytes.
 * dumpData builds them one after another and hands each to the output folder under its entry in
 * Names. Both pictures take their colours from the same resource block through pictureColours.
 */
#include "dump_data.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure.hpp"
#include "output_file.hpp"
#include "picture/refresh_image.hpp"
#include "png_writer.hpp"
#include "resources/data/messages.hpp"
#include "resources/font.hpp"
#include "resources/picture.hpp"
#include "resources/screen_layout.hpp"
#include "signal_watch.hpp"

namespace record {
namespace {

// The picture's palette as 8-bit components; the font sheet shares it.
std::array<std::uint8_t, 768> pictureColours(std::span<const std::uint8_t> block) {
  platform::Palette palette{};
  resources::loadPicturePalette(block, palette);
  std::array<std::uint8_t, 768> colours{};
  // 768 is 256 entries of three components, converted one component at a time.
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = picture::dacToByte(palette[i]);
  return colours;
}

// All glyphs on one sheet in the colours of ColourOffset 0, each pixel a square of Scale, the
// cells on a grey grid (entry 254, black in the intro, stands in for the grey).
std::vector<std::uint8_t> fontSheet(std::span<const std::uint8_t> block, const std::string& label) {
  constexpr std::size_t Scale = 4;
  constexpr std::size_t Gap = 2;
  constexpr std::size_t Columns = 11;
  constexpr std::uint8_t GridEntry = 254;
  resources::Font font(block);
  font.readFontHeader();
  const resources::GlyphMetrics& m = font.metrics();
  // Rounded up to whole rows: 55 glyphs fill 5 rows, 56 need 6.
  const std::size_t rows = (m.count + Columns - 1) / Columns;
  const std::size_t cellWidth = m.width * Scale + Gap;
  const std::size_t cellHeight = m.height * Scale + Gap;
  // Each cell brings the gap before it, and the last Gap closes the right edge: glyphs 16 wide
  // give cells of 66 and a sheet of 11 * 66 + 2 = 728.
  const std::size_t width = Columns * cellWidth + Gap;
  const std::size_t height = rows * cellHeight + Gap;
  // Filled with the grid's entry first, so whatever no glyph covers becomes the grid.
  std::vector<std::uint8_t> sheet(width * height, GridEntry);
  for (std::size_t i = 0; i < m.count; ++i) {
    const std::uint8_t* glyph = font.glyph(static_cast<std::uint8_t>(i));
    const std::size_t left = Gap + (i % Columns) * cellWidth;
    const std::size_t top = Gap + (i / Columns) * cellHeight;
    for (std::size_t y = 0; y < m.height * Scale; ++y) {
      for (std::size_t x = 0; x < m.width * Scale; ++x) {
        // The divisions repeat each glyph pixel over a square of 4 by 4; the values are copied
        // unchanged as palette entries.
        sheet[(top + y) * width + left + x] = glyph[(y / Scale) * m.width + x / Scale];
      }
    }
  }
  std::array<std::uint8_t, 768> colours = pictureColours(block);
  // Entry 254 is bytes 762 to 764. Only this sheet's copy of the colours changes, so the logo
  // keeps the true ones.
  colours[GridEntry * 3] = colours[GridEntry * 3 + 1] = colours[GridEntry * 3 + 2] = 96;
  return encodeIndexedPng(width, height, sheet, colours, label);
}

// The logo as the decoder draws it, cut from the screen.
std::vector<std::uint8_t> logoPicture(std::span<const std::uint8_t> block,
                                      const std::string& label) {
  constexpr std::size_t Width = resources::LogoWidth;
  constexpr std::size_t Height = resources::LogoHeight;
  platform::VideoMemory screen{};
  // drawLogo fills this as well; only the screen is used here.
  resources::PanelBuffer panelBackground{};
  resources::drawLogo(block, screen, panelBackground);
  std::vector<std::uint8_t> logo(Width * Height);
  for (std::size_t y = 0; y < Height; ++y) {
    // Copied row by row, because the logo's rows lie a whole screen row apart in video memory but
    // follow each other directly in the picture.
    std::copy_n(
        screen.begin() + resources::screenOffset(resources::LogoTop + y, resources::LogoLeft),
        Width, logo.begin() + y * Width);
  }
  return encodeIndexedPng(Width, Height, logo, pictureColours(block), label);
}

// Every entry's `MessageLine`, x first, up to its terminator; a colour code's value byte is
// never the terminator.
std::vector<std::uint8_t> messageTableBytes(const resources::Content& content) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t entry = 0; entry < content.messageEntryCount(); ++entry) {
    const std::uint8_t* line = content.messageLine(entry);
    std::size_t i = 0;
    // Copied without a look at its value, since an x of 0 would otherwise pass for the terminator.
    bytes.push_back(line[i++]);
    while (line[i] != 0) {
      // A colour code and its value go together, so a value of 0 does not end the line: x,
      // ColourCode, 0, 'H', 0 is copied as all five bytes.
      const std::size_t n = line[i] == resources::ColourCode ? 2 : 1;
      bytes.insert(bytes.end(), line + i, line + i + n);
      i += n;
    }
    // The terminator is all that parts one entry from the next; no count or length is written.
    bytes.push_back(0);
  }
  return bytes;
}

// dumpData picks names by position, so the order here must match its calls.
constexpr std::array<std::string_view, 5> Names = {"resources.bin", "font.png", "logo.png",
                                                   "scrolltext.bin", "messages.bin"};

}  // namespace

// The span points at static data, so a caller may keep it.
std::span<const std::string_view> dumpDataNames() {
  return Names;
}

void dumpData(const resources::Content& content, OutputFolder& folder, SignalWatch& signals) {
  const std::span<const std::uint8_t> block = content.resourceBlock;
  // Checks for a signal before each file is added. The pictures are arguments, so they are already
  // drawn and encoded by the time the check runs.
  const auto add = [&](std::string_view name, std::span<const std::uint8_t> bytes) {
    signals.check();
    folder.add(std::string(name), bytes);
  };
  add(Names[0], block);
  add(Names[1], fontSheet(block, folder.label(std::string(Names[1]))));
  add(Names[2], logoPicture(block, folder.label(std::string(Names[2]))));
  add(Names[3], content.scrollText);
  add(Names[4], messageTableBytes(content));
}

}  // namespace record
