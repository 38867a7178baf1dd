// intro-pack: makes an intro pack from a folder of plain files, gives a pack's folder back,
// writes the built-in content as such a folder, and checks a pack.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.hpp"
#include "intro_version.hpp"
#include "logo_source.hpp"
#include "pack_folder.hpp"
#include "pack_maker.hpp"
#include "packer.hpp"
#include "resources/intro_pack.hpp"
#include "resources/resource_block.hpp"
#include "source_text.hpp"

namespace {

// Refused before anything is written: a usage error or a fault in what was given.
constexpr int RefusedExit = 2;
// Writing the output failed; nothing of it is left.
constexpr int FailedExit = 1;

// Printed by --help on standard output, and added to the refusal when no argument is given.
constexpr std::string_view Usage =
    "usage: intro-pack DIR -o FILE        make an intro pack from the files in DIR\n"
    "       intro-pack --unpack FILE DIR  write a pack's files into the new folder DIR\n"
    "       intro-pack --builtin DIR      write the built-in intro's files into the new folder "
    "DIR\n"
    "       intro-pack --check FILE       check a pack and change nothing\n"
    "       intro-pack --help | --version\n"
    "\n"
    "DIR holds pack.txt (title: and author:), scroll.txt, messages.txt, logo.png and, for a\n"
    "font of the pack's own, font.txt; intro-pack(1) tells what each holds.\n"
    "\n"
    "  -o, --output FILE  the pack to write (\"-\": standard output)\n"
    "  --unpack FILE DIR  DIR must not exist, or be an empty folder\n"
    "  --builtin DIR      packing DIR gives a pack that plays as the intro with no pack\n"
    "  --check FILE       exit 0 for a pack the intro opens, 2 with the first fault\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "Exit status: 0 done, 2 refused (nothing written), 1 the output could not be written.\n";

// Carries a refusal up to main, which prints it and returns RefusedExit. It is not a
// std::exception, so main needs a handler for it alone, and the handlers around the output writes
// let it pass.
struct Refused {
  std::string message;
};

[[noreturn]] void refuse(const std::string& message) {
  throw Refused{message};
}

// Standard output may be closed or full: that is a failure too.
bool writeStandard(int fd, std::string_view text) {
  while (!text.empty()) {
    // write may take only part of the text, so what it took is cut off the front and the rest goes
    // round again. An interruption by a signal is retried; a result of 0 counts as failure, or the
    // loop could spin for ever.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The colours a content's logo uses, its background apart.
std::size_t logoColours(const resources::Content& c) {
  // The span starts at the picture's header because logoColours counts its offsets from there.
  return intropack::logoColours(std::span(c.resourceBlock).subspan(resources::PictureOffset));
}

std::vector<std::uint8_t> readPack(const std::string& path) {
  const packer::InputFile file = packer::openInput(path);
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 65536> chunk{};
  std::size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    // Checked after each chunk, so an endless input is refused at most one chunk past the limit.
    if (bytes.size() > resources::MaxPackBytes) {
      refuse(path + ": more than " + std::to_string(resources::MaxPackBytes) +
             " bytes, the most a pack has");
    }
  }
  // fread returns 0 both at the end and on an error; without this test a half-read pack would go
  // on to the reader as if it were whole.
  if (std::ferror(file.get())) refuse(path + ": cannot be read: " + std::strerror(errno));
  return bytes;
}

resources::Content openPack(const std::string& path) {
  resources::PackReading reading = resources::readIntroPack(readPack(path));
  if (!reading.content) refuse(path + ": " + reading.fault.describe());
  return std::move(*reading.content);
}

void printNotes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) std::cerr << "intro-pack: note: " << note << '\n';
}

int writeFolder(const std::string& dir, const resources::Content& content, int summaryFd) {
  std::vector<std::string> notes;
  // Stands outside the try block: an exception from here reaches main and exits with 2, while a
  // PackError from the write below is a failed output and gives 1.
  const std::vector<packer::FolderFile> files = intropack::folderFiles(content, notes);
  try {
    packer::writeFolder(dir, files);
  } catch (const packer::PackError& e) {
    std::cerr << "intro-pack: " << e.what() << '\n';
    return FailedExit;
  }
  printNotes(notes);
  std::string names;
  for (const packer::FolderFile& f : files) names += (names.empty() ? "" : ", ") + f.name;
  return writeStandard(summaryFd, "wrote " + dir + ": " + names + "\n") ? 0 : FailedExit;
}

