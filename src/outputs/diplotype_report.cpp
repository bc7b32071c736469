/*
 * Turns a run's chosen tags and diplotypes into figures, then into text for the user.
 * diploidRunFigures rebuilds the selection problem from the run's tables and options and measures
 * the tags already chosen, without selecting again. The table, the warning and the summary only
 * read the resulting figures, where each kind of pair has a full count and a list of notes that
 * may be shorter. A note holds positions in the diplotype list, so the text functions must get
 * that list in the order the figures were computed from.
 */
#include "outputs/diplotype_report.h"

#include <numeric>

#include "inputs/diplotype_list.h"
#include "shared/text_fields.h"

namespace tagsnp {
namespace {

std::string pairName(const RunTables& tables, const std::vector<Diplotype>& diplotypes,
                     const DiplotypePairNote& note) {
  return diplotypeName(tables, diplotypes[static_cast<std::size_t>(note.x)]) + " vs " +
         diplotypeName(tables, diplotypes[static_cast<std::size_t>(note.y)]);
}

// A column past the end of the names gives an empty name rather than an out-of-range read.
std::string tagName(const RunTables& tables, int column) {
  const auto c = static_cast<std::size_t>(column);
  return std::string(
      withoutCarriageReturn(c < tables.snpNames.size() ? tables.snpNames[c] : std::string_view{}));
}

}  // namespace

DiploidFigures diploidRunFigures(const MethodOptions& options, const RunTables& tables,
                                 std::size_t notes) {
  const std::size_t n = tables.counts.typeNum;
  SelectionProblem problem;
  problem.consensus = tables.castTable.haplotypes(n);
  const std::size_t length = tables.consensusColumns.columnCount;
  // Column order is enough as a ranking here: it is a permutation of all the columns, as
  // SelectionProblem requires, and the tags come from chosenColumns.
  problem.ranking.resize(length);
  std::iota(problem.ranking.begin(), problem.ranking.end(), 0);
  problem.minSeparation = options.minSeparation;
  problem.include = options.include;
  problem.exclude = options.exclude;
  // With no types there is nothing to compare, so default figures are returned before a cover
  // problem is built.
  if (n == 0) return {};
  const CoverProblem cover = makeCoverProblem(problem);
  return diploidFigures(cover, diplotypesOf(options, tables), chosenColumns(tables), notes);
}

std::string diplotypePairsTable(const RunTables& tables, const std::vector<Diplotype>& diplotypes,
                                const DiploidFigures& figures) {
  std::string text = "diplotype_a\tdiplotype_b\tkind\tseparated_by\n";
  // A negative tag means the note has no single separating column; the last field is then left
  // empty, so the row still has four fields.
  const auto row = [&](const DiplotypePairNote& note, std::string_view kind) {
    text += diplotypeName(tables, diplotypes[static_cast<std::size_t>(note.x)]) + '\t' +
            diplotypeName(tables, diplotypes[static_cast<std::size_t>(note.y)]) + '\t' +
            std::string(kind) + '\t' + (note.tag >= 0 ? tagName(tables, note.tag) : "") + '\n';
  };
  for (const DiplotypePairNote& note : figures.oneTagPairs) row(note, "one_tag");
  for (const DiplotypePairNote& note : figures.missedPairs) row(note, "not_separated");
  for (const DiplotypePairNote& note : figures.inseparablePairs) row(note, "no_usable_snp");
  return text;
}

// Compares each full count with the length of its list: 100001 one-tag pairs with 100000 notes
// give a warning, equal numbers do not. The message quotes kDiplotypePairRows, so it fits figures
// gathered with that many notes.
std::optional<Diagnostic> pairsLeftOutOfTheTable(const DiploidFigures& figures) {
  if (figures.oneTag <= figures.oneTagPairs.size() &&
      figures.missed() <= figures.missedPairs.size() &&
      figures.inseparable() <= figures.inseparablePairs.size())
    return std::nullopt;
  return Diagnostic{{},
                    {},
                    "--diplotype-pairs lists at most " + std::to_string(kDiplotypePairRows) +
                        " pairs of each kind: " + std::to_string(figures.oneTag) +
                        " pairs hang on one tag, " + std::to_string(figures.missed()) +
                        " are not told apart by the tags, " +
                        std::to_string(figures.inseparable()) + " by no usable SNP"};
}

std::string diploidSummary(std::string_view program, const RunTables& tables,
                           const std::vector<Diplotype>& diplotypes, const DiploidFigures& figures,
                           bool tableWritten) {
  const std::string prefix = std::string(program) + ": ";
  std::string text;
  // Writes nothing for a zero count. The number printed is the full count, while the names stop at
  // the end of the notes or at kDiplotypePairsNamed.
  const auto namedLine = [&](std::uint64_t count, const std::string& what,
                             const std::vector<DiplotypePairNote>& notes) {
    if (count == 0) return;
    text += prefix + std::to_string(count) + (count == 1 ? " pair" : " pairs") + " of diplotypes " +
            what + ":";
    std::size_t named = 0;
    for (; named < notes.size() && named < kDiplotypePairsNamed; ++named) {
      text += (named == 0 ? " " : ", ") + pairName(tables, diplotypes, notes[named]);
      if (notes[named].tag >= 0) text += " (" + tagName(tables, notes[named].tag) + ")";
    }
    // With 12 pairs and 12 notes, ten are named and the line ends in an ellipsis; the option is
    // suggested only if no table was written.
    if (count > named) text += tableWritten ? ", ..." : ", ... (--diplotype-pairs lists them)";
    text += '\n';
  };
  namedLine(
      figures.oneTag,
      figures.oneTag == 1 ? "is told apart by one tag only" : "are told apart by one tag only",
      figures.oneTagPairs);
  namedLine(figures.missed(),
            figures.missed() == 1 ? "is not told apart by the tags although a usable SNP would"
                                  : "are not told apart by the tags although a usable SNP would",
            figures.missedPairs);
  namedLine(figures.inseparable(), "cannot be told apart by any usable SNP",
            figures.inseparablePairs);
  return text;
}

}  // namespace tagsnp
