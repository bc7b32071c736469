// The forward selection for the likelihood typer against its objective
// computed directly: a hand-worked panel, each pick checked against every
// column on random panels, brute-force pairs, the settings, and panels
// built to catch scaling and consensus faults.
#include "select/typing_forward.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/diagnostics.h"

namespace tagsnp {
namespace {

struct Panel {
  std::vector<std::string> rows;
  std::vector<std::int64_t> keys;

  std::vector<std::string_view> views() const { return {rows.begin(), rows.end()}; }
  std::size_t length() const { return rows.empty() ? 0 : rows.front().size(); }
};

double objective(const Panel& panel, const std::vector<int>& tags, double errorRate) {
  const std::vector<std::string_view> views = panel.views();
  return meanLeaveOneOutLogPosterior(views, panel.keys, tags, errorRate);
}

// The default settings with `change` made.
template <class Change>
TypingForwardSettings settingsWhere(Change change) {
  TypingForwardSettings settings;
  change(settings);
  return settings;
}

std::vector<int> choose(const Panel& panel, const TypingForwardSettings& settings) {
  const std::vector<std::string_view> views = panel.views();
  return chooseTagsForTyping(views, panel.keys, settings);
}

// Members of a type are its prototype with some alleles changed or missing;
// some rows are copies of the row before (same type), some types have one
// member, and column 0 is the same everywhere.
Panel randomPanel(std::mt19937& random, std::size_t n, std::size_t length, int types,
                  const std::string& alphabet) {
  std::uniform_int_distribution<std::size_t> allele(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> type(0, types - 1);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::string> prototypes(types, std::string(length, 'A'));
  for (std::string& prototype : prototypes)
    for (std::size_t c = 1; c < length; ++c) prototype[c] = alphabet[allele(random)];
  Panel panel;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && unit(random) < 0.2) {
      panel.rows.push_back(panel.rows.back());
      panel.keys.push_back(panel.keys.back());
      continue;
    }
    const int t = type(random);
    std::string row = prototypes[t];
    for (std::size_t c = 1; c < length; ++c) {
      const double roll = unit(random);
      if (roll < 0.05)
        row[c] = '-';
      else if (roll < 0.25)
        row[c] = alphabet[allele(random)];
    }
    panel.rows.push_back(row);
    panel.keys.push_back(100 + t);
  }
  return panel;
}

bool varies(const Panel& panel, int column) {
  for (const std::string& row : panel.rows)
    if (row[column] != panel.rows.front()[column]) return true;
  return false;
}

// Checks `chosen` step by step against the direct objective: the include
// columns first, then each pick the best open column (within rounding) and
// raising J by more than minGain, and at the end, unless capped, no open
// column raising J by more than minGain.
void expectForwardByDirectObjective(const Panel& panel, const TypingForwardSettings& settings,
                                    const std::vector<int>& chosen) {
  ASSERT_GE(chosen.size(), settings.include.size());
  ASSERT_TRUE(std::equal(settings.include.begin(), settings.include.end(), chosen.begin()));
  if (settings.maxTags > 0) {
    EXPECT_LE(chosen.size(), std::max(settings.maxTags, settings.include.size()));
  }
  std::vector<int> taken(settings.include);
  auto open = [&](int c) {
    return varies(panel, c) && std::find(taken.begin(), taken.end(), c) == taken.end() &&
           std::find(settings.exclude.begin(), settings.exclude.end(), c) == settings.exclude.end();
  };
  for (std::size_t step = taken.size();; ++step) {
    const double current = objective(panel, taken, settings.errorRate);
    double best = -INFINITY;
    for (int c = 0; c < static_cast<int>(panel.length()); ++c) {
      if (!open(c)) continue;
      std::vector<int> with(taken);
      with.push_back(c);
      best = std::max(best, objective(panel, with, settings.errorRate));
    }
    const double tolerance = 1e-9 * std::max(1.0, std::abs(current));
    if (step == chosen.size()) {
      const bool capped = settings.maxTags > 0 && chosen.size() >= settings.maxTags;
      if (!capped) {
        EXPECT_LE(best - current, settings.minGain + tolerance) << "stopped early";
      }
      return;
    }
    const int pick = chosen[step];
    ASSERT_TRUE(open(pick)) << "column " << pick << " at step " << step;
    taken.push_back(pick);
    const double reached = objective(panel, taken, settings.errorRate);
    EXPECT_GE(reached, best - tolerance) << "step " << step << " took column " << pick;
    EXPECT_GT(reached - current, settings.minGain - tolerance) << "step " << step;
  }
}

TEST(TypingForwardObjective, MatchesHandWorkedPanel) {
  // e = 0.1, f = 0.9 agreeing, 0.1 differing, 1 with '-'.
  //   h0 AC t1, h1 AC t1, h2 AG t1, h3 TG t2, h4 T- t2, h5 TC t3 (one member:
  //   never scored, but in every denominator). The CR is ignored.
  const Panel panel{{"AC", "AC", "AG\r", "TG", "T-", "TC"}, {1, 1, 1, 2, 2, 3}};
  struct Case {
    std::vector<int> tags;
    double expected;
  };
  const std::vector<Case> cases{
      // No tags: P = (n_t - 1) / (N - 1) = 2/5 for t1, 1/5 for t2.
      {{}, (3 * std::log(2.0 / 5) + 2 * std::log(1.0 / 5)) / 5},
      // Column 1 (C C G G - C):
      //   h0: same h1 .9 + h2 .1 = 1; others h3 .1 + h4 1 + h5 .9: 1/3; h1 alike.
      //   h2: same .1 + .1 = .2; others .9 + 1 + .1: .2/2.2.
      //   h3: same h4 1; others .1 + .1 + .9 + .1: 1/2.2.  h4: all 1: 1/5.
      {{1}, (2 * std::log(1.0 / 3) + std::log(0.2 / 2.2) + std::log(1 / 2.2) + std::log(0.2)) / 5},
      // Both columns, K = product:
      //   h0: same h1 .81 + h2 .09 = .9; others h3 .01 + h4 .1 + h5 .09: .9/1.1; h1 alike.
      //   h2: same .09 + .09 = .18; others h3 .09 + h4 .1 + h5 .01: .18/.38.
      //   h3: same h4 .9; others .01 + .01 + .09 + h5 .09: .9/1.1.
      //   h4: same h3 .9; others .1 + .1 + .1 + h5 .9: .9/2.1.
      {{0, 1}, (3 * std::log(0.9 / 1.1) + std::log(0.18 / 0.38) + std::log(0.9 / 2.1)) / 5},
      {{1, 0}, (3 * std::log(0.9 / 1.1) + std::log(0.18 / 0.38) + std::log(0.9 / 2.1)) / 5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(objective(panel, c.tags, 0.1), c.expected, 1e-12) << c.tags.size() << " tags";
}

TEST(TypingForwardSelection, EachPickIsTheBestColumnOnRandomPanels) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Panel panel = randomPanel(random, 8 + round % 23, 4 + round % 9, 2 + round % 5,
                                    round % 3 == 0 ? "ACG" : "AG");
    TypingForwardSettings settings;
    settings.errorRate = round % 2 == 0 ? 0.02 : 0.15;
    settings.minGain = round % 4 == 0 ? -INFINITY : 1e-3;  // -inf: until no column is left
    expectForwardByDirectObjective(panel, settings, choose(panel, settings));
  }
}

TEST(TypingForwardSelection, FirstPickIsBestSingleAndPairIsBruteForceBest) {
  auto bestOf = [](const Panel& panel, const std::vector<std::vector<int>>& sets) {
    double best = -INFINITY;
    for (const std::vector<int>& set : sets) best = std::max(best, objective(panel, set, 0.02));
    return best;
  };
  auto check = [&](const Panel& panel, bool pairMustBeOptimal) {
    const int length = static_cast<int>(panel.length());
    std::vector<std::vector<int>> singles, pairs;
    for (int a = 0; a < length; ++a) {
      singles.push_back({a});
      for (int b = a + 1; b < length; ++b) pairs.push_back({a, b});
    }
    const std::vector<int> chosen = choose(panel, settingsWhere([](auto& s) { s.maxTags = 2; }));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_NEAR(objective(panel, {chosen[0]}, 0.02), bestOf(panel, singles), 1e-12);
    const double forward = objective(panel, chosen, 0.02);
    const double bestPair = bestOf(panel, pairs);
    EXPECT_GE(forward, bestOf(panel, singles));
    EXPECT_LE(forward, bestPair + 1e-12);
    if (pairMustBeOptimal) {
      EXPECT_NEAR(forward, bestPair, 1e-12);
    }
  };

  // Columns 0 and 1 spell the type in two bits; the rest are random. Either
  // bit alone halves the panel, no noise column comes close, and once one
  // bit is taken the other is the only column that finishes the job.
  std::mt19937 random(3);
  std::bernoulli_distribution coin(0.5);
  Panel built;
  for (int t = 0; t < 4; ++t)
    for (int member = 0; member < 5; ++member) {
      std::string row{t & 2 ? 'G' : 'A', t & 1 ? 'G' : 'A'};
      for (int c = 2; c < 9; ++c) row += coin(random) ? 'C' : 'T';
      built.rows.push_back(row);
      built.keys.push_back(t);
    }
  check(built, true);
  // The two bits tie as the first pick; the tie goes to the lower column.
  EXPECT_EQ(choose(built, settingsWhere([](auto& s) { s.maxTags = 2; })), (std::vector<int>{0, 1}));

  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    check(randomPanel(random, 24, 9, 4, "AG"), false);
  }
}

