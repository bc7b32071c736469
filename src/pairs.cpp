#include "pairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "shared/alleles.h"
#include "shared/kernels.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {}  // namespace

std::int64_t separatedPairs(std::string_view alleles) {
  // Few types (a wide file of few rows): comparing them pairwise is cheaper
  // than clearing and summing the histograms below, once per column.
  constexpr std::size_t kPairwiseBelow = 24;
  if (alleles.size() < kPairwiseBelow) {
    std::int64_t pairs = 0;
    for (std::size_t a = 0; a < alleles.size(); ++a) {
      if (alleles[a] == kMaskCharacter) continue;
      for (std::size_t b = a + 1; b < alleles.size(); ++b)
        pairs += alleles[b] != kMaskCharacter && alleles[b] != alleles[a];
    }
    return pairs;
  }
  // Four histograms, so that runs of one allele do not wait on one counter.
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  std::size_t i = 0;
  for (; i + 4 <= alleles.size(); i += 4)
    for (std::size_t k = 0; k < 4; ++k) ++counts[k][static_cast<unsigned char>(alleles[i + k])];
  for (; i < alleles.size(); ++i) ++counts[0][static_cast<unsigned char>(alleles[i])];
  std::int64_t definite = 0;
  std::int64_t samePairs = 0;
  for (std::size_t allele = 0; allele < 256; ++allele) {
    if (allele == static_cast<unsigned char>(kMaskCharacter)) continue;
    std::int64_t k =
        std::int64_t{counts[0][allele]} + counts[1][allele] + counts[2][allele] + counts[3][allele];
    definite += k;
    samePairs += k * (k - 1) / 2;
  }
  return definite * (definite - 1) / 2 - samePairs;
}

void pairCompare(const ConsensusColumns& columns, PairTable& pairTable, std::size_t n,
                 std::size_t threads) {
  pairTable.typeCount = n;
  pairTable.consensusDiffers = BitMatrix(n);
  pairTable.membersDiffer = BitMatrix();  // made when some pair needs it
  if (n < 2) return;
  // Few types: each thread takes a run of columns into marks of its own,
  // joined by OR at the end, so that each column is transposed once. Many
  // types: each thread takes a range of rows and every column it needs.
  constexpr std::size_t kPrivateMarksBytes = std::size_t{32} << 20;
  const std::size_t matrixBytes = n * wordsFor(n) * sizeof(Word);
  const std::size_t parts = std::max<std::size_t>(1, threads);
  constexpr std::size_t kMostTypesByColumns = 1024;
  const bool byColumns =
      parts > 1 && n <= kMostTypesByColumns && matrixBytes * parts <= kPrivateMarksBytes;
  std::vector<BitMatrix> marks(byColumns ? parts : 0);
  forEachPart(threads, parts, [&](std::size_t part) {
    const Range rows = byColumns ? Range{0, n} : partOf(n, parts, part);
    const Range cols =
        byColumns ? partOf(columns.columnCount, parts, part) : Range{0, columns.columnCount};
    if (byColumns) marks[part] = BitMatrix(n);
    BitMatrix& target = byColumns ? marks[part] : pairTable.consensusDiffers;
    ColumnSplit split(n);
    ColumnReader reader(columns);
    // Rows that still lack some pair; a complete row gains nothing more.
    std::vector<std::size_t> open(rows.end - rows.begin);
    std::iota(open.begin(), open.end(), rows.begin);
    std::size_t sincePrune = 0;
    for (std::size_t c = cols.begin; c < cols.end && !open.empty(); ++c) {
      split.load(reader.column(c));
      if (split.classCount() < 2) continue;
      const Word* definite = split.definiteWords();
      for (std::size_t t : open) {
        if (!split.isDefinite(t)) continue;
        std::span<Word> row = target.row(t);
        orXor(row.data(), definite, split.sameAlleleWords(t), row.size());
      }
      if (++sincePrune == 64) {
        sincePrune = 0;
        std::erase_if(open, [&](std::size_t t) { return target.rowCount(t) == n - 1; });
      }
    }
  });
  for (const BitMatrix& mine : marks)
    for (std::size_t t = 0; t < n; ++t) {
      std::span<Word> row = pairTable.consensusDiffers.row(t);
      std::span<const Word> part = mine.row(t);
      for (std::size_t w = 0; w < row.size(); ++w) row[w] |= part[w];
    }
}

