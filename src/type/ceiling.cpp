#include "type/ceiling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "shared/alleles.h"
#include "shared/fresh_memory.h"
#include "shared/kernels.h"
#include "shared/parallel.h"
#include "shared/text_fields.h"

namespace tagsnp::type {
namespace {

constexpr std::size_t kWordBits = 64;
// Words compared between two checks of the bound: 512 columns.
constexpr std::size_t kBlockWords = 8;

// FNV-1a over the words of a coded haplotype.
std::uint64_t hashWords(const std::uint64_t* words, std::size_t count) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t w = 0; w < count; ++w) {
    hash ^= words[w];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The alleles of a column, a set of bytes.
struct AlleleSet {
  std::uint64_t words[4] = {0, 0, 0, 0};
  void add(char allele) {
    const auto byte = static_cast<unsigned char>(allele);
    words[byte >> 6] |= std::uint64_t{1} << (byte & 63);
  }
  std::size_t size() const {
    return static_cast<std::size_t>(std::popcount(words[0]) + std::popcount(words[1]) +
                                    std::popcount(words[2]) + std::popcount(words[3]));
  }
  // How many alleles of the set sort before `allele`.
  std::size_t rank(char allele) const {
    const auto byte = static_cast<unsigned char>(allele);
    std::size_t below = 0;
    for (std::size_t w = 0; w < (byte >> 6); ++w)
      below += static_cast<std::size_t>(std::popcount(words[w]));
    return below + static_cast<std::size_t>(
                       std::popcount(words[byte >> 6] & ((std::uint64_t{1} << (byte & 63)) - 1)));
  }
};

}  // namespace

std::int64_t nearestNeighbourCall(std::string_view haplotype,
                                  const std::vector<const PersonRecord*>& training) {
  haplotype = withoutCarriageReturn(haplotype);
  std::vector<std::pair<std::size_t, std::size_t>> byDistance;  // distance, row
  byDistance.reserve(training.size());
  for (std::size_t r = 0; r < training.size(); ++r) {
    const std::string_view other = training[r]->haplotype;
    const std::size_t length = std::min(haplotype.size(), other.size());
    byDistance.push_back({countTellingApart(haplotype, other, 0, length), r});
  }
  const std::size_t polled = std::min(kNeighbours, byDistance.size());
  std::partial_sort(byDistance.begin(), byDistance.begin() + static_cast<std::ptrdiff_t>(polled),
                    byDistance.end());
  std::int64_t best = 0;
  std::size_t bestVotes = 0;
  for (std::size_t i = 0; i < polled; ++i) {
    const std::int64_t key = training[byDistance[i].second]->typeKey;
    std::size_t votes = 0;
    for (std::size_t j = 0; j < polled; ++j)
      votes += training[byDistance[j].second]->typeKey == key;
    if (votes > bestVotes) {
      best = key;
      bestVotes = votes;
    }
  }
  return best;
}

NeighbourPanel::NeighbourPanel(std::span<const PersonRecord> rows, std::size_t threads) {
  threads = std::max<std::size_t>(threads, 1);
  std::vector<std::string_view> haplotypes;
  std::size_t columns = 0;
  for (const PersonRecord& row : rows) {
    haplotypes.push_back(withoutCarriageReturn(row.haplotype));
    columns = std::max(columns, haplotypes.back().size());
    typeKeys_.push_back(row.typeKey);
  }
  // Each column's alphabet of definite alleles, as a set of bytes (a code
  // is an allele's rank in it: any coding gives the same distances): blocks
  // of columns on any thread, each going down the rows.
  std::vector<AlleleSet> alphabet(columns);
  bool anyMask = false;
  for (std::string_view haplotype : haplotypes) anyMask = anyMask || haplotype.size() < columns;
  constexpr std::size_t kColumnsPerBlock = 256;
  const std::size_t blocks = (columns + kColumnsPerBlock - 1) / kColumnsPerBlock;
  std::vector<char> maskIn(blocks, 0);
  forEachPart(threads, blocks, [&](std::size_t block) {
    const std::size_t begin = block * kColumnsPerBlock;
    const std::size_t end = std::min(columns, begin + kColumnsPerBlock);
    for (std::string_view haplotype : haplotypes)
      for (std::size_t c = begin; c < std::min(end, haplotype.size()); ++c) {
        const char allele = haplotype[c];
        if (allele == kMaskCharacter)
          maskIn[block] = 1;
        else
          alphabet[c].add(allele);
      }
  });
  anyMask = anyMask || std::find(maskIn.begin(), maskIn.end(), 1) != maskIn.end();
  std::vector<std::size_t> kept;  // columns with two or more alleles
  std::size_t largest = 2;
  for (std::size_t c = 0; c < columns; ++c)
    if (alphabet[c].size() >= 2) {
      kept.push_back(c);
      largest = std::max(largest, alphabet[c].size());
    }
  words_ = (kept.size() + kWordBits - 1) / kWordBits;
  planes_ = static_cast<std::size_t>(std::bit_width(largest - 1));
  masked_ = anyMask;
  stride_ = words_ * (planes_ + (masked_ ? 1 : 0));
  resizeOnThreads(bits_, rows.size() * stride_, threads);
  ones_.assign(words_, ~std::uint64_t{0});
  std::vector<AlleleSet> alphabetOf(kept.size());  // the kept columns' side by side
  for (std::size_t i = 0; i < kept.size(); ++i) alphabetOf[i] = alphabet[kept[i]];
  forEachIndex(threads, rows.size(), [&](std::size_t r) {
    std::uint64_t* bits = bits_.data() + r * stride_;
    const std::string_view haplotype = haplotypes[r];
    // Each word of every plane gathered in registers, then stored once.
    std::uint64_t planeWords[kWordBits];
    for (std::size_t w = 0; w < words_; ++w) {
      std::fill(planeWords, planeWords + planes_, 0);
      std::uint64_t definite = 0;
      const std::size_t end = std::min(kept.size(), (w + 1) * kWordBits);
      for (std::size_t i = w * kWordBits; i < end; ++i) {
        const std::size_t c = kept[i];
        if (c >= haplotype.size() || haplotype[c] == kMaskCharacter) continue;
        const std::size_t code = alphabetOf[i].rank(haplotype[c]);
        const std::size_t bit = i % kWordBits;
        for (std::size_t p = 0; p < planes_; ++p)
          planeWords[p] |= static_cast<std::uint64_t>((code >> p) & 1) << bit;
        definite |= std::uint64_t{1} << bit;
      }
      for (std::size_t p = 0; p < planes_; ++p) bits[p * words_ + w] = planeWords[p];
      if (masked_) bits[planes_ * words_ + w] = definite;
    }
  });
  // Distinct haplotypes: equal codes (hash first, then the words).
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> byHash;  // hash -> distinct rows
  std::vector<std::size_t> representative;
  distinctOf_.resize(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::uint64_t* bits = bitsOf(r);
    std::vector<std::size_t>& sameHash = byHash[hashWords(bits, stride_)];
    std::size_t id = SIZE_MAX;
    for (std::size_t candidate : sameHash)
      if (std::equal(bits, bits + stride_, bitsOf(representative[candidate]))) id = candidate;
    if (id == SIZE_MAX) {
      id = representative.size();
      representative.push_back(r);
      sameHash.push_back(id);
    }
    distinctOf_[r] = id;
  }
  distinctCount_ = representative.size();
}

std::size_t NeighbourPanel::distance(std::size_t x, std::size_t y, std::size_t bound) const {
  const std::uint64_t* a = bitsOf(x);
  const std::uint64_t* b = bitsOf(y);
  std::uint64_t scratch[kBlockWords];
  std::size_t count = 0;
  for (std::size_t begin = 0; begin < words_; begin += kBlockWords) {
    const std::size_t size = std::min(kBlockWords, words_ - begin);
    if (planes_ == 1 && !masked_) {
      count += popcountXorAnd(a + begin, b + begin, ones_.data(), size);
    } else if (planes_ == 1) {
      const std::uint64_t* maskA = a + words_ + begin;
      const std::uint64_t* maskB = b + words_ + begin;
      for (std::size_t w = 0; w < size; ++w) scratch[w] = maskA[w] & maskB[w];
      count += popcountXorAnd(a + begin, b + begin, scratch, size);
    } else {
      for (std::size_t w = 0; w < size; ++w) {
        std::uint64_t differ = 0;
        for (std::size_t p = 0; p < planes_; ++p)
          differ |= a[p * words_ + begin + w] ^ b[p * words_ + begin + w];
        if (masked_)
          differ &= a[planes_ * words_ + begin + w] & b[planes_ * words_ + begin + w];
        scratch[w] = differ;
      }
      count += popcountWords(scratch, size);
    }
    if (count > bound) return count;
  }
  return count;
}

NeighbourSearch::NeighbourSearch(const NeighbourPanel& panel, std::span<const std::size_t> training,
                                 std::size_t threads)
    : panel_(panel), groupOfDistinct_(panel.distinctHaplotypes(), SIZE_MAX) {
  for (std::size_t row : training) {
    std::size_t& group = groupOfDistinct_[panel.distinctOf(row)];
    if (group == SIZE_MAX) {
      group = groups_.size();
      groups_.push_back({row, 0, {}});
    }
    Group& found = groups_[group];
    ++found.count;
    if (found.firstRows.size() < kNeighbours) found.firstRows.push_back(row);
  }
  // The most carried first, so that the bound tightens early; ties in
  // panel order.
  std::vector<std::size_t> order(groups_.size());
  for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return groups_[x].count > groups_[y].count;
  });
  std::vector<Group> sorted;
  sorted.reserve(groups_.size());
  std::vector<std::size_t> newIndex(groups_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    newIndex[order[i]] = i;
    sorted.push_back(std::move(groups_[order[i]]));
  }
  groups_ = std::move(sorted);
  for (std::size_t& group : groupOfDistinct_)
    if (group != SIZE_MAX) group = newIndex[group];
  if (panel_.metric()) formClusters(std::max<std::size_t>(threads, 1));
}

