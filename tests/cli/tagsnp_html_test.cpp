// tagsnp --html: what the page says about the worked example, and that a
// real browser renders large pages of it.
#include <map>
#include <random>

#include "cli/tagsnp_run.h"
#include "support/png_reader.h"

namespace {

using namespace cli_test;

const std::string kChromium = CHROMIUM_PROGRAM;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Nothing the page could fetch or run.
void expectSelfContained(const std::string& page) {
  for (const char* part : {"<script", "src=", "href=", "url(", "@import", "<link", "<iframe"})
    EXPECT_EQ(count(page, part), 0u) << part;
  EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/2000/svg\""));
}

TEST(HtmlPage, TheWorkedExampleShowsEveryTypeTagAndWeakPair) {
  Workdir dir;
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / "ex.names.txt", kExampleNames);
  spit(dir.path() / "ex.variants.tsv",
       "name\tchrom\tpos\tref\talt\n"
       "rs11\t20\t500\tA\tT\nrs12\t20\t600\tC\tG\nrs13\t20\t700\tG\tC\n"
       "rs14\t20\t800\tT\tA\nrs15\t20\t100\tTA\tT\nrs16\t20\t900\tC\tG\n");
  const Outcome outcome = dir.run({"people.txt", "ex.names.txt", "--html", "page.html"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kExampleReport);
  const std::string page = slurp(dir.path() / "page.html");
  expectSelfContained(page);
  EXPECT_NE(page.find("<h1>2 tag SNPs for 3 types</h1>"), std::string::npos);
  // Types 1, 2, 3 with their members, tags in report order, the region.
  for (const char* part :
       {">1 (2)<", ">2 (2)<", ">3 (3)<", ">1 rs11<", ">2 rs15<", "20:100&#8211;500 (401 bp)"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_LT(page.find(">1 rs11<"), page.find(">2 rs15<"));
  // One cell per type and tag; type 1 (ACG-TC) reads A and T, type 2
  // (TCGAA-) T and A, type 3 (AC-TAC) A and A.
  EXPECT_EQ(count(page, "<rect "), 6u);
  EXPECT_EQ(count(page, "class=\"a65\""), 4u);  // 'A'
  EXPECT_EQ(count(page, "class=\"a84\""), 2u);  // 'T'
  // 1/3 rests on rs15 alone, 2/3 on rs11 alone.
  EXPECT_NE(page.find("Of the pairs of kept types, 0 pairs are told apart by no tag and 2 pairs by "
                      "a single tag"),
            std::string::npos);
  EXPECT_NE(page.find("<td>1</td><td>3</td><td>only rs15</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>2</td><td>3</td><td>only rs11</td>"), std::string::npos);
}

// A panel of `types` types of two members each over `columns` SNPs, with
// a variants table beside its names file and a list of the first `tags`
// names to include.
void writeRandomPanel(const Workdir& dir, int types, int columns, int tags) {
  std::mt19937 random(static_cast<unsigned>(types));
  const std::string bases = "ACGT";
  std::string people, names, variants = "name\tchrom\tpos\tref\talt\n", include;
  for (int type = 0; type < types; ++type) {
    std::string haplotype;
    for (int c = 0; c < columns; ++c) haplotype += bases[random() % (c % 3 == 0 ? 3 : 2)];
    std::string other = haplotype;
    if (type % 7 == 0) other[static_cast<std::size_t>(type % columns)] = 'T';  // masked there
    people += std::to_string(1000 + type) + "\t" + haplotype + "\n" + std::to_string(1000 + type) +
              "\t" + other + "\n";
  }
  long position = 2'000'000;
  for (int c = 0; c < columns; ++c) {
    const std::string name = "rs" + std::to_string(700000 + 13 * c);
    position += 1 + static_cast<long>(random() % 900);
    names += name + "\n";
    variants += name + "\t20\t" + std::to_string(position) + "\tA\tC\n";
    if (c < tags) include += name + "\n";
  }
  spit(dir.path() / "big.people.txt", people);
  spit(dir.path() / "big.names.txt", names);
  spit(dir.path() / "big.variants.tsv", variants);
  spit(dir.path() / "include.txt", include);
}

// Beside a panel's legend the page names the numbered types by their
// labels (escaped); the report does not change.
TEST(HtmlPage, TheLegendNamesTheTypes) {
  Workdir dir;
  spit(dir.path() / "ex.people.txt", kExamplePeople);
  spit(dir.path() / "ex.names.txt", kExampleNames);
  spit(dir.path() / "ex.legend.tsv", "number\tlabel\n1\tA*01:01\n2\tB<7>\n3\tA*24:02\n");
  const Outcome outcome = dir.run({"ex.people.txt", "ex.names.txt", "--html", "page.html"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kExampleReport);
  const std::string page = slurp(dir.path() / "page.html");
  for (const char* shown : {">A*01:01 (2)<", ">B&lt;7&gt; (2)<", ">A*24:02 (3)<"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  EXPECT_EQ(page.find(">1 (2)<"), std::string::npos);
}

TEST(HtmlPage, HeadlessChromiumRendersLargePagesWithoutErrors) {
  if (!programFound(kChromium)) GTEST_SKIP() << "chromium is not installed";
  for (const int types : {400, 2000}) {
    SCOPED_TRACE(types);
    Workdir dir;
    writeRandomPanel(dir, types, 60, 30);
    const Outcome outcome =
        dir.run({"big.people.txt", "big.names.txt", "--method", "greedy", "--include",
                 "include.txt", "--html", "page.html", "--tags", "tags.tsv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string page = slurp(dir.path() / "page.html");
    expectSelfContained(page);
    const std::size_t tags = count(slurp(dir.path() / "tags.tsv"), "\n") - 1;
    EXPECT_GE(tags, 30u);
    EXPECT_EQ(count(page, "<rect "), static_cast<std::size_t>(types) * tags);
    const Outcome browser = dir.ScratchDirectory::run(
        kChromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--enable-logging=stderr", "--v=0",
         "--user-data-dir=" + (dir / "profile"), "--screenshot=" + (dir / "page.png"),
         "--window-size=1200,900", "file://" + (dir / "page.html")},
        {"timeout 120 ", ""});
    ASSERT_EQ(browser.status, 0) << browser.err;
    EXPECT_EQ(count(browser.err, ":CONSOLE"), 0u) << browser.err;
    const auto picture = decodePng(slurp(dir.path() / "page.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1200u);
    EXPECT_EQ(picture->height, 900u);
    std::size_t inked = 0;
    std::map<std::uint32_t, std::size_t> pixelsOf;
    for (const std::uint32_t pixel : picture->pixels) {
      if (pixel != 0xffffff) ++inked;
      ++pixelsOf[pixel];
    }
    // The matrix fills a good part of the window in the allele colours
    // (A, C, G and grey for '-'), give or take the browser's colour space.
    EXPECT_GT(inked, picture->pixels.size() / 5);
    for (const std::uint32_t colour : {0x3a9a3aU, 0x2f6fc0U, 0xe0a020U, 0xc8c8c8U}) {
      std::size_t near = 0;
      for (const auto& [pixel, pixels] : pixelsOf) {
        const auto channel = [](std::uint32_t value, int shift) {
          return static_cast<int>((value >> shift) & 0xff);
        };
        bool close = true;
        for (const int shift : {0, 8, 16})
          close = close && std::abs(channel(pixel, shift) - channel(colour, shift)) <= 12;
        if (close) near += pixels;
      }
      EXPECT_GT(near, 200u) << std::hex << colour;
    }
  }
}

}  // namespace
