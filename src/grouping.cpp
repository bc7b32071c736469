#include "grouping.h"

#include <algorithm>
#include <cstring>

#include "io.h"
#include "people_pass.h"
#include "shared/alleles.h"
#include "shared/kernels.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// Record tables shorter than this are walked on one thread.
constexpr std::size_t kRowsWorthThreads = 65536;

// The first row of each run of equal keys, in table order; a million short
// records make this a pass worth sharing out.
std::vector<std::size_t> runStarts(std::span<const PersonRecord> rows, std::size_t threads) {
  const std::size_t parts =
      std::min(threads, std::max<std::size_t>(1, rows.size() / kRowsWorthThreads));
  std::vector<std::vector<std::size_t>> found(parts);
  forEachPart(threads, parts, [&](std::size_t i) {
    const Range range = partOf(rows.size(), parts, i);
    for (std::size_t j = range.begin; j < range.end; ++j)
      if (j == 0 || rows[j].typeKey != rows[j - 1].typeKey) found[i].push_back(j);
  });
  std::vector<std::size_t> starts;
  for (const auto& part : found) starts.insert(starts.end(), part.begin(), part.end());
  return starts;
}

// Sizes of the runs of equal keys, in table order.
std::vector<std::int64_t> runLengths(std::span<const PersonRecord> rows, std::size_t threads) {
  const std::vector<std::size_t> starts = runStarts(rows, threads);
  std::vector<std::int64_t> sizes(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k)
    sizes[k] = static_cast<std::int64_t>((k + 1 < starts.size() ? starts[k + 1] : rows.size()) -
                                         starts[k]);
  return sizes;
}

// The consensus of one group when a fraction below 1 of its members must
// agree: the majority candidate of each column (Boyer-Moore vote; only a
// majority can reach a fraction above one half), then its count.
void qualifiedConsensus(std::span<const PersonRecord> members, double minAgreement, char* out) {
  const std::size_t length = members.front().haplotype.size();
  std::vector<std::int64_t> votes(length, 0);
  for (const PersonRecord& member : members)
    for (std::size_t c = 0; c < length; ++c) {
      const char allele = member.haplotype[c];
      if (votes[c] == 0) {
        out[c] = allele;
        votes[c] = 1;
      } else {
        votes[c] += out[c] == allele ? 1 : -1;
      }
    }
  std::fill(votes.begin(), votes.end(), 0);
  for (const PersonRecord& member : members)
    for (std::size_t c = 0; c < length; ++c) votes[c] += member.haplotype[c] == out[c];
  // A small allowance so that, say, 9 of 10 members reach 0.9.
  const double needed = minAgreement * static_cast<double>(members.size()) - 1e-9;
  for (std::size_t c = 0; c < length; ++c)
    if (static_cast<double>(votes[c]) < needed) out[c] = kMaskCharacter;
}

template <typename Before>
bool isSortedOnThreads(const PeopleTable& table, Before before, std::size_t threads) {
  const std::size_t parts = std::min(threads, std::max<std::size_t>(1, table.size() / 65536));
  std::vector<char> sorted(parts, 1);
  forEachPart(threads, parts, [&](std::size_t i) {
    const Range range = partOf(table.size(), parts, i);
    // Each range also checks the pair across its start.
    const std::size_t from = range.begin > 0 ? range.begin - 1 : 0;
    sorted[i] = std::is_sorted(table.begin() + static_cast<std::ptrdiff_t>(from),
                               table.begin() + static_cast<std::ptrdiff_t>(range.end), before);
  });
  return std::all_of(sorted.begin(), sorted.end(), [](char ok) { return ok != 0; });
}

}  // namespace

void sortData(PeopleTable& table, std::size_t threads) {
  // readFile lays the rows out in this order already; then this is one look.
  const auto keyBefore = [](const PersonRecord& x, const PersonRecord& y) {
    return x.typeKey < y.typeKey;
  };
  if (isSortedOnThreads(table, keyBefore, threads)) return;
  std::stable_sort(table.begin(), table.end(), [](const PersonRecord& x, const PersonRecord& y) {
    return x.typeKey < y.typeKey;
  });
}

