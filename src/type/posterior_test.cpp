#include "type/posterior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "type/panel_model.h"
#include "type/posterior_scoring.h"

namespace tagsnp::type {
namespace {

// Rows whose text lives as long as the builder.
class Rows {
 public:
  Rows& add(std::int64_t key, std::string haplotype, int copies = 1) {
    for (int i = 0; i < copies; ++i) {
      labels_.push_back(std::to_string(key));
      haplotypes_.push_back(haplotype);
      PersonRecord row;
      row.typeKey = key;
      row.typeLabel = labels_.back();
      row.haplotype = haplotypes_.back();
      row.line = rows_.size() + 1;
      rows_.push_back(row);
    }
    return *this;
  }
  const PeopleTable& rows() const { return rows_; }

 private:
  std::deque<std::string> labels_;
  std::deque<std::string> haplotypes_;
  PeopleTable rows_;
};

// The call as "LABEL:POSTERIOR" rounded to 1e-6, best first.
std::vector<std::string> shown(const PosteriorModel& model, const PosteriorCall& call) {
  std::vector<std::string> texts;
  for (const RankedType& ranked : call.ranked) {
    char posterior[32];
    std::snprintf(posterior, sizeof posterior, "%.6f", ranked.posterior);
    texts.push_back(rankedText(model, ranked) + ":" + posterior);
  }
  return texts;
}

// Types 1: AA x2; 2: AC, CC; 3: CC. e = 0.1, both tags.
PeopleTable threeTypes(Rows& rows) {
  return rows.add(1, "AA", 2).add(2, "AC").add(2, "CC").add(3, "CC").rows();
}

TEST(PosteriorModel, HaplotypePosteriorsByHand) {
  Rows rows;
  const PosteriorModel model = posteriorModelOf(threeTypes(rows), std::vector<int>{0, 1}, 0.1);
  EXPECT_EQ(model.patterns, (std::vector<std::string>{"AA", "AC", "CC", "CC"}));
  // n_t P(AC | t): 1: 2 (.9)(.1) = .18; 2: (.9)(.9) + (.1)(.9) = .90;
  // 3: .09; of 1.17: .153846, .769231, .076923.
  const PosteriorCall call = posteriorHaplotype(model, "AC");
  EXPECT_EQ(shown(model, call),
            (std::vector<std::string>{"2:0.769231", "1:0.153846", "3:0.076923"}));
  EXPECT_NEAR(call.logLikelihood, std::log(1.17 / 5), 1e-12);
  EXPECT_FALSE(call.novel);
  // A tag not called contributes 1: at the second tag alone, A fits type 1
  // (2 x .9) against types 2 (.1 + .1) and 3 (.1): 1.8 / 2.1.
  EXPECT_EQ(shown(model, posteriorHaplotype(model, "-A")),
            (std::vector<std::string>{"1:0.857143", "2:0.095238", "3:0.047619"}));
}

TEST(PosteriorModel, DiploidPosteriorsByHand) {
  Rows rows;
  const PosteriorModel model = posteriorModelOf(threeTypes(rows), std::vector<int>{0, 1}, 0.1);
  // Genotype A/C at both tags. Per tag and pattern alleles (x, y): AA .18,
  // AC .82, CC .18 (both orders of the heterozygote summed). Pattern pairs,
  // weighted c_p c_q, doubled for p != q: {1,1} 4(.0324); {1,2} 4(.1476) +
  // 4(.6724) = 3.28; {1,3} 4(.6724) = 2.6896; {2,2} .0324 + 2(.1476) +
  // .0324 = .36; {2,3} 2(.1476) + 2(.0324) = .36; {3,3} .0324. Of 6.8516.
  const std::vector<Genotype> heterozygous = {{'A', 'C'}, {'C', 'A'}};
  const PosteriorCall call = posteriorDiploid(model, heterozygous);
  ASSERT_EQ(call.ranked.size(), kRankedKept);
  EXPECT_EQ(shown(model, call)[0], "1/2:0.478720");
  EXPECT_EQ(shown(model, call)[1], "1/3:0.392551");
  EXPECT_NEAR(call.ranked[2].posterior, 0.36 / 6.8516, 1e-9);
  EXPECT_NEAR(call.logLikelihood, std::log(6.8516 / 25), 1e-12);
  // The batch gives the same calls, on any number of threads, with
  // repeated genotypes scored once; a tag not called at all is not used.
  const std::vector<std::vector<Genotype>> samples = {
      heterozygous, {{'C', 'C'}, {'-', '-'}}, heterozygous, {{'C', 'C'}, {'C', '-'}}};
  for (std::size_t threads : {1u, 3u}) {
    const std::vector<PosteriorCall> calls = posteriorDiploids(model, samples, threads);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(shown(model, calls[0]), shown(model, call));
    EXPECT_EQ(shown(model, calls[2]), shown(model, call));
    EXPECT_EQ(shown(model, calls[1]), shown(model, calls[3]));
    EXPECT_EQ(shown(model, calls[1]), shown(model, posteriorDiploid(model, samples[1])));
  }
}

TEST(PosteriorModel, WithNoTagsThePosteriorsAreTheFrequencies) {
  Rows rows;
  const PosteriorModel model = posteriorModelOf(threeTypes(rows), std::vector<int>{}, 0.1);
  EXPECT_EQ(shown(model, posteriorHaplotype(model, "")),
            (std::vector<std::string>{"1:0.400000", "2:0.400000", "3:0.200000"}));
  // Random mating: {1,2} 2(.4)(.4); {1,1}, {2,2}, {1,3}, {2,3} .16 each.
  const PosteriorCall person = posteriorDiploid(model, std::vector<Genotype>{});
  EXPECT_EQ(shown(model, person)[0], "1/2:0.320000");
  EXPECT_NEAR(person.ranked[1].posterior, 0.16, 1e-12);
}

// Type 1 has 20 members; one stray member at each of the three columns
// carries type 11's allele G. Unanimous consensus masks type 1 at all
// three, so the consensus typer cannot tell a type-11 haplotype from type 1;
// the frequencies can.
TEST(PosteriorModel, AStrayMemberDoesNotHideTheLargeTypeFromItsSubtype) {
  Rows rows;
  rows.add(1, "AAA", 17).add(1, "GAA").add(1, "AGA").add(1, "AAG").add(11, "GGG", 2);
  const std::vector<int> tags = {0, 1, 2};
  const std::string text = [&] {
    std::string people;
    for (const PersonRecord& row : rows.rows())
      people += std::string(row.typeLabel) + "\t" + std::string(row.haplotype) + "\n";
    return people;
  }();
  const InputFile people{"people.txt", std::vector<char>(text.begin(), text.end()), {}};
  const InputFile names{"names.txt", {'a', '\n', 'b', '\n', 'c', '\n'}, {}};
  RunTables tables;
  runTypeStages(people, names, 1.0, tables);
  const TypeModel consensus = modelAt(tables, tags);
  EXPECT_EQ(typeHaplotype(consensus, "GGG", 0).status(), CallStatus::kAmbiguous);

  const PosteriorModel model = posteriorModelOf(rows.rows(), tags, kDefaultErrorRate);
  const PosteriorCall subtype = posteriorHaplotype(model, "GGG");
  const PosteriorCall large = posteriorHaplotype(model, "AAA");
  EXPECT_EQ(rankedText(model, subtype.ranked[0]), "11");
  EXPECT_GE(subtype.ranked[0].posterior, 0.95);
  EXPECT_EQ(rankedText(model, large.ranked[0]), "1");
  EXPECT_GE(large.ranked[0].posterior, 0.95);
  EXPECT_EQ(subtype.status(kDefaultMinPosterior), PosteriorStatus::kCalled);
  // And a person carrying one of each.
  const PosteriorCall person =
      posteriorDiploid(model, std::vector<Genotype>{{'A', 'G'}, {'G', 'A'}, {'A', 'G'}});
  EXPECT_EQ(rankedText(model, person.ranked[0]), "1/11");
  EXPECT_GE(person.ranked[0].posterior, 0.95);
}

TEST(PosteriorModel, AHaplotypeUnlikeEveryTypeIsNovel) {
  Rows rows;
  rows.add(1, "AAAAAA", 3).add(2, "CCCCCC", 3).add(3, "AAACCC");
  const PosteriorModel model =
      posteriorModelOf(rows.rows(), std::vector<int>{0, 1, 2, 3, 4, 5}, kDefaultErrorRate);
  // The lowest leave-one-out likelihood is type 3's lone member's, three
  // mismatches from the six others. CACACA is three from those six and
  // four from AAACCC: less likely than anything the panel holds.
  EXPECT_FALSE(posteriorHaplotype(model, "AAAAAA").novel);
  EXPECT_FALSE(posteriorHaplotype(model, "AAACCC").novel);
  const PosteriorCall novel = posteriorHaplotype(model, "CACACA");
  EXPECT_TRUE(novel.novel);
  EXPECT_EQ(novel.status(0), PosteriorStatus::kNovel);
  EXPECT_EQ(posteriorHaplotype(model, "AAAAAC").status(kDefaultMinPosterior),
            PosteriorStatus::kCalled);
  // A person with two panel haplotypes is not novel; one with a novel
  // haplotype is.
  const auto genotypeOf = [](const std::string& x, const std::string& y) {
    std::vector<Genotype> genotypes;
    for (std::size_t k = 0; k < x.size(); ++k) genotypes.push_back({x[k], y[k]});
    return genotypes;
  };
  EXPECT_FALSE(posteriorDiploid(model, genotypeOf("AAAAAA", "CCCCCC")).novel);
  EXPECT_TRUE(posteriorDiploid(model, genotypeOf("CACACA", "CACACA")).novel);
}

// A panel of many patterns: `types` founders over `tags` columns, members
// with an allele changed or not called now and then.
void manyPatterns(Rows& rows, std::uint64_t seed, int types, std::size_t tags, int members) {
  std::uint64_t state = seed;
  const auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  };
  const std::string alleles = "ACGT";
  for (int t = 1; t <= types; ++t) {
    std::string founder;
    for (std::size_t k = 0; k < tags; ++k) founder += alleles[next(2 + k % 3)];
    for (int m = 0; m < members; ++m) {
      std::string member = founder;
      for (char& allele : member) {
        const auto roll = next(100);
        if (roll < 6) allele = alleles[next(4)];
        if (roll == 99) allele = '-';
      }
      rows.add(t, member);
    }
  }
}

// Skipping pattern pairs that cannot matter leaves every call as the
// exhaustive scoring makes it, to the bit: for people made of two panel
// haplotypes, of random alleles and with tags not called, keeping the best
// one or four candidates.
TEST(PosteriorModel, SkippingPatternPairsLeavesTheCallsExact) {
  for (const double errorRate : {0.02, 0.2}) {
    Rows rows;
    manyPatterns(rows, 7, 14, 9, 30);
    std::vector<int> tags(9);
    for (int k = 0; k < 9; ++k) tags[static_cast<std::size_t>(k)] = k;
    const PosteriorModel model = posteriorModelOf(rows.rows(), tags, errorRate);
    ASSERT_GE(model.patterns.size(), 100u);
    const scoring::PatternCodes coded = scoring::codePatterns(model);
    std::uint64_t state = 11;
    const auto next = [&](std::uint64_t bound) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return (state >> 33) % bound;
    };
    std::size_t skipping = 0;
    for (const std::size_t ranked : {std::size_t{1}, kRankedKept}) {
      scoring::DiploidScorer scorer(model, coded, ranked);
      scoring::DiploidScorer everyPair(model, coded, ranked);
      for (int person = 0; person < 300; ++person) {
        const std::string& x = model.patterns[next(model.patterns.size())];
        const std::string& y = model.patterns[next(model.patterns.size())];
        std::vector<Genotype> genotypes;
        for (std::size_t k = 0; k < tags.size(); ++k) {
          const auto kind = next(10);
          if (kind == 0) genotypes.push_back({});
          else if (kind == 1) genotypes.push_back({"ACGT"[next(4)], "ACGT"[next(4)]});
          else genotypes.push_back({x[k] == '-' ? 'A' : x[k], y[k] == '-' ? 'C' : y[k]});
        }
        const PosteriorCall fast = scorer.score(genotypes);
        skipping += scorer.pairsScored() < model.patterns.size() * (model.patterns.size() + 1) / 2;
        const PosteriorCall exact = everyPair.scoreEveryPair(genotypes);
        ASSERT_EQ(fast.ranked.size(), exact.ranked.size());
        for (std::size_t i = 0; i < fast.ranked.size(); ++i) {
          EXPECT_EQ(fast.ranked[i].first, exact.ranked[i].first) << person;
          EXPECT_EQ(fast.ranked[i].second, exact.ranked[i].second) << person;
          EXPECT_EQ(fast.ranked[i].posterior, exact.ranked[i].posterior) << person;
        }
        EXPECT_EQ(fast.logLikelihood, exact.logLikelihood) << person;
        EXPECT_EQ(fast.novel, exact.novel) << person;
      }
    }
    if (errorRate == 0.02) {
      EXPECT_GT(skipping, 40u);  // the skipping is exercised
    }
  }
}

