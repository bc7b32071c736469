/*
 * Checks the parsers and the report layout on files built in memory. A test turns a string into an
 * InputFile, runs one parser on it and compares rows, names, warnings or the thrown Error, down to
 * line number and message text. Small literals cover the format's edge cases; generated panels and
 * name lists are big enough to be split among threads, and must give the same answer on each
 * thread count tried. For names, readFile1 serves as the reference that indexNames has to match.
 * Parsed results are views into the file's bytes, so each test keeps the file alive while it reads
 * them.
 */
#include "io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "people_pass.h"
#include "support/unit_builders.h"

namespace tagsnp {
namespace {

// The path comes back as the file of an Error and inside warning texts, so tests that compare
// those rely on the default "people.txt" or pass "names.txt".
InputFile fileOf(const std::string& text, std::string path = "people.txt") {
  return testing::textFile(text, std::move(path));
}

// The tables view the file's bytes, so the file lives beside them.
struct Read {
  // The argument is moved into the member before parsing and readFile is given the member, so the
  // views point into bytes that live as long as this object.
  explicit Read(InputFile input) : file(std::move(input)) {
    warnings = readFile(file, table, copy, counts);
  }
  InputFile file;
  PeopleTable table, copy;
  RunCounts counts;
  std::vector<Diagnostic> warnings;
};

// The Read is constructed directly in the caller's variable, with no move after parsing that could
// part the tables from their file.
Read readPeople(InputFile file) { return Read(std::move(file)); }

TEST(TypeKey, ReadsLikeCDecimalConversion) {
  struct Case {
    std::string_view label;
    // Empty when the number does not fit 64 bits; the hasDigits beside it is then not compared.
    std::optional<std::int64_t> key;
    bool hasDigits;
  };
  // The last labels sit on both sides of the 64-bit limits: 9223372036854775807 still fits and one
  // more does not, likewise for the negative end. "x" and "0101" show why hasDigits exists: a
  // value of 0 alone would not tell a missing number from a real zero.
  const Case cases[] = {
      {"0101", 101, true},
      {"07", 7, true},
      {"12a", 12, true},
      {"x", 0, false},
      {"", 0, false},
      {"+", 0, false},
      {" \r-3", -3, true},
      {"+5", 5, true},
      {"9223372036854775807", INT64_MAX, true},
      {"-9223372036854775808", INT64_MIN, true},
      {"9223372036854775808", std::nullopt, true},
      {"-9223372036854775809", std::nullopt, true},
      {"99999999999999999999999", std::nullopt, true},
  };
  for (const Case& c : cases) {
    auto key = parseTypeKey(c.label);
    // Stops the test on a mismatch, so that below a present key also means a present expected
    // value to dereference.
    ASSERT_EQ(key.has_value(), c.key.has_value()) << c.label;
    if (key) {
      EXPECT_EQ(key->value, *c.key) << c.label;
      EXPECT_EQ(key->hasDigits, c.hasDigits) << c.label;
    }
  }
}

// Records come in stable order of their keys, each with its line.
TEST(ReadFile, ReadsRecordsWithOrWithoutFinalNewline) {
  for (std::string text : {"12\tACGT\n7\tACGA", "12\tACGT\n7\tACGA\n"}) {
    Read r = readPeople(fileOf(text));
    ASSERT_EQ(r.counts.peopleNum, 2u);
    // Key 7 sorts before 12 by number, although "12" comes first as text and in the file, so the
    // first line ends up in row 1.
    EXPECT_EQ(r.table[1].typeLabel, "12");
    EXPECT_EQ(r.table[1].haplotype, "ACGT");
    EXPECT_EQ(r.table[1].typeKey, 12);
    EXPECT_EQ(r.table[1].line, 1u);
    EXPECT_EQ(r.table[0].typeLabel, "7");
    EXPECT_EQ(r.table[0].haplotype, "ACGA");
    EXPECT_EQ(r.table[0].line, 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(r.copy[i].typeLabel, r.table[i].typeLabel);
      EXPECT_EQ(r.copy[i].haplotype, r.table[i].haplotype);
    }
    EXPECT_TRUE(r.warnings.empty());
  }
}

TEST(ReadFile, KeepsCarriageReturnAndSecondTabSkipsLeadingTabsAndBlankLines) {
  Read r = readPeople(fileOf("\t\t5\tAC\r\n \t\r\n\n5\t\tA\r\n"));
  ASSERT_EQ(r.counts.peopleNum, 2u);
  EXPECT_EQ(r.table[0].typeLabel, "5");
  EXPECT_EQ(r.table[0].haplotype, "AC\r");
  EXPECT_EQ(r.table[1].haplotype, "\tA\r");
  EXPECT_EQ(r.table[1].line, 4u);
}

TEST(ReadFile, RejectsMalformedLinesNamingTheLine) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string message;
  };
  // A haplotype of a lone CR counts as empty, a blank line still advances the line number (hence
  // 3), and a length that differs only by the CR gets its own message. The NUL case passes an
  // explicit length because a plain literal would end at the NUL.
  const Case cases[] = {
      {"1\tAC\n2 AC\n", 2, "no tab"},
      {"1\tAC\n2\t\n", 2, "haplotype after the tab is empty"},
      {"1\tAC\r\n2\t\r\n", 2, "haplotype after the tab is empty"},
      {"1\tAC\n\n2\tACG\n", 3, "haplotype has 3 characters, but the first record's (line 1) has 2"},
      {"1\tAC\r\n2\tAC\n", 2, "mixes CR LF and LF line endings"},
      {"1\tAC\n99999999999999999999\tAC\n", 2, "too large for 64 bits"},
      {std::string("1\tAC\n2\tA\0C\n", 10), 2, "NUL byte"},
  };
  for (const Case& c : cases) {
    try {
      readPeople(fileOf(c.text));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.diagnostic.file, "people.txt");
      EXPECT_EQ(e.diagnostic.where, std::to_string(c.line)) << c.text;
      // Only a fragment of the message is matched here.
      EXPECT_NE(e.diagnostic.message.find(c.message), std::string::npos) << e.diagnostic.message;
    }
  }
}

