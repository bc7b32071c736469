// Tag columns chosen for a likelihood typer: a forward selection that
// maximises how well the tags type the training haplotypes, each left out
// in turn.
//
// The kernel between haplotypes i and j over tags S is
//   K_ij = prod over k in S of f(h_i[k], h_j[k]),
// f = 1 when either allele is '-', 1 - e when they agree and e when they
// differ (e the error rate). Haplotype i's leave-one-out posterior of its own
// type is P_i = sum of K_ij over the other haplotypes of its type / sum of
// K_ij over all other haplotypes. J(S) is the mean of log P_i over the
// haplotypes whose type has at least two members (the others cannot be typed
// with themselves left out); with no such haplotype J is 0.
//
// Haplotypes are strings of one allele character a column, all of the same
// length; a trailing CR is ignored. Both functions throw tagsnp::Error when
// the haplotypes and keys differ in number, the haplotypes in length, a
// column is out of range or the error rate is not between 0 and 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tagsnp {

struct TypingForwardSettings {
  double errorRate = 0.02;
  std::size_t maxTags = 0;   // 0: no cap
  double minGain = 1e-3;     // stop when no column raises J by more than this
  std::vector<int> include;  // columns taken first, in this order, whatever their gain
  std::vector<int> exclude;  // columns never taken
  std::size_t threads = 1;   // columns are scored on this many threads (0: every CPU the process may use);
                             // the result is the same for any count
};

// The columns in the order taken: `include` first, then one column a step,
// the one raising J most (ties to the lower column), until maxTags columns
// are taken (if maxTags > 0), no column raises J by more than minGain, or no
// column is left. A column whose alleles are all the same never raises J and
// is never taken unless included. Throws tagsnp::Error (from
// "shared/diagnostics.h") with a clear message if the distinct-haplotype
// table would need more than about 2 GiB, and also when a column is both
// included and excluded or included twice.
std::vector<int> chooseTagsForTyping(std::span<const std::string_view> haplotypes,
                                     std::span<const std::int64_t> typeKeys,
                                     const TypingForwardSettings& settings);

// J(S) for the columns `tags`, computed directly (for tests and reports);
// a column listed twice counts twice.
double meanLeaveOneOutLogPosterior(std::span<const std::string_view> haplotypes,
                                   std::span<const std::int64_t> typeKeys,
                                   std::span<const int> tags, double errorRate);

}  // namespace tagsnp
