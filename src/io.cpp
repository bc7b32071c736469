/*
 * Converts between input text and the tables: type labels to numbers, a names file to lines, and
 * chosen columns to the report. The two readFile forms both go through readPeople and differ only
 * in whether a second table is filled, and the two writeFile forms share one template so that
 * their reports cannot differ. namesFileWarnings compares the names with the haplotype length
 * after both have been read.
 */
#include "io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "people_pass.h"
#include "shared/line_scan.h"

namespace tagsnp {
namespace {

// Calls `visit(lineNumber, line)` for each line without its newline; a
// final line without a newline counts, an empty tail after it does not.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without another newline the line runs to the end of the text, and `start` then passes the
    // end and stops the loop. "a\n\nb" gives a, an empty line and b; "a\n" gives only a.
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    std::size_t end = found ? static_cast<const char*>(found) - text.data() : text.size();
    visit(++lineNumber, text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

// Skips leading white space, takes one optional sign and reads digits up to the first other
// character: " 007" is 7 and "3x" is 3. A label without digits is no failure but gives 0 with
// hasDigits unset; nullopt means only that the number does not fit.
std::optional<TypeKey> parseTypeKey(std::string_view label) {
  std::size_t i = 0;
  while (i < label.size() && (label[i] == ' ' || (label[i] >= '\t' && label[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < label.size() && (label[i] == '+' || label[i] == '-')) negative = label[i++] == '-';
  TypeKey key;
  // Accumulate negatively so that the most negative value fits too.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i) {
    int digit = label[i] - '0';
    // Tests before multiplying, as signed overflow is undefined. Division rounds toward zero,
    // which makes the limit exact: at -922337203685477580 a further 8 gives just the minimum and
    // passes, while for a 9 the limit is -922337203685477579 and the label is refused.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
    key.hasDigits = true;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so 9223372036854775808 is refused while the same
    // digits after a minus are accepted.
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  key.value = value;
  return key;
}

std::vector<Diagnostic> readFile(const InputFile& file, PeopleTable& table, PeopleTable& copy,
                                 RunCounts& counts, std::size_t threads, FoldedConsensus* folded) {
  return readPeople(file, table, &copy, counts, threads, folded);
}

std::vector<Diagnostic> readFile(const InputFile& file, PeopleTable& table, RunCounts& counts,
                                 std::size_t threads, FoldedConsensus* folded) {
  return readPeople(file, table, nullptr, counts, threads, folded);
}

std::vector<Diagnostic> namesFileWarnings(const InputFile& peopleFile, const PeopleTable& people,
                                          const InputFile& namesFile, const NameIndex& names) {
  std::vector<Diagnostic> warnings;
  if (!people.empty()) {
    std::string_view haplotype = people.front().haplotype;
    // A carriage return left on the row is not a column: "ACGT\r" has 4.
    if (haplotype.ends_with('\r')) haplotype.remove_suffix(1);
    const std::size_t columns = haplotype.size();
    if (names.size() != columns) {
      // The two directions have different effects on the report, hence the two endings of the
      // message. The empty lines it speaks of come from the bounds check in reportText.
      const bool fewer = names.size() < columns;
      warnings.push_back({namesFile.path,
                          {},
                          std::to_string(names.size()) + (names.size() == 1 ? " name" : " names") +
                              " for the " + std::to_string(columns) +
                              (columns == 1 ? " SNP column of " : " SNP columns of ") +
                              peopleFile.path +
                              (fewer ? "; columns without a name are reported as empty lines"
                                     : "; the names after the last column are not used")});
    }
  }
  const std::size_t endingInCr = names.endingInCr();
  const std::size_t firstLine = names.firstLineEndingInCr();
  if (endingInCr > 0) {
    // One warning covers all such names: it points at the first and gives the total.
    warnings.push_back(atLine(namesFile.path, firstLine,
                              "the name ends in a carriage return (CR LF line endings); the "
                              "report carries it as it is (" +
                                  std::to_string(endingInCr) +
                                  (endingInCr == 1 ? " name does" : " names do") + ")"));
  }
  return warnings;
}

std::vector<std::string_view> readFile1(const InputFile& file) {
  std::vector<std::string_view> names;
  const std::string_view text = file.text();
  // There can be one more line than newlines, when the last has none, so this reserves enough for
  // all of them.
  names.reserve(countNewlines(text.data(), text.size()).newlines + 1);
  forEachLine(file.text(), [&](std::size_t lineNumber, std::string_view line) {
    rejectNul(file.path, lineNumber, line);
    // Empty lines are kept as empty names, so that entry c stays the name on line c + 1.
    names.push_back(line);
  });
  return names;
}

namespace {

// `Names` needs only size() and operator[]. `tagNum` must not exceed the length of `snpTable`,
// whose first entries are printed in their order.
template <typename Names>
std::string reportText(const Names& names, int tagNum, std::span<const SnpCover> snpTable) {
  std::string report = "total " + std::to_string(tagNum) + " tag SNP\n";
  report += "\n\n" + std::string(41, '-') + "\n\n";
  for (int i = 0; i < tagNum; ++i) {
    auto column = static_cast<std::size_t>(snpTable[static_cast<std::size_t>(i)].column);
    // A column without a name still gets its newline, so the i-th line of the list belongs to the
    // i-th tag.
    if (column < names.size()) report += names[column];
    report += '\n';
  }
  return report;
}

}  // namespace

std::string writeFile(std::span<const std::string_view> names, int tagNum,
                      std::span<const SnpCover> snpTable) {
  return reportText(names, tagNum, snpTable);
}

std::string writeFile(const NameIndex& names, int tagNum, std::span<const SnpCover> snpTable) {
  return reportText(names, tagNum, snpTable);
}

}  // namespace tagsnp
