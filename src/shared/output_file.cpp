#include "shared/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "shared/diagnostics.h"

namespace tagsnp {

// Temporaries that a signal ending the run must remove, as a list that only
// grows: a slot is pushed once and then reused, so the handler can walk it
// with plain atomic loads while other threads claim and release slots. A run
// may hold any number of temporaries at once (a loci run holds five a locus).
struct CleanupSlot {
  std::atomic<bool> used{false};
  std::vector<char> path;  // never resized while the slot is in the list
  CleanupSlot* next = nullptr;
};

namespace {

std::atomic<CleanupSlot*> cleanupSlots{nullptr};
std::atomic<bool> handlersInstalled{false};
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr std::size_t kSlotPathSize = 4096;

void onTerminatingSignal(int signal) {
  for (CleanupSlot* slot = cleanupSlots.load(); slot != nullptr; slot = slot->next)
    if (slot->used.load()) ::unlink(slot->path.data());
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installHandlers() {
  if (handlersInstalled.exchange(true)) return;
  for (int signal : kCleanupSignals) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // keep what the caller chose to ignore
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// A free slot holding `path`, or nullptr for a path too long to hold.
CleanupSlot* claimSlot(const std::string& path) {
  if (path.size() >= kSlotPathSize) return nullptr;
  installHandlers();
  for (CleanupSlot* slot = cleanupSlots.load(); slot != nullptr; slot = slot->next) {
    bool expected = false;
    if (!slot->used.compare_exchange_strong(expected, true)) continue;
    // Marked used before the path is whole: the handler then unlinks a name
    // that is not yet a file, which is harmless.
    std::memcpy(slot->path.data(), path.c_str(), path.size() + 1);
    return slot;
  }
  auto* slot = new CleanupSlot;  // kept for the process's life, reused
  slot->path.assign(kSlotPathSize, '\0');
  std::memcpy(slot->path.data(), path.c_str(), path.size() + 1);
  slot->used.store(true);
  slot->next = cleanupSlots.load();
  while (!cleanupSlots.compare_exchange_weak(slot->next, slot)) {
  }
  return slot;
}

void releaseSlot(CleanupSlot*& slot) {
  if (slot != nullptr) slot->used.store(false);
  slot = nullptr;
}

// Paths that name a descriptor the caller already opened (a shell
// redirection): written where that descriptor points, appending, and never
// replaced, whatever kind of file lies behind them.
bool namesOpenDescriptor(const std::string& path) {
  for (std::string_view prefix : {"/dev/stdout", "/dev/stderr", "/dev/fd/", "/proc/self/fd/"})
    if (path.starts_with(prefix)) return true;
  return false;
}

// The file a chain of symbolic links leads to, existing or not yet.
std::string followLinks(std::string path) {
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
  return path;
}

// The directory holding `path`, for syncing and locking it.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Holds back the signals that end a run while it lives; a held signal is
// delivered when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (int signal : kCleanupSignals) ::sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

constexpr std::size_t kBufferSize = 1 << 20;
// A temporary's pages are handed to the disk every this many bytes while it
// is written, so that the sync at its end waits only for the last of them.
constexpr std::size_t kWritebackBytes = std::size_t{4} << 20;
// Bytes of the target's name kept in its temporary's name.
constexpr std::size_t kTemporaryStemLength = 32;

}  // namespace

OutputFile::OutputFile(std::string path) : requested_(std::move(path)) {
  if (requested_ == "-") {
    requested_ = "standard output";
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) fail(errno);
    return;
  }
  if (namesOpenDescriptor(requested_)) {
    fd_ = ::open(requested_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    return;
  }
  struct stat existing {};
  const bool exists = ::stat(requested_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) fail(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    // Without blocking: a FIFO nobody reads fails (ENXIO) instead of waiting.
    fd_ = ::open(requested_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 && errno == ENXIO) fail("nobody is reading from this FIFO");
    if (fd_ < 0) fail(errno);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) fail(errno);
    return;
  }
  target_ = followLinks(requested_);
  const std::size_t slash = target_.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // A short name, so that a target name of up to 255 bytes still works.
  temporary_ = directory + "." + base.substr(0, kTemporaryStemLength) + ".XXXXXX";
  // Claimed before the file exists, so that no signal can leave it behind.
  slot_ = claimSlot(temporary_);
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) {
    int error = errno;
    releaseSlot(slot_);
    temporary_.clear();
    fail(error);
  }
  if (slot_ != nullptr) std::memcpy(slot_->path.data(), temporary_.c_str(), temporary_.size() + 1);
  // Give the new file the mode that creating it directly would give.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_ = static_cast<int>(exists ? (existing.st_mode & 07777) : (0666 & ~mask));
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  releaseSlot(slot_);
}

bool OutputFile::isStream() const { return target_.empty(); }

void OutputFile::write(std::string_view text) {
  // A stream's text waits for the commit: nothing reaches it before then.
  if (!isStream() && buffer_.size() + text.size() > kBufferSize) flush();
  if (!isStream() && text.size() >= kBufferSize)
    writeOut(text);
  else
    buffer_ += text;
}

void OutputFile::flush() {
  writeOut(buffer_);
  buffer_.clear();
}

void OutputFile::writeOut(std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(fd_, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(put));
    written_ += static_cast<std::size_t>(put);
  }
#ifdef SYNC_FILE_RANGE_WRITE
  // Starts the writeback, without waiting for it; only a hint, so its
  // errors are left to the sync that follows.
  if (!temporary_.empty() && written_ - handedToDisk_ >= kWritebackBytes) {
    ::sync_file_range(fd_, static_cast<off_t>(handedToDisk_),
                      static_cast<off_t>(written_ - handedToDisk_), SYNC_FILE_RANGE_WRITE);
    handedToDisk_ = written_;
  }
#endif
}

