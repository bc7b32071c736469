// tagsnp: chooses tag SNPs that tell the types of a haplotype panel apart.
#include <cstdio>
#include <iostream>
#include <new>

#include "command_line.h"
#include "run.h"

namespace {

tagsnp::ExitStatus runCommandLine(int argc, char** argv) {
  using tagsnp::ExitStatus;
  auto parsed = tagsnp::parseCommandLine(argc, argv);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return *status;
  try {
    return tagsnp::runTagsnp(std::get<tagsnp::CommandLine>(parsed));
  } catch (const tagsnp::Error& e) {
    tagsnp::printError(tagsnp::kProgram, e.diagnostic);
  } catch (const std::bad_alloc&) {
    std::fputs("Not inserted. Nomemory available.\n", stdout);
    std::cerr << "tagsnp: error: out of memory; no report was written\n";
  } catch (const std::exception& e) {
    std::cerr << "tagsnp: error: " << e.what() << "\n";
  }
  return ExitStatus::kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Help, version and messages on standard output count only once written.
  return exitCode(tagsnp::closeStandardOutput(tagsnp::kProgram, runCommandLine(argc, argv)));
}
