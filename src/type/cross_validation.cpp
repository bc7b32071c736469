#include "type/cross_validation.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>

#include "io.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"
#include "shared/parallel.h"
#include "shared/text_fields.h"
#include "type/panel_model.h"
#include "type/posterior.h"
#include "type/typing.h"

namespace tagsnp::type {
namespace {

// splitmix64: small, and the same sequence on every platform and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[next() % i]);
  }

 private:
  std::uint64_t state_;
};

using Unit = std::vector<std::size_t>;

// The multiset intersection of two sorted key lists.
std::vector<std::int64_t> intersection(const std::vector<std::int64_t>& x,
                                       const std::vector<std::int64_t>& y) {
  std::vector<std::int64_t> both;
  std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(both));
  return both;
}  // rows typed together: one person, or one haplotype

// People by their sidecar sample (one or two rows each), else one unit per row.
std::vector<Unit> foldingUnits(const PeopleTable& rows,
                               const std::vector<HaplotypeOrigin>& origins) {
  std::vector<Unit> units;
  if (origins.empty()) {
    for (std::size_t r = 0; r < rows.size(); ++r) units.push_back({r});
    return units;
  }
  std::unordered_map<std::string_view, std::size_t> unitOf;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto [it, added] = unitOf.emplace(origins[r].sample, units.size());
    if (added) units.emplace_back();
    units[it->second].push_back(r);
  }
  return units;
}

// Stratified folds: units grouped by the panel's rarest type among their
// rows, shuffled within each group, dealt to the folds in turn.
std::vector<int> assignFolds(const PeopleTable& rows, const std::vector<Unit>& units, int folds,
                             std::uint64_t seed) {
  std::unordered_map<std::int64_t, std::size_t> panelCount;
  for (const PersonRecord& row : rows) ++panelCount[row.typeKey];
  std::map<std::pair<std::size_t, std::int64_t>, std::vector<std::size_t>> strata;
  for (std::size_t u = 0; u < units.size(); ++u) {
    std::pair<std::size_t, std::int64_t> rarest{SIZE_MAX, 0};
    for (std::size_t r : units[u]) {
      const std::int64_t key = rows[r].typeKey;
      rarest = std::min(rarest, std::pair{panelCount[key], key});
    }
    strata[rarest].push_back(u);
  }
  Random random(seed);
  std::vector<int> foldOf(units.size());
  std::size_t dealt = 0;
  for (auto& [stratum, members] : strata) {
    random.shuffle(members);
    for (std::size_t u : members)
      foldOf[u] = static_cast<int>(dealt++ % static_cast<std::size_t>(folds));
  }
  return foldOf;
}

// Adds a call against the truth (one key, or a sorted pair) to the
// per-type tallies, copy by copy; `called` holds the sorted keys of a call
// made (unique, or at the posterior threshold), empty when none was.
void tallyTypes(const std::vector<std::int64_t>& called, const std::vector<std::int64_t>& truth,
                const std::vector<std::int64_t>& ceiling,
                std::map<std::int64_t, TypeTally>& types) {
  for (std::int64_t key : truth) {
    TypeTally& tally = types[key];
    ++tally.truth;
    tally.calledUnique += !called.empty();
  }
  for (std::int64_t key : called) ++types[key].called;
  for (std::int64_t key : intersection(called, truth)) ++types[key].correct;
  for (std::int64_t key : intersection(ceiling, truth)) ++types[key].ceilingCorrect;
}

void tallyTypes(const TypeModel& model, const TypingCall& call,
                const std::vector<std::int64_t>& truth, const std::vector<std::int64_t>& ceiling,
                std::map<std::int64_t, TypeTally>& types) {
  std::vector<std::int64_t> called;
  if (call.status() == CallStatus::kUnique) called = keysOf(model, call.candidates.front());
  tallyTypes(called, truth, ceiling, types);
}

