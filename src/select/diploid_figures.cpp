/*
 * Counts what a set of columns achieves over pairs of diplotypes by refining classes column by
 * column and reading how many pairs stay open. diploidFigures reads the open count after each
 * stage, so each total is the pair count less what is left. With notes it also collects example
 * pairs, calling pairsHangingOn once per chosen column. describeDiploid asks for the totals alone
 * and puts them in a Selection.
 */
#include "select/diploid_figures.h"

#include <algorithm>

namespace tagsnp {
namespace {

std::uint64_t pairsOf(std::size_t count) {
  const auto n = static_cast<std::uint64_t>(count);
  return n < 2 ? 0 : n * (n - 1) / 2;
}

}  // namespace

// Takes every column but the left-out one; the gain of that one is then the number of pairs that
// need it. At a minimum separation of 1 these are the pairs no other column of the set tells
// apart.
std::uint64_t pairsHangingOn(const CoverProblem& problem, const std::vector<Diplotype>& diplotypes,
                             const std::vector<int>& columns, std::size_t leftOut,
                             int minSeparation, std::size_t cap,
                             std::vector<DiplotypePairRef>& found) {
  DiplotypeClasses classes(problem.columns, diplotypes, minSeparation);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (i != leftOut) classes.take(static_cast<std::size_t>(columns[i]));
  const auto tag = static_cast<std::size_t>(columns[leftOut]);
  const std::uint64_t count = classes.gain(tag);
  std::size_t kept = 0;
  if (cap > 0 && count > 0)
    classes.forEachOpenPair([&](DiplotypePairRef pair) {
      if (tellsDiplotypesApart(problem.consensus, diplotypes[pair.x], diplotypes[pair.y], tag)) {
        found.push_back(pair);
        ++kept;
      }
      // Ends the walk at the cap, or once all counted pairs are found, so the remaining open pairs
      // need no test.
      return kept < cap && kept < count;
    });
  return count;
}

DiploidFigures diploidFigures(const CoverProblem& problem, const std::vector<Diplotype>& diplotypes,
                              const std::vector<int>& columns, std::size_t notes) {
  DiploidFigures figures;
  figures.diplotypes = diplotypes.size();
  figures.pairs = pairsOf(diplotypes.size());
  // One refinement: the chosen columns, then the other usable ones, then the
  // excluded ones.
  DiplotypeClasses classes(problem.columns, diplotypes, 1);
  std::vector<char> taken(static_cast<std::size_t>(problem.length), 0);
  for (int column : columns) {
    classes.take(static_cast<std::size_t>(column));
    taken[static_cast<std::size_t>(column)] = 1;
  }
  figures.separated = figures.pairs - classes.openPairs();
  // The copy keeps the pairs left open by the chosen columns, since the passes below close more of
  // them in classes.
  const DiplotypeClasses afterChosen = classes;
  for (int pass = 0; pass < 2; ++pass) {
    for (int column = 0; column < problem.length; ++column) {
      const auto c = static_cast<std::size_t>(column);
      if (taken[c] == 0 && (problem.excluded[c] != 0) == (pass == 1)) classes.take(c);
    }
    if (pass == 0) {
      figures.separable = figures.pairs - classes.openPairs();
      if (notes > 0)
        classes.forEachOpenPair([&](DiplotypePairRef pair) {
          figures.inseparablePairs.push_back({pair.x, pair.y, -1});
          return figures.inseparablePairs.size() < notes;
        });
    }
  }
  figures.toSeparate = figures.pairs - classes.openPairs();
  if (notes == 0) return figures;
  if (figures.missed() > 0)
    afterChosen.forEachOpenPair([&](DiplotypePairRef pair) {
      // A pair still open here is either missed or inseparable; the first usable column that tells
      // it apart makes it missed.
      for (int column = 0; column < problem.length; ++column)
        if (problem.excluded[static_cast<std::size_t>(column)] == 0 &&
            tellsDiplotypesApart(problem.consensus, diplotypes[pair.x], diplotypes[pair.y],
                                 static_cast<std::size_t>(column))) {
          figures.missedPairs.push_back({pair.x, pair.y, -1});
          break;
        }
      return figures.missedPairs.size() < std::min<std::uint64_t>(notes, figures.missed());
    });
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::vector<DiplotypePairRef> found;
    const std::size_t room = notes - std::min(notes, figures.oneTagPairs.size());
    // At a minimum separation of 1 a pair hangs on at most one column, so the sum counts none
    // twice. The count stays complete even when room is 0, as room limits only the pairs listed.
    figures.oneTag += pairsHangingOn(problem, diplotypes, columns, i, 1, room, found);
    for (const DiplotypePairRef& pair : found)
      figures.oneTagPairs.push_back({pair.x, pair.y, columns[i]});
  }
  const auto byPair = [](const DiplotypePairNote& p, const DiplotypePairNote& q) {
    return std::pair(std::min(p.x, p.y), std::max(p.x, p.y)) <
           std::pair(std::min(q.x, q.y), std::max(q.x, q.y));
  };
  // Sorting comes after the limit is applied, so a list cut short holds the pairs found first, not
  // necessarily the lowest ones.
  for (auto* list : {&figures.oneTagPairs, &figures.inseparablePairs, &figures.missedPairs}) {
    for (DiplotypePairNote& note : *list)
      if (note.x > note.y) std::swap(note.x, note.y);
    std::sort(list->begin(), list->end(), byPair);
  }
  return figures;
}

Selection describeDiploid(const CoverProblem& problem, const std::vector<Diplotype>& diplotypes,
                          std::vector<int> columns) {
  const DiploidFigures figures = diploidFigures(problem, diplotypes, columns, 0);
  Selection selection;
  selection.pairsToSeparate = figures.toSeparate;
  selection.pairsSeparable = figures.separable;
  selection.pairsSeparated = figures.separated;
  // Moved only now because diploidFigures reads columns by reference.
  selection.columns = std::move(columns);
  return selection;
}

}  // namespace tagsnp