namespace {

// labelsSharingANumber over the runs of equal keys in rows [begin, end):
// the first warning and the count of texts sharing a number.
struct SharedLabels {
  std::optional<Diagnostic> warning;
  std::size_t sharing = 0;  // texts that share their number with another
};
SharedLabels sharedLabelsIn(const PeopleTable& table, std::size_t begin, std::size_t end,
                            const std::string& path) {
  SharedLabels found;
  std::vector<const PersonRecord*> texts;  // distinct texts of one run, first seen first
  auto closeRun = [&] {
    if (texts.size() < 2) return;
    found.sharing += texts.size();
    if (found.warning) return;
    const PersonRecord& first = *texts[0];
    const PersonRecord& second = *texts[1];
    found.warning =
        atLine(path, second.line,
               "type labels '" + std::string(first.typeLabel) + "' (line " +
                   std::to_string(first.line) + ") and '" + std::string(second.typeLabel) +
                   "' are both read as type " + std::to_string(first.typeKey));
  };
  // Records lie in key order, their labels all over the file: ask for the
  // label a few records ahead.
  constexpr std::size_t kAhead = 8;
  for (std::size_t j = begin; j < end; ++j) {
    if (j + kAhead < end) __builtin_prefetch(table[j + kAhead].typeLabel.data());
    const PersonRecord& record = table[j];
    if (j == begin || record.typeKey != table[j - 1].typeKey) {
      closeRun();
      texts.clear();
    }
    if (!texts.empty() && record.typeLabel == texts.back()->typeLabel) continue;
    if (std::none_of(texts.begin(), texts.end(),
                     [&](const PersonRecord* seen) { return seen->typeLabel == record.typeLabel; }))
      if (parseTypeKey(record.typeLabel).value_or(TypeKey{}).hasDigits) texts.push_back(&record);
  }
  closeRun();
  return found;
}

}  // namespace

std::optional<Diagnostic> labelsSharingANumber(const PeopleTable& table, const std::string& path,
                                               std::size_t threads) {
  // Ranges of whole runs, one a part, merged in order.
  const std::size_t parts = std::min(threads, std::max<std::size_t>(1, table.size() / 4096));
  std::vector<std::size_t> cuts{0};
  for (std::size_t i = 1; i < parts; ++i) {
    std::size_t cut = std::max(cuts.back(), table.size() * i / parts);
    while (cut > 0 && cut < table.size() && table[cut].typeKey == table[cut - 1].typeKey) ++cut;
    cuts.push_back(cut);
  }
  cuts.push_back(table.size());
  std::vector<SharedLabels> found(parts);
  forEachPart(threads, parts,
              [&](std::size_t i) { found[i] = sharedLabelsIn(table, cuts[i], cuts[i + 1], path); });
  std::optional<Diagnostic> warning;
  std::size_t sharing = 0;
  for (SharedLabels& part : found) {
    if (!warning) warning = std::move(part.warning);
    sharing += part.sharing;
  }
  if (warning)
    warning->message +=
        " (" + std::to_string(sharing) + " label texts share a number with another)";
  return warning;
}

void typeNumber(const PeopleTable& table, CastTable& castTable, RunCounts& counts,
                std::size_t threads) {
  std::vector<std::int64_t> sizes = runLengths(table, threads);
  counts.typeNum = sizes.size();
  if (castTable.rows.size() < sizes.size()) castTable.rows.resize(sizes.size());
  for (std::size_t t = 0; t < sizes.size(); ++t) castTable.rows[t].memberCount = sizes[t];
}

void castData1(const PeopleTable& table, CastTable& castTable, std::size_t threads) {
  castTable.rows.clear();
  castTable.consensusStore.clear();
  for (std::size_t j : runStarts(table, threads)) castTable.rows.push_back(table[j]);
}

std::vector<char> Entropy(std::span<const PersonRecord> rows,
                          std::span<const std::int64_t> groupSizes, double minAgreement,
                          std::size_t threads) {
  if (rows.empty()) return {};
  const std::size_t length = rows.front().haplotype.size();
  std::vector<char> consensus(groupSizes.size() * length);
  std::vector<std::size_t> firstRow(groupSizes.size() + 1, 0);
  for (std::size_t g = 0; g < groupSizes.size(); ++g)
    firstRow[g + 1] = firstRow[g] + static_cast<std::size_t>(groupSizes[g]);
  // Each group writes only its own row, so groups run on any thread.
  forEachPart(threads, groupSizes.size(), [&](std::size_t g) {
    const std::size_t row = firstRow[g];
    const auto size = static_cast<std::size_t>(groupSizes[g]);
    char* out = consensus.data() + g * length;
    if (minAgreement < kUnanimous) {
      qualifiedConsensus(rows.subspan(row, size), minAgreement, out);
      return;
    }
    std::memcpy(out, rows[row].haplotype.data(), length);
    for (std::size_t k = 1; k < size; ++k) foldMember(out, rows[row + k].haplotype.data(), length);
  });
  return consensus;
}

