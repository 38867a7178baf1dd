#pragma once
// The eight `TransitionPattern`s of the message panel, built when the program is compiled and
// stored one after another: N, S, then N rows of 19 entries (positions 1 to 19). An entry of
// v (1 to 19) lays `PanelText` row v over the background at that position; 0 shows the
// background alone. A transition plays the rows from N - 1 down to 0.

#include <array>
#include <cstddef>
#include <cstdint>

namespace resources {

inline constexpr std::size_t PatternPositions = 19;
inline constexpr std::size_t PatternCount = 8;

namespace detail {

using PatternRow = std::array<std::uint8_t, PatternPositions>;

inline constexpr std::size_t MaxPatternRows = 40;

struct PatternSource {
  std::uint8_t n = 0;
  std::uint8_t s = 0;
  std::array<PatternRow, MaxPatternRows> rows{};
};

constexpr PatternRow identityRow() {
  PatternRow row{};
  for (std::size_t d = 1; d <= PatternPositions; ++d) row[d - 1] = static_cast<std::uint8_t>(d);
  return row;
}

// Rows 1 to m - 1 past the middle replay the first half backwards: row m - r = row r.
constexpr void mirror(PatternSource& p, std::size_t m) {
  for (std::size_t r = m / 2 + 1; r < p.n; ++r) p.rows[r] = p.rows[m - r];
}

constexpr std::uint8_t absDiff(std::size_t a, std::size_t b) {
  return static_cast<std::uint8_t>(a > b ? a - b : b - a);
}

constexpr PatternSource flip() {
  PatternSource p{20, 5, {}};
  p.rows[0] = identityRow();
  // Upright and narrowing (rows 1 to 4), a single row (5), upside down and widening (6 to 9).
  p.rows[1] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 0};
  p.rows[2] = {0, 0, 0, 2, 3, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 0, 0, 0};
  p.rows[3] = {0, 0, 0, 0, 0, 0, 2, 5, 7, 10, 13, 16, 19, 0, 0, 0, 0, 0, 0};
  p.rows[4] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 10, 16, 0, 0, 0, 0, 0, 0, 0, 0};
  p.rows[5] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  p.rows[6] = {0, 0, 0, 0, 0, 0, 0, 0, 16, 10, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  p.rows[7] = {0, 0, 0, 0, 0, 0, 19, 16, 13, 10, 7, 5, 2, 0, 0, 0, 0, 0, 0};
  p.rows[8] = {0, 0, 0, 19, 17, 16, 14, 13, 11, 10, 8, 7, 6, 5, 4, 3, 0, 0, 0};
  p.rows[9] = {0, 19, 18, 17, 16, 15, 14, 12, 11, 10, 9, 8, 6, 5, 4, 3, 2, 1, 0};
  for (std::size_t d = 1; d <= PatternPositions; ++d) {
    p.rows[10][d - 1] = static_cast<std::uint8_t>(20 - d);  // the whole line upside down
  }
  mirror(p, 20);
  return p;
}

constexpr PatternSource centreWipe() {
  PatternSource p{20, 10, {}};
  for (std::size_t r = 0; r <= 10; ++r) {
    for (std::size_t d = 1; d <= PatternPositions; ++d) {
      if (absDiff(d, 10) >= r) p.rows[r][d - 1] = static_cast<std::uint8_t>(d);
    }
  }
  mirror(p, 20);
  return p;
}

constexpr PatternSource splitSlide() {
  PatternSource p{20, 10, {}};
  p.rows[0] = identityRow();
  for (std::size_t r = 1; r <= 10; ++r) {
    for (std::size_t d = r + 1; d <= 10; ++d) p.rows[r][d - 1] = static_cast<std::uint8_t>(d - r);
    for (std::size_t d = 11; d <= 20 - r; ++d) {
      p.rows[r][d - 1] = static_cast<std::uint8_t>(d + r - 1);
    }
  }
  mirror(p, 20);
  return p;
}

constexpr PatternSource zoom() {
  PatternSource p{20, 10, {}};
  p.rows[0] = identityRow();
  p.rows[1] = {5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
  p.rows[2] = {7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13};
  p.rows[3] = {8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12};
  p.rows[4] = {8, 8, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 12, 12};
  p.rows[5] = {9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 12};
  p.rows[6] = {9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11};
  // The three magnified rows break up into ever thinner stripes.
  p.rows[7] = p.rows[6];
  for (std::size_t d : {3, 6, 9, 12, 15, 18}) p.rows[7][d - 1] = 0;
  for (std::size_t d : {1, 5, 7, 11, 13, 17, 19}) p.rows[8][d - 1] = p.rows[6][d - 1];
  for (std::size_t d : {5, 11, 17}) p.rows[9][d - 1] = p.rows[6][d - 1];
  mirror(p, 20);
  return p;
}

constexpr PatternSource fold() {
  PatternSource p{40, 20, {}};
  p.rows[0] = identityRow();
  p.rows[1] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // The fold line at position r: the rows above it turned down over the rows below.
  for (std::size_t r = 2; r <= 20; ++r) {
    for (std::size_t d = r; d <= PatternPositions; ++d) {
      p.rows[r][d - 1] = static_cast<std::uint8_t>(d < 2 * r ? 2 * r - d : d);
    }
  }
  mirror(p, 40);
  return p;
}

constexpr PatternSource blinds() {
  PatternSource p{10, 5, {}};
  for (std::size_t r = 0; r <= 5; ++r) {
    for (std::size_t d = 1; d <= PatternPositions; ++d) {
      const std::size_t band = (d - 1) % 5;
      if (band + r < 4 || (band == 4 && r < 5)) p.rows[r][d - 1] = static_cast<std::uint8_t>(d);
    }
  }
  mirror(p, 10);
  return p;
}

constexpr PatternSource drumRoll() {
  PatternSource p{39, 20, {}};
  p.rows[0] = identityRow();
  p.rows[1] = {2, 4, 5, 6, 7, 8, 9, 9, 10, 10, 11, 11, 12, 13, 14, 15, 16, 17, 19};
  constexpr PatternRow lens = {2, 5, 7, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 13, 15, 18};
  // The line rolls up through the lens one text row per frame.
  for (std::size_t r = 2; r <= 20; ++r) {
    for (std::size_t d = 1; d <= PatternPositions; ++d) {
      const std::size_t v = lens[d - 1] + r - 2;
      if (v <= 19) p.rows[r][d - 1] = static_cast<std::uint8_t>(v);
    }
  }
  p.rows[12][6] = 0;
  p.rows[12][7] = 0;
  mirror(p, 40);
  return p;
}

constexpr PatternSource dissolve() {
  // Rows 11 to 19 take the old line away: position d is gone from row h(d) down. Rows 1 to 9
  // bring the new one: position d shows from row s(d) down.
  constexpr std::array<std::uint8_t, PatternPositions> h = {10, 17, 11, 16, 15, 19, 12, 13, 16, 14,
                                                            11, 18, 13, 15, 17, 10, 18, 12, 14};
  constexpr std::array<std::uint8_t, PatternPositions> s = {0, 7, 4, 2, 8, 3, 6, 1, 8, 5,
                                                            0, 6, 3, 9, 1, 5, 2, 7, 4};
  PatternSource p{20, 10, {}};
  p.rows[0] = identityRow();
  for (std::size_t d = 1; d <= PatternPositions; ++d) {
    for (std::size_t r = 1; r <= 9; ++r) {
      if (r <= s[d - 1]) p.rows[r][d - 1] = static_cast<std::uint8_t>(d);
    }
    for (std::size_t r = 11; r <= 19; ++r) {
      if (r > h[d - 1]) p.rows[r][d - 1] = static_cast<std::uint8_t>(d);
    }
  }
  return p;
}

inline constexpr std::array<PatternSource, PatternCount> PatternSources = {
    flip(), centreWipe(), splitSlide(), zoom(), fold(), blinds(), drumRoll(), dissolve()};

constexpr std::size_t patternBytes() {
  std::size_t bytes = 0;
  for (const PatternSource& p : PatternSources) bytes += 2 + p.n * PatternPositions;
  return bytes;
}

constexpr std::array<std::uint16_t, PatternCount> patternOffsets() {
  std::array<std::uint16_t, PatternCount> offsets{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < PatternCount; ++i) {
    offsets[i] = static_cast<std::uint16_t>(at);
    at += 2 + PatternSources[i].n * PatternPositions;
  }
  return offsets;
}

constexpr std::array<std::uint8_t, patternBytes()> packPatterns() {
  std::array<std::uint8_t, patternBytes()> bytes{};
  std::size_t at = 0;
  for (const PatternSource& p : PatternSources) {
    bytes[at++] = p.n;
    bytes[at++] = p.s;
    for (std::size_t r = 0; r < p.n; ++r) {
      for (std::uint8_t v : p.rows[r]) bytes[at++] = v;
    }
  }
  return bytes;
}

}  // namespace detail

// All eight patterns, one after another.
inline constexpr auto TransitionPatterns = detail::packPatterns();
// Where pattern i begins in TransitionPatterns.
inline constexpr auto TransitionPatternOffsets = detail::patternOffsets();

// One pattern as the panel reads it.
struct TransitionPattern {
  std::uint8_t n;            // step count N: frames of the transition
  std::uint8_t s;            // switch step S: the line changes after the frame showing row S
  const std::uint8_t* rows;  // row r begins at rows + r * 19
};

constexpr TransitionPattern transitionPattern(std::size_t index) {
  const std::uint8_t* p = TransitionPatterns.data() + TransitionPatternOffsets[index];
  return {p[0], p[1], p + 2};
}

namespace detail {

// What the panel loop relies on: entries name rows 0 to 19 of `PanelText`, the switch falls
// inside the transition, row 0 is the identity, and (except in the flip) the frame at whose
// end the line changes shows the background alone.
constexpr bool patternsAreSound() {
  for (std::size_t i = 0; i < PatternCount; ++i) {
    const TransitionPattern p = transitionPattern(i);
    if (p.s < 1 || p.s >= p.n) return false;
    for (std::size_t k = 0; k < p.n * PatternPositions; ++k) {
      if (p.rows[k] > 19) return false;
    }
    for (std::size_t d = 1; d <= PatternPositions; ++d) {
      if (p.rows[d - 1] != d) return false;
      if (i != 0 && p.rows[p.s * PatternPositions + d - 1] != 0) return false;
    }
  }
  return true;
}

}  // namespace detail

static_assert(TransitionPatterns.size() == 3607);
static_assert(detail::patternsAreSound());

}  // namespace resources