// A posterior call against the truth, in the outcome tallies: correct and
// wrong are calls made, ambiguous-with-truth the uncertain, none the novel.
void tallyPosterior(const PosteriorModel& model, const PosteriorCall& call, double minPosterior,
                    const std::vector<std::int64_t>& truth, bool ceilingRight, Tally& tally) {
  const PosteriorStatus status = call.status(minPosterior);
  const bool right = !call.ranked.empty() && keysOf(model, call.ranked.front()) == truth;
  ++tally.typed;
  tally.correct += status == PosteriorStatus::kCalled && right;
  tally.wrong += status == PosteriorStatus::kCalled && !right;
  tally.ambiguousWithTruth += status == PosteriorStatus::kUncertain;
  tally.none += status == PosteriorStatus::kNovel;
  tally.bestCorrect += right;
  tally.ceilingCorrect += ceilingRight;
}

PosteriorOutcome outcomeOf(const PosteriorModel& model, const PosteriorCall& call,
                           const std::vector<std::int64_t>& truth) {
  PosteriorOutcome outcome;
  outcome.novel = call.novel || call.ranked.empty();
  if (call.ranked.empty()) return outcome;
  const std::vector<std::int64_t> best = keysOf(model, call.ranked.front());
  outcome.posterior = call.ranked.front().posterior;
  outcome.right = best == truth;
  outcome.copiesRight = static_cast<int>(intersection(best, truth).size());
  return outcome;
}

struct TrainedFold {
  std::vector<int> tags;
  TypeModel model;
  std::size_t singletonTypes = 0;
};

// What typing one fold's held-out rows and people gives, before the tallies.
struct FoldCalls {
  std::vector<std::size_t> heldOutRows;
  std::vector<std::pair<std::size_t, std::size_t>> people;
  std::vector<TypingCall> calls, diploidCalls;  // the counting model
  // The posterior model: per tag count (every tag, then each size of the curve).
  std::vector<PosteriorModel> models;
  std::vector<std::size_t> tagCounts;
  std::vector<std::vector<PosteriorCall>> haplotypeCalls, personCalls;
};

// Tags and consensus from the training rows, as tagsnp makes them.
TrainedFold train(const PeopleTable& trainingRows, const InputFile& names,
                  const CvSettings& settings, std::size_t threads) {
  RunTables tables;
  MethodOptions selection = settings.selection;
  tables.keepEveryRow = selection.method == Method::kTyping;
  tables.threads = threads;
  // A curve over sizes takes one forward run per fold up to the largest.
  if (selection.method == Method::kTyping && !settings.sizes.empty() && selection.maxTags == 0)
    selection.maxTags = settings.sizes.back();
  tables.minAgreement = settings.minAgreement;
  runStagesOnRows(trainingRows, readFile1(names), tables);
  chooseTags(selection, tables);
  TrainedFold trained;
  trained.tags = chosenColumns(tables);
  trained.model = modelAt(tables, trained.tags);
  trained.singletonTypes = tables.counts.alleleNumberOne;
  return trained;
}

// The people of a fold: the panel's own (units of two rows), or random
// pairs of its held-out haplotypes, an odd one left out.
std::vector<std::pair<std::size_t, std::size_t>> heldOutPeople(const std::vector<Unit>& heldOut,
                                                               bool realPeople, std::uint64_t seed,
                                                               int fold) {
  std::vector<std::pair<std::size_t, std::size_t>> people;
  if (realPeople) {
    for (const Unit& unit : heldOut)
      if (unit.size() == 2) people.push_back({unit[0], unit[1]});
    return people;
  }
  std::vector<std::size_t> pool;
  for (const Unit& unit : heldOut) pool.push_back(unit[0]);
  Random random(seed ^ (0x5851f42d4c957f2dULL * static_cast<std::uint64_t>(fold + 1)));
  random.shuffle(pool);
  for (std::size_t i = 0; i + 1 < pool.size(); i += 2) people.push_back({pool[i], pool[i + 1]});
  return people;
}

