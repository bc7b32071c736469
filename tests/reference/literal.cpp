/*
 * Turns the people and names text into the tag SNP report by passing one Run through fixed stages.
 * Records are sorted by type number and grouped, types with one member are dropped, and columns
 * where a type's members disagree are masked to give one consensus per type. The consensuses are
 * compared pair by pair; columns are then ranked by how many pairs they separate and taken from
 * the top until no pair is left open. The stages hand results on through Run's tables, so their
 * order in run() matters: later ones rely on sorted, compacted rows and fresh member counts.
 */
#include "literal.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace literal {
namespace {

// Marks a column on which a type's members disagree; pairCompare never counts it as a difference.
constexpr char kMask = '-';

struct PersonRecord {
  std::string typeLabel;
  std::string haplotype;
  // Filled by typeNumber in castTable entries only; people rows keep 0.
  int memberCount = 0;
};
using RecordTable = std::vector<PersonRecord>;

struct TypePair {
  int typeA = 0;
  int typeB = 0;
  bool consensusDiffers = false;
  bool membersDiffer = false;
  std::vector<int> columns;
};

// firstTypes[k] and secondTypes[k] together form one pair that the column separates, so both lists
// have pairCount entries. An entry for a column that separates no pair keeps column 0.
struct SnpCover {
  int column = 0;
  int pairCount = 0;
  std::vector<int> firstTypes;
  std::vector<int> secondTypes;
};

// Every table of one run, owned together like the driver owns them.
struct Run {
  // Sorted and compacted in step with peopleCopy, so that row i is the same person in both; only
  // this table is masked.
  RecordTable peopleTable;
  // Keeps the unmasked haplotypes that pairCompare1 compares member by member.
  RecordTable peopleCopy;
  // One entry per type in ascending type number; entries from typeNum on are leftovers.
  RecordTable castTable;
  std::vector<std::string> snpNames;
  int peopleNum = 0;
  // Number of single-member types and so also of dropped rows: peopleNum minus this is the count
  // of rows in use, and the rows after them are stale.
  int alleleNumberOne = 0;
  int typeNum = 0;
  std::vector<TypePair> pairTable;
  std::vector<SnpCover> snpTable;
  int tagNum = 0;
};

// The number alone decides the type: 07 and 7 are both 7, 12a is 12, and a label that does not
// start with a number is 0.
long long typeKey(const PersonRecord& record) {
  return std::strtoll(record.typeLabel.c_str(), nullptr, 10);
}

// Character at column c, or NUL past the end (as a C string would read it).
char charAt(const std::string& text, std::size_t c) { return c < text.size() ? text[c] : '\0'; }

int columnCount(const PersonRecord& record) { return static_cast<int>(record.haplotype.size()); }

// Lines end at '\n'; a final line without one still counts; a final '\n'
// does not start another line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// --- readers and report ---------------------------------------------------

void readFile(Run& run, std::string_view people) {
  for (const std::string_view line : splitLines(people)) {
    if (isBlank(line)) continue;
    // A line of tabs alone was skipped as blank, so labelStart is a valid position. A single tab
    // ends the label: "\t1\t\tA" gives label 1 and the two-column haplotype "\tA".
    const std::size_t labelStart = line.find_first_not_of('\t');
    const std::size_t labelEnd = line.find('\t', labelStart);
    PersonRecord record;
    record.typeLabel = std::string(line.substr(labelStart, labelEnd - labelStart));
    if (labelEnd != std::string_view::npos)
      record.haplotype = std::string(line.substr(labelEnd + 1));
    run.peopleTable.push_back(record);
    run.peopleCopy.push_back(record);
  }
  run.peopleNum = static_cast<int>(run.peopleTable.size());
}

// Line i names column i, so blank lines are kept; skipping one would shift the names after it.
void readFile1(Run& run, std::string_view names) {
  for (const std::string_view line : splitLines(names)) run.snpNames.emplace_back(line);
}

std::string writeFile(const Run& run) {
  std::string report = "total " + std::to_string(run.tagNum) + " tag SNP\n";
  report += "\n\n" + std::string(41, '-') + "\n\n";
  for (int i = 0; i < run.tagNum; ++i) {
    const auto column = static_cast<std::size_t>(run.snpTable[i].column);
    // A column past the last name still gets its line, left empty, so the lines agree with the
    // total.
    if (column < run.snpNames.size()) report += run.snpNames[column];
    report += '\n';
  }
  return report;
}

// --- ordering and census ----------------------------------------------------

// n - 1 full bubble passes; equal keys never swap, so the sort is stable.
void sortData(Run& run, RecordTable& table) {
  const int n = run.peopleNum;
  for (int pass = 1; pass <= n - 1; ++pass) {
    for (int k = 0; k <= n - 2; ++k)
      if (typeKey(table[k]) > typeKey(table[k + 1])) std::swap(table[k], table[k + 1]);
  }
}

// Counts runs of equal keys, so the rows in use must already be sorted. For keys 1 1 2 2 2 the
// change at j = 1 stores 2 for the first type; no change ends the last run, so it is stored after
// the loop as 2 + 1 = 3.
void typeNumber(Run& run, const RecordTable& table) {
  const int n = run.peopleNum - run.alleleNumberOne;
  run.typeNum = 1;
  int runLength = 0;
  for (int j = 0; j <= n - 2; ++j) {
    ++runLength;
    if (typeKey(table[j]) != typeKey(table[j + 1])) {
      ++run.typeNum;
      run.castTable[run.typeNum - 2].memberCount = runLength;
      runLength = 0;
    }
  }
  run.castTable[run.typeNum - 1].memberCount = runLength + 1;
}

// --- grouping and masking ---------------------------------------------------

using GroupTable = std::vector<RecordTable>;

// Comparing neighbours is enough, since members all agree exactly when each adjacent pair does.
// One mismatch masks the column in the whole group, so that its members end up alike and the first
// can serve as consensus: ACGTTC and ACGATC both become ACG-TC.
void entropy(GroupTable& groups, const std::vector<int>& sizes, int groupCount) {
  const int length = columnCount(groups[0][0]);
  for (int h = 0; h < groupCount; ++h) {
    for (int c = 0; c < length; ++c) {
      for (int k = 0; k <= sizes[h] - 2; ++k) {
        if (charAt(groups[h][k].haplotype, c) == charAt(groups[h][k + 1].haplotype, c)) continue;
        for (int member = 0; member < sizes[h]; ++member) {
          std::string& haplotype = groups[h][member].haplotype;
          if (static_cast<std::size_t>(c) < haplotype.size()) haplotype[c] = kMask;
        }
      }
    }
  }
}

// The grouping procedure shared by both passes, over the first n rows.
void castData(RecordTable& table, RecordTable& castTable, int n, bool mask) {
  GroupTable groupTable(1);
  std::vector<int> groupSize(1, 0);
  int g = 0;
  // Members of group g beyond its first, hence the m + 1 when a size is stored.
  int m = 0;
  groupTable[0].push_back(table[0]);
  // With a single row the loop below never runs, so the size has to be set here.
  if (n == 1) groupSize[0] = 1;
  for (int j = 0; j <= n - 2; ++j) {
    if (typeKey(table[j]) == typeKey(table[j + 1])) {
      ++m;
      groupTable[g].push_back(table[j + 1]);
    } else {
      groupSize[g] = m + 1;
      m = 0;
      ++g;
      groupTable.emplace_back();
      groupSize.push_back(0);
      groupTable[g].push_back(table[j + 1]);
    }
    if (j == n - 2) groupSize[g] = m + 1;
  }
  if (mask) entropy(groupTable, groupSize, g + 1);
  int row = 0;
  for (int h = 0; h <= g; ++h)
    for (int k = 0; k < groupSize[h]; ++k) table[row++] = groupTable[h][k];
  // Replaces the whole entry, so a memberCount stored earlier is lost.
  for (int h = 0; h <= g; ++h) castTable[h] = groupTable[h][0];
}

void excludeTypeOne(Run& run) {
  RecordTable keptCast;
  RecordTable keptTable;
  RecordTable keptCopy;
  int start = 0;
  for (int t = 0; t < run.typeNum; ++t) {
    const int members = run.castTable[t].memberCount;
    if (members == 1) {
      ++run.alleleNumberOne;
    } else {
      keptCast.push_back(run.castTable[t]);
      for (int k = 0; k < members; ++k) {
        keptTable.push_back(run.peopleTable[start + k]);
        keptCopy.push_back(run.peopleCopy[start + k]);
      }
    }
    // Dropped types advance start too, or the rows of later types would be looked up in the wrong
    // place.
    start += members;
  }
  // The kept entries overwrite the front and the tables are not shrunk, so later stages must stop
  // at typeNum and at peopleNum - alleleNumberOne.
  for (std::size_t t = 0; t < keptCast.size(); ++t) run.castTable[t] = keptCast[t];
  run.typeNum -= run.alleleNumberOne;
  for (std::size_t r = 0; r < keptTable.size(); ++r) {
    run.peopleTable[r] = keptTable[r];
    run.peopleCopy[r] = keptCopy[r];
  }
}

// --- pair comparison --------------------------------------------------------

void pairCompare(Run& run) {
  // Pairs are stored as (0,1), (0,2), ..., (1,2), ...; dataPropose, setCover and setCoverHelp step
  // p through the same order to find them again.
  const int n = run.typeNum;
  for (int a = 0; a <= n - 2; ++a) {
    for (int b = a + 1; b <= n - 1; ++b) {
      TypePair pair;
      pair.typeA = a;
      pair.typeB = b;
      run.pairTable.push_back(pair);
    }
  }
  const int length = columnCount(run.castTable[0]);
  for (int c = 0; c < length; ++c) {
    int p = 0;
    for (int a = 0; a <= n - 2; ++a) {
      for (int b = a + 1; b <= n - 1; ++b, ++p) {
        const char x = charAt(run.castTable[a].haplotype, c);
        const char y = charAt(run.castTable[b].haplotype, c);
        // ACG-TC against TCGAA- gives columns 0 and 4; columns 3 and 5 are masked on one side and
        // so say nothing.
        if (x != y && x != kMask && y != kMask) {
          run.pairTable[p].columns.push_back(c);
          run.pairTable[p].consensusDiffers = true;
        }
      }
    }
  }
}

void pairCompare1(const RecordTable& copy, TypePair& pair, int startA, int startB, int countA,
                  int countB) {
  const int length = columnCount(copy[0]);
  for (int x = 0; x < countA; ++x) {
    for (int y = 0; y < countB; ++y) {
      int differing = 0;
      for (int c = 0; c < length; ++c)
        if (charAt(copy[startA + x].haplotype, c) != charAt(copy[startB + y].haplotype, c))
          ++differing;
      // One haplotype shared by both types means their members cannot all be told apart, so the
      // pair is left without marks.
      if (differing == 0) return;
    }
  }
  std::vector<int> columnHits(static_cast<std::size_t>(length), 0);
  for (int x = 0; x < countA; ++x) {
    for (int y = 0; y < countB; ++y) {
      for (int c = 0; c < length; ++c) {
        if (charAt(copy[startA + x].haplotype, c) == charAt(copy[startB + y].haplotype, c))
          continue;
        // The hit count keeps a column from being listed twice; columns stand in the order they
        // are first met, which need not be ascending.
        if (++columnHits[c] == 1) pair.columns.push_back(c);
        pair.membersDiffer = true;
      }
    }
  }
}

void dataPropose(Run& run) {
  const int n = run.typeNum;
  int p = 0;
  for (int a = 0; a <= n - 2; ++a) {
    for (int b = a + 1; b <= n - 1; ++b, ++p) {
      // Member-level columns are sought only where the consensuses do not differ, so the two kinds
      // never mix in one list.
      if (run.pairTable[p].consensusDiffers) continue;
      // A type's first row is the sum of the member counts before it: with counts 2, 2, 3 type 2
      // starts at row 4.
      int startA = 0;
      for (int s = 0; s < a; ++s) startA += run.castTable[s].memberCount;
      int startB = 0;
      for (int s = 0; s < b; ++s) startB += run.castTable[s].memberCount;
      pairCompare1(run.peopleCopy, run.pairTable[p], startA, startB, run.castTable[a].memberCount,
                   run.castTable[b].memberCount);
    }
  }
}

// --- selection ----------------------------------------------------------------

// L - 1 full passes; equal counts never swap, so ties stay in column order.
void sortData1(std::vector<SnpCover>& snpTable, int entryCount) {
  for (int pass = 1; pass <= entryCount - 1; ++pass) {
    for (int j = 0; j <= entryCount - 2; ++j)
      if (snpTable[j].pairCount < snpTable[j + 1].pairCount)
        std::swap(snpTable[j], snpTable[j + 1]);
  }
}

// -1 is a pair still to be separated; only the half with a < b is used.
bool coverOpen(const std::vector<std::vector<int>>& coverMatrix, int n) {
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b)
      if (coverMatrix[a][b] == -1) return true;
  }
  return false;
}