namespace {

// Consecutive rows of the copy table, all of one type.
struct RowRun {
  std::size_t first;
  std::size_t count;
  std::uint32_t type;
};

// A row as the shard tables visit it.
struct ShardRow {
  std::uint64_t hash;
  const char* haplotype;
  std::uint32_t type;
};

// The types that share a haplotype: for each haplotype held by members of
// two or more of the types of `runs`, those types, ascending, once each.
// Hash tables by the hash's top bits, one a part. Two passes over the rows
// in parts: each counts its rows per shard, then writes them to their
// shard's place, parts in order; so a shard holds its rows in row order,
// which is type order, and a haplotype's types come ascending.
std::vector<std::vector<std::uint32_t>> typesSharingHaplotypes(const PeopleTable& copy,
                                                               const std::vector<RowRun>& runs,
                                                               std::size_t threads) {
  constexpr std::size_t kShardBits = 6;
  constexpr std::size_t kShards = std::size_t{1} << kShardBits;
  const auto shardOf = [](std::uint64_t hash) { return hash >> (64 - kShardBits); };
  const std::size_t length = copy[runs.front().first].haplotype.size();
  std::vector<std::size_t> runStart(runs.size() + 1, 0);  // of each run among all the rows
  for (std::size_t k = 0; k < runs.size(); ++k) runStart[k + 1] = runStart[k] + runs[k].count;
  const std::size_t total = runStart.back();
  // A few parts a thread, of at most kMostRowsPerPart rows.
  constexpr std::size_t kMostRowsPerPart = 16384;
  const std::size_t rowsPerPart = std::clamp<std::size_t>(
      total / (4 * std::max<std::size_t>(threads, 1)), 256, kMostRowsPerPart);
  const std::size_t parts = (total + rowsPerPart - 1) / rowsPerPart;
  // The hashes readFile left out (of long haplotypes), made by the first
  // pass for the second; only their pages are touched.
  const std::unique_ptr<std::uint64_t[]> made(new std::uint64_t[total]);
  // Calls visit(record, type, at) for the rows of `part`, in order; `at`
  // counts the rows of all the runs.
  const auto forRowsOf = [&](std::size_t part, auto&& visit) {
    const std::size_t begin = part * rowsPerPart;
    const std::size_t end = std::min(total, begin + rowsPerPart);
    std::size_t k = static_cast<std::size_t>(
        std::upper_bound(runStart.begin(), runStart.end(), begin) - runStart.begin() - 1);
    for (std::size_t at = begin; at < end; ++k) {
      const std::size_t stop = std::min(end, runStart[k + 1]);
      for (std::size_t row = runs[k].first + (at - runStart[k]); at < stop; ++at, ++row)
        visit(copy[row], runs[k].type, at);
    }
  };
  std::vector<std::array<std::size_t, kShards>> place(parts);
  forEachPart(threads, parts, [&](std::size_t part) {
    place[part].fill(0);
    forRowsOf(part, [&](const PersonRecord& record, std::uint32_t, std::size_t at) {
      std::uint64_t hash = record.haplotypeHash;
      if (hash == 0) hash = made[at] = hashHaplotype(record.haplotype);
      ++place[part][shardOf(hash)];
    });
  });
  // Counts into places: shard by shard, part by part.
  std::vector<std::size_t> shardStart(kShards + 1, 0);
  for (std::size_t shard = 0; shard < kShards; ++shard) {
    std::size_t at = shardStart[shard];
    for (auto& counts : place) at += std::exchange(counts[shard], at);
    shardStart[shard + 1] = at;
  }
  // Not zeroed first: the pages are faulted in by the parts that fill them.
  const std::unique_ptr<ShardRow[]> inShard(new ShardRow[total]);
  forEachPart(threads, parts, [&](std::size_t part) {
    forRowsOf(part, [&](const PersonRecord& record, std::uint32_t type, std::size_t at) {
      const std::uint64_t hash = record.haplotypeHash != 0 ? record.haplotypeHash : made[at];
      inShard[place[part][shardOf(hash)]++] = {hash, record.haplotype.data(), type};
    });
  });
  std::vector<std::vector<std::vector<std::uint32_t>>> sharedIn(kShards);
  forEachPart(threads, kShards, [&](std::size_t shard) {
    const std::size_t members = shardStart[shard + 1] - shardStart[shard];
    std::size_t capacity = 16;
    while (capacity < 2 * members) capacity *= 2;
    constexpr std::uint32_t kOneType = std::numeric_limits<std::uint32_t>::max();
    struct Entry {
      std::uint64_t hash = 0;
      const char* haplotype = nullptr;  // of a row with this haplotype; null when unused
      std::uint32_t lastType = 0;       // of the latest row with it
      std::uint32_t group = kOneType;   // its entry in `groups` once a second type holds it
    };
    std::vector<Entry> table(capacity);
    std::vector<std::vector<std::uint32_t>>& groups = sharedIn[shard];
    // Rows lie all over the file: ask for the haplotype of a row some rows
    // ahead, and for its slot in the table.
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = shardStart[shard]; k < shardStart[shard + 1]; ++k) {
      if (k + kAhead < shardStart[shard + 1]) {
        const ShardRow& ahead = inShard[k + kAhead];
        __builtin_prefetch(ahead.haplotype);
        __builtin_prefetch(&table[ahead.hash & (capacity - 1)]);
      }
      const std::uint64_t hash = inShard[k].hash;
      const char* haplotype = inShard[k].haplotype;
      const std::uint32_t type = inShard[k].type;
      std::size_t at = hash & (capacity - 1);
      while (table[at].haplotype != nullptr &&
             (table[at].hash != hash || std::memcmp(table[at].haplotype, haplotype, length) != 0))
        at = (at + 1) & (capacity - 1);
      Entry& entry = table[at];
      if (entry.haplotype == nullptr) {
        entry = {hash, haplotype, type, kOneType};
        continue;
      }
      if (entry.lastType == type) continue;
      if (entry.group == kOneType) {
        entry.group = static_cast<std::uint32_t>(groups.size());
        groups.push_back({entry.lastType});
      }
      groups[entry.group].push_back(type);
      entry.lastType = type;
    }
  });
  std::vector<std::vector<std::uint32_t>> all;
  for (auto& groups : sharedIn)
    for (auto& group : groups) all.push_back(std::move(group));
  return all;
}

}  // namespace