void OutputFile::finish() {
  if (finished_ || isStream()) return;
  flush();
  // A finished file holds no buffer, so a set of many holds few.
  std::string().swap(buffer_);
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0 || ::fsync(fd_) != 0) fail(errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  finished_ = true;
}

void OutputFile::commit() {
  const std::string directory = commitUnsynced();
  if (!directory.empty()) syncDirectory(directory);
}

std::string OutputFile::commitUnsynced() {
  if (isStream()) {
    flush();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    return {};
  }
  finish();
  if (temporary_.empty()) return {};
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();
  releaseSlot(slot_);
  return directoryOf(target_);
}

void OutputFile::syncDirectory(const std::string& directory) {
  // A rename lasts only once the directory that holds it is on disk.
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void OutputFile::fail(int error) const { fail(std::strerror(error)); }

void OutputFile::fail(const std::string& reason) const {
  throw Error("cannot write " + requested_ + ": " + reason);
}

namespace {

// The target as one spelling: ./a, a and dir/../a are one file.
std::string canonicalTarget(const std::string& target) {
  std::error_code error;
  const auto canonical = std::filesystem::weakly_canonical(target, error);
  return error ? target : canonical.string();
}

}  // namespace

OutputFile& OutputSet::add(const std::string& path, const std::string& what) {
  auto file = std::make_unique<OutputFile>(path);
  std::string target = file->target().empty() ? "" : canonicalTarget(file->target());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const OutputFile& other = *files_[i];
    const bool sameStream = file->path() == "standard output" && other.path() == file->path();
    if ((!target.empty() && target == canonicalTargets_[i]) || sameStream)
      throw Error(what + " and " + names_[i] + " both write " + path);
  }
  files_.push_back(std::move(file));
  names_.push_back(what);
  canonicalTargets_.push_back(std::move(target));
  return *files_.back();
}

namespace {

// Exclusive locks on directories, taken in name order so that two runs
// never wait for each other in a cycle; released when destroyed.
class DirectoryLocks {
 public:
  explicit DirectoryLocks(std::vector<std::string> directories) {
    std::sort(directories.begin(), directories.end());
    directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
    for (const auto& directory : directories) {
      const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;  // the rename itself will say what is wrong
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      fds_.push_back(fd);
    }
  }
  ~DirectoryLocks() {
    for (const int fd : fds_) ::close(fd);
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

 private:
  std::vector<int> fds_;
};

}  // namespace

void OutputSet::finishAdded() {
  for (auto& file : files_) file->finish();
}

void OutputSet::commitAll() {
  finishAdded();
  // Streams first: a stream that fails can no longer stop a rename, while
  // a rename cannot be undone once a later stream fails.
  for (auto& file : files_)
    if (file->target().empty()) file->commit();
  // Two runs writing one set (one prefix) rename theirs one run at a time,
  // so the set on disk is always one run's whole.
  std::vector<std::string> directories;
  for (const auto& file : files_)
    if (!file->target().empty()) directories.push_back(directoryOf(file->target()));
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  const DirectoryLocks locks(directories);
  // A signal that ends the run waits until every rename is done, so it
  // finds the old set or the new one, never half of each.
  const SignalsHeld held;
  for (auto& file : files_)
    if (!file->target().empty()) file->commitUnsynced();
  // Many files of a run share a directory: each is synced once, after all
  // renames.
  for (const auto& directory : directories) OutputFile::syncDirectory(directory);
}

void replaceFile(const std::string& path, std::string_view text) {
  OutputFile file(path);
  file.write(text);
  file.commit();
}

}  // namespace tagsnp
