#pragma once
// The packer's file access. Every failure is a PackError that names the file.

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace packer {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file (or a device or pipe) for reading; a folder is refused as such.
InputFile openInput(const std::string& path);

std::string readText(const std::string& path);

// Refuses, before any work, an output that can never be written: a folder, an empty name, a
// new file in a folder that does not exist.
void checkOutputTarget(const std::string& path);

// A regular file (or a new one) is written under a unique temporary name beside it and renamed
// when complete, so a failed or interrupted run leaves neither a temporary nor a half-written
// file. Anything else that exists there (a device, a pipe) is written in place, never replaced.
// A symbolic link is written through: the file it leads to is replaced, the link kept.
void writeOutput(const std::string& path, std::string_view text);

struct FolderFile {
  std::string name;
  std::string contents;
};

// Refuses, before any work, a folder output that exists with something in it, or is no folder,
// or whose parent folder does not exist.
void checkFolderTarget(const std::string& path);

// The files are written into a new folder beside the target, which is renamed into place when
// all are complete: either the whole folder appears or nothing does. The target may be an
// empty folder, which is replaced, or a link to one, which is followed.
void writeFolder(const std::string& path, std::span<const FolderFile> files);

}  // namespace packer
