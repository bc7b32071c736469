#include "shared/diagnostics.h"

#include <iostream>

namespace tagsnp {

Diagnostic atLine(std::string file, std::size_t line, std::string message) {
  return {std::move(file), line > 0 ? std::to_string(line) : std::string(), std::move(message)};
}

std::string location(const Diagnostic& diagnostic) {
  return diagnostic.where.empty() ? diagnostic.file : diagnostic.file + ":" + diagnostic.where;
}

std::string formatDiagnostic(std::string_view program, std::string_view kind,
                             const Diagnostic& diagnostic) {
  std::string text(program);
  text += ": ";
  text += kind;
  text += ": ";
  if (!diagnostic.file.empty()) text += location(diagnostic) + ": ";
  text += diagnostic.message;
  return text;
}

void printWarning(std::string_view program, const Diagnostic& diagnostic) {
  std::cerr << formatDiagnostic(program, "warning", diagnostic) << '\n';
}

void printError(std::string_view program, const Diagnostic& diagnostic) {
  std::cerr << formatDiagnostic(program, "error", diagnostic) << '\n';
}

}  // namespace tagsnp
