/*
 * Runs solver work in a forked child and brings its answers back through a pipe. The child writes
 * tagged records with ReportSink; the parent polls the pipe until a deadline, cuts complete
 * records out of a buffer and hands each report to a callback. A guard kills and reaps the child
 * however the parent leaves, so the time limit holds even if the solver does not stop by itself.
 * Memory running out in the child reaches the caller as std::bad_alloc.
 */
#include "select/solver_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <string>

#include "shared/diagnostics.h"

namespace tagsnp {
namespace {

// The child's status when it ran out of memory, and the record kinds.
constexpr int kOutOfMemoryStatus = 3;
// For exceptions other than std::bad_alloc and Error; the parent turns it into an Error with a
// fixed text.
constexpr int kFailedStatus = 4;
constexpr char kReport = 'R';
constexpr char kError = 'E';

// Sent as raw bytes, which works because both ends are the same program after a fork. The column
// numbers follow it as 32-bit integers.
struct ReportHeader {
  double bound;
  double lpBound;
  double solverBound;
  std::uint64_t impliedPairs;
  std::uint64_t duplicateColumns;
  std::uint64_t dominatedColumns;
  std::uint32_t proven;
  std::uint32_t columnCount;
};

// A pipe may take only part of the bytes, so the loop goes on from where the last write stopped.
void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ::_exit(1);  // the parent is gone
    done += static_cast<std::size_t>(written);
  }
}

// Copies the bytes of the value as they lie in memory, so T must be trivially copyable and hold no
// pointers.
template <class T>
void append(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Parses the complete records at the front of `buffer`, removing them.
void takeRecords(std::string& buffer, const std::function<void(SearchReport&&)>& onReport) {
  // Start of the first record not yet handled. A record cut off by the end of a read stays in the
  // buffer until the rest arrives.
  std::size_t at = 0;
  for (;;) {
    if (buffer.size() - at < 1) break;
    const char kind = buffer[at];
    if (kind == kReport) {
      if (buffer.size() - at < 1 + sizeof(ReportHeader)) break;
      ReportHeader header;
      // Copied out because the kind byte before it leaves the header at an unaligned place in the
      // buffer.
      std::memcpy(&header, buffer.data() + at + 1, sizeof header);
      // With a 56-byte header, a report of 3 columns takes 1 + 56 + 12 = 69 bytes.
      const std::size_t size = 1 + sizeof header + header.columnCount * sizeof(std::int32_t);
      if (buffer.size() - at < size) break;
      SearchReport report;
      report.bound = header.bound;
      report.lpBound = header.lpBound;
      report.solverBound = header.solverBound;
      report.impliedPairs = header.impliedPairs;
      report.duplicateColumns = header.duplicateColumns;
      report.dominatedColumns = header.dominatedColumns;
      report.proven = header.proven != 0;
      report.columns.resize(header.columnCount);
      std::memcpy(report.columns.data(), buffer.data() + at + 1 + sizeof header,
                  header.columnCount * sizeof(std::int32_t));
      at += size;
      onReport(std::move(report));
    } else if (kind == kError) {
      std::uint32_t length = 0;
      if (buffer.size() - at < 1 + sizeof length) break;
      std::memcpy(&length, buffer.data() + at + 1, sizeof length);
      if (buffer.size() - at < 1 + sizeof length + length) break;
      // The child's Error is raised again in the parent with its message. Reports that came before
      // it have already been passed on.
      throw Error(buffer.substr(at + 1 + sizeof length, length));
    } else {
      throw Error("the solver process sent an unreadable answer");
    }
  }
  buffer.erase(0, at);
}

// Kills and reaps the child unless it has been reaped.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  // A copy would kill and reap the same process a second time.
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  ~ChildGuard() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  // Waits for the child; returns its wait status.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may be given to another process, so the destructor must not signal
    // it.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// Ends through _exit on every path: returning would carry on with the caller's code in a second
// process, and exit would run the parent's exit handlers.
[[noreturn]] void runChild(const std::function<void(const ReportSink&)>& work, int fd,
                           pid_t parent) {
  // The run's signal handlers remove its temporaries; that is the parent's
  // work, so the child just ends.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
  // Nor does it outlive the parent, whatever ends it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the request above took effect, and then no signal would come.
  // A changed parent number shows that.
  if (::getppid() != parent) ::_exit(0);
  // The solver's own messages (an assertion it fails when memory runs out)
  // would only garble the run's; the parent says what happened.
  const int quiet = ::open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::close(quiet);
  }
  try {
    work(ReportSink(fd));
  } catch (const std::bad_alloc&) {
    ::_exit(kOutOfMemoryStatus);
  } catch (const Error& e) {
    // The record is the kind byte, a 32-bit length and the text. The child then exits with 0, as
    // the record alone tells the parent of the error.
    std::string record(1, kError);
    const std::string message = e.what();
    append(record, static_cast<std::uint32_t>(message.size()));
    record += message;
    writeAll(fd, record);
  } catch (...) {
    ::_exit(kFailedStatus);
  }
  ::_exit(0);
}

}  // namespace

