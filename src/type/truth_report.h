// Scoring typed samples against their true pairs of types, as imputation
// tools report concordance: per sample, per allele copy and per type.
// A sample without a truth is not scored; a sample the typer made no call
// for (uncertain or novel; ambiguous or none with --model consensus) is
// counted as uncalled, never as wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tagsnp::type {

// A type's label in the report, by key.
using LabelOf = std::function<std::string(std::int64_t key)>;

// The `truth` and `correct` fields of a table row: "A/B" and yes or no for
// a call, '-' for what is unknown or not called.
std::string truthFields(std::span<const std::int64_t> truth, bool called,
                        std::span<const std::int64_t> call, const LabelOf& labelOf);

class Concordance {
 public:
  // One typed sample: its sorted truth (empty: none), whether a call was
  // made and, if so, its sorted keys.
  void add(std::span<const std::int64_t> truth, bool called, std::span<const std::int64_t> call);

  // The whole report: a header naming the truth file, the per-sample and
  // per-copy figures, and one row per type in the truth or the calls, by
  // key. `inPanel` tells the panel's types; `truthOnly` counts the truth's
  // samples that were not typed.
  std::string report(const std::string& truthPath, const LabelOf& labelOf,
                     const std::function<bool(std::int64_t)>& inPanel,
                     std::size_t truthOnly) const;
  // One line for standard error.
  std::string summary(const std::string& truthPath) const;

 private:
  struct TypeCounts {
    std::size_t trueCopies = 0;      // in the truths of called samples
    std::size_t calledCopies = 0;    // in the calls
    std::size_t rightCopies = 0;     // in both, sample by sample
    std::size_t uncalledCopies = 0;  // in the truths of uncalled samples
  };
  std::size_t samples_ = 0;
  std::size_t scored_ = 0;
  std::size_t called_ = 0;
  std::size_t right_ = 0;
  std::size_t copiesRight_ = 0;
  std::map<std::int64_t, TypeCounts> types_;
};

}  // namespace tagsnp::type
