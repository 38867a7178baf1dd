// intro-record's outputs under bad targets, faults and signals: what must survive, what must be
// refused before the run, and that nothing is ever left half-written.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "file_outputs.hpp"
#include "run_program.hpp"
#include "video_output.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::Launch;
using testing_support::Outcome;
using testing_support::readFile;
using testing_support::Running;

// The first ten refreshes are text mode: mode byte, 4,000 bytes of cells, 768 of palette.
constexpr std::size_t TenRefreshes = 10 * (1 + 4000 + 768);

// Fixture that gives each test a fresh folder and undoes what the test did to it. A test usually
// sets up its targets, takes entries() as a snapshot, runs the program and compares entries()
// again, so a leftover or a lost file shows as a difference. Mounts and immutable files are noted
// in the members below, because the folder cannot be removed while they last.
class RecordOutputs : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/intro-outputs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Mounts go before the files: a mount point cannot be removed while something is mounted on
    // it, and remove_all would walk through a bind mount into the folder it shows. MNT_DETACH
    // takes the mount out of the tree even if a process still uses it.
    if (mounted_) umount2(path("small").c_str(), MNT_DETACH);
    // Last made, first undone, since a later mount may lie on top of or inside an earlier one.
    for (auto bind = binds_.rbegin(); bind != binds_.rend(); ++bind) {
      umount2(bind->c_str(), MNT_DETACH);
    }
    // Even root cannot unlink an immutable file, so the flags are cleared before remove_all.
    for (const std::string& file : immutable_) setImmutable(file, false);
    fs::remove_all(dir_);
  }

  // Only describes the run and starts nothing. Tests that need another environment, standard
  // output or set of ignored signals change the returned value before they run it.
  Launch launch(const std::vector<std::string>& args) const {
    return Launch{INTRO_RECORD_PATH, args, dir_};
  }
  Outcome record(const std::vector<std::string>& args) const {
    return testing_support::run(launch(args));
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Everything under the folder, but the runner's own two files.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    // The iterator does not follow links to folders, so a link is listed as itself and its target
    // is not entered. The set holds names only: a file whose content changed, or which another
    // kind of file replaced, looks the same here, so tests check those separately.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = fs::relative(e.path(), dir_).string();
      if (name != "stdout.txt" && name != "stderr.txt") names.insert(name);
    }
    return names;
  }
  // Major number 1 holds Linux's memory devices: minor 3 is the null device, minor 7 the full one.
  // False where mknod is not permitted, and callers then leave out the cases that need a device.
  bool makeDevice(const std::string& name, unsigned minor) const {
    return mknod(path(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
  }
  // A 32 KiB file system at "small", which a run fills quickly; false where none can be
  // mounted.
  bool mountSmall(bool readOnly = false) {
    fs::create_directory(path("small"));
    // Kept in the member as well as returned, so that TearDown unmounts it only if the mount
    // succeeded.
    mounted_ =
        mount("tmpfs", path("small").c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=32k") == 0;
    return mounted_;
  }

  // Makes `at` show the folder `from`, both in the test's folder; false where that is not
  // allowed.
  bool bindMount(const std::string& from, const std::string& at) {
    fs::create_directories(path(from));
    fs::create_directories(path(at));
    // Noted for TearDown only after the mount succeeded; a failed one leaves two plain folders,
    // which remove_all deletes.
    if (mount(path(from).c_str(), path(at).c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    binds_.push_back(path(at));
    return true;
  }
  // Sets the file's immutable flag, as chattr +i does; false where that is not allowed.
  bool makeImmutable(const std::string& file) {
    // Noted only once the flag is set, so TearDown clears it on the files that got it here.
    if (!setImmutable(file, true)) return false;
    immutable_.push_back(file);
    return true;
  }
  static bool setImmutable(const std::string& file, bool on) {
    // Read access is enough for the flag calls and is all that is possible on a file already
    // immutable, which refuses to be opened for writing. O_NONBLOCK keeps the open from waiting if
    // the name is a FIFO.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The flags are read first and written back with one bit changed, so the file keeps its other
    // attributes. A file system without such flags fails here, and the function returns false.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
  }

  fs::path dir_;
  bool mounted_ = false;
  // In the order they were mounted; TearDown relies on it to unmount in reverse.
  std::vector<std::string> binds_;
  std::vector<std::string> immutable_;
};

// The same fixture for a table of named cases.
template <typename Case>
class RecordOutputsTable : public RecordOutputs, public testing::WithParamInterface<Case> {};

// Turns the case's own name into the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once per suite, so the name fields in the tables below
// have to keep to that.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Counts line ends, not pieces of text: "a\nb" gives 1 and "a" gives 0. A test that expects 1 for
// standard error therefore also expects the message to end in a newline.
std::size_t countLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Tests ask this to leave out their video cases, so they still run where ffmpeg is not installed.
bool hasFfmpeg() {
  return record::findProgram("ffmpeg").has_value();
}

// A file of /proc whose process may end while it is read: then the read fails (ESRCH), and
// the process counts as gone.
std::string readProcessFile(const fs::path& path) {
  try {
    return readFile(path);
  } catch (const std::ios_base::failure&) {
    // Empty text stands for a process that is gone; alive() finds no parenthesis in it, and a
    // search for the test's folder finds no match.
    return {};
  }
}

// Alive: neither gone nor a zombie that only waits to be reaped.
bool alive(const std::string& pid) {
  const std::string stat = readProcessFile("/proc/" + pid + "/stat");
  // The state letter follows the command name, which stands in parentheses and may itself hold
  // spaces and parentheses, so the last one is searched for. In "12 (a) b) S 1" that is the one
  // after "b", and two characters on stands S.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Owns one descriptor and closes it at the end of the scope, also when an ASSERT or a skip returns
// early. Copying is deleted because two owners would close the same number twice. A negative
// value, as from a failed open, is held but not closed.
struct UniqueFdForTest {
  explicit UniqueFdForTest(int f) : fd(f) {}
  UniqueFdForTest(const UniqueFdForTest&) = delete;
  UniqueFdForTest& operator=(const UniqueFdForTest&) = delete;
  ~UniqueFdForTest() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

// Reads a FIFO to its end on another thread.
std::future<std::string> drain(const std::string& fifo) {
  // The name is captured by copy, since the thread may outlive the caller's string. The result is
  // ready only when the last writer has closed the FIFO.
  return std::async(std::launch::async, [fifo] { return readFile(fifo); });
}

// Runs intro-record with the folder behind `folder` as its working folder, which may be too deep
// for any path to name; standard output and error go to files of `dir`.
Outcome recordIn(int folder, const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> all = {INTRO_RECORD_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must not change or grow from here until
  // execv.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string out = (dir / "stdout.txt").string();
  const std::string err = (dir / "stderr.txt").string();
  // Arguments and paths are complete before the fork, so the child has nothing left to allocate
  // and makes only plain system calls until execv or _exit.
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The folder is entered through its descriptor, which works at any depth. If any step fails
    // the child leaves with 126, and with 127 if the program cannot be started; neither is a code
    // the tests expect, so a broken set-up is not taken for a result.
    if (o < 0 || e < 0 || dup2(o, STDOUT_FILENO) < 0 || dup2(e, STDERR_FILENO) < 0 ||
        fchdir(folder) != 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    // Death by a signal is reported as a shell would: SIGTERM, number 15, gives 143. If the fork
    // or the wait fails, the exit code stays at the default of Outcome.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = readFile(out);
  run.err = readFile(err);
  // Both files go again at once: entriesAt, unlike entries(), does not leave them out, and `dir`
  // may be the very folder the caller compares before and after.
  fs::remove(out);
  fs::remove(err);
  return run;
}

// Names in a folder and, with a slash, in the folders inside it, read through descriptors.
std::set<std::string> entriesAt(int folder, const std::string& prefix = "") {
  std::set<std::string> names;
  // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a duplicate
  // and the caller's `folder` stays open. If the duplicate or the listing fails, the set comes
  // back empty.
  DIR* listing = fdopendir(dup(folder));
  if (listing == nullptr) return names;
  rewinddir(listing);  // the duplicate shares the offset of earlier listings
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.insert(prefix + name);
    // This open succeeds only for a real folder. Files fail on O_DIRECTORY and links on
    // O_NOFOLLOW, so both are listed but not entered, and a link cannot lead the walk out of the
    // folder.
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner >= 0) {
      // The inner names carry the way to them: for a folder p holding x.bin the set gets "p" from
      // this level and "p/x.bin" from the next.
      names.merge(entriesAt(inner, prefix + name + "/"));
      close(inner);
    }
  }
  closedir(listing);
  return names;
}

// Removes everything in a folder, through descriptors.
void emptyAt(int folder) {
  // The names are collected in full before the first removal, so nothing is deleted while a
  // listing is still being read.
  for (const std::string& name : entriesAt(folder)) {
    // entriesAt also returns names from inner folders. Those are left to the recursive call, which
    // lists its own folder anew; here only the direct entries count.
    if (name.find('/') != std::string::npos) continue;
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner >= 0) {
      // A folder has to be empty before unlinkat with AT_REMOVEDIR can take it, so its content
      // goes first.
      emptyAt(inner);
      close(inner);
      unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(folder, name.c_str(), 0);
    }
  }
}

// A folder deeper than PATH_MAX below `base`, made and reached one step at a time, as no path
// can name it; removed again with all it holds.
class DeepFolder {
 public:
  explicit DeepFolder(const std::string& base) {
    int at = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // With names of 200 characters and a PATH_MAX of 4096 the loop runs for depths 0 to 20, as 20
    // * 200 = 4000 still fits and 21 * 200 = 4200 does not. That makes 21 nested folders whose
    // names alone, without the slashes, exceed PATH_MAX.
    for (std::size_t depth = 0; at >= 0 && depth * Step.size() <= PATH_MAX; ++depth) {
      // Holds the parent of each step, opened before the step is made inside it. These descriptors
      // are the only way back up for the destructor. If a step fails, `at` turns negative, the
      // loop ends and what was made so far is still removed.
      levels_.push_back(at);
      mkdirat(at, Step.c_str(), 0755);
      at = openat(at, Step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    fd_ = at;
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;
  ~DeepFolder() {
    if (fd_ >= 0) {
      // Only the innermost folder is handed to tests, so only it can hold files; the ones above
      // contain just the next step.
      emptyAt(fd_);
      close(fd_);
    }
    // From the innermost parent outwards, because each folder becomes empty only when the step
    // inside it is gone.
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
      unlinkat(*level, Step.c_str(), AT_REMOVEDIR);
      close(*level);
    }
  }
  // Negative if the folder could not be made. The descriptor still belongs to this object, so a
  // caller that wants one to close must duplicate it.
  int fd() const { return fd_; }

 private:
  // Long, to get past PATH_MAX in few steps, yet under the 255 bytes Linux allows for a single
  // name.
  inline static const std::string Step = std::string(200, 'd');
  std::vector<int> levels_;
  int fd_ = -1;
};

// Targets such as FIFOs, devices, descriptors and links cannot be swapped for a finished file by a
// rename without being destroyed. Each case makes its target, runs ten refreshes into it, then
// checks both the bytes that arrived and that the target is still of the same kind.
TEST_F(RecordOutputs, TargetsThatAreNotRegularFilesAreWrittenInPlaceAndSurvive) {
  const bool devices = makeDevice("null", 3);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::function<void()> setUp;
    // Checks what arrived and that the target is what it was.
    std::function<void(const Outcome&, const std::string& fifoBytes)> check;
    bool usesFifo = false;
  };
  const std::string fifo = path("fifo");
  const std::vector<Case> cases = {
      {"raw into a FIFO",
       {"--raw", fifo},
       [&] { mkfifo(fifo.c_str(), 0644); },
       [&](const Outcome&, const std::string& bytes) {
         // The exact size shows that nothing but the records went into the stream, and that none
         // is missing.
         EXPECT_EQ(bytes.size(), TenRefreshes);
         EXPECT_TRUE(fs::is_fifo(fifo));
       },
       true},
      {"GIF into a FIFO",
       {"--gif", fifo, "--scale", "1"},
       [&] { mkfifo(fifo.c_str(), 0644); },
       [&](const Outcome&, const std::string& bytes) {
         // A GIF begins with its signature and ends with a semicolon as trailer, so the two checks
         // show that the stream arrived from start to end.
         EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
         EXPECT_EQ(bytes.back(), ';');
         EXPECT_TRUE(fs::is_fifo(fifo));
       },
       true},
      {"raw to -",
       {"--raw", "-"},
       [] {},
       [](const Outcome& run, const std::string&) {
         EXPECT_EQ(run.out.size(), TenRefreshes);
         // The count must not mix with the records.
         EXPECT_NE(run.err.find("10 refreshes written"), std::string::npos) << run.err;
       }},
      {"screenshot to -",
       {"--screenshot", "5:-"},
       [] {},
       [](const Outcome& run, const std::string&) {
         // The PNG signature has one byte before the letters, hence the search from position 1.
         EXPECT_EQ(run.out.substr(1, 3), "PNG");
         EXPECT_NE(run.err.find("10 refreshes written"), std::string::npos) << run.err;
       }},
      {"raw to /dev/fd/1",
       {"--raw", "/dev/fd/1"},
       [] {},
       [](const Outcome& run, const std::string&) { EXPECT_EQ(run.out.size(), TenRefreshes); }},
      {"raw through a link to a file",
       {"--raw", path("link.bin")},
       [&] {
         std::ofstream(path("target.bin")) << "old";
         fs::create_symlink("target.bin", path("link.bin"));
       },
       [&](const Outcome&, const std::string&) {
         // A rename onto the link's name would have replaced the link itself; it has to stay a
         // link, with the new bytes in the file it points to.
         EXPECT_TRUE(fs::is_symlink(path("link.bin")));
         EXPECT_EQ(fs::file_size(path("target.bin")), TenRefreshes);
       }},
      {"raw through a link to a file still to come",
       {"--raw", path("link.bin")},
       [&] { fs::create_symlink("new.bin", path("link.bin")); },
       [&](const Outcome&, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(path("link.bin")));
         EXPECT_EQ(fs::file_size(path("new.bin")), TenRefreshes);
       }},
  };
  std::vector<Case> all = cases;
  if (devices) {
    all.push_back({"raw and GIF into a character device",
                   {"--raw", path("null"), "--screenshot", "5:" + path("null2")},
                   [&] { makeDevice("null2", 3); },
                   [&](const Outcome&, const std::string&) {
                     for (const std::string name : {"null", "null2"}) {
                       struct stat st {};
                       ASSERT_EQ(stat(path(name).c_str(), &st), 0);
                       EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
                       // The device number is compared too, since the entry could otherwise have
                       // been replaced by another device and still pass the check above.
                       EXPECT_EQ(st.st_rdev, makedev(1, 3)) << name;
                     }
                   }});
  }
  if (hasFfmpeg()) {
    for (const std::string name : {"clip.webm", "clip.mp4"}) {
      const std::string video = path(name);
      all.push_back({"video into a FIFO as " + name,
                     {"--video", video, "--scale", "1"},
                     [video] { mkfifo(video.c_str(), 0644); },
                     [video, name](const Outcome&, const std::string& bytes) {
                       ASSERT_GT(bytes.size(), 1000U) << name;
                       if (name == "clip.webm") {
                         // Matroska and WebM files both start with these four EBML bytes. An MP4
                         // starts with a box whose length fills the first four bytes, so its type,
                         // "ftyp", is found at position 4.
                         EXPECT_EQ(bytes.substr(0, 4), "\x1a\x45\xdf\xa3");
                       } else {
                         EXPECT_EQ(bytes.substr(4, 4), "ftyp");
                       }
                       EXPECT_TRUE(fs::is_fifo(video));
                     },
                     true});
    }
    all.push_back({"video into a FIFO named by no suffix, as --video-format says",
                   {"--video", fifo, "--video-format", "mkv", "--scale", "1"},
                   [&] { mkfifo(fifo.c_str(), 0644); },
                   [&](const Outcome&, const std::string& bytes) {
                     EXPECT_EQ(bytes.substr(0, 4), "\x1a\x45\xdf\xa3");
                     // The first four bytes are the same for WebM, so only the format name in the
                     // header shows that --video-format was followed.
                     EXPECT_NE(bytes.find("matroska"), std::string::npos);
                     EXPECT_TRUE(fs::is_fifo(fifo));
                   },
                   true});
    all.push_back({"video to - as Matroska",
                   {"--video", "-", "--scale", "1"},
                   [] {},
                   [](const Outcome& run, const std::string&) {
                     EXPECT_EQ(run.out.substr(0, 4), "\x1a\x45\xdf\xa3");
                     EXPECT_NE(run.out.find("matroska"), std::string::npos);
                   }});
  }
  for (const Case& c : all) {
    c.setUp();
    // Taken after setUp, so the FIFO, link or device made for the case counts as already there and
    // only what the run adds is left over below.
    const std::set<std::string> before = entries();
    std::vector<std::string> args = {"--refreshes", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The FIFO named last among the arguments is the one read.
    const std::string fifoPath = c.usesFifo ? c.args[1] : "";
    std::future<std::string> reader;
    // Has to start before the run and beside it: opening a FIFO waits until its other end is
    // opened too, so reading it on this thread would block before the run could begin.
    if (c.usesFifo) reader = drain(fifoPath);
    const Outcome run = record(args);
    const std::string bytes = c.usesFifo ? reader.get() : "";
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    c.check(run, bytes);
    // Nothing beside the targets: no temporary file left, nothing renamed over them.
    std::set<std::string> after = entries();
    for (const std::string& name : before) after.erase(name);
    after.erase("target.bin");
    after.erase("new.bin");
    EXPECT_EQ(after, std::set<std::string>{}) << c.name;
    // Cases use the same names again, such as "fifo" and "link.bin", so the folder is cleared
    // after each. "null" stays because it was made once, before the loop.
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "null") fs::remove_all(e.path());
    }
  }
}

// Each case must be refused with exit code 2 and a single line that holds all its needles, while
// the folder keeps the same entries. The codes differ on purpose across these tests: 2 is a
// refusal before the run, 1 a failure during it.
TEST_F(RecordOutputs, RefusesBeforeTheRunWhatCannotBeWritten) {
  std::ofstream(path("file.bin")) << "keep";
  fs::create_directory(path("folder"));
  fs::create_directory(path("empty"));
  fs::create_directory(path("used"));
  std::ofstream(path("used/000001.png")) << "older run";
  fs::create_symlink("file.bin", path("link.bin"));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> needles;
    // Where standard output goes for this case; without a value the runner's default applies.
    std::optional<std::string> stdoutPath = std::nullopt;
  };
  // A terminal of the test's own, for bytes that must never reach one.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Both calls are needed before the terminal can be opened by the name that ptsname gives;
  // without them the run would fail on opening it and not on its being a terminal.
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  // ptsname returns a buffer that its next call may overwrite, so the name is copied into a
  // string.
  const std::string terminalPath = ptsname(terminal);
  std::vector<Case> cases = {
      {{"--raw", ""}, {"--raw: the file name is empty"}},
      {{"--png", "-"}, {"--png: writes a folder", "standard output"}},
      {{"--raw", path("a.bin"), "--raw", path("b.bin")}, {"--raw: given twice"}},
      {{"--gif", terminalPath}, {"--gif " + terminalPath, "is a terminal"}},
      {{"--raw", "-"}, {"--raw -", "is a terminal"}, terminalPath},
      {{"--png", ""}, {"--png: the folder name is empty"}},
      {{"--gif", path("folder")}, {"--gif", "is a folder"}},
      {{"--screenshot", "5:" + path("folder")}, {"--screenshot", "is a folder"}},
      {{"--png", path("file.bin")}, {"--png", "is not a folder"}},
      {{"--raw", path("missing/run.bin")}, {"--raw", "missing does not exist"}},
      {{"--png", path("missing/pngs")}, {"--png", "missing does not exist"}},
      {{"--png", path("used")}, {"--png", "000001.png", "new or empty folder"}},
      {{"--raw", path("a.bin"), "--gif", path("a.bin")}, {"--gif", "names the same file as --raw"}},
      {{"--raw", path("file.bin"), "--video", path("link.bin.mp4"), "--gif", path("link.bin")},
       {"--gif", "names the same file as --raw"}},
      {{"--raw", path("x.bin"), "--gif", path("x.bin.part")}, {"--gif", "same file as --raw"}},
      {{"--screenshot", "5:" + path("s.png"), "--screenshot", "9:" + path("s.png")},
       {"--screenshot", "same file as --screenshot"}},
      {{"--png", path("empty"), "--raw", path("empty/run.bin")},
       {"--raw", "inside the --png folder"}},
      {{"--raw", "-", "--gif", "/dev/stdout"}, {"--gif /dev/stdout", "same file as --raw -"}},
  };
  // Permission bits do not hold root back, so an unwritable folder is made in two ways: for other
  // users by taking away the write bit, for root by a read-only mount. The locked folder keeps
  // read and execute, which entries() needs to list it.
  if (geteuid() != 0) {
    fs::create_directory(path("locked"));
    fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({{"--raw", path("locked/run.bin")}, {"--raw", "cannot be written"}});
  } else if (mountSmall(true)) {
    // Root writes into any folder but a read-only one.
    for (const std::string option : {"--raw", "--gif", "--png"}) {
      cases.push_back(
          {{option, path("small/out")}, {option, "cannot be written: Read-only file system"}});
    }
  }
  // Taken once, after the last set-up, and compared after each case: a refused run changes
  // nothing, so the cases can share the folder.
  const std::set<std::string> before = entries();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--refreshes", "50"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Launch l = launch(args);
    l.stdoutPath = c.stdoutPath;
    // Bounded: a run that writes into the terminal would wait for a reader that never comes.
    const Outcome run = Running(l).wait(std::chrono::seconds(20));
    const std::string what = c.needles.back();
    EXPECT_EQ(run.exitCode, 2) << what << ": " << run.err;
    EXPECT_EQ(countLines(run.err), 1U) << run.err;
    for (const std::string& needle : c.needles) {
      EXPECT_NE(run.err.find(needle), std::string::npos) << needle << " in " << run.err;
    }
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(entries(), before) << what;
  }
  // The name sets cannot show a file that was emptied or rewritten, so the contents are compared
  // as well.
  EXPECT_EQ(readFile(path("file.bin")), "keep");
  EXPECT_EQ(readFile(path("used/000001.png")), "older run");
  close(terminal);
}

// The run is interrupted while its outputs are unfinished. It has to report that itself and exit
// with 128 plus the signal's number, leave the folder as it was, and take its encoder with it.
TEST_F(RecordOutputs, ASignalStopsTheRunAndLeavesNothing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int signal;
  };
  std::vector<Case> cases = {
      {"raw, SIGTERM", {"--raw", path("run.bin")}, SIGTERM},
      {"raw, SIGINT", {"--raw", path("run.bin")}, SIGINT},
      {"raw, SIGHUP", {"--raw", path("run.bin")}, SIGHUP},
      {"PNGs, SIGTERM", {"--png", path("pngs")}, SIGTERM},
      {"PNGs into a folder that was there, SIGINT", {"--png", path("empty")}, SIGINT},
      {"GIF, SIGTERM", {"--gif", path("run.gif")}, SIGTERM},
      {"screenshot, SIGTERM", {"--screenshot", "900000:" + path("s.png")}, SIGTERM},
  };
  // The video case adds a second process, which the search through /proc below has to find gone.
  if (hasFfmpeg()) cases.push_back({"video, SIGTERM", {"--video", path("run.mp4")}, SIGTERM});
  // Every other signal whose default would end the program, leaving its files behind.
  for (const int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                           SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    // Real-time signals have no abbreviation and give a null pointer here, so the case name always
    // carries the number: "raw, signal 3QUIT" for SIGQUIT, the number alone for SIGRTMIN.
    const char* name = sigabbrev_np(signal);
    cases.push_back({"raw, signal " + std::to_string(signal) + (name != nullptr ? name : ""),
                     {"--raw", path("run.bin")},
                     signal});
  }
  for (const Case& c : cases) {
    fs::create_directory(path("empty"));
    // Includes the folder "empty", which a run writing PNGs into it must leave standing, unlike
    // "pngs", which the run would have made itself.
    const std::set<std::string> before = entries();
    // Far more refreshes than can be made before the signal comes, so the run is still busy then.
    // The screenshot case asks for refresh 900000 for the same reason.
    std::vector<std::string> args = {"--refreshes", "1000000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Running running(launch(args));
    // Under way once its temporary file is there.
    for (int i = 0; i < 500 && entries() == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The wait above ends at the first new entry or after 500 * 10 ms, 5 seconds; this pause lets
    // the run get beyond creating its file before it is interrupted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    running.signal(c.signal);
    const Outcome run = running.wait(std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 128 + c.signal) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "intro-record: interrupted: nothing written\n") << c.name;
    EXPECT_EQ(entries(), before) << c.name;
    // No encoder left: nothing still runs with this test's folder among its arguments.
    for (const auto& proc : fs::directory_iterator("/proc")) {
      const std::string pid = proc.path().filename().string();
      // Folders of processes are named by their number; the other entries of /proc are passed
      // over.
      if (!std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
      const std::string cmdline = readProcessFile(proc.path() / "cmdline");
      // The process may have ended since the listing or may only wait to be reaped, and neither
      // counts as left over.
      if (cmdline.find(dir_.string()) != std::string::npos && alive(pid)) {
        ADD_FAILURE() << c.name << ": still running: " << cmdline;
      }
    }
  }
}

// A reader that stops reading must not make the run deaf to signals: a write that waits gives
// way to them, whether the target was opened by name or is a descriptor shared with others.
TEST_F(RecordOutputs, ASignalStopsARunWhoseReaderStalls) {
  const std::string socketPath = path("sock");
  // Nobody accepts on this socket. The kernel completes a connection into the listen queue by
  // itself, so the run can connect and write until the buffers are full, and then waits.
  const UniqueFdForTest listener(socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path is copied with its terminating zero, so it must be shorter than the array and not
  // just as long.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(listener.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener.fd, 4), 0);
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Opened for reading and never read.
  const UniqueFdForTest fifoReader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Not read, but kept open: if it were closed, a write to the other end would fail with a broken
  // pipe and not wait, and the case would test something else.
  const UniqueFdForTest stalledEnd(pair[0]);
  const UniqueFdForTest stdoutSocket(pair[1]);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<int> stdoutFd;
  };
  const std::vector<Case> cases = {
      {"raw into a socket by name", {"--raw", socketPath}, std::nullopt},
      {"GIF to - as a socket", {"--gif", "-", "--scale", "1"}, stdoutSocket.fd},
      {"raw into a FIFO", {"--raw", fifo}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--refreshes", "1000000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Launch l = launch(args);
    l.stdoutFd = c.stdoutFd;
    Running running(l);
    // Long enough to fill any buffer on the way.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    running.signal(SIGTERM);
    // The bound is what proves the point: a write that went on waiting after the signal would last
    // until this limit, as no reader ever frees the buffers.
    const Outcome run = running.wait(std::chrono::seconds(10));
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "intro-record: interrupted: nothing written\n") << c.name;
  }
}

TEST_F(RecordOutputs, ASignalIgnoredAtStartStaysIgnored) {
  Launch l = launch({"--refreshes", "400", "--raw", path("run.bin")});
  // An ignored signal stays ignored across exec, which is how nohup protects a program. The run
  // must look at what it inherited before it installs a handler of its own, or SIGHUP would
  // interrupt it here with 129.
  l.ignoredSignals = {SIGHUP};
  Running running(l);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  running.signal(SIGHUP);
  const Outcome run = running.wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "400 refreshes written\n");
}

// Past the file size limit (ulimit -f) a write fails with "File too large"; the signal that
// would end the program in its midst stands for that error.
TEST_F(RecordOutputs, AFileSizeLimitFailsTheRunAndLeavesNothing) {
  // prlimit sets the limit and then starts the program under it, so the test process itself stays
  // unlimited.
  if (!record::findProgram("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is not installed";
  struct Case {
    std::vector<std::string> args;
    std::string failing;  // the option the message names
    std::size_t limit;    // bytes
  };
  // The limits lie well below what the outputs need. The raw file, for one, takes 4,769 bytes for
  // each of the first 64 refreshes and 64,769 for each later one: 200 refreshes make 305,216 + 136
  // * 64,769 = 9,113,800 bytes against a limit of 1,000,000.
  std::vector<Case> cases = {
      {{"--refreshes", "200", "--raw", path("run.bin")}, "--raw", 1'000'000},
      {{"--refreshes", "200", "--look", "crt", "--png", path("pngs")}, "--png", 100'000},
      {{"--refreshes", "200", "--look", "crt", "--screenshot", "150:" + path("s.png")},
       "--screenshot",
       100'000},
      {{"--refreshes", "200", "--gif", path("run.gif")}, "--gif", 100'000},
      {{"--dump-data", path("data")}, "--dump-data", 10'000},
  };
  if (hasFfmpeg()) {
    cases.push_back({{"--refreshes", "200", "--video", path("run.mp4")}, "--video", 30'000});
  }
  for (const Case& c : cases) {
    const std::set<std::string> before = entries();
    std::vector<std::string> args = {"--fsize=" + std::to_string(c.limit), INTRO_RECORD_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = testing_support::run(Launch{"prlimit", args, dir_});
    EXPECT_EQ(run.exitCode, 1) << c.failing << ": " << run.err;
    EXPECT_EQ(countLines(run.err), 1U) << run.err;
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message. The space after the option makes sure its whole name is there.
    EXPECT_EQ(run.err.rfind("intro-record: " + c.failing + " ", 0), 0U) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(entries(), before) << c.failing;
  }
}

TEST_F(RecordOutputs, AFullDiskFailsTheRunAndLeavesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string failing;  // the option and file the message names
    bool device = false;  // the target is the full device, which must survive
  };
  std::vector<Case> cases;
  // The file system stays mounted for all these cases. A run that left something behind would take
  // room from the next one, and the comparison of entries shows it first.
  if (mountSmall()) {
    const std::string small = path("small");
    // The needle ends at the folder, so it matches whether the message names the output itself or
    // a file inside or beside it.
    cases.push_back({{"--refreshes", "200", "--raw", small + "/run.bin"}, "--raw " + small});
    cases.push_back({{"--refreshes", "200", "--png", small + "/pngs"}, "--png " + small});
    cases.push_back({{"--dump-data", small + "/data"}, "--dump-data " + small});
    cases.push_back({{"--refreshes", "200", "--gif", small + "/run.gif"}, "--gif " + small});
    cases.push_back(
        {{"--refreshes", "200", "--look", "crt", "--screenshot", "150:" + small + "/s.png"},
         "--screenshot " + small});
    if (hasFfmpeg()) {
      cases.push_back({{"--refreshes", "200", "--video", small + "/run.mp4"}, "--video " + small});
    }
  }
  // Writes to the full device fail with "No space left on device", so this part needs no mount and
  // works wherever devices can be made.
  if (makeDevice("full", 7)) {
    cases.push_back({{"--refreshes", "200", "--raw", path("full")}, "--raw " + path("full"), true});
    // The raw file could be written without trouble here. It must still not appear, since one
    // failed output fails the whole run.
    cases.push_back({{"--refreshes", "200", "--gif", path("full"), "--raw", path("run.bin")},
                     "--gif " + path("full"),
                     true});
  }
  if (cases.empty()) GTEST_SKIP() << "no small file system can be mounted, nor a device made";
  for (const Case& c : cases) {
    const std::set<std::string> before = entries();
    const Outcome run = record(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.failing;
    EXPECT_EQ(countLines(run.err), 1U) << run.err;
    EXPECT_NE(run.err.find(c.failing), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(entries(), before) << c.failing;
    // The list of names would not change if a regular file had taken the device's place, so its
    // type is checked apart.
    if (c.device) {
      struct stat st {};
      ASSERT_EQ(stat(path("full").c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
  }
}

// A shell script named ffmpeg stands in front of the real one on PATH and misbehaves in a set way.
// The run has to end in time with one line that names the option and the cause, with no video file
// left and none of the script's processes alive.
TEST_F(RecordOutputs, AnEncoderThatMisbehavesFailsTheRunWithinItsLimit) {
  fs::create_directory(path("fakebin"));
  struct Case {
    std::string name;
    // Scripts that go on running start sleep in the background and note its number too, so a run
    // that ended only the shell and not its child is found out.
    std::string script;  // after the line that notes the encoder's process id
    std::string needle;
    std::string ending = "\n";
  };
  const std::vector<Case> cases = {
      {"hangs", "sleep 60 & echo $! >> \"$PIDS\"; wait", "took no frame for 0.5 s"},
      {"ignores SIGTERM", "trap '' TERM; sleep 60 & echo $! >> \"$PIDS\"; wait",
       "took no frame for 0.5 s"},
      {"exits at once", "exit 0", "ended before the last frame (exit code 0)"},
      {"exits 0 without writing", "cat >/dev/null", "wrote nothing"},
      {"never finishes", "cat >/dev/null; sleep 60 & echo $! >> \"$PIDS\"; wait",
       "did not finish within 0.5 s"},
      {"fails", "cat >/dev/null; echo 'Conversion failed!' >&2; exit 1",
       "failed with code 1: Conversion failed!"},
      // Its log's last few kB are kept, and the message shows only their last line.
      {"fails at length",
       "cat >/dev/null; head -c 2000000 /dev/zero | tr '\\0' x >&2; printf 'the end' >&2; exit 1",
       "failed with code 1: ...xxxx", "xxxxthe end\n"},
      {"closes its input and runs on", "exec 0<&-; sleep 60 & echo $! >> \"$PIDS\"; wait",
       "stopped reading before the last frame and did not end within 0.5 s"},
  };
  for (const Case& c : cases) {
    {
      // The block closes the file before the run starts it; Linux refuses to execute a file that
      // is still open for writing.
      std::ofstream fake(path("fakebin/ffmpeg"));
      fake << "#!/bin/sh\necho $$ >> \"$PIDS\"\n" << c.script << "\n";
    }
    // A file made through a stream has no execute permission, and without it the script could not
    // be started.
    fs::permissions(path("fakebin/ffmpeg"), fs::perms::owner_all);
    Launch l = launch({"--refreshes", "100", "--video", path("run.mp4"), "--scale", "1"});
    // The fake comes first so that it is found first; the rest of PATH stays because the script
    // calls cat, sleep, head and tr.
    l.env["PATH"] = path("fakebin") + ":" + std::getenv("PATH");
    l.env["PIDS"] = path("pids");
    l.env["INTRO_RECORD_ENCODER_TIMEOUT"] = "0.5";
    const auto started = std::chrono::steady_clock::now();
    const Outcome run = Running(l).wait(std::chrono::seconds(30));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
    EXPECT_EQ(countLines(run.err), 1U) << run.err;
    EXPECT_NE(run.err.find("--video " + path("run.mp4") + ": ffmpeg "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.needle), std::string::npos) << c.name << ": " << run.err;
    // For most cases this asks only for the closing newline. "fails at length" logs 2,000,000 x's
    // and then "the end" without a newline: the message must begin its quote with "...xxxx", end
    // in "xxxxthe end" and stay under the 5,000 bytes checked next.
    EXPECT_TRUE(run.err.ends_with(c.ending)) << c.name << ": " << run.err;
    EXPECT_LT(run.err.size(), 5000U) << c.name;
    // The limit, and the grace between SIGTERM and SIGKILL.
    EXPECT_LT(took, std::chrono::seconds(8)) << c.name;
    // "pids" is written by the script, so its presence also shows that the fake encoder really
    // ran. run.mp4 and its temporary file must both be missing.
    EXPECT_EQ(entries(), (std::set<std::string>{"fakebin", "fakebin/ffmpeg", "pids"})) << c.name;
    std::istringstream pids(readFile(path("pids")));
    std::string pid;
    while (pids >> pid) EXPECT_FALSE(alive(pid)) << c.name << ": process " << pid << " still runs";
    // The scripts append to this file, so it is removed to keep the numbers of one case out of the
    // next.
    fs::remove(path("pids"));
  }
  // A limit that is no number, none at all or endless is refused before the encoder starts.
  for (const std::string limit : {"30s", "0", "inf", "-1"}) {
    Launch l = launch({"--refreshes", "100", "--video", path("run.mp4"), "--scale", "1"});
    l.env["PATH"] = path("fakebin") + ":" + std::getenv("PATH");
    l.env["PIDS"] = path("pids");
    l.env["INTRO_RECORD_ENCODER_TIMEOUT"] = limit;
    const Outcome run = testing_support::run(l);
    EXPECT_EQ(run.exitCode, 2) << limit << ": " << run.err;
    EXPECT_NE(run.err.find("INTRO_RECORD_ENCODER_TIMEOUT: \"" + limit + "\""), std::string::npos)
        << run.err;
    // No "pids" in the folder: the script would have created it with its first command, so the
    // encoder was never started.
    EXPECT_EQ(entries(), (std::set<std::string>{"fakebin", "fakebin/ffmpeg"})) << limit;
  }
}

TEST_F(RecordOutputs, PassesOverAFolderNamedFfmpegOnThePath) {
  // A folder normally has its execute bits set, so a search that asks only for execute permission
  // would stop at this one and not reach the script in the next PATH entry.
  fs::create_directories(path("first/ffmpeg"));
  fs::create_directory(path("fakebin"));
  {
    std::ofstream fake(path("fakebin/ffmpeg"));
    // The loop without a list walks the script's arguments and leaves the last one, the output
    // file, in `last`; cat then stores there the frames it gets on standard input.
    fake << "#!/bin/sh\nfor last; do :; done\ncat > \"$last\"\n";
  }
  fs::permissions(path("fakebin/ffmpeg"), fs::perms::owner_all);
  Launch l = launch({"--refreshes", "10", "--video", path("run.mp4"), "--scale", "1"});
  l.env["PATH"] = path("first") + ":" + path("fakebin") + ":" + std::getenv("PATH");
  const Outcome run = testing_support::run(l);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The file holds the frames just as they were piped: 320 * 240 pixels at one and a half bytes
  // are 115,200 bytes, and ten frames 1,152,000.
  EXPECT_EQ(fs::file_size(path("run.mp4")), 10U * 320 * 240 * 3 / 2);
}

// The closing line is part of the run: where it cannot be written, the run fails, and every
// target is as it was.
TEST_F(RecordOutputs, AFailedWriteToStandardOutputIsAFailure) {
  // The three ways to lose standard output: no descriptor at all, a device that takes no bytes,
  // and a pipe without a reader.
  enum class Out : std::uint8_t { Closed, Full, ReaderGone };
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Out out;
    std::string needle;
  };
  const std::string keep = path("keep.gif");
  const std::vector<Case> cases = {
      {"help, closed", {"--help"}, Out::Closed, "standard output: Bad file descriptor"},
      {"help, full", {"--help"}, Out::Full, "standard output: No space left on device"},
      {"count, closed",
       {"--refreshes", "5", "--gif", keep},
       Out::Closed,
       "standard output: Bad file descriptor"},
      {"count, full",
       {"--refreshes", "5", "--gif", keep},
       Out::Full,
       "standard output: No space left on device"},
      {"count, reader gone",
       {"--refreshes", "5", "--gif", keep, "--raw", path("new.bin")},
       Out::ReaderGone,
       "standard output: Broken pipe"},
  };
  const bool full = makeDevice("full", 7);
  for (const Case& c : cases) {
    // The device can be made only with enough rights; without it the other cases still run.
    if (c.out == Out::Full && !full) continue;
    std::ofstream(keep) << "old gif";
    const std::set<std::string> before = entries();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // With the reading end closed from the start, the first write into the pipe fails with "Broken
    // pipe". The pipe is made in each round, though only the ReaderGone case passes it on.
    close(pipeEnds[0]);
    const UniqueFdForTest writeEnd(pipeEnds[1]);
    Launch l = launch(c.args);
    if (c.out == Out::Closed) l.stdoutClosed = true;
    if (c.out == Out::Full) l.stdoutPath = path("full");
    if (c.out == Out::ReaderGone) l.stdoutFd = writeEnd.fd;
    const Outcome run = testing_support::run(l);
    // Code 1 also shows that the broken pipe was reported as an error: a run ended by SIGPIPE,
    // number 13, would give 141 and no message.
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_NE(run.err.find(c.needle), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(entries(), before) << c.name;
    // The GIF was complete when the closing line failed, so this shows that the old file is kept
    // or put back even that late.
    EXPECT_EQ(readFile(keep), "old gif") << c.name;
  }
}

// Two names for one file, or for a file inside the --png folder, that no comparison of path
// text finds: through a bind mount, and from a working folder that no path can name.
struct AliasCase {
  const char* name;
  bool deep;  // run from a folder deeper than PATH_MAX; else from the test's folder, b2 showing b1
  std::vector<std::string> folders;  // made first
  std::vector<std::string> args;
  std::string needle;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of AliasCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const AliasCase& c, std::ostream* os) {
  *os << c.name;
}

using Aliases = RecordOutputsTable<AliasCase>;

TEST_P(Aliases, AreRefusedBeforeTheRun) {
  const AliasCase& c = GetParam();
  // Filled only for the deep cases. It lives until the test ends, and its destructor then removes
  // the whole chain, also after a failed ASSERT.
  std::optional<DeepFolder> deep;
  int folder = -1;
  if (c.deep) {
    deep.emplace(dir_.string());
    ASSERT_GE(deep->fd(), 0) << "cannot make a folder deeper than PATH_MAX";
    // Duplicated because `held` closes this number, while DeepFolder closes its own.
    folder = dup(deep->fd());
  } else {
    if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    // From here on b1 and b2 are one folder under two names; TearDown undoes the mount.
    if (!bindMount("b1", "b2")) GTEST_SKIP() << "no bind mount can be made here";
    folder = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ASSERT_GE(folder, 0);
  const UniqueFdForTest held(folder);
  for (const std::string& made : c.folders) ASSERT_EQ(mkdirat(folder, made.c_str(), 0755), 0);
  // Read through the descriptor, since entries() works with paths and those cannot name the deep
  // folder's content.
  const std::set<std::string> before = entriesAt(folder);
  std::vector<std::string> args = {"--refreshes", "20"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  // The arguments are relative names, so they mean files in `folder`, while the captured output
  // goes to the test's folder.
  const Outcome run = recordIn(folder, args, dir_);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(countLines(run.err), 1U) << run.err;
  EXPECT_NE(run.err.find(c.needle), std::string::npos) << run.err;
  EXPECT_EQ(entriesAt(folder), before);
}

// "b1/x.bin" and "b2/x.bin" differ as text and yet become one file, because b2 shows b1; that file
// does not exist yet, so there is nothing to compare but the folders. In the deep cases "x.bin"
// and "./x.bin" are plainly the same, but turning them into absolute paths to see it would exceed
// PATH_MAX.
INSTANTIATE_TEST_SUITE_P(
    Identity, Aliases,
    testing::Values(AliasCase{"NewFileThroughABindMount",
                              false,
                              {},
                              {"--raw", "b1/x.bin", "--gif", "b2/x.bin"},
                              "--gif b2/x.bin: names the same file as --raw b1/x.bin"},
                    AliasCase{"ScreenshotInTheBindMountedPngFolder",
                              false,
                              {"b1/p"},
                              {"--png", "b1/p", "--screenshot", "5:b2/p/s.png"},
                              "--screenshot b2/p/s.png: is inside the --png folder b1/p"},
                    AliasCase{"ScreenshotWhereTheBindMountedPngFolderWillBe",
                              false,
                              {},
                              {"--png", "b1/p", "--screenshot", "5:b2/p"},
                              "--screenshot b2/p: is the --png folder b1/p"},
                    AliasCase{"FileAndDotSlashFileDeeperThanPathMax",
                              true,
                              {},
                              {"--raw", "x.bin", "--gif", "./x.bin"},
                              "--gif ./x.bin: names the same file as --raw x.bin"},
                    AliasCase{"TwoScreenshotsDeeperThanPathMax",
                              true,
                              {},
                              {"--screenshot", "5:s.png", "--screenshot", "6:./s.png"},
                              "--screenshot ./s.png: names the same file as --screenshot s.png"},
                    AliasCase{"FileInThePngFolderDeeperThanPathMax",
                              true,
                              {"p"},
                              {"--png", "p", "--raw", "./p/x.bin"},
                              "--raw ./p/x.bin: is inside the --png folder p"}),
    caseName<AliasCase>);

// A commit that cannot put one output in place puts back every target it had replaced.
struct CommitFailureCase {
  const char* name;
  std::vector<std::string> folders;          // made first
  std::map<std::string, std::string> files;  // made first, with their contents
  // Must be a key of `files`, since the flag is set on a file that exists. The kernel then refuses
  // to rename over it or remove it, even for root, and this makes the commit fail at that target.
  std::string immutable;                     // one of the files, made immutable
  std::vector<std::string> args;             // names relative to the test's folder
  bool video = false;                        // needs ffmpeg
};

void PrintTo(const CommitFailureCase& c, std::ostream* os) {
  *os << c.name;
}

using CommitFailure = RecordOutputsTable<CommitFailureCase>;

TEST_P(CommitFailure, LeavesEveryTargetAsItWas) {
  const CommitFailureCase& c = GetParam();
  // Setting the flag takes a privilege that ordinary users lack.
  if (geteuid() != 0) GTEST_SKIP() << "making a file immutable needs root";
  if (c.video && !hasFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  for (const std::string& folder : c.folders) fs::create_directories(path(folder));
  // Each stream is a temporary that is closed at the end of its statement, so the contents are on
  // file before the flag below forbids any further writing.
  for (const auto& [name, content] : c.files) std::ofstream(path(name)) << content;
  if (!makeImmutable(path(c.immutable))) {
    GTEST_SKIP() << "the file system here keeps no immutable files";
  }
  const std::set<std::string> before = entries();
  const UniqueFdForTest folder(open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const Outcome run = recordIn(folder.fd, c.args, dir_);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(countLines(run.err), 1U) << run.err;
  // The message has to name the file that could not be replaced and give the system's reason, not
  // just report a failed run.
  EXPECT_NE(run.err.find(c.immutable + ": Operation not permitted"), std::string::npos) << run.err;
  EXPECT_EQ(entries(), before);
  // Equal names are not enough: a target that was replaced and not put back keeps its name but has
  // new content.
  for (const auto& [name, content] : c.files) EXPECT_EQ(readFile(path(name)), content) << name;
}

// In the first case a.bin must read "old raw" again although its new version was finished. In the
// second there was no a.bin, so putting things back means removing it. The two PNG cases differ in
// the same way: a folder p made by the run must go, one that was there must stay, empty.
INSTANTIATE_TEST_SUITE_P(
    Immutable, CommitFailure,
    testing::Values(
        CommitFailureCase{
            "RawReplacedBeforeTheGif",
            {},
            {{"a.bin", "old raw"}, {"b.gif", "old gif"}},
            "b.gif",
            {"--refreshes", "20", "--raw", "a.bin", "--gif", "b.gif", "--scale", "1"}},
        CommitFailureCase{
            "NewRawBeforeTheGif",
            {},
            {{"b.gif", "old gif"}},
            "b.gif",
            {"--refreshes", "20", "--raw", "a.bin", "--gif", "b.gif", "--scale", "1"}},
        CommitFailureCase{"PngsInANewFolderBeforeTheScreenshot",
                          {},
                          {{"s.png", "old screenshot"}},
                          "s.png",
                          {"--refreshes", "20", "--png", "p", "--screenshot", "5:s.png"}},
        CommitFailureCase{"PngsInAFolderThatWasThere",
                          {"p"},
                          {{"s.png", "old screenshot"}},
                          "s.png",
                          {"--refreshes", "20", "--png", "p", "--screenshot", "5:s.png"}},
        CommitFailureCase{
            "RawBeforeTheVideo",
            {},
            {{"a.bin", "old raw"}, {"v.mp4", "old video"}},
            "v.mp4",
            {"--refreshes", "20", "--raw", "a.bin", "--video", "v.mp4", "--scale", "1"},
            true},
        CommitFailureCase{"DumpDataOverTheUsersFiles",
                          {"data"},
                          {{"data/resources.bin", "the user's block"},
                           {"data/messages.bin", "the user's messages"}},
                          "data/messages.bin",
                          {"--dump-data", "data"}}),
    caseName<CommitFailureCase>);

// --dump-data writes into a folder that may hold files of the user's: what it cannot replace
// with a file of its own is refused before anything is written.
TEST_F(RecordOutputs, DumpDataRefusesATargetItCouldOnlyDestroy) {
  struct Case {
    std::string name;
    // Puts the obstacle into the given folder, under a name that --dump-data itself writes.
    std::function<void(const std::string& data)> setUp;
    std::string needle;
  };
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& d) { fs::create_directory(d + "/font.png"); },
       "/font.png: is a folder"},
      {"a link", [](const std::string& d) { fs::create_symlink("elsewhere", d + "/logo.png"); },
       "/logo.png: is not a regular file"},
      {"a FIFO", [](const std::string& d) { mkfifo((d + "/messages.bin").c_str(), 0644); },
       "/messages.bin: is not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string data = path("data");
    fs::create_directory(data);
    // This file could be replaced without trouble. That it keeps its content shows that the
    // obstacle is found before the first write, whatever the order of the files.
    std::ofstream(data + "/resources.bin") << "the user's block";
    c.setUp(data);
    const std::set<std::string> before = entries();
    const Outcome run = record({"--dump-data", data});
    EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.err;
    EXPECT_EQ(countLines(run.err), 1U) << run.err;
    EXPECT_NE(run.err.find("--dump-data " + data + c.needle), std::string::npos) << run.err;
    EXPECT_EQ(entries(), before) << c.name;
    EXPECT_EQ(readFile(data + "/resources.bin"), "the user's block") << c.name;
    // Removed with its obstacle, so that the next case meets only its own.
    fs::remove_all(data);
  }
}

// A signal at any point of a commit of many outputs: the run either keeps every output, having
// said so, or none, every target as it was.
TEST_F(RecordOutputs, ASignalDuringTheCommitKeepsEveryOutputOrNone) {
  constexpr int Runs = 200;
  constexpr std::size_t Refreshes = 240;
  // 240 - 128 = 112 files, for the refreshes 129 to 240 that --select names below. Many small
  // renames make the commit long enough for a signal to land inside it.
  constexpr std::size_t Pngs = Refreshes - 128;  // the graphics mode's, which are quick to make
  const std::vector<int> signals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};
  // A failing run prints its seed, and setting this variable to it repeats the same signals and
  // steps. The exact moment a signal lands still depends on the machine.
  const char* seedText = std::getenv("INTRO_COMMIT_SEED");
  const unsigned seed =
      seedText != nullptr ? static_cast<unsigned>(std::stoul(seedText)) : std::random_device{}();
  std::mt19937 random(seed);
  const std::string pngs = path("pngs");
  const std::vector<std::string> args = {"--refreshes",  std::to_string(Refreshes),
                                         "--raw",        path("a.bin"),
                                         "--png",        pngs,
                                         "--select",     "129-" + std::to_string(Refreshes),
                                         "--screenshot", "200:" + path("old1.png"),
                                         "--screenshot", "230:" + path("old2.png"),
                                         "--screenshot", "240:" + path("new.png")};
  // Two targets to replace, and the rest new.
  const std::map<std::string, std::string> old = {{"old1.png", "old screenshot"},
                                                  {"old2.png", "older screenshot"}};
  // The folder for the PNGs is there beforehand and empty, so an interrupted run must leave it so
  // and not remove it.
  const std::set<std::string> oldEntries = {"old1.png", "old2.png", "pngs"};
  std::set<std::string> newEntries = {"a.bin", "old1.png", "old2.png", "new.png", "pngs"};
  for (std::size_t r = 129; r <= Refreshes; ++r) {
    newEntries.insert("pngs/" + record::PngDirOutput::fileName(r, 6));
  }
  std::map<std::string, int> outcomes;
  for (int run = 0; run < Runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + ", INTRO_COMMIT_SEED=" + std::to_string(seed));
    // Each round starts from the same state, whichever way the last one ended: the two old files
    // get their first content back and the other outputs are removed.
    for (const auto& [name, content] : old) std::ofstream(path(name)) << content;
    fs::remove(path("a.bin"));
    fs::remove(path("new.png"));
    fs::remove_all(pngs);
    fs::create_directory(pngs);
    // The commit's steps, seen as they happen: renames, the closing line, the replaced files'
    // removal.
    const UniqueFdForTest watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(watch.fd, 0);
    // inotify does not look into subfolders, so the PNG folder gets a watch of its own. Both are
    // set after the clean-up above, whose removals would otherwise count as steps.
    for (const std::string& folder : {dir_.string(), pngs}) {
      ASSERT_GE(inotify_add_watch(watch.fd, folder.c_str(), IN_MOVED_TO | IN_DELETE | IN_MODIFY),
                0);
    }
    const int signal = signals[random() % signals.size()];
    // The commit renames each file (an exchange is two), writes the closing line and removes the
    // replaced files: a step among them, or one past the end.
    const std::size_t step = 1 + random() % (Pngs + 12);
    Running running(launch(args));
    std::size_t steps = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends at the chosen step, at the deadline or when the process has ended. A process not yet
    // reaped counts as ended here, so a run that finishes early does not hold the loop until the
    // deadline.
    while (steps < step && std::chrono::steady_clock::now() < deadline &&
           alive(std::to_string(running.pid()))) {
      pollfd ready{watch.fd, POLLIN, 0};
      // Waits at most 5 ms at a time, so that the deadline and the end of the process are noticed
      // even when no event comes.
      if (poll(&ready, 1, 5) <= 0) continue;
      // Events are read in place through a cast pointer, so the buffer needs their alignment. One
      // read may return many of them.
      alignas(inotify_event) char buffer[65536];
      const ssize_t n = read(watch.fd, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // The length counts the zero bytes that pad the name; building the string from the pointer
        // stops at the first of them.
        const std::string name = event->len > 0 ? event->name : "";
        // Writes into temporary files also raise IN_MODIFY and are passed over, or the steps would
        // be used up before the commit starts. Of the changes to content, only those to stdout.txt
        // count, as the closing line.
        if ((event->mask & IN_MOVED_TO) != 0 || name == "stdout.txt" ||
            ((event->mask & IN_DELETE) != 0 && name.ends_with(".part"))) {
          ++steps;
        }
        // Events vary in size: the fixed part is followed by `len` bytes of name, and the next
        // event starts right after.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    running.signal(signal);
    const Outcome outcome = running.wait(std::chrono::seconds(20));
    ++outcomes[std::to_string(outcome.exitCode)];
    // Success means the signal came too late to stop the commit. Then the closing line must have
    // been written and the full set of outputs must be there, with no .part file beside them.
    if (outcome.exitCode == 0) {
      EXPECT_EQ(outcome.out, std::to_string(Refreshes) + " refreshes written\n");
      EXPECT_EQ(entries(), newEntries);
      // 64 text refreshes of 4,769 bytes are 305,216, and 176 graphics refreshes of 64,769 bytes
      // are 11,399,344, together 11,704,560 bytes.
      EXPECT_EQ(fs::file_size(path("a.bin")),
                64U * (1 + 4000 + 768) + (Refreshes - 64) * (1 + 64000 + 768));
      for (const std::string name : {"old1.png", "old2.png", "new.png"}) {
        EXPECT_EQ(readFile(path(name)).substr(1, 3), "PNG") << name;
      }
    } else {
      // The only other permitted end: the code of the signal that was sent, nothing on standard
      // output, and both old files with their first content.
      EXPECT_EQ(outcome.exitCode, 128 + signal) << outcome.err;
      EXPECT_EQ(outcome.err, "intro-record: interrupted: nothing written\n");
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(entries(), oldEntries);
      for (const auto& [name, content] : old) EXPECT_EQ(readFile(path(name)), content) << name;
    }
    // Stops at the first failing round, whose number and seed the trace above adds to the message.
    if (HasFailure()) break;
  }
  // Both ends are met, or the signals missed the commit.
  std::cout << "exit codes of " << Runs << " runs:";
  for (const auto& [code, count] : outcomes) std::cout << " " << code << " x" << count;
  std::cout << '\n';
  // A look-up of a missing key gives 0, so this also fails when no run succeeded. The two checks
  // together ask for at least one run that was kept and one that was not; otherwise the signals
  // did not fall on both sides of the point where the commit becomes final.
  EXPECT_GT(outcomes["0"], 0);
  EXPECT_LT(outcomes["0"], Runs);
}
}  // namespace
