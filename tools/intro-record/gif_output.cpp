#include "gif_output.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "picture/refresh_image.hpp"

namespace record {
namespace {

int writeBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(length), file));
}

// A colour map giflib copies where it is used.
struct ColourMap {
  explicit ColourMap(const std::array<std::uint8_t, 768>& colours)
      : map(GifMakeMapObject(256, nullptr)) {
    if (map == nullptr) return;
    for (std::size_t i = 0; i < 256; ++i) {
      map->Colors[i] = {colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]};
    }
  }
  ~ColourMap() { GifFreeMapObject(map); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
  ColorMapObject* map;
};

}  // namespace

GifOutput::~GifOutput() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

bool GifOutput::open(const std::string& path, picture::ImageSize size, std::string& error) {
  if (!file_.open(path, error)) return false;
  size_ = size;
  int gifError = 0;
  gif_ = EGifOpen(file_.file(), writeBytes, &gifError);
  if (gif_ == nullptr) {
    error = path + ": " + GifErrorString(gifError);
    return false;
  }
  EGifSetGifVersion(gif_, true);
  return true;
}

void GifOutput::fail(const std::string& what) const {
  const char* reason = gif_ != nullptr ? GifErrorString(gif_->Error) : nullptr;
  throw OutputFailure{file_.path() + ": " + what + ": " + (reason != nullptr ? reason : "failed")};
}

void GifOutput::capture(const platform::Refresh& refresh, Frame& frame) {
  picture::indexRefresh(refresh, indexed_);
  picture::scaleNearest(indexed_.pixels, {indexed_.width, indexed_.height}, size_, frame.pixels);
  for (std::size_t i = 0; i < frame.colours.size(); ++i) {
    frame.colours[i] = picture::dacToByte(refresh.palette[i]);
  }
  frame.start = refresh.number - 1;
  frame.used = true;
}

void GifOutput::refresh(const platform::Refresh& refresh) {
  const std::uint64_t index = refresh.number - 1;
  if (index % 2 == 0) {
    capture(refresh, current_);
    return;
  }
  // The current picture now lasts two refreshes, so the one before it ends where it starts.
  if (pending_.used) write(pending_, current_.start);
  std::swap(pending_, current_);
  current_.used = false;
}

void GifOutput::finish(std::uint64_t refreshes) {
  if (current_.used && pending_.used) {
    write(pending_, refreshes);  // the odd last refresh joins the picture before it
  } else if (current_.used) {
    write(current_, refreshes);
  } else if (pending_.used) {
    write(pending_, refreshes);
  }
  current_.used = pending_.used = false;
  if (!started_) throw OutputFailure{file_.path() + ": the run showed no refresh"};
  int error = 0;
  const int result = EGifCloseFile(gif_, &error);
  gif_ = nullptr;
  if (result != GIF_OK) {
    throw OutputFailure{file_.path() + ": " + GifErrorString(error)};
  }
  std::string closeError;
  if (!file_.close(closeError)) throw OutputFailure{closeError};
}

void GifOutput::commit() {
  std::string error;
  if (!file_.commit(error)) throw OutputFailure{error};
}

void GifOutput::write(const Frame& frame, std::uint64_t end) {
  const std::size_t width = size_.width;
  const std::size_t height = size_.height;
  if (!started_) {
    global_ = frame.colours;
    const ColourMap global(global_);
    if (global.map == nullptr) fail("colour table");
    if (EGifPutScreenDesc(gif_, static_cast<int>(width), static_cast<int>(height), 8, 0,
                          global.map) != GIF_OK) {
      fail("screen");
    }
    // Loops for ever.
    static constexpr GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK) {
      fail("loop");
    }
    shown_.pixels.assign(width * height, 0);
    started_ = true;
  }

  // Only the rectangle that changes since the last picture is stored; the rest stays.
  std::size_t left = 0;
  std::size_t top = 0;
  std::size_t right = width;  // exclusive
  std::size_t bottom = height;
  if (shown_.used) {
    std::array<bool, 256> recoloured{};
    for (std::size_t e = 0; e < 256; ++e) {
      recoloured[e] = std::memcmp(&frame.colours[e * 3], &shown_.colours[e * 3], 3) != 0;
    }
    left = width;
    right = 0;
    top = height;
    bottom = 0;
    for (std::size_t y = 0; y < height; ++y) {
      const std::uint8_t* now = frame.pixels.data() + y * width;
      const std::uint8_t* before = shown_.pixels.data() + y * width;
      std::size_t first = width;
      std::size_t last = 0;
      for (std::size_t x = 0; x < width; ++x) {
        if (now[x] != before[x] || recoloured[now[x]]) {
          first = std::min(first, x);
          last = x + 1;
        }
      }
      if (first < width) {
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y + 1;
      }
    }
    if (top == height) {  // nothing changed: one unchanged pixel carries the delay
      left = top = 0;
      right = bottom = 1;
    }
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime =
      static_cast<int>(std::max<std::uint64_t>(2, gifTime(end) - gifTime(frame.start)));
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) fail("delay");

  const bool ownColours = frame.colours != global_;
  const ColourMap local(frame.colours);
  if (ownColours && local.map == nullptr) fail("colour table");
  if (EGifPutImageDesc(gif_, static_cast<int>(left), static_cast<int>(top),
                       static_cast<int>(right - left), static_cast<int>(bottom - top), false,
                       ownColours ? local.map : nullptr) != GIF_OK) {
    fail("picture");
  }
  for (std::size_t y = top; y < bottom; ++y) {
    auto* row = const_cast<GifPixelType*>(frame.pixels.data() + y * width + left);
    if (EGifPutLine(gif_, row, static_cast<int>(right - left)) != GIF_OK) fail("picture");
  }
  if (std::ferror(file_.file()) != 0) throw OutputFailure{systemError(file_.path())};

  std::copy(frame.pixels.begin(), frame.pixels.end(), shown_.pixels.begin());
  shown_.colours = frame.colours;
  shown_.used = true;
}

}  // namespace record
