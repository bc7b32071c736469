#include "type/posterior_scoring.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace tagsnp::type::scoring {
namespace {

// Below this many patterns every pair is scored: skipping saves nothing.
constexpr std::size_t kSkipFromPatterns = 48;
// All skipped pairs together weigh at most 2^-kSkippedBits of the best pair.
constexpr double kSkippedBits = 64;
// The candidates ranked (the last of them included) weigh at least
// 2^-kRankedBits of the best pair where pairs were skipped; the skipped
// weight then lies 2^-40 below each of them, far under a double's last bit.
constexpr double kRankedBits = 24;

}  // namespace

PatternCodes codePatterns(const PosteriorModel& model) {
  PatternCodes coded;
  const std::size_t tags = model.tags;
  coded.alphabet.resize(tags);
  for (const std::string& pattern : model.patterns)
    for (std::size_t k = 0; k < tags; ++k)
      if (called(pattern[k]) && coded.alphabet[k].find(pattern[k]) == std::string::npos)
        coded.alphabet[k] += pattern[k];
  for (std::size_t k = 0; k < tags; ++k) {
    std::sort(coded.alphabet[k].begin(), coded.alphabet[k].end());
    coded.offset.push_back(coded.tableSize);
    const std::size_t side = coded.alphabet[k].size() + 1;
    coded.tableSize += side * side;
  }
  coded.codes.reserve(model.patterns.size() * tags);
  for (const std::string& pattern : model.patterns)
    for (std::size_t k = 0; k < tags; ++k) {
      const std::size_t at =
          called(pattern[k]) ? coded.alphabet[k].find(pattern[k]) : coded.alphabet[k].size();
      coded.codes.push_back(static_cast<std::uint8_t>(at));
    }
  return coded;
}

LogRates::LogRates(double errorRate)
    : match(std::log1p(-errorRate)), mismatch(std::log(errorRate)) {}

std::vector<RankedType> rankScores(std::vector<std::pair<double, TypePair>>& scores,
                                   double logTotal, std::size_t count) {
  const auto better = [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first > y.first;
    return x.second < y.second;
  };
  const std::size_t kept = std::min(count, scores.size());
  std::partial_sort(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(kept),
                    scores.end(), better);
  std::vector<RankedType> ranked;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto& [score, candidate] = scores[i];
    ranked.push_back({candidate.first, candidate.second, std::exp(score - logTotal)});
  }
  return ranked;
}

DiploidScorer::DiploidScorer(const PosteriorModel& model, const PatternCodes& coded,
                             std::size_t ranked)
    : model_(model),
      coded_(coded),
      rates_(model.errorRate),
      ranked_(std::max<std::size_t>(ranked, 1)) {
  const std::size_t types = model.keys.size();
  sums_.assign(types * types, 0);
  for (double count : model.patternCount) logCounts_.push_back(std::log(count));
}

// log f(o | t): the observed allele o given the pattern's allele t; 0 (a
// factor 1) when t is not called.
double DiploidScorer::logAllele(char observed, std::size_t k, std::size_t code) const {
  if (code == coded_.alphabet[k].size()) return 0;
  return coded_.alphabet[k][code] == observed ? rates_.match : rates_.mismatch;
}

// Per tag, log L(genotype | x, y) for every pair of codes x, y.
void DiploidScorer::fillTable(std::span<const Genotype> genotypes) {
  table_.assign(coded_.tableSize, 0);
  sides_.resize(model_.tags);
  for (std::size_t k = 0; k < model_.tags; ++k) {
    const std::size_t side = coded_.alphabet[k].size() + 1;
    sides_[k] = side;
    const Genotype& g = genotypes[k];
    if (!called(g.first) || !called(g.second)) continue;
    for (std::size_t x = 0; x < side; ++x)
      for (std::size_t y = 0; y < side; ++y) {
        double value = 0;
        if (x + 1 < side || y + 1 < side) {
          if (g.first == g.second) {
            value = logAllele(g.first, k, x) + logAllele(g.first, k, y);
          } else {
            const double one = logAllele(g.first, k, x) + logAllele(g.second, k, y);
            const double other = logAllele(g.second, k, x) + logAllele(g.first, k, y);
            const double top = std::max(one, other);
            value = top + std::log(std::exp(one - top) + std::exp(other - top));
          }
        }
        table_[coded_.offset[k] + x * side + y] = value;
      }
  }
}

// log (c_p c_q L(g | p, q)), doubled for p != q: both orders.
double DiploidScorer::pairValue(std::size_t p, std::size_t q) {
  loadRows(p);
  return pairValueFromRows(p, q);
}

