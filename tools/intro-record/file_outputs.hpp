#pragma once
// Raw records and PNGs.

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options.hpp"
#include "output.hpp"
#include "output_file.hpp"
#include "picture/shared_crt_look.hpp"
#include "picture/thread_pool.hpp"
#include "png_writer.hpp"

namespace record {

// One record per refresh: mode, its pixels or text cells, the palette it shows.
class RawOutput final : public Output {
 public:
  explicit RawOutput(OutputFile& file) : file_(file) {}
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;

 private:
  OutputFile& file_;
};

// The digits of a PNG's name in a run of `refreshes` refreshes: six, or as many as its last
// refresh needs, so that the names of a run sort in the order of its refreshes.
std::size_t pngNameDigits(std::uint64_t refreshes);

// A PNG of every selected refresh in a folder, named by refresh number; the pictures are
// encoded on the pool's threads and written in order.
class PngDirOutput final : public Output {
 public:
  // `crt`: the crt look of the PNGs' size, which other outputs may share, when `look` is it.
  PngDirOutput(OutputFolder& folder, std::optional<RefreshSelection> select, const PngLook& look,
               std::shared_ptr<picture::SharedCrtLook> crt, picture::ThreadPool& pool,
               std::size_t digits)
      : folder_(folder),
        select_(std::move(select)),
        encoder_(look, std::move(crt)),
        pool_(pool),
        digits_(digits) {}
  PngDirOutput(const PngDirOutput&) = delete;
  PngDirOutput& operator=(const PngDirOutput&) = delete;
  // A run that fails leaves jobs queued, which use the encoder: they end first.
  ~PngDirOutput() override;
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;

  // "000001.png": the refresh's number in `digits` digits at least.
  static std::string fileName(std::uint64_t refresh, std::size_t digits);

 private:
  struct Queued {
    std::string name;
    std::future<std::vector<std::uint8_t>> png;
  };
  void writeQueued();

  OutputFolder& folder_;
  std::optional<RefreshSelection> select_;
  picture::RefreshPngEncoder encoder_;  // shared by the jobs
  picture::ThreadPool& pool_;
  std::size_t digits_;
  std::deque<Queued> queue_;
};

// One refresh to one PNG.
class ScreenshotOutput final : public Output {
 public:
  ScreenshotOutput(OutputFile& file, std::uint64_t refresh, const PngLook& look,
                   std::shared_ptr<picture::SharedCrtLook> crt)
      : file_(file), refresh_(refresh), encoder_(look, std::move(crt)) {}
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;

 private:
  OutputFile& file_;
  std::uint64_t refresh_;
  picture::RefreshPngEncoder encoder_;
  bool written_ = false;
};

}  // namespace record
