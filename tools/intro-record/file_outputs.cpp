#include "file_outputs.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace record {

void RawOutput::refresh(const platform::Refresh& refresh) {
  std::FILE* f = file_.file();
  const std::uint8_t mode = refresh.mode;
  const bool ok =
      std::fwrite(&mode, 1, 1, f) == 1 &&
      std::fwrite(refresh.pixels.data(), 1, refresh.pixels.size(), f) == refresh.pixels.size() &&
      std::fwrite(refresh.palette.data(), 1, refresh.palette.size(), f) == refresh.palette.size();
  if (!ok) throw OutputFailure{systemError(file_.path())};
}

void RawOutput::finish(std::uint64_t /*refreshes*/) {
  std::string error;
  if (!file_.close(error)) throw OutputFailure{error};
}

void RawOutput::commit() {
  std::string error;
  if (!file_.commit(error)) throw OutputFailure{error};
}

bool PngDirOutput::open(const std::string& dir, std::optional<RefreshSelection> select,
                        const PngLook& look, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  dir_ = dir;
  select_ = std::move(select);
  look_ = look;
  return true;
}

std::string PngDirOutput::fileName(std::uint64_t refresh) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(refresh));
  return name;
}

void PngDirOutput::refresh(const platform::Refresh& refresh) {
  if (select_ && !select_->contains(refresh.number)) return;
  const std::string path = (std::filesystem::path(dir_) / fileName(refresh.number)).string();
  PendingFile file;
  std::string error;
  if (!file.open(path, error) || !writeRefreshPng(file.file(), path, refresh, look_, error) ||
      !file.commit(error)) {
    throw OutputFailure{error};
  }
}

bool ScreenshotOutput::open(const Screenshot& shot, const PngLook& look, std::string& error) {
  shot_ = shot;
  look_ = look;
  if (!file_.open(shot.path, error)) {
    error = "--screenshot " + error;
    return false;
  }
  return true;
}

void ScreenshotOutput::refresh(const platform::Refresh& refresh) {
  if (refresh.number != shot_.refresh) return;
  std::string error;
  if (!writeRefreshPng(file_.file(), shot_.path, refresh, look_, error)) {
    throw OutputFailure{error};
  }
  written_ = true;
}

void ScreenshotOutput::finish(std::uint64_t refreshes) {
  if (!written_) {
    throw OutputFailure{"--screenshot " + std::to_string(shot_.refresh) + ":" + shot_.path +
                        ": the run ended after " + std::to_string(refreshes) + " refreshes"};
  }
  std::string error;
  if (!file_.close(error)) throw OutputFailure{error};
}

void ScreenshotOutput::commit() {
  std::string error;
  if (!file_.commit(error)) throw OutputFailure{error};
}

}  // namespace record