void DiploidScorer::loadRows(std::size_t p) {
  const std::size_t tags = model_.tags;
  const std::uint8_t* x = coded_.codes.data() + p * tags;
  rows_.resize(tags);
  for (std::size_t k = 0; k < tags; ++k)
    rows_[k] = table_.data() + coded_.offset[k] + x[k] * sides_[k];
}

double DiploidScorer::pairStart(std::size_t p, std::size_t q) const {
  return logCounts_[p] + logCounts_[q] + (p == q ? 0 : std::log(2.0));
}

double DiploidScorer::pairValueFromRows(std::size_t p, std::size_t q) const {
  const std::size_t tags = model_.tags;
  const std::uint8_t* y = coded_.codes.data() + q * tags;
  double sum = pairStart(p, q);
  for (std::size_t k = 0; k < tags; ++k) sum += rows_[k][y[k]];
  return sum;
}

void DiploidScorer::fillValues() {
  const std::size_t tags = model_.tags;
  values_.resize(pairs_.size());
  for (std::size_t begin = 0; begin < pairs_.size();) {
    const std::size_t p = pairs_[begin].first;
    std::size_t end = begin;
    while (end < pairs_.size() && pairs_[end].first == p) ++end;
    loadRows(p);
    std::size_t i = begin;
    // Four sums side by side: independent chains, each in pairValueFromRows' order.
    for (; i + 4 <= end; i += 4) {
      double sums[4];
      const std::uint8_t* y[4];
      for (std::size_t j = 0; j < 4; ++j) {
        const std::size_t q = pairs_[i + j].second;
        y[j] = coded_.codes.data() + q * tags;
        sums[j] = pairStart(p, q);
      }
      for (std::size_t k = 0; k < tags; ++k) {
        const double* row = rows_[k];
        for (std::size_t j = 0; j < 4; ++j) sums[j] += row[y[j][k]];
      }
      for (std::size_t j = 0; j < 4; ++j) values_[i + j] = sums[j];
    }
    for (; i < end; ++i) values_[i] = pairValueFromRows(p, pairs_[i].second);
    begin = end;
  }
}

// A pattern's bound h(x) at a tag satisfies L(g | x, y) <= h(x) + h(y) (in
// log) for every partner y: a homozygote's likelihood is a product of the
// two alleles' terms; a heterozygote's sum of two orders is at most twice
// the product of each side's better term.
void DiploidScorer::fillBounds(std::span<const Genotype> genotypes) {
  const std::size_t units = model_.patterns.size();
  const std::size_t tags = model_.tags;
  const double halfLogTwo = std::log(2.0) / 2;
  bounds_ = logCounts_;
  for (std::size_t k = 0; k < tags; ++k) {
    const Genotype& g = genotypes[k];
    if (!called(g.first) || !called(g.second)) continue;
    double best[256];
    for (std::size_t x = 0; x < sides_[k]; ++x)
      best[x] = g.first == g.second ? logAllele(g.first, k, x)
                                    : std::max(logAllele(g.first, k, x),
                                               logAllele(g.second, k, x)) +
                                          halfLogTwo;
    for (std::size_t p = 0; p < units; ++p) bounds_[p] += best[coded_.codes[p * tags + k]];
  }
  byBound_.resize(units);
  for (std::size_t p = 0; p < units; ++p) byBound_[p] = static_cast<std::uint32_t>(p);
  std::sort(byBound_.begin(), byBound_.end(), [&](std::uint32_t x, std::uint32_t y) {
    return bounds_[x] != bounds_[y] ? bounds_[x] > bounds_[y] : x < y;
  });
  sortedBounds_.resize(units);
  for (std::size_t i = 0; i < units; ++i) sortedBounds_[i] = bounds_[byBound_[i]];
}