TEST(TypingForwardSettings, IncludeExcludeCapsAndThreadsDoWhatTheySay) {
  std::mt19937 random(7);
  const Panel panel = randomPanel(random, 150, 70, 12, "ACG");
  const std::vector<int> plain = choose(panel, {});
  ASSERT_GE(plain.size(), 3u);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), 0), 0) << "column 0 is the same throughout";

  for (std::size_t threads : {3, 0}) {
    EXPECT_EQ(choose(panel, settingsWhere([&](auto& s) { s.threads = threads; })), plain)
        << threads << " threads";
  }
  EXPECT_EQ(choose(panel, settingsWhere([](auto& s) { s.maxTags = 2; })),
            std::vector<int>(plain.begin(), plain.begin() + 2));
  EXPECT_TRUE(choose(panel, settingsWhere([](auto& s) { s.minGain = 1e9; })).empty());

  // Included columns come first in their order, the unvarying column too,
  // and count against the cap; the rest follows greedily.
  const TypingForwardSettings include = settingsWhere([&](auto& s) {
    s.maxTags = 4;
    s.include = {plain[2], 0};
    s.threads = 3;
  });
  const std::vector<int> withInclude = choose(panel, include);
  EXPECT_EQ(withInclude.size(), 4u);
  expectForwardByDirectObjective(panel, include, withInclude);
  EXPECT_EQ(choose(panel, settingsWhere([](auto& s) {
                     s.maxTags = 1;
                     s.include = {5, 3};
                   })),
            (std::vector<int>{5, 3}));

  const TypingForwardSettings exclude = settingsWhere([&](auto& s) {
    s.maxTags = 3;
    s.exclude = {plain[0], plain[1]};
  });
  const std::vector<int> withExclude = choose(panel, exclude);
  for (int c : exclude.exclude) EXPECT_EQ(std::count(withExclude.begin(), withExclude.end(), c), 0);
  expectForwardByDirectObjective(panel, exclude, withExclude);
}

