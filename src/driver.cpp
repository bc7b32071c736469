// tagsnp: chooses tag SNPs that tell the types of a haplotype panel apart.
#include <cstdio>

#include "command_line.h"
#include "run.h"
#include "shared/tool_main.h"

int main(int argc, char** argv) {
  return tagsnp::toolMain(
      tagsnp::kProgram,
      [&] {
        auto parsed = tagsnp::parseCommandLine(argc, argv);
        if (const auto* status = std::get_if<tagsnp::ExitStatus>(&parsed)) return *status;
        return tagsnp::runTagsnp(std::get<tagsnp::CommandLine>(parsed));
      },
      "out of memory; no report was written",
      // The message scripts look for, on standard output.
      [] { std::fputs("Not inserted. Nomemory available.\n", stdout); });
}