void ReportSink::send(const SearchReport& report) const {
  std::string record(1, kReport);
  // Values are matched to fields by position, so their order must follow the struct.
  const ReportHeader header{report.bound,
                            report.lpBound,
                            report.solverBound,
                            report.impliedPairs,
                            report.duplicateColumns,
                            report.dominatedColumns,
                            report.proven ? 1u : 0u,
                            static_cast<std::uint32_t>(report.columns.size())};
  append(record, header);
  for (int column : report.columns) append(record, static_cast<std::int32_t>(column));
  writeAll(fd_, record);
}

void runInChild(const std::function<void(const ReportSink&)>& work,
                std::chrono::steady_clock::time_point deadline,
                const std::function<void(SearchReport&&)>& onReport,
                const std::function<void()>& afterFork) {
  int ends[2];
  if (::pipe(ends) != 0) throw std::bad_alloc();
  // Pending output would otherwise be copied into the child and could be written twice.
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::bad_alloc();
  }
  // Each side closes the end it does not use. If the parent kept the write end open, its read
  // would never report the end of the stream.
  if (pid == 0) {
    ::close(ends[0]);
    runChild(work, ends[1], parent);
  }
  ::close(ends[1]);
  // From here on, a return or an exception, also one from a callback, ends the child.
  ChildGuard child(pid);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } reader{ends[0]};
  if (afterFork) afterFork();
  std::string buffer;
  char chunk[1 << 16];
  for (;;) {
    // Rounds down to whole milliseconds, so less than one left counts as time up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Running out of time is no error: the caller keeps whatever reports have arrived.
    if (left.count() <= 0) return;  // the guard kills the child
    pollfd watch{reader.fd, POLLIN, 0};
    // Waiting at most a second at a time keeps the value within int however far off the deadline
    // is. After a timeout the loop looks at the clock again.
    const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) throw Error("cannot wait for the solver process");
    if (ready <= 0) continue;
    const ssize_t got = ::read(reader.fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the write end is closed, normally because the child has ended; its status
    // then tells how.
    if (got <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(got));
    takeRecords(buffer, onReport);
  }
  const int status = child.wait();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  // What remains after this, the out-of-memory status or death by a signal such as a failed
  // assertion's abort, is treated as lack of memory.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kFailedStatus)
    throw Error("the solver process failed");
  throw std::bad_alloc();
}

ProgramResult solveCoverProgramInChild(int columnCount, const std::vector<ProgramRow>& rows,
                                       const std::vector<int>& incumbent, double seconds) {
  // The solver is asked to stop at `seconds`; the grace lets its answer
  // arrive before the child is killed.
  constexpr double kGraceSeconds = 0.5;
  // A limit of 10 seconds kills the child at 10.5; a negative one leaves just the grace.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::max(0.0, seconds) + kGraceSeconds));
  // Keeps its default values when no report arrives in time.
  ProgramResult result;
  runInChild(
      [&](const ReportSink& sink) {
        // This runs in the child, on its own copy of the captured data. Assigning to `result` here
        // would not reach the parent, so the answer goes through the sink.
        const ProgramResult solved = solveCoverProgram(columnCount, rows, incumbent, seconds);
        SearchReport report;
        // Columns are sent only for a found solution, which lets the parent read an empty list as
        // none found.
        if (solved.found) report.columns = solved.columns;
        report.bound = solved.bound;
        report.proven = solved.proven;
        sink.send(report);
      },
      deadline,
      [&](SearchReport&& report) {
        // Rows of positive demand need some column: no column is no answer.
        result.found = !report.columns.empty();
        result.columns = std::move(report.columns);
        result.bound = report.bound;
        result.proven = report.proven;
      });
  return result;
}

}  // namespace tagsnp
