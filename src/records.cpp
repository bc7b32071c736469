#include "records.h"

#include <cstdio>
#include <new>

namespace tagsnp {

void insert(IndexList& list, int number) {
  try {
    list.push_back(number);
  } catch (const std::bad_alloc&) {
    std::fputs("Not inserted. Nomemory available.\n", stdout);
    throw;
  }
}

std::string formatDiagnostic(std::string_view kind, const Diagnostic& diagnostic) {
  std::string text = "tagsnp: ";
  text += kind;
  text += ": ";
  if (!diagnostic.file.empty()) {
    text += diagnostic.file;
    if (diagnostic.line > 0) {
      text += ':';
      text += std::to_string(diagnostic.line);
    }
    text += ": ";
  }
  text += diagnostic.message;
  return text;
}

}  // namespace tagsnp
