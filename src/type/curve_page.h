// tagsnp-type's accuracy page: one self-contained HTML page (inline SVG and
// CSS, no scripts, nothing fetched) that answers "how many tags do I need?"
// from a cross-validation: accuracy and call rate against the number of
// tags, one line per posterior threshold, for haplotypes and for people;
// how often calls of a given posterior are right; and every number in a
// table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tagsnp::type {

// One point of the accuracy curve: at `tags` tag SNPs (mean per fold), for
// one kind of sample and one posterior threshold. Percentages; nullopt where
// nothing was counted.
struct CurvePoint {
  double tags = 0;
  std::string kind;          // "haplotypes" or "people"
  double minPosterior = 0;   // 0, 0.5, 0.8, 0.9, 0.95, 0.99
  std::optional<double> callRate;      // % of samples called
  std::optional<double> accuracy;      // % of the calls that are right
  std::optional<double> correctOfAll;  // % of all samples called right
};

// Calls whose posterior lies in [low, high) (the last bin includes 1), and how many were right.
struct ReliabilityBin {
  std::string kind;  // "haplotypes" or "people"
  double low = 0;
  double high = 1;
  std::size_t calls = 0;
  std::size_t right = 0;
};

struct CurvePageData {
  std::string title;     // e.g. "Typing accuracy: core.people.txt"
  std::string settings;  // the command's settings, e.g. "--cv 5 --seed 1 --method typing --error-rate 0.02"
  std::vector<CurvePoint> points;
  std::vector<ReliabilityBin> reliability;
};

// The whole page, from "<!DOCTYPE html>" on; every text of `data` escaped.
std::string curvePage(const CurvePageData& data);

}  // namespace tagsnp::type
