/*
 * Releases SDL's objects from destructors; a texture's lock and unlock are paired through the
 * pixel pointer, which is non-null only while locked.
 */
#include "display/window/sdl_handles.hpp"

#include <SDL.h>

namespace display::sdl {

void WindowDeleter::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}

void RendererDeleter::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
}

void TextureDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

TextureLock::TextureLock(SDL_Texture* texture) : texture_(texture) {
  if (texture_ == nullptr || SDL_LockTexture(texture_, nullptr, &pixels_, &pitch_) != 0) {
    // Null marks the failed lock, whatever SDL left there, so the destructor unlocks nothing.
    pixels_ = nullptr;
  }
}

TextureLock::~TextureLock() {
  if (pixels_ != nullptr) SDL_UnlockTexture(texture_);
}

Session::~Session() {
  SDL_Quit();
}

}  // namespace display::sdl
