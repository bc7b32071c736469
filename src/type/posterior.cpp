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

namespace tagsnp::type {
namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

bool called(char allele) { return allele != kMaskCharacter; }

// Types a and b of a candidate; b is -1 for a haplotype's type.
struct TypePair {
  int first = 0;
  int second = -1;
  auto operator<=>(const TypePair&) const = default;
};

// The patterns' alleles as small codes per tag: the tag's alphabet of the
// alleles the panel carries there, and one more code for "not called".
struct PatternCodes {
  std::vector<std::string> alphabet;  // per tag
  std::vector<std::size_t> offset;    // per tag: where its pair table starts
  std::vector<std::uint8_t> codes;    // pattern-major: codes[p * tags + k]
  std::size_t tableSize = 0;          // sum over tags of (alphabet + 1)^2
};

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

struct LogRates {
  double match;
  double mismatch;
  explicit LogRates(double errorRate)
      : match(std::log1p(-errorRate)), mismatch(std::log(errorRate)) {}
};

// The kernel between two patterns: log of the product over tags.
double logKernel(std::string_view x, std::string_view y, const LogRates& rates) {
  double sum = 0;
  for (std::size_t k = 0; k < x.size(); ++k)
    if (called(x[k]) && called(y[k])) sum += x[k] == y[k] ? rates.match : rates.mismatch;
  return sum;
}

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
double novelThreshold(const PosteriorModel& model) {
  const std::size_t units = model.patterns.size();
  if (model.haplotypes < 2) return kMinusInfinity;
  const LogRates rates(model.errorRate);
  std::vector<std::pair<double, double>> byValue;  // value, haplotypes
  std::vector<double> terms(units);
  for (std::size_t p = 0; p < units; ++p) {
    for (std::size_t q = 0; q < units; ++q) {
      const double count = model.patternCount[q] - (p == q ? 1 : 0);
      terms[q] = count > 0
                     ? std::log(count) + logKernel(model.patterns[p], model.patterns[q], rates)
                     : kMinusInfinity;
    }
    const double value = logSumExp(terms) - std::log(static_cast<double>(model.haplotypes - 1));
    byValue.push_back({value, model.patternCount[p]});
  }
  std::sort(byValue.begin(), byValue.end());
  const double wanted = kNovelQuantile * static_cast<double>(model.haplotypes);
  double seen = 0;
  for (const auto& [value, count] : byValue) {
    seen += count;
    if (seen >= wanted) return value;
  }
  return byValue.back().first;
}

// Ranks the scores (log, up to a common term) of the candidates and turns
// them into posteriors; `logTotal` is the log of their sum.
std::vector<RankedType> rankScores(std::vector<std::pair<double, TypePair>>& scores,
                                   double logTotal) {
  const auto better = [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first > y.first;
    return x.second < y.second;
  };
  const std::size_t kept = std::min(kRankedKept, scores.size());
  std::partial_sort(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(kept),
                    scores.end(), better);
  std::vector<RankedType> ranked;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto& [score, candidate] = scores[i];
    ranked.push_back({candidate.first, candidate.second, std::exp(score - logTotal)});
  }
  return ranked;
}

std::string labelOf(const PersonRecord& row) {
  // The typing table joins candidates with ',' and diplotypes with '/': a
  // label holding either is written as its number, which names the type alike.
  const bool clashes = row.typeLabel.find_first_of(",/\t") != std::string_view::npos;
  return clashes ? std::to_string(row.typeKey) : std::string(row.typeLabel);
}

}  // namespace

