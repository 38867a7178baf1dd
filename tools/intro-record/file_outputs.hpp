#pragma once
// Raw records and PNGs.

#include <deque>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "options.hpp"
#include "output.hpp"
#include "output_file.hpp"
#include "png_writer.hpp"
#include "worker_pool.hpp"

namespace record {

// One record per refresh: mode, its pixels or text cells, the palette it shows.
class RawOutput final : public Output {
 public:
  explicit RawOutput(OutputFile& file) : file_(file) {}
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;
  void commit() override { file_.commit(); }

 private:
  OutputFile& file_;
};

// A PNG of every selected refresh in a folder, named by refresh number; the pictures are
// encoded on the pool's threads and written in order.
class PngDirOutput final : public Output {
 public:
  PngDirOutput(OutputFolder& folder, std::optional<RefreshSelection> select, const PngLook& look,
               WorkerPool& pool)
      : folder_(folder), select_(std::move(select)), look_(look), pool_(pool) {}
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;
  void commit() override { folder_.commit(); }

  static std::string fileName(std::uint64_t refresh);

 private:
  struct Queued {
    std::string name;
    std::future<std::vector<std::uint8_t>> png;
  };
  void writeQueued();

  OutputFolder& folder_;
  std::optional<RefreshSelection> select_;
  PngLook look_;
  WorkerPool& pool_;
  std::deque<Queued> queue_;
};

// One refresh to one PNG.
class ScreenshotOutput final : public Output {
 public:
  ScreenshotOutput(OutputFile& file, std::uint64_t refresh, const PngLook& look)
      : file_(file), refresh_(refresh), look_(look) {}
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;
  void commit() override { file_.commit(); }

 private:
  OutputFile& file_;
  std::uint64_t refresh_;
  PngLook look_;
  bool written_ = false;
};

}  // namespace record
