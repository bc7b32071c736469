/*
 * Builds a model of a panel seen at the tag columns and types haplotypes or diploid genotypes
 * against it. posteriorModelOf folds the rows into counted (type, pattern) units, then sets the
 * novelty threshold from those same units; the scoring functions take the finished model as
 * read-only. Haplotypes are scored here by summing over units in log space, while diploid
 * genotypes go to DiploidScorer with pattern codes made from the model. For many samples,
 * posteriorDiploids scores each distinct genotype once, in parallel, and copies the call to the
 * samples that share it.
 */
#include "type/posterior.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "shared/text_fields.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"
#include "shared/parallel.h"
#include "type/posterior_scoring.h"

namespace tagsnp::type {
namespace {

using scoring::called;
using scoring::DiploidScorer;
using scoring::kMinusInfinity;
using scoring::LogRates;
using scoring::TypePair;


// The kernel between two patterns: log of the product over tags.
double logKernel(std::string_view x, std::string_view y, const LogRates& rates) {
  // The length of x drives the loop, so y must hold at least as many tags. Three matches and one
  // mismatch give 3 * match + mismatch.
  double sum = 0;
  for (std::size_t k = 0; k < x.size(); ++k)
    if (called(x[k]) && called(y[k])) sum += x[k] == y[k] ? rates.match : rates.mismatch;
  return sum;
}

// The largest value is taken out before exp, which could otherwise underflow to 0: for -1000 and
// -1000 the sum is 2 and the result -1000 + log 2. An empty or all-minus-infinity input returns
// early, since subtracting infinities would give NaN.
double logSumExp(std::span<const double> values) {
  double top = kMinusInfinity;
  for (double value : values) top = std::max(top, value);
  if (top == kMinusInfinity) return top;
  double sum = 0;
  for (double value : values) sum += std::exp(value - top);
  return top + std::log(sum);
}

// The kNovelQuantile quantile, by haplotype, of each panel haplotype's log
// likelihood under the panel without it.
double novelThreshold(const PosteriorModel& model, std::size_t threads) {
  const std::size_t units = model.patterns.size();
  // Leaving out the one haplotype would leave an empty panel to score against. At minus infinity
  // no sample can fall below the threshold.
  if (model.haplotypes < 2) return kMinusInfinity;
  const LogRates rates(model.errorRate);
  std::vector<std::pair<double, double>> byValue(units);  // value, haplotypes
  const std::size_t workers = std::min(threadsFor(threads), std::max<std::size_t>(1, units / 64));
  forEachPart(workers, workers, [&](std::size_t part) {
    std::vector<double> terms(units);
    const Range range = partOf(units, workers, part);
    for (std::size_t p = range.begin; p < range.end; ++p) {
      for (std::size_t q = 0; q < units; ++q) {
        // The haplotype is taken out of its own unit: in a panel of 10, a unit of 3 weighs itself
        // as 2, and the sum is divided by 9 below. A unit of one drops out.
        const double count = model.patternCount[q] - (p == q ? 1 : 0);
        terms[q] = count > 0
                       ? std::log(count) + logKernel(model.patterns[p], model.patterns[q], rates)
                       : kMinusInfinity;
      }
      const double value =
          logSumExp(terms) - std::log(static_cast<double>(model.haplotypes - 1));
      byValue[p] = {value, model.patternCount[p]};
    }
  });
  std::sort(byValue.begin(), byValue.end());
  // Counts are added from the lowest value up: N = 2500 wants 2.5, so counts 1, 1, 4 stop at the
  // third. Below 1000 haplotypes the lowest value is returned.
  const double wanted = kNovelQuantile * static_cast<double>(model.haplotypes);
  double seen = 0;
  for (const auto& [value, count] : byValue) {
    seen += count;
    if (seen >= wanted) return value;
  }
  return byValue.back().first;
}

std::string labelOf(const PersonRecord& row) {
  // The typing table joins candidates with ',' and diplotypes with '/': a
  // label holding either is written as its number, which names the type alike.
  const bool clashes = row.typeLabel.find_first_of(",/\t") != std::string_view::npos;
  return clashes ? std::to_string(row.typeKey) : std::string(row.typeLabel);
}

}  // namespace

PosteriorModel posteriorModelOf(std::span<const PersonRecord> rows, std::span<const int> tags,
                                double errorRate, std::size_t threads) {
  PosteriorModel model;
  model.errorRate = errorRate;
  model.tags = tags.size();
  model.haplotypes = rows.size();
  // Ordered by key, so that type indexes ascend with the keys. The member with the lowest line
  // supplies the label, whatever the order of the rows.
  std::map<std::int64_t, const PersonRecord*> firstOfType;
  for (const PersonRecord& row : rows) {
    const auto [it, added] = firstOfType.emplace(row.typeKey, &row);
    if (!added && row.line < it->second->line) it->second = &row;
  }
  std::unordered_map<std::int64_t, int> typeOf;
  for (const auto& [key, row] : firstOfType) {
    typeOf.emplace(key, static_cast<int>(model.keys.size()));
    model.keys.push_back(key);
    model.labels.push_back(labelOf(*row));
  }
  model.members.assign(model.keys.size(), 0);
  // Two rows of type 0 and one of type 1, all reading AC, make two units with counts 2 and 1:
  // types never share a unit.
  std::map<std::pair<int, std::string>, std::size_t> unitOf;
  for (const PersonRecord& row : rows) {
    const std::string_view haplotype = withoutCarriageReturn(row.haplotype);
    std::string pattern;
    for (int tag : tags) {
      const auto column = static_cast<std::size_t>(tag);
      // A column past the row's end becomes the mask, so each pattern keeps one character per tag.
      pattern += column < haplotype.size() ? haplotype[column] : kMaskCharacter;
    }
    const int type = typeOf.at(row.typeKey);
    ++model.members[static_cast<std::size_t>(type)];
    ++unitOf[{type, std::move(pattern)}];
  }
  for (auto& [unit, count] : unitOf) {
    model.patternType.push_back(unit.first);
    model.patterns.push_back(unit.second);
    model.patternCount.push_back(static_cast<double>(count));
  }
  // Must come last: it reads the patterns, counts, haplotype total and error rate set above.
  model.novelLogLikelihood = novelThreshold(model, threads);
  return model;
}

void useLegendLabels(std::vector<std::string>& labels, std::span<const std::int64_t> keys,
                     std::span<const std::string> legend) {
  for (std::size_t t = 0; t < keys.size(); ++t) {
    // Keys below 1 are refused before the cast to unsigned, where a negative one would wrap.
    if (keys[t] < 1 || static_cast<std::size_t>(keys[t]) > legend.size()) continue;
    const std::string& label = legend[static_cast<std::size_t>(keys[t] - 1)];
    if (!label.empty() && label.find_first_of(",/\t") == std::string::npos) labels[t] = label;
  }
}

// Each unit adds count * kernel and N is divided out at the end, which equals prior times P(h | t)
// summed over types. For a type with units of 3 and 1 in a panel of 10, (4/10) * (3a + b)/4 is (3a
// + b)/10.
PosteriorCall posteriorHaplotype(const PosteriorModel& model, std::string_view alleles) {
  const LogRates rates(model.errorRate);
  std::vector<double> byType(model.keys.size(), kMinusInfinity);
  std::vector<std::vector<double>> terms(model.keys.size());
  for (std::size_t p = 0; p < model.patterns.size(); ++p)
    terms[static_cast<std::size_t>(model.patternType[p])].push_back(
        std::log(model.patternCount[p]) + logKernel(alleles, model.patterns[p], rates));
  for (std::size_t t = 0; t < byType.size(); ++t) byType[t] = logSumExp(terms[t]);
  const double logTotal = logSumExp(byType);
  std::vector<std::pair<double, TypePair>> scores;
  for (std::size_t t = 0; t < byType.size(); ++t)
    scores.push_back({byType[t], TypePair{static_cast<int>(t), -1}});
  PosteriorCall call;
  call.logLikelihood = logTotal - std::log(static_cast<double>(model.haplotypes));
  // Strict, so a likelihood equal to the threshold is not novel.
  call.novel = call.logLikelihood < model.novelLogLikelihood;
  call.ranked = scoring::rankScores(scores, logTotal);
  return call;
}

namespace {

std::string genotypeKey(std::span<const Genotype> genotypes) {
  std::string key;
  key.reserve(genotypes.size() * 2);
  for (const Genotype& g : genotypes) {
    // Unordered: the smaller allele first.
    key += std::min(g.first, g.second);
    key += std::max(g.first, g.second);
  }
  return key;
}

}  // namespace

PosteriorCall posteriorDiploid(const PosteriorModel& model, std::span<const Genotype> genotypes) {
  const scoring::PatternCodes coded = scoring::codePatterns(model);
  DiploidScorer scorer(model, coded);
  return scorer.score(genotypes);
}

PosteriorCall posteriorDiploidEveryPair(const PosteriorModel& model,
                                        std::span<const Genotype> genotypes) {
  const scoring::PatternCodes coded = scoring::codePatterns(model);
  DiploidScorer scorer(model, coded);
  return scorer.scoreEveryPair(genotypes);
}

std::vector<PosteriorCall> posteriorDiploids(const PosteriorModel& model,
                                             std::span<const std::vector<Genotype>> samples,
                                             std::size_t threads, std::size_t ranked) {
  std::unordered_map<std::string, std::size_t> distinctOf;
  std::vector<std::size_t> firstSample;
  std::vector<std::size_t> slotOf(samples.size());
  for (std::size_t s = 0; s < samples.size(); ++s) {
    // The size before the push is the next free slot; a repeated genotype gets its earlier slot
    // back. Samples X, Y, X give firstSample 0, 1 and slotOf 0, 1, 0.
    const auto [it, added] = distinctOf.emplace(genotypeKey(samples[s]), firstSample.size());
    if (added) firstSample.push_back(s);
    slotOf[s] = it->second;
  }
  const scoring::PatternCodes coded = scoring::codePatterns(model);
  std::vector<PosteriorCall> distinct(firstSample.size());
  const std::size_t workers = std::min(threadsFor(threads), std::max<std::size_t>(1, distinct.size()));
  forEachPart(workers, workers, [&](std::size_t part) {
    // Each part has its own scorer and shares only the coded patterns. The clamp turns a request
    // for 0 candidates into 1 and for 9 into 4.
    DiploidScorer scorer(model, coded, std::clamp<std::size_t>(ranked, 1, kRankedKept));
    const Range range = partOf(distinct.size(), workers, part);
    for (std::size_t d = range.begin; d < range.end; ++d)
      distinct[d] = scorer.score(samples[firstSample[d]]);
  });
  std::vector<PosteriorCall> calls;
  calls.reserve(samples.size());
  for (std::size_t s = 0; s < samples.size(); ++s) calls.push_back(distinct[slotOf[s]]);
  return calls;
}

std::vector<std::int64_t> keysOf(const PosteriorModel& model, const RankedType& ranked) {
  return sortedKeys(model.keys, ranked.first, ranked.second);
}

std::string rankedText(const PosteriorModel& model, const RankedType& ranked) {
  std::string text = model.labels[static_cast<std::size_t>(ranked.first)];
  if (ranked.second >= 0) text += "/" + model.labels[static_cast<std::size_t>(ranked.second)];
  return text;
}

}  // namespace tagsnp::type