PosteriorModel posteriorModelOf(std::span<const PersonRecord> rows, std::span<const int> tags,
                                double errorRate) {
  PosteriorModel model;
  model.errorRate = errorRate;
  model.tags = tags.size();
  model.haplotypes = rows.size();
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
  std::map<std::pair<int, std::string>, std::size_t> unitOf;
  for (const PersonRecord& row : rows) {
    const std::string_view haplotype = withoutCarriageReturn(row.haplotype);
    std::string pattern;
    for (int tag : tags) {
      const auto column = static_cast<std::size_t>(tag);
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
  model.novelLogLikelihood = novelThreshold(model);
  return model;
}

void useLegendLabels(std::vector<std::string>& labels, std::span<const std::int64_t> keys,
                     std::span<const std::string> legend) {
  for (std::size_t t = 0; t < keys.size(); ++t) {
    if (keys[t] < 1 || static_cast<std::size_t>(keys[t]) > legend.size()) continue;
    const std::string& label = legend[static_cast<std::size_t>(keys[t] - 1)];
    if (!label.empty() && label.find_first_of(",/\t") == std::string::npos) labels[t] = label;
  }
}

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
  call.novel = call.logLikelihood < model.novelLogLikelihood;
  call.ranked = rankScores(scores, logTotal);
  return call;
}

namespace {

// Scores one diploid genotype against every pair of patterns, with the
// coded patterns and a scratch table per type pair.
class DiploidScorer {
 public:
  DiploidScorer(const PosteriorModel& model, const PatternCodes& coded)
      : model_(model), coded_(coded), rates_(model.errorRate) {
    const std::size_t types = model.keys.size();
    sums_.assign(types * types, 0);
    for (double count : model.patternCount) logCounts_.push_back(std::log(count));
  }

  PosteriorCall score(std::span<const Genotype> genotypes) {
    fillTable(genotypes);
    const std::size_t units = model_.patterns.size();
    const std::size_t tags = model_.tags;
    // log (c_p c_q L(g | p, q)), doubled for p != q: both orders.
    values_.clear();
    const double logTwo = std::log(2.0);
    for (std::size_t p = 0; p < units; ++p) {
      const std::uint8_t* x = coded_.codes.data() + p * tags;
      for (std::size_t q = p; q < units; ++q) {
        const std::uint8_t* y = coded_.codes.data() + q * tags;
        double sum = logCounts_[p] + logCounts_[q] + (p == q ? 0 : logTwo);
        for (std::size_t k = 0; k < tags; ++k)
          sum += table_[coded_.offset[k] + x[k] * sides_[k] + y[k]];
        values_.push_back(sum);
      }
    }
    double top = kMinusInfinity;
    for (double value : values_) top = std::max(top, value);
    const std::size_t types = model_.keys.size();
    touched_.clear();
    double total = 0;
    std::size_t at = 0;
    for (std::size_t p = 0; p < units; ++p)
      for (std::size_t q = p; q < units; ++q) {
        const double weight = std::exp(values_[at++] - top);
        auto a = static_cast<std::size_t>(model_.patternType[p]);
        auto b = static_cast<std::size_t>(model_.patternType[q]);
        if (a > b) std::swap(a, b);
        double& slot = sums_[a * types + b];
        if (slot == 0) touched_.push_back(a * types + b);
        slot += weight;
        total += weight;
      }
    std::vector<std::pair<double, TypePair>> scores;
    for (std::size_t index : touched_) {
      if (sums_[index] > 0)
        scores.push_back({std::log(sums_[index]),
                          TypePair{static_cast<int>(index / types),
                                   static_cast<int>(index % types)}});
      sums_[index] = 0;
    }
    PosteriorCall call;
    const double logN = std::log(static_cast<double>(model_.haplotypes));
    call.logLikelihood = top + std::log(total) - 2 * logN;
    call.novel = call.logLikelihood < 2 * model_.novelLogLikelihood;
    call.ranked = rankScores(scores, std::log(total));
    return call;
  }

 private:
  // log f(o | t): the observed allele o given the pattern's allele t; 0
  // (a factor 1) when t is not called.
  double logAllele(char observed, std::size_t k, std::size_t code) const {
    if (code == coded_.alphabet[k].size()) return 0;
    return coded_.alphabet[k][code] == observed ? rates_.match : rates_.mismatch;
  }

  // Per tag, log L(genotype | x, y) for every pair of codes x, y.
  void fillTable(std::span<const Genotype> genotypes) {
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

  const PosteriorModel& model_;
  const PatternCodes& coded_;
  LogRates rates_;
  std::vector<double> logCounts_;
  std::vector<double> table_;
  std::vector<std::size_t> sides_;
  std::vector<double> values_;
  std::vector<double> sums_;
  std::vector<std::size_t> touched_;
};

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
  const PatternCodes coded = codePatterns(model);
  DiploidScorer scorer(model, coded);
  return scorer.score(genotypes);
}

std::vector<PosteriorCall> posteriorDiploids(const PosteriorModel& model,
                                             std::span<const std::vector<Genotype>> samples,
                                             std::size_t threads) {
  std::unordered_map<std::string, std::size_t> distinctOf;
  std::vector<std::size_t> firstSample;
  std::vector<std::size_t> slotOf(samples.size());
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const auto [it, added] = distinctOf.emplace(genotypeKey(samples[s]), firstSample.size());
    if (added) firstSample.push_back(s);
    slotOf[s] = it->second;
  }
  const PatternCodes coded = codePatterns(model);
  std::vector<PosteriorCall> distinct(firstSample.size());
  const std::size_t workers = std::min(threadsFor(threads), std::max<std::size_t>(1, distinct.size()));
  forEachPart(workers, workers, [&](std::size_t part) {
    DiploidScorer scorer(model, coded);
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
