/*
 * Decodes PNG files through libpng into byte vectors, either indexed at one exact size or of any
 * colour type up to a size limit. Both readers go through the same stages: signature, header, size
 * check, palette, pixel transforms, rows. Libpng reports failure by a longjmp, so its reading
 * steps run inside guarded(), while the callbacks leave the cause in a PngRead that failure()
 * turns into the text of a PackError.
 */
#include "png_reader.hpp"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files.hpp"

namespace packer {
namespace {

// Filled by the callbacks that libpng calls from C; they must not throw or allocate.
struct PngRead {
  std::FILE* file = nullptr;
  bool endedEarly = false;
  int readErrno = 0;
  std::array<char, 200> message{};
};

// Libpng expects exactly `length` bytes, so a short read is a failure. The cause is noted before
// png_error, which ends in onPngError and does not return here.
void readBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, read->file) != length) {
    if (std::ferror(read->file)) {
      read->readErrno = errno;
    } else {
      read->endedEarly = true;
    }
    png_error(png, "read failed");
  }
}

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  // Cuts a long message to 199 characters and its terminator. The copy is needed because the text
  // is used only after the jump.
  std::snprintf(read->message.data(), read->message.size(), "%s", message);
  png_longjmp(png, 1);
}

// Warnings are about chunks the packer does not use; the tool's own message is the only output.
void onPngWarning(png_structp, png_const_charp) {}

// Runs libpng calls that report failure by a longjmp back to here. `steps` may hold nothing
// with a destructor: the longjmp would skip it.
template <typename Steps>
bool guarded(png_structp png, const Steps& steps) {
  // Setjmp returns 0 at first and 1 when onPngError jumps back. Each run sets the point anew,
  // because a saved one is dead once this function has returned.
  if (setjmp(png_jmpbuf(png))) return false;
  steps();
  return true;
}

// Owns libpng's two structures, so that a PackError thrown at any stage frees them. The info
// structure is made from png_, which must therefore stay declared first. A copy would free both
// twice.
class ReadStruct {
 public:
  explicit ReadStruct(PngRead& read)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, onPngError, onPngWarning)),
        info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
  ReadStruct(const ReadStruct&) = delete;
  ReadStruct& operator=(const ReadStruct&) = delete;
  ~ReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

std::string failure(const PngRead& read) {
  // The flags come before the message, since readBytes gives libpng the same "read failed" text
  // for both of its causes.
  if (read.endedEarly) return "the file ends before the picture does";
  if (read.readErrno != 0) return std::string("cannot be read: ") + std::strerror(read.readErrno);
  return std::string("damaged PNG: ") + read.message.data();
}

}  // namespace

Image readIndexedPng(const std::string& path, std::size_t width, std::size_t height) {
  const InputFile file = openInput(path);
  std::array<png_byte, 8> signature{};
  if (std::fread(signature.data(), 1, signature.size(), file.get()) != signature.size() ||
      png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
    throw PackError(path + ": not a PNG file");
  }
  // Libpng keeps a pointer to this object, so it is declared before the reader and outlives it.
  PngRead read;
  read.file = file.get();
  const ReadStruct reader(read);
  png_structp png = reader.png();
  png_infop info = reader.info();
  // If only the info structure failed, the reader's destructor still frees the other one.
  if (png == nullptr || info == nullptr) throw PackError(path + ": libpng could not start");
  png_set_read_fn(png, &read, readBytes);
  // The signature check has already consumed these 8 bytes, so libpng must not look for them
  // again.
  png_set_sig_bytes(png, static_cast<int>(signature.size()));
  auto fail = [&](const std::string& problem) { return PackError(path + ": " + problem); };

  if (!guarded(png, [&] { png_read_info(png, info); })) throw fail(failure(read));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    throw fail("not an indexed (palette) PNG");
  }
  const std::size_t fileWidth = png_get_image_width(png, info);
  const std::size_t fileHeight = png_get_image_height(png, info);
  if (fileWidth != width || fileHeight != height) {
    throw fail(std::to_string(fileWidth) + " x " + std::to_string(fileHeight) +
               " pixels, must be " + std::to_string(width) + " x " + std::to_string(height));
  }
  Image image{path, width, height, {}, {}};
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != 0) {
    for (int i = 0; i < count; ++i) {
      image.colours.insert(image.colours.end(),
                           {colours[i].red, colours[i].green, colours[i].blue});
    }
  }

  if (!guarded(png, [&] {
        // Indices of 1, 2 or 4 bits get a byte each: a 4-bit row of 10 pixels grows from 5 bytes
        // to 10. The update must follow the transforms, as it makes png_get_rowbytes report the
        // new row length.
        png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
      })) {
    throw fail(failure(read));
  }
  // The rows below are spaced `width` bytes apart, so a longer row from libpng would run over the
  // next one.
  if (png_get_rowbytes(png, info) != width) throw fail("not one byte a pixel after unpacking");
  image.pixels.resize(width * height);
  // Stands outside the guarded steps because its destructor must not be skipped by a longjmp.
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) rows[y] = &image.pixels[y * width];
  if (!guarded(png, [&] {
        png_read_image(png, rows.data());
        // Reads on to the end chunk, so a file cut off after its last pixel is refused too.
        png_read_end(png, nullptr);
      })) {
    throw fail(failure(read));
  }
  return image;
}

