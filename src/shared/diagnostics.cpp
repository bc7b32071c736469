/*
 * Builds each message as one line and sends it to standard error. formatDiagnostic escapes the
 * joined text last, so a newline in a file name is caught along with one in the message.
 * closeStandardOutput belongs after the last write to standard output, since it can only report
 * what was lost up to then.
 */
#include "shared/diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace tagsnp {

Diagnostic atLine(std::string file, std::size_t line, std::string message) {
  return {std::move(file), line > 0 ? std::to_string(line) : std::string(), std::move(message)};
}

std::string location(const Diagnostic& diagnostic) {
  return diagnostic.where.empty() ? diagnostic.file : diagnostic.file + ":" + diagnostic.where;
}

std::string escapeControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up, as in UTF-8 names, pass unchanged; as a signed char they would be
    // negative and be taken for controls.
    if (byte >= 0x20 && byte != 0x7f) {
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      escaped += "\\x";
      // High half first: the escape character, 0x1b, comes out as \x1b.
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xf];
    }
  }
  return escaped;
}

std::string formatDiagnostic(std::string_view program, std::string_view kind,
                             const Diagnostic& diagnostic) {
  std::string text(program);
  text += ": ";
  text += kind;
  text += ": ";
  if (!diagnostic.file.empty()) text += location(diagnostic) + ": ";
  text += diagnostic.message;
  return escapeControls(text);
}

void printWarning(std::string_view program, const Diagnostic& diagnostic) {
  std::cerr << formatDiagnostic(program, "warning", diagnostic) << '\n';
}

void printError(std::string_view program, const Diagnostic& diagnostic) {
  std::cerr << formatDiagnostic(program, "error", diagnostic) << '\n';
}

ExitStatus closeStandardOutput(std::string_view program, ExitStatus status) {
  std::cout.flush();
  // Keeps an older, unrelated error out of the message; when only an earlier write failed, errno
  // can stay 0 and no reason is given.
  errno = 0;
  const bool flushFailed = std::fflush(stdout) != 0;
  const bool failed = flushFailed || !std::cout || std::ferror(stdout);
  if (!failed) return status;
  // Copied before the message is built, which may change errno.
  const int error = errno;
  printError(program, {{},
                       {},
                       std::string("cannot write standard output") +
                           (error != 0 ? std::string(": ") + std::strerror(error) : "")});
  return ExitStatus::kFailure;
}

}  // namespace tagsnp
