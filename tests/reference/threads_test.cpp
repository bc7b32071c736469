// Every thread count and every code path gives the same bytes: the built
// tagsnp runs on generated panels with --threads 1, 2 and 7, on the baseline
// path and on the one the CPU chooses, with several option sets; every
// output (report, --pairs, standard error, exit status) must equal the run
// on one thread on the baseline path, and the report the literal reference.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "literal.h"
#include "panel_maker.h"

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWhole(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Outputs {
  int status = -1;
  std::string report;
  std::string pairs;
  std::string standardError;
  bool operator==(const Outputs&) const = default;
};

// Runs tagsnp in `dir` on people.txt and names.txt with `options`, the code
// path given to it through the environment ("" leaves the choice to it).
Outputs runTagsnp(const fs::path& dir, const std::vector<std::string>& options,
                  const std::string& codePath) {
  fs::remove(dir / "tagSNP.out");
  fs::remove(dir / "pairs.tsv");
  const pid_t child = fork();
  if (child == 0) {
    if (!codePath.empty()) setenv("TAGSNP_CODE_PATH", codePath.c_str(), 1);
    if (chdir(dir.c_str()) != 0 || !freopen("stderr.txt", "w", stderr) ||
        !freopen("/dev/null", "w", stdout))
      _exit(127);
    std::vector<const char*> argv{TAGSNP_BINARY};
    for (const std::string& option : options) argv.push_back(option.c_str());
    argv.push_back("people.txt");
    argv.push_back("names.txt");
    argv.push_back(nullptr);
    execv(TAGSNP_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  Outputs out;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    out.status = WEXITSTATUS(status);
  out.report = readWhole(dir / "tagSNP.out");
  out.pairs = readWhole(dir / "pairs.tsv");
  out.standardError = readWhole(dir / "stderr.txt");
  return out;
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tagsnp-threads-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Shape {
  const char* name;
  int haplotypes;
  int snps;
  int types;
  double mutation;       // chance a member's allele differs from its type's founder
  double masked;         // chance an input allele is '-'
  bool allColumnsSplit;  // two founders per type that differ everywhere: all masked
  bool oddLines;         // labels 7 and 07, a text label, blank lines, an unusual byte
  const char* ending;    // line ending
};

std::string makePeople(const Shape& shape, panel_maker::Random& random) {
  constexpr char kAlleles[] = "ACGT";
  std::vector<std::string> founders;
  for (int t = 0; t < shape.types; ++t) {
    std::string founder;
    for (int c = 0; c < shape.snps; ++c) founder += kAlleles[random.below(4)];
    founders.push_back(founder);
  }
  std::string people;
  for (int i = 0; i < shape.haplotypes; ++i) {
    const int type = random.below(shape.types);
    std::string haplotype = founders[static_cast<std::size_t>(type)];
    for (char& allele : haplotype) {
      if (shape.allColumnsSplit && i % 2 == 1) allele = allele == 'A' ? 'C' : 'A';
      if (random.chance(shape.mutation)) allele = kAlleles[random.below(4)];
      if (random.chance(shape.masked)) allele = '-';
    }
    std::string label = std::to_string(type);
    if (shape.oddLines) {
      if (type == 7 && i % 3 == 0) label = "07";
      if (i == shape.haplotypes / 2) people += "\n \t\n";
      if (i == shape.haplotypes / 3 || i == shape.haplotypes - 5) label = "x" + label;
      if (i == shape.haplotypes * 3 / 4) haplotype[1] = '\x7f';
    }
    people += label + "\t" + haplotype + shape.ending;
  }
  return people;
}

std::string makeNames(int snps) {
  std::string names;
  for (int c = 0; c < snps; ++c) names += "rs" + std::to_string(c) + "\n";
  return names;
}

const std::vector<std::vector<std::string>> kOptionSets = {
    {},
    {"--pairs", "pairs.tsv", "-v"},
    {"--min-agreement", "0.8", "--pairs", "pairs.tsv"},
    {"--method", "greedy", "-v"},
};

// Every thread count and path against one thread on the baseline path.
void expectSameEverywhere(const fs::path& dir, const std::string& what) {
  for (const auto& options : kOptionSets) {
    std::vector<std::string> one = options;
    one.insert(one.end(), {"--threads", "1"});
    const Outputs expected = runTagsnp(dir, one, "baseline");
    for (const char* path : {"baseline", ""})
      for (const char* threads : {"1", "2", "7"}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--threads", threads});
        const Outputs actual = runTagsnp(dir, args, path);
        EXPECT_TRUE(actual == expected)
            << what << ", --threads " << threads << ", path '" << path << "', options "
            << testing::PrintToString(options) << "\nstandard error:\n"
            << actual.standardError << "\nexpected:\n"
            << expected.standardError;
      }
  }
}

TEST(ThreadsAndPaths, EveryOutputIsTheSameOnGeneratedPanels) {
  const Shape shapes[] = {
      {"random", 4000, 300, 40, 0.01, 0.002, false, true, "\n"},
      {"short haplotypes", 100000, 20, 400, 0.002, 0.0, false, false, "\n"},
      {"all masked", 3000, 200, 30, 0.0, 0.0, true, false, "\n"},
      {"few types, CR LF", 6000, 150, 3, 0.002, 0.01, false, true, "\r\n"},
      {"one type", 5000, 200, 1, 0.001, 0.0, false, false, "\n"},
  };
  ScratchDir scratch;
  panel_maker::Random random(0x5eed'7412'0b9f'33c1);
  for (const Shape& shape : shapes) {
    const std::string people = makePeople(shape, random);
    const std::string names = makeNames(shape.snps);
    writeWhole(scratch.path() / "people.txt", people);
    writeWhole(scratch.path() / "names.txt", names);
    expectSameEverywhere(scratch.path(), shape.name);
    // The literal reference is quadratic in the members; small panels only.
    if (shape.haplotypes <= 6000) {
      const Outputs run = runTagsnp(scratch.path(), {}, "");
      EXPECT_EQ(run.report, literal::run(people, names).report) << shape.name;
    }
  }
}

// An error anywhere in the file is the one of the first bad line, whichever
// part of the file it falls in.
TEST(ThreadsAndPaths, TheFirstBadLineIsReportedOnEveryThreadCount) {
  ScratchDir scratch;
  panel_maker::Random random(0x0dd5'eed5);
  const Shape shape{"random", 4000, 100, 20, 0.01, 0.0, false, false, "\n"};
  const std::string people = makePeople(shape, random);
  const std::size_t line = people.size() / shape.haplotypes;
  writeWhole(scratch.path() / "names.txt", makeNames(shape.snps));
  const struct {
    const char* what;
    std::size_t at;  // offset of the first byte of the bad line
    std::string replacement;
  } cases[] = {
      {"short line late", line * 3900, "1\tACGT\n"},
      {"NUL in the middle", line * 2000, std::string("1\tA\0GT\n", 7)},
      {"no tab at the end", line * 3999, "1ACGT\n"},
  };
  for (const auto& bad : cases) {
    std::string text = people;
    const std::size_t end = text.find('\n', bad.at) + 1;
    text.replace(bad.at, end - bad.at, bad.replacement);
    if (std::string(bad.what) == "short line late")  // and a second one after it
      text.replace(line * 3950, text.find('\n', line * 3950) + 1 - line * 3950, "2\tAC\n");
    writeWhole(scratch.path() / "people.txt", text);
    const Outputs one = runTagsnp(scratch.path(), {"--threads", "1"}, "");
    EXPECT_EQ(one.status, 1) << bad.what;
    EXPECT_NE(one.standardError.find("people.txt:"), std::string::npos) << one.standardError;
    for (const char* threads : {"2", "7"})
      EXPECT_TRUE(runTagsnp(scratch.path(), {"--threads", threads}, "") == one)
          << bad.what << ", --threads " << threads;
  }
}

}  // namespace
