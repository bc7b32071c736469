#include "records.h"

namespace tagsnp {

void insert(IndexList& list, int number) { list.push_back(number); }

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
