// The commit of a run's files under hostile conditions: a signal during the
// renames or while a temporary is made, a run racing another for one set,
// a stale file that cannot be removed. After each, the files on disk are
// one run's whole set and no temporary is left.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::exampleVcf;
using cli_test::fixture;
using cli_test::kPanel;
using cli_test::lastLine;
using cli_test::quoted;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using Strings = std::vector<std::string>;
using Files = std::map<std::string, std::string>;  // name, content
using namespace std::chrono_literals;

const std::string kTagsnp = TAGSNP_PROGRAM;
const Strings kPanelSuffixes{".people.txt", ".names.txt", ".variants.tsv", ".samples.tsv",
                             ".legend.tsv"};

// Every file of `dir` with its content, temporaries ('.' names) among them.
Files filesOf(const std::filesystem::path& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? readFile(entry.path()).value_or("") : "(not a file)";
  }
  return files;
}

void writeFiles(const ScratchDirectory& dir, const Files& files) {
  for (const auto& [name, content] : files) writeFile(dir / name, content);
}

// Which files of `now` are as in `old`, as in `fresh`, or neither, for a
// failure's message.
std::string describe(const Files& now, const Files& old, const Files& fresh) {
  std::map<std::string, std::string> byState;
  std::set<std::string> names;
  for (const Files* set : {&now, &old, &fresh})
    for (const auto& entry : *set) names.insert(entry.first);
  const auto in = [](const Files& files, const std::string& name) {
    const auto found = files.find(name);
    return found == files.end() ? std::optional<std::string>() : found->second;
  };
  for (const auto& name : names) {
    const auto content = in(now, name);
    const bool asOld = content == in(old, name);
    const bool asNew = content == in(fresh, name);
    if (asOld != asNew || !asOld) byState[asOld ? "old" : asNew ? "new" : "neither"] += " " + name;
  }
  std::string text;
  for (const auto& [state, list] : byState) text += state + ":" + list + "\n";
  return text;
}

// Starts `command` in `dir`, its output discarded, on `cpu` when given.
pid_t spawn(const std::filesystem::path& dir, const Strings& command, int cpu = -1) {
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (cpu >= 0) CPU_SET(cpu, &cpus);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (::chdir(dir.c_str()) != 0 || null < 0) ::_exit(126);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    if (cpu >= 0) ::sched_setaffinity(0, sizeof cpus, &cpus);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool endedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
bool endedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The names of files a directory gains, as they come.
class DirectoryEvents {
 public:
  DirectoryEvents(const std::filesystem::path& dir, std::uint32_t events)
      : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, dir.c_str(), events), 0);
  }
  ~DirectoryEvents() { ::close(fd_); }
  DirectoryEvents(const DirectoryEvents&) = delete;
  DirectoryEvents& operator=(const DirectoryEvents&) = delete;

  // Waits for an event on a name that `wanted` accepts; false after `timeout`.
  bool waitFor(const std::function<bool(std::string_view name)>& wanted,
               std::chrono::milliseconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && wanted(event->name)) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

