/*
 * Turns decoded picture pixels into the packed logo and back again. makeLogo checks the input,
 * centres it on a background canvas and takes one of two paths: indices that already suit the logo
 * are kept, while other input is flattened to 6-bit colours and handed to reduceColours. Both
 * paths fill the same canvas and palette, which are then joined behind an eight-byte header.
 * logoPixels undoes the run coding and widens the palette again, and LogoMemo repeats the last
 * result while its input stays the same.
 */
#include "logo_source.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "colour_reduction.hpp"
#include "packer.hpp"
#include "picture/colour.hpp"
#include "resources/intro_pack.hpp"
#include "resources/resource_block.hpp"

namespace intropack {
namespace {

constexpr std::size_t Width = packer::LogoWidth;
constexpr std::size_t Height = packer::LogoHeight;
constexpr std::size_t FirstOwn = resources::LogoFirstOwnEntry;
constexpr std::size_t LastOwn = resources::LogoLastOwnEntry;
constexpr std::size_t OwnEntries = LastOwn - FirstOwn + 1;
constexpr std::size_t PaletteOffset = resources::PicturePaletteOffset - resources::PictureOffset;
constexpr std::size_t PixelsOffset = resources::PicturePixelDataOffset - resources::PictureOffset;

// 8 bits to the palette's 6, the inverse of the one widening.
constexpr std::uint8_t byteToDac(unsigned v) {
  // Adding 127 before the division rounds to the nearest step: 255 gives 16192 / 255 = 63, and 128
  // gives 8191 / 255 = 32.
  return static_cast<std::uint8_t>((v * 63 + 127) / 255);
}
// Tries all 64 palette values, so the assertion below stops the build if either conversion changes
// and a colour would no longer survive being widened and narrowed again.
constexpr bool narrowingUndoesWidening() {
  for (unsigned v = 0; v < 64; ++v) {
    if (byteToDac(picture::dacToByte(static_cast<std::uint8_t>(v))) != v) return false;
  }
  return true;
}
static_assert(narrowingUndoesWidening());

std::array<std::uint8_t, 768> builtinPalette() {
  std::array<std::uint8_t, 768> palette{};
  const auto block =
      resources::builtinResourceBlock().subspan(resources::PicturePaletteOffset, 768);
  std::copy(block.begin(), block.end(), palette.begin());
  return palette;
}

std::string size(std::size_t w, std::size_t h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

// Whether an indexed PNG is already drawn in the logo's entries, so it keeps them.
bool keepsIndices(const LogoPixels& png, const std::array<std::uint8_t, 768>& builtin) {
  std::array<bool, 256> used{};
  // Only entries that some pixel uses matter; an unused one may hold any colour. The lookups below
  // rely on makeLogo having checked that each pixel value is below the palette's entry count.
  for (const std::uint8_t v : png.pixels) used[v] = true;
  for (std::size_t v = 0; v < 256; ++v) {
    if (!used[v]) continue;
    const std::uint8_t* rgb = &png.colours[v * 3];
    const bool opaque = png.opacity[v] == 255;
    if (v == 0) {
      // Entry 0 passes when fully transparent, whatever its colour, or when black at any opacity,
      // since both show as the black background.
      if (png.opacity[v] != 0 && (rgb[0] | rgb[1] | rgb[2]) != 0) return false;
    } else if (v >= resources::LogoFirstPixelValue && v < FirstOwn) {
      // Entries 144 and 145 keep the built-in colours.
      for (std::size_t k = 0; k < 3; ++k) {
        if (rgb[k] != picture::dacToByte(builtin[v * 3 + k])) return false;
      }
      if (!opaque) return false;
    } else if (v < FirstOwn || v > LastOwn || !opaque) {
      return false;
    }
  }
  return true;
}

// What no file decoder gives but a caller might: sizes and pixels that do not agree.
void checkPixels(const LogoPixels& png, const std::string& name) {
  const packer::Place place{name};
  // The size limit comes before the products below, which keeps them small, and makeLogo's
  // unsigned subtractions for centring would wrap without it.
  if (png.width > Width || png.height > Height) {
    throw packer::PackError(
        place, size(png.width, png.height) + " pixels, larger than " + size(Width, Height));
  }
  if (png.width == 0 || png.height == 0) throw packer::PackError(place, "a picture of no pixels");
  const std::size_t entries = png.colours.size() / 3;
  const bool fits = png.indexed ? png.pixels.size() == png.width * png.height &&
                                      png.colours.size() % 3 == 0 && entries <= 256 &&
                                      png.opacity.size() == entries
                                : png.pixels.size() == png.width * png.height * 4;
  if (!fits)
    throw packer::PackError(place, "the pixels do not fill its " + size(png.width, png.height));
}

}  // namespace

Logo makeLogo(const LogoPixels& png, const std::string& path) {
  checkPixels(png, path);
  // An odd pixel left over goes to the right or the bottom: a picture 3 narrower than the area
  // starts at column 1.
  const std::size_t left = (Width - png.width) / 2;
  const std::size_t top = (Height - png.height) / 2;
  std::vector<std::uint8_t> canvas(Width * Height, 0);
  std::array<std::uint8_t, 768> palette = builtinPalette();
  Logo logo;

  if (png.indexed) {
    const std::size_t entries = png.colours.size() / 3;
    // Must run before keepsIndices and the colour lookups, which index the palette by pixel value
    // without a check of their own.
    for (std::size_t i = 0; i < png.pixels.size(); ++i) {
      if (png.pixels[i] >= entries) {
        throw packer::PackError({path}, "pixel (" + std::to_string(i % png.width) + ", " +
                                            std::to_string(i / png.width) + ") is palette entry " +
                                            std::to_string(png.pixels[i]) +
                                            ", but the palette has " + std::to_string(entries));
      }
    }
  }
  if (png.indexed && keepsIndices(png, palette)) {
    std::array<bool, 256> used{};
    for (std::size_t y = 0; y < png.height; ++y) {
      for (std::size_t x = 0; x < png.width; ++x) {
        const std::uint8_t v = png.pixels[y * png.width + x];
        canvas[(top + y) * Width + left + x] = v;
        used[v] = true;
      }
    }
    const std::size_t entries = png.colours.size() / 3;
    // Copies the own entries whether or not a pixel uses them; those past the end of a short
    // palette keep their built-in colours. Entries 144 and 145 need no copy, as keepsIndices found
    // them equal to the built-in ones if used.
    for (std::size_t e = FirstOwn; e <= LastOwn && e < entries; ++e) {
      for (std::size_t k = 0; k < 3; ++k) palette[e * 3 + k] = byteToDac(png.colours[e * 3 + k]);
    }
    logo.colours = static_cast<std::size_t>(std::count(used.begin() + 1, used.end(), true));
  } else {
    // Each pixel as it shows over the black background, in the palette's 6 bits.
    std::vector<std::uint32_t> shown(png.width * png.height, 0);
    std::map<std::uint32_t, std::size_t> counts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      std::array<unsigned, 4> rgba{};
      if (png.indexed) {
        const std::uint8_t v = png.pixels[i];
        rgba = {png.colours[v * 3], png.colours[v * 3 + 1], png.colours[v * 3 + 2], png.opacity[v]};
      } else {
        for (std::size_t k = 0; k < 4; ++k) rgba[k] = png.pixels[i * 4 + k];
      }
      std::uint32_t colour = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        // Scales the channel by its alpha, rounded, before narrowing it. Red 255 at alpha 128
        // becomes 32767 / 255 = 128 and then 32; three such 6-bit values pack into 18 bits, red
        // highest. Values of 2 or less narrow to 0, so a nearly black pixel becomes background
        // just as a transparent one does.
        colour = colour << 6 | byteToDac((rgba[k] * rgba[3] + 127) / 255);
      }
      shown[i] = colour;
      // The background keeps entry 0, so counting it would spend one of the 60 own entries on it.
      if (colour != 0) ++counts[colour];
    }
    std::vector<Rgb6> colours;
    std::vector<std::size_t> weights;
    // The map's order ties the lists together: colours[i], weights[i] and reduction.mapping[i] all
    // speak of the same colour.
    for (const auto& [colour, count] : counts) {
      colours.push_back({static_cast<std::uint8_t>(colour >> 12),
                         static_cast<std::uint8_t>((colour >> 6) & 63),
                         static_cast<std::uint8_t>(colour & 63)});
      weights.push_back(count);
    }
    const Reduction reduction = reduceColours(colours, weights, OwnEntries);
    std::map<std::uint32_t, std::uint8_t> entryOf;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const std::uint32_t colour = static_cast<std::uint32_t>(colours[i].r) << 12 |
                                   static_cast<std::uint32_t>(colours[i].g) << 6 | colours[i].b;
      // The mapping counts from 0 within the reduced palette, so a mapping of 3 is entry 149.
      entryOf[colour] = static_cast<std::uint8_t>(FirstOwn + reduction.mapping[i]);
    }
    for (std::size_t e = 0; e < reduction.palette.size(); ++e) {
      const Rgb6 c = reduction.palette[e];
      palette[(FirstOwn + e) * 3] = c.r;
      palette[(FirstOwn + e) * 3 + 1] = c.g;
      palette[(FirstOwn + e) * 3 + 2] = c.b;
    }
    for (std::size_t y = 0; y < png.height; ++y) {
      for (std::size_t x = 0; x < png.width; ++x) {
        const std::uint32_t colour = shown[y * png.width + x];
        canvas[(top + y) * Width + left + x] = colour == 0 ? 0 : entryOf[colour];
      }
    }
    logo.colours = reduction.palette.size();
    if (colours.size() > reduction.palette.size()) {
      logo.notes.push_back(
          path + ": " + std::to_string(colours.size()) + " colours reduced to the logo's " +
          std::to_string(OwnEntries) + " palette entries: " +
          std::to_string(colours.size() - reduction.palette.size()) + " merged into others");
    }
  }
  if (png.width != Width || png.height != Height) {
    logo.notes.push_back(path + ": " + size(png.width, png.height) + " pixels, centred in the " +
                         size(Width, Height) + " of the logo");
  }

  // Sizes are stored low byte first. The order of header, palette and pixel data must agree with
  // PaletteOffset and PixelsOffset, by which logoPixels finds them again.
  logo.picture = {'K',
                  'O',
                  'B',
                  packer::Escape,
                  static_cast<std::uint8_t>(Width & 0xFF),
                  static_cast<std::uint8_t>(Width >> 8),
                  static_cast<std::uint8_t>(Height & 0xFF),
                  static_cast<std::uint8_t>(Height >> 8)};
  logo.picture.insert(logo.picture.end(), palette.begin(), palette.end());
  const std::vector<std::uint8_t> data = packer::encodePixels(canvas);
  logo.picture.insert(logo.picture.end(), data.begin(), data.end());
  return logo;
}

