/*
 * Checks the types table reader on small files written for the purpose: accepted rows, the line
 * named for malformed ones, and samples the VCF lacks. The fixture's write() replaces one
 * temporary file, and errorOf() turns a thrown Error into text to compare.
 */
#include "panel/types_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "shared/diagnostics.h"

namespace {

using namespace tagsnp::panel;
using tagsnp::Error;
using tagsnp::location;

class TypesTableTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }

  const std::string& write(const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is read.
    std::ofstream(path_, std::ios::binary) << content;
    return path_;
  }

  // The "FILE:LINE" and message of the error reading `content` raises.
  std::pair<std::string, std::string> errorOf(const std::string& content) {
    try {
      readTypesTable(write(content));
    } catch (const Error& error) {
      return {location(error.diagnostic), error.what()};
    }
    // This matches no expected location, so a case that fails to throw shows up as a mismatch.
    return {"no error", ""};
  }

  // The process id keeps test processes running at the same time from sharing a file.
  std::string path_ = "/tmp/types_table_test." + std::to_string(getpid()) + ".tsv";
};

TEST_F(TypesTableTest, ReadsRowsSkippingHeaderCommentsAndBlankLines) {
  const auto table =
      readTypesTable(write("#sample\tfirst\tsecond\nHG1\tA*02:01\t0101\r\n\n# note\nHG2\t7\t8"));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].sample, "HG1");
  EXPECT_EQ(table.rows[0].first, "A*02:01");
  EXPECT_EQ(table.rows[0].second, "0101");  // carriage return dropped
  EXPECT_EQ(table.rows[1].line, 5u);
  EXPECT_EQ(table.rows[1].second, "8");
  EXPECT_EQ(table.rowOf.at("HG2"), 1u);
}

TEST_F(TypesTableTest, MalformedLinesNameTheirLine) {
  struct Case {
    std::string content;
    std::string line;
    std::string message;
  };
  // Spaces do not separate fields, so "HG2 1 2" is a single field.
  const std::vector<Case> cases{
      {"HG1\t1\t2\nHG2 1 2\n", "2", "found 1"},
      {"HG1\t1\t2\t3\n", "1", "found 4"},
      {"#h\nHG1\t\t2\n", "2", "empty field"},
      {"HG1\t1\t2\nHG2\t1\t2\nHG1\t3\t4\n", "3", "sample HG1 is listed twice (first on line 1)"},
  };
  for (const auto& [content, line, message] : cases) {
    const auto [location, what] = errorOf(content);
    EXPECT_EQ(location, path_ + ":" + line) << content;
    EXPECT_NE(what.find(message), std::string::npos) << what;
  }
}

TEST_F(TypesTableTest, SampleMissingFromTheVcfIsNamed) {
  const auto table = readTypesTable(write("HG1\t1\t2\nHG9\t1\t2\n"));
  // Samples the VCF has beyond the table, such as HG0, are no error.
  EXPECT_NO_THROW(requireSamplesPresent(table, {"HG0", "HG1", "HG9"}, "in.vcf"));
  try {
    requireSamplesPresent(table, {"HG0", "HG1"}, "in.vcf");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(location(error.diagnostic), path_ + ":2");
    EXPECT_STREQ(error.what(), "sample HG9 is not in in.vcf");
  }
}

TEST(TypesTable, MissingFileIsAnError) {
  EXPECT_THROW(readTypesTable("/nonexistent/types.tsv"), Error);
}

}  // namespace
