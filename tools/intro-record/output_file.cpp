/*
 * Checks where each recording goes before the run, then writes it so that a failed run leaves
 * older files as they were. An output path is followed through its links to a target. A regular or
 * new file is written under a temporary name in the target's folder, and stage() hands that name
 * to a Commit; pipes, devices, sockets and descriptors are written in place and have nothing to
 * commit. For a file the order is constructor, createTemporary() or openInPlace(), write(),
 * finish(), stage(); a folder goes through open(), add() and stage(). Whatever was not staged is
 * deleted by the destructors.
 */
#include "output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "descriptor_io.hpp"
#include "echo/printable.hpp"
#include "failure.hpp"
#include "signal_watch.hpp"

namespace record {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t BufferSize = 1 << 16;
constexpr int MaxLinks = 40;

// The permissions a new file gets: what the user's umask lets through.
mode_t newFileMode() {
  // umask has no call that only reads it, so it is set to 0 and put back at once. A umask of 022
  // gives 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// N for /dev/fd/N, /proc/self/fd/N and /proc/<this process>/fd/N: names of an open descriptor
// that only make sense in place.
std::optional<int> descriptorName(const std::string& path) {
  // "/dev/fd/1" gives 1. A bare prefix is passed over, and "/dev/fd/1/x" gives nullopt, so
  // resolve() treats both as ordinary paths.
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
        std::string("/proc/thread-self/fd/"), "/proc/" + std::to_string(::getpid()) + "/fd/"}) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = path.substr(prefix.size());
    // Nine digits at most keep the number within an int, so atoi cannot overflow.
    if (number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    return std::atoi(number.c_str());
  }
  return std::nullopt;
}

// The folder a new file would go into must be there and writable.
void checkFolder(const std::string& label, const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT)
      refuse(label + ": the folder " + echo::printable(folder) + " does not exist");
    refuse(label + ": " + echo::printable(folder) + ": " + reason(errno));
  }
  if (!S_ISDIR(st.st_mode)) refuse(label + ": " + echo::printable(folder) + " is not a folder");
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    refuse(label + ": the folder " + echo::printable(folder) +
           " cannot be written: " + reason(errno));
  }
}

