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

// Whether a span holds only printable ASCII (so no newline, NUL or other
// control byte); one vectorised pass.
bool holdsOnlyPrintable(const char* bytes, std::size_t size) {
  unsigned char outside = 0;
  for (std::size_t i = 0; i < size; ++i)
    outside |= static_cast<unsigned char>(static_cast<unsigned char>(bytes[i]) - 0x20) > 0x5e;
  return outside == 0;
}

// The first byte of a haplotype outside printable ASCII, a final CR aside.
std::size_t firstUnprintable(std::string_view haplotype) {
  if (haplotype.ends_with('\r')) haplotype.remove_suffix(1);
  for (std::size_t i = 0; i < haplotype.size(); ++i) {
    const auto byte = static_cast<unsigned char>(haplotype[i]);
    if (byte < 0x20 || byte > 0x7e) return i;
  }
  return std::string_view::npos;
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
  // A CR before the newline is kept with the haplotype; the line is usual.
  const std::size_t plain = length > 0 && text[end - 1] == '\r' ? length - 1 : length;
  if (!holdsOnlyPrintable(text.data() + i + 1, plain)) return std::string_view::npos;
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
  std::size_t linesWithUnprintable = 0;
  Diagnostic firstUnprintableByte;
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
    const std::string_view haplotype = line.substr(tab + 1);
    if (const std::size_t at = firstUnprintable(haplotype);
        at != std::string_view::npos && linesWithUnprintable++ == 0) {
      constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(haplotype[at]);
      firstUnprintableByte =
          atLine(file.path, lineNumber,
                 std::string("haplotype column ") + std::to_string(at + 1) + " holds byte 0x" +
                     kHex[byte >> 4] + kHex[byte & 0xf] + ", which is not printable ASCII");
    }
    take(lineNumber, line.substr(labelStart, tab - labelStart), haplotype);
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
  if (linesWithUnprintable > 0) {
    firstUnprintableByte.message +=
        "; it is read as an allele like any other (" + std::to_string(linesWithUnprintable) +
        (linesWithUnprintable == 1 ? " line holds" : " lines hold") + " such bytes)";
    warnings.push_back(firstUnprintableByte);
  }
  copy = table;
  counts.peopleNum = table.size();
  return warnings;
}

std::vector<Diagnostic> namesFileWarnings(const InputFile& peopleFile, const PeopleTable& people,
                                          const InputFile& namesFile,
                                          std::span<const std::string_view> names) {
  std::vector<Diagnostic> warnings;
  if (!people.empty()) {
    std::string_view haplotype = people.front().haplotype;
    if (haplotype.ends_with('\r')) haplotype.remove_suffix(1);
    const std::size_t columns = haplotype.size();
    if (names.size() != columns) {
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
  std::size_t endingInCr = 0;
  std::size_t firstLine = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i].ends_with('\r') && endingInCr++ == 0) firstLine = i + 1;
  if (endingInCr > 0) {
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
