/*
 * Runs a people file and a names file through the pipeline in memory and compares the outcome with
 * results recomputed by slower, direct means. A rejected input only needs a diagnostic that points
 * at a real place in one of the files. For an accepted one, checkAccepted rederives consensus
 * haplotypes, pair marks, ranking and tag count from the run's tables, and checkMethods then
 * chooses tags again by other methods. That second step works on the same tables, so it has to
 * follow the report and checkAccepted.
 */
#include "harness.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "io.h"
#include "pairs.h"
#include "pipeline.h"
#include "outputs/pairs_report.h"
#include "select/tag_choice.h"
#include "support/unit_builders.h"

namespace tagsnp::fuzz {
namespace {

constexpr std::string_view kPeoplePath = "people.txt";
constexpr std::string_view kNamesPath = "names.txt";

std::size_t lineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// A diagnostic must name one of the two files and a line that exists in it.
std::string checkDiagnostic(const Diagnostic& d, const InputFile& people,
                            const std::optional<InputFile>& names) {
  if (d.message.empty()) return "diagnostic without a message";
  const InputFile* file = d.file == people.path            ? &people
                          : names && d.file == names->path ? &*names
                                                           : nullptr;
  if (!file) return "diagnostic names an unknown file '" + d.file + "'";
  // An empty `where` means the diagnostic gives no line. Any other value must begin with a number,
  // since std::stoull throws otherwise and that exception would escape the harness.
  if (!d.where.empty() && std::stoull(d.where) > lineCount(file->text()))
    return "diagnostic line " + d.where + " is past the end of " + d.file;
  return {};
}

// Checks the tables and the report of an accepted run against what they
// must mean, recomputed from castTable by direct comparison.
std::string checkAccepted(const RunTables& t, std::string_view report) {
  const std::size_t n = t.counts.typeNum;
  if (t.castTable.rows.size() != n) return "castTable rows differ from typeNum";
  // Each removed type is a singleton, so it takes exactly one row away.
  if (t.people.size() + t.counts.alleleNumberOne != t.counts.peopleNum)
    return "active records and removed singletons do not add up to the records read";
  std::int64_t members = 0;
  for (std::size_t a = 0; a < n; ++a) {
    if (t.castTable.rows[a].memberCount < 2) return "a kept type has fewer than two members";
    // The comparison is strict, so it also rules out two rows with the same key.
    if (a > 0 && t.castTable.rows[a - 1].typeKey >= t.castTable.rows[a].typeKey)
      return "types are not in ascending key order";
    members += t.castTable.rows[a].memberCount;
  }
  // The member ranges built below rely on this sum: it makes the last range end exactly at
  // people.size(), so indexing people through them stays in bounds.
  if (static_cast<std::size_t>(members) != t.people.size())
    return "member counts do not add up to the active records";

  const std::string header = "total " + std::to_string(t.tagNum) + " tag SNP\n";
  if (!report.starts_with(header)) return "report does not start with its header";
  // Five newlines belong to the header block and one to each tag, so 3 tags need 8.
  if (std::count(report.begin(), report.end(), '\n') != 5 + t.tagNum)
    return "report does not hold one line per tag SNP";

  // Everything below reads rows[0], so a run without a kept type has to be settled here.
  if (n == 0) return t.tagNum == 0 ? "" : "tag SNPs chosen without a kept type";
  const std::size_t columns = t.castTable.rows[0].haplotype.size();
  for (const PersonRecord& row : t.castTable.rows)
    if (row.haplotype.size() != columns) return "consensus haplotypes differ in length";
  if (t.tagNum < 1 || static_cast<std::size_t>(t.tagNum) > columns)
    return "tagNum " + std::to_string(t.tagNum) + " outside 1.." + std::to_string(columns);
  // Together with the range and duplicate checks on the ranking below, this size makes snpTable a
  // permutation of the columns.
  if (t.snpTable.size() != columns) return "snpTable does not hold every column";

  // Each consensus is the members' common allele where they all agree, the
  // mask where they do not; members are the type's rows of people, unmasked.
  std::vector<std::size_t> start(n + 1, 0);
  // Running totals turn member counts into row ranges: counts 3 and 2 give start = 0, 3, 5, so
  // type 1 owns rows 3 and 4 of people.
  for (std::size_t a = 0; a < n; ++a)
    start[a + 1] = start[a] + static_cast<std::size_t>(t.castTable.rows[a].memberCount);
  for (std::size_t a = 0; a < n; ++a) {
    const std::string_view consensus = t.castTable.rows[a].haplotype;
    const std::string_view first = t.people[start[a]].haplotype;
    for (std::size_t r = start[a]; r < start[a + 1]; ++r) {
      if (t.people[r].typeKey != t.castTable.rows[a].typeKey)
        return "a member's key differs from its type's";
      // Must precede the column loop, which indexes each member's haplotype up to the consensus
      // length.
      if (t.people[r].haplotype.size() != consensus.size())
        return "a member's haplotype differs in length from its consensus";
    }
    for (std::size_t c = 0; c < columns; ++c) {
      bool agree = true;
      // Each member is compared with the type's first one, and the scan stops at the first
      // mismatch, since one is enough to require the mask.
      for (std::size_t r = start[a] + 1; r < start[a + 1] && agree; ++r)
        agree = t.people[r].haplotype[c] == first[c];
      if (consensus[c] != (agree ? first[c] : kMaskCharacter))
        return "type " + std::to_string(a) + " consensus wrong at column " + std::to_string(c);
    }
  }

  // Inverts the ranking: rankOf[c] is the position of column c in snpTable. The value `columns` is
  // no valid position, so it marks a column not seen yet and exposes a repeated one.
  std::vector<std::size_t> rankOf(columns, columns);
  for (std::size_t i = 0; i < columns; ++i) {
    auto c = static_cast<std::size_t>(t.snpTable[i].column);
    if (t.snpTable[i].column < 0 || c >= columns) return "a ranked column is out of range";
    if (rankOf[c] != columns) return "a column is ranked twice";
    rankOf[c] = i;
  }

  // Per pair: the separating columns by direct comparison decide the mark,
  // the pair counts of the ranking, and the shortest prefix that covers.
  std::vector<std::int64_t> pairsOf(columns, 0);
  // Starts at 1 because at least one tag is expected even when no pair of types differs, as with a
  // single kept type.
  std::size_t prefixNeeded = 1;
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      const IndexList separating = testing::consensusColumns(t.castTable, a, b);
      const TypePair pair = t.pairTable.pair(a, b);
      const TypePair mirrored = t.pairTable.pair(b, a);
      const bool differs = pair.consensusDiffers;
      const bool membersDiffer = pair.membersDiffer;
      // The loops visit only a < b, so the mirrored entry is compared here to cover the other half
      // of the table.
      if (differs != mirrored.consensusDiffers || membersDiffer != mirrored.membersDiffer)
        return "pair marks not symmetric";
      if (differs != !separating.empty())
        return "pair (" + std::to_string(a) + "," + std::to_string(b) +
               ") consensusDiffers disagrees with its columns";
      if (differs) {
        if (membersDiffer) return "membersDiffer set on a pair whose consensus differ";
        // Finds the best-ranked column that separates the pair. If columns 0 and 2 separate it and
        // the ranking is 4, 0, 2, then earliest is 1, and the first two ranked columns are needed
        // to tell the pair apart.
        std::size_t earliest = columns;
        for (int c : separating) {
          ++pairsOf[static_cast<std::size_t>(c)];
          earliest = std::min(earliest, rankOf[static_cast<std::size_t>(c)]);
        }
        if (earliest >= static_cast<std::size_t>(t.tagNum))
          return "pair (" + std::to_string(a) + "," + std::to_string(b) +
                 ") is not told apart by the tag SNPs";
        // The prefix has to serve the most demanding pair, so the maximum over all pairs is kept;
        // earliest is a zero-based position, hence the + 1.
        prefixNeeded = std::max(prefixNeeded, earliest + 1);
      } else {
        // With equal consensus haplotypes the members themselves decide, so their two row ranges,
        // given as starts and lengths, are compared afresh and the stored mark must agree.
        MemberComparison direct = pairCompare1(t.people, pair, start[a], start[b],
                                               start[a + 1] - start[a], start[b + 1] - start[b]);
        if (direct.membersDiffer != membersDiffer)
          return "pair (" + std::to_string(a) + "," + std::to_string(b) +
                 ") membersDiffer disagrees with its members";
      }
    }
  }
  for (std::size_t i = 0; i < columns; ++i) {
    const SnpCover& entry = t.snpTable[i];
    // The pair loop has counted every pair each column separates, so these totals are complete
    // only now.
    if (entry.pairCount != pairsOf[static_cast<std::size_t>(entry.column)])
      return "column " + std::to_string(entry.column) + " ranked with a wrong pair count";
    if (i > 0) {
      const SnpCover& before = t.snpTable[i - 1];
      if (before.pairCount < entry.pairCount ||
          (before.pairCount == entry.pairCount && before.column > entry.column))
        return "ranking not by pair count, ties in column order";
    }
  }
  // The pair loop has already shown that tagNum is large enough; this also catches a choice longer
  // than necessary.
  if (static_cast<std::size_t>(t.tagNum) != prefixNeeded)
    return "tagNum " + std::to_string(t.tagNum) + " but the shortest covering prefix is " +
           std::to_string(prefixNeeded);
  return {};
}