// Keeps the calling thread on one CPU while it lives, so that a child
// started on that CPU and this thread take turns on it.
class OnOneCpu {
 public:
  OnOneCpu() {
    ::sched_getaffinity(0, sizeof saved_, &saved_);
    for (cpu_ = 0; cpu_ < CPU_SETSIZE && !CPU_ISSET(cpu_, &saved_); ++cpu_) {
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    ::sched_setaffinity(0, sizeof one, &one);
  }
  ~OnOneCpu() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;
  int cpu() const { return cpu_; }

 private:
  cpu_set_t saved_;
  int cpu_ = 0;
};

// A --cores-file run of the example: 30 loci in its data (one of them
// skipped), and five beyond it, skipped, whose older files must go.
struct LociRun {
  ScratchDirectory inputs;
  Strings names;
  explicit LociRun(int beyond = 5) {
    std::string loci;
    for (int i = 0; i < 30; ++i) {
      const int start = 1995000 + 400 * i;
      loci += "20:" + std::to_string(start) + "-" + std::to_string(start + 300) + " L" +
              std::to_string(i) + "\n";
      names.push_back("L" + std::to_string(i));
    }
    for (int i = 0; i < beyond; ++i) {
      const int start = 3000000 + 100 * i;
      loci += "20:" + std::to_string(start) + "-" + std::to_string(start + 50) + " GONE" +
              std::to_string(i) + "\n";
      names.push_back("GONE" + std::to_string(i));
    }
    writeFile(inputs / "loci.txt", loci);
  }
  Strings command(const std::string& threads) const {
    return {kPanel,
            exampleVcf(),
            "--cores-file",
            inputs / "loci.txt",
            "--flank",
            "200",
            "-q",
            "--threads",
            threads,
            "-o",
            "p"};
  }
  // "old\n" in every file a run of these loci may write.
  Files oldFiles() const {
    Files old{{"p.loci.tsv", "old\n"}};
    for (const auto& name : names)
      for (const auto& suffix : kPanelSuffixes) old["p." + name + suffix] = "old\n";
    return old;
  }
  Files freshFiles() const {
    ScratchDirectory reference;
    EXPECT_TRUE(endedWell(waitFor(spawn(reference.path(), command("1")))));
    return filesOf(reference.path());
  }
};

TEST(RobustCommit, ASignalDuringTheCommitFindsOneWholeSet) {
  // SIGTERM as the first file is renamed into place, on one thread and with
  // others alive (parse workers), then at random moments of runs on four.
  const LociRun loci;
  const Files old = loci.oldFiles();
  const Files fresh = loci.freshFiles();
  ASSERT_GT(fresh.size(), 100u);
  const auto check = [&](const ScratchDirectory& out, int status) {
    EXPECT_TRUE(endedBy(status, SIGTERM) || endedWell(status)) << status;
    const Files now = filesOf(out.path());
    EXPECT_TRUE(now == old || now == fresh) << describe(now, old, fresh);
  };
  for (const char* threads : {"1", "4"}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string("--threads ") + threads + ", round " + std::to_string(round));
      ScratchDirectory out;
      writeFiles(out, old);
      DirectoryEvents renamed(out.path(), IN_MOVED_TO);
      const pid_t panel = spawn(out.path(), loci.command(threads));
      const bool aimed = renamed.waitFor([](std::string_view name) { return name[0] != '.'; });
      ::kill(panel, SIGTERM);
      check(out, waitFor(panel));
      EXPECT_TRUE(aimed) << "no file was renamed";
    }
  }
  const auto start = std::chrono::steady_clock::now();
  {
    ScratchDirectory out;
    EXPECT_TRUE(endedWell(waitFor(spawn(out.path(), loci.command("4")))));
  }
  const auto runtime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 random(20);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("random moment, round " + std::to_string(round));
    ScratchDirectory out;
    writeFiles(out, old);
    const pid_t panel = spawn(out.path(), loci.command("4"));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (runtime.count() + 1)));
    ::kill(panel, SIGTERM);
    check(out, waitFor(panel));
  }
}

TEST(RobustCommit, ASignalWhileATemporaryIsCreatedRemovesIt) {
  // SIGINT as soon as a temporary appears, while the run that makes it may
  // not yet know its name; the run and this test share one CPU, so the
  // signal comes before the run goes on.
  ScratchDirectory dir;
  writeFile(dir / "people.txt", *readFile(std::string(PANEL_EXAMPLES) + "/people.txt"));
  writeFile(dir / "names.txt", *readFile(std::string(PANEL_EXAMPLES) + "/names.txt"));
  const OnOneCpu pinned;
  int left = 0;
  for (int round = 0; round < 60; ++round) {
    writeFile(dir / "tagSNP.out", "old\n");
    DirectoryEvents created(dir.path(), IN_CREATE);
    const pid_t run =
        spawn(dir.path(), {kTagsnp, "people.txt", "names.txt", "--threads", "1"}, pinned.cpu());
    created.waitFor([](std::string_view name) { return name[0] == '.'; }, 5s);
    ::kill(run, SIGINT);
    const int status = waitFor(run);
    EXPECT_TRUE(endedBy(status, SIGINT) || endedWell(status)) << status;
    for (const auto& name : dir.files()) left += name[0] == '.';
    for (const auto& name : dir.files())
      if (name[0] == '.') std::filesystem::remove(dir / name);
  }
  EXPECT_EQ(left, 0) << "temporaries left";
}

// Whether `pid` holds a lock, or waits for one (on the directory it
// commits to).
enum class Lock { kNone, kHeld, kAwaited };
Lock lockOf(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner;
    fields >> number >> kind;
    const bool awaited = kind == "->";
    if (awaited) fields >> kind;
    fields >> mode >> access >> owner;
    if (owner == std::to_string(pid)) return awaited ? Lock::kAwaited : Lock::kHeld;
  }
  return Lock::kNone;
}

