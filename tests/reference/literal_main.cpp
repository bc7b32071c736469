// tagsnp-literal PEOPLE NAMES: runs the literal reference and writes
// ./tagSNP.out, like the tool does.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "literal.h"

namespace {

constexpr const char* kProgram = "tagsnp-literal";

// An empty file gives an empty string, not nullopt, so it counts as valid input. Binary mode keeps
// any '\r' for the reference to see.
std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << kProgram << ": error: usage: " << kProgram << " PEOPLE NAMES\n";
    return 2;
  }
  const std::optional<std::string> people = readWhole(argv[1]);
  if (!people) {
    std::cerr << kProgram << ": error: " << argv[1] << ": cannot read file\n";
    return 1;
  }
  const std::optional<std::string> names = readWhole(argv[2]);
  if (!names) {
    std::cerr << kProgram << ": error: " << argv[2] << ": cannot read file\n";
    return 1;
  }
  const literal::Result result = literal::run(*people, *names);
  std::ofstream out("tagSNP.out", std::ios::binary | std::ios::trunc);
  out << result.report;
  // Closed before the test so that an error in the final flush is noticed too.
  out.close();
  if (!out) {
    std::cerr << kProgram << ": error: tagSNP.out: cannot write file\n";
    return 1;
  }
  return 0;
}