void setCoverHelp(Run& run) {
  const int n = run.typeNum;
  std::vector<std::vector<int>> coverMatrix(n, std::vector<int>(n, 0));
  int p = 0;
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b, ++p) {
      const TypePair& pair = run.pairTable[p];
      if (pair.consensusDiffers) coverMatrix[pair.typeA][pair.typeB] = -1;
    }
  }
  // The bound only guards against a cover that can never close.
  while (static_cast<std::size_t>(run.tagNum) < run.snpTable.size()) {
    // Entries are taken in ranked order without recounting, so one that closes nothing new still
    // becomes a tag. The check follows the pick, so one tag is named even when no pair was open.
    const SnpCover& entry = run.snpTable[run.tagNum];
    for (std::size_t k = 0; k < entry.firstTypes.size(); ++k)
      coverMatrix[entry.firstTypes[k]][entry.secondTypes[k]] = 0;
    ++run.tagNum;
    if (!coverOpen(coverMatrix, n)) break;
  }
}

void setCover(Run& run) {
  const int n = run.typeNum;
  const int length = columnCount(run.peopleCopy[0]);
  // At least one entry is made, so that setCoverHelp has something to pick even when the
  // haplotypes are empty.
  run.snpTable.assign(static_cast<std::size_t>(length > 0 ? length : 1), SnpCover{});
  int p = 0;
  for (int a = 0; a <= n - 2; ++a) {
    for (int b = a + 1; b <= n - 1; ++b, ++p) {
      const TypePair& pair = run.pairTable[p];
      // Pairs with member-level columns only add nothing to the ranking.
      if (!pair.consensusDiffers) continue;
      for (const int c : pair.columns) {
        SnpCover& entry = run.snpTable[c];
        entry.column = c;
        ++entry.pairCount;
        entry.firstTypes.push_back(pair.typeA);
        entry.secondTypes.push_back(pair.typeB);
      }
    }
  }
  sortData1(run.snpTable, length);
  setCoverHelp(run);
}

