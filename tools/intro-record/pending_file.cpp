/*
 * Writes a file through stdio under a temporary name and renames it to its final path once
 * complete. Calls run open(), writes to file(), then commit(), which closes first so that buffered
 * write errors surface before the rename. discard(), also run by open() and the destructor, drops
 * whatever was not committed.
 */
#include "pending_file.hpp"

#include <cerrno>
#include <cstring>

namespace record {

std::string systemError(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

PendingFile::~PendingFile() {
  if (!committed_) discard();
}

bool PendingFile::open(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  temporary_ = temporaryName(path);
  committed_ = false;
  // "e": not inherited by the video encoder's process.
  file_ = std::fopen(temporary_.c_str(), "wbe");
  if (file_ == nullptr) {
    error = systemError(path);
    // Forgotten, so that discard() cannot remove a file this object never created.
    temporary_.clear();
    return false;
  }
  return true;
}

bool PendingFile::close(std::string& error) {
  if (file_ == nullptr) return true;
  const bool failed = std::ferror(file_) != 0;
  const int savedErrno = errno;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed || closeFailed) {
    // Saved before fclose(), which may change errno; EIO gives the message a reason when errno was
    // 0.
    if (failed) errno = savedErrno != 0 ? savedErrno : EIO;
    error = systemError(path_);
    return false;
  }
  return true;
}

bool PendingFile::commit(std::string& error) {
  if (!close(error)) return false;
  if (temporary_.empty()) return true;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = systemError(path_);
    return false;
  }
  committed_ = true;
  return true;
}

void PendingFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty() && !committed_) std::remove(temporary_.c_str());
  temporary_.clear();
}

}  // namespace record