AnyPng readAnyPng(const std::string& path, std::size_t maxWidth, std::size_t maxHeight) {
  const InputFile file = openInput(path);
  std::array<png_byte, 8> signature{};
  if (std::fread(signature.data(), 1, signature.size(), file.get()) != signature.size() ||
      png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
    throw PackError(path + ": not a PNG file");
  }
  PngRead read;
  read.file = file.get();
  const ReadStruct reader(read);
  png_structp png = reader.png();
  png_infop info = reader.info();
  if (png == nullptr || info == nullptr) throw PackError(path + ": libpng could not start");
  png_set_read_fn(png, &read, readBytes);
  png_set_sig_bytes(png, static_cast<int>(signature.size()));
  auto fail = [&](const std::string& problem) { return PackError(path + ": " + problem); };

  if (!guarded(png, [&] { png_read_info(png, info); })) throw fail(failure(read));
  AnyPng picture;
  picture.width = png_get_image_width(png, info);
  picture.height = png_get_image_height(png, info);
  // Both sides are bounded here, which also bounds the pixel buffer sized from them further down.
  if (picture.width > maxWidth || picture.height > maxHeight) {
    throw fail(std::to_string(picture.width) + " x " + std::to_string(picture.height) +
               " pixels, larger than " + std::to_string(maxWidth) + " x " +
               std::to_string(maxHeight));
  }
  const int colourType = png_get_color_type(png, info);
  picture.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  if (picture.indexed) {
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
      for (int i = 0; i < count; ++i) {
        picture.colours.insert(picture.colours.end(),
                               {colours[i].red, colours[i].green, colours[i].blue});
      }
    }
    picture.opacity.assign(static_cast<std::size_t>(count), 255);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha != nullptr) {
      // A tRNS chunk may be shorter than the palette. With 16 colours and 3 alpha values, entries
      // 3 to 15 stay at 255.
      for (int i = 0; i < alphaCount && i < count; ++i) picture.opacity[i] = alpha[i];
    }
  }
  const std::size_t channels = picture.indexed ? 1 : 4;
  if (!guarded(png, [&] {
        if (picture.indexed) {
          png_set_packing(png);
        } else {
          png_set_expand(png);  // grey below 8 bits widened, tRNS made alpha
          png_set_scale_16(png);
          if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
          // An opaque alpha byte is added only where the file has no transparency at all, since
          // png_set_expand already makes one from tRNS. Plain 8-bit grey thus goes from 1 byte a
          // pixel to 3, then 4.
          if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 &&
              png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
          }
        }
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
      })) {
    throw fail(failure(read));
  }
  const std::size_t rowBytes = picture.width * channels;
  // Confirms that the transforms gave the layout the row pointers assume: 5 pixels take 5 bytes
  // when indexed, otherwise 20.
  if (png_get_rowbytes(png, info) != rowBytes) throw fail("an unexpected pixel layout");
  picture.pixels.resize(rowBytes * picture.height);
  std::vector<png_bytep> rows(picture.height);
  for (std::size_t y = 0; y < picture.height; ++y) rows[y] = &picture.pixels[y * rowBytes];
  if (!guarded(png, [&] {
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
      })) {
    throw fail(failure(read));
  }
  return picture;
}

}  // namespace packer