// Returns 0 or FailedExit; refusals leave as exceptions. A command is known only as the first
// argument, and its number of arguments is checked before anything is opened. Otherwise the
// arguments are read as a folder to pack and an output.
int run(const std::vector<std::string>& args) {
  if (args.empty())
    refuse(std::string("give a folder to pack, or one of the commands\n") + std::string(Usage));
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    if (args.size() != 1) refuse(first + " takes nothing more");
    return writeStandard(STDOUT_FILENO, Usage) ? 0 : FailedExit;
  }
  if (first == "--version") {
    if (args.size() != 1) refuse(first + " takes nothing more");
    return writeStandard(STDOUT_FILENO, "intro-pack " + std::string(intro_version::Version) + "\n")
               ? 0
               : FailedExit;
  }
  if (first == "--check") {
    if (args.size() != 2) refuse("--check takes one pack: intro-pack --check FILE");
    const resources::Content content = openPack(args[1]);
    return writeStandard(STDOUT_FILENO,
                         args[1] + ": a valid intro pack, " +
                             intropack::describeContent(content, logoColours(content)) + "\n")
               ? 0
               : FailedExit;
  }
  if (first == "--unpack") {
    if (args.size() != 3)
      refuse("--unpack takes a pack and a folder: intro-pack --unpack FILE DIR");
    // The target is checked before the pack is read, and the pack is read in full before
    // writeFolder starts, so a fault in either is refused before any file is written.
    packer::checkFolderTarget(args[2]);
    return writeFolder(args[2], openPack(args[1]), STDOUT_FILENO);
  }
  if (first == "--builtin") {
    if (args.size() != 2) refuse("--builtin takes a folder: intro-pack --builtin DIR");
    packer::checkFolderTarget(args[1]);
    return writeFolder(args[1], resources::builtinContent(), STDOUT_FILENO);
  }

  std::optional<std::string> folder;
  std::optional<std::string> output;
  bool options = true;
  // The folder and the output may come in either order. After "--" a name may begin with a dash,
  // and a lone "-" is no option, so it counts as the folder.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-o" || arg == "--output")) {
      if (i + 1 == args.size()) refuse(arg + " needs the pack's file name");
      if (output) refuse(arg + ": one output only");
      // Takes the next argument whatever it looks like, which lets "-o -" name standard output;
      // the check above keeps the index in range.
      output = args[++i];
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      refuse("unknown option " + packer::quoted(arg) + "; see intro-pack --help");
    } else if (folder) {
      refuse("one folder only: " + packer::quoted(*folder) + " and " + packer::quoted(arg));
    } else {
      folder = arg;
    }
  }
  if (!folder) refuse("give the folder to pack: intro-pack DIR -o FILE");
  if (!output) refuse("give the pack to write: intro-pack " + *folder + " -o FILE");
  const bool toStandardOutput = *output == "-";
  if (toStandardOutput) {
    if (::isatty(STDOUT_FILENO) == 1) {
      refuse("standard output is a terminal; write the pack to a file with -o FILE");
    }
  } else {
    // Asked before the content is made: a PackError from here is a refusal and exits with 2,
    // whereas one from writeOutput below gives 1.
    packer::checkOutputTarget(*output);
  }
  if (folder->empty()) refuse("the folder's name is empty");

  // The whole pack is made in memory before any of it is written, so a fault in the folder's files
  // cannot leave half a pack behind.
  const intropack::MadeContent made = intropack::makeContent(*folder);
  const std::vector<std::uint8_t> pack = intropack::packBytes(made.content, *folder);
  // The view borrows pack's bytes, so pack must stay unchanged until the write is done; the
  // explicit length carries zero bytes through.
  const std::string_view bytes(reinterpret_cast<const char*>(pack.data()), pack.size());
  if (toStandardOutput) {
    if (!writeStandard(STDOUT_FILENO, bytes)) {
      std::cerr << "intro-pack: standard output: " << std::strerror(errno) << '\n';
      return FailedExit;
    }
  } else {
    try {
      packer::writeOutput(*output, bytes);
    } catch (const packer::PackError& e) {
      std::cerr << "intro-pack: " << e.what() << '\n';
      return FailedExit;
    }
  }
  printNotes(made.notes);
  const std::string shown = toStandardOutput ? std::string("standard output") : *output;
  // With the pack on standard output the summary goes to standard error, or its text would be
  // mixed into the pack's bytes.
  return writeStandard(toStandardOutput ? STDERR_FILENO : STDOUT_FILENO,
                       "wrote " + shown + ", " + std::to_string(pack.size()) + " bytes: " +
                           intropack::describeContent(made.content, made.logoColours) + "\n")
             ? 0
             : FailedExit;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of standard output that goes is a failed write, not the end of this program.
  ::signal(SIGPIPE, SIG_IGN);
  // What escapes run as one of these exceptions ends at RefusedExit; the write failures it handles
  // come back through its return value instead.
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Refused& r) {
    std::cerr << "intro-pack: " << r.message << '\n';
  } catch (const packer::PackError& e) {
    std::cerr << "intro-pack: " << e.what() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "intro-pack: " << e.what() << '\n';
  }
  return RefusedExit;
}
