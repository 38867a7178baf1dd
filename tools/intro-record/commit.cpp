/*
 * Moves a set of finished files to their target names by renaming, with a way back until seal().
 * The calls go add() for each file, apply(), sync() if the names must reach the disk, then seal().
 * An entry's state records how its file got into place, and that decides how putBack() reverses
 * it. Files are recognised by device and inode, which a rename keeps, so each undo or removal
 * first checks that a name still holds the expected file.
 */
#include "commit.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "failure.hpp"
#include "output_file.hpp"
#include "unique_fd.hpp"

namespace record {
namespace {

// The file system cannot rename that way; the other way may do.
bool unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

Commit::~Commit() {
  // The undo comes first: it moves placed files back to their temporary names, where the loop then
  // removes them.
  if (!sealed_) undo();
  for (const Entry& entry : entries_) {
    if (entry.state == State::Waiting && holds(entry.temporary, entry.ours)) {
      ::unlink(entry.temporary.c_str());
    }
  }
}

bool Commit::holds(const std::string& path, const FileId& file) {
  // lstat looks at a symbolic link itself, not at what it points to.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == file;
}

void Commit::add(const std::string& temporary, const std::string& target,
                 const std::string& label) {
  Entry entry{temporary, target, label, {}, State::Waiting, {}, {}};
  struct stat st {};
  if (::lstat(temporary.c_str(), &st) == 0) entry.ours = {st.st_dev, st.st_ino};
  entries_.push_back(std::move(entry));
}

int Commit::place(Entry& entry) {
  if (method_ == Method::Exchange) {
    // RENAME_NOREPLACE makes the check for an existing target and the move one step; EEXIST sends
    // the entry on to replace().
    if (::renameat2(AT_FDCWD, entry.temporary.c_str(), AT_FDCWD, entry.target.c_str(),
                    RENAME_NOREPLACE) == 0) {
      entry.state = State::Placed;
      return 0;
    }
    if (errno == EEXIST) return replace(entry);
    if (!unsupported(errno)) return errno;
  }
  struct stat st {};
  if (::lstat(entry.target.c_str(), &st) == 0) return replace(entry);
  if (errno != ENOENT) return errno;
  if (::rename(entry.temporary.c_str(), entry.target.c_str()) != 0) return errno;
  entry.state = State::Placed;
  return 0;
}

int Commit::replace(Entry& entry) {
  struct stat st {};
  if (::lstat(entry.target.c_str(), &st) != 0) return errno;
  // A folder is nothing a run replaces: it would be moved away whole.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  entry.replaced = {st.st_dev, st.st_ino};
  if (method_ == Method::Exchange) {
    if (::renameat2(AT_FDCWD, entry.temporary.c_str(), AT_FDCWD, entry.target.c_str(),
                    RENAME_EXCHANGE) == 0) {
      // After the exchange the old file sits under the temporary name.
      entry.kept = entry.temporary;
      entry.state = State::Replaced;
      return 0;
    }
    if (!unsupported(errno)) return errno;
  }
  // The old file replaces a placeholder of a unique name, and the run's file follows it; the
  // target is missing in between.
  std::string aside;
  // Created in the target's own folder, so that the renames stay within one file system.
  const UniqueFd placeholder(createUnique(
      parentOf(entry.target), std::filesystem::path(entry.target).filename().string(), aside));
  if (!placeholder) return errno;
  if (::rename(entry.target.c_str(), aside.c_str()) != 0) {
    // Saved first, because the clean-up call may overwrite errno.
    const int error = errno;
    ::unlink(aside.c_str());
    return error;
  }
  if (::rename(entry.temporary.c_str(), entry.target.c_str()) != 0) {
    const int error = errno;
    ::rename(aside.c_str(), entry.target.c_str());
    return error;
  }
  entry.kept = aside;
  entry.state = State::Replaced;
  return 0;
}

void Commit::apply() {
  for (Entry& entry : entries_) {
    // The entry that failed is still Waiting, so undo() passes over it and reverses those before
    // it.
    if (const int error = place(entry)) {
      undo();
      fail(entry.label + ": " + reason(error));
    }
  }
}

void Commit::sync() const {
  // A set, so that a folder with several targets is synced once.
  std::set<std::string> folders;
  for (const Entry& entry : entries_) folders.insert(parentOf(entry.target));
  for (const std::string& folder : folders) {
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
  }
}

void Commit::putBack(Entry& entry) noexcept {
  if (entry.state == State::Waiting) return;
  const State state = entry.state;
  // Back to Waiting, so a second undo does nothing and the destructor removes the file if it is
  // under its temporary name again.
  entry.state = State::Waiting;
  // Someone else's file has taken the target name since; it stays.
  if (!holds(entry.target, entry.ours)) return;
  if (state == State::Placed) {
    ::rename(entry.target.c_str(), entry.temporary.c_str());
  } else if (holds(entry.kept, entry.replaced)) {
    // The old file takes its name back, and the run's file, which it replaces, is gone.
    ::rename(entry.kept.c_str(), entry.target.c_str());
  }
}

void Commit::undo() noexcept {
  // Last in, first out: if two entries share a target, the second one keeps the first one's file
  // and must give it back before the first can be undone.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) putBack(*entry);
}

void Commit::seal() noexcept {
  for (const Entry& entry : entries_) {
    if (entry.state == State::Replaced && holds(entry.kept, entry.replaced)) {
      ::unlink(entry.kept.c_str());
    }
  }
  // From here the destructor no longer undoes anything, though it still removes temporary files
  // left Waiting.
  sealed_ = true;
}

}  // namespace record
