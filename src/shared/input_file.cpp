#include "shared/input_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "shared/diagnostics.h"
#include "shared/gzip.h"

namespace tagsnp {
namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string systemReason(int error) { return std::strerror(error); }

// Reads until end of file into `bytes`, growing it as needed.
bool readAll(int fd, std::vector<char>& bytes, std::size_t expected, std::string& reason) {
  std::size_t used = bytes.size();
  bytes.resize(std::max<std::size_t>(used + expected + 1, used + 65536));
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      reason = systemReason(errno);
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return true;
}

// Files at least this large are mapped rather than copied.
constexpr std::size_t kMapThreshold = 1 << 20;

// Mapped files, for the SIGBUS handler: a page that can no longer be read
// (the file shrank, or the disk failed) ends the run with a message.
struct MappedRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  char message[512] = {};
  std::size_t length = 0;
};
MappedRange mappedRanges[4];

void onBusError(int, siginfo_t* info, void*) {
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const char* opened = "File could not be opened\n";
  (void)!::write(STDOUT_FILENO, opened, std::strlen(opened));
  for (const MappedRange& range : mappedRanges) {
    if (range.length > 0 && address >= range.begin && address < range.end) {
      (void)!::write(STDERR_FILENO, range.message, range.length);
      ::_exit(exitCode(ExitStatus::kFailure));
    }
  }
  // The program's own name: this handler serves every tool.
  const char* program = program_invocation_short_name;
  const char* unknown = ": error: an input file could not be read while in use\n";
  (void)!::write(STDERR_FILENO, program, std::strlen(program));
  (void)!::write(STDERR_FILENO, unknown, std::strlen(unknown));
  ::_exit(exitCode(ExitStatus::kFailure));
}

void watchMapping(const std::string& path, const void* address, std::size_t size) {
  for (MappedRange& range : mappedRanges) {
    if (range.length > 0) continue;
    std::string message = std::string(program_invocation_short_name).substr(0, 64) +
                          ": error: " + path.substr(0, 400) +
                          ": the file shrank or could not be read while in use\n";
    std::memcpy(range.message, message.data(), message.size());
    range.begin = reinterpret_cast<std::uintptr_t>(address);
    range.end = range.begin + size;
    range.length = message.size();
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &action, nullptr);
    return;
  }
}

void unwatchMapping(const void* address) {
  for (MappedRange& range : mappedRanges)
    if (range.begin == reinterpret_cast<std::uintptr_t>(address)) range = MappedRange{};
}

// How long a FIFO may wait for its writer to open it: `producer > fifo &`
// then `tool fifo` starts the two at once, in either order.
constexpr int kWriterWaits = 50;
constexpr long kWriterWaitNanoseconds = 10'000'000;

// Whether the FIFO or pipe `fd`, opened without blocking, is or was being
// written to: false, with `reason`, for a FIFO that no writer opens within
// half a second, which a blocking open or read would wait on forever. It
// peeks (tee copies without consuming), so that the caller still reads
// every byte.
bool fifoHasWriter(int fd, std::string& reason) {
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
    reason = systemReason(errno);
    return false;
  }
  const Descriptor peekRead{ends[0]};
  const Descriptor peekWrite{ends[1]};
  // A pipe (not a named FIFO) was made with its writing end: when empty
  // with no writer, its writer has finished and the input is empty.
  struct statfs system {};
  const bool anonymous = ::fstatfs(fd, &system) == 0 && system.f_type == PIPEFS_MAGIC;
  for (int wait = 0;; ++wait) {
    ssize_t got;
    do {
      got = ::tee(fd, peekWrite.fd, 1, SPLICE_F_NONBLOCK);
    } while (got < 0 && errno == EINTR);
    // Data, or a writer that has yet to write.
    if (got > 0 || (got < 0 && errno == EAGAIN)) return true;
    if (got < 0) {
      reason = systemReason(errno);
      return false;
    }
    // Empty with no writer. The kernel reports a hang-up once a writer has
    // come and gone: it wrote nothing, and the input is empty.
    pollfd watch{fd, POLLIN, 0};
    const bool hungUp = ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLHUP) != 0;
    if (anonymous || hungUp) return true;
    if (wait == kWriterWaits) break;
    const timespec pause{0, kWriterWaitNanoseconds};
    ::nanosleep(&pause, nullptr);
  }
  reason = "nothing is writing to this FIFO";
  return false;
}

}  // namespace

