/*
 * Builds an animated GIF out of every second refresh, with the costly work on the pool. refresh
 * starts a job that scales a copy of the picture; write, called once the picture's end is known,
 * starts a second job that compresses the rectangle differing from the picture before. writeQueued
 * takes the results in order and puts a delay and a finished image block into the file. The delays
 * go through giflib and the blocks straight to the file, so their order rests on writeQueued
 * alone. finish settles the last picture's length, drains the queue and closes the GIF.
 */
#include "gif_output.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "failure.hpp"
#include "picture/refresh_image.hpp"
#include "vga/kept_refresh.hpp"

namespace record {
namespace {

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

// One picture's image block (descriptor, colour table if its own, compressed pixels), made
// by a giflib writer of its own into memory: the compression needs nothing of the GIF around
// it, so pictures can be compressed side by side and their blocks put in order afterwards.
class ImageEncoder {
 public:
  // giflib takes an image only after a screen descriptor, so one is written here with the GIF's
  // size and then dropped from bytes_. giflib keeps the address of bytes_, so the object must stay
  // where it is.
  ImageEncoder(const GifOutput::Colours& global, std::size_t width, std::size_t height,
               const std::string& label)
      : label_(label) {
    int error = 0;
    gif_ = EGifOpen(&bytes_, append, &error);
    if (gif_ == nullptr) fail(label_ + ": " + GifErrorString(error));
    const ColourMap map(global);
    if (map.map == nullptr) giflibFailed("colour table");
    if (EGifPutScreenDesc(gif_, static_cast<int>(width), static_cast<int>(height), 8, 0, map.map) !=
        GIF_OK) {
      giflibFailed("screen");
    }
    bytes_.clear();
  }
  // Closing frees giflib's writer and may append a trailer to bytes_, which still exists while
  // this body runs; by then image has moved its block out.
  ~ImageEncoder() {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
  ImageEncoder(const ImageEncoder&) = delete;
  ImageEncoder& operator=(const ImageEncoder&) = delete;

  std::vector<std::uint8_t> image(const GifOutput::Frame& frame, std::size_t left, std::size_t top,
                                  std::size_t right, std::size_t bottom, const ColourMap* own,
                                  std::size_t width) {
    if (EGifPutImageDesc(gif_, static_cast<int>(left), static_cast<int>(top),
                         static_cast<int>(right - left), static_cast<int>(bottom - top), false,
                         own != nullptr ? own->map : nullptr) != GIF_OK) {
      giflibFailed("picture");
    }
    for (std::size_t y = top; y < bottom; ++y) {
      // Rows lie width pixels apart even when the rectangle is narrower. The cast is there because
      // EGifPutLine takes a non-const line.
      auto* row = const_cast<GifPixelType*>(frame.pixels.data() + y * width + left);
      if (EGifPutLine(gif_, row, static_cast<int>(right - left)) != GIF_OK) giflibFailed("picture");
    }
    // The last line ends the block; the trailer that closing writes is not the picture's.
    return std::move(bytes_);
  }

 private:
  static int append(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
  }
  [[noreturn]] void giflibFailed(const std::string& step) const {
    const char* reason = GifErrorString(gif_->Error);
    fail(label_ + ": " + step + ": " + (reason != nullptr ? reason : "failed"));
  }

  std::vector<std::uint8_t> bytes_;
  GifFileType* gif_ = nullptr;
  std::string label_;
};

// Only the rectangle that changes since the shown picture is stored; the rest stays.
std::vector<std::uint8_t> encodePicture(const GifOutput::Frame& frame,
                                        const GifOutput::Frame* shown,
                                        const GifOutput::Colours& global, picture::ImageSize size,
                                        const std::string& label) {
  const std::size_t width = size.width;
  const std::size_t height = size.height;
  std::size_t left = 0;
  std::size_t top = 0;
  std::size_t right = width;  // exclusive
  std::size_t bottom = height;
  if (shown != nullptr) {
    // A pixel that keeps its index still looks different if its palette entry changed, so entries
    // whose three bytes differ count as changes too.
    std::array<bool, 256> recoloured{};
    for (std::size_t e = 0; e < 256; ++e) {
      recoloured[e] = std::memcmp(&frame.colours[e * 3], &shown->colours[e * 3], 3) != 0;
    }
    // Starts as an inside-out rectangle that the first change turns into a real one. Changes at x
    // = 3 and x = 7 of row 5 alone give left 3, right 8, top 5 and bottom 6, a picture of 5 x 1.
    left = width;
    right = 0;
    top = height;
    bottom = 0;
    for (std::size_t y = 0; y < height; ++y) {
      const std::uint8_t* now = frame.pixels.data() + y * width;
      const std::uint8_t* before = shown->pixels.data() + y * width;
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
  ImageEncoder encoder(global, width, height, label);
  if (frame.colours == global)
    return encoder.image(frame, left, top, right, bottom, nullptr, width);
  const ColourMap own(frame.colours);
  if (own.map == nullptr) fail(label + ": colour table: out of memory");
  return encoder.image(frame, left, top, right, bottom, &own, width);
}

}  // namespace

// gif_ is still set when the run failed before finish closed it. The queued jobs hold copies and
// shared pointers, nothing of this object, so they need not end first.
GifOutput::~GifOutput() {
  if (gif_ != nullptr) {
    // An unfinished GIF is thrown away: nothing more goes to its file.
    discarding_ = true;
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

GifOutput::GifOutput(OutputFile& file, picture::ImageSize size, picture::ThreadPool& pool)
    : file_(file), size_(size), pool_(pool) {
  int gifError = 0;
  gif_ = EGifOpen(this, writeBytes, &gifError);
  if (gif_ == nullptr) fail(file_.label() + ": " + GifErrorString(gifError));
  // The delays and the loop are extensions, which need GIF89a.
  EGifSetGifVersion(gif_, true);
}

int GifOutput::writeBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* self = static_cast<GifOutput*>(gif->UserData);
  if (self->writeError_ || self->discarding_) return 0;
  try {
    self->file_.write({data, static_cast<std::size_t>(length)});
  } catch (...) {
    // The exception must not travel through giflib's C code, so it is kept here and rethrown once
    // giflib has returned; 0 bytes tell giflib that the write failed.
    self->writeError_ = std::current_exception();
    return 0;
  }
  return length;
}

void GifOutput::giflibFailed(const std::string& step) const {
  if (writeError_) std::rethrow_exception(writeError_);
  const char* reason = gif_ != nullptr ? GifErrorString(gif_->Error) : nullptr;
  fail(file_.label() + ": " + step + ": " + (reason != nullptr ? reason : "failed"));
}

GifOutput::Picture GifOutput::capture(const platform::Refresh& refresh) {
  // The refresh's bytes are the display's, valid only during this call: the job keeps a copy.
  auto kept = std::make_shared<const vga::KeptRefresh>(refresh);
  const std::uint64_t start = refresh.number - 1;
  return {start, pool_
                     .submit([kept, size = size_, start] {
                       auto frame = std::make_shared<Frame>();
                       picture::IndexedImage indexed;
                       picture::indexRefresh(kept->view(), indexed);
                       picture::scaleNearest(indexed.pixels, {indexed.width, indexed.height}, size,
                                             frame->pixels);
                       for (std::size_t i = 0; i < frame->colours.size(); ++i) {
                         frame->colours[i] = picture::dacToByte(kept->palette[i]);
                       }
                       frame->start = start;
                       return FramePtr(std::move(frame));
                     })
                     .share()};
}

void GifOutput::refresh(const platform::Refresh& refresh) {
  // Refreshes 1, 3, 5 become pictures; 2, 4, 6 confirm that the picture before lasts its two
  // refreshes. After refresh 4 the picture of 1 is queued with end 2, and the picture of 3 waits
  // in pending_.
  const std::uint64_t index = refresh.number - 1;
  if (index % 2 == 0) {
    current_ = capture(refresh);
    return;
  }
  // The current picture now lasts two refreshes, so the one before it ends where it starts.
  if (pending_.valid()) write(pending_, current_.start);
  pending_ = std::move(current_);
  current_ = {};
}

void GifOutput::finish(std::uint64_t refreshes) {
  // After 5 refreshes pending_ holds the picture of 3 and current_ that of 5: the picture of 3 is
  // written to last from 2 to 5, and that of 5 is dropped. A run of one refresh has no pending
  // picture, so current_ is written.
  if (current_.valid() && pending_.valid()) {
    write(pending_, refreshes);  // the odd last refresh joins the picture before it
  } else if (current_.valid()) {
    write(current_, refreshes);
  } else if (pending_.valid()) {
    write(pending_, refreshes);
  }
  current_ = {};
  pending_ = {};
  while (!queue_.empty()) writeQueued();
  if (!started_) fail(file_.label() + ": the run showed no refresh");
  int error = 0;
  const int result = EGifCloseFile(gif_, &error);
  // Cleared before the checks that may throw, so that the destructor does not close the GIF a
  // second time.
  gif_ = nullptr;
  if (writeError_) std::rethrow_exception(writeError_);
  if (result != GIF_OK) fail(file_.label() + ": " + GifErrorString(error));
  file_.finish();
}

void GifOutput::write(const Picture& picture, std::uint64_t end) {
  if (!started_) {
    // Waits for the first picture, whose colours become the global table; later pictures with
    // other colours carry their own.
    global_ = std::make_shared<const Colours>(picture.frame.get()->colours);
    const ColourMap global(*global_);
    if (global.map == nullptr) giflibFailed("colour table");
    if (EGifPutScreenDesc(gif_, static_cast<int>(size_.width), static_cast<int>(size_.height), 8, 0,
                          global.map) != GIF_OK) {
      giflibFailed("screen");
    }
    // Loops for ever.
    static constexpr GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK) {
      giflibFailed("loop");
    }
    started_ = true;
  }
  // Differences of rounded times keep rounding errors from adding up: at 70 refreshes a second,
  // ends at 2, 4, 6 and 8 fall on 3, 6, 9 and 11 hundredths, giving delays of 3, 3, 3 and 2. The
  // lower bound of 2 matters for a run of one refresh, which rounds to 1.
  const int delay =
      static_cast<int>(std::max<std::uint64_t>(2, gifTime(end) - gifTime(picture.start)));
  // The jobs a picture waits for were queued before it, so they are running or done.
  queue_.push_back({delay, pool_.submit([frame = picture.frame, shown = shown_.frame,
                                         global = global_, size = size_, label = file_.label()] {
                      const FramePtr before = shown.valid() ? shown.get() : nullptr;
                      return encodePicture(*frame.get(), before.get(), *global, size, label);
                    })});
  // Replaced after the job has taken the old value, so the next picture is compared with this one.
  shown_ = picture;
  // A few pictures per thread in flight keep every thread busy and the memory bounded.
  while (queue_.size() > 2 * pool_.jobs()) writeQueued();
}

void GifOutput::writeQueued() {
  Queued next = std::move(queue_.front());
  queue_.pop_front();
  const std::vector<std::uint8_t> image = next.image.get();
  GraphicsControlBlock control{};
  // The picture stays when the next one comes; encodePicture relies on it, as it stores only the
  // changed rectangle.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = next.delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) giflibFailed("delay");
  // Goes past giflib, which has passed the delay's bytes to writeBytes by the time its call
  // returns.
  file_.write(image);
  // Catches a write error that giflib's return value did not show.
  if (writeError_) std::rethrow_exception(writeError_);
}

}  // namespace record
