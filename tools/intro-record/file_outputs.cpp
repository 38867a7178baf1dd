/*
 * Turns the refreshes of a run into raw records, a folder of PNGs or a single PNG. Each refresh()
 * takes one refresh, and finish() completes the output or fails if the run never reached what was
 * asked for. PngDirOutput encodes on the pool's threads, while queue_ holds the results in refresh
 * order and the calling thread adds them to the folder from its front.
 */
#include "file_outputs.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "echo/printable.hpp"
#include "failure.hpp"
#include "vga/kept_refresh.hpp"

namespace record {

void RawOutput::refresh(const platform::Refresh& refresh) {
  const std::uint8_t mode = refresh.mode;
  file_.write({&mode, 1});
  file_.write(refresh.pixels);
  file_.write(refresh.palette);
}

void RawOutput::finish(std::uint64_t /*refreshes*/) {
  file_.finish();
}

std::size_t pngNameDigits(std::uint64_t refreshes) {
  // 999999 refreshes give 6 digits, 1000000 give 7.
  return std::max<std::size_t>(6, std::to_string(refreshes).size());
}

std::string PngDirOutput::fileName(std::uint64_t refresh, std::size_t digits) {
  char name[48];
  std::snprintf(name, sizeof name, "%0*llu.png", static_cast<int>(digits),
                static_cast<unsigned long long>(refresh));
  return name;
}

void PngDirOutput::refresh(const platform::Refresh& refresh) {
  if (select_ && !select_->contains(refresh.number)) return;
  const std::string name = fileName(refresh.number, digits_);
  const std::string label = folder_.label(name);
  // The refresh's bytes are the display's, valid only during this call: the job keeps a copy.
  auto kept = std::make_shared<const vga::KeptRefresh>(refresh);
  // At most 4 * jobs() pictures stay queued after this call, 32 for 8 jobs; beyond that the loop
  // waits for the oldest, which bounds the memory held.
  queue_.push_back({name, pool_.submit([kept, &encoder = encoder_, label] {
                      return encodeRefreshPng(encoder, kept->view(), label);
                    })});
  while (queue_.size() > 4 * pool_.jobs()) writeQueued();
}

PngDirOutput::~PngDirOutput() {
  for (Queued& queued : queue_) {
    // wait() instead of get(): a job's exception must not leave a destructor.
    if (queued.png.valid()) queued.png.wait();
  }
}

void PngDirOutput::writeQueued() {
  Queued next = std::move(queue_.front());
  queue_.pop_front();
  // get() waits for the job and throws here what its encoding threw.
  folder_.add(next.name, next.png.get());
}

void PngDirOutput::finish(std::uint64_t refreshes) {
  while (!queue_.empty()) writeQueued();
  if (folder_.files() == 0) {
    fail("--select: no refresh of the run is selected; the run had " + std::to_string(refreshes) +
         " refreshes");
  }
}

void ScreenshotOutput::refresh(const platform::Refresh& refresh) {
  if (refresh.number != refresh_) return;
  file_.write(encodeRefreshPng(encoder_, refresh, file_.label()));
  written_ = true;
}

void ScreenshotOutput::finish(std::uint64_t refreshes) {
  if (!written_) {
    fail("--screenshot " + std::to_string(refresh_) + ":" + echo::printable(file_.path()) +
         ": the run ended after " + std::to_string(refreshes) + " refreshes");
  }
  file_.finish();
}

}  // namespace record
