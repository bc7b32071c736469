#include "panel/variant_match.h"

#include <gtest/gtest.h>

namespace tagsnp::panel {
namespace {

struct Record {
  std::string chrom;
  std::int64_t position;
  std::string id;
  std::vector<std::string> alleles;
};

// The tags each record of `records` is, in file order.
std::vector<std::vector<std::size_t>> matchAll(VariantMatcher& matcher,
                                               const std::vector<Record>& records) {
  std::vector<std::vector<std::size_t>> found;
  for (const Record& r : records) found.push_back(matcher.next(r.chrom, r.position, r.id, r.alleles));
  return found;
}

TEST(PositionalNames, ParseFromTheRightAndReadTheCopySuffix) {
  struct Case {
    std::string name;
    bool site;
    std::string chrom;
    std::int64_t position;
    std::string ref, alt;
    std::size_t copy;
  };
  const std::vector<Case> cases = {
      {"1:200:C:T", true, "1", 200, "C", "T", 0},
      {"20:1000226:G:GA,T", true, "20", 1000226, "G", "GA,T", 0},
      {"1:200:C:T_3", true, "1", 200, "C", "T", 2},
      {"HLA-A*01:01:01:01:5:A:G", true, "HLA-A*01:01:01:01", 5, "A", "G", 0},
      {"20:1000226:G:.", true, "20", 1000226, "G", ".", 0},
      {"rs2", false, "", 0, "", "", 0},
      {"rs_2", false, "", 0, "", "", 0},
      {"1:x:C:T", false, "", 0, "", "", 0},
      {"1:0:C:T", false, "", 0, "", "", 0},
      {":200:C:T", false, "", 0, "", "", 0},
      {"1:200::T", false, "", 0, "", "", 0},
      {"200:C:T", false, "", 0, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto site = siteOfPositionalName(c.name);
    ASSERT_EQ(site.has_value(), c.site);
    if (!site) continue;
    EXPECT_EQ(site->chrom, c.chrom);
    EXPECT_EQ(site->position, c.position);
    EXPECT_EQ(site->ref, c.ref);
    EXPECT_EQ(site->alt, c.alt);
    EXPECT_EQ(site->copy, c.copy);
  }
}

// The split multi-allelic site: two records with one ID, which the panel
// names by place. Whatever the IDs became, each record is its own tag; a
// merged record with both ALTs would be both.
TEST(VariantMatcher, FindsPositionallyNamedTagsWhateverTheirIds) {
  const std::vector<std::string> tags = {"1:200:C:T", "1:200:C:G", "rs1"};
  for (const std::string id : {"rs2", ".", "1:200:C:T"}) {
    SCOPED_TRACE(id);
    VariantMatcher matcher(tags);
    const auto found = matchAll(matcher, {{"1", 100, "rs1", {"A", "G"}},
                                          {"1", 200, id, {"C", "T"}},
                                          {"1", 200, id, {"c", "g"}},
                                          {"1", 300, "rs3", {"C", "T"}}});
    EXPECT_EQ(found, (std::vector<std::vector<std::size_t>>{{2}, {0}, {1}, {}}));
  }
  VariantMatcher matcher(tags);
  EXPECT_EQ(matcher.ruleOf(0), MatchRule::kPositionalName);
  EXPECT_EQ(matcher.ruleOf(2), MatchRule::kId);
  EXPECT_EQ(matcher.allelesOf(1), (std::vector<std::string>{"C", "G"}));
  EXPECT_TRUE(matcher.allelesOf(2).empty());
}

TEST(VariantMatcher, SitesFromTheTableOverrideNamesAndIds) {
  // rs9 is a tag's name, but the table places it at 1:200 C>T,G; a record
  // with ID rs9 elsewhere is not it, and ALT order does not matter.
  std::vector<VariantSite> sites = {{"1", 200, "C", "T,G"}, {"1", 300, "A", "C"},
                                    {"1", 300, "A", "C"}};
  numberCopies(sites);
  EXPECT_EQ(sites[2].copy, 1u);
  EXPECT_EQ(sites[1].copies, 2u);
  const std::vector<std::string> tags = {"rs9", "1:300:A:C", "1:300:A:C_2"};
  VariantMatcher matcher(tags, sites);
  // A record sharing no ALT with the tag is not it; one with others too is.
  const auto found = matchAll(matcher, {{"1", 150, "rs9", {"C", "T"}},
                                        {"1", 200, "rs9", {"C", "A"}},
                                        {"1", 200, ".", {"C", "G", "A", "T"}},
                                        {"1", 300, "x", {"A", "C"}},
                                        {"1", 300, "y", {"A", "C"}},
                                        {"2", 300, "1:300:A:C", {"A", "C"}}});
  EXPECT_EQ(found, (std::vector<std::vector<std::size_t>>{{}, {}, {0}, {1}, {2}, {}}));
  EXPECT_EQ(matcher.ruleOf(1), MatchRule::kSite);
}

// A site of one column matches every record there, so that the caller
// sees a repeated record as a tag named twice.
TEST(VariantMatcher, RepeatsOfASingleColumnSiteAllMatch) {
  std::vector<VariantSite> sites = {{"1", 200, "C", "T"}};
  numberCopies(sites);
  VariantMatcher matcher(std::vector<std::string>{"rs2"}, sites);
  const auto found =
      matchAll(matcher, {{"1", 200, "rs2", {"C", "T"}}, {"1", 200, "rs2", {"C", "T"}}});
  EXPECT_EQ(found, (std::vector<std::vector<std::size_t>>{{0}, {0}}));
}

}  // namespace
}  // namespace tagsnp::panel