TEST(ReadFile, WarnsOnceAboutLabelsWithoutNumber) {
  Read r = readPeople(fileOf("7\tA\nHLA\tA\nx\tC\n0\tC\n"));
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].where, "2");
  EXPECT_EQ(r.warnings[0].message,
            "type label 'HLA' has no leading number and is read as type 0 (2 labels were read "
            "this way)");
  // The three keys of 0 come before 7 in file order, which puts "x" in row 1.
  EXPECT_EQ(r.table[1].typeKey, 0);
}

// A people file of `lines` records of 50 columns in 7 types, with `odd`
// as line `at` (1-based), large enough to be read in several parts.
std::string panelWith(std::size_t lines, std::size_t at, const std::string& odd,
                      const std::string& ending = "\n") {
  std::string text;
  for (std::size_t i = 1; i <= lines; ++i) {
    // The odd line replaces the generated one, ending included; if it holds a newline itself, the
    // file gains a line.
    if (i == at) {
      text += odd + ending;
      continue;
    }
    std::string haplotype(50, 'A');
    // One changed column per row keeps the other types from being unanimous throughout, while type
    // 3 has a consensus known in advance.
    if (i % 7 != 3) haplotype[i % 50] = "CGT"[i % 3];  // type 3 is all A
    text += std::to_string(i % 7) + "\t" + haplotype + ending;
  }
  return text;
}

