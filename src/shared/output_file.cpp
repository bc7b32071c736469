#include "shared/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/diagnostics.h"
#include "shared/run_signals.h"

namespace tagsnp {

namespace {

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
  std::string temporary = directory + "." + base.substr(0, kTemporaryStemLength) + ".XXXXXX";
  // What may fail for want of memory comes first, while there is no file
  // to leave behind; once the file exists, nothing here throws.
  buffer_.reserve(kBufferSize);
  slot_ = claimSlot(temporary.size());
  // Give the new file the mode that creating it directly would give.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_ = static_cast<int>(exists ? (existing.st_mode & 07777) : (0666 & ~mask));
  int error = 0;
  {
    // The file and the record of its name come into being together: a
    // signal meanwhile waits, and then finds the name to remove.
    const SignalsHeld held;
    fd_ = ::mkstemp(temporary.data());
    if (fd_ < 0) {
      error = errno;
    } else if (slot_ != nullptr) {
      std::memcpy(slot_->path.data(), temporary.c_str(), temporary.size() + 1);
    }
  }
  if (fd_ < 0) {
    releaseSlot(slot_);
    fail(error);
  }
  temporary_.swap(temporary);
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
  if (std::find(canonicalRemovals_.begin(), canonicalRemovals_.end(), target) !=
      canonicalRemovals_.end())
    throw Error({path, {}, "the run would both write and remove it"});
  files_.push_back(std::move(file));
  names_.push_back(what);
  canonicalTargets_.push_back(std::move(target));
  return *files_.back();
}

void OutputSet::remove(const std::string& path) {
  // The link itself goes, not what it leads to: only its directory is
  // followed.
  const std::filesystem::path given(path);
  const std::string directory = given.parent_path().empty() ? "." : given.parent_path().string();
  std::string canonical =
      (std::filesystem::path(canonicalTarget(directory)) / given.filename()).string();
  if (std::find(canonicalTargets_.begin(), canonicalTargets_.end(), canonical) !=
      canonicalTargets_.end())
    throw Error({path, {}, "the run would both write and remove it"});
  removals_.push_back(path);
  canonicalRemovals_.push_back(std::move(canonical));
}

namespace {

// Exclusive locks on directories, each once however it is spelt, taken in
// the order of their device and inode so that two runs never wait for
// each other in a cycle; released when destroyed.
class DirectoryLocks {
 public:
  explicit DirectoryLocks(const std::vector<std::string>& directories) {
    std::vector<std::pair<std::pair<dev_t, ino_t>, int>> opened;
    for (const auto& directory : directories) {
      const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;  // the rename itself will say what is wrong
      fds_.push_back(fd);
      struct stat info {};
      if (::fstat(fd, &info) == 0) opened.push_back({{info.st_dev, info.st_ino}, fd});
    }
    std::sort(opened.begin(), opened.end());
    for (std::size_t i = 0; i < opened.size(); ++i) {
      // Two locks on one directory would wait for each other.
      if (i > 0 && opened[i].first == opened[i - 1].first) continue;
      while (::flock(opened[i].second, LOCK_EX) != 0 && errno == EINTR) {
      }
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

[[noreturn]] void failRemoving(const std::string& path, int error) {
  throw Error({path, {}, std::string("cannot remove the old file: ") + std::strerror(error)});
}

// Throws Error unless `path` is absent or can be removed, as far as can be
// told before trying: not a directory, in a directory this run may change.
void requireRemovable(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    failRemoving(path, errno);
  }
  if (S_ISDIR(info.st_mode)) failRemoving(path, EISDIR);
  if (::faccessat(AT_FDCWD, directoryOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    failRemoving(path, errno);
}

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
  // Two runs writing one set (one prefix) rename and remove theirs one run
  // at a time, so the set on disk is always one run's whole.
  std::vector<std::string> directories;
  for (const auto& file : files_)
    if (!file->target().empty()) directories.push_back(directoryOf(file->target()));
  for (const auto& path : removals_) directories.push_back(directoryOf(path));
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  const DirectoryLocks locks(directories);
  // A signal that ends the run, on any thread, waits until every rename
  // and removal is done, so it finds the old set or the new one, never
  // half of each.
  const SignalsHeld held;
  for (const auto& path : removals_) requireRemovable(path);
  for (auto& file : files_)
    if (!file->target().empty()) file->commitUnsynced();
  for (const auto& path : removals_)
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
      failRemoving(path, errno);
  // Many files of a run share a directory: each is synced once, after all
  // renames and removals.
  for (const auto& directory : directories) OutputFile::syncDirectory(directory);
}

void replaceFile(const std::string& path, std::string_view text) {
  OutputFile file(path);
  file.write(text);
  file.commit();
}

}  // namespace tagsnp
