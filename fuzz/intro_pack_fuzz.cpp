// The pack reader on any bytes: it must refuse them with a fault inside the file, or accept
// them as a content that writes back to the same bytes and that the drawing code draws within
// its buffers. Every input is read twice, the second time with its checksum made right, so
// that mutations reach the checks behind it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "panel/message_line.hpp"
#include "panel/message_panel.hpp"
#include "resources/crc32.hpp"
#include "resources/font.hpp"
#include "resources/intro_pack.hpp"
#include "resources/picture.hpp"
#include "scroller/depth_wave.hpp"
#include "scroller/scroller_frame.hpp"

namespace {

struct Buffers {
  platform::VideoMemory video{};
  resources::PanelBuffer background{};
  resources::PanelBuffer text{};
  resources::PanelBuffer compose{};
  scroller::VirtualScreen screen{};
};

// What the intro draws from a content: the logo, every line, eight transitions of the panel
// (each pattern once, and round the table where it is short), and the scroller over the text
// (its first few thousand characters).
void draw(const resources::Content& content) {
  auto b = std::make_unique<Buffers>();
  resources::Font font(content.resourceBlock);
  font.readFontHeader();
  resources::drawLogo(content.resourceBlock, b->video, b->background);

  for (const std::uint32_t offset : content.lineOffsets) {
    std::fill(b->text.begin(), b->text.end(), std::uint8_t{0});
    const std::uint8_t* line = content.messageLines.data() + offset;
    panel::drawMessageLine(font, line + 1, b->text, line[0]);
  }
  panel::MessagePanel messages(font, b->background, b->text, b->compose, b->video, content);
  messages.clearPanelText();
  for (std::size_t transition = 0; transition < 8; ++transition) {
    messages.HoldTimer = 1;
    messages.messagePanelFrame();  // starts a transition
    while (messages.transitionCounter() != 0) messages.messagePanelFrame();
  }

  scroller::DepthWave wave;
  wave.buildDepthRing();
  scroller::Scroller line(font, wave, b->screen, b->video, content.scrollText);
  constexpr std::size_t MaxFrames = 128;
  const std::size_t characters = content.scrollText.size() - 1;
  for (std::size_t frame = 0; frame < MaxFrames && frame * 24 < characters + 24; ++frame) {
    line.scrollerFrame(static_cast<std::uint8_t>(frame % 4));
    for (int k = 0; k < 24; ++k) line.advanceStartIndex();
  }
}

void read(std::span<const std::uint8_t> bytes) {
  const resources::PackReading reading = resources::readIntroPack(bytes);
  if (!reading.content) {
    if (reading.fault.problem.empty() || reading.fault.section.empty() ||
        reading.fault.offset > std::max(bytes.size(), resources::MaxPackBytes)) {
      std::abort();
    }
    return;
  }
  if (resources::checkContent(*reading.content)) std::abort();
  const std::vector<std::uint8_t> written = resources::writeIntroPack(*reading.content);
  if (!std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) std::abort();
  draw(*reading.content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  read(bytes);
  if (size >= 16) {
    std::vector<std::uint8_t> fixed(bytes.begin(), bytes.end());
    const std::uint32_t crc = resources::crc32(std::span(fixed).subspan(16));
    for (int k = 0; k < 4; ++k) fixed[12 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    read(fixed);
  }
  return 0;
}