TEST(TypingForwardSettings, BadInputThrowsError) {
  const Panel panel{{"AC", "AG", "TG"}, {1, 1, 2}};
  const std::vector<std::string_view> views = panel.views();
  const std::vector<std::string_view> ragged{"AC", "A", "TG"};
  const std::vector<std::int64_t> twoKeys{1, 1};
  auto run = [&](auto change) { chooseTagsForTyping(views, panel.keys, settingsWhere(change)); };
  const std::vector<std::pair<const char*, std::function<void()>>> cases{
      {"ragged", [&] { chooseTagsForTyping(ragged, panel.keys, {}); }},
      {"keys", [&] { chooseTagsForTyping(views, twoKeys, {}); }},
      {"include range", [&] { run([](auto& s) { s.include = {2}; }); }},
      {"exclude range", [&] { run([](auto& s) { s.exclude = {-1}; }); }},
      {"both", [&] { run([](auto& s) { s.include = s.exclude = {1}; }); }},
      {"twice", [&] { run([](auto& s) {
                        s.include = {1, 1};
                      }); }},
      {"rate 0", [&] { run([](auto& s) { s.errorRate = 0; }); }},
      {"rate 1", [&] { run([](auto& s) { s.errorRate = 1; }); }},
      {"tag range",
       [&] {
         objective(panel, {0, 2}, 0.02);
       }},
      {"direct rate", [&] { objective(panel, {0}, -0.5); }},
  };
  for (const auto& [name, call] : cases) EXPECT_THROW(call(), Error) << name;
}

