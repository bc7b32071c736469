// tagsnp-type: types samples with a panel's tag SNPs, or cross-validates
// how well chosen tags type held-out haplotypes and people.
#include "shared/tool_main.h"
#include "type/options.h"
#include "type/run.h"

int main(int argc, char** argv) {
  using namespace tagsnp::type;
  return tagsnp::toolMain(kProgram, [&] {
    auto parsed = parseTypeOptions(argc, argv);
    if (const auto* status = std::get_if<tagsnp::ExitStatus>(&parsed)) return *status;
    return runTyper(std::get<TypeOptions>(parsed));
  });
}
