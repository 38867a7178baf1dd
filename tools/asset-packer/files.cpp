#include "files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "packer.hpp"

namespace packer {
namespace {

[[noreturn]] void systemError(const std::string& path, const std::string& doing = "") {
  throw PackError(path + ": " + doing + std::strerror(errno));
}

[[noreturn]] void folderError(const std::string& path) {
  throw PackError(path + ": is a folder, not a file");
}

// An empty name would otherwise reach the system as "" and come back as a bare
// "No such file or directory" that names nothing.
void refuseEmptyName(const std::string& path, const char* what) {
  if (path.empty()) throw PackError(std::string("the name of the ") + what + " is empty");
}

// The file that a write to `path` lands in once its symbolic links are followed: the
// replacement is made beside that file and renamed onto it, so the link stays a link. A link
// to nothing names the file it would create.
std::string linkTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    std::vector<char> link(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) systemError(path);
    if (static_cast<std::size_t>(n) >= link.size()) {
      errno = ENAMETOOLONG;
      systemError(path);
    }
    const std::string to(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    target =
        to.front() == '/' || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
  }
  errno = ELOOP;
  systemError(path);
}

// The permissions of any new file or folder, as the umask allows them.
mode_t allowedMode(mode_t full) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return full & ~mask;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Holds back the signals that end a run while the temporary file exists; one that arrives
// meanwhile is delivered when the holder goes, after the temporary file is gone.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigemptyset(&held_);
    for (int s : Signals) sigaddset(&held_, s);
    sigprocmask(SIG_BLOCK, &held_, &before_);
  }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  // A held signal is waiting that will end the program once let through.
  bool endingSignalWaits() const {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    for (int s : Signals) {
      struct sigaction action {};
      if (sigismember(&waiting, s) != 1 || sigismember(&before_, s) == 1) continue;
      if (sigaction(s, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) return true;
    }
    return false;
  }

 private:
  static constexpr std::array<int, 4> Signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t held_{};
  sigset_t before_{};
};

// Created exclusively beside the target, so it never takes over an existing file; removed
// unless committed.
class TemporaryFile {
 public:
  // `target` is where the file goes; `shownAs` the name the messages use.
  TemporaryFile(const std::string& target, const std::string& shownAs)
      : target_(target), shownAs_(shownAs), name_(target + ".XXXXXX") {
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) {
      name_.clear();
      systemError(shownAs_);
    }
    // mkstemp makes the file private; the output gets the permissions of any new file.
    if (::fchmod(fd_, allowedMode(0666)) != 0) systemError(shownAs_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  void write(std::string_view text) {
    if (!writeAll(fd_, text)) systemError(shownAs_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) systemError(shownAs_);
  }

  void commit() {
    if (::rename(name_.c_str(), target_.c_str()) != 0) systemError(shownAs_);
    name_.clear();
  }

 private:
  std::string target_;
  std::string shownAs_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace

InputFile openInput(const std::string& path) {
  refuseEmptyName(path, "input file");
  InputFile file(std::fopen(path.c_str(), "rb"));
  if (!file) systemError(path, "cannot be opened: ");
  struct stat status {};
  if (::fstat(::fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) folderError(path);
  return file;
}

std::string readText(const std::string& path) {
  const InputFile file = openInput(path);
  std::string text;
  std::array<char, 65536> chunk{};
  std::size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0)
    text.append(chunk.data(), n);
  if (std::ferror(file.get())) systemError(path, "cannot be read: ");
  return text;
}

namespace {

// The folder that is to hold a new output exists: a missing one is refused before any work.
void checkParentFolder(const std::string& target, const std::string& path) {
  const std::size_t slash = target.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  struct stat status {};
  if (::stat(parent.c_str(), &status) != 0) systemError(path);
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    systemError(path);
  }
}

}  // namespace

void checkOutputTarget(const std::string& path) {
  refuseEmptyName(path, "output file");
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) folderError(path);
    return;
  }
  checkParentFolder(linkTarget(path), path);
}

void writeOutput(const std::string& path, std::string_view text) {
  refuseEmptyName(path, "output file");
  const std::string target = linkTarget(path);
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) folderError(path);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) systemError(path);
    const bool written = writeAll(fd, text);
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = writeErrno;
    if (!written || !closed) systemError(path);
    return;
  }
  const EndingSignalsHeld held;
  TemporaryFile temporary(target, path);
  temporary.write(text);
  if (held.endingSignalWaits()) throw PackError(path + ": interrupted, nothing written");
  temporary.commit();
}

namespace {

bool isEmptyFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

// A folder made exclusively beside the target and filled there; removed with what it holds
// unless committed.
class TemporaryFolder {
 public:
  TemporaryFolder(const std::string& target, const std::string& shownAs)
      : target_(target), shownAs_(shownAs), name_(target + ".XXXXXX") {
    if (::mkdtemp(name_.data()) == nullptr) {
      name_.clear();
      systemError(shownAs_);
    }
    if (::chmod(name_.c_str(), allowedMode(0777)) != 0) systemError(shownAs_);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    if (name_.empty()) return;
    for (const std::string& file : files_) ::unlink((name_ + "/" + file).c_str());
    ::rmdir(name_.c_str());
  }

  void add(const std::string& file, std::string_view text) {
    const std::string shown = shownAs_ + "/" + file;
    const int fd = ::open((name_ + "/" + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          allowedMode(0666));
    if (fd < 0) systemError(shown);
    files_.push_back(file);
    const bool written = writeAll(fd, text);
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = writeErrno;
    if (!written || !closed) systemError(shown);
  }

  // An empty folder of the target's name is replaced; rename refuses any other.
  void commit() {
    if (::rename(name_.c_str(), target_.c_str()) != 0) {
      if (errno == ENOTEMPTY || errno == EEXIST) folderNotEmpty(shownAs_);
      systemError(shownAs_);
    }
    name_.clear();
  }

  [[noreturn]] static void folderNotEmpty(const std::string& path) {
    throw PackError(path + ": exists and is not empty; give a new folder or an empty one");
  }

 private:
  std::string target_;
  std::string shownAs_;
  std::string name_;
  std::vector<std::string> files_;
};

}  // namespace

void checkFolderTarget(const std::string& path) {
  refuseEmptyName(path, "output folder");
  const std::string target = linkTarget(path);
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    checkParentFolder(target, path);
    return;
  }
  if (!S_ISDIR(status.st_mode)) throw PackError(path + ": exists and is not a folder");
  if (!isEmptyFolder(target)) TemporaryFolder::folderNotEmpty(path);
}

void writeFolder(const std::string& path, std::span<const FolderFile> files) {
  checkFolderTarget(path);
  const std::string target = linkTarget(path);
  const EndingSignalsHeld held;
  TemporaryFolder temporary(target, path);
  for (const FolderFile& file : files) temporary.add(file.name, file.contents);
  if (held.endingSignalWaits()) throw PackError(path + ": interrupted, nothing written");
  temporary.commit();
}

}  // namespace packer