namespace {

// castData2's work; with `masked`, also points every row of it at its
// type's consensus.
void castGroups(const PeopleTable& table, PeopleTable* masked, CastTable& castTable,
                double minAgreement, const FoldedConsensus* folded, std::size_t threads) {
  std::vector<std::int64_t> sizes = runLengths(table, threads);
  const std::size_t length = table.empty() ? 0 : table.front().haplotype.size();
  // The pass over the file folded the unanimous consensus of these very groups.
  const bool useFolded = folded != nullptr && folded->valid && minAgreement >= kUnanimous &&
                         folded->rows.size() == sizes.size() && folded->length == length;
  if (useFolded)
    castTable.consensusStore.clear();
  else
    castTable.consensusStore = Entropy(table, sizes, minAgreement, threads);
  castTable.rows.resize(sizes.size());
  std::vector<std::size_t> firstRow(sizes.size() + 1, 0);
  for (std::size_t g = 0; g < sizes.size(); ++g)
    firstRow[g + 1] = firstRow[g] + static_cast<std::size_t>(sizes[g]);
  // Each group views its consensus from its own rows, so groups run on any
  // thread; only many rows are worth the threads.
  const std::size_t viewThreads = table.size() >= kRowsWorthThreads ? threads : 1;
  forEachPart(viewThreads, sizes.size(), [&](std::size_t g) {
    std::string_view consensus(
        useFolded ? folded->rows[g] : castTable.consensusStore.data() + g * length, length);
    castTable.rows[g] = table[firstRow[g]];
    castTable.rows[g].haplotype = consensus;
    if (masked != nullptr)
      for (std::size_t row = firstRow[g]; row < firstRow[g + 1]; ++row)
        (*masked)[row].haplotype = consensus;
  });
}

// excludeTypeOne's work, on one table or two.
void dropSingletons(PeopleTable& table, PeopleTable* copy, CastTable& castTable,
                    RunCounts& counts) {
  std::size_t kept = 0;
  std::size_t keptRows = 0;
  std::size_t start = 0;
  for (std::size_t t = 0; t < counts.typeNum; ++t) {
    auto members = static_cast<std::size_t>(castTable.rows[t].memberCount);
    if (members == 1) {
      ++counts.alleleNumberOne;
    } else {
      castTable.rows[kept++] = castTable.rows[t];
      // Rows move only once a dropped type has left a gap before them.
      if (keptRows != start)
        for (std::size_t k = 0; k < members; ++k) {
          table[keptRows + k] = table[start + k];
          if (copy != nullptr) (*copy)[keptRows + k] = (*copy)[start + k];
        }
      keptRows += members;
    }
    start += members;
  }
  castTable.rows.resize(kept);
  counts.typeNum -= counts.alleleNumberOne;
  table.resize(keptRows);
  if (copy != nullptr) copy->resize(keptRows);
}

}  // namespace

void castData2(PeopleTable& table, CastTable& castTable, double minAgreement,
               const FoldedConsensus* folded, std::size_t threads) {
  castGroups(table, &table, castTable, minAgreement, folded, threads);
}

void castConsensus(const PeopleTable& table, CastTable& castTable, double minAgreement,
                   const FoldedConsensus* folded, std::size_t threads) {
  castGroups(table, nullptr, castTable, minAgreement, folded, threads);
}

void excludeTypeOne(PeopleTable& table, PeopleTable& copy, CastTable& castTable,
                    RunCounts& counts) {
  dropSingletons(table, &copy, castTable, counts);
}

void excludeTypeOne(PeopleTable& table, CastTable& castTable, RunCounts& counts) {
  dropSingletons(table, nullptr, castTable, counts);
}

}  // namespace tagsnp
