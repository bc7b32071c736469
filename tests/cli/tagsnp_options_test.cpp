// End-to-end: the options of the built tagsnp (methods, lists, outputs),
// a table of cases, each checked by status, output and whole report.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "cli/redundant_panel.h"
#include "cli/tagsnp_run.h"

namespace {

using namespace cli_test;

// Type 1: nine members AACAAA and one stray AAGAAA; type 2: two AAGAAA.
const std::string kStrayPeople = [] {
  std::string people;
  // Nine of ten members agree at c2, a share of exactly 0.9. The --min-agreement cases below sit
  // around it: 0.85 and 0.9 accept the consensus C, 0.95 does not.
  for (int i = 0; i < 9; ++i) people += "1\tAACAAA\n";
  // The stray row equals the rows of type 2, so c2 is the one column where any two rows differ.
  // Excluding it leaves nothing to choose, which is why that typing case expects a report with no
  // tags.
  return people + "1\tAAGAAA\n2\tAAGAAA\n2\tAAGAAA\n";
}();

// The tables fill this in by position. errHas and out are both strings, so swapping them compiles
// and shows only as a failing case; a field added in the middle would shift the values of the
// rows.
struct OptionCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores, or GoogleTest stops at registration.
  std::string name;
  std::vector<std::string> args;  // before the two input paths
  // Written after the default panel, so an entry named people.txt replaces the redundant panel for
  // that case.
  std::vector<std::pair<std::string, std::string>> files;
  // 0 for a finished run, 1 for one that fails on its input, 2 for a command line that is refused.
  int status;
  // nullopt means that no report may be written: the old one must still be there. That differs
  // from reportOf({}), which demands a new report naming no SNP.
  std::optional<std::string> report;
  // A part of standard error. Empty is stricter, not looser: nothing at all may be printed there.
  std::string errHas;
  std::string out;  // standard output
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// An input that cannot be opened while standard output carries an output:
// "File could not be opened" goes to standard error, so that it does not
// pass for the output's first line.
std::vector<OptionCase> unopenedWithStandardOutputCases() {
  std::vector<OptionCase> cases;
  // Each entry is an option and its value. Standard output is reached both as "-" and as
  // /dev/stdout, and the two must be treated alike.
  const std::vector<std::vector<std::string>> outputs = {
      {"-o", "-"},      {"-o", "/dev/stdout"},
      {"--list", "-"},  {"--bed", "-"},
      {"--tags", "-"},  {"--html", "-"},
      {"--pairs", "-"}, {"--diplotype-pairs", "/dev/stdout"}};
  for (const auto& output : outputs) {
    // Leading hyphens are cut, so -o gives o and --diplotype-pairs gives diplotype-pairs. The
    // ending keeps the two -o cases apart: unopened_list_with_o_dash and
    // unopened_list_with_o_dev_stdout.
    std::string name = "unopened_list_with_" + output[0].substr(output[0].find_first_not_of('-')) +
                       (output[1] == "-" ? "_dash" : "_dev_stdout");
    // The hyphen inside diplotype-pairs is still there and is not allowed in a test name.
    std::replace(name.begin(), name.end(), '-', '_');
    std::vector<std::string> args = {"--method", "greedy", "--include", "absent.txt"};
    args.insert(args.end(), output.begin(), output.end());
    // The expected text runs across the line break, so it also fixes the order: the plain line
    // first, then the error. The empty last field demands that not even a table's header reaches
    // standard output.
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

// Range rows test a limit from both sides: --threads takes 64 and refuses -1 and 4097,
// --min-agreement takes 1 and refuses 1.01 and 0.5. A share above one half can be held by one
// allele only, whereas at 0.5 two alleles could tie and leave no single consensus.
std::vector<OptionCase> optionCases() {
  // These expect the plain "File could not be opened" line on standard error. The missing-list
  // rows further down are their counterpart: with the outputs going to files, the same line is
  // expected on standard output.
  std::vector<OptionCase> cases = unopenedWithStandardOutputCases();
  // The first rows share one panel of three types. The prefix cover names five SNPs where greedy
  // and minimal need only c1 and c5. Excluding c5 leaves one pair that no allowed SNP separates,
  // so that pair has c5 alone; --min-separation 2 therefore adds c2 for the other pairs and
  // accepts a single SNP for that one, without a warning. The exclude list holds a blank line and
  // a CR LF ending, and neither may spoil the name c5; in.txt:2 shows that errors give the line's
  // number in the file.
  std::vector<OptionCase> more = {
      {"prefix_by_default", {}, {}, 0, reportOf({"c1", "c2", "c4", "c3", "c5"}), "", ""},
      {"method_prefix",
       {"--method", "prefix"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "",
       ""},
      {"method_greedy", {"--method", "greedy"}, {}, 0, reportOf({"c1", "c5"}), "", ""},
      {"method_minimal", {"--method=minimal"}, {}, 0, reportOf({"c1", "c5"}), "", ""},
      {"greedy_two_apart",
       {"--method", "greedy", "--min-separation", "2"},
       {},
       0,
       reportOf({"c1", "c2", "c5"}),
       "",
       ""},
      {"minimal_two_apart",
       {"--method", "minimal", "--min-separation", "2"},
       {},
       0,
       reportOf({"c1", "c2", "c5"}),
       "",
       ""},
      {"include_first",
       {"--method", "greedy", "--include", "in.txt"},
       {{"in.txt", "c3\n"}},
       0,
       reportOf({"c3", "c1", "c5"}),
       "",
       ""},
      {"exclude_leaves_pair_unseparable",
       {"--method", "greedy", "--exclude", "out.txt"},
       {{"out.txt", "\nc5\r\n"}},
       0,
       reportOf({"c1"}),
       "tagsnp: warning: 1 pairs of types can be told apart only by excluded SNPs",
       ""},
      {"unknown_name",
       {"--method", "minimal", "--include", "in.txt"},
       {{"in.txt", "c1\nzz\n"}},
       1,
       std::nullopt,
       "tagsnp: error: in.txt:2: SNP name 'zz' is not the name of any SNP column",
       ""},
      {"included_and_excluded",
       {"--method", "greedy", "--include", "a.txt", "--exclude", "a.txt"},
       {{"a.txt", "c2\n"}},
       1,
       std::nullopt,
       "'c2' is both included and excluded",
       ""},
      {"separation_needs_a_method",
       {"--min-separation", "2"},
       {},
       2,
       std::nullopt,
       "--min-separation: needs --method greedy or --method minimal",
       ""},
      {"bad_method", {"--method", "best"}, {}, 2, std::nullopt, "Usage: tagsnp", ""},
      // The typing method sees what the consensus hides: c2 is G in 1 of 10
      // members of type 1 and in both of type 2.
      {"typing_sees_the_frequencies",
       {"--method", "typing"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "",
       ""},
      {"typing_takes_included_first",
       {"--method", "typing", "--include", "in.txt"},
       {{"people.txt", kStrayPeople}, {"in.txt", "c5\n"}},
       0,
       reportOf({"c5", "c2"}),
       "",
       ""},
      {"typing_without_the_excluded",
       {"--method", "typing", "--exclude", "ex.txt"},
       {{"people.txt", kStrayPeople}, {"ex.txt", "c2\n"}},
       0,
       reportOf({}),
       "",
       ""},
      {"typing_at_most_one",
       {"--method", "typing", "--max-tags", "1"},
       {},
       0,
       reportOf({"c1"}),
       "",
       ""},
      {"error_rate_needs_typing",
       {"--error-rate", "0.1"},
       {},
       2,
       std::nullopt,
       "--error-rate: needs --method typing",
       ""},
      {"bad_separation",
       {"--method", "greedy", "--min-separation", "0"},
       {},
       2,
       std::nullopt,
       "Usage: tagsnp",
       ""},
      // Proven by the separable-types bound alone: three types, two-allele SNPs.
      {"verbose_search_figures",
       {"-v", "--method", "minimal"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "tagsnp: minimal search: greedy 2, improved 2; lower bounds: separable types 2, LP 0, "
       "solver 0; reductions of the last program: 0 implied pairs, 0 duplicate columns, 0 "
       "dominated columns\n",
       ""},
      {"verbose_summary",
       {"-v", "--method", "minimal"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "tagsnp: 3 types kept, 3 pairs to tell apart, 3 separable, 3 separated by 2 tag SNPs, "
       "minimum proven",
       ""},
      {"options_after_paths_and_double_dash",
       {"--method", "greedy", "--"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      // A list that cannot be opened ends the run like an input does.
      {"include_list_missing",
       {"--method", "greedy", "--include", "absent.txt"},
       {},
       1,
       std::nullopt,
       "tagsnp: error: absent.txt: cannot read the SNP name list: No such file or directory",
       "File could not be opened\n"},
      {"exclude_list_missing",
       {"--method", "minimal", "--exclude", "absent.txt"},
       {},
       1,
       std::nullopt,
       "tagsnp: error: absent.txt: cannot read the SNP name list: No such file or directory",
       "File could not be opened\n"},
      // Numbers: what is wrong with the value, said plainly.
      {"time_limit_not_a_number",
       {"--method", "minimal", "--time-limit", "abc"},
       {},
       2,
       std::nullopt,
       "--time-limit: 'abc' is not a number",
       ""},
      {"time_limit_nan",
       {"--method", "minimal", "--time-limit", "nan"},
       {},
       2,
       std::nullopt,
       "--time-limit: 'nan' is not a finite number",
       ""},
      {"time_limit_infinite",
       {"--method", "minimal", "--time-limit", "inf"},
       {},
       2,
       std::nullopt,
       "--time-limit: 'inf' is not a finite number",
       ""},
      // A limit beyond any run is cut, not overflowed into no time at all.
      {"time_limit_huge",
       {"--method", "minimal", "--time-limit", "1e300"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      {"threads_and_seed",
       {"--method", "minimal", "--threads", "3", "--seed", "12345"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      {"threads_out_of_range",
       {"--method", "minimal", "--threads", "-1"},
       {},
       2,
       std::nullopt,
       "--threads: '-1' is out of range (0 to 4096)",
       ""},
      {"separation_not_a_number",
       {"--method", "greedy", "--min-separation", "5%"},
       {},
       2,
       std::nullopt,
       "--min-separation: '5%' is not a number",
       ""},
      {"separation_out_of_range",
       {"--method", "greedy", "--min-separation", "0"},
       {},
       2,
       std::nullopt,
       "--min-separation: '0' is out of range (1 to 1048576)",
       ""},
      // --min-agreement: one stray member of type 1 (9 C, 1 G at c2) masks
      // the one SNP that tells it from type 2 unless 9 of 10 suffice; with
      // no pair to tell apart the prefix cover still names c0.
      {"stray_member_masks_its_type",
       {"-v"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c0"}),
       "tagsnp: 1 pair of kept types cannot be told apart by any SNP: 1/2\n",
       ""},
      {"min_agreement_rescues_the_type",
       {"--min-agreement", "0.9"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "",
       ""},
      {"min_agreement_rescues_greedy",
       {"--min-agreement=0.9", "--method", "greedy"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "",
       ""},
      {"min_agreement_rescues_minimal",
       {"--min-agreement", "0.85", "--method", "minimal"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "",
       ""},
      {"min_agreement_pairs_table",
       {"--min-agreement", "0.9", "--pairs", "-"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "tagsnp: 2 types kept, 1 pairs to tell apart, 1 separable, 1 separated by 1 tag SNPs\n",
       "label_a\tlabel_b\tconsensus_differs\tmembers_differ\tseparating_snps\tseparated\t"
       "separated_by\n1\t2\t1\t0\t1\t1\tc2\n"},
      {"min_agreement_above_the_stray_share",
       {"--min-agreement", "0.95", "-v"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c0"}),
       "tagsnp: 1 pair of kept types cannot be told apart by any SNP: 1/2\n",
       ""},
      {"min_agreement_one_is_the_default",
       {"--min-agreement", "1"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "",
       ""},
      {"min_agreement_half",
       {"--min-agreement", "0.5"},
       {},
       2,
       std::nullopt,
       "tagsnp: error: --min-agreement: '0.5' is out of range (above 0.5, at most 1)",
       ""},
      {"min_agreement_above_one",
       {"--min-agreement", "1.01"},
       {},
       2,
       std::nullopt,
       "--min-agreement: '1.01' is out of range (above 0.5, at most 1)",
       ""},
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
           // Two equal rows per type, all AA: 12 * 11 / 2 = 66 pairs and no column that separates
           // one. With twelve types the cut after ten names falls inside the pairs of type 1: 1/11
           // is the last shown and 1/12 the first left out.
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

// Holds no state: the directory is made inside the test, so a case cannot see files left by
// another.
class Options : public ::testing::TestWithParam<OptionCase> {};

// Runs one row as a full command line and compares status, both streams and the report file, so a
// field left empty in a row is still a check.
TEST_P(Options, StatusAndReport) {
  const OptionCase& c = GetParam();
  Workdir dir;
  spit(dir.path() / "people.txt", kRedundantPeople);
  spit(dir.path() / "names.txt", kRedundantNames);
  for (const auto& [name, text] : c.files) spit(dir.path() / name, text);
  // Planted before the run so that the last check can tell a new report from one that was left
  // alone; a failed run that truncated or deleted it would be caught too.
  spit(dir.path() / "tagSNP.out", kOldReport);
  std::vector<std::string> args = c.args;
  // The paths go last. For the row whose arguments end in "--" they come right after it and must
  // be taken as paths.
  args.push_back("people.txt");
  args.push_back("names.txt");
  Outcome outcome = dir.run(args);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  EXPECT_EQ(outcome.out, c.out);
  // Needs its own branch: searching for an empty string succeeds at position 0, so the other
  // branch would accept any message.
  if (c.errHas.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
  }
  // One comparison covers both kinds of row: value_or puts the old report in place of a missing
  // expectation.
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), c.report.value_or(kOldReport));
}

// The name function makes a case selectable by filter, as in
// Cases/Options.StatusAndReport/method_greedy, instead of by an index that shifts when rows are
// added.
INSTANTIATE_TEST_SUITE_P(Cases, Options, ::testing::ValuesIn(optionCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
