// The error vocabulary of every tagsnp tool: exit statuses, diagnostics
// that name a file and a place in it, and the one exception that carries
// them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tagsnp {

enum class ExitStatus : int {
  kOk = 0,       // the run did what was asked
  kFailure = 1,  // bad input, an output that could not be written, no memory
  kUsage = 2,    // the command line was wrong
};

inline int exitCode(ExitStatus status) { return static_cast<int>(status); }

// A message about one place of a file. `where` is a line number or a
// variant position CHR:POS, empty when no place applies; `file` is empty
// when no file does.
struct Diagnostic {
  std::string file;
  std::string where;
  std::string message;
};

// A diagnostic at a line of a file; line 0 names no line.
Diagnostic atLine(std::string file, std::size_t line, std::string message);

// "FILE:WHERE", "FILE" when no place applies.
std::string location(const Diagnostic& diagnostic);

// `text` with control characters (newline, CR, tab, escape, ...) written as
// \n, \r, \t or \xHH, so that a message stays one line and cannot move
// the terminal's cursor.
std::string escapeControls(std::string_view text);

// "PROGRAM: KIND: FILE:WHERE: message", the parts that apply, escaped.
std::string formatDiagnostic(std::string_view program, std::string_view kind,
                             const Diagnostic& diagnostic);

// Writes a formatted diagnostic and a newline to standard error.
void printWarning(std::string_view program, const Diagnostic& diagnostic);
void printError(std::string_view program, const Diagnostic& diagnostic);

// Flushes standard output at the end of a run. When that fails (a full
// disk, a closed pipe) the text was lost: prints an error and returns
// kFailure; otherwise returns `status`.
ExitStatus closeStandardOutput(std::string_view program, ExitStatus status);

// The problem that ends a run: bad input, an output that cannot be
// written, a request the library cannot meet. what() is the bare message.
struct Error : std::runtime_error {
  explicit Error(Diagnostic d) : std::runtime_error(d.message), diagnostic(std::move(d)) {}
  explicit Error(const std::string& message) : Error(Diagnostic{{}, {}, message}) {}
  Diagnostic diagnostic;
};

}  // namespace tagsnp