// Bytes outside printable ASCII are read as alleles, with one warning
// naming the first, wherever the line falls among the threads' parts and
// whether or not the pass folds the consensus.
TEST(ReadFile, WarnsAboutUnprintableBytesAtAnyColumnOnEveryThreadCount) {
  const std::string plain(50, 'A');
  struct Case {
    std::string haplotype;
    std::string ending;
    std::string what;
  };
  // The odd byte stands in the first, a middle or the last column. In the CR LF cases each line
  // also carries a CR as character 51, which must not be reported, whereas a CR in column 50 must
  // be.
  const Case cases[] = {
      {"\x01" + plain.substr(1), "\n", "column 1 holds byte 0x01"},
      {plain.substr(1) + "\x7f", "\n", "column 50 holds byte 0x7f"},
      {plain.substr(1) + "\xff", "\r\n", "column 50 holds byte 0xff"},
      {plain.substr(0, 20) + "\t" + plain.substr(21), "\n", "column 21 holds byte 0x09"},
      {plain.substr(0, 49) + "\r", "\r\n", "column 50 holds byte 0x0d"},
  };
  for (const Case& c : cases) {
    const std::string text = panelWith(6000, 4500, "3\t" + c.haplotype, c.ending);
    for (std::size_t threads : {1, 2, 6})
      for (bool fold : {false, true}) {
        InputFile file = fileOf(text);
        PeopleTable table, copy;
        RunCounts counts;
        FoldedConsensus folded;
        const auto warnings =
            readFile(file, table, copy, counts, threads, fold ? &folded : nullptr);
        ASSERT_EQ(counts.peopleNum, 6000u);
        // One table: the same rows and warnings.
        PeopleTable once;
        RunCounts onceCounts;
        // This call never folds, so comparing it with the two-table result also shows that folding
        // leaves rows and warnings unchanged.
        const auto onceWarnings = readFile(file, once, onceCounts, threads);
        ASSERT_EQ(once.size(), table.size());
        for (std::size_t r = 0; r < once.size(); ++r)
          ASSERT_TRUE(once[r].line == table[r].line && once[r].haplotype == copy[r].haplotype &&
                      once[r].typeLabel == table[r].typeLabel);
        ASSERT_EQ(onceWarnings.size(), warnings.size());
        ASSERT_EQ(warnings.size(), 1u) << c.what;
        // The number counts from the start of the file, even when a thread's part begins further
        // in.
        EXPECT_EQ(warnings[0].where, "4500");
        EXPECT_EQ(warnings[0].message,
                  "haplotype " + c.what +
                      ", which is not printable ASCII; it is read as an allele like any other (1 "
                      "line holds such bytes)");
        // Rows are in key order, so the odd record is found by its line number and not by
        // position.
        const auto odd = std::find_if(table.begin(), table.end(),
                                      [](const PersonRecord& r) { return r.line == 4500; });
        ASSERT_NE(odd, table.end());
        const std::string cr = c.ending == "\r\n" ? "\r" : "";
        EXPECT_EQ(odd->haplotype, c.haplotype + cr);
        if (fold) {
          // Type 3 (all A) has only the odd byte's column masked.
          std::string three = plain + cr;
          // The consensus keeps a character only where the odd row agrees with the other type 3
          // rows. With 0x7f in column 50 that leaves 49 As and one mask character; a final CR
          // agrees and stays.
          for (std::size_t k = 0; k < three.size(); ++k)
            if (three[k] != (c.haplotype + cr)[k]) three[k] = kMaskCharacter;
          ASSERT_EQ(folded.rows.size(), 7u);
          // Keys 0 to 6 make row 3 type 3. The length takes part in the comparison and includes
          // the CR, so it is 51 for CR LF input.
          EXPECT_EQ(std::string_view(folded.rows[3], folded.length), three) << c.what;
        }
      }
  }
}

// A NUL or a newline inside what looks like a haplotype of the right
// length is an error naming its line, as is a label too large, the NUL
// found first.
TEST(ReadFile, RejectsNulAndShortLinesInsideLongPanelsOnEveryThreadCount) {
  const std::string plain(50, 'A');
  struct Case {
    std::string odd;
    std::string message;
  };
  // In the last case 20 letters, a newline and 29 letters add up to 50 bytes, the width of a full
  // haplotype, so stepping ahead by the expected width would miss the early line end. The leftover
  // 29 letters have no tab and are malformed too, but the earlier line must be the one reported.
  const Case cases[] = {
      {"3\t" + std::string(1, '\0') + plain.substr(1), "the line holds a NUL byte; expected text"},
      {"3\t" + plain.substr(1) + std::string(1, '\0'), "the line holds a NUL byte; expected text"},
      {"99999999999999999999\t" + plain.substr(1) + std::string(1, '\0'),
       "the line holds a NUL byte; expected text"},
      {"99999999999999999999\t" + plain,
       "type label '99999999999999999999' is a number too large for 64 bits"},
      {"3\t" + plain.substr(0, 20) + "\n" + plain.substr(0, 29),
       "haplotype has 20 characters, but the first record's (line 1) has 50"},
  };
  for (const Case& c : cases)
    for (std::size_t threads : {1, 3})
      for (bool fold : {false, true}) {
        InputFile file = fileOf(panelWith(6000, 4500, c.odd));
        PeopleTable table, copy;
        RunCounts counts;
        FoldedConsensus folded;
        try {
          readFile(file, table, copy, counts, threads, fold ? &folded : nullptr);
          ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Error& e) {
          EXPECT_EQ(e.diagnostic.where, "4500");
          EXPECT_EQ(e.diagnostic.message, c.message);
        }
      }
}