// The unphased genotype of two haplotypes at the tags; not called where
// either has no definite allele.
std::vector<Genotype> genotypesOf(const PersonRecord& first, const PersonRecord& second,
                                  const std::vector<int>& tags) {
  std::vector<Genotype> genotypes;
  for (int tag : tags) {
    const char x = first.haplotype[static_cast<std::size_t>(tag)];
    const char y = second.haplotype[static_cast<std::size_t>(tag)];
    genotypes.push_back(x == kMaskCharacter || y == kMaskCharacter ? Genotype{} : Genotype{x, y});
  }
  return genotypes;
}

// The alleles of a panel row at the tags.
std::string allelesAt(const PersonRecord& row, const std::vector<int>& tags) {
  std::string alleles;
  alleles.reserve(tags.size());
  for (int tag : tags) alleles += row.haplotype[static_cast<std::size_t>(tag)];
  return alleles;
}

// Types one fold's held-out rows and people (pairs of them) on `threads`
// threads: with the counting model, or with the posterior model for every
// tag count of `sizes` (0: every tag).
FoldCalls typeFold(const TrainedFold& fold, const std::vector<Unit>& heldOut,
                   const PeopleTable& rows, const PeopleTable& trainingRows,
                   const CvSettings& settings, bool realPeople, int foldNumber,
                   std::span<const std::size_t> sizes, std::size_t threads) {
  FoldCalls out;
  for (const Unit& unit : heldOut)
    out.heldOutRows.insert(out.heldOutRows.end(), unit.begin(), unit.end());
  out.people = heldOutPeople(heldOut, realPeople, settings.seed, foldNumber);
  const std::vector<std::size_t>& heldOutRows = out.heldOutRows;
  const auto& people = out.people;
  if (!settings.posterior) {
    out.calls.resize(heldOutRows.size());
    forEachIndex(threads, heldOutRows.size(), [&](std::size_t i) {
      out.calls[i] = typeHaplotype(fold.model, allelesAt(rows[heldOutRows[i]], fold.tags),
                                   settings.maxMismatch);
    });
    out.diploidCalls.resize(people.size());
    forEachIndex(threads, people.size(), [&](std::size_t p) {
      const auto [first, second] = people[p];
      out.diploidCalls[p] = typeDiploid(
          fold.model, genotypesOf(rows[first], rows[second], fold.tags), settings.maxMismatch);
    });
    return out;
  }
  for (std::size_t size : sizes) {
    const std::size_t count = size == 0 ? fold.tags.size() : std::min(size, fold.tags.size());
    const std::vector<int> tags(fold.tags.begin(),
                                fold.tags.begin() + static_cast<std::ptrdiff_t>(count));
    out.models.push_back(
        posteriorModelOf(trainingRows, tags, settings.selection.errorRate, threads));
    const PosteriorModel& model = out.models.back();
    std::vector<PosteriorCall>& calls = out.haplotypeCalls.emplace_back(heldOutRows.size());
    forEachIndex(threads, heldOutRows.size(), [&](std::size_t h) {
      calls[h] = posteriorHaplotype(model, allelesAt(rows[heldOutRows[h]], tags));
    });
    std::vector<std::vector<Genotype>> genotypes(people.size());
    forEachIndex(threads, people.size(), [&](std::size_t p) {
      genotypes[p] = genotypesOf(rows[people[p].first], rows[people[p].second], tags);
    });
    // Only the best-ranked candidate is counted.
    out.personCalls.push_back(posteriorDiploids(model, genotypes, threads, 1));
    out.tagCounts.push_back(count);
  }
  return out;
}

}  // namespace