// Every pair must be told apart by min(K, its separating columns) of the
// columns `method` chose.
std::string checkCovers(RunTables& t, const MethodOptions& options, const std::string& method) {
  // Writes the new choice into `t`, replacing the tags that were chosen before.
  chooseTags(options, t);
  const std::vector<int> chosen = chosenColumns(t);
  const std::size_t n = t.counts.typeNum;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b) {
      const IndexList separating = testing::consensusColumns(t.castTable, a, b);
      std::size_t told = 0;
      for (int column : chosen)
        told += std::count(separating.begin(), separating.end(), column) > 0;
      // A pair cannot be separated by more columns than differ, so K is capped: with K = 3 and 2
      // separating columns both must be chosen, and a pair with none asks for nothing.
      if (told < std::min<std::size_t>(separating.size(), options.minSeparation))
        return method + " leaves pair (" + std::to_string(a) + "," + std::to_string(b) + ") short";
    }
  return {};
}

// The greedy cover with K from the input's size, and on small panels the
// minimal one under a short time limit, must cover; the pairs table must
// hold one row per pair.
std::string checkMethods(RunTables& t, std::size_t inputSize) {
  // A copy of the column order taken before any method runs, because chooseTags receives the
  // tables by reference and could reorder them.
  std::vector<int> ranking;
  for (const SnpCover& entry : t.snpTable) ranking.push_back(entry.column);
  const auto rankingNow = [&] {
    std::vector<int> columns;
    for (const SnpCover& entry : t.snpTable) columns.push_back(entry.column);
    return columns;
  };
  MethodOptions options;
  options.method = Method::kGreedy;
  // Derives K from the input so that a saved input replays with the same value: sizes 6, 7 and 8
  // give K = 1, 2 and 3.
  options.minSeparation = 1 + static_cast<int>(inputSize % 3);
  std::string broken = checkCovers(t, options, "greedy");
  // Small enough that the search ends in a fraction of the limit.
  constexpr std::size_t kMinimalTypes = 12;
  if (broken.empty() && rankingNow() != ranking) return "greedy changed the ranking";
  if (broken.empty() && t.counts.typeNum <= kMinimalTypes) {
    // minSeparation is kept from the greedy run, so both methods must meet the same K.
    options.method = Method::kMinimal;
    options.timeLimitSeconds = 0.5;
    options.threads = 1;
    broken = checkCovers(t, options, "minimal");
  }
  if (!broken.empty()) return broken;
  const std::string pairs = pairsTable(t, {});
  // The table has one line besides the pair rows, hence the + 1.
  if (static_cast<std::size_t>(std::count(pairs.begin(), pairs.end(), '\n')) !=
      t.pairTable.pairCount() + 1)
    return "pairs table does not hold one row per pair";
  return {};
}

}  // namespace

