#pragma once
// What a study of the intro shows of its state, read at the end of each main-loop frame through
// the intro's frame listener. The probe only reads: it keeps what it needs to say about the
// frame just shown (the depths and line position the frame drew with, gone from the state by
// the frame's end) in its own copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "frame/intro.hpp"

namespace frame {

inline constexpr std::size_t LineSlots = 24;
inline constexpr std::uint8_t NoEntry = 0xFF;

// Plain bytes at fixed places, so that the page reads it straight from the program's memory
// through StudyFields below.
struct StudyState {
  std::uint32_t refresh = 0;  // the refresh the frame showed, 0 before the first frame
  std::array<std::uint8_t, 768> palette{};        // 6-bit DAC values, as uploaded
  std::array<std::uint16_t, LineSlots> depths{};  // the slots' depths in the frame shown
  std::int16_t originX = 0;                       // its line position before slot 1
  std::uint16_t holdTimer = 0;
  std::uint16_t startIndex = 0;
  std::uint8_t speed = 0;
  std::uint8_t leftCharacter = 0;  // the scroll text's character at startIndex
  std::uint8_t detailLevel = 0;    // 0 to 3, shown as 1 to 4
  std::uint8_t swingTowardsPlain = 0;
  std::uint8_t swingTimer = 0;  // frames left in this direction
  std::uint8_t transitionCounter = 0;
  std::uint8_t patternIndex = 0;
  std::uint8_t patternSteps = 0;
  std::uint8_t patternSwitch = 0;
  std::uint8_t shownEntry = NoEntry;  // the message table entry on the panel
  std::uint8_t nextEntry = 0;
  std::uint8_t glyphWidth = 0;
  std::uint8_t glyphHeight = 0;
  std::array<char, 48> text{};  // the shown entry's characters, 0-terminated
};

enum class StudyFieldKind : std::uint8_t { U8, U16, I16, U32, Text };

// A field of StudyState as a reader of its bytes sees it: `count` values of `kind` from
// `offset`; Text is `count` characters, 0-terminated.
struct StudyField {
  std::string_view name;
  std::size_t offset;
  StudyFieldKind kind;
  std::size_t count;
};

// The record's fields in order: study_readout prints the record through them, and the page is
// given them (web/web_main.cpp, intro_study_fields), so neither keeps offsets of its own.
inline constexpr std::array<StudyField, 20> StudyFields = {{
    {"refresh", offsetof(StudyState, refresh), StudyFieldKind::U32, 1},
    {"palette", offsetof(StudyState, palette), StudyFieldKind::U8, 768},
    {"depths", offsetof(StudyState, depths), StudyFieldKind::U16, LineSlots},
    {"originX", offsetof(StudyState, originX), StudyFieldKind::I16, 1},
    {"holdTimer", offsetof(StudyState, holdTimer), StudyFieldKind::U16, 1},
    {"startIndex", offsetof(StudyState, startIndex), StudyFieldKind::U16, 1},
    {"speed", offsetof(StudyState, speed), StudyFieldKind::U8, 1},
    {"leftCharacter", offsetof(StudyState, leftCharacter), StudyFieldKind::U8, 1},
    {"detailLevel", offsetof(StudyState, detailLevel), StudyFieldKind::U8, 1},
    {"swingTowardsPlain", offsetof(StudyState, swingTowardsPlain), StudyFieldKind::U8, 1},
    {"swingTimer", offsetof(StudyState, swingTimer), StudyFieldKind::U8, 1},
    {"transitionCounter", offsetof(StudyState, transitionCounter), StudyFieldKind::U8, 1},
    {"patternIndex", offsetof(StudyState, patternIndex), StudyFieldKind::U8, 1},
    {"patternSteps", offsetof(StudyState, patternSteps), StudyFieldKind::U8, 1},
    {"patternSwitch", offsetof(StudyState, patternSwitch), StudyFieldKind::U8, 1},
    {"shownEntry", offsetof(StudyState, shownEntry), StudyFieldKind::U8, 1},
    {"nextEntry", offsetof(StudyState, nextEntry), StudyFieldKind::U8, 1},
    {"glyphWidth", offsetof(StudyState, glyphWidth), StudyFieldKind::U8, 1},
    {"glyphHeight", offsetof(StudyState, glyphHeight), StudyFieldKind::U8, 1},
    {"text", offsetof(StudyState, text), StudyFieldKind::Text, 48},
}};

constexpr std::size_t studyFieldBytes(const StudyField& field) {
  switch (field.kind) {
    case StudyFieldKind::U16:
    case StudyFieldKind::I16:
      return 2 * field.count;
    case StudyFieldKind::U32:
      return 4 * field.count;
    default:
      return field.count;
  }
}

// The fields follow one another and fill the record, up to its alignment.
constexpr bool studyFieldsCoverTheRecord() {
  std::size_t end = 0;
  for (const StudyField& field : StudyFields) {
    if (field.offset != end) return false;
    end += studyFieldBytes(field);
  }
  return end <= sizeof(StudyState) && sizeof(StudyState) - end < alignof(StudyState);
}
static_assert(studyFieldsCoverTheRecord());

class StudyProbe {
 public:
  // After start-up, before the first main-loop frame.
  void prime(const IntroState& s);
  // From the frame listener; `refresh` is the number of the refresh the frame showed.
  void frameEnded(const IntroState& s, std::uint32_t refresh);

  const StudyState& state() const { return state_; }

 private:
  struct Upcoming {
    std::array<std::uint16_t, LineSlots> depths{};
    std::int16_t originX = 0;
  };
  static Upcoming upcoming(const IntroState& s);

  StudyState state_;
  Upcoming next_;
  std::uint8_t primedEntry_ = 0;
  bool switched_ = false;
};

// Runs the whole intro with `probe` reading it: start-up, the probe primed on the state that
// start-up leaves, the main-loop frames, each followed by `studied` with the probe's state,
// and the shut-down. `refreshCount` tells the refreshes the display has shown. The intro's
// frame listener is the probe's from then on. Ends as Intro::run does, with ProgramExit, or
// with whatever the display throws to stop the run.
[[noreturn]] void runWithProbe(Intro& intro, StudyProbe& probe,
                               const std::function<std::uint64_t()>& refreshCount,
                               const std::function<void(const StudyState&)>& studied);

}  // namespace frame
