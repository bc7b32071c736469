#include "io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "compressed.h"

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
      ::_exit(1);
    }
  }
  const char* unknown = "tagsnp: error: an input file could not be read while in use\n";
  (void)!::write(STDERR_FILENO, unknown, std::strlen(unknown));
  ::_exit(1);
}

void watchMapping(const std::string& path, const void* address, std::size_t size) {
  for (MappedRange& range : mappedRanges) {
    if (range.length > 0) continue;
    std::string message = "tagsnp: error: " + path.substr(0, 400) +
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

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

// Calls `visit(lineNumber, line)` for each line without its newline; a
// final line without a newline counts, an empty tail after it does not.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    std::size_t end = found ? static_cast<const char*>(found) - text.data() : text.size();
    visit(++lineNumber, text.substr(start, end - start));
    start = end + 1;
  }
}

void rejectNul(const InputFile& file, std::size_t lineNumber, std::string_view line) {
  if (std::memchr(line.data(), '\0', line.size()) != nullptr)
    throw InputError({file.path, lineNumber, "the line holds a NUL byte; expected text"});
}

}  // namespace

FileMapping::~FileMapping() {
  unwatchMapping(address);
  ::munmap(const_cast<void*>(address), size);
}

std::optional<InputFile> loadFile(const std::string& path, std::string& reason) {
  // Non-blocking open so that a FIFO without a writer cannot hang the run.
  Descriptor in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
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
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) >= kMapThreshold) {
    auto size = static_cast<std::size_t>(info.st_size);
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in.fd, 0);
    if (address != MAP_FAILED) {
      ::madvise(address, size, MADV_SEQUENTIAL);
      file.mapping = std::make_shared<const FileMapping>(address, size);
      watchMapping(path, address, size);
      inflateIfCompressed(file);
      return file;
    }
  }
  if (S_ISFIFO(info.st_mode)) {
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

void inflateIfCompressed(InputFile& file) {
  std::string_view text = file.text();
  if (!looksCompressed(text)) return;
  try {
    file.bytes = decompress(text, file.path);
  } catch (const DecompressError& e) {
    throw InputError({file.path, 0, e.what()});
  }
  file.mapping.reset();
}

std::optional<TypeKey> parseTypeKey(std::string_view label) {
  std::size_t i = 0;
  while (i < label.size() && (label[i] == ' ' || (label[i] >= '\t' && label[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < label.size() && (label[i] == '+' || label[i] == '-')) negative = label[i++] == '-';
  TypeKey key;
  // Accumulate negatively so that the most negative value fits too.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i) {
    int digit = label[i] - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
    key.hasDigits = true;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  key.value = value;
  return key;
}

namespace {

// Whether a span holds neither a newline nor a NUL byte; one vectorised pass.
bool holdsNoNewlineOrNul(const char* bytes, std::size_t size) {
  unsigned char found = 0;
  for (std::size_t i = 0; i < size; ++i) found |= (bytes[i] == '\n') | (bytes[i] == '\0');
  return found == 0;
}

// The end of a record line that starts at `start` when it has the usual
// shape: a label without tabs, one tab, and `length` plain characters up to
// the newline or the end of the text. npos when the line needs a full look.
std::size_t usualLineEnd(std::string_view text, std::size_t start, std::size_t length,
                         std::size_t& tab) {
  constexpr std::size_t kLongestUsualLabel = 64;
  std::size_t limit = std::min(text.size(), start + kLongestUsualLabel);
  std::size_t i = start;
  while (i < limit && text[i] != '\t' && text[i] != '\n' && text[i] != '\0') ++i;
  // A label starting with a space or CR may belong to a blank line.
  if (i == start || i == limit || text[i] != '\t' || text[start] == ' ' || text[start] == '\r')
    return std::string_view::npos;
  std::size_t end = i + 1 + length;
  if (end > text.size() || (end < text.size() && text[end] != '\n')) return std::string_view::npos;
  if (!holdsNoNewlineOrNul(text.data() + i + 1, length)) return std::string_view::npos;
  tab = i;
  return end;
}

}  // namespace

std::vector<Diagnostic> readFile(const InputFile& file, PeopleTable& table, PeopleTable& copy,
                                 RunCounts& counts) {
  table.clear();
  std::vector<Diagnostic> warnings;
  std::size_t labelsWithoutNumber = 0;
  Diagnostic firstWithoutNumber;
  auto take = [&](std::size_t lineNumber, std::string_view label, std::string_view haplotype) {
    auto fail = [&](const std::string& what) { throw InputError({file.path, lineNumber, what}); };
    PersonRecord record;
    record.line = lineNumber;
    record.typeLabel = label;
    record.haplotype = haplotype;
    if (haplotype.empty() || haplotype == "\r")
      fail("the haplotype after the tab is empty; expected one allele character per SNP column");
    if (haplotype.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
      fail("the haplotype has more SNP columns than the 2,147,483,647 this tool can number");
    auto key = parseTypeKey(label);
    if (!key) fail("type label " + quoted(label) + " is a number too large for 64 bits");
    record.typeKey = key->value;
    if (!key->hasDigits && labelsWithoutNumber++ == 0)
      firstWithoutNumber = {file.path, lineNumber, quoted(label)};
    if (!table.empty() && haplotype.size() != table.front().haplotype.size()) {
      std::string_view first = table.front().haplotype;
      std::string what = "haplotype has " + std::to_string(haplotype.size()) +
                         " characters, but the first record's (line " +
                         std::to_string(table.front().line) + ") has " +
                         std::to_string(first.size());
      if ((first.back() == '\r') != (haplotype.back() == '\r'))
        what += "; the file mixes CR LF and LF line endings";
      fail(what);
    }
    table.push_back(record);
  };
  // Look at a whole line: blank, leading tabs, missing tab, NUL bytes.
  auto takeAnyLine = [&](std::size_t lineNumber, std::string_view line) {
    rejectNul(file, lineNumber, line);
    if (isBlank(line)) return;
    std::size_t labelStart = line.find_first_not_of('\t');
    std::size_t tab = line.find('\t', labelStart);
    if (tab == std::string_view::npos)
      throw InputError({file.path, lineNumber,
                        "expected a type label, a tab and a haplotype, but the line has no tab"});
    take(lineNumber, line.substr(labelStart, tab - labelStart), line.substr(tab + 1));
  };
  std::string_view text = file.text();
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    ++lineNumber;
    std::size_t tab = 0;
    std::size_t end = table.empty()
                          ? std::string_view::npos
                          : usualLineEnd(text, start, table.front().haplotype.size(), tab);
    if (end != std::string_view::npos) {
      take(lineNumber, text.substr(start, tab - start), text.substr(tab + 1, end - tab - 1));
    } else {
      const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
      end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                  : text.size();
      takeAnyLine(lineNumber, text.substr(start, end - start));
    }
    start = end + 1;
  }
  if (labelsWithoutNumber > 0) {
    firstWithoutNumber.message =
        "type label " + firstWithoutNumber.message +
        " has no leading number and is read as type 0 (" + std::to_string(labelsWithoutNumber) +
        (labelsWithoutNumber == 1 ? " label was" : " labels were") + " read this way)";
    warnings.push_back(firstWithoutNumber);
  }
  copy = table;
  counts.peopleNum = table.size();
  return warnings;
}

std::vector<std::string_view> readFile1(const InputFile& file) {
  std::vector<std::string_view> names;
  forEachLine(file.text(), [&](std::size_t lineNumber, std::string_view line) {
    rejectNul(file, lineNumber, line);
    names.push_back(line);
  });
  return names;
}

std::string writeFile(std::span<const std::string_view> names, int tagNum,
                      std::span<const SnpCover> snpTable) {
  std::string report = "total " + std::to_string(tagNum) + " tag SNP\n";
  report += "\n\n" + std::string(41, '-') + "\n\n";
  for (int i = 0; i < tagNum; ++i) {
    auto column = static_cast<std::size_t>(snpTable[static_cast<std::size_t>(i)].column);
    if (column < names.size()) report += names[column];
    report += '\n';
  }
  return report;
}

namespace {

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

[[noreturn]] void failWriting(const std::string& path, int error) {
  throw RunError("cannot write " + path + ": " + systemReason(error));
}

}  // namespace

// Paths that name a descriptor the caller already opened (a shell
// redirection): written where that descriptor points, appending, and never
// replaced, whatever kind of file lies behind them.
bool namesOpenDescriptor(const std::string& path) {
  for (std::string_view prefix : {"/dev/stdout", "/dev/stderr", "/dev/fd/", "/proc/self/fd/"})
    if (path.starts_with(prefix)) return true;
  return false;
}

void replaceFile(const std::string& requested, std::string_view text) {
  if (namesOpenDescriptor(requested)) {
    Descriptor out{::open(requested.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)};
    if (out.fd < 0 || !writeAll(out.fd, text)) failWriting(requested, errno);
    return;
  }
  struct stat existing {};
  bool exists = ::stat(requested.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) failWriting(requested, EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    Descriptor out{::open(requested.c_str(), O_WRONLY | O_CLOEXEC)};
    if (out.fd < 0 || !writeAll(out.fd, text)) failWriting(requested, errno);
    return;
  }
  // A symbolic link stays: the file it leads to, existing or not yet, is
  // the one replaced.
  std::string path = requested;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) break;
    target.resize(static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    path = target.starts_with('/') || slash == std::string::npos
               ? target
               : path.substr(0, slash + 1) + target;
  }
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = directory + "." + base + ".XXXXXX";
  Descriptor out{::mkstemp(temporary.data())};
  if (out.fd < 0) failWriting(requested, errno);
  // Give the new file the mode that creating it directly would give.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~mask);
  bool ok = ::fchmod(out.fd, mode) == 0 && writeAll(out.fd, text) && ::fsync(out.fd) == 0;
  int error = errno;
  if (ok) {
    ok = ::close(out.fd) == 0;
    error = errno;
    out.fd = -1;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    failWriting(requested, error);
  }
}

}  // namespace tagsnp
