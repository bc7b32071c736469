/*
 * Builds the version text. zlibVersion() names the zlib in use at run time, and TAGSNP_VERSION
 * must be a string literal to join its neighbours.
 */
#include "shared/about.h"

#include <zlib.h>

#include "tagsnp/version.h"

namespace tagsnp {

std::string versionText(std::string_view program, const std::vector<std::string>& libraries) {
  std::string text(program);
  text += " " TAGSNP_VERSION "\n";
  text += std::string("zlib ") + zlibVersion() + "\n";
  for (const std::string& library : libraries) text += library + "\n";
  text += "Licence: MIT (see LICENSE, or COPYRIGHT in the manual page)";
  return text;
}

}  // namespace tagsnp