void NeighbourSearch::formClusters(std::size_t threads) {
  // Pivots: the most carried haplotype of each type, types in the order
  // their first group comes (most carried first), about the square root of
  // the groups of them, so that measuring the pivots costs no more than the
  // groups left to compare.
  const auto pivots = std::min<std::size_t>(
      kMostPivots,
      static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups_.size())))));
  std::vector<std::int64_t> keys;
  for (const Group& group : groups_) {
    if (clusters_.size() == pivots) break;
    const std::int64_t key = panel_.typeKey(group.representative);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    clusters_.push_back({group.representative, 0, {}, {}});
  }
  // Each group joins its nearest pivot (the first of equals), the groups
  // measured on any thread, joined in order.
  std::vector<std::pair<std::size_t, std::size_t>> home(groups_.size());  // cluster, distance
  forEachIndex(threads, groups_.size(), [&](std::size_t g) {
    std::size_t nearest = 0;
    std::size_t nearestDistance = SIZE_MAX;
    for (std::size_t k = 0; k < clusters_.size(); ++k) {
      const std::size_t d =
          panel_.distance(groups_[g].representative, clusters_[k].pivot, SIZE_MAX);
      if (d < nearestDistance) {
        nearest = k;
        nearestDistance = d;
      }
    }
    home[g] = {nearest, nearestDistance};
  });
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    Cluster& cluster = clusters_[home[g].first];
    cluster.groups.push_back(g);
    cluster.distances.push_back(home[g].second);
    cluster.radius = std::max(cluster.radius, home[g].second);
  }
  // Clusters prune only where they are tight: most of them narrower than
  // half the way to the nearest other pivot. Types far apart with no pivot
  // of their own make wide clusters; the plain search serves those better.
  std::size_t tight = 0;
  for (std::size_t k = 0; k < clusters_.size(); ++k) {
    std::size_t nearestPivot = SIZE_MAX;
    for (std::size_t j = 0; j < clusters_.size(); ++j)
      if (j != k)
        nearestPivot = std::min(nearestPivot,
                                panel_.distance(clusters_[k].pivot, clusters_[j].pivot, SIZE_MAX));
    tight += nearestPivot != SIZE_MAX && 2 * clusters_[k].radius < nearestPivot;
  }
  if (2 * tight <= clusters_.size()) clusters_.clear();
}

