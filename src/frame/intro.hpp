#pragma once
// Start-up, main loop, keys and shut-down: the intro's only thread of control.

#include <cstdint>
#include <functional>
#include <memory>

#include "frame/keys.hpp"
#include "palette/colour_swing.hpp"
#include "palette/fader.hpp"
#include "panel/message_panel.hpp"
#include "platform/platform.hpp"
#include "resources/content.hpp"
#include "resources/font.hpp"
#include "resources/picture.hpp"
#include "scroller/depth_wave.hpp"
#include "scroller/scroller_frame.hpp"

namespace frame {

inline constexpr std::uint8_t FadeFrames = 64;

// Everything the intro keeps while it runs: the four work buffers and every subsystem's
// state, obtained in one piece at start-up and held until exit.
struct IntroState {
  IntroState(platform::Platform& platform, const resources::Content& content);

  // What the intro shows: the font and logo, the scroll text, the lines and their table.
  const resources::Content& content;
  scroller::VirtualScreen VirtualScreen{};
  resources::PanelBuffer PanelBackground{};
  resources::PanelBuffer PanelText{};
  resources::PanelBuffer PanelCompose{};

  resources::Font font;
  palette::Fader fader;
  palette::ColourSwing swing;
  scroller::DepthWave wave;
  scroller::Scroller scroller;
  panel::MessagePanel panel;
  std::uint8_t DetailLevel = 3;
  std::uint8_t fadeFrameCounter = 0;
};

enum class Phase : std::uint8_t { Help, TextFadeOut, SetUp, FadeIn, Running, FadeOut, Exit };

class Intro {
 public:
  // `content` must outlive the intro.
  explicit Intro(platform::Platform& platform,
                 const resources::Content& content = resources::builtinContent())
      : platform_(platform), content_(content) {}
  Intro(platform::Platform&, const resources::Content&&) = delete;

  // Runs the whole intro; ends through exitToDos, which throws platform::ProgramExit.
  [[noreturn]] void run();

  // The pieces of run(), for benchmarks and tests that drive frames one at a time.
  void startUp();
  // One main-loop frame; false once a key without a meaning was read.
  bool runFrame();
  [[noreturn]] void shutDown();

  // Null until the work buffers have been obtained.
  const IntroState* state() const { return state_.get(); }
  Phase phase() const { return phase_; }
  // Called at the end of every main-loop frame, after its keyboard poll.
  void setFrameListener(std::function<void(const IntroState&)> listener) {
    frameListener_ = std::move(listener);
  }

 private:
  // False for a key without a meaning.
  bool actOnKey(std::uint8_t code);

  platform::Platform& platform_;
  const resources::Content& content_;
  std::unique_ptr<IntroState> state_;
  Phase phase_ = Phase::Help;
  std::function<void(const IntroState&)> frameListener_;
};

}  // namespace frame
