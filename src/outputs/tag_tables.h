// What a run's chosen tags do, per tag and per pair of kept types, and the
// texts built from it: the --tags table, the --list of names and the --bed
// file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "outputs/variants_file.h"
#include "pipeline.h"

namespace tagsnp {

// A pair of kept types that no tag, or a single tag, tells apart.
struct WeakPair {
  std::size_t typeA = 0;
  std::size_t typeB = 0;
  int onlyTag = -1;  // the column of the one tag, -1 when none
};

struct TagCensus {
  std::vector<int> tags;                    // chosen columns, report order
  std::vector<std::size_t> pairsToldApart;  // per tag: pairs to tell apart that it does
  std::vector<std::size_t> pairsOnlyThis;   // per tag: pairs no other tag tells apart
  std::vector<WeakPair> weakPairs;          // unseparated first, then single-tag, capped
  std::size_t unseparatedPairs = 0;         // all of them, not capped
  std::size_t singleTagPairs = 0;
};

// Counts over the pairs whose consensus haplotypes differ; `weakPairsKept`
// caps weakPairs, pairs of every kept type counted in unseparatedPairs.
TagCensus tagCensus(const RunTables& tables, std::size_t weakPairsKept);

// The name of a column, as the report writes it.
std::string_view columnName(const RunTables& tables, int column);

// rank, name, pairs_told_apart, pairs_only_this and, with places, chrom,
// pos, ref, alt: a header and one row per tag in report order. Throws
// Error, naming the line of the names file, for a tag whose name holds a
// tab (as tagBed does).
std::string tagTable(const RunTables& tables, const TagCensus& census,
                     const std::vector<VariantPlace>* places);

// The tag names, one a line, nothing else.
std::string tagList(const RunTables& tables, const TagCensus& census);

// BED: chrom, 0-based start, end, name; sorted by chromosome (in the order
// the variants table first names them) and position.
std::string tagBed(const RunTables& tables, const TagCensus& census,
                   const std::vector<VariantPlace>& places);

}  // namespace tagsnp
