#pragma once
// A file written under a temporary name beside its final one (FILE.part) and renamed when
// complete, so the final name never holds a half-written file.

#include <cstdio>
#include <string>

namespace record {

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~PendingFile();

  static std::string temporaryName(const std::string& path) { return path + ".part"; }

  // Creates the temporary file; false with "path: reason".
  bool open(const std::string& path, std::string& error);
  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporary_; }

  // Flushes and closes the temporary file; false with "path: reason".
  bool close(std::string& error);
  // Gives the closed file its final name.
  bool commit(std::string& error);
  // Closes and removes the temporary file.
  void discard();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

// "path: reason" for the last failed system call.
std::string systemError(const std::string& path);

}  // namespace record