FileMapping::~FileMapping() {
  unwatchMapping(address);
  ::munmap(const_cast<void*>(address), size);
}

std::optional<InputFile> loadFile(const std::string& requested, std::string& reason,
                                  bool dashIsStandardInput) {
  const bool standardInput = dashIsStandardInput && requested == "-";
  const std::string path = standardInput ? kStandardInputName : requested;
  // Standard input is read as it comes, whatever is behind it.
  Descriptor in{standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                              : openInput(path, reason)};
  if (in.fd < 0) {
    if (standardInput) reason = systemReason(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) {
    reason = systemReason(errno);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = systemReason(EISDIR);
    return std::nullopt;
  }
  InputFile file{path, {}, {}};
  file.device = static_cast<std::uint64_t>(info.st_dev);
  file.inode = static_cast<std::uint64_t>(info.st_ino);
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) >= kMapThreshold) {
    auto size = static_cast<std::size_t>(info.st_size);
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in.fd, 0);
    if (address != MAP_FAILED) {
      ::madvise(address, size, MADV_SEQUENTIAL);
      file.mapping = std::make_shared<const FileMapping>(address, size);
      watchMapping(path, address, size);
      inflateIfCompressed(file);
      return file;
    }
  }
  int flags = ::fcntl(in.fd, F_GETFL);
  if (flags < 0 || ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    reason = systemReason(errno);
    return std::nullopt;
  }
  std::size_t expected = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  if (!readAll(in.fd, file.bytes, expected, reason)) return std::nullopt;
  inflateIfCompressed(file);
  return file;
}

int openInput(const std::string& path, std::string& reason) {
  // Non-blocking, so that a FIFO without a writer cannot hang the run.
  Descriptor in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0) {
    reason = systemReason(errno);
    return -1;
  }
  if (S_ISFIFO(info.st_mode) && !fifoHasWriter(in.fd, reason)) return -1;
  const int flags = ::fcntl(in.fd, F_GETFL);
  if (flags < 0 || ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    reason = systemReason(errno);
    return -1;
  }
  return std::exchange(in.fd, -1);
}

bool isSameFile(const InputFile& file, const std::string& path) {
  struct stat info {};
  if (file.inode == 0 || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return static_cast<std::uint64_t>(info.st_dev) == file.device &&
         static_cast<std::uint64_t>(info.st_ino) == file.inode;
}

void refuseToReplaceInput(const std::string& output, const std::vector<const InputFile*>& inputs,
                          const std::vector<std::string>& inputPaths, std::string_view what) {
  const auto refuse = [&](const std::string& input) {
    throw Error((what.empty() ? "" : std::string(what) + " ") + output + " is the input " + input +
                "; refusing to replace it");
  };
  for (const InputFile* input : inputs)
    if (isSameFile(*input, output)) refuse(input->path);
  struct stat written {};
  if (inputPaths.empty() || ::stat(output.c_str(), &written) != 0) return;
  for (const auto& input : inputPaths) {
    struct stat read {};
    if (input.empty() || input == "-" || ::stat(input.c_str(), &read) != 0 ||
        !S_ISREG(read.st_mode))
      continue;
    if (written.st_dev == read.st_dev && written.st_ino == read.st_ino) refuse(input);
  }
}

void refuseToReplaceInputs(const std::vector<std::string>& outputs,
                           const std::vector<std::string>& inputs) {
  for (const auto& input : inputs)
    for (const auto& output : outputs) refuseToReplaceInput(output, {}, {input});
}

void releaseMappedPages(const InputFile& file, std::size_t begin, std::size_t end) {
  if (!file.mapping || begin >= end) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(file.mapping->address);
  const std::uintptr_t from = (base + begin + page - 1) & ~(page - 1);
  const std::uintptr_t to =
      end >= file.mapping->size ? base + file.mapping->size : (base + end) & ~(page - 1);
  // The mapping is private and never written, so its pages are the file's.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void inflateIfCompressed(InputFile& file) {
  std::string_view text = file.text();
  if (!looksCompressed(text)) return;
  file.bytes = decompress(text, file.path);
  file.mapping.reset();
}

}  // namespace tagsnp
