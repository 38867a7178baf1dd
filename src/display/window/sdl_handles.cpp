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

Session::~Session() {
  SDL_Quit();
}

}  // namespace display::sdl
