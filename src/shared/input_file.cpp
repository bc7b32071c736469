#include "shared/input_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

}  // namespace

FileMapping::~FileMapping() {
  unwatchMapping(address);
  ::munmap(const_cast<void*>(address), size);
}

std::optional<InputFile> loadFile(const std::string& requested, std::string& reason) {
  const bool standardInput = requested == "-";
  const std::string path = standardInput ? kStandardInputName : requested;
  // Non-blocking open so that a FIFO without a writer cannot hang the run;
  // standard input is read as it comes, whatever is behind it.
  Descriptor in{standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                              : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (in.fd < 0) {
    reason = systemReason(errno);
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
  if (S_ISFIFO(info.st_mode) && !standardInput) {
    // A first read tells a FIFO with a writer (data or EAGAIN) from one
    // that nobody writes to (end of file at once).
    char first[4096];
    ssize_t got;
    do {
      got = ::read(in.fd, first, sizeof first);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
      reason = "nothing is writing to this FIFO";
      return std::nullopt;
    }
    if (got < 0 && errno != EAGAIN) {
      reason = systemReason(errno);
      return std::nullopt;
    }
    if (got > 0) file.bytes.assign(first, first + got);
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

void inflateIfCompressed(InputFile& file) {
  std::string_view text = file.text();
  if (!looksCompressed(text)) return;
  file.bytes = decompress(text, file.path);
  file.mapping.reset();
}

}  // namespace tagsnp
