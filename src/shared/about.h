// What -V prints, alike for every tool: name and version, the libraries
// linked, and the licence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tagsnp {

// "PROGRAM VERSION", one line per library (zlib first, then `libraries`),
// and the licence line, joined by newlines (none after the last).
std::string versionText(std::string_view program, const std::vector<std::string>& libraries);

}  // namespace tagsnp
