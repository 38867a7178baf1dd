#include "glyph_set.hpp"

#include <algorithm>
#include <vector>

#include "characters.hpp"
#include "packer.hpp"

namespace intropack {

void characterOutsideFont(const packer::Place& where, char32_t c, TextKind kind,
                          std::size_t glyphCount) {
  std::vector<std::string> nearest;
  std::vector<std::string> candidates = standIns(c);
  // The panel has capitals only; the scroller shows a small letter as its capital.
  if (kind == TextKind::Message && c >= 'a' && c <= 'z') candidates.push_back(std::string(1, c));
  for (std::string candidate : candidates) {
    if (kind == TextKind::Message) {
      for (char& ch : candidate) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      }
    }
    const bool drawn =
        !candidate.empty() && std::all_of(candidate.begin(), candidate.end(), [&](char ch) {
          return ch != '{' && drawsByte(kind, glyphCount, static_cast<unsigned char>(ch));
        });
    if (drawn && std::find(nearest.begin(), nearest.end(), candidate) == nearest.end()) {
      nearest.push_back(candidate);
    }
  }
  std::string message = describeCharacter(c) + " is not in the font";
  if (!nearest.empty()) {
    message += "; the nearest it has: ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
      const char quote = nearest[i] == "\"" ? '\'' : '"';
      message += (i == 0 ? "" : " or ") + std::string(1, quote) + nearest[i] + quote;
    }
  } else if (glyphCount <= 1) {
    message += " (it has the space alone)";
  } else {
    // The scroller shows "a" and what follows it with the glyphs 32 places lower.
    const std::size_t direct = kind == TextKind::Scroll ? std::min<std::size_t>(glyphCount, 65)
                                                        : std::min<std::size_t>(glyphCount, 66);
    const char last = static_cast<char>(31 + direct);
    message += std::string(" (it has the space and the characters \"!\" to \"") + last + "\"";
    message += kind == TextKind::Scroll ? "; small letters show as highlighted capitals)"
                                        : ", capitals only)";
  }
  throw packer::PackError(where, message);
}

}  // namespace intropack