bool eventually(const std::function<bool()>& condition) {
  for (int wait = 0; wait < 20000; ++wait) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(RobustCommit, ARacingRunFindsTheStaleFilesGone) {
  // Two runs write one set one at a time, under a lock on its directory:
  // this test holds it until the run waits for it, then takes it again
  // right after the run. The run's whole set must be on disk by then, its
  // older files that it does not write removed: a panel without a legend
  // after one with, and loci skipped now that had files before.
  if (!std::filesystem::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks";
  const LociRun loci(150);
  struct Case {
    std::string name;
    Strings command;
    Files old;
    Files fresh;
  };
  std::vector<Case> cases;
  {
    const Strings panel{kPanel, fixture("core.vcf"), "-q", "-o", "p", "--types"};
    ScratchDirectory legend;
    Strings command = panel;
    command.push_back(fixture("types_text.tsv"));
    EXPECT_TRUE(endedWell(waitFor(spawn(legend.path(), command))));
    command.back() = fixture("types_numeric.tsv");
    ScratchDirectory plain;
    EXPECT_TRUE(endedWell(waitFor(spawn(plain.path(), command))));
    cases.push_back(
        {"no legend after one", command, filesOf(legend.path()), filesOf(plain.path())});
    ASSERT_TRUE(cases.back().old.contains("p.legend.tsv"));
    ASSERT_FALSE(cases.back().fresh.contains("p.legend.tsv"));
  }
  cases.push_back({"loci skipped", loci.command("4"), loci.oldFiles(), loci.freshFiles()});
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDirectory out;
    writeFiles(out, test.old);
    const int held = ::open(out.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    if (lockOf(::getpid()) != Lock::kHeld) {
      ::close(held);
      GTEST_SKIP() << "/proc/locks does not name this test's processes";
    }
    const pid_t run = spawn(out.path(), test.command);
    const auto running = [run] { return ::waitpid(run, nullptr, WNOHANG) == 0; };
    EXPECT_TRUE(eventually([&] { return lockOf(run) == Lock::kAwaited || !running(); }));
    EXPECT_EQ(filesOf(out.path()).size(), test.old.size() + test.fresh.size())
        << "the run waits with every temporary written";
    ASSERT_EQ(::flock(held, LOCK_UN), 0);
    // Once the run has the lock, or has renamed its first file and let the
    // lock go already, this waits for it.
    std::string first;  // a file the run changes
    for (const auto& [name, content] : test.fresh)
      if (first.empty() && test.old.at(name) != content) first = name;
    EXPECT_TRUE(eventually([&] {
      return lockOf(run) == Lock::kHeld || readFile(out / first) == test.fresh.at(first);
    }));
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const Files now = filesOf(out.path());
    ::close(held);
    EXPECT_TRUE(now == test.fresh) << describe(now, test.old, test.fresh);
    EXPECT_TRUE(endedWell(waitFor(run)));
    EXPECT_TRUE(filesOf(out.path()) == test.fresh);
  }
}

TEST(RobustCommit, AStaleFileThatCannotBeRemovedStopsTheRunBeforeAnyRename) {
  // A directory where an older file would be removed: a panel's legend, a
  // skipped locus's people file. The run fails naming it, and every file is
  // as it was.
  const LociRun loci;
  Files panel;
  for (const auto& suffix : kPanelSuffixes) panel["p" + suffix] = "old\n";
  struct Case {
    std::string name;
    Strings command;
    Files old;
    std::string blocked;
  };
  const std::vector<Case> cases{
      {"legend",
       {kPanel, fixture("core.vcf"), "--types", fixture("types_numeric.tsv"), "-o", "p"},
       panel,
       "p.legend.tsv"},
      {"skipped locus", loci.command("4"), loci.oldFiles(), "p.GONE3.people.txt"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDirectory out;
    Files old = test.old;
    old.erase(test.blocked);
    writeFiles(out, old);
    std::filesystem::create_directory(out / test.blocked);
    writeFile(out / (test.blocked + "/kept"), "kept\n");
    Strings arguments(test.command.begin() + 1, test.command.end());
    const auto result = out.run(test.command[0], arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(lastLine(result.err), "tagsnp-panel: error: " + test.blocked +
                                        ": cannot remove the old file: Is a directory");
    Files now = filesOf(out.path());
    now.erase(test.blocked);
    EXPECT_TRUE(now == old) << describe(now, old, {});
    EXPECT_EQ(readFile(out / (test.blocked + "/kept")), "kept\n");
  }
}

}  // namespace
