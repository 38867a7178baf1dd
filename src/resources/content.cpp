#include "resources/content.hpp"

#include "resources/data/messages.hpp"
#include "resources/data/scroll_text.hpp"
#include "resources/resource_block.hpp"

namespace resources {

const Content& builtinContent() {
  // Made once, on first use, and never changed after.
  static const Content content = [] {
    Content c;
    // The intro's name and its makers, as the panel and the scroller give them.
    c.title = "HORIZON";
    c.author = "VYX";
    const std::span<const std::uint8_t> block = builtinResourceBlock();
    c.resourceBlock.assign(block.begin(), block.end());
    c.scrollText.assign(ScrollText.begin(), ScrollText.end());
    c.messageLines.assign(MessageLines.begin(), MessageLines.end());
    c.lineOffsets.assign(MessageLineOffsets.begin(), MessageLineOffsets.end());
    c.messageTable.assign(detail::EntryLines.begin(), detail::EntryLines.end());
    c.ownFont = false;
    return c;
  }();
  return content;
}

}  // namespace resources
