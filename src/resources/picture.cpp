/*
 * Unpacks the logo picture of a resource block: the palette goes to the caller's base palette, the
 * run-length coded pixels straight into video memory. drawLogo parses the items, while LogoWriter
 * lays the pixels out in rows and reports when the last is full. The two public functions share no
 * state of their own.
 */
#include "resources/picture.hpp"

#include <algorithm>

#include "resources/screen_layout.hpp"

namespace resources {
namespace {

// The decoder's own constants; it never reads the picture header.
constexpr auto LogoStart = static_cast<std::uint16_t>(screenOffset(LogoTop, LogoLeft));
constexpr auto LogoRowPixels = static_cast<std::uint16_t>(LogoWidth);
constexpr auto LogoRows = static_cast<std::uint16_t>(LogoHeight);
constexpr std::uint8_t Escape = 0xFE;
constexpr std::size_t RowBytes = platform::ScreenWidth;
constexpr std::size_t PanelSaveOffset = screenOffset(PanelTop, 0);
constexpr std::size_t PanelSaveBytes = PanelSavedRows * RowBytes;

class LogoWriter {
 public:
  explicit LogoWriter(platform::VideoMemory& videoMemory) : videoMemory_(videoMemory) {}

  // Writes one pixel; false once the last row is complete.
  bool put(std::uint8_t value) {
    videoMemory_[destination_++] = value;
    if (--pixelsLeft_ != 0) return true;
    // Counted from rowStart_, because destination_ already stands just past the row's last pixel.
    rowStart_ = static_cast<std::uint16_t>(rowStart_ + RowBytes);
    destination_ = rowStart_;
    pixelsLeft_ = LogoRowPixels;
    // After false the caller must stop, or further pixels would land below the logo.
    return --rowsLeft_ != 0;
  }

 private:
  platform::VideoMemory& videoMemory_;
  std::uint16_t destination_ = LogoStart;
  std::uint16_t rowStart_ = LogoStart;
  std::uint16_t pixelsLeft_ = LogoRowPixels;
  std::uint16_t rowsLeft_ = LogoRows;
};

}  // namespace

void loadPicturePalette(std::span<const std::uint8_t> block, platform::Palette& basePalette) {
  std::copy_n(block.begin() + PicturePaletteOffset, basePalette.size(), basePalette.begin());
}

void drawLogo(std::span<const std::uint8_t> block, platform::VideoMemory& videoMemory,
              PanelBuffer& panelBackground) {
  LogoWriter writer(videoMemory);
  // Ends on the row count; the end of the pixel data stops a picture shorter than its size.
  for (std::size_t source = PicturePixelDataOffset; source < block.size();) {
    const std::uint8_t item = block[source++];
    if (item != Escape) {
      if (!writer.put(item)) break;
      continue;
    }
    if (block.size() - source < 2) break;
    const std::uint8_t value = block[source++];
    std::uint8_t count = block[source++];
    // One pixel is written before count is tested, so 0xFE, 0x90, 3 gives four pixels of 0x90, and
    // a count of 0 gives one.
    bool more = writer.put(value);
    for (; more && count != 0; --count) more = writer.put(value);
    if (!more) break;
  }
  // Must follow the decoding, so that the saved rows contain the logo; fills 38 of the buffer's 60
  // rows.
  std::copy_n(videoMemory.begin() + PanelSaveOffset, PanelSaveBytes, panelBackground.begin());
}

}  // namespace resources
