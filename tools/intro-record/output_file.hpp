#pragma once
// Where one output goes, decided before the run: standard output ("-"), a target that is not a
// regular file (a device, a FIFO, a socket, /dev/stdout, /dev/fd/N), written in place and never
// replaced, or a regular file, written under a unique temporary name beside it and renamed over
// it only when the whole run succeeded. A symbolic link stays a link: the file it names gets
// the output.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commit.hpp"
#include "unique_fd.hpp"

namespace record {

class SignalWatch;

// What a path stands for, with links followed, and told apart from other paths by identity
// rather than by its text, which bind mounts, hard links and working folders too deep for any
// path to name all defeat.
struct ResolvedPath {
  std::string path;               // the file itself, after every link
  std::optional<int> descriptor;  // /dev/stdout, /dev/fd/N and the like: descriptor N
  bool exists = false;
  mode_t mode = 0;               // when it exists
  FileId file;                   // when it exists
  std::optional<FileId> folder;  // the folder it is or would be in, unless a descriptor
  std::string name;              // its name in that folder
};

// The folder part of a path: "." for a bare name.
std::string parentOf(const std::string& path);

// A unique file created exclusively in `folder`, named after `name` (NAME.XXXXXX.part); its
// descriptor, or -1 with errno.
int createUnique(const std::string& folder, const std::string& name, std::string& created);

class OutputFolder;

class OutputFile {
 public:
  // Refuses (exit 2, naming the option) an empty name, a folder, a folder that does not exist
  // or cannot be written, and a link that cannot be followed. "-" is standard output where
  // standardOutput allows it.
  OutputFile(std::string option, std::string path, bool standardOutput);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless a commit has taken it over.
  ~OutputFile();

  const std::string& option() const { return option_; }
  const std::string& path() const { return path_; }
  // "--raw run.bin", as messages name the output.
  std::string label() const;
  bool inPlace() const { return inPlace_; }
  bool isStandardOutput() const;

  // The same file as `other`, by any of its names, or as X and X.part.
  bool sameFileAs(const OutputFile& other) const;
  const ResolvedPath& target() const { return target_; }

  // Opens the target in place (a FIFO waits here for its reader). A FIFO is made nonblocking
  // where asked, so that a wait for its reader gives way to signals; not when it is handed to
  // another program. Refuses on failure, and a terminal.
  void openInPlace(bool nonblocking = true);
  // Creates the temporary file exclusively beside the target. Refuses on failure.
  void createTemporary(SignalWatch* signals);
  // The name the temporary file has, for a program that writes it itself.
  const std::string& temporaryPath() const { return temporary_; }
  int fd() const { return fd_.get(); }

  // Buffered writing; throws Failure naming the output and the reason.
  void write(std::span<const std::uint8_t> bytes);
  void flush();
  // Flushes, brings a regular file to the disk and closes it.
  void finish();
  // Hands the complete temporary file to the commit that gives it the target's name.
  void stage(Commit& commit);

 private:
  // Fails naming the output and errno `error`'s reason.
  [[noreturn]] void writeFailed(int error) const;
  void writeOut(std::span<const std::uint8_t> bytes);

  std::string option_;
  std::string path_;
  ResolvedPath target_;
  bool inPlace_ = false;
  bool nonblocking_ = false;
  bool sharedSocket_ = false;  // a descriptor shared with others: sent to without waiting
  SignalWatch* signals_ = nullptr;
  UniqueFd fd_;
  std::string temporary_;  // until it is staged
  std::vector<std::uint8_t> buffer_;
};

// A folder that receives many files (--png, --dump-data): each written under a temporary name
// inside it, all renamed when the run succeeded; a folder made for the run is removed again if
// it did not.
class OutputFolder {
 public:
  // Refuses an empty name, a path that is not a folder, a missing or unwritable parent, and,
  // where mustBeEmpty, a folder that holds anything (naming one entry).
  OutputFolder(std::string option, std::string path, bool mustBeEmpty);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  const std::string& option() const { return option_; }
  const std::string& path() const { return path_; }
  // "--png frames/000001.png", as messages name a file of the folder.
  std::string label(const std::string& name) const;

  // Refuses (exit 2) a file of these names that the folder holds and that is no regular file,
  // which a file of the run could only destroy.
  void refuseUnreplaceable(std::span<const std::string_view> names) const;
  // Holds `file`, or would hold it once made.
  bool holds(const OutputFile& file) const;
  // Is where `file` names, a folder still to be made.
  bool isAt(const OutputFile& file) const;

  // Makes the folder when it is missing. Refuses on failure.
  void open();
  // Writes a complete file under a temporary name. Throws Failure.
  void add(const std::string& name, std::span<const std::uint8_t> bytes);
  std::size_t files() const { return pending_.size(); }
  // Hands every complete file to the commit that gives them their names.
  void stage(Commit& commit);

 private:
  struct Pending {
    std::string temporary;
    std::string final;
    std::string label;
  };

  std::string option_;
  std::string path_;
  std::optional<FileId> id_;      // when it exists
  std::optional<FileId> parent_;  // when it is still to be made: the folder it goes into
  std::string name_;              // and its name there
  bool made_ = false;
  std::vector<Pending> pending_;
};

// Refuses (exit 2) two outputs that name one file, and a file inside the --png folder or where
// it will be.
void refuseAliases(const std::vector<const OutputFile*>& files, const OutputFolder* folder);

}  // namespace record
