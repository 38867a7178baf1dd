#pragma once
// Owners of SDL's handles, so that whatever is made is released, in reverse order, however a
// display's construction or run ends.

#include <memory>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace display::sdl {

struct WindowDeleter {
  void operator()(SDL_Window* window) const;
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const;
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const;
};

using Window = std::unique_ptr<SDL_Window, WindowDeleter>;
using Renderer = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;

// A streaming texture's pixels, from SDL_LockTexture to SDL_UnlockTexture.
class TextureLock {
 public:
  explicit TextureLock(SDL_Texture* texture);  // locked() tells whether SDL gave the pixels
  ~TextureLock();
  TextureLock(const TextureLock&) = delete;
  TextureLock& operator=(const TextureLock&) = delete;

  bool locked() const { return pixels_ != nullptr; }
  void* pixels() const { return pixels_; }
  int pitch() const { return pitch_; }

 private:
  SDL_Texture* texture_;
  void* pixels_ = nullptr;
  int pitch_ = 0;
};

// SDL itself, from a successful SDL_Init to SDL_Quit.
class Session {
 public:
  Session() = default;  // SDL_Init has succeeded
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

}  // namespace display::sdl