PosteriorCall DiploidScorer::score(std::span<const Genotype> genotypes) {
  const std::size_t units = model_.patterns.size();
  if (units < kSkipFromPatterns) return scoreEveryPair(genotypes);
  fillTable(genotypes);
  fillBounds(genotypes);
  // A pair's true value no higher than the best's: the two best bounded
  // patterns. Pairs bounded below it by more than the skipped margin go.
  const std::size_t first = byBound_[0];
  const std::size_t second = byBound_[1];
  const double reached = std::max(pairValue(first, first),
                                  pairValue(std::min(first, second), std::max(first, second)));
  const double pairCount = static_cast<double>(units) * static_cast<double>(units + 1) / 2;
  const double margin = kSkippedBits * std::log(2.0) + std::log(pairCount);
  const double cut = reached - margin - std::log(2.0);
  pairs_.clear();
  for (std::size_t p = 0; p < units; ++p) {
    const double need = cut - bounds_[p];  // of a partner's bound
    const auto within = static_cast<std::size_t>(
        std::upper_bound(sortedBounds_.begin(), sortedBounds_.end(), need, std::greater<>()) -
        sortedBounds_.begin());
    if (within == 0) continue;
    if (within * 4 >= units - p) {
      for (std::size_t q = p; q < units; ++q)
        if (bounds_[q] >= need) pairs_.push_back({static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(q)});
      continue;
    }
    partners_.clear();
    for (std::size_t i = 0; i < within; ++i)
      if (byBound_[i] >= p) partners_.push_back(byBound_[i]);
    std::sort(partners_.begin(), partners_.end());
    for (std::uint32_t q : partners_) pairs_.push_back({static_cast<std::uint32_t>(p), q});
  }
  fillValues();
  const bool skipped = static_cast<double>(pairs_.size()) < pairCount;
  if (std::optional<PosteriorCall> call = callFromPairs(skipped)) return *std::move(call);
  return scoreEveryPair(genotypes);
}

PosteriorCall DiploidScorer::scoreEveryPair(std::span<const Genotype> genotypes) {
  fillTable(genotypes);
  const std::size_t units = model_.patterns.size();
  pairs_.clear();
  values_.clear();
  for (std::size_t p = 0; p < units; ++p)
    for (std::size_t q = p; q < units; ++q)
      pairs_.push_back({static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(q)});
  fillValues();
  return *callFromPairs(false);
}

std::optional<PosteriorCall> DiploidScorer::callFromPairs(bool skipped) {
  // The largest value, in four running maxima (the order does not matter).
  double tops[4] = {kMinusInfinity, kMinusInfinity, kMinusInfinity, kMinusInfinity};
  std::size_t at = 0;
  for (; at + 4 <= values_.size(); at += 4)
    for (std::size_t j = 0; j < 4; ++j)
      tops[j] = values_[at + j] > tops[j] ? values_[at + j] : tops[j];
  for (; at < values_.size(); ++at) tops[0] = values_[at] > tops[0] ? values_[at] : tops[0];
  const double top = std::max(std::max(tops[0], tops[1]), std::max(tops[2], tops[3]));
  const std::size_t types = model_.keys.size();
  touched_.clear();
  double total = 0;
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    const double weight = std::exp(values_[i] - top);
    auto a = static_cast<std::size_t>(model_.patternType[pairs_[i].first]);
    auto b = static_cast<std::size_t>(model_.patternType[pairs_[i].second]);
    if (a > b) std::swap(a, b);
    double& slot = sums_[a * types + b];
    if (slot == 0) touched_.push_back(a * types + b);
    slot += weight;
    total += weight;
  }
  // The candidates' logs are needed only near the top: the ranked_-th
  // largest sum S bounds the ranking, and a sum below S (1 - 2^-30) has a
  // log below log S, so it cannot be among the best ranked_ (log being
  // monotone, the ranked_-th largest log is log S).
  kept_.clear();
  for (std::size_t index : touched_)
    if (sums_[index] > 0) kept_.push_back(sums_[index]);
  const std::size_t candidates = kept_.size();
  double least = 0;  // of the sums that may rank
  double lastRankedLog = kMinusInfinity;
  if (candidates >= ranked_) {
    const auto last = kept_.begin() + static_cast<std::ptrdiff_t>(ranked_ - 1);
    if (ranked_ == 1)
      std::iter_swap(kept_.begin(), std::max_element(kept_.begin(), kept_.end()));
    else
      std::nth_element(kept_.begin(), last, kept_.end(), std::greater<>());
    least = *last * (1 - std::ldexp(1.0, -30));
    lastRankedLog = std::log(*last);
  }
  std::vector<std::pair<double, TypePair>> scores;
  for (std::size_t index : touched_) {
    if (sums_[index] > 0 && sums_[index] >= least)
      scores.push_back({std::log(sums_[index]),
                        TypePair{static_cast<int>(index / types), static_cast<int>(index % types)}});
    sums_[index] = 0;
  }
  if (skipped) {
    // The last ranked candidate must outweigh what was skipped by far.
    if (candidates < ranked_) return std::nullopt;
    if (lastRankedLog < -kRankedBits * std::log(2.0)) return std::nullopt;
  }
  PosteriorCall call;
  const double logN = std::log(static_cast<double>(model_.haplotypes));
  call.logLikelihood = top + std::log(total) - 2 * logN;
  call.novel = call.logLikelihood < 2 * model_.novelLogLikelihood;
  call.ranked = rankScores(scores, std::log(total), ranked_);
  return call;
}

}  // namespace tagsnp::type::scoring