Result finish(const Run& run) {
  Result result{writeFile(run), run.tagNum, {}, {}};
  for (const TypePair& pair : run.pairTable) {
    result.pairs.push_back(
        {pair.typeA, pair.typeB, pair.consensusDiffers, pair.membersDiffer, pair.columns});
  }
  for (int t = 0; t < run.typeNum; ++t) result.consensus.push_back(run.castTable[t].haplotype);
  return result;
}

}  // namespace

Result run(std::string_view people, std::string_view names) {
  Run run;
  readFile(run, people);
  readFile1(run, names);
  // With no record, or only single-member types, there is nothing to tell
  // apart: the report names no SNP.
  if (run.peopleNum == 0) return finish(run);
  // There can be at most as many types as records.
  run.castTable.resize(static_cast<std::size_t>(run.peopleNum));

  sortData(run, run.peopleTable);
  sortData(run, run.peopleCopy);
  castData(run.peopleTable, run.castTable, run.peopleNum, false);
  typeNumber(run, run.peopleTable);
  excludeTypeOne(run);
  if (run.typeNum == 0) return finish(run);

  castData(run.peopleTable, run.castTable, run.peopleNum - run.alleleNumberOne, true);
  // The second castData reset the member counts that dataPropose needs; peopleCopy has the same
  // keys in the same rows, so counting it gives the right sizes.
  typeNumber(run, run.peopleCopy);
  pairCompare(run);
  dataPropose(run);
  setCover(run);
  return finish(run);
}

}  // namespace literal