TEST(ReadFile1, OneNamePerLineEmptyLinesKeepTheirColumn) {
  InputFile file = fileOf("rs1\n\nrs3\r\nrs4", "names.txt");
  auto names = readFile1(file);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "rs1");
  EXPECT_EQ(names[1], "");
  EXPECT_EQ(names[2], "rs3\r");
  EXPECT_EQ(names[3], "rs4");
  // A final newline ends the last name and does not start an empty one.
  EXPECT_EQ(readFile1(fileOf("rs1\n", "names.txt")).size(), 1u);
  EXPECT_THROW(readFile1(fileOf(std::string("rs1\nr\0s", 7), "names.txt")), Error);
}

// The index gives the names readFile1 splits, on any number of threads.
void expectSameNames(const InputFile& file, std::size_t threads) {
  // The function returns void because ASSERT macros need that; a failed one leaves this helper,
  // not the calling test.
  const std::vector<std::string_view> split = readFile1(file);
  const NameIndex index = indexNames(file, threads);
  ASSERT_EQ(index.size(), split.size()) << threads << " threads";
  std::size_t endingInCr = 0;
  std::size_t firstLine = 0;
  for (std::size_t i = 0; i < split.size(); ++i) {
    ASSERT_EQ(index[i], split[i]) << "name " << i << ", " << threads << " threads";
    // The counter goes up only for names ending in CR, and its old value of 0 marks the first of
    // them. With none, firstLine stays 0, which the index must report as well.
    if (split[i].ends_with('\r') && endingInCr++ == 0) firstLine = i + 1;
  }
  EXPECT_EQ(index.endingInCr(), endingInCr);
  EXPECT_EQ(index.firstLineEndingInCr(), firstLine);
  const std::vector<std::string_view>& every = index;
  EXPECT_EQ(every, split);
  // Walking on from a jump gives the names after it.
  for (std::size_t i = 0; i + 2 < split.size(); i += 1 + i / 3) {
    auto it = index.begin() + static_cast<std::ptrdiff_t>(i);
    ASSERT_EQ(*it, split[i]);
    ++it;
    ++it;
    ASSERT_EQ(*it, split[i + 2]) << "after name " << i;
  }
}

TEST(IndexNames, SplitsLinesAsReadFile1Does) {
  const std::string cases[] = {"",
                               "\n",
                               "\n\n",
                               "rs1",
                               "rs1\n",
                               "rs1\r",
                               "rs1\r\n",
                               "\r\n\r\n",
                               "rs1\n\nrs3\r\nrs4",
                               "a\nb\r\nc\r",
                               std::string(200, 'x') + "\n" + "y"};
  for (const std::string& text : cases)
    for (std::size_t threads : {1, 4}) expectSameNames(fileOf(text, "names.txt"), threads);
  const InputFile file = fileOf("rs1\n\nrs3\r\nrs4", "names.txt");
  const NameIndex index = indexNames(file);
  // Spells the names out, so this check does not depend on readFile1.
  EXPECT_EQ(std::vector<std::string_view>(index.begin(), index.end()),
            (std::vector<std::string_view>{"rs1", "", "rs3\r", "rs4"}));
  EXPECT_EQ(index.firstLineEndingInCr(), 3u);
}

// Tens of MB, so that the scan is cut into pieces (at 4 MB) and the lines
// cross the scan's 64-byte and 4 kB blocks at every offset.
std::string manyNames(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    // 131 is prime and does not divide 7919, so the lengths run through 0 to 130 in every 131
    // lines, starting 0, 59, 118, 46. The changing letter makes a name taken from a neighbouring
    // line show up.
    text += std::string(i * 7919 % 131, 'a' + static_cast<char>(i % 26));
    if (i % 1009 == 5) text += '\r';
    text += '\n';
  }
  return text;
}