CheckResult runPipelineChecked(std::span<const std::uint8_t> input) {
  std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  const std::size_t split = bytes.find(kFileSeparator);
  InputFile people{std::string(kPeoplePath), {}, {}};
  // Without a separator `split` is npos and substr takes the whole input.
  std::string_view peopleBytes = bytes.substr(0, split);
  people.bytes.assign(peopleBytes.begin(), peopleBytes.end());
  std::optional<InputFile> names = InputFile{std::string(kNamesPath), {}, {}};
  if (split != std::string_view::npos) {
    // Only the first separator splits; later ones stay in the names file as ordinary bytes.
    std::string_view namesBytes = bytes.substr(split + kFileSeparator.size());
    names->bytes.assign(namesBytes.begin(), namesBytes.end());
  }

  CheckResult result;
  RunTables tables;
  try {
    inflateIfCompressed(people);
    inflateIfCompressed(*names);
    runStages(people, *names, tables);
    // Written before checkMethods chooses other tags, so the report describes the pipeline's own
    // choice.
    result.report = writeFile(tables.snpNames, tables.tagNum, tables.snpTable);
  } catch (const Error& e) {
    // An error about a file is the input's fault; one without is the run's.
    if (e.diagnostic.file.empty()) {
      result.outcome = Outcome::kRunError;
      return result;
    }
    result.outcome = Outcome::kInputError;
    result.brokenInvariant = checkDiagnostic(e.diagnostic, people, names);
    return result;
  }
  // Warnings of an accepted run must meet the same standard as errors: a message, a known file and
  // an existing line.
  for (const Diagnostic& warning : tables.warnings) {
    result.brokenInvariant = checkDiagnostic(warning, people, names);
    if (!result.brokenInvariant.empty()) return result;
  }
  result.brokenInvariant = checkAccepted(tables, result.report);
  if (result.brokenInvariant.empty()) result.brokenInvariant = checkMethods(tables, input.size());
  return result;
}

}  // namespace tagsnp::fuzz
