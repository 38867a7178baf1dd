#pragma once
// What the intro shows that an intro pack may replace: the resource block (font and logo), the
// scroll text and the message lines with their table. The built-in content is the default; the
// frame reads a Content in place and never changes it. A Content from outside reaches the frame
// only through the pack reader (intro_pack.hpp), which checks every property the drawing code
// relies on, so that code keeps its plain, unchecked loops.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace resources {

struct Content {
  // UTF-8, no control characters; empty for none. Shown in the window's title and the page.
  std::string title;
  std::string author;
  // The `ResourceBlock`: the font, always FontBytes long, followed by the logo picture.
  std::vector<std::uint8_t> resourceBlock;
  // `ScrollText`, its terminating 0 included.
  std::vector<std::uint8_t> scrollText;
  // The `MessageLine`s one after another, each its x, its text bytes and a terminating 0.
  std::vector<std::uint8_t> messageLines;
  // Where each line's x is in messageLines.
  std::vector<std::uint32_t> lineOffsets;
  // The `MessageTable`: the line each entry shows, 1 to 255 entries, shown in turn.
  std::vector<std::uint8_t> messageTable;
  // Whether the font is a pack's own rather than the built-in one.
  bool ownFont = false;

  // The first byte (x) of the line that table entry `entry` shows.
  const std::uint8_t* messageLine(std::size_t entry) const {
    return messageLines.data() + lineOffsets[messageTable[entry]];
  }
  std::uint8_t messageEntryCount() const { return static_cast<std::uint8_t>(messageTable.size()); }

  bool operator==(const Content&) const = default;
};

// The content built into the program; alive for the whole run.
const Content& builtinContent();

}  // namespace resources
