// Cross-validated accuracy of a tag selection: the panel's haplotypes split
// into K folds stratified by type; per fold, tags are chosen and the
// consensus rebuilt on the other folds exactly as tagsnp does, and the
// held-out haplotypes and diploid people are typed with them. Beside it the
// ceiling: a nearest-neighbour call that sees every column.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records.h"
#include "select/tag_choice.h"
#include "shared/input_file.h"
#include "type/ceiling.h"
#include "type/samples_input.h"
#include "type/typing.h"

namespace tagsnp::type {

struct CvSettings {
  int folds = 5;
  std::uint64_t seed = 1;
  MethodOptions selection;  // include/exclude as columns; errorRate also the typer's
  double minAgreement = 1.0;
  int maxMismatch = 0;
  // The posterior typer (else the consensus one), typing also with the
  // first n tags of each fold for every n of `sizes`.
  bool posterior = false;
  double minPosterior = 0.8;
  std::vector<std::size_t> sizes;
  std::size_t threads = 1;
};

// One posterior call against the truth.
struct PosteriorOutcome {
  double posterior = 0;  // of the best-ranked type or pair
  bool novel = false;
  bool right = false;    // the best-ranked is the truth
  int copiesRight = 0;   // of the truth's types (1 for a haplotype, up to 2 for a person)
};

// The posterior calls of every fold at one number of tags.
struct SizeOutcomes {
  std::size_t requested = 0;  // the size asked for (0: each fold's whole set)
  std::size_t tagsSum = 0;    // over the folds
  std::vector<PosteriorOutcome> haplotypes;
  std::vector<PosteriorOutcome> people;
};

// Per type (for diploids: per allele copy of the type in the truth).
struct TypeTally {
  std::size_t truth = 0;         // held-out copies of the type
  std::size_t correct = 0;       // of those, in a unique call that is right
  std::size_t calledUnique = 0;  // of those, in a unique call at all
  std::size_t called = 0;        // unique calls naming the type
  std::size_t ceilingCorrect = 0;
};

struct FoldFigures {
  std::size_t training = 0;        // haplotypes
  std::size_t heldOut = 0;         // haplotypes
  std::size_t diploids = 0;        // people typed
  std::size_t keptTypes = 0;       // types with two or more training members
  std::size_t singletonTypes = 0;  // types with one training member, which tagsnp drops
  std::size_t heldOutOfSingletonTypes = 0;
  std::size_t heldOutOfAbsentTypes = 0;  // types with no training member
  std::size_t tags = 0;
};

struct CvResult {
  std::vector<FoldFigures> folds;
  bool realPeople = false;  // diploids are the panel's samples, not random pairs
  Tally haplotypes;
  Tally diploids;
  std::map<std::int64_t, TypeTally> haplotypeTypes;  // by type key
  std::map<std::int64_t, TypeTally> diploidTypes;
  // The posterior typer: the whole sets' calls, then one entry per size.
  SizeOutcomes whole;
  std::vector<SizeOutcomes> sizes;
};

// `rows` are the panel's records in file order, `origins` one per row or
// empty (then diploids are random pairs of held-out haplotypes). With the
// posterior typer, the tallies count a call as unique when its status is
// called. The folds, the ceiling's searches and the typing run on
// `settings.threads` threads; the result is the same for any number. Throws
// Error when there are fewer units to fold (people, or haplotypes) than
// folds.
CvResult crossValidate(const PeopleTable& rows, const std::vector<HaplotypeOrigin>& origins,
                       const InputFile& names, const CvSettings& settings);

}  // namespace tagsnp::type
