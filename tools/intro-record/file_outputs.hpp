#pragma once
// Raw records and PNGs.

#include <optional>
#include <string>

#include "options.hpp"
#include "output.hpp"
#include "pending_file.hpp"
#include "png_writer.hpp"

namespace record {

// One record per refresh: mode, its pixels or text cells, the palette it shows.
class RawOutput final : public Output {
 public:
  bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;
  void commit() override;

 private:
  PendingFile file_;
};

// A PNG of every selected refresh in a directory, named by refresh number; each file gets its
// name when complete.
class PngDirOutput final : public Output {
 public:
  bool open(const std::string& dir, std::optional<RefreshSelection> select, const PngLook& look,
            std::string& error);
  void refresh(const platform::Refresh& refresh) override;

  static std::string fileName(std::uint64_t refresh);

 private:
  std::string dir_;
  std::optional<RefreshSelection> select_;
  PngLook look_;
};

// One refresh to one PNG.
class ScreenshotOutput final : public Output {
 public:
  bool open(const Screenshot& shot, const PngLook& look, std::string& error);
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;
  void commit() override;

 private:
  Screenshot shot_;
  PngLook look_;
  PendingFile file_;
  bool written_ = false;
};

}  // namespace record
