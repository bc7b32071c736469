/*
 * Turns calls and cross-validation outcomes into tab-separated tables, summary lines and the data
 * of the curve page. Typing output is built row by row from each call and its status, while
 * PosteriorSummary gathers counts through add, which has to see the samples before text is asked
 * for. Cross-validation outcomes are counted per threshold by atThreshold and per posterior bin by
 * reliabilityBins. curveTable takes its rows from curvePageData, so the table and the page show
 * the same points.
 */
#include "type/posterior_report.h"

#include <cstdio>
#include <optional>

namespace tagsnp::type {
namespace {

std::string fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// No value, rather than 0, when there is nothing to divide by: the tables then print "-", which
// stays distinct from a true 0.0.
std::optional<double> percentOf(std::size_t part, std::size_t whole) {
  if (whole == 0) return std::nullopt;
  return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

std::string percentText(std::optional<double> value) {
  return value ? fixed(*value, 1) : "-";
}

// "0", "0.5", "0.95": a threshold as written on the command line.
std::string thresholdText(double threshold) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", threshold);
  return text;
}

// typed is the base of the call rate and called the base of the accuracy. copiesRight counts
// single types, so a person's call can add more than one.
struct ThresholdFigures {
  std::size_t typed = 0;
  std::size_t called = 0;
  std::size_t right = 0;
  std::size_t copiesRight = 0;
};

ThresholdFigures atThreshold(const std::vector<PosteriorOutcome>& outcomes, double threshold) {
  ThresholdFigures figures;
  for (const PosteriorOutcome& outcome : outcomes) {
    ++figures.typed;
    if (outcome.novel || outcome.posterior < threshold) continue;
    ++figures.called;
    figures.right += outcome.right;
    figures.copiesRight += static_cast<std::size_t>(outcome.copiesRight);
  }
  return figures;
}

// A mean because tagsSum is a total over the folds: 33 tags over 3 folds give 11.
double meanTags(const SizeOutcomes& outcomes, std::size_t folds) {
  return folds == 0 ? 0 : static_cast<double>(outcomes.tagsSum) / static_cast<double>(folds);
}

// The sizes of the curve: the asked-for ones, or the whole sets.
std::vector<const SizeOutcomes*> curveSizes(const CvResult& result) {
  // The pointers refer into result, which must outlive them.
  std::vector<const SizeOutcomes*> sizes;
  for (const SizeOutcomes& outcomes : result.sizes) sizes.push_back(&outcomes);
  if (sizes.empty()) sizes.push_back(&result.whole);
  return sizes;
}

// The member pointer lets one loop serve both lists of outcomes. The order of kKinds is the order
// of rows in the tables.
struct Kind {
  const char* name;
  const std::vector<PosteriorOutcome> SizeOutcomes::*outcomes;
};
constexpr Kind kKinds[] = {{"haplotypes", &SizeOutcomes::haplotypes},
                           {"people", &SizeOutcomes::people}};

// Bins hold low <= posterior < high, except that the last also takes its upper edge, or a
// posterior of exactly 1 would be lost. With edges 0.8, 0.9, 1, a posterior of 0.9 falls in the
// second bin, as does 1. Empty bins are kept, so both kinds have the same number of rows.
std::vector<ReliabilityBin> reliabilityBins(const CvResult& result) {
  std::vector<ReliabilityBin> bins;
  constexpr std::size_t kBins = std::size(kReliabilityEdges) - 1;
  for (const Kind& kind : kKinds)
    for (std::size_t b = 0; b < kBins; ++b) {
      ReliabilityBin bin{kind.name, kReliabilityEdges[b], kReliabilityEdges[b + 1], 0, 0};
      for (const PosteriorOutcome& outcome : result.whole.*kind.outcomes) {
        const bool last = b + 1 == kBins;
        if (outcome.novel || outcome.posterior < bin.low ||
            (last ? outcome.posterior > bin.high : outcome.posterior >= bin.high))
          continue;
        ++bin.calls;
        bin.right += outcome.right;
      }
      bins.push_back(bin);
    }
  return bins;
}

// A call as a field of the table: "LABEL" or "LABEL/LABEL", where a label
// holding a tab, which would split the row, is written as its type's
// number, as the legend's labels holding ',' or '/' are.
std::string rankedField(const PosteriorModel& model, const RankedType& ranked) {
  const auto label = [&model](int type) {
    const auto t = static_cast<std::size_t>(type);
    return model.labels[t].find('\t') == std::string::npos ? model.labels[t]
                                                           : std::to_string(model.keys[t]);
  };
  return ranked.second >= 0 ? label(ranked.first) + "/" + label(ranked.second)
                            : label(ranked.first);
}

}  // namespace

const char* statusName(PosteriorStatus status) {
  switch (status) {
    case PosteriorStatus::kCalled:
      return "called";
    case PosteriorStatus::kUncertain:
      return "uncertain";
    case PosteriorStatus::kNovel:
      break;
  }
  return "novel";
}

// The columns must stay in the order in which posteriorRow writes them.
std::string posteriorHeader() { return "sample\tcall\tstatus\tposterior\tcandidates\tposteriors"; }

std::string posteriorRow(const PosteriorModel& model, const std::string& sample,
                         const PosteriorCall& call, double minPosterior) {
  const PosteriorStatus status = call.status(minPosterior);
  std::string candidates;
  std::string posteriors;
  for (const RankedType& ranked : call.ranked) {
    // Chosen before candidates grows and used for both lists, so the nth posterior belongs to the
    // nth candidate.
    const char* comma = candidates.empty() ? "" : ",";
    candidates += comma + rankedField(model, ranked);
    posteriors += comma + fixed(ranked.posterior, 4);
  }
  const bool none = call.ranked.empty();
  // Only a novel sample loses its call; an uncertain one still shows its best candidate. A novel
  // sample with ranked types keeps its posterior and candidates, as in "S1, -, novel, 0.9000, A,
  // 0.9000" across the columns.
  return sample + "\t" +
         (status == PosteriorStatus::kNovel || none ? "-" : rankedField(model, call.ranked.front())) +
         "\t" + statusName(status) + "\t" + (none ? "-" : fixed(call.ranked.front().posterior, 4)) +
         "\t" + (none ? "-" : candidates) + "\t" + (none ? "-" : posteriors);
}

std::string posteriorTable(const PosteriorModel& model, std::span<const std::string> samples,
                           std::span<const PosteriorCall> calls, double minPosterior) {
  std::string text = posteriorHeader() + "\n";
  // calls must run parallel to samples and be at least as long.
  for (std::size_t s = 0; s < samples.size(); ++s)
    text += posteriorRow(model, samples[s], calls[s], minPosterior) + "\n";
  return text;
}

// An empty truth marks a sample whose type is not known to the panel: it counts in the first line
// of text alone. For the others, right, wrong, uncertain and novel add up to known_.
void PosteriorSummary::add(const PosteriorModel& model, const PosteriorCall& call,
                           const std::vector<std::int64_t>& truth, double minPosterior) {
  const PosteriorStatus status = call.status(minPosterior);
  ++typed_;
  // The enum's value is the index, and text reads 0, 1, 2 as called, uncertain, novel, so
  // reordering PosteriorStatus would swap the figures.
  ++byStatus_[static_cast<int>(status)];
  if (truth.empty()) return;
  ++known_;
  knownUncertain_ += status == PosteriorStatus::kUncertain;
  knownNovel_ += status == PosteriorStatus::kNovel;
  if (status != PosteriorStatus::kCalled) return;
  // keysOf returns sorted keys, so truth must be sorted too. front() exists here because a call
  // without candidates has the status novel.
  const bool isRight = keysOf(model, call.ranked.front()) == truth;
  right_ += isRight;
  wrong_ += !isRight;
}

std::string PosteriorSummary::text(std::size_t tagCount, const std::string& samplesWord) const {
  std::string text = std::to_string(typed_) + " " + samplesWord + " typed at " +
                     std::to_string(tagCount) + " tag SNPs: " + std::to_string(byStatus_[0]) +
                     " called, " + std::to_string(byStatus_[1]) + " uncertain, " +
                     std::to_string(byStatus_[2]) + " novel\n";
  if (known_ > 0)
    text += std::to_string(known_) + " of a type the panel holds: " + std::to_string(right_) +
            " called right, " + std::to_string(wrong_) + " called wrong, " +
            std::to_string(knownUncertain_) + " uncertain, " + std::to_string(knownNovel_) +
            " novel\n";
  return text;
}

std::string curveTable(const CvResult& result) {
  std::string text = "tags\tkind\tmin_posterior\tcall_rate_%\taccuracy_%\tcorrect_of_all_%\n";
  for (const CurvePoint& point : curvePageData(result, "", "").points)
    text += fixed(point.tags, 1) + "\t" + point.kind + "\t" + thresholdText(point.minPosterior) +
            "\t" + percentText(point.callRate) + "\t" + percentText(point.accuracy) + "\t" +
            percentText(point.correctOfAll) + "\n";
  return text;
}

std::string reliabilitySections(const CvResult& result) {
  std::string text = "kind\tposterior_from\tposterior_to\tcalls\tright\tright_%\n";
  for (const ReliabilityBin& bin : reliabilityBins(result))
    text += bin.kind + "\t" + thresholdText(bin.low) + "\t" + thresholdText(bin.high) + "\t" +
            std::to_string(bin.calls) + "\t" + std::to_string(bin.right) + "\t" +
            percentText(percentOf(bin.right, bin.calls)) + "\n";
  text += "\nmin_posterior\tpeople_called\tcall_rate_%\tcopies_right_%\tpeople_right_%\n";
  for (double threshold : kCurveThresholds) {
    const ThresholdFigures figures = atThreshold(result.whole.people, threshold);
    // Each called person has two copies, hence the doubled base: with 10 called, 17 copies right
    // print 85.0 and 8 people right print 80.0.
    text += thresholdText(threshold) + "\t" + std::to_string(figures.called) + "\t" +
            percentText(percentOf(figures.called, figures.typed)) + "\t" +
            percentText(percentOf(figures.copiesRight, 2 * figures.called)) + "\t" +
            percentText(percentOf(figures.right, figures.called)) + "\n";
  }
  return text;
}

CurvePageData curvePageData(const CvResult& result, std::string title, std::string settings) {
  CurvePageData data;
  data.title = std::move(title);
  data.settings = std::move(settings);
  for (const SizeOutcomes* outcomes : curveSizes(result))
    for (const Kind& kind : kKinds)
      for (double threshold : kCurveThresholds) {
        const ThresholdFigures figures = atThreshold(outcomes->*kind.outcomes, threshold);
        // With 200 typed, 150 called and 120 right, the shares are 75, 80 and 60 percent. If none
        // is called, the accuracy has no value while the other two are 0.
        data.points.push_back({meanTags(*outcomes, result.folds.size()), kind.name, threshold,
                               percentOf(figures.called, figures.typed),
                               percentOf(figures.right, figures.called),
                               percentOf(figures.right, figures.typed)});
      }
  data.reliability = reliabilityBins(result);
  return data;
}

}  // namespace tagsnp::type
