#include "io.h"

#include <gtest/gtest.h>

#include "support/unit_builders.h"

namespace tagsnp {
namespace {

InputFile fileOf(const std::string& text, std::string path = "people.txt") {
  return testing::textFile(text, std::move(path));
}

// The tables view the file's bytes, so the file lives beside them.
struct Read {
  explicit Read(InputFile input) : file(std::move(input)) {
    warnings = readFile(file, table, copy, counts);
  }
  InputFile file;
  PeopleTable table, copy;
  RunCounts counts;
  std::vector<Diagnostic> warnings;
};

Read readPeople(InputFile file) { return Read(std::move(file)); }

TEST(TypeKey, ReadsLikeCDecimalConversion) {
  struct Case {
    std::string_view label;
    std::optional<std::int64_t> key;
    bool hasDigits;
  };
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
  EXPECT_EQ(r.table[1].typeKey, 0);
}

TEST(ReadFile1, OneNamePerLineEmptyLinesKeepTheirColumn) {
  InputFile file = fileOf("rs1\n\nrs3\r\nrs4", "names.txt");
  auto names = readFile1(file);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "rs1");
  EXPECT_EQ(names[1], "");
  EXPECT_EQ(names[2], "rs3\r");
  EXPECT_EQ(names[3], "rs4");
  EXPECT_EQ(readFile1(fileOf("rs1\n", "names.txt")).size(), 1u);
  EXPECT_THROW(readFile1(fileOf(std::string("rs1\nr\0s", 7), "names.txt")), Error);
}

TEST(WriteFile, LaysOutHeaderSeparatorAndNamesInRankOrder) {
  std::vector<std::string_view> names = {"rs1", "rs2", "rs3", "rs4", "rs5", "rs6"};
  std::vector<SnpCover> ranked = {{4, 3}, {1, 2}};
  std::string report = writeFile(names, 2, ranked);
  EXPECT_EQ(report, "total 2 tag SNP\n\n\n" + std::string(41, '-') + "\n\nrs5\nrs2\n");
  EXPECT_EQ(report.size(), 69u);
  std::vector<SnpCover> unnamed = {{7, 1}};
  EXPECT_EQ(writeFile(names, 1, unnamed),
            "total 1 tag SNP\n\n\n" + std::string(41, '-') + "\n\n\n");
  EXPECT_EQ(writeFile(names, 0, {}), "total 0 tag SNP\n\n\n" + std::string(41, '-') + "\n\n");
}

}  // namespace
}  // namespace tagsnp
