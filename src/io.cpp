#include "io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tagsnp {
namespace {

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

// Calls `visit(lineNumber, line)` for each line without its newline; a
// final line without a newline counts, an empty tail after it does not.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    std::size_t end = found ? static_cast<const char*>(found) - text.data() : text.size();
    visit(++lineNumber, text.substr(start, end - start));
    start = end + 1;
  }
}

void rejectNul(const InputFile& file, std::size_t lineNumber, std::string_view line) {
  if (std::memchr(line.data(), '\0', line.size()) != nullptr)
    throw Error(atLine(file.path, lineNumber, "the line holds a NUL byte; expected text"));
}

}  // namespace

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
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
    key.hasDigits = true;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  key.value = value;
  return key;
}

namespace {

// Whether a span holds neither a newline nor a NUL byte; one vectorised pass.
bool holdsNoNewlineOrNul(const char* bytes, std::size_t size) {
  unsigned char found = 0;
  for (std::size_t i = 0; i < size; ++i) found |= (bytes[i] == '\n') | (bytes[i] == '\0');
  return found == 0;
}

// The end of a record line that starts at `start` when it has the usual
// shape: a label without tabs, one tab, and `length` plain characters up to
// the newline or the end of the text. npos when the line needs a full look.
std::size_t usualLineEnd(std::string_view text, std::size_t start, std::size_t length,
                         std::size_t& tab) {
  constexpr std::size_t kLongestUsualLabel = 64;
  std::size_t limit = std::min(text.size(), start + kLongestUsualLabel);
  std::size_t i = start;
  while (i < limit && text[i] != '\t' && text[i] != '\n' && text[i] != '\0') ++i;
  // A label starting with a space or CR may belong to a blank line.
  if (i == start || i == limit || text[i] != '\t' || text[start] == ' ' || text[start] == '\r')
    return std::string_view::npos;
  std::size_t end = i + 1 + length;
  if (end > text.size() || (end < text.size() && text[end] != '\n')) return std::string_view::npos;
  if (!holdsNoNewlineOrNul(text.data() + i + 1, length)) return std::string_view::npos;
  tab = i;
  return end;
}

}  // namespace

std::vector<Diagnostic> readFile(const InputFile& file, PeopleTable& table, PeopleTable& copy,
                                 RunCounts& counts) {
  table.clear();
  std::vector<Diagnostic> warnings;
  std::size_t labelsWithoutNumber = 0;
  Diagnostic firstWithoutNumber;
  auto take = [&](std::size_t lineNumber, std::string_view label, std::string_view haplotype) {
    auto fail = [&](const std::string& what) { throw Error(atLine(file.path, lineNumber, what)); };
    PersonRecord record;
    record.line = lineNumber;
    record.typeLabel = label;
    record.haplotype = haplotype;
    if (haplotype.empty() || haplotype == "\r")
      fail("the haplotype after the tab is empty; expected one allele character per SNP column");
    if (haplotype.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
      fail("the haplotype has more SNP columns than the 2,147,483,647 this tool can number");
    auto key = parseTypeKey(label);
    if (!key) fail("type label " + quoted(label) + " is a number too large for 64 bits");
    record.typeKey = key->value;
    if (!key->hasDigits && labelsWithoutNumber++ == 0)
      firstWithoutNumber = atLine(file.path, lineNumber, quoted(label));
    if (!table.empty() && haplotype.size() != table.front().haplotype.size()) {
      std::string_view first = table.front().haplotype;
      std::string what = "haplotype has " + std::to_string(haplotype.size()) +
                         " characters, but the first record's (line " +
                         std::to_string(table.front().line) + ") has " +
                         std::to_string(first.size());
      if ((first.back() == '\r') != (haplotype.back() == '\r'))
        what += "; the file mixes CR LF and LF line endings";
      fail(what);
    }
    table.push_back(record);
  };
  // Look at a whole line: blank, leading tabs, missing tab, NUL bytes.
  auto takeAnyLine = [&](std::size_t lineNumber, std::string_view line) {
    rejectNul(file, lineNumber, line);
    if (isBlank(line)) return;
    std::size_t labelStart = line.find_first_not_of('\t');
    std::size_t tab = line.find('\t', labelStart);
    if (tab == std::string_view::npos)
      throw Error(atLine(file.path, lineNumber,
                         "expected a type label, a tab and a haplotype, but the line has no tab"));
    take(lineNumber, line.substr(labelStart, tab - labelStart), line.substr(tab + 1));
  };
  std::string_view text = file.text();
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    ++lineNumber;
    std::size_t tab = 0;
    std::size_t end = table.empty()
                          ? std::string_view::npos
                          : usualLineEnd(text, start, table.front().haplotype.size(), tab);
    if (end != std::string_view::npos) {
      take(lineNumber, text.substr(start, tab - start), text.substr(tab + 1, end - tab - 1));
    } else {
      const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
      end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                  : text.size();
      takeAnyLine(lineNumber, text.substr(start, end - start));
    }
    start = end + 1;
  }
  if (labelsWithoutNumber > 0) {
    firstWithoutNumber.message =
        "type label " + firstWithoutNumber.message +
        " has no leading number and is read as type 0 (" + std::to_string(labelsWithoutNumber) +
        (labelsWithoutNumber == 1 ? " label was" : " labels were") + " read this way)";
    warnings.push_back(firstWithoutNumber);
  }
  copy = table;
  counts.peopleNum = table.size();
  return warnings;
}

std::vector<std::string_view> readFile1(const InputFile& file) {
  std::vector<std::string_view> names;
  forEachLine(file.text(), [&](std::size_t lineNumber, std::string_view line) {
    rejectNul(file, lineNumber, line);
    names.push_back(line);
  });
  return names;
}

std::string writeFile(std::span<const std::string_view> names, int tagNum,
                      std::span<const SnpCover> snpTable) {
  std::string report = "total " + std::to_string(tagNum) + " tag SNP\n";
  report += "\n\n" + std::string(41, '-') + "\n\n";
  for (int i = 0; i < tagNum; ++i) {
    auto column = static_cast<std::size_t>(snpTable[static_cast<std::size_t>(i)].column);
    if (column < names.size()) report += names[column];
    report += '\n';
  }
  return report;
}

}  // namespace tagsnp
