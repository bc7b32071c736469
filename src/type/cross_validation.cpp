#include "type/cross_validation.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "select/snp_lists.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"
#include "type/panel_model.h"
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

using Unit = std::vector<std::size_t>;  // rows typed together: one person, or one haplotype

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
// per-type tallies, copy by copy.
void tallyTypes(const TypeModel& model, const TypingCall& call,
                const std::vector<std::int64_t>& truth, const std::vector<std::int64_t>& ceiling,
                std::map<std::int64_t, TypeTally>& types) {
  const CallStatus status = call.status();
  std::vector<std::int64_t> called;
  if (status == CallStatus::kUnique) called = keysOf(model, call.candidates.front());
  for (std::int64_t key : truth) {
    TypeTally& tally = types[key];
    ++tally.truth;
    tally.calledUnique += status == CallStatus::kUnique;
  }
  for (std::int64_t key : called) ++types[key].called;
  // Copies right: the multiset intersection of truth and call, and of
  // truth and ceiling.
  const auto intersect = [](std::vector<std::int64_t> x, const std::vector<std::int64_t>& y) {
    std::vector<std::int64_t> both;
    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(both));
    return both;
  };
  for (std::int64_t key : intersect(called, truth)) ++types[key].correct;
  for (std::int64_t key : intersect(ceiling, truth)) ++types[key].ceilingCorrect;
}

}  // namespace

std::int64_t nearestNeighbourCall(std::string_view haplotype,
                                  const std::vector<const PersonRecord*>& training) {
  haplotype = withoutCarriageReturn(haplotype);
  std::vector<std::pair<std::size_t, std::size_t>> byDistance;  // distance, row
  byDistance.reserve(training.size());
  for (std::size_t r = 0; r < training.size(); ++r) {
    const std::string_view other = training[r]->haplotype;
    const std::size_t length = std::min(haplotype.size(), other.size());
    byDistance.push_back({countTellingApart(haplotype, other, 0, length), r});
  }
  const std::size_t polled = std::min(kNeighbours, byDistance.size());
  std::partial_sort(byDistance.begin(), byDistance.begin() + static_cast<std::ptrdiff_t>(polled),
                    byDistance.end());
  std::int64_t best = 0;
  std::size_t bestVotes = 0;
  for (std::size_t i = 0; i < polled; ++i) {
    const std::int64_t key = training[byDistance[i].second]->typeKey;
    std::size_t votes = 0;
    for (std::size_t j = 0; j < polled; ++j)
      votes += training[byDistance[j].second]->typeKey == key;
    if (votes > bestVotes) {
      best = key;
      bestVotes = votes;
    }
  }
  return best;
}

CvResult crossValidate(const PeopleTable& rows, const std::vector<HaplotypeOrigin>& origins,
                       const InputFile& names, const CvSettings& settings) {
  const std::vector<Unit> units = foldingUnits(rows, origins);
  if (units.size() < static_cast<std::size_t>(settings.folds))
    throw Error("--cv " + std::to_string(settings.folds) + " needs at least as many " +
                (origins.empty() ? "haplotypes" : "people") + " as folds; the panel has " +
                std::to_string(units.size()));
  const std::vector<int> foldOf = assignFolds(rows, units, settings.folds, settings.seed);
  CvResult result;
  result.realPeople = !origins.empty();
  for (int fold = 0; fold < settings.folds; ++fold) {
    PeopleTable trainingRows;
    std::vector<const PersonRecord*> training;
    std::vector<Unit> heldOutUnits;
    for (std::size_t u = 0; u < units.size(); ++u)
      if (foldOf[u] == fold) heldOutUnits.push_back(units[u]);
    std::vector<char> heldOutRow(rows.size(), 0);
    for (const Unit& unit : heldOutUnits)
      for (std::size_t r : unit) heldOutRow[r] = 1;
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (!heldOutRow[r]) trainingRows.push_back(rows[r]);
    for (const PersonRecord& row : trainingRows) training.push_back(&row);

    const InputFile trainingFile =
        peopleFileOf(trainingRows, "training fold " + std::to_string(fold + 1));
    RunTables tables;
    runPanel(trainingFile, names, settings.minAgreement, tables);
    chooseTags(settings.selection, tables);
    const std::vector<int> tags = chosenColumns(tables);
    const TypeModel model = modelAt(tables, tags);

    std::unordered_map<std::int64_t, std::size_t> trainingCount;
    for (const PersonRecord& row : trainingRows) ++trainingCount[row.typeKey];
    FoldFigures figures;
    figures.training = trainingRows.size();
    figures.keptTypes = model.keys.size();
    figures.singletonTypes = tables.counts.alleleNumberOne;
    figures.tags = tags.size();

    std::unordered_map<std::size_t, std::int64_t> ceilingOf;  // row -> nearest-neighbour call
    for (const Unit& unit : heldOutUnits)
      for (std::size_t r : unit) {
        const PersonRecord& row = rows[r];
        ++figures.heldOut;
        const auto seen = trainingCount.find(row.typeKey);
        if (seen == trainingCount.end())
          ++figures.heldOutOfAbsentTypes;
        else if (seen->second == 1)
          ++figures.heldOutOfSingletonTypes;
        std::string alleles;
        for (int tag : tags) alleles += row.haplotype[static_cast<std::size_t>(tag)];
        const TypingCall call = typeHaplotype(model, alleles, settings.maxMismatch);
        const std::int64_t ceiling = nearestNeighbourCall(row.haplotype, training);
        ceilingOf[r] = ceiling;
        tallyTypes(model, call, {row.typeKey}, {ceiling}, result.haplotypeTypes);
        result.haplotypes.add(model, call, {row.typeKey}, ceiling == row.typeKey);
      }

    // The people typed: the panel's own, or random pairs of held-out haplotypes.
    std::vector<std::pair<std::size_t, std::size_t>> people;
    if (result.realPeople) {
      for (const Unit& unit : heldOutUnits)
        if (unit.size() == 2) people.push_back({unit[0], unit[1]});
    } else {
      std::vector<std::size_t> pool;
      for (const Unit& unit : heldOutUnits) pool.push_back(unit[0]);
      Random random(settings.seed ^ (0x5851f42d4c957f2dULL * static_cast<std::uint64_t>(fold + 1)));
      random.shuffle(pool);
      for (std::size_t i = 0; i + 1 < pool.size(); i += 2) people.push_back({pool[i], pool[i + 1]});
    }
    for (const auto& [first, second] : people) {
      std::vector<Genotype> genotypes;
      for (int tag : tags) {
        const char x = rows[first].haplotype[static_cast<std::size_t>(tag)];
        const char y = rows[second].haplotype[static_cast<std::size_t>(tag)];
        if (x == kMaskCharacter || y == kMaskCharacter)
          genotypes.push_back({});
        else
          genotypes.push_back({x, y});
      }
      const TypingCall call = typeDiploid(model, genotypes, settings.maxMismatch);
      std::vector<std::int64_t> truth = {rows[first].typeKey, rows[second].typeKey};
      std::vector<std::int64_t> ceiling = {ceilingOf[first], ceilingOf[second]};
      std::sort(truth.begin(), truth.end());
      std::sort(ceiling.begin(), ceiling.end());
      tallyTypes(model, call, truth, ceiling, result.diploidTypes);
      result.diploids.add(model, call, truth, ceiling == truth);
    }
    figures.diploids = people.size();
    result.folds.push_back(figures);
  }
  return result;
}

}  // namespace tagsnp::type
