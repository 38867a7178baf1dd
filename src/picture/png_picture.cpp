/*
 * Encodes pictures as complete PNG files in memory. A refresh is drawn in the crt look, stretched
 * sharp, rendered at its own size, or kept as palette indices, and every route ends in the one
 * libpng routine in the unnamed namespace. An Encoding there collects the output bytes and the
 * error text through callbacks, and a libpng failure leaves as a PngError.
 */
#include "picture/png_picture.hpp"

#include <png.h>

#include <array>
#include <csetjmp>
#include <string>
#include <utility>

namespace picture {
namespace {

// What libpng reports goes into the caller's one line, never onto standard error.
struct Encoding {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  encoding->bytes.insert(encoding->bytes.end(), data, data + length);
}

// The bytes are already in memory. A null callback would select libpng's default flush, which
// takes the io pointer for a FILE.
void noFlush(png_structp) {}

// libpng requires that this never returns. The message is stored before the jump to the setjmp in
// encode, which reads it there.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
  static_cast<Encoding*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The encoder's two structs, released on every way out, the error's longjmp included: that
// jump lands in the frame that owns this, so the destructor still runs once.
class WriteStruct {
 public:
  explicit WriteStruct(Encoding& encoding)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning)),
        info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
  ~WriteStruct() { png_destroy_write_struct(&png_, &info_); }
  WriteStruct(const WriteStruct&) = delete;
  WriteStruct& operator=(const WriteStruct&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

// colourType is PNG_COLOR_TYPE_PALETTE or PNG_COLOR_TYPE_RGB.
std::vector<std::uint8_t> encode(std::size_t width, std::size_t height, int colourType,
                                 const std::uint8_t* data, std::size_t rowBytes,
                                 const png_color* palette) {
  Encoding encoding;
  // Declared after encoding, so destroyed before it: libpng holds encoding's address until then.
  const WriteStruct encoder(encoding);
  png_structp png = encoder.png();
  png_infop info = encoder.info();
  if (png == nullptr || info == nullptr) throw PngError("cannot set up the PNG encoder");
  // Built before the setjmp, since a jump back over a later vector's construction would skip its
  // destructor.
  std::vector<png_const_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) rows[y] = data + y * rowBytes;
  // Zero on the first pass, nonzero when onError jumps back. Throwing from here keeps the
  // exception out of libpng's C frames. A zero width or height, which png_set_IHDR rejects, ends
  // here too.
  if (setjmp(png_jmpbuf(png))) throw PngError("PNG encoder: " + encoding.error);
  png_set_write_fn(png, &encoding, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
  png_write_end(png, info);
  // A member is not moved implicitly on return, so without the move the whole file would be
  // copied.
  return std::move(encoding.bytes);
}

}  // namespace

std::vector<std::uint8_t> encodeIndexedPng(std::size_t width, std::size_t height,
                                           std::span<const std::uint8_t> pixels,
                                           std::span<const std::uint8_t, 768> palette) {
  std::array<png_color, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
  }
  return encode(width, height, PNG_COLOR_TYPE_PALETTE, pixels.data(), width, colours.data());
}

std::vector<std::uint8_t> encodeRgbPng(const RgbImage& image) {
  return encode(image.width, image.height, PNG_COLOR_TYPE_RGB, image.rgb.data(), image.width * 3,
                nullptr);
}

RefreshPngEncoder::RefreshPngEncoder(const PngLook& look) : look_(look) {
  if (look_.scaled && look_.look == Look::Crt) {
    crt_ = std::make_shared<SharedCrtLook>(screenSize(look_.scale, look_.aspect));
  }
}

RefreshPngEncoder::RefreshPngEncoder(const PngLook& look, std::shared_ptr<SharedCrtLook> crt)
    : look_(look) {
  // For any other look the argument is dropped, because encode takes a set crt_ to mean the crt
  // look.
  if (look_.scaled && look_.look == Look::Crt) crt_ = std::move(crt);
}

std::vector<std::uint8_t> RefreshPngEncoder::encode(const platform::Refresh& refresh) {
  if (crt_) {
    RgbImage out;
    crt_->render(refresh, out);
    return encodeRgbPng(out);
  }
  if (look_.scaled) {
    // At scale 4 and 4:3 this is 320 * 4 = 1280 by 1280 * 3 / 4 = 960, in the text mode too.
    return encodeRgbPng(scaleSharp(renderRefresh(refresh), screenSize(look_.scale, look_.aspect)));
  }
  if (refresh.mode != platform::GraphicsMode) return encodeRgbPng(renderRefresh(refresh));
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = dacToByte(refresh.palette[i]);
  return encodeIndexedPng(platform::ScreenWidth, platform::ScreenHeight, refresh.pixels, palette);
}

std::vector<std::uint8_t> encodeRefreshPng(const platform::Refresh& refresh, const PngLook& look) {
  // The encoder lasts for this call only, so the crt look is set up anew each time.
  return RefreshPngEncoder(look).encode(refresh);
}

}  // namespace picture
