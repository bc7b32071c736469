// One fuzz input through tagsnp-panel's whole command line: options, a VCF,
// a types table, a regions file and a samples file, written to a scratch
// directory, then parsed and run as the program runs them. Shared by the
// libFuzzer entry point and the replay test.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tagsnp::fuzz {

// The input is split at each "@@\n": the options (one a line), then the
// files in.vcf, types.tsv, regions.txt (also as regions.bed) and
// samples.txt; missing parts are empty files. A '/' in an option becomes
// '_', and the output prefix is always "out".
struct PanelResult {
  int status = -1;              // the exit status the program would end with
  std::string brokenInvariant;  // empty when every check holds
};

// Runs the input in the scratch directory and checks: a failure leaves the
// old panel files as they were, a success writes people files whose
// haplotypes all have one character per name and whose labels are
// numbers, and no temporary is ever left.
PanelResult runPanelChecked(std::span<const std::uint8_t> input);

}  // namespace tagsnp::fuzz
