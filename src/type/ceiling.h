// The nearest-neighbour ceiling of a cross-validation: each held-out
// haplotype is called the majority type among the kNeighbours training
// haplotypes nearest to it by Hamming distance over every column.
//
// The panel is coded once as bit planes (an allele's rank among its
// column's alleles, bit by bit, and a plane of definite alleles where the panel has
// any '-'); columns where the panel carries at most one allele never tell
// two haplotypes apart and are left out. Identical haplotypes are merged,
// so that a search visits each distinct training haplotype once, and a
// distance is abandoned as soon as it exceeds the kNeighbours-th best so
// far. Where nothing is masked the distance is a metric: each group
// belongs to its nearest pivot (a haplotype of each of up to kMostPivots
// types), and where those clusters are tight a held-out haplotype's
// distances to the pivots bound its distance to every group, so that most
// of a fold is never compared. Otherwise a first look at every group (a
// distance stopped after its first block is at most the whole) gives lower
// bounds, and only the groups within the bound are measured in full. The
// order of the search never changes the call, which is the same as
// nearestNeighbourCall's over the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "records.h"

namespace tagsnp::type {

// Number of training haplotypes the nearest-neighbour ceiling polls.
inline constexpr std::size_t kNeighbours = 5;
// Most pivots a search measures every held-out haplotype against.
inline constexpr std::size_t kMostPivots = 128;

// The majority type key among the kNeighbours training haplotypes nearest
// to `haplotype` by the number of columns where both are definite and
// differ (ties to the lower row), a tie of votes to the type met first.
// The literal form, one full comparison per training row.
std::int64_t nearestNeighbourCall(std::string_view haplotype,
                                  const std::vector<const PersonRecord*>& training);

// The panel's rows, bit-coded for the search.
class NeighbourPanel {
 public:
  // Codes the rows on up to `threads` threads (the same code for any number).
  explicit NeighbourPanel(std::span<const PersonRecord> rows, std::size_t threads = 1);

  std::size_t rows() const { return distinctOf_.size(); }
  std::size_t distinctHaplotypes() const { return distinctCount_; }

  // Columns where two rows both hold a definite allele and differ, stopping
  // (with some count above `bound`) once the count exceeds `bound`.
  std::size_t distance(std::size_t x, std::size_t y, std::size_t bound) const;

  // Whether the distance is a metric (no allele is masked anywhere).
  bool metric() const { return !masked_; }
  std::size_t distinctOf(std::size_t row) const { return distinctOf_[row]; }
  std::int64_t typeKey(std::size_t row) const { return typeKeys_[row]; }

 private:
  const std::uint64_t* bitsOf(std::size_t row) const { return bits_.data() + row * stride_; }

  std::size_t words_ = 0;   // per plane
  std::size_t planes_ = 0;  // allele planes
  bool masked_ = false;     // a plane of definite alleles follows
  std::size_t stride_ = 0;  // words per row
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t> ones_;  // words_ words of all ones
  std::vector<std::size_t> distinctOf_;
  std::vector<std::int64_t> typeKeys_;
  std::size_t distinctCount_ = 0;
};

// The training rows of one fold, merged by distinct haplotype.
class NeighbourSearch {
 public:
  // `training` lists rows of `panel`, ascending; the pivots are measured on
  // up to `threads` threads (the same search for any number).
  NeighbourSearch(const NeighbourPanel& panel, std::span<const std::size_t> training,
                  std::size_t threads = 1);

  // The ceiling's call for a panel row (held out of the training rows).
  std::int64_t call(std::size_t row) const;

 private:
  struct Group {
    std::size_t representative = 0;  // a row of the haplotype
    std::size_t count = 0;           // training rows that carry it
    std::vector<std::size_t> firstRows;  // its first kNeighbours training rows
  };
  // The groups nearest one pivot, with their distances to it.
  struct Cluster {
    std::size_t pivot = 0;   // a row
    std::size_t radius = 0;  // the largest of `distances`
    std::vector<std::size_t> groups;
    std::vector<std::size_t> distances;
  };
  void formClusters(std::size_t threads);

  const NeighbourPanel& panel_;
  std::vector<Group> groups_;  // most carried first
  std::vector<Cluster> clusters_;             // empty where the distance is no metric
  std::vector<std::size_t> groupOfDistinct_;  // SIZE_MAX where no training row carries it
};

}  // namespace tagsnp::type