// Device and inode together identify a file whatever name leads to it, which is what the alias
// checks compare.
FileId idOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// Identity of the folder that holds `path`, or nullopt where that folder is missing. The alias
// checks treat nullopt as no match.
std::optional<FileId> folderOf(const std::string& path) {
  struct stat st {};
  if (::stat(parentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return idOf(st);
}

// Follows links by hand instead of leaving it to the system, so that the temporary file lands
// beside the real target and a link is not itself replaced. A target that does not exist yet is a
// valid result, with `exists` false. A chain of 40 links still resolves; one more is refused with
// ELOOP.
ResolvedPath resolve(const std::string& label, const std::string& given) {
  ResolvedPath r;
  std::string path = given;
  for (int hops = 0; hops <= MaxLinks; ++hops) {
    // Tested before lstat and again after each link, since these names are links themselves:
    // following one would lose the open descriptor, and a pipe's link text is no usable path.
    if (const std::optional<int> n = descriptorName(path)) {
      struct stat st {};
      if (::fstat(*n, &st) != 0)
        refuse(label + ": descriptor " + std::to_string(*n) + " is not open");
      r.path = path;
      r.descriptor = *n;
      r.exists = true;
      r.mode = st.st_mode;
      r.file = idOf(st);
      return r;
    }
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    // Only ENOENT may mean a file still to be created; anything else, such as a folder that may
    // not be searched, ends here.
    if (!exists && errno != ENOENT) refuse(label + ": " + reason(errno));
    if (!exists || !S_ISLNK(st.st_mode)) {
      r.path = path;
      r.exists = exists;
      r.mode = exists ? st.st_mode : 0;
      r.file = exists ? idOf(st) : FileId{};
      r.folder = folderOf(path);
      r.name = fs::path(path).filename().string();
      return r;
    }
    std::vector<char> link(PATH_MAX);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (n < 0) refuse(label + ": " + reason(errno));
    const std::string target(link.data(), static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder, not the working directory: /a/out.gif
    // linking to b/x.gif becomes /a/b/x.gif.
    path = target.front() == '/' ? target : (fs::path(parentOf(path)) / target).string();
  }
  refuse(label + ": " + reason(ELOOP));
}

// Returns a connected descriptor, or -1 with errno set, as open() does, so that openInPlace()
// reports both the same way.
int connectSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, because the terminating zero needs a byte.
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close() may overwrite errno, and the caller reports the reason connect() gave.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

// "out.gif" has an empty parent path, which stands for the working directory and becomes ".".
std::string parentOf(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Creates a new file in `folder` and returns its descriptor, or -1 with errno set. `created` is
// assigned only on success, so a caller's destructor never unlinks a name that was not made.
int createUnique(const std::string& folder, const std::string& name, std::string& created) {
  // Leaves room for the suffix within the longest name a folder takes.
  std::string stem = name.substr(0, std::min<std::size_t>(name.size(), 200));
  std::string pattern = (fs::path(folder) / (stem + ".XXXXXX.part")).string();
  // 5 is the length of ".part", which follows the six X's that mkostemps replaces.
  const int fd = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
  if (fd >= 0) created = pattern;
  return fd;
}

// Settles everything that can be refused without creating or opening the output. The first
// decision is whether to write in place: "-", a named descriptor or an existing file that is not
// regular. Only the remaining targets need a writable folder, for the temporary file.
OutputFile::OutputFile(std::string option, std::string path, bool standardOutput)
    : option_(std::move(option)), path_(std::move(path)) {
  if (path_.empty()) refuse(option_ + ": the file name is empty");
  if (standardOutput && path_ == "-") {
    target_ = resolve(label(), "/dev/fd/1");
    target_.path = "-";
    inPlace_ = true;
    return;
  }
  target_ = resolve(label(), path_);
  if (target_.exists) {
    if (S_ISDIR(target_.mode)) refuse(label() + ": is a folder; give a file name");
    inPlace_ = target_.descriptor.has_value() || !S_ISREG(target_.mode);
    if (inPlace_) return;
  }
  const std::string& name = target_.name;
  if (name.empty() || name == "." || name == "..") refuse(label() + ": is not a file name");
  checkFolder(label(), parentOf(target_.path));
}

// A temporary name still held here was never staged, so the file is removed. stage() clears the
// name once the commit has it.
OutputFile::~OutputFile() {
  fd_.reset();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string OutputFile::label() const {
  return option_ + " " + echo::printable(path_);
}

// True also when another name leads to the pipe or device behind descriptor 1. A regular file
// counts only when named through the descriptor, since otherwise it is replaced rather than
// written through standard output.
bool OutputFile::isStandardOutput() const {
  struct stat out {};
  return target_.descriptor == 1 || (target_.exists && ::fstat(STDOUT_FILENO, &out) == 0 &&
                                     idOf(out) == target_.file && !S_ISREG(target_.mode));
}

// Existing files are compared by identity, so two hard links to one file match.
bool OutputFile::sameFileAs(const OutputFile& other) const {
  const ResolvedPath& a = target_;
  const ResolvedPath& b = other.target_;
  if (a.exists && b.exists && a.file == b.file) return true;
  // Files still to come are one where they would have one name in one folder.
  if (!a.folder || !b.folder || *a.folder != *b.folder) return false;
  // A name and the same name with ".part" count as one too: "a.gif" clashes with "a.gif.part".
  return a.name == b.name || a.name + ".part" == b.name || b.name + ".part" == a.name;
}

// Opens a target that gets no temporary file. `nonblocking` is only a request: it takes effect
// where the open description is this object's own and the target can make a writer wait.
void OutputFile::openInPlace(bool nonblocking) {
  int fd = -1;
  // A write that may wait for a reader (a pipe, a socket, a device) waits in poll beside the
  // signal watch, so that the run still stops on a signal when the reader stalls; a regular
  // file never waits that way.
  const bool mayWait = !S_ISREG(target_.mode) && !S_ISBLK(target_.mode);
  if (target_.descriptor) {
    // F_GETFL fails on a closed descriptor and otherwise tells the access mode, so a read-only
    // descriptor is refused here rather than at the first write.
    const int mode = ::fcntl(*target_.descriptor, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
      refuse(label() + ": descriptor " + std::to_string(*target_.descriptor) +
             " is not open for writing");
    }
    // A pipe or device reopened gets a description of its own, which may then be made
    // nonblocking without touching the one the shell shares. A socket cannot be reopened: its
    // sends do not wait instead. A regular file keeps the shell's offset.
    if (S_ISFIFO(target_.mode) || S_ISCHR(target_.mode)) {
      fd = ::open(("/proc/self/fd/" + std::to_string(*target_.descriptor)).c_str(),
                  O_WRONLY | O_CLOEXEC | O_NOCTTY);
      nonblocking_ = fd >= 0;
    }
    // Reached for sockets, regular files and a pipe or device that would not reopen. The duplicate
    // shares its flags with the original, so nonblocking_ stays false. Asking for 3 or above keeps
    // it off the standard descriptors.
    if (fd < 0) {
      fd = ::fcntl(*target_.descriptor, F_DUPFD_CLOEXEC, 3);
      sharedSocket_ = S_ISSOCK(target_.mode);
    }
  } else if (S_ISSOCK(target_.mode)) {
    fd = connectSocket(target_.path);
    nonblocking_ = true;
  } else {
    // Neither O_CREAT nor O_TRUNC: the target was found to exist, and it is written as it stands.
    fd = ::open(target_.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    nonblocking_ = mayWait;
  }
  if (fd < 0) refuse(label() + ": " + reason(errno));
  fd_.reset(fd);
  // Pictures and records are bytes that would only garble a terminal.
  if (::isatty(fd) == 1) {
    refuse(label() + ": is a terminal; redirect it to a file or a pipe");
  }
  nonblocking_ = nonblocking_ && nonblocking;
  if (nonblocking_) {
    const int flags = ::fcntl(fd, F_GETFL);
    nonblocking_ = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  }
}

// Stores the signal watch even for an in-place target, because writeOut() uses it for both kinds.
void OutputFile::createTemporary(SignalWatch* signals) {
  signals_ = signals;
  if (inPlace_) return;
  const int fd =
      createUnique(parentOf(target_.path), fs::path(target_.path).filename().string(), temporary_);
  if (fd < 0) refuse(label() + ": cannot create a file beside it: " + reason(errno));
  fd_.reset(fd);
  // A replaced file keeps its permissions; a new one gets the usual ones.
  ::fchmod(fd, target_.exists ? (target_.mode & 07777) : newFileMode());
}

void OutputFile::writeFailed(int error) const {
  fail(label() + ": " + reason(error));
}

// Gathers small writes up to 65536 bytes. With 60000 buffered, 5536 more still fit; 10000 more
// flush first and then start a new buffer. A piece of 65536 or more goes straight out, after the
// flush so that the order of bytes holds.
void OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (buffer_.size() + bytes.size() > BufferSize) flush();
  if (bytes.size() >= BufferSize) {
    writeOut(bytes);
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void OutputFile::flush() {
  if (buffer_.empty()) return;
  writeOut(buffer_);
  buffer_.clear();
}

// A duplicated socket shares its flags with the shell's and cannot be made nonblocking, so it goes
// through sendAll, which needs the watch. Both calls return 0 or an errno value.
void OutputFile::writeOut(std::span<const std::uint8_t> bytes) {
  const int error = sharedSocket_ && signals_ != nullptr
                        ? sendAll(fd_.get(), bytes.data(), bytes.size(), signals_)
                        : writeAll(fd_.get(), bytes.data(), bytes.size(), signals_);
  if (error != 0) writeFailed(error);
}

// Must come before stage(): until then the last bytes may still sit in the buffer. Without an open
// descriptor there is nothing to complete.
void OutputFile::finish() {
  if (!fd_) return;
  flush();
  // A file that replaces an older one reaches the disk before the rename, so that a crash can
  // never leave an empty file where a good one was; a new file risks nothing older.
  if (!inPlace_ && target_.exists && ::fdatasync(fd_.get()) != 0) writeFailed(errno);
  // Linux has already released the descriptor when close() reports EINTR, so that is not counted
  // as a failure.
  if (fd_.close() != 0 && errno != EINTR) writeFailed(errno);
}

// Passes the temporary file to the commit. Clearing the name gives up ownership, so the destructor
// no longer deletes it.
void OutputFile::stage(Commit& commit) {
  if (inPlace_ || temporary_.empty()) return;
  commit.add(temporary_, target_.path, label());
  temporary_.clear();
}

// Checks the folder without creating it; open() does that later. An existing folder is remembered
// by id_, one still to be made by parent_ and name_, and holds() and isAt() each rely on one of
// the two.
OutputFolder::OutputFolder(std::string option, std::string path, bool mustBeEmpty)
    : option_(std::move(option)), path_(std::move(path)) {
  const std::string label = option_ + " " + echo::printable(path_);
  if (path_.empty()) refuse(option_ + ": the folder name is empty");
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) refuse(label + ": is not a folder");
    if (::access(path_.c_str(), W_OK | X_OK) != 0) {
      refuse(label + ": the folder cannot be written: " + reason(errno));
    }
    id_ = idOf(st);
    if (mustBeEmpty) {
      std::error_code ec;
      // The first entry found is enough to refuse. A folder that cannot be listed gives no entries
      // but sets ec, so the test after the loop keeps it from passing as empty.
      for (const fs::directory_entry& entry : fs::directory_iterator(path_, ec)) {
        refuse(label + ": the folder already holds files (" +
               echo::printable(entry.path().filename().string()) + "); give a new or empty folder");
      }
      if (ec) refuse(label + ": " + ec.message());
    }
    return;
  }
  if (errno != ENOENT) refuse(label + ": " + reason(errno));
  // stat() follows links and lstat() does not, so a name only lstat() finds is a dangling link, on
  // which mkdir would fail later.
  if (::lstat(path_.c_str(), &st) == 0) refuse(label + ": is a link to nothing");
  std::string trimmed = path_;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // Without the trimming, "shots/" would give "shots" as its own parent and an empty name.
  checkFolder(label, parentOf(trimmed));
  parent_ = folderOf(trimmed);
  name_ = fs::path(trimmed).filename().string();
}

// Files go before the folder, since rmdir removes only an empty one. Files that stage() handed
// over are no longer in pending_.
OutputFolder::~OutputFolder() {
  for (const Pending& file : pending_) ::unlink(file.temporary.c_str());
  // Only an empty folder goes: one whose run was undone.
  if (made_) ::rmdir(path_.c_str());
}

std::string OutputFolder::label(const std::string& name) const {
  return option_ + " " + echo::printable((fs::path(path_) / name).string());
}

// Finds, before the run, names that a finished picture could not replace. A folder still to be
// made has no id_ and so nothing in the way. lstat() makes a link count as itself, so it is
// refused as not regular.
void OutputFolder::refuseUnreplaceable(std::span<const std::string_view> names) const {
  if (!id_) return;
  for (const std::string_view name : names) {
    const std::string file = (fs::path(path_) / name).string();
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      refuse(label(std::string(name)) + ": " + reason(errno));
    }
    if (S_ISDIR(st.st_mode)) refuse(label(std::string(name)) + ": is a folder");
    if (!S_ISREG(st.st_mode)) refuse(label(std::string(name)) + ": is not a regular file");
  }
}

// Compares folder identities, so a file reached by another spelling of the folder's path is found
// as well.
bool OutputFolder::holds(const OutputFile& file) const {
  return id_ && file.target().folder == id_;
}

// Catches a file output that would take the very name at which the folder is still to be made.
bool OutputFolder::isAt(const OutputFile& file) const {
  return parent_ && file.target().folder == parent_ && file.target().name == name_;
}

// made_ is set only when mkdir ran here, so the destructor leaves a folder that was already there.
void OutputFolder::open() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) return;
  if (::mkdir(path_.c_str(), 0777) != 0) {
    refuse(option_ + " " + echo::printable(path_) + ": " + reason(errno));
  }
  made_ = true;
}

// Writes one picture completely under a temporary name and closes it before adding it to pending_.
// A failed picture is deleted on the spot, so pending_ holds only complete files.
void OutputFolder::add(const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string fileLabel = label(name);
  std::string temporary;
  UniqueFd fd(createUnique(path_, name, temporary));
  if (!fd) fail(fileLabel + ": " + reason(errno));
  ::fchmod(fd.get(), newFileMode());
  const std::string final = (fs::path(path_) / name).string();
  int error = writeAll(fd.get(), bytes.data(), bytes.size(), nullptr);
  // As for a single file: only one that replaces an older file is brought to the disk first.
  if (error == 0 && ::access(final.c_str(), F_OK) == 0 && ::fdatasync(fd.get()) != 0) error = errno;
  if (error == 0 && fd.close() != 0) error = errno;
  if (error != 0) {
    fd.reset();
    ::unlink(temporary.c_str());
    fail(fileLabel + ": " + reason(error));
  }
  pending_.push_back({temporary, final, fileLabel});
}

// From here the commit owns the files; emptying pending_ keeps the destructor from deleting them.
void OutputFolder::stage(Commit& commit) {
  for (const Pending& file : pending_) commit.add(file.temporary, file.final, file.label);
  pending_.clear();
}

// Compares each pair of files once, the later one being named as at fault, and then each file with
// the folder, if there is one. Two outputs on one target would overwrite each other.
void refuseAliases(const std::vector<const OutputFile*>& files, const OutputFolder* folder) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (files[i]->sameFileAs(*files[j])) {
        refuse(files[i]->label() + ": names the same file as " + files[j]->label());
      }
    }
    if (folder != nullptr && folder->holds(*files[i])) {
      refuse(files[i]->label() + ": is inside the " + folder->option() + " folder " +
             echo::printable(folder->path()));
    }
    if (folder != nullptr && folder->isAt(*files[i])) {
      refuse(files[i]->label() + ": is the " + folder->option() + " folder " +
             echo::printable(folder->path()));
    }
  }
}

}  // namespace record
