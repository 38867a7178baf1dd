#include "scroller/scroller_frame.hpp"

namespace scroller {

void Scroller::scrollerFrame(std::uint8_t /*detailLevel*/) {}

void Scroller::advanceStartIndex() {
  ++scrollState.startIndex;
  if (scrollText_[scrollState.startIndex] == 0) scrollState.startIndex = 0;
}

}  // namespace scroller
