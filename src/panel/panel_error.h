// The one error type of tagsnp-panel: a problem with an input or output
// file, reported as "FILE:WHERE: message" (WHERE is a line number or a
// variant position CHR:POS, and is left out where none applies).
#pragma once

#include <stdexcept>
#include <string>

namespace tagsnp::panel {

struct PanelError : std::runtime_error {
  PanelError(std::string file, std::string where, const std::string& message)
      : std::runtime_error(message), file(std::move(file)), where(std::move(where)) {}
  std::string file;
  std::string where;

  std::string location() const { return where.empty() ? file : file + ":" + where; }
};

}  // namespace tagsnp::panel
