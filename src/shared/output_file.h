// The one way every tool writes a file: atomically, and a run's files as a
// set.
//
// The text goes to a temporary file beside the target (created exclusively,
// with a short random name), is synced, and is renamed over the target only
// when complete, so an existing file is never truncated or left half
// written; the directory is synced after the rename. A symbolic link keeps
// leading to the file it names, which is the one replaced; an existing
// target keeps its permissions. "-" is standard output; it, /dev/stdout,
// /dev/fd/N and the like, and an existing path that is not a regular file (a
// terminal, a pipe, a FIFO with a reader) are streams: their text is held
// until the commit and then written directly, never renamed over. A FIFO
// nobody reads is an error, not a wait. A temporary is removed on every
// error, and on the signals that end a run (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE), which then end it as the signal would. Such a signal,
// on whichever thread it lands, waits while a temporary is being created
// and while a set is committed, and takes effect right after.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tagsnp {

struct CleanupSlot;

class OutputFile {
 public:
  // Creates the temporary (or opens a path written directly). Throws Error.
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends text; buffered. Throws Error.
  void write(std::string_view text);
  // Writes out the buffer, syncs and closes the temporary. Throws Error.
  void finish();
  // Renames the finished temporary over the target and syncs its directory,
  // or writes a stream's text. Throws Error.
  void commit();
  // commit() but for the directory sync: returns the directory to sync
  // ("" when there is none), for a set to sync each directory once.
  std::string commitUnsynced();
  static void syncDirectory(const std::string& directory);
  // The file this replaces, links followed ("" for a stream).
  const std::string& target() const { return target_; }
  const std::string& path() const { return requested_; }

 private:
  void flush();
  void writeOut(std::string_view text);
  bool isStream() const;
  [[noreturn]] void fail(int error) const;
  [[noreturn]] void fail(const std::string& reason) const;

  std::string requested_;  // the path as given, for messages
  std::string target_;     // the file replaced: links followed
  std::string temporary_;  // empty when written directly
  int fd_ = -1;
  int mode_ = 0;   // permissions of the new file
  CleanupSlot* slot_ = nullptr;  // signal-cleanup slot of the temporary
  bool finished_ = false;
  std::string buffer_;
  std::size_t written_ = 0;       // bytes written to the file
  std::size_t handedToDisk_ = 0;  // of them, those whose writeback was started
};

// The outputs of one run: each is finished before any is committed, so an
// error in any of them leaves every target as it was. Older files that the
// run does not write but that would pass for its own are members too: they
// are removed with the commit, under the same lock and signal hold as the
// renames, so the files on disk are always one run's whole set.
class OutputSet {
 public:
  // Starts the output at `path`; two outputs that replace one file are an
  // error naming both options (`what` names this one, e.g. "--pairs").
  OutputFile& add(const std::string& path, const std::string& what);
  // Removes `path` (a link itself, not what it leads to) with the commit,
  // if it is there then. Throws Error for a path the set also writes.
  void remove(const std::string& path);
  // Finishes the outputs added so far: their files are written, synced and
  // closed, so a set of many files holds few open. Throws Error.
  void finishAdded();
  // Finishes every output, then writes the streams, renames the files,
  // each in the order added, and removes the paths to remove. A path to
  // remove that is a directory, or whose directory cannot be written, is
  // an error before any rename. Throws Error.
  void commitAll();

 private:
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<std::string> names_;
  std::vector<std::string> canonicalTargets_;  // per file, "" for a stream; spelt once
  std::vector<std::string> removals_;
  std::vector<std::string> canonicalRemovals_;
};

// Replaces `path` with `text` through an OutputFile.
void replaceFile(const std::string& path, std::string_view text);

}  // namespace tagsnp
