// tagsnp-type: types samples with a panel's tag SNPs, or cross-validates
// how well chosen tags type held-out haplotypes and people.
#include <iostream>
#include <new>

#include "type/options.h"
#include "type/run.h"

namespace {

tagsnp::ExitStatus runCommandLine(int argc, char** argv) {
  using tagsnp::ExitStatus;
  using tagsnp::type::kProgram;
  auto parsed = tagsnp::type::parseTypeOptions(argc, argv);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return *status;
  try {
    return tagsnp::type::runTyper(std::get<tagsnp::type::TypeOptions>(parsed));
  } catch (const tagsnp::Error& e) {
    tagsnp::printError(kProgram, e.diagnostic);
  } catch (const std::bad_alloc&) {
    std::cerr << kProgram << ": error: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": error: " << tagsnp::escapeControls(e.what()) << "\n";
  }
  return ExitStatus::kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Help, version and the table on standard output count only once written.
  return exitCode(
      tagsnp::closeStandardOutput(tagsnp::type::kProgram, runCommandLine(argc, argv)));
}
