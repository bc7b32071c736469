#include "cover.h"

#include <algorithm>
#include <bit>

#include "shared/diagnostics.h"

namespace tagsnp {

void setCover(const ConsensusColumns& columns, const PairTable& pairTable,
              std::vector<SnpCover>& snpTable, int& tagNum) {
  tagNum = 0;
  snpTable.clear();
  if (columns.typeCount == 0) return;
  snpTable.resize(columns.columnCount);
  for (std::size_t c = 0; c < columns.columnCount; ++c)
    snpTable[c] = {static_cast<int>(c), separatedPairs(columns.column(c))};
  sortData1(snpTable);
  setCoverHelp(columns, pairTable, snpTable, tagNum);
}

void sortData1(std::vector<SnpCover>& snpTable) {
  // The order of a stable sort by count, ties in column order, sorted in
  // place: no buffer as large as the table.
  const auto ranksBefore = [](const SnpCover& x, const SnpCover& y) {
    return x.pairCount != y.pairCount ? x.pairCount > y.pairCount : x.column < y.column;
  };
  // Often already so (every count equal, as with a single type).
  if (!std::is_sorted(snpTable.begin(), snpTable.end(), ranksBefore))
    std::sort(snpTable.begin(), snpTable.end(), ranksBefore);
}

void setCoverHelp(const ConsensusColumns& columns, const PairTable& pairTable,
                  const std::vector<SnpCover>& snpTable, int& tagNum) {
  const std::size_t n = columns.typeCount;
  // Pairs still to cover, both (a, b) and (b, a) set; open[t] counts row t.
  BitMatrix uncovered = pairTable.consensusDiffers;
  std::vector<std::size_t> open(n);
  std::size_t openBits = 0;
  for (std::size_t t = 0; t < n; ++t) {
    open[t] = uncovered.rowCount(t);
    openBits += open[t];
  }
  ColumnSplit split(n);
  for (;;) {
    auto taken = static_cast<std::size_t>(tagNum);
    if (taken >= snpTable.size() || (openBits > 0 && snpTable[taken].pairCount == 0))
      throw Error("the ranked SNPs ran out before every pair of types was told apart");
    split.load(columns.column(static_cast<std::size_t>(snpTable[taken].column)));
    if (split.classCount() >= 2) {
      const Word* definite = split.definiteWords();
      for (std::size_t t = 0; t < n && openBits > 0; ++t) {
        if (open[t] == 0 || !split.isDefinite(t)) continue;
        std::span<Word> row = uncovered.row(t);
        const Word* sameAllele = split.sameAlleleWords(t);
        std::size_t cleared = 0;
        for (std::size_t w = 0; w < row.size(); ++w) {
          const Word covered = definite[w] ^ sameAllele[w];
          cleared += static_cast<std::size_t>(std::popcount(row[w] & covered));
          row[w] &= ~covered;
        }
        open[t] -= cleared;
        openBits -= cleared;
      }
    }
    ++tagNum;
    if (openBits == 0) return;
  }
}

}  // namespace tagsnp