TEST(IndexNames, LargeFilesGiveTheSameNamesOnEveryThreadCount) {
  const std::string text = manyNames(300000);
  // Guards the premise of the test: at 4 MB a piece, a smaller text might not be cut often enough
  // to exercise the joins.
  ASSERT_GT(text.size(), std::size_t{12} << 20);
  for (std::size_t threads : {1, 3, 8}) {
    expectSameNames(fileOf(text, "names.txt"), threads);
    // Without its final newline the last name, seven letters long, runs to the end of the file and
    // must still be found.
    expectSameNames(fileOf(text.substr(0, text.size() - 1), "names.txt"), threads);
  }
}

TEST(IndexNames, NulByteIsAnErrorNamingItsLine) {
  const std::string large = manyNames(300000);
  struct Case {
    std::string text;
    std::size_t line;
  };
  std::string late = large;
  late[late.size() - 1000] = '\0';
  std::string last = large;
  // Overwrites the final newline, so the NUL is the very last byte, on a line that is never ended.
  last.back() = '\0';
  // A line of 0 means that the expected number is worked out from the text in the loop below.
  const Case cases[] = {{std::string("\0rs1\n", 5), 1},
                        {std::string("rs1\nrs2\0", 8), 2},
                        {std::string("rs1\n\n\0\n", 7), 3},
                        {late, 0},
                        {last, 0}};
  for (const Case& c : cases)
    for (std::size_t threads : {1, 5}) {
      std::size_t expected = c.line;
      if (expected == 0) {
        const std::size_t at = c.text.find('\0');
        expected = static_cast<std::size_t>(
                       std::count(c.text.begin(), c.text.begin() + static_cast<long>(at), '\n')) +
                   1;
      }
      try {
        indexNames(fileOf(c.text, "names.txt"), threads);
        ADD_FAILURE() << "accepted a NUL byte, line " << expected;
      } catch (const Error& e) {
        EXPECT_EQ(e.diagnostic.file, "names.txt");
        EXPECT_EQ(e.diagnostic.where, std::to_string(expected));
        EXPECT_EQ(e.diagnostic.message, "the line holds a NUL byte; expected text");
      }
    }
}

TEST(NamesFileWarnings, CountsNamesEndingInCrAndMismatchedCounts) {
  const InputFile people = fileOf("1\tACG\r\n1\tACG\r\n");
  // Each haplotype is four characters with its CR, but the CR is no column, so the 4 names are
  // measured against 3 columns.
  Read read(fileOf("1\tACG\r\n1\tACG\r\n"));
  const InputFile names = fileOf("rs1\nrs2\r\nrs3\r\nrs4\n", "names.txt");
  const auto warnings = namesFileWarnings(people, read.table, names, indexNames(names));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message,
            "4 names for the 3 SNP columns of people.txt; the names after the last column are "
            "not used");
  EXPECT_EQ(warnings[1].where, "2");
  EXPECT_EQ(warnings[1].message,
            "the name ends in a carriage return (CR LF line endings); the report carries it as it "
            "is (2 names do)");
}

TEST(WriteFile, LaysOutHeaderSeparatorAndNamesInRankOrder) {
  std::vector<std::string_view> names = {"rs1", "rs2", "rs3", "rs4", "rs5", "rs6"};
  // The first number is a zero-based column, so 4 and 1 select rs5 and rs2, printed in this order
  // and not in column order; the second number does not appear in the report.
  std::vector<SnpCover> ranked = {{4, 3}, {1, 2}};
  std::string report = writeFile(names, 2, ranked);
  EXPECT_EQ(report, "total 2 tag SNP\n\n\n" + std::string(41, '-') + "\n\nrs5\nrs2\n");
  // 15 characters of header and 3 newlines, 41 dashes and 2 newlines, then two names of 4 bytes
  // each with their newlines: 18 + 43 + 8 = 69.
  EXPECT_EQ(report.size(), 69u);
  // Column 7 lies beyond the six names, and its line in the report is left empty rather than
  // dropped.
  std::vector<SnpCover> unnamed = {{7, 1}};
  EXPECT_EQ(writeFile(names, 1, unnamed),
            "total 1 tag SNP\n\n\n" + std::string(41, '-') + "\n\n\n");
  EXPECT_EQ(writeFile(names, 0, {}), "total 0 tag SNP\n\n\n" + std::string(41, '-') + "\n\n");
}

}  // namespace
}  // namespace tagsnp
