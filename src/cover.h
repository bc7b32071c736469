// Tag SNP selection: rank the SNP columns once by the pairs of types they
// tell apart, then take them from the top until every pair whose consensus
// differ is told apart (a fixed-order prefix cover, not a greedy one).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "pairs.h"
#include "records.h"

namespace tagsnp {

// Ranks the columns into `snpTable` and sets tagNum: its first tagNum
// entries are the tag SNPs. With no kept type tagNum is 0 and the table
// empty. Throws Error if the ranking runs out before the cover is done.
void setCover(const ConsensusColumns& columns, const PairTable& pairTable,
              std::vector<SnpCover>& snpTable, int& tagNum);
// The same ranking, its counts taken from the row-major consensus (the
// columns' own only where a column holds an uncommon allele), on up to
// `threads` threads.
void setCover(std::span<const std::string_view> consensus, const ConsensusColumns& columns,
              const PairTable& pairTable, std::vector<SnpCover>& snpTable, int& tagNum,
              std::size_t threads);

// Sorts by pairCount, highest first; equal counts by column, which is the
// order setCover makes them in.
void sortData1(std::vector<SnpCover>& snpTable);

// Ranks columns by exact pair counts, counts[c] for column c, as sortData1
// would; a count above kMostPairsHeld is held at it in the table.
void rankByCounts(std::span<const std::int64_t> counts, std::vector<SnpCover>& snpTable);

// Takes ranked entries until every pair marked consensusDiffers is told
// apart; the entry that completes the cover counts, and at least one entry
// is taken.
void setCoverHelp(const ConsensusColumns& columns, const PairTable& pairTable,
                  const std::vector<SnpCover>& snpTable, int& tagNum);

}  // namespace tagsnp
