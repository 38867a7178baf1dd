#pragma once
// The window's pictures through an OpenGL context of the display's own: one quad whose shader
// only samples the texture, where SDL's renderer multiplies by a vertex colour and sets up its
// state and geometry every draw, which a software OpenGL pays for on every picture
// (docs/performance.md, "The window"). A texture of the picture area's own size, as the crt
// look's, is copied to the window instead, which a software OpenGL does as a copy of memory.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/window/presenter.hpp"

struct SDL_Window;

namespace display {

class GlPresenter final : public Presenter {
 public:
  // Throws PresenterError where it cannot start: no OpenGL context for the window (which SDL
  // must have made with SDL_WINDOW_OPENGL), OpenGL older than 2.0, or the shader does not build.
  static std::unique_ptr<GlPresenter> open(SDL_Window* window);
  ~GlPresenter() override;

  std::string_view name() const override { return "own opengl"; }
  picture::Size outputSize() override;
  picture::Size textureLimit() const override;
  picture::PixelFormat pixelFormat() const override { return picture::PixelFormat::Argb; }
  bool repeatsExactly() const override { return true; }
  std::optional<picture::PixelTarget> beginPicture(picture::Size size) override;
  void drawPicture(picture::Rect area, picture::Size output) override;
  void present() override;

  struct Gl;  // the context and what was made in it

 private:
  GlPresenter(SDL_Window* window, std::unique_ptr<Gl> gl);

  SDL_Window* window_;
  std::unique_ptr<Gl> gl_;
  // The picture written on the CPU, uploaded whole into the texture not on the screen.
  std::vector<std::uint8_t> pixels_;
  picture::Size pictureSize_;
  std::array<picture::Size, 2> textureSizes_{};
  std::array<bool, 2> copies_{};  // whether each texture can be copied to the window as it is
  std::size_t next_ = 0;
};

}  // namespace display
