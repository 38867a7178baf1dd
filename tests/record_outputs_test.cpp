// intro-record's outputs under bad targets, faults and signals: what must survive, what must be
// refused before the run, and that nothing is ever left half-written.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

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

class RecordOutputs : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/intro-outputs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (mounted_) umount2(path("small").c_str(), MNT_DETACH);
    fs::remove_all(dir_);
  }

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
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = fs::relative(e.path(), dir_).string();
      if (name != "stdout.txt" && name != "stderr.txt") names.insert(name);
    }
    return names;
  }
  bool makeDevice(const std::string& name, unsigned minor) const {
    return mknod(path(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
  }
  // A 32 KiB file system at "small", which a run fills quickly; false where none can be
  // mounted.
  bool mountSmall(bool readOnly = false) {
    fs::create_directory(path("small"));
    mounted_ =
        mount("tmpfs", path("small").c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=32k") == 0;
    return mounted_;
  }

  fs::path dir_;
  bool mounted_ = false;
};

std::size_t countLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool hasFfmpeg() {
  return record::findProgram("ffmpeg").has_value();
}

// Alive: neither gone nor a zombie that only waits to be reaped.
bool alive(const std::string& pid) {
  const std::string stat = readFile("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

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
  return std::async(std::launch::async, [fifo] { return readFile(fifo); });
}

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
         EXPECT_EQ(bytes.size(), TenRefreshes);
         EXPECT_TRUE(fs::is_fifo(fifo));
       },
       true},
      {"GIF into a FIFO",
       {"--gif", fifo, "--scale", "1"},
       [&] { mkfifo(fifo.c_str(), 0644); },
       [&](const Outcome&, const std::string& bytes) {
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
                         EXPECT_EQ(bytes.substr(0, 4), "\x1a\x45\xdf\xa3");
                       } else {
                         EXPECT_EQ(bytes.substr(4, 4), "ftyp");
                       }
                       EXPECT_TRUE(fs::is_fifo(video));
                     },
                     true});
    }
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
    const std::set<std::string> before = entries();
    std::vector<std::string> args = {"--refreshes", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The FIFO named last among the arguments is the one read.
    const std::string fifoPath = c.usesFifo ? c.args[1] : "";
    std::future<std::string> reader;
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
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "null") fs::remove_all(e.path());
    }
  }
}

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
    std::optional<std::string> stdoutPath = std::nullopt;
  };
  // A terminal of the test's own, for bytes that must never reach one.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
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
  EXPECT_EQ(readFile(path("file.bin")), "keep");
  EXPECT_EQ(readFile(path("used/000001.png")), "older run");
  close(terminal);
}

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
  if (hasFfmpeg()) cases.push_back({"video, SIGTERM", {"--video", path("run.mp4")}, SIGTERM});
  for (const Case& c : cases) {
    fs::create_directory(path("empty"));
    const std::set<std::string> before = entries();
    std::vector<std::string> args = {"--refreshes", "1000000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Running running(launch(args));
    // Under way once its temporary file is there.
    for (int i = 0; i < 500 && entries() == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    running.signal(c.signal);
    const Outcome run = running.wait(std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 128 + c.signal) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "intro-record: interrupted: nothing written\n") << c.name;
    EXPECT_EQ(entries(), before) << c.name;
    // No encoder left: nothing still runs with this test's folder among its arguments.
    for (const auto& proc : fs::directory_iterator("/proc")) {
      const std::string pid = proc.path().filename().string();
      if (!std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
      const std::string cmdline = readFile(proc.path() / "cmdline");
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
  const UniqueFdForTest listener(socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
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
    const Outcome run = running.wait(std::chrono::seconds(10));
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "intro-record: interrupted: nothing written\n") << c.name;
  }
}

TEST_F(RecordOutputs, ASignalIgnoredAtStartStaysIgnored) {
  Launch l = launch({"--refreshes", "400", "--raw", path("run.bin")});
  l.ignoredSignals = {SIGHUP};
  Running running(l);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  running.signal(SIGHUP);
  const Outcome run = running.wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "400 refreshes written\n");
}

TEST_F(RecordOutputs, AFullDiskFailsTheRunAndLeavesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string failing;  // the option and file the message names
    bool device = false;  // the target is the full device, which must survive
  };
  std::vector<Case> cases;
  if (mountSmall()) {
    const std::string small = path("small");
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
  if (makeDevice("full", 7)) {
    cases.push_back({{"--refreshes", "200", "--raw", path("full")}, "--raw " + path("full"), true});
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
    if (c.device) {
      struct stat st {};
      ASSERT_EQ(stat(path("full").c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
  }
}

TEST_F(RecordOutputs, AnEncoderThatMisbehavesFailsTheRunWithinItsLimit) {
  fs::create_directory(path("fakebin"));
  struct Case {
    std::string name;
    std::string script;  // after the line that notes the encoder's process id
    std::string needle;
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
  };
  for (const Case& c : cases) {
    {
      std::ofstream fake(path("fakebin/ffmpeg"));
      fake << "#!/bin/sh\necho $$ >> \"$PIDS\"\n" << c.script << "\n";
    }
    fs::permissions(path("fakebin/ffmpeg"), fs::perms::owner_all);
    Launch l = launch({"--refreshes", "100", "--video", path("run.mp4"), "--scale", "1"});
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
    // The limit, and the grace between SIGTERM and SIGKILL.
    EXPECT_LT(took, std::chrono::seconds(8)) << c.name;
    EXPECT_EQ(entries(), (std::set<std::string>{"fakebin", "fakebin/ffmpeg", "pids"})) << c.name;
    std::istringstream pids(readFile(path("pids")));
    std::string pid;
    while (pids >> pid) EXPECT_FALSE(alive(pid)) << c.name << ": process " << pid << " still runs";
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
    EXPECT_EQ(entries(), (std::set<std::string>{"fakebin", "fakebin/ffmpeg"})) << limit;
  }
}

TEST_F(RecordOutputs, AFailedWriteToStandardOutputIsAFailure) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> stdoutPath;  // none: closed
    std::string needle;
  };
  std::vector<Case> cases = {
      {"help, closed", {"--help"}, std::nullopt, "standard output: Bad file descriptor"},
      {"count, closed",
       {"--refreshes", "5", "--raw", path("run.bin")},
       std::nullopt,
       "standard output: Bad file descriptor"},
  };
  if (makeDevice("full", 7)) {
    cases.push_back({"help, full", {"--help"}, path("full"), "No space left on device"});
  }
  for (const Case& c : cases) {
    Launch l = launch(c.args);
    l.stdoutPath = c.stdoutPath;
    l.stdoutClosed = !c.stdoutPath;
    const Outcome run = testing_support::run(l);
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_NE(run.err.find(c.needle), std::string::npos) << c.name << ": " << run.err;
  }
}

}  // namespace