Logo LogoMemo::make(const LogoPixels& pixels, const std::string& name) {
  // The name counts as input too, because the notes begin with it.
  if (!logo_ || pixels != pixels_ || name != name_) {
    // Dropped first, so that if makeLogo or a copy below throws, no old logo is left paired with
    // new pixels; the next call makes it afresh.
    logo_.reset();
    Logo logo = makeLogo(pixels, name);
    pixels_ = pixels;
    name_ = name;
    logo_ = std::move(logo);
  }
  return *logo_;
}

LogoPixels logoPixels(std::span<const std::uint8_t> picture) {
  LogoPixels logo{Width, Height, true, std::vector<std::uint8_t>(Width * Height, 0), {}, {}};
  std::vector<std::uint8_t>& canvas = logo.pixels;
  std::size_t pixels = 0;
  // A run is Escape, value, length less one: Escape, 150, 9 gives ten pixels of 150. Another byte
  // is one pixel of its own value. Data that ends early leaves the remaining pixels at background
  // 0.
  for (std::size_t at = PixelsOffset; at < picture.size() && pixels < canvas.size();) {
    std::uint8_t value = picture[at];
    std::size_t length = 1;
    if (value == packer::Escape && at + 2 < picture.size()) {
      value = picture[at + 1];
      length = std::size_t{picture[at + 2]} + 1;
      at += 3;
    } else {
      ++at;
    }
    // A run reaching past the last pixel is cut there, or fill_n would write beyond the canvas.
    length = std::min(length, canvas.size() - pixels);
    std::fill_n(canvas.begin() + static_cast<std::ptrdiff_t>(pixels), length, value);
    pixels += length;
  }
  logo.colours.assign(768, 0);
  for (std::size_t i = 0; i < logo.colours.size() && PaletteOffset + i < picture.size(); ++i) {
    logo.colours[i] = picture::dacToByte(picture[PaletteOffset + i]);
  }
  logo.opacity.assign(256, 255);
  return logo;
}

std::size_t logoColours(std::span<const std::uint8_t> picture) {
  std::array<bool, 256> used{};
  // Clamped because a subspan starting past the end is undefined; a picture too short for pixel
  // data counts as no colours.
  const std::span<const std::uint8_t> data =
      picture.subspan(std::min(PixelsOffset, picture.size()));
  for (std::size_t i = 0; i < data.size();) {
    if (data[i] == packer::Escape && i + 1 < data.size()) {
      used[data[i + 1]] = true;
      i += 3;
    } else {
      used[data[i++]] = true;
    }
  }
  used[0] = false;
  return static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
}

}  // namespace intropack