// A consensus of type 1 masks column 0 (one member differs), yet the
// frequencies there still tell type 1 (19 A of 20) from type 2 (all G);
// column 1 is spread evenly over both types.
TEST(TypingForwardSelection, StrayMemberDoesNotHideAFrequencyDifference) {
  Panel panel;
  for (int i = 0; i < 20; ++i) {
    panel.rows.push_back(std::string{i == 7 ? 'G' : 'A', i % 2 ? 'C' : 'T'});
    panel.keys.push_back(1);
  }
  panel.rows.insert(panel.rows.end(), {"GC", "GT"});
  panel.keys.insert(panel.keys.end(), {2, 2});
  const std::vector<int> chosen = choose(panel, {});
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(chosen.front(), 0);
  expectForwardByDirectObjective(panel, {}, chosen);
}

// Two members of a type differ at all 250 included columns while another
// type's member agrees with one of them: their posteriors are about e^250,
// far below the smallest double, and the picks must still follow J. The
// open columns tell type 1, then type 3, apart, or are random; all of them
// are taken, in the order of J.
TEST(TypingForwardSelection, FarApartMembersKeepTheirPosteriorsFinite) {
  std::mt19937 random(19);
  std::bernoulli_distribution coin(0.5);
  constexpr int kIncluded = 250;
  std::string a, b;
  for (int k = 0; k < kIncluded; ++k) {
    a += coin(random) ? 'A' : 'G';
    b += a.back() == 'A' ? 'G' : 'A';
  }
  Panel panel{{a, b, a, b}, {1, 1, 2, 3}};
  panel.rows.push_back(a);
  panel.keys.push_back(3);
  for (const char* column : {"CCTTT", "TTTCC"})
    for (std::size_t i = 0; i < panel.rows.size(); ++i) panel.rows[i] += column[i];
  for (std::string& row : panel.rows)
    for (int k = 0; k < 4; ++k) row += coin(random) ? 'C' : 'T';
  TypingForwardSettings settings;
  settings.errorRate = 1e-3;
  settings.minGain = -INFINITY;
  for (int k = 0; k < kIncluded; ++k) settings.include.push_back(k);
  ASSERT_TRUE(std::isfinite(objective(panel, settings.include, settings.errorRate)));
  const std::vector<int> chosen = choose(panel, settings);
  EXPECT_GT(chosen.size(), settings.include.size());
  expectForwardByDirectObjective(panel, settings, chosen);
}

TEST(TypingForwardSelection, RefusesAKernelBeyondTwoGiB) {
  // 17000 distinct haplotypes in two types: 17000^2 doubles, about 2.2 GiB.
  Panel panel;
  for (int i = 0; i < 17000; ++i) {
    std::string row(15, 'A');
    for (int k = 0; k < 15; ++k)
      if (i >> k & 1) row[k] = 'G';
    panel.rows.push_back(row);
    panel.keys.push_back(i % 2);
  }
  try {
    choose(panel, {});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("MiB"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tagsnp