std::int64_t NeighbourSearch::call(std::size_t row) const {
  // The groups within the bound: the distance at which the nearest groups
  // first hold kNeighbours rows. Only a group no farther than the bound can
  // hold one of the kNeighbours nearest rows.
  std::vector<std::pair<std::size_t, std::size_t>> near;  // distance, group
  std::size_t bound = SIZE_MAX;
  const auto consider = [&](std::size_t group, std::size_t distance) {
    if (distance > bound) return;
    const std::pair<std::size_t, std::size_t> entry{distance, group};
    near.insert(std::upper_bound(near.begin(), near.end(), entry), entry);
    std::size_t rows = 0;
    std::size_t kept = 0;
    while (kept < near.size() && rows < kNeighbours) rows += groups_[near[kept++].second].count;
    if (rows >= kNeighbours) {
      bound = near[kept - 1].first;
      while (kept < near.size() && near[kept].first == bound) ++kept;
      near.resize(kept);
    }
  };
  const std::size_t own = groupOfDistinct_[panel_.distinctOf(row)];
  if (own != SIZE_MAX) consider(own, 0);
  if (clusters_.empty()) {
    // A distance stopped early is at most the whole one: a first look at
    // every group (most stop within a block) gives lower bounds; the nearest
    // few by them, measured in full, set a tight bound; the rest are
    // measured only where their lower bound is within it.
    std::vector<std::pair<std::size_t, std::size_t>> lower;  // lower bound, group
    lower.reserve(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g)
      if (g != own) lower.push_back({panel_.distance(row, groups_[g].representative, 0), g});
    constexpr std::size_t kFirstMeasured = 4 * kNeighbours;
    const std::size_t first = std::min(kFirstMeasured, lower.size());
    std::nth_element(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(first),
                     lower.end());
    for (std::size_t i = 0; i < lower.size(); ++i) {
      const auto [atLeast, g] = lower[i];
      if (i < first || atLeast <= bound)
        consider(g, panel_.distance(row, groups_[g].representative, bound));
    }
  } else {
    // d(row, g) >= |d(row, pivot) - d(g, pivot)|: nearest clusters first, so
    // that the bound tightens early; the order does not change the call.
    std::vector<std::pair<std::size_t, std::size_t>> byPivot;  // distance, cluster
    for (std::size_t k = 0; k < clusters_.size(); ++k)
      byPivot.push_back({panel_.distance(row, clusters_[k].pivot, SIZE_MAX), k});
    std::sort(byPivot.begin(), byPivot.end());
    for (const auto& [toPivot, k] : byPivot) {
      const Cluster& cluster = clusters_[k];
      if (toPivot > cluster.radius && toPivot - cluster.radius > bound) continue;
      for (std::size_t i = 0; i < cluster.groups.size(); ++i) {
        const std::size_t g = cluster.groups[i];
        const std::size_t fromPivot = cluster.distances[i];
        const std::size_t atLeast = toPivot > fromPivot ? toPivot - fromPivot : fromPivot - toPivot;
        if (g == own || atLeast > bound) continue;
        consider(g, panel_.distance(row, groups_[g].representative, bound));
      }
    }
  }
  // The nearest rows by distance, ties to the lower row.
  std::vector<std::pair<std::size_t, std::size_t>> nearest;  // distance, row
  for (const auto& [distance, group] : near)
    for (std::size_t r : groups_[group].firstRows) nearest.push_back({distance, r});
  std::sort(nearest.begin(), nearest.end());
  const std::size_t polled = std::min(kNeighbours, nearest.size());
  std::int64_t best = 0;
  std::size_t bestVotes = 0;
  for (std::size_t i = 0; i < polled; ++i) {
    const std::int64_t key = panel_.typeKey(nearest[i].second);
    std::size_t votes = 0;
    for (std::size_t j = 0; j < polled; ++j) votes += panel_.typeKey(nearest[j].second) == key;
    if (votes > bestVotes) {
      best = key;
      bestVotes = votes;
    }
  }
  return best;
}

}  // namespace tagsnp::type
