#include "pairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <tuple>
#include <unordered_set>

#include "shared/alleles.h"

namespace tagsnp {
namespace {

// A fast 64-bit hash of a haplotype; equal hashes are confirmed by memcmp.
std::uint64_t hashBytes(std::string_view text) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
  auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    mix(word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, text.data() + i, text.size() - i);
  mix(tail);
  return hash;
}

// Whether two ascending id lists share an id.
bool intersects(const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y) {
  auto i = x.begin();
  auto j = y.begin();
  while (i != x.end() && j != y.end()) {
    if (*i == *j) return true;
    if (*i < *j)
      ++i;
    else
      ++j;
  }
  return false;
}

}  // namespace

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

void pairCompare(const ConsensusColumns& columns, PairTable& pairTable, std::size_t n) {
  pairTable.typeCount = n;
  pairTable.consensusDiffers = BitMatrix(n);
  pairTable.membersDiffer = BitMatrix();  // made when some pair needs it
  if (n < 2) return;
  ColumnSplit split(n);
  // Rows that still lack some pair; a complete row gains nothing more.
  std::vector<std::size_t> open(n);
  std::iota(open.begin(), open.end(), std::size_t{0});
  std::size_t sincePrune = 0;
  for (std::size_t c = 0; c < columns.columnCount && !open.empty(); ++c) {
    split.load(columns.column(c));
    if (split.classCount() < 2) continue;
    const Word* definite = split.definiteWords();
    for (std::size_t t : open) {
      if (!split.isDefinite(t)) continue;
      std::span<Word> row = pairTable.consensusDiffers.row(t);
      const Word* sameAllele = split.sameAlleleWords(t);
      for (std::size_t w = 0; w < row.size(); ++w) row[w] |= definite[w] ^ sameAllele[w];
    }
    if (++sincePrune == 64) {
      sincePrune = 0;
      std::erase_if(open,
                    [&](std::size_t t) { return pairTable.consensusDiffers.rowCount(t) == n - 1; });
    }
  }
}

void dataPropose(const PeopleTable& copy, const CastTable& castTable, PairTable& pairTable,
                 std::size_t n) {
  const BitMatrix& consensus = pairTable.consensusDiffers;
  std::vector<std::size_t> start(n + 1, 0);
  for (std::size_t t = 0; t < n; ++t)
    start[t + 1] = start[t] + static_cast<std::size_t>(castTable.rows[t].memberCount);
  // Only types with some pair of agreeing consensus need their members' ids.
  std::vector<bool> involved(n);
  std::vector<std::pair<std::uint64_t, std::size_t>> hashed;
  for (std::size_t t = 0; t < n; ++t) {
    involved[t] = consensus.rowCount(t) < n - 1;
    if (involved[t])
      for (std::size_t r = start[t]; r < start[t + 1]; ++r)
        hashed.emplace_back(hashBytes(copy[r].haplotype), r);
  }
  if (hashed.empty()) return;
  pairTable.membersDiffer = BitMatrix(n);
  // Number the distinct haplotypes: equal hashes are compared byte by byte.
  std::sort(hashed.begin(), hashed.end());
  std::vector<std::uint32_t> idOfRow(copy.size(), 0);
  std::vector<std::size_t> distinctInRun;
  std::vector<std::uint32_t> idInRun;
  std::uint32_t nextId = 0;
  for (std::size_t i = 0; i < hashed.size(); ++i) {
    if (i == 0 || hashed[i].first != hashed[i - 1].first) {
      distinctInRun.clear();
      idInRun.clear();
    }
    std::size_t row = hashed[i].second;
    std::size_t k = 0;
    while (k < distinctInRun.size() && copy[distinctInRun[k]].haplotype != copy[row].haplotype) ++k;
    if (k == distinctInRun.size()) {
      distinctInRun.push_back(row);
      idInRun.push_back(nextId++);
    }
    idOfRow[row] = idInRun[k];
  }
  std::vector<std::vector<std::uint32_t>> idsOfType(n);
  for (std::size_t t = 0; t < n; ++t) {
    if (!involved[t]) continue;
    auto& ids = idsOfType[t];
    for (std::size_t r = start[t]; r < start[t + 1]; ++r) ids.push_back(idOfRow[r]);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  }
  for (std::size_t a = 0; a < n; ++a) {
    if (!involved[a]) continue;
    std::span<const std::uint64_t> row = consensus.row(a);
    for (std::size_t w = (a + 1) / 64; w < row.size(); ++w) {
      std::uint64_t agree = ~row[w];
      while (agree) {
        std::size_t b = w * 64 + static_cast<std::size_t>(std::countr_zero(agree));
        agree &= agree - 1;
        if (b <= a || b >= n) continue;
        if (!intersects(idsOfType[a], idsOfType[b])) {
          pairTable.membersDiffer.set(a, b);
          pairTable.membersDiffer.set(b, a);
        }
      }
    }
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
