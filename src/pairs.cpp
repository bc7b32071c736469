#include "pairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_set>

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

// Numbers the distinct haplotypes of `rows`: equal haplotypes get one id,
// whatever their type. Hash tables by the hash's top bits, one a part.
std::vector<std::uint32_t> haplotypeIds(const PeopleTable& copy,
                                        const std::vector<std::size_t>& rows, std::size_t threads) {
  std::vector<std::uint64_t> hashes(rows.size());
  constexpr std::size_t kRowsPerPart = 4096;
  forEachPart(threads, (rows.size() + kRowsPerPart - 1) / kRowsPerPart, [&](std::size_t part) {
    const std::size_t end = std::min(rows.size(), (part + 1) * kRowsPerPart);
    for (std::size_t i = part * kRowsPerPart; i < end; ++i)
      hashes[i] = copy[rows[i]].haplotypeHash != 0 ? copy[rows[i]].haplotypeHash
                                                   : hashHaplotype(copy[rows[i]].haplotype);
  });
  // Rows by shard (the hash's top bits), in row order within a shard.
  constexpr std::size_t kShardBits = 6;
  constexpr std::size_t kShards = std::size_t{1} << kShardBits;
  const auto shardOf = [](std::uint64_t hash) { return hash >> (64 - kShardBits); };
  std::vector<std::size_t> shardStart(kShards + 1, 0);
  for (std::uint64_t hash : hashes) ++shardStart[shardOf(hash) + 1];
  for (std::size_t s = 0; s < kShards; ++s) shardStart[s + 1] += shardStart[s];
  std::vector<std::uint32_t> inShard(rows.size());
  {
    std::vector<std::size_t> cursor(shardStart.begin(), shardStart.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
      inShard[cursor[shardOf(hashes[i])]++] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint32_t> localId(rows.size());
  std::vector<std::uint32_t> distinctIn(kShards, 0);
  forEachPart(threads, kShards, [&](std::size_t shard) {
    const std::size_t members = shardStart[shard + 1] - shardStart[shard];
    std::size_t capacity = 16;
    while (capacity < 2 * members) capacity *= 2;
    struct Entry {
      std::uint64_t hash = 0;
      std::size_t row = 0;  // a row with this haplotype
      std::uint32_t id = 0;
      bool used = false;
    };
    std::vector<Entry> table(capacity);
    std::uint32_t next = 0;
    // Rows lie all over the file: ask for the record of a row some rows
    // ahead, and for the haplotype of a nearer one, whose record is in.
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = shardStart[shard]; k < shardStart[shard + 1]; ++k) {
      if (k + 2 * kAhead < shardStart[shard + 1])
        __builtin_prefetch(&copy[rows[inShard[k + 2 * kAhead]]]);
      if (k + kAhead < shardStart[shard + 1])
        __builtin_prefetch(copy[rows[inShard[k + kAhead]]].haplotype.data());
      const std::size_t i = inShard[k];
      const std::uint64_t hash = hashes[i];
      const std::string_view haplotype = copy[rows[i]].haplotype;
      std::size_t at = hash & (capacity - 1);
      while (table[at].used &&
             (table[at].hash != hash || copy[table[at].row].haplotype != haplotype))
        at = (at + 1) & (capacity - 1);
      if (!table[at].used) table[at] = {hash, rows[i], next++, true};
      localId[i] = table[at].id;
    }
    distinctIn[shard] = next;
  });
  std::vector<std::uint32_t> firstId(kShards, 0);
  for (std::size_t s = 1; s < kShards; ++s) firstId[s] = firstId[s - 1] + distinctIn[s - 1];
  for (std::size_t i = 0; i < rows.size(); ++i) localId[i] += firstId[shardOf(hashes[i])];
  return localId;
}

}  // namespace

void dataPropose(const PeopleTable& copy, const CastTable& castTable, PairTable& pairTable,
                 std::size_t n, std::size_t threads) {
  const BitMatrix& consensus = pairTable.consensusDiffers;
  // Only types with some pair of agreeing consensus need their members' ids.
  std::vector<std::size_t> rows;
  std::vector<std::uint32_t> typeOfRow;
  std::size_t start = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const auto members = static_cast<std::size_t>(castTable.rows[t].memberCount);
    if (consensus.rowCount(t) < n - 1)
      for (std::size_t r = start; r < start + members; ++r) {
        rows.push_back(r);
        typeOfRow.push_back(static_cast<std::uint32_t>(t));
      }
    start += members;
  }
  if (rows.empty()) return;
  const std::vector<std::uint32_t> ids = haplotypeIds(copy, rows, threads);
  // Each haplotype with the types that hold it (types ascending, once each):
  // a counting sort of (id, type) by id.
  std::uint32_t distinct = 0;
  for (std::uint32_t id : ids) distinct = std::max(distinct, id + 1);
  std::vector<std::uint32_t> lastType(distinct, std::numeric_limits<std::uint32_t>::max());
  std::vector<std::size_t> firstOf(distinct + 1, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> held;  // (id, type), types in order
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (lastType[ids[i]] == typeOfRow[i]) continue;
    lastType[ids[i]] = typeOfRow[i];
    held.emplace_back(ids[i], typeOfRow[i]);
    ++firstOf[ids[i] + 1];
  }
  for (std::size_t id = 0; id < distinct; ++id) firstOf[id + 1] += firstOf[id];
  std::vector<std::uint32_t> typesOf(held.size());
  {
    std::vector<std::size_t> cursor(firstOf.begin(), firstOf.end() - 1);
    for (const auto& [id, type] : held) typesOf[cursor[id]++] = type;
  }
  // Types that share a haplotype, marked pair by pair or row by row.
  BitMatrix shared(n);
  std::vector<Word> together(wordsFor(n), 0);
  for (std::size_t id = 0; id < distinct; ++id) {
    const std::span<const std::uint32_t> types(typesOf.data() + firstOf[id],
                                               firstOf[id + 1] - firstOf[id]);
    if (types.size() < 2) continue;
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