// The calls do not depend on the number of threads, and the one-candidate
// calls are the best of the full ones.
TEST(PosteriorModel, DiploidCallsAreTheSameOnAnyNumberOfThreads) {
  Rows rows;
  manyPatterns(rows, 5, 10, 8, 25);
  const std::vector<int> tags = {0, 1, 2, 3, 4, 5, 6, 7};
  const PosteriorModel model = posteriorModelOf(rows.rows(), tags, kDefaultErrorRate, 3);
  EXPECT_EQ(model.novelLogLikelihood,
            posteriorModelOf(rows.rows(), tags, kDefaultErrorRate, 1).novelLogLikelihood);
  std::vector<std::vector<Genotype>> people;
  for (std::size_t i = 0; i + 1 < rows.rows().size(); i += 3) {
    std::vector<Genotype> genotypes;
    for (int tag : tags) {
      const auto k = static_cast<std::size_t>(tag);
      const char x = rows.rows()[i].haplotype[k];
      const char y = rows.rows()[i + 1].haplotype[k];
      genotypes.push_back(x == '-' || y == '-' ? Genotype{} : Genotype{x, y});
    }
    people.push_back(genotypes);
  }
  const std::vector<PosteriorCall> one = posteriorDiploids(model, people, 1);
  for (const std::size_t threads : {2, 5}) {
    const std::vector<PosteriorCall> many = posteriorDiploids(model, people, threads);
    const std::vector<PosteriorCall> best = posteriorDiploids(model, people, threads, 1);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t p = 0; p < one.size(); ++p) {
      EXPECT_EQ(shown(model, many[p]), shown(model, one[p])) << p;
      EXPECT_EQ(many[p].logLikelihood, one[p].logLikelihood) << p;
      ASSERT_EQ(best[p].ranked.size(), 1u);
      EXPECT_EQ(shown(model, best[p])[0], shown(model, one[p])[0]) << p;
    }
  }
}

TEST(PosteriorModel, LegendLabelsReplaceNumbersButNotSeparators) {
  std::vector<std::string> labels = {"1", "2", "3", "9"};
  useLegendLabels(labels, std::vector<std::int64_t>{1, 2, 3, 9},
                  std::vector<std::string>{"A*02:01", "A*24:02", "B,1"});
  EXPECT_EQ(labels, (std::vector<std::string>{"A*02:01", "A*24:02", "3", "9"}));
}

}  // namespace
}  // namespace tagsnp::type
