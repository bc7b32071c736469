// Ordering the records by type, counting types, grouping and masking.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "records.h"
#include "shared/diagnostics.h"

namespace tagsnp {

// Sorts the rows by type key, stably: members of a type keep file order.
// Checks first (on up to `threads` threads) whether it is so already.
void sortData(PeopleTable& table, std::size_t threads = 1);

// When two different label texts read as one number (7 and 07), a warning
// naming the first such two, their lines and the number, and how many label
// texts share a number with another. `table` is sorted; labels without a
// number are left to readFile's own warning.
// Runs are looked at on up to `threads` threads.
std::optional<Diagnostic> labelsSharingANumber(const PeopleTable& table, const std::string& path,
                                               std::size_t threads = 1);

// Counts the runs of equal keys of a sorted table: sets counts.typeNum and
// castTable.rows[t].memberCount for each type t.
void typeNumber(const PeopleTable& table, CastTable& castTable, RunCounts& counts,
                std::size_t threads = 1);

// One representative per type: the first member of each run of equal keys.
void castData1(const PeopleTable& table, CastTable& castTable, std::size_t threads = 1);

// The default consensus: a column is definite only where all members agree.
inline constexpr double kUnanimous = 1.0;

// Regroups the kept rows and masks each type: castTable row t then views
// the consensus of type t, and every row of `table` views its type's
// consensus (its masked haplotype). `minAgreement` as for Entropy.
// With `folded` (the unanimous consensus readFile folded for these groups)
// and minAgreement 1, the rows view its rows, which must then outlive them,
// instead of a consensus folded again.
struct FoldedConsensus;
void castData2(PeopleTable& table, CastTable& castTable, double minAgreement = kUnanimous,
               const FoldedConsensus* folded = nullptr, std::size_t threads = 1);
// castData2's consensus without masking the rows: `table` keeps its
// haplotypes, and a row's masked haplotype is its type's row of castTable.
// A run then needs one table of its records, not two.
void castConsensus(const PeopleTable& table, CastTable& castTable, double minAgreement = kUnanimous,
                   const FoldedConsensus* folded = nullptr, std::size_t threads = 1);

// The consensus of each group of consecutive rows, `groupSizes` rows each:
// at each column the allele x that at least the fraction `minAgreement` of
// all the group's members carry (a member's mask character counts against
// x), the mask character where no definite allele reaches it. With the
// default 1 that is the common allele where all members agree. Needs
// minAgreement > 0.5, so that at most one allele qualifies. Returns the
// groups' consensus haplotypes back to back, each of the length of the
// first row's haplotype.
// Groups are folded on up to `threads` threads.
std::vector<char> Entropy(std::span<const PersonRecord> rows,
                          std::span<const std::int64_t> groupSizes,
                          double minAgreement = kUnanimous, std::size_t threads = 1);

// Removes every type with a single member from the three tables, lowers
// counts.typeNum and counts the removed types in counts.alleleNumberOne.
void excludeTypeOne(PeopleTable& table, PeopleTable& copy, CastTable& castTable, RunCounts& counts);
// The same on one table.
void excludeTypeOne(PeopleTable& table, CastTable& castTable, RunCounts& counts);

}  // namespace tagsnp
