/*
 * Turns the counts of a cross-validation into text: cvReport builds the tab-separated sections and
 * cvSummary a single line to read at a glance. The results hold counts, and the percentages are
 * formed here, so the denominator that each helper picks decides what a figure means. Both
 * functions switch on the posterior typer, which reports the same tally fields under other names.
 * Header texts and rows are written separately and must keep the same column order.
 */
#include "type/cv_report.h"

#include <cstdio>

#include "type/posterior_report.h"

#include "type/percent_text.h"

namespace tagsnp::type {
namespace {

std::string percent(std::size_t part, std::size_t whole) { return percentText(part, whole); }

// Each count is divided by the samples typed of its own kind, haplotypes or diploids, so the two
// percentages of a row have different denominators.
std::string outcomeRow(const char* name, std::size_t haplotypes, std::size_t diploids,
                       const CvResult& result) {
  return std::string(name) + "\t" + std::to_string(haplotypes) + "\t" +
         percent(haplotypes, result.haplotypes.typed) + "\t" + std::to_string(diploids) + "\t" +
         percent(diploids, result.diploids.typed) + "\n";
}

// sensitivity, positive predictive value, call rate, ceiling sensitivity.
std::string typeColumns(const TypeTally& tally) {
  // Five columns, as the count of true samples comes first. Only the predictive value is divided
  // by the calls: with 20 true, 18 called and 15 correct, sensitivity is 75.0 and PPV 83.3. A type
  // that was called but never true therefore still has a PPV.
  return std::to_string(tally.truth) + "\t" + percent(tally.correct, tally.truth) + "\t" +
         percent(tally.correct, tally.called) + "\t" + percent(tally.calledUnique, tally.truth) +
         "\t" + percent(tally.ceilingCorrect, tally.truth);
}

// The sum is converted before dividing, so folds of 7 and 8 tags give 7.5. Without folds the
// result is 0 rather than a division by zero.
double meanTags(const CvResult& result) {
  std::size_t tags = 0;
  for (const FoldFigures& fold : result.folds) tags += fold.tags;
  return result.folds.empty()
             ? 0
             : static_cast<double>(tags) / static_cast<double>(result.folds.size());
}

}  // namespace

std::string cvReport(const CvResult& result, const CvDescription& description,
                     const std::map<std::int64_t, PanelType>& types) {
  std::string text =
      "# tagsnp-type " + description.settings + "; diploids: " + description.people + "\n";
  // These nine names must stay in the order in which the loop below joins the fields.
  text +=
      "fold\ttraining\theld_out\tdiploids\tkept_types\tsingleton_types\ttags\t"
      "held_out_of_singleton_types\theld_out_of_absent_types\n";
  for (std::size_t f = 0; f < result.folds.size(); ++f) {
    const FoldFigures& fold = result.folds[f];
    text += std::to_string(f + 1) + "\t" + std::to_string(fold.training) + "\t" +
            std::to_string(fold.heldOut) + "\t" + std::to_string(fold.diploids) + "\t" +
            std::to_string(fold.keptTypes) + "\t" + std::to_string(fold.singletonTypes) + "\t" +
            std::to_string(fold.tags) + "\t" + std::to_string(fold.heldOutOfSingletonTypes) + "\t" +
            std::to_string(fold.heldOutOfAbsentTypes) + "\n";
  }
  const Tally& h = result.haplotypes;
  const Tally& d = result.diploids;
  text += "\noutcome\thaplotypes\thaplotypes_%\tdiploids\tdiploids_%\n";
  text += outcomeRow("typed", h.typed, d.typed, result);
  // The same counters under the posterior typer's names: ambiguousWithTruth is printed as
  // uncertain and none as novel. The row order differs from the other branch too, so readers
  // should look rows up by name, not by position.
  if (description.posterior) {
    text += outcomeRow("called_right", h.correct, d.correct, result);
    text += outcomeRow("called_wrong", h.wrong, d.wrong, result);
    text += outcomeRow("uncertain", h.ambiguousWithTruth, d.ambiguousWithTruth, result);
    text += outcomeRow("novel", h.none, d.none, result);
    text += outcomeRow("best_ranked_right", h.bestCorrect, d.bestCorrect, result);
  } else {
  text += outcomeRow("correct_unique", h.correct, d.correct, result);
  text += outcomeRow("ambiguous_with_truth", h.ambiguousWithTruth, d.ambiguousWithTruth, result);
  text += outcomeRow("none", h.none, d.none, result);
  text += outcomeRow("wrong", h.wrong, d.wrong, result);
  text += outcomeRow("best_candidate_correct", h.bestCorrect, d.bestCorrect, result);
  }
  text += outcomeRow("ceiling_correct", h.ceilingCorrect, d.ceilingCorrect, result);
  // The ceiling has no third outcome, so wrong is the rest: 200 typed with 190 correct gives 10.
  // The counts are unsigned, so ceilingCorrect must not exceed typed.
  text +=
      outcomeRow("ceiling_wrong", h.typed - h.ceilingCorrect, d.typed - d.ceilingCorrect, result);
  if (description.posterior) text += "\n" + reliabilitySections(result);
  text +=
      "\ntype\tlabel\tpanel_members\theld_out\tsensitivity_%\tppv_%\tcall_rate_%\t"
      "ceiling_sensitivity_%\tdiploid_copies\tdiploid_sensitivity_%\tdiploid_ppv_%\t"
      "diploid_call_rate_%\tdiploid_ceiling_sensitivity_%\n";
  // The panel decides the rows, in order of key: a type without a tally still gets one, from a
  // default TypeTally, and a tally whose key is not in `types` is not printed.
  for (const auto& [key, type] : types) {
    const std::int64_t typeKey = key;  // a lambda may not capture a structured binding
    const auto tallyOf = [&](const std::map<std::int64_t, TypeTally>& byType) {
      const auto found = byType.find(typeKey);
      return found == byType.end() ? TypeTally{} : found->second;
    };
    // typeColumns runs twice, for haplotypes and then for diploids, which fills the ten columns
    // after panel_members in the header above.
    text += std::to_string(key) + "\t" + type.label + "\t" + std::to_string(type.members) + "\t" +
            typeColumns(tallyOf(result.haplotypeTypes)) + "\t" +
            typeColumns(tallyOf(result.diploidTypes)) + "\n";
  }
  return text;
}

std::string cvSummary(const CvResult& result, bool posterior) {
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.1f", meanTags(result));
  // The posterior typer may decline to call, so its line adds the share called, right or wrong: 90
  // right and 5 wrong of 100 reads 90.0 % called right, 95.0 % called.
  if (posterior)
    return std::to_string(result.folds.size()) + " folds, " + mean +
           " tag SNPs a fold: haplotypes " +
           percent(result.haplotypes.correct, result.haplotypes.typed) + " % called right (" +
           percent(result.haplotypes.correct + result.haplotypes.wrong, result.haplotypes.typed) +
           " % called; ceiling " +
           percent(result.haplotypes.ceilingCorrect, result.haplotypes.typed) + " %), diploids " +
           percent(result.diploids.correct, result.diploids.typed) + " % (" +
           percent(result.diploids.correct + result.diploids.wrong, result.diploids.typed) +
           " % called; ceiling " + percent(result.diploids.ceilingCorrect, result.diploids.typed) +
           " %)\n";
  return std::to_string(result.folds.size()) + " folds, " + mean + " tag SNPs a fold: haplotypes " +
         percent(result.haplotypes.correct, result.haplotypes.typed) +
         " % correct unique (ceiling " +
         percent(result.haplotypes.ceilingCorrect, result.haplotypes.typed) + " %), diploids " +
         percent(result.diploids.correct, result.diploids.typed) + " % (ceiling " +
         percent(result.diploids.ceilingCorrect, result.diploids.typed) + " %)\n";
}

}  // namespace tagsnp::type
