#pragma once
// What the page's script offers the web display (web/intro_library.js).

#include <cstdint>

extern "C" {
// Shows a width x height picture of RGBA bytes on the canvas. The memory stays the display's:
// the page keeps an ImageData over it as long as its place and size stay the same.
void intro_page_present(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);
// Tells the page that refresh `number` has been shown.
void intro_page_refresh_shown(std::uint32_t number, std::uint32_t mode);
// With the virtual clock: the digest of the refresh just shown.
void intro_page_refresh_digest(std::uint32_t digest);
// The page's queue of translated keystrokes.
int intro_page_key_waiting();
int intro_page_take_key();
// The run is over; the page offers to start it again.
void intro_page_run_ended(int exitCode);
int intro_page_restart_wanted();
// The answer to intro_letterbox: the 4:3 box and the whole-factor upscale, in device pixels.
void intro_page_layout(int boxWidth, int boxHeight, int upscaledWidth, int upscaledHeight);
}
