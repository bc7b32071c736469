// tagsnp: chooses tag SNPs that tell the types of a haplotype panel apart.
#include <cstdio>

#include "command_line.h"
#include "run.h"
#include "shared/tool_main.h"

int main(int argc, char** argv) {
  bool noticeToStandardError = false;
  return tagsnp::toolMain(
      tagsnp::kProgram,
      [&] {
        auto parsed = tagsnp::parseCommandLine(argc, argv);
        if (const auto* status = std::get_if<tagsnp::ExitStatus>(&parsed)) return *status;
        auto& options = std::get<tagsnp::CommandLine>(parsed);
        noticeToStandardError = tagsnp::outputsToStandardOutput(options);
        return tagsnp::runTagsnp(options);
      },
      "out of memory; no report was written",
      // The message scripts look for, on standard output; on standard error
      // where standard output carries an output, which the line would spoil.
      [&] {
        std::FILE* notice = noticeToStandardError ? stderr : stdout;
        std::fputs("Not inserted. Nomemory available.\n", notice);
        std::fflush(notice);
      });
}
