// Choosing the tag SNPs of a run by the method the user asked for: the
// ranked prefix cover of the pipeline, or the greedy or minimal cover.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pipeline.h"
#include "select/cover_problem.h"
#include "select/diplotypes.h"

namespace tagsnp {

enum class Method { kPrefix, kGreedy, kMinimal, kTyping };

struct MethodOptions {
  Method method = Method::kPrefix;
  int minSeparation = 1;
  // Typing only: at most this many tags (0: until the gain is below
  // kTypingMinGain), for a typer with this per-allele error rate.
  std::size_t maxTags = 0;
  double errorRate = 0.02;
  double timeLimitSeconds = 60;
  int threads = 0;           // minimal only: 0 = one per core
  std::uint64_t seed = 1;    // minimal only: of the randomised restarts
  std::vector<int> include;  // columns
  std::vector<int> exclude;  // columns
  // Greedy/minimal: tell apart pairs of diplotypes instead of pairs of
  // types; the diplotypes of --diplotypes-from, or all of them.
  bool diploid = false;
  std::optional<std::vector<Diplotype>> diplotypes;
  // Minimal only: called as the search goes with the best cover's size, the
  // lower bound and the seconds spent.
  std::function<void(std::size_t best, double bound, double seconds)> progress;
};

// The typing method stops once no SNP raises the mean leave-one-out log
// posterior of the panel's haplotypes by more than this.
inline constexpr double kTypingMinGain = 1e-3;

// Sets tables.tags to the chosen method's tag set (the prefix method's is
// the ranked prefix cover, the first tables.tagNum of tables.snpTable,
// which stay the ranking).
// Returns the selection's figures (for the prefix cover too).
Selection chooseTags(const MethodOptions& options, RunTables& tables);

// The diplotypes a diploid selection tells apart.
std::vector<Diplotype> diplotypesOf(const MethodOptions& options, const RunTables& tables);

// The chosen columns, in report order.
std::vector<int> chosenColumns(const RunTables& tables);

}  // namespace tagsnp
