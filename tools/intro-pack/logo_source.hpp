#pragma once
// logo.png: the logo as a person draws it, and back.
//
// Any picture up to the logo area's size, centred in it. An indexed one whose pixels use only
// the palette entries the logo may have (0 for the background, 144 to 205; 144 and 145 in their
// built-in colours) keeps its indices and its colours for entries 146 to 205, so the built-in
// logo packs to exactly the built-in picture. Any other is taken as colours: each pixel laid
// over the black background, transparent ones become the background 0, and the colours are
// reduced to the 60 entries 146 to 205. Reading the file is logo_png.hpp's; this needs no PNG
// library, so that the page makes the same logo from the pixels its browser decodes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace intropack {

// A picture as its file holds it, decoded.
struct LogoPixels {
  std::size_t width = 0;
  std::size_t height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> pixels;   // indexed: its palette entry a pixel; otherwise 8-bit red,
                                      // green, blue and alpha (not premultiplied)
  std::vector<std::uint8_t> colours;  // indexed: red, green, blue per palette entry
  std::vector<std::uint8_t> opacity;  // indexed: alpha per palette entry, 255 unless tRNS says

  bool operator==(const LogoPixels&) const = default;
};

struct Logo {
  std::vector<std::uint8_t> picture;  // the picture format: header, palette, pixel data
  std::size_t colours = 0;            // palette entries the pixels use, the background apart
  std::vector<std::string> notes;     // what became of the picture's colours, where worth a word
};

// PackError names the picture by `name`.
Logo makeLogo(const LogoPixels& pixels, const std::string& name);

// makeLogo, keeping the last logo made: for the page, which makes its pack again at every edit
// of a text while the picture stays (a picture of many colours takes a while to reduce).
class LogoMemo {
 public:
  Logo make(const LogoPixels& pixels, const std::string& name);

 private:
  LogoPixels pixels_;
  std::string name_;
  std::optional<Logo> logo_;
};

// A picture (as in the resource block, header first) as the logo area's palette entries with
// its palette in 8 bits, all opaque: what logoPng writes, and makeLogo takes back to the same
// picture.
LogoPixels logoPixels(std::span<const std::uint8_t> picture);

// The palette entries a picture's pixels use, the background apart.
std::size_t logoColours(std::span<const std::uint8_t> picture);

}  // namespace intropack
