#include "dump_data.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "picture/refresh_image.hpp"
#include "png_writer.hpp"
#include "resources/data/messages.hpp"
#include "resources/data/scroll_text.hpp"
#include "resources/font.hpp"
#include "resources/picture.hpp"
#include "resources/resource_block.hpp"

namespace record {
namespace {

bool writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
               std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int savedErrno = errno;
  if (std::fclose(f) != 0 || !ok) {
    error = path.string() + ": " + std::strerror(ok ? errno : savedErrno);
    return false;
  }
  return true;
}

// The picture's palette as 8-bit components; the font sheet shares it.
std::array<std::uint8_t, 768> pictureColours(std::span<const std::uint8_t> block) {
  platform::Palette palette{};
  resources::loadPicturePalette(block, palette);
  std::array<std::uint8_t, 768> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = picture::dacToByte(palette[i]);
  return colours;
}

// All glyphs on one sheet in the colours of ColourOffset 0, each pixel a square of Scale, the
// cells on a grey grid (entry 254, black in the intro, stands in for the grey).
bool writeFontSheet(const std::filesystem::path& path, std::span<const std::uint8_t> block,
                    std::string& error) {
  constexpr std::size_t Scale = 4;
  constexpr std::size_t Gap = 2;
  constexpr std::size_t Columns = 11;
  constexpr std::uint8_t GridEntry = 254;
  resources::Font font(block);
  font.readFontHeader();
  const resources::GlyphMetrics& m = font.metrics();
  const std::size_t rows = (m.count + Columns - 1) / Columns;
  const std::size_t cellWidth = m.width * Scale + Gap;
  const std::size_t cellHeight = m.height * Scale + Gap;
  const std::size_t width = Columns * cellWidth + Gap;
  const std::size_t height = rows * cellHeight + Gap;
  std::vector<std::uint8_t> sheet(width * height, GridEntry);
  for (std::size_t i = 0; i < m.count; ++i) {
    const std::uint8_t* glyph = font.glyph(static_cast<std::uint8_t>(i));
    const std::size_t left = Gap + (i % Columns) * cellWidth;
    const std::size_t top = Gap + (i / Columns) * cellHeight;
    for (std::size_t y = 0; y < m.height * Scale; ++y) {
      for (std::size_t x = 0; x < m.width * Scale; ++x) {
        sheet[(top + y) * width + left + x] = glyph[(y / Scale) * m.width + x / Scale];
      }
    }
  }
  std::array<std::uint8_t, 768> colours = pictureColours(block);
  colours[GridEntry * 3] = colours[GridEntry * 3 + 1] = colours[GridEntry * 3 + 2] = 96;
  return writeIndexedPng(path.string(), width, height, sheet, colours, error);
}

// The logo as the decoder draws it, cut from the screen.
bool writeLogo(const std::filesystem::path& path, std::span<const std::uint8_t> block,
               std::string& error) {
  constexpr std::size_t Width = 250;
  constexpr std::size_t Height = 105;
  platform::VideoMemory screen{};
  resources::PanelBuffer panelBackground{};
  resources::drawLogo(block, screen, panelBackground);
  std::vector<std::uint8_t> logo(Width * Height);
  for (std::size_t y = 0; y < Height; ++y) {
    std::copy_n(screen.begin() + (40 + y) * 320 + 35, Width, logo.begin() + y * Width);
  }
  return writeIndexedPng(path.string(), Width, Height, logo, pictureColours(block), error);
}

// Every entry's `MessageLine`, x first, up to its terminator; a colour code's value byte is
// never the terminator.
std::vector<std::uint8_t> messageTableBytes() {
  std::vector<std::uint8_t> bytes;
  for (const std::uint8_t* line : resources::MessageTable) {
    std::size_t i = 0;
    bytes.push_back(line[i++]);
    while (line[i] != 0) {
      const std::size_t n = line[i] == resources::ColourCode ? 2 : 1;
      bytes.insert(bytes.end(), line + i, line + i + n);
      i += n;
    }
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace

bool dumpData(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  const std::filesystem::path base(dir);
  const std::span<const std::uint8_t> block = resources::builtinResourceBlock();
  return writeFile(base / "resources.bin", block, error) &&
         writeFontSheet(base / "font.png", block, error) &&
         writeLogo(base / "logo.png", block, error) &&
         writeFile(base / "scrolltext.bin", resources::ScrollText, error) &&
         writeFile(base / "messages.bin", messageTableBytes(), error);
}

}  // namespace record
