// tagsnp-panel: builds tagsnp's people and names files from a phased VCF/BCF.
#include <iostream>

#include "panel/options.h"
#include "panel/run_panel.h"
#include "shared/tool_main.h"

int main(int argc, char** argv) {
  using namespace tagsnp::panel;
  return tagsnp::toolMain(kProgram, [&] {
    const auto parsed = parseOptions(argc, argv, std::cout, std::cerr);
    if (const auto* status = std::get_if<tagsnp::ExitStatus>(&parsed)) return *status;
    return runPanel(std::get<PanelOptions>(parsed));
  });
}
