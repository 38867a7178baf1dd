#pragma once
// The window's pictures through SDL's renderer, whichever driver SDL picks or is asked for.

#include <array>
#include <memory>
#include <optional>

#include "display/window/presenter.hpp"
#include "display/window/sdl_handles.hpp"

namespace display {

class SdlPresenter final : public Presenter {
 public:
  // Throws PresenterError where SDL has no renderer for the window.
  static std::unique_ptr<SdlPresenter> open(SDL_Window* window);

  std::string_view name() const override { return name_; }
  picture::Size outputSize() override;
  picture::Size textureLimit() const override { return textureLimit_; }
  picture::PixelFormat pixelFormat() const override { return pixelFormat_; }
  bool repeatsExactly() const override { return drawsWithOpenGl_; }
  std::optional<picture::PixelTarget> beginPicture(picture::Size size) override;
  void drawPicture(picture::Rect area, picture::Size output) override;
  void present() override;

 private:
  explicit SdlPresenter(sdl::Renderer renderer);

  sdl::Renderer renderer_;
  std::string_view name_;
  bool drawsWithOpenGl_ = false;
  picture::PixelFormat pixelFormat_;
  picture::Size textureLimit_{4096, 4096};
  // Starts a software OpenGL on the queued picture; null where SDL draws without OpenGL.
  void (*glFlush_)() = nullptr;
  // Two textures, so that the next picture can be written while the renderer still reads the
  // last.
  std::array<sdl::Texture, 2> textures_;
  std::array<picture::Size, 2> textureSizes_{};
  std::size_t next_ = 0;
  std::optional<sdl::TextureLock> lock_;
};

}  // namespace display
