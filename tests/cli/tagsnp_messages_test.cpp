// End-to-end: what tagsnp prints beside its report for options that change
// no tag (threads, -q, -v) and where its notices go, a table of cases
// checked as the options table is (tagsnp_options_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/redundant_panel.h"
#include "cli/tagsnp_option_case.h"
#include "cli/tagsnp_run.h"

namespace {

using namespace cli_test;

// An input that cannot be opened while standard output carries an output:
// "File could not be opened" goes to standard error, so that it does not
// pass for the output's first line.
std::vector<OptionCase> unopenedWithStandardOutputCases() {
  std::vector<OptionCase> cases;
  const std::vector<std::vector<std::string>> outputs = {
      {"-o", "-"},      {"-o", "/dev/stdout"},
      {"--list", "-"},  {"--bed", "-"},
      {"--tags", "-"},  {"--html", "-"},
      {"--pairs", "-"}, {"--diplotype-pairs", "/dev/stdout"}};
  for (const auto& output : outputs) {
    std::string name = "unopened_list_with_" + output[0].substr(output[0].find_first_not_of('-')) +
                       (output[1] == "-" ? "_dash" : "_dev_stdout");
    std::replace(name.begin(), name.end(), '-', '_');
    std::vector<std::string> args = {"--method", "greedy", "--include", "absent.txt"};
    args.insert(args.end(), output.begin(), output.end());
    cases.push_back({name,
                     args,
                     {},
                     1,
                     std::nullopt,
                     "File could not be opened\ntagsnp: error: absent.txt: cannot read the SNP "
                     "name list",
                     ""});
  }
  return cases;
}

std::vector<OptionCase> messageCases() {
  std::vector<OptionCase> cases = unopenedWithStandardOutputCases();
  std::vector<OptionCase> more = {
      // --threads: any count gives the report of one thread.
      {"threads_one", {"--threads", "1"}, {}, 0, reportOf({"c1", "c2", "c4", "c3", "c5"}), "", ""},
      {"threads_many",
       {"--threads", "64"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "",
       ""},
      {"threads_not_a_number",
       {"--threads", "x"},
       {},
       2,
       std::nullopt,
       "--threads: 'x' is not a number",
       ""},
      {"threads_above_range",
       {"--threads", "4097"},
       {},
       2,
       std::nullopt,
       "--threads: '4097' is out of range (0 to 4096)",
       ""},
      {"min_agreement_not_a_number",
       {"--min-agreement", "90%"},
       {},
       2,
       std::nullopt,
       "--min-agreement: '90%' is not a number",
       ""},
      // Warnings: -q silences them; -v names the pairs no SNP tells apart.
      {"quiet_silences_warnings",
       {"-q"},
       {{"people.txt", "1\tAC\n1\tAC\n2\tAG\n02\tAG\n"}},
       0,
       reportOf({"c1"}),
       "",
       ""},
      {"verbose_names_a_pair_no_snp_tells_apart",
       {"-v"},
       {{"people.txt", "1\tA-\n1\tA-\n2\tAC\n2\tGC\n"}},
       0,
       reportOf({"c0"}),
       "tagsnp: 1 pair of kept types cannot be told apart by any SNP: 1/2\n",
       ""},
      {"verbose_names_ten_pairs_and_counts_all",
       {"-v"},
       {{"people.txt",
         [] {
           std::string people;
           for (int type = 1; type <= 12; ++type)
             people += std::to_string(type) + "\tAA\n" + std::to_string(type) + "\tAA\n";
           return people;
         }()}},
       0,
       reportOf({"c0"}),
       "tagsnp: 66 pairs of kept types cannot be told apart by any SNP: 1/2, 1/3, 1/4, 1/5, 1/6, "
       "1/7, 1/8, 1/9, 1/10, 1/11, ... (--pairs lists them all)\n",
       ""},
      // -q silences the summary line the tables print too; with -v it is a
      // contradiction.
      {"quiet_silences_the_pairs_summary",
       {"-q", "--pairs", "p.tsv"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "",
       ""},
      {"quiet_silences_the_diplotype_pairs_summary",
       {"-q", "--method", "greedy", "--diplotype-pairs", "d.tsv"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      {"quiet_silences_the_diploid_pairs_summary",
       {"-q", "--method", "greedy", "--diploid", "--pairs", "p.tsv"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      {"pairs_summary_without_quiet",
       {"--pairs", "p.tsv"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "tagsnp: 3 types kept, 3 pairs to tell apart, 3 separable, 3 separated by 5 tag SNPs\n",
       ""},
      {"quiet_and_verbose_conflict",
       {"-q", "-v"},
       {},
       2,
       std::nullopt,
       "tagsnp: error: --verbose excludes --quiet",
       ""},
      // Without an output on standard output the line stays there.
      {"unopened_list_with_outputs_to_files",
       {"--method", "greedy", "--include", "absent.txt", "--list", "l.txt", "-o", "r.out"},
       {},
       1,
       std::nullopt,
       "tagsnp: error: absent.txt: cannot read the SNP name list",
       "File could not be opened\n"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

class Messages : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Messages, StatusAndReport) { checkOptionCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Messages, ::testing::ValuesIn(messageCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