CvResult crossValidate(const PeopleTable& rows, const std::vector<HaplotypeOrigin>& origins,
                       const InputFile& names, const CvSettings& settings) {
  const std::vector<Unit> units = foldingUnits(rows, origins);
  if (units.size() < static_cast<std::size_t>(settings.folds))
    throw Error("--cv " + std::to_string(settings.folds) + " needs at least as many " +
                (origins.empty() ? "haplotypes" : "people") + " as folds; the panel has " +
                std::to_string(units.size()));
  const std::vector<int> foldOf = assignFolds(rows, units, settings.folds, settings.seed);
  const auto folds = static_cast<std::size_t>(settings.folds);
  const std::size_t threads = threadsFor(settings.threads);
  std::vector<std::vector<Unit>> heldOut(folds);
  for (std::size_t u = 0; u < units.size(); ++u)
    heldOut[static_cast<std::size_t>(foldOf[u])].push_back(units[u]);
  std::vector<std::size_t> foldOfRow(rows.size());
  for (std::size_t f = 0; f < folds; ++f)
    for (const Unit& unit : heldOut[f])
      for (std::size_t r : unit) foldOfRow[r] = f;
  std::vector<PeopleTable> trainingRows(folds);
  std::vector<std::vector<std::size_t>> trainingIndex(folds);  // panel rows, ascending
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t f = 0; f < folds; ++f)
      if (foldOfRow[r] != f) {
        trainingRows[f].push_back(rows[r]);
        trainingIndex[f].push_back(r);
      }

  // Every fold's tags and consensus: the folds side by side, each on its
  // share of the threads (one at a time for the minimal cover, whose
  // solver runs under a time limit).
  const std::size_t sideBySide =
      settings.selection.method == Method::kMinimal ? 1 : std::min(threads, folds);
  const std::size_t threadsPerFold = std::max<std::size_t>(1, threads / sideBySide);
  std::vector<TrainedFold> trained(folds);
  forEachPart(sideBySide, folds, [&](std::size_t f) {
    trained[f] = train(trainingRows[f], names, settings, threadsPerFold);
  });

  // The ceiling's call of every held-out row, against its fold's training rows.
  const NeighbourPanel panel(rows, threads);
  std::vector<std::optional<NeighbourSearch>> searches(folds);
  forEachPart(std::min(threads, folds), folds, [&](std::size_t f) {
    searches[f].emplace(panel, trainingIndex[f], std::max<std::size_t>(1, threads / folds));
  });
  std::vector<std::int64_t> ceilingOf(rows.size());
  forEachIndex(threads, rows.size(),
               [&](std::size_t r) { ceilingOf[r] = searches[foldOfRow[r]]->call(r); });

  CvResult result;
  result.realPeople = !origins.empty();

  // Every fold's calls, the folds side by side (each on its share of the
  // threads); the tallies below take them in fold order.
  std::vector<std::size_t> sizes = {0};  // 0: every tag; then each size of the curve
  sizes.insert(sizes.end(), settings.sizes.begin(), settings.sizes.end());
  std::vector<FoldCalls> callsOf(folds);
  forEachPart(sideBySide, folds, [&](std::size_t f) {
    callsOf[f] = typeFold(trained[f], heldOut[f], rows, trainingRows[f], settings,
                          result.realPeople, static_cast<int>(f), sizes, threadsPerFold);
  });

  for (std::size_t f = 0; f < folds; ++f) {
    const TrainedFold& fold = trained[f];
    const FoldCalls& computed = callsOf[f];
    std::unordered_map<std::int64_t, std::size_t> trainingCount;
    for (const PersonRecord& row : trainingRows[f]) ++trainingCount[row.typeKey];

    FoldFigures figures;
    figures.training = trainingRows[f].size();
    figures.keptTypes = fold.model.keys.size();
    figures.singletonTypes = fold.singletonTypes;
    figures.tags = fold.tags.size();
    const std::vector<std::size_t>& heldOutRows = computed.heldOutRows;
    for (std::size_t r : heldOutRows) {
      ++figures.heldOut;
      const auto seen = trainingCount.find(rows[r].typeKey);
      figures.heldOutOfAbsentTypes += seen == trainingCount.end();
      figures.heldOutOfSingletonTypes += seen != trainingCount.end() && seen->second == 1;
    }
    const auto& people = computed.people;
    const auto truthOf = [&](std::size_t first, std::size_t second) {
      std::vector<std::int64_t> truth = {rows[first].typeKey, rows[second].typeKey};
      std::sort(truth.begin(), truth.end());
      return truth;
    };
    const auto ceilingPair = [&](std::size_t first, std::size_t second) {
      std::vector<std::int64_t> ceiling = {ceilingOf[first], ceilingOf[second]};
      std::sort(ceiling.begin(), ceiling.end());
      return ceiling;
    };
    if (!settings.posterior) {
      const std::vector<TypingCall>& calls = computed.calls;
      for (std::size_t i = 0; i < heldOutRows.size(); ++i) {
        const std::size_t r = heldOutRows[i];
        const std::int64_t truth = rows[r].typeKey;
        tallyTypes(fold.model, calls[i], {truth}, {ceilingOf[r]}, result.haplotypeTypes);
        result.haplotypes.add(fold.model, calls[i], {truth}, ceilingOf[r] == truth);
      }
      const std::vector<TypingCall>& diploidCalls = computed.diploidCalls;
      for (std::size_t p = 0; p < people.size(); ++p) {
        const auto [first, second] = people[p];
        const auto truth = truthOf(first, second);
        const auto ceiling = ceilingPair(first, second);
        tallyTypes(fold.model, diploidCalls[p], truth, ceiling, result.diploidTypes);
        result.diploids.add(fold.model, diploidCalls[p], truth, ceiling == truth);
      }
    } else {
      // The whole set, for the tallies, then each size of the curve.
      if (result.sizes.size() < settings.sizes.size())
        for (std::size_t size : settings.sizes) result.sizes.push_back({size, 0, {}, {}});
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        const PosteriorModel& model = computed.models[i];
        SizeOutcomes& outcomes = i == 0 ? result.whole : result.sizes[i - 1];
        outcomes.tagsSum += computed.tagCounts[i];
        const std::vector<PosteriorCall>& calls = computed.haplotypeCalls[i];
        for (std::size_t h = 0; h < heldOutRows.size(); ++h) {
          const std::size_t r = heldOutRows[h];
          const PersonRecord& row = rows[r];
          const PosteriorCall& call = calls[h];
          outcomes.haplotypes.push_back(outcomeOf(model, call, {row.typeKey}));
          if (i > 0) continue;
          const bool made = call.status(settings.minPosterior) == PosteriorStatus::kCalled;
          tallyTypes(made ? keysOf(model, call.ranked.front()) : std::vector<std::int64_t>{},
                     {row.typeKey}, {ceilingOf[r]}, result.haplotypeTypes);
          tallyPosterior(model, call, settings.minPosterior, {row.typeKey},
                         ceilingOf[r] == row.typeKey, result.haplotypes);
        }
        const std::vector<PosteriorCall>& diploidCalls = computed.personCalls[i];
        for (std::size_t p = 0; p < people.size(); ++p) {
          const auto [first, second] = people[p];
          const auto truth = truthOf(first, second);
          outcomes.people.push_back(outcomeOf(model, diploidCalls[p], truth));
          if (i > 0) continue;
          const auto ceiling = ceilingPair(first, second);
          const bool made =
              diploidCalls[p].status(settings.minPosterior) == PosteriorStatus::kCalled;
          tallyTypes(made ? keysOf(model, diploidCalls[p].ranked.front())
                          : std::vector<std::int64_t>{},
                     truth, ceiling, result.diploidTypes);
          tallyPosterior(model, diploidCalls[p], settings.minPosterior, truth, ceiling == truth,
                         result.diploids);
        }
      }
    }
    figures.diploids = people.size();
    result.folds.push_back(figures);
  }
  return result;
}

}  // namespace tagsnp::type
