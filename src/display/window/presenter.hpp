#pragma once
// Where the window's pictures go: a texture that the display fills on the CPU, drawn into the
// picture's 4:3 area between black bars and presented with the next refresh.

#include <optional>
#include <string_view>

#include "display/display_error.hpp"
#include "picture/colour.hpp"
#include "picture/letterbox.hpp"
#include "picture/refresh_image.hpp"

namespace display {

// Whether a picture in `area` leaves black bars in the output, to be cleared in whichever
// buffer is drawn; one that covers the output overwrites all of it.
inline bool leavesBars(picture::Rect area, picture::Size output) {
  return area != picture::Rect{0, 0, output.width, output.height};
}

// A presenter that cannot start, from either's `open`: what() says why.
class PresenterError : public DisplayError {
 public:
  using DisplayError::DisplayError;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // What the log of presents names the way of drawing by.
  virtual std::string_view name() const = 0;
  // The pixels drawn on, which a high-DPI screen makes more than the window's size.
  virtual picture::Size outputSize() = 0;
  virtual picture::Size textureLimit() const = 0;
  virtual picture::PixelFormat pixelFormat() const = 0;
  // True where a texture drawn a whole number of times larger repeats each pixel exactly (a
  // nearest copy in OpenGL); SDL's software stretch steps in rounded fixed point.
  virtual bool repeatsExactly() const = 0;

  // The pixels of the texture not on the screen, `size` large, to be drawn with drawPicture;
  // nullopt when there is none to be had.
  virtual std::optional<picture::PixelTarget> beginPicture(picture::Size size) = 0;
  // Draws the texture begun into `area` of the output, `output` large and black elsewhere,
  // and hands it to the driver at once, so that a software one draws it before the present.
  virtual void drawPicture(picture::Rect area, picture::Size output) = 0;
  // Shows the picture drawn last.
  virtual void present() = 0;
};

}  // namespace display
