// One fuzz input through tagsnp-type's whole command line: options, the
// panel, the tags, haplotypes and a VCF to type, and a SNP list, written to
// a scratch directory, then parsed and run as the program runs them. Shared
// by the libFuzzer entry point and the replay test.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tagsnp::fuzz {

// The input is split at each "@@\n": the options (one a line), then the
// files people.txt, names.txt, tags.txt, haplotypes.txt, in.vcf and
// list.txt; missing parts are empty files. A '/' in an option becomes '_',
// the output is always out.tsv and, with --cv, --time-limit is 0.2 s.
struct TypeResult {
  int status = -1;              // the exit status the program would end with
  std::string brokenInvariant;  // empty when every check holds
};

// Runs the input in the scratch directory and checks: a failure leaves
// every file as it was, a typing table has a header and rows of five
// fields whose status is unique (one candidate), ambiguous (several) or
// none, and no temporary is ever left.
TypeResult runTypeChecked(std::span<const std::uint8_t> input);

}  // namespace tagsnp::fuzz
