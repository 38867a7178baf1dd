// The floor for the window's cost: a bare SDL2 program that streams a 320 x 200 picture into
// a texture and copies it once into a 1280 x 960 window, 70 times a second.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr
                             ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, 320, 200)
                             : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  // Counted as the intro counts, so that window_cost.sh shows both rates side by side.
  const char* count = std::getenv("INTRO_COUNT_PRESENTS");
  const bool countPresents = count != nullptr && *count != '\0';
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (long frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type != SDL_QUIT) continue;
      if (countPresents) std::fprintf(stderr, "intro: %ld pictures presented\n", frame);
      return 0;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < 200; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < 320; ++x) row[x] = static_cast<std::uint32_t>((x + y + frame) & 0xFF);
      }
      SDL_UnlockTexture(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    std::this_thread::sleep_until(start + (frame + 1) * std::chrono::microseconds(1000000 / 70));
  }
}
