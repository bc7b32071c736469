// What the posterior typer writes: the table of calls and its summary, and
// for a cross-validation the accuracy curve, the calls' reliability by
// posterior and the people's per-copy accuracy.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "type/cross_validation.h"
#include "type/curve_page.h"
#include "type/posterior.h"

namespace tagsnp::type {

// The thresholds of the curve, and the bins of the reliability table.
inline constexpr double kCurveThresholds[] = {0, 0.5, 0.8, 0.9, 0.95, 0.99};
inline constexpr double kReliabilityEdges[] = {0, 0.5, 0.8, 0.9, 0.95, 0.99, 1};

const char* statusName(PosteriorStatus status);

// The table's header "sample call status posterior candidates posteriors"
// and the row of one sample (neither ends in a newline): the call ('-'
// when novel), its status, the best-ranked posterior, and the best-ranked
// with up to three alternatives and their posteriors, comma-separated.
// Posteriors have four decimals.
std::string posteriorHeader();
std::string posteriorRow(const PosteriorModel& model, const std::string& sample,
                         const PosteriorCall& call, double minPosterior);

// The header and every sample's row, each line ending in a newline.
std::string posteriorTable(const PosteriorModel& model, std::span<const std::string> samples,
                           std::span<const PosteriorCall> calls, double minPosterior);

// The summary, sample by sample: "N SAMPLES typed at T tag SNPs: C called,
// U uncertain, V novel", and for the samples with a truth (one key, or a
// sorted pair; empty where unknown) how those fared.
class PosteriorSummary {
 public:
  void add(const PosteriorModel& model, const PosteriorCall& call,
           const std::vector<std::int64_t>& truth, double minPosterior);
  std::string text(std::size_t tagCount, const std::string& samplesWord) const;

 private:
  std::size_t typed_ = 0;
  std::size_t byStatus_[3] = {0, 0, 0};
  std::size_t known_ = 0;
  std::size_t right_ = 0;
  std::size_t wrong_ = 0;
  std::size_t knownUncertain_ = 0;
  std::size_t knownNovel_ = 0;
};

// The curve: header "tags kind min_posterior call_rate_% accuracy_%
// correct_of_all_%", one row per size (each fold's whole set when no size
// was asked for), kind and threshold; tags is the mean per fold.
std::string curveTable(const CvResult& result);

// Two sections for the cross-validation report: the reliability of the
// whole sets' calls by posterior bin, and the people's per-copy accuracy
// at each threshold.
std::string reliabilitySections(const CvResult& result);

// The curve and the reliability, for the page.
CurvePageData curvePageData(const CvResult& result, std::string title, std::string settings);

}  // namespace tagsnp::type