void dataPropose(const PeopleTable& copy, const CastTable& castTable, PairTable& pairTable,
                 std::size_t n, std::size_t threads) {
  const BitMatrix& consensus = pairTable.consensusDiffers;
  // Only types with some pair of agreeing consensus need their members' ids.
  std::vector<RowRun> runs;
  std::size_t start = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const auto members = static_cast<std::size_t>(castTable.rows[t].memberCount);
    if (consensus.rowCount(t) < n - 1 && members > 0)
      runs.push_back({start, members, static_cast<std::uint32_t>(t)});
    start += members;
  }
  if (runs.empty()) return;
  // Types that share a haplotype, marked pair by pair or row by row.
  BitMatrix shared(n);
  std::vector<Word> together(wordsFor(n), 0);
  for (const std::vector<std::uint32_t>& types : typesSharingHaplotypes(copy, runs, threads)) {
    if (types.size() < kWordBits) {
      for (std::size_t x = 0; x < types.size(); ++x)
        for (std::size_t y = 0; y < types.size(); ++y) shared.set(types[x], types[y]);
      continue;
    }
    for (std::uint32_t t : types) together[t / kWordBits] |= Word{1} << (t % kWordBits);
    for (std::uint32_t t : types) {
      std::span<Word> row = shared.row(t);
      for (std::size_t w = 0; w < row.size(); ++w) row[w] |= together[w];
    }
    for (std::uint32_t t : types) together[t / kWordBits] = 0;
  }
  // Members differ where the consensus agree and no haplotype is shared.
  pairTable.membersDiffer = BitMatrix(n);
  for (std::size_t a = 0; a < n; ++a) {
    std::span<const Word> agree = consensus.row(a);
    std::span<const Word> sharing = shared.row(a);
    std::span<Word> differ = pairTable.membersDiffer.row(a);
    for (std::size_t w = 0; w < differ.size(); ++w) {
      Word word = ~agree[w] & ~sharing[w];
      if (w == differ.size() - 1 && n % kWordBits != 0) word &= (Word{1} << (n % kWordBits)) - 1;
      differ[w] = word;
    }
    pairTable.membersDiffer.clear(a, a);
  }
}

MemberComparison pairCompare1(const PeopleTable& copy, const TypePair& typePair, std::size_t startA,
                              std::size_t startB, std::size_t countA, std::size_t countB) {
  (void)typePair;
  MemberComparison result;
  std::span<const PersonRecord> membersA(copy.data() + startA, countA);
  std::span<const PersonRecord> membersB(copy.data() + startB, countB);
  if (countA == 0 || countB == 0) return result;
  std::unordered_set<std::string_view> haplotypesA;
  for (const PersonRecord& member : membersA) haplotypesA.insert(member.haplotype);
  for (const PersonRecord& member : membersB)
    if (haplotypesA.contains(member.haplotype)) return result;
  result.membersDiffer = true;
  // Column c is first found at member pair (0, y) for the first member y of
  // B that differs from A's first member there; if no member of B does,
  // at pair (x, 0) for the first member x of A that differs.
  const std::size_t length = copy.empty() ? 0 : copy.front().haplotype.size();
  std::vector<std::tuple<std::size_t, std::size_t, int>> found;
  for (std::size_t c = 0; c < length; ++c) {
    char first = membersA[0].haplotype[c];
    std::size_t y = 0;
    while (y < countB && membersB[y].haplotype[c] == first) ++y;
    if (y < countB) {
      found.emplace_back(0, y, static_cast<int>(c));
      continue;
    }
    std::size_t x = 1;
    while (x < countA && membersA[x].haplotype[c] == first) ++x;
    if (x < countA) found.emplace_back(x, 0, static_cast<int>(c));
  }
  std::sort(found.begin(), found.end());
  for (const auto& entry : found) insert(result.columns, std::get<2>(entry));
  return result;
}

}  // namespace tagsnp
