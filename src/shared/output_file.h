// The one way every tool writes a file: atomically.
//
// The text goes to a temporary file beside the target, is synced, and is
// renamed over the target only when complete, so an existing file is never
// truncated or left half written. A symbolic link keeps leading to the file
// it names, which is the one replaced; an existing target keeps its
// permissions. "-" is standard output; it, /dev/stdout, /dev/fd/N and the like, and an existing path
// that is not a regular file (a terminal, a pipe), are written directly and
// never renamed over. A temporary is removed on every error, and on the
// signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGPIPE).
#pragma once

#include <string>
#include <string_view>

namespace tagsnp {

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
  // Renames the finished temporary over the target. Throws Error.
  void commit();

 private:
  void flush();
  void writeOut(std::string_view text);
  [[noreturn]] void fail(int error) const;

  std::string requested_;  // the path as given, for messages
  std::string target_;     // the file replaced: links followed
  std::string temporary_;  // empty when written directly
  int fd_ = -1;
  int mode_ = 0;   // permissions of the new file
  int slot_ = -1;  // signal-cleanup slot of the temporary
  bool finished_ = false;
  std::string buffer_;
};

// Replaces `path` with `text` through an OutputFile.
void replaceFile(const std::string& path, std::string_view text);

}  // namespace tagsnp
