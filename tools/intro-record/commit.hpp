#pragma once
// Puts a run's files in place all together or not at all. Each file waits, complete, under a
// temporary name beside its target. apply() moves them into place one after another and keeps
// every file it replaces; if one cannot be put in place, everything is put back. Until seal(),
// undo() (or the commit's end) leaves every target as it was; seal() removes the replaced files
// and cannot be undone. Only the run's own files are ever removed: a name that no longer holds
// the file the commit put or left there is left alone.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace record {

// A file as the system tells files apart, whatever names it has.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

class Commit {
 public:
  // How a file replaces another: by exchanging the two names, so that the target never goes
  // missing, or, where the file system cannot, by moving the old file aside first.
  enum class Method : std::uint8_t { Exchange, MoveAside };

  explicit Commit(Method method = Method::Exchange) : method_(method) {}
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;
  // Undoes what was not sealed and removes the temporary files it still holds.
  ~Commit();

  // Takes over the complete file `temporary`, to become `target`; `label` names the output in
  // messages ("--gif run.gif").
  void add(const std::string& temporary, const std::string& target, const std::string& label);

  // Puts every file in place. Throws Failure (exit 1) naming the target that could not be, with
  // every target as it was.
  void apply();
  // Brings the folders' new names to the disk.
  void sync() const;
  // Takes the run's files away from the targets and puts every replaced file back.
  void undo() noexcept;
  // Removes the replaced files: the run's files stay.
  void seal() noexcept;

 private:
  enum class State : std::uint8_t { Waiting, Placed, Replaced };
  struct Entry {
    std::string temporary;
    std::string target;
    std::string label;
    FileId ours;  // the run's file
    State state = State::Waiting;
    std::string kept;  // Replaced: where the replaced file waits
    FileId replaced;
  };

  // 0, or the errno of the failure with the target as it was.
  int place(Entry& entry);
  int replace(Entry& entry);
  void putBack(Entry& entry) noexcept;
  static bool holds(const std::string& path, const FileId& file);

  Method method_;
  std::vector<Entry> entries_;
  bool sealed_ = false;
};

}  // namespace record
