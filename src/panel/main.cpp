// tagsnp-panel: builds tagsnp's people and names files from a phased VCF/BCF.
#include <iostream>
#include <new>

#include "panel/options.h"
#include "panel/run_panel.h"
#include "shared/diagnostics.h"

namespace {

using namespace tagsnp::panel;
using tagsnp::ExitStatus;

ExitStatus runCommandLine(int argc, char** argv) {
  const auto parsed = parseOptions(argc, argv, std::cout, std::cerr);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return *status;
  try {
    return runPanel(std::get<PanelOptions>(parsed));
  } catch (const tagsnp::Error& error) {
    tagsnp::printError(kProgram, error.diagnostic);
  } catch (const std::bad_alloc&) {
    std::cerr << kProgram << ": error: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": error: " << error.what() << '\n';
  }
  return ExitStatus::kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version on standard output count only once written.
  return exitCode(tagsnp::closeStandardOutput(kProgram, runCommandLine(argc, argv)));
}
