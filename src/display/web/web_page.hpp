#pragma once
// What the page's script offers the web display (web/intro_library.js), and the browser's clock
// and turn. None of it throws a C++ exception: declared so, calls to them are plain calls
// rather than the page script's invoke_* through the table, which would have them taken for
// what any indirect call might reach (web/asyncify_only.mjs).

#include <emscripten/em_macros.h>

#include <cstdint>

// The looks of intro_page_take_screenshot's answer.
inline constexpr int ScreenshotCrt = 1;
inline constexpr int ScreenshotSharp = 2;

extern "C" {
// emscripten.h's emscripten_get_now and emscripten_sleep under names of their own, which may
// say that they throw nothing: milliseconds of the page's clock, and the browser's turn for `ms`
// milliseconds (Asyncify unwinds the program and resumes it).
double intro_browser_now() noexcept __asm__("emscripten_get_now");
void intro_browser_sleep(unsigned int ms) noexcept __asm__("emscripten_sleep");

// Shows a width x height picture of RGBA bytes of the mode's own size. The memory stays the
// display's: the page keeps an ImageData over it as long as its place and size stay the same.
void intro_page_present(const std::uint8_t* rgba, std::uint32_t width,
                        std::uint32_t height) noexcept;
// Shows a picture already drawn in the look at the canvas's size (intro_page_box_*).
void intro_page_present_look(const std::uint8_t* rgba, std::uint32_t width,
                             std::uint32_t height) noexcept;
// Offers a refresh (its pixel bytes and 768 palette bytes) to the page's own painters of the
// look, which copy it: 1 if they will draw it at the canvas's size, 0 if the program must.
int intro_page_offer_look(const std::uint8_t* pixels, std::uint32_t count,
                          const std::uint8_t* palette, std::uint32_t mode,
                          std::uint32_t number) noexcept;
// Tells the page that refresh `number` has been shown.
void intro_page_refresh_shown(std::uint32_t number, std::uint32_t mode) noexcept;
// With the virtual clock: the digest of the refresh just shown.
void intro_page_refresh_digest(std::uint32_t digest) noexcept;
// The page's queue of translated keystrokes, oldest first. A key taken is the program's, and
// the page logs it for replays; the keys dropped are those typed while the keyboard's buffer was
// full, which the program never sees.
int intro_page_key_waiting() noexcept;
int intro_page_take_key() noexcept;
void intro_page_drop_keys() noexcept;
// The run is over; the page offers to start it again.
void intro_page_run_ended(int exitCode) noexcept;
int intro_page_restart_wanted() noexcept;
// The answer to intro_letterbox: the 4:3 box and the whole-factor upscale, in device pixels.
void intro_page_layout(int boxWidth, int boxHeight, int upscaledWidth, int upscaledHeight) noexcept;

// The look the visitor chose (0 sharp, 1 crt) and the canvas's size in device pixels.
int intro_page_look() noexcept;
int intro_page_box_width() noexcept;
int intro_page_box_height() noexcept;
// Once true after the look or the canvas's size changed: the shown refresh is drawn again.
int intro_page_take_redraw() noexcept;
// Once true for each picture the browser has shown since (each animation frame).
int intro_page_take_look_frame() noexcept;
// Once the look of the screenshot the visitor asked for (ScreenshotCrt or ScreenshotSharp),
// else 0; the picture goes to intro_page_screenshot.
int intro_page_take_screenshot() noexcept;
void intro_page_screenshot(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                           std::uint32_t refresh) noexcept;
// The pace: 0 paused, else the divisor of real time (1, 2, 4, 8).
int intro_page_speed_divisor() noexcept;
// Once true for each step the visitor asked for while paused.
int intro_page_take_step() noexcept;
// A refresh the visitor wants to go back to, or -1; the keys to replay up to it are
// intro_page_replay_key_*(0 .. count - 1).
int intro_page_replay_target() noexcept;
int intro_page_replay_key_count() noexcept;
int intro_page_replay_key_refresh(int index) noexcept;
int intro_page_replay_key_code(int index) noexcept;
// While replaying: the refresh reached so far.
void intro_page_replaying(std::uint32_t refresh, std::uint32_t target) noexcept;
// 1 while a pack the visitor opened waits for the next run: the run ends for it.
int intro_page_pack_waiting() noexcept;
// The study probe's state (frame::StudyState) after each main-loop frame.
void intro_page_study(const void* state) noexcept;
}
