// What --diploid tells the user: the --diplotype-pairs table and the -v
// lines about pairs of diplotypes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pipeline.h"
#include "select/diploid_figures.h"
#include "select/tag_choice.h"

namespace tagsnp {

// Pairs of each kind the --diplotype-pairs table lists at most, and the -v
// summary names.
inline constexpr std::size_t kDiplotypePairRows = 100'000;
inline constexpr std::size_t kDiplotypePairsNamed = 10;

// The figures of the run's chosen tags over its diplotypes, with up to
// `notes` pairs of each kind.
DiploidFigures diploidRunFigures(const MethodOptions& options, const RunTables& tables,
                                 std::size_t notes);

// Tab-separated: a header, then the pairs told apart by one tag only (with
// that tag), the pairs the tags leave together although a usable SNP would
// tell them apart, and the pairs no usable SNP tells apart.
std::string diplotypePairsTable(const RunTables& tables, const std::vector<Diplotype>& diplotypes,
                                const DiploidFigures& figures);

// A warning when the table cannot list every pair of a kind.
std::optional<Diagnostic> pairsLeftOutOfTheTable(const DiploidFigures& figures);

// The -v lines, each starting "PROGRAM: ".
std::string diploidSummary(std::string_view program, const RunTables& tables,
                           const std::vector<Diplotype>& diplotypes, const DiploidFigures& figures,
                           bool tableWritten);

}  // namespace tagsnp
