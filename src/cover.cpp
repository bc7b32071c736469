#include "cover.h"

#include <algorithm>
#include <bit>

#include "shared/alleles.h"
#include "shared/diagnostics.h"
#include "shared/fresh_memory.h"
#include "shared/kernels.h"
#include "shared/parallel.h"

namespace tagsnp {

namespace {

// Whether every pair count of n types fits SnpCover's field.
bool countsFit(std::size_t n) {
  return n < 2 || static_cast<double>(n) * static_cast<double>(n - 1) / 2 <= kMostPairsHeld;
}

// Ranks every column into `snpTable`: count(store) calls store(c, pairs)
// once for each column c, from any thread. Counts that may not fit the
// table's field are ranked from an exact copy, then held at the most it holds.
template <typename Count>
void rankColumns(std::size_t n, std::size_t length, std::vector<SnpCover>& snpTable,
                 std::size_t threads, Count count) {
  threads = std::max<std::size_t>(threads, 1);
  resizeOnThreads(snpTable, length, threads);
  if (n < 2) {
    // No pair to tell apart: every count is 0, the columns in order.
    forEachPart(threads, threads, [&](std::size_t part) {
      const Range range = partOf(length, threads, part);
      for (std::size_t c = range.begin; c < range.end; ++c) snpTable[c] = {static_cast<int>(c), 0};
    });
    return;
  }
  if (countsFit(n)) {
    count([&](std::size_t c, std::int64_t pairs) {
      snpTable[c] = {static_cast<int>(c), static_cast<std::uint32_t>(pairs)};
    });
    sortData1(snpTable);
    return;
  }
  std::vector<std::int64_t> exact(length);
  count([&](std::size_t c, std::int64_t pairs) { exact[c] = pairs; });
  rankByCounts(exact, snpTable);
}

}  // namespace

void setCover(const ConsensusColumns& columns, const PairTable& pairTable,
              std::vector<SnpCover>& snpTable, int& tagNum) {
  tagNum = 0;
  snpTable.clear();
  if (columns.typeCount == 0) return;
  rankColumns(columns.typeCount, columns.columnCount, snpTable, 1, [&](auto store) {
    ColumnReader reader(columns);
    for (std::size_t c = 0; c < columns.columnCount; ++c)
      store(c, separatedPairs(reader.column(c)));
  });
  setCoverHelp(columns, pairTable, snpTable, tagNum);
}

namespace {

// Pairs each column tells apart, counted from the row-major consensus: per
// column, how many types carry each of a few alleles (the definite alleles
// in the first columns of a few sample rows), in blocks of columns. A column holding another
// definite allele is counted from its transposed column instead.
template <typename Store>
void countPairs(std::span<const std::string_view> consensus, const ConsensusColumns& columns,
                Store store, std::size_t threads) {
  const std::size_t n = consensus.size();
  const std::size_t length = columns.columnCount;
  constexpr std::size_t kMostAlleles = 6;
  std::vector<char> alleles;
  constexpr std::size_t kSampled = 4096;  // columns of each sample row looked at
  for (std::size_t t : {std::size_t{0}, n / 2, n - 1})
    for (char allele : consensus[t].substr(0, kSampled))
      if (allele != kMaskCharacter && alleles.size() < kMostAlleles &&
          std::find(alleles.begin(), alleles.end(), allele) == alleles.end())
        alleles.push_back(allele);
  const std::size_t kinds = alleles.size() + 1;  // and the mask
  alleles.push_back(kMaskCharacter);
  // Blocks of up to 2,048 columns, small enough that every thread gets two.
  const std::size_t kBlock = std::clamp<std::size_t>(
      (length / (2 * std::max<std::size_t>(threads, 1)) + 63) / 64 * 64, 64, 2048);
  forEachPart(threads, (length + kBlock - 1) / kBlock, [&](std::size_t part) {
    const std::size_t begin = part * kBlock;
    const std::size_t size = std::min(length, begin + kBlock) - begin;
    ColumnReader reader(columns);
    std::vector<std::uint32_t> counts(kinds * kBlock, 0);
    for (std::size_t t = 0; t < n; ++t)
      for (std::size_t k = 0; k < kinds; ++k)
        countAllele(counts.data() + k * kBlock, consensus[t].data() + begin, alleles[k], size);
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t c = begin + i;
      const std::int64_t definite = static_cast<std::int64_t>(n) - counts[(kinds - 1) * kBlock + i];
      std::int64_t counted = 0;
      std::int64_t samePairs = 0;
      for (std::size_t k = 0; k + 1 < kinds; ++k) {
        const std::int64_t carriers = counts[k * kBlock + i];
        counted += carriers;
        samePairs += carriers * (carriers - 1) / 2;
      }
      const std::int64_t pairs = counted == definite ? definite * (definite - 1) / 2 - samePairs
                                                     : separatedPairs(reader.column(c));
      store(c, pairs);
    }
  });
}

}  // namespace

void setCover(std::span<const std::string_view> consensus, const ConsensusColumns& columns,
              const PairTable& pairTable, std::vector<SnpCover>& snpTable, int& tagNum,
              std::size_t threads) {
  tagNum = 0;
  snpTable.clear();
  if (columns.typeCount == 0) return;
  rankColumns(columns.typeCount, columns.columnCount, snpTable, threads,
              [&](auto store) { countPairs(consensus, columns, store, threads); });
  setCoverHelp(columns, pairTable, snpTable, tagNum);
}

void rankByCounts(std::span<const std::int64_t> counts, std::vector<SnpCover>& snpTable) {
  snpTable.resize(counts.size());
  for (std::size_t c = 0; c < counts.size(); ++c)
    snpTable[c] = {static_cast<int>(c),
                   static_cast<std::uint32_t>(std::min<std::int64_t>(counts[c], kMostPairsHeld))};
  std::sort(snpTable.begin(), snpTable.end(), [&](const SnpCover& x, const SnpCover& y) {
    const std::int64_t countX = counts[static_cast<std::size_t>(x.column)];
    const std::int64_t countY = counts[static_cast<std::size_t>(y.column)];
    return countX != countY ? countX > countY : x.column < y.column;
  });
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
  ColumnReader reader(columns);
  for (;;) {
    auto taken = static_cast<std::size_t>(tagNum);
    if (taken >= snpTable.size() || (openBits > 0 && snpTable[taken].pairCount == 0))
      throw Error("the ranked SNPs ran out before every pair of types was told apart");
    split.load(reader.column(static_cast<std::size_t>(snpTable[taken].column)));
    if (split.classCount() >= 2) {
      const Word* definite = split.definiteWords();
      for (std::size_t t = 0; t < n && openBits > 0; ++t) {
        if (open[t] == 0 || !split.isDefinite(t)) continue;
        std::span<Word> row = uncovered.row(t);
        const std::size_t cleared =
            clearXor(row.data(), definite, split.sameAlleleWords(t), row.size());
        open[t] -= cleared;
        openBits -= cleared;
      }
    }
    ++tagNum;
    if (openBits == 0) return;
  }
}

}  // namespace tagsnp
