#include "display/window/sdl_presenter.hpp"

#include <SDL.h>

#include <string>
#include <utility>

namespace display {
namespace {

// Makes a texture anew when the size it must have changes; null when SDL cannot.
void fitTexture(SDL_Renderer* renderer, sdl::Texture& texture, picture::Size& size,
                picture::Size wanted, picture::PixelFormat format) {
  if (texture && size == wanted) return;
  texture.reset(SDL_CreateTexture(
      renderer,
      format == picture::PixelFormat::Rgba ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888,
      SDL_TEXTUREACCESS_STREAMING, wanted.width, wanted.height));
  if (texture) {
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeNearest);
    // The pixels are opaque: blending them in would only make the renderer read what it
    // overwrites.
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_NONE);
  }
  size = wanted;
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::open(SDL_Window* window) {
  sdl::Renderer renderer(SDL_CreateRenderer(window, -1, 0));
  if (!renderer) throw PresenterError("cannot draw in the window: " + std::string(SDL_GetError()));
  return std::unique_ptr<SdlPresenter>(new SdlPresenter(std::move(renderer)));
}

SdlPresenter::SdlPresenter(sdl::Renderer renderer)
    : renderer_(std::move(renderer)), pixelFormat_(picture::PixelFormat::Argb) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    name_ = info.name;
    drawsWithOpenGl_ = name_ == "opengl" || name_ == "opengles2" || name_ == "opengles";
    if (info.max_texture_width > 0) textureLimit_.width = info.max_texture_width;
    if (info.max_texture_height > 0) textureLimit_.height = info.max_texture_height;
  }
  if (drawsWithOpenGl_) {
    // OpenGL takes red, green, blue, alpha bytes as they are, where ARGB8888 has every pixel
    // converted on upload, on the intro's own thread. SDL's software renderer and its window
    // surface keep ARGB's order.
    pixelFormat_ = picture::PixelFormat::Rgba;
    glFlush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
  }
}

picture::Size SdlPresenter::outputSize() {
  picture::Size output;
  SDL_GetRendererOutputSize(renderer_.get(), &output.width, &output.height);
  return output;
}

std::optional<picture::PixelTarget> SdlPresenter::beginPicture(picture::Size size) {
  lock_.reset();
  sdl::Texture& texture = textures_[next_];
  fitTexture(renderer_.get(), texture, textureSizes_[next_], size, pixelFormat_);
  lock_.emplace(texture.get());
  if (!lock_->locked()) {
    lock_.reset();
    return std::nullopt;
  }
  return picture::PixelTarget{static_cast<std::uint8_t*>(lock_->pixels()),
                              static_cast<std::size_t>(lock_->pitch())};
}

void SdlPresenter::drawPicture(picture::Rect area, picture::Size output) {
  lock_.reset();
  if (leavesBars(area, output)) {
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
  }
  const SDL_Rect rect{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_.get(), textures_[next_].get(), nullptr, &rect);
  SDL_RenderFlush(renderer_.get());
  if (glFlush_ != nullptr) glFlush_();
  next_ ^= 1;
}

void SdlPresenter::present() {
  SDL_RenderPresent(renderer_.get());
}

}  // namespace display
