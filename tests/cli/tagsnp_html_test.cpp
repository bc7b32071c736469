// tagsnp --html: what the page says about the worked example, and that a
// real browser renders large pages of it.
#include <algorithm>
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

// The numbers the page writes in a given element, in page order: the
// report ranks over the columns, say.
std::vector<std::string> textsOf(const std::string& page, const std::string& opening) {
  std::vector<std::string> texts;
  for (auto at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1)) {
    const auto begin = page.find('>', at) + 1;
    texts.push_back(page.substr(begin, page.find('<', begin) - begin));
  }
  return texts;
}

constexpr const char* kCell = "width=\"15\" height=\"15\"";

TEST(HtmlPage, TheWorkedExampleShowsEveryTypeTagAndWeakPair) {
  Workdir dir;
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / "ex.names.txt", kExampleNames);
  spit(dir.path() / "ex.variants.tsv",
       "name\tchrom\tpos\tref\talt\n"
       "rs11\t20\t500\tA\tT\nrs12\t20\t600\tC\tG\nrs13\t20\t700\tG\tC\n"
       "rs14\t20\t800\tT\tA\nrs15\t20\t100\tTA\tT\nrs16\t20\t900\tC\tG\n");
  const Outcome outcome =
      dir.run({"people.txt", "ex.names.txt", "--html", "my page's.html", "--min-agreement", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kExampleReport);
  const std::string page = slurp(dir.path() / "my page's.html");
  expectSelfContained(page);
  EXPECT_NE(page.find("<h1>2 tag SNPs for 3 types</h1>"), std::string::npos);
  // How it was made: the command line as the shell takes it again, and
  // the method with the options in effect.
  EXPECT_NE(page.find("Made by <code>tagsnp people.txt ex.names.txt --html "
                      "&#39;my page&#39;\\&#39;&#39;s.html&#39; --min-agreement 1</code><br>"
                      "method prefix, min agreement 1</p>"),
            std::string::npos);
  // Types 1, 2, 3 with their members; the window of the panel's columns
  // and the tags' stretch.
  for (const char* part : {">1 (2)<", ">2 (2)<", ">3 (3)<",
                           "window: the panel's 6 columns on 20, 20:100&#8211;900 "
                           "(801 bp)",
                           "tags: 20:100&#8211;500 (401 bp)"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(page.find("core:"), std::string::npos);  // no legend names a core
  // The columns in position order, rs15 (20:100, rank 2) before rs11
  // (20:500, rank 1), each with its alleles.
  EXPECT_EQ(textsOf(page, "<text class=\"rank\""), (std::vector<std::string>{"2", "1"}));
  EXPECT_LT(page.find(">rs15 <tspan class=\"alleles\">TA&gt;T</tspan>"),
            page.find(">rs11 <tspan class=\"alleles\">A&gt;T</tspan>"));
  // One cell per type and tag; type 1 (ACG-TC) reads A and T, type 2
  // (TCGAA-) T and A, type 3 (AC-TAC) A and A.
  EXPECT_EQ(count(page, kCell), 6u);
  EXPECT_EQ(count(page, "class=\"a65\""), 4u);  // 'A'
  EXPECT_EQ(count(page, "class=\"a84\""), 2u);  // 'T'
  // Per tag: place, alleles, MAF (none in this table), pairs told apart
  // and those by it alone: rs15 1/2 and 1/3 (alone), rs11 1/2 and 2/3.
  EXPECT_NE(page.find("<tr><td class=\"n\">2</td><td>rs15</td><td>20:100</td><td>TA&gt;T</td>"
                      "<td class=\"n\">&#8211;</td><td class=\"n\">2</td><td class=\"n\">1</td>"
                      "</tr><tr><td class=\"n\">1</td><td>rs11</td><td>20:500</td>"),
            std::string::npos);
  // 1/3 rests on rs15 alone, 2/3 on rs11 alone.
  EXPECT_NE(page.find("Of the pairs of kept types, 0 pairs are told apart by no tag and 2 pairs by "
                      "a single tag"),
            std::string::npos);
  EXPECT_NE(page.find("<td>1</td><td>3</td><td>only rs15</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>2</td><td>3</td><td>only rs11</td>"), std::string::npos);
}

// A --core panel as tagsnp-panel writes it: columns out of position order
// (rsB 20:1100, rsD 1300, rsA 1500, rsE 1700, rsC 1900), rsE a deletion
// written as allele indices, MAFs, and a legend whose notes place the core
// at 20:1350-1450. In position order type 1 reads T, G, C, del, A.
void writeCorePanel(const Workdir& dir) {
  std::string people;
  for (const char* row : {"1\tCTAG0", "2\tTGGA1", "3\tCGAA1", "4\tTTGG0"})
    people += std::string(row) + "\n" + row + "\n";
  spit(dir.path() / "p.people.txt", people);
  spit(dir.path() / "p.names.txt", "rsA\nrsB\nrsC\nrsD\nrsE\n");
  spit(dir.path() / "p.variants.tsv",
       "name\tid\tchrom\tpos\tref\talt\tmaf\tclass\n"
       "rsA\trsA\t20\t1500\tC\tT\t0.5000\tSNP\nrsB\trsB\t20\t1100\tT\tG\t0.5000\tSNP\n"
       "rsC\trsC\t20\t1900\tA\tG\t0.2500\tSNP\nrsD\trsD\t20\t1300\tG\tA\t0.5000\tSNP\n"
       "rsE\trsE\t20\t1700\tTGGGG\tT\t0.5000\tindel\n");
  spit(dir.path() / "p.legend.tsv",
       "# character N of a label is the allele of core variant N (N, name, CHR:POS):\n"
       "# 1\tcore1\t20:1350\n# 2\tcore2\t20:1450\n"
       "number\tlabel\n1\tAC\n2\tAG\n3\tCC\n4\tCG\n");
  spit(dir.path() / "all.txt", "rsA\nrsB\nrsC\nrsD\nrsE\n");
}

const std::vector<std::string> kCorePage = {"p.people.txt", "p.names.txt", "--method", "greedy",
                                            "--include",    "all.txt",     "--html",   "page.html"};

TEST(HtmlPage, ACorePanelShowsItsCoreIndelsAndMafs) {
  Workdir dir;
  writeCorePanel(dir);
  const Outcome outcome = dir.run(kCorePage);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string page = slurp(dir.path() / "page.html");
  for (const char* part :
       {"core: 2 variants, 20:1,350&#8211;1,450 (101 bp)", "<rect class=\"core\"",
        "window: the panel's 5 columns on 20, 20:1,100&#8211;1,900 (801 bp)",
        // Labels that spell core alleles follow their number.
        ">1 AC (2)<", ">4 CG (2)<",
        // The deletion's alleles against REF, not 0 and 1.
        ">rsE <tspan class=\"alleles\">TGG\xe2\x80\xa6(5)&gt;T</tspan>",
        "<td>rsE</td><td>20:1,700</td><td>TGGGG&gt;T</td><td class=\"n\">0.5000</td>",
        "<td>rsC</td><td>20:1,900</td><td>A&gt;G</td><td class=\"n\">0.2500</td>",
        "method greedy, min separation 1, min agreement 1, include 5 SNPs (all.txt)"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(count(page, "\">ref</text>"), 2u);  // types 1 and 4
  EXPECT_EQ(count(page, "\">del</text>"), 2u);  // types 2 and 3
  EXPECT_EQ(count(page, "\">0</text>"), 0u);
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

// Whether two 0xRRGGBB colours are alike, give or take the browser's
// colour space.
bool alike(std::uint32_t pixel, std::uint32_t colour) {
  for (const int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xff);
    const int b = static_cast<int>((colour >> shift) & 0xff);
    if (std::abs(a - b) > 12) return false;
  }
  return true;
}

// Runs headless Chromium on the page in `dir` with `mode` (a screenshot
// into page.png, or --dump-dom).
Outcome chromium(const Workdir& dir, const std::string& mode) {
  return dir.ScratchDirectory::run(
      kChromium,
      {"--headless", "--no-sandbox", "--disable-gpu", "--enable-logging=stderr", "--v=0",
       "--user-data-dir=" + (dir / "profile"), mode, "--window-size=1200,900",
       "file://" + (dir / "page.html")},
      {"timeout 120 ", ""});
}

// In the rendered page the columns stand in position order and the track
// marks the window and the core where they lie.
TEST(HtmlPage, HeadlessChromiumShowsTheColumnsInPositionOrderAndTheCoreInTheWindow) {
  if (!programFound(kChromium)) GTEST_SKIP() << "chromium is not installed";
  Workdir dir;
  writeCorePanel(dir);
  ASSERT_EQ(dir.run(kCorePage).status, 0);
  const Outcome dom = chromium(dir, "--dump-dom");
  ASSERT_EQ(dom.status, 0) << dom.err;
  std::vector<std::size_t> heads;
  for (const char* name : {"rsB", "rsD", "rsA", "rsE", "rsC"})
    heads.push_back(dom.out.find(std::string(">") + name + " <tspan"));
  EXPECT_TRUE(std::is_sorted(heads.begin(), heads.end()))
      << heads[0] << " " << heads[1] << " " << heads[2] << " " << heads[3] << " " << heads[4];
  EXPECT_EQ(std::count(heads.begin(), heads.end(), std::string::npos), 0);

  const Outcome shot = chromium(dir, "--screenshot=" + (dir / "page.png"));
  ASSERT_EQ(shot.status, 0) << shot.err;
  const auto picture = decodePng(slurp(dir.path() / "page.png"));
  ASSERT_TRUE(picture);
  const auto pixel = [&](std::size_t x, std::size_t y) {
    return picture->pixels[y * picture->width + x];
  };
  // The window band and the core band: the pixel rows holding most of each
  // colour (the captions' swatches are short).
  struct Band {
    std::size_t y = 0, first = 0, last = 0, inked = 0;
  };
  const auto widest = [&](std::uint32_t colour) {
    Band band;
    for (std::size_t y = 0; y < picture->height; ++y) {
      Band row{y, picture->width, 0, 0};
      for (std::size_t x = 0; x < picture->width; ++x)
        if (alike(pixel(x, y), colour))
          row.first = std::min(row.first, x), row.last = x, ++row.inked;
      if (row.inked > band.inked) band = row;
    }
    return band;
  };
  const Band window = widest(0xd5dde8), core = widest(0xf29bb7);
  ASSERT_GT(window.last - window.first, 600u);  // the whole axis, 1,100 to 1,900
  ASSERT_GT(core.inked, 20u);
  // The core, 1,350 to 1,450, is the eighth of the window from 31 % to 44 %.
  const double middle = (static_cast<double>(core.first + core.last) / 2 - window.first) /
                        static_cast<double>(window.last - window.first);
  EXPECT_NEAR(middle, 0.375, 0.03);
  // Below the track, type 1's row reads T, G, C, A from left to right (in
  // column order it would be C, T, A, G); no other row holds all four.
  std::size_t rows = 0;
  for (std::size_t y = window.y + 20; y < picture->height; ++y) {
    std::vector<std::size_t> firstX;
    for (const std::uint32_t base : {0xd03a2fU, 0xe0a020U, 0x2f6fc0U, 0x3a9a3aU}) {  // T G C A
      std::size_t x = 0;
      while (x < picture->width && !alike(pixel(x, y), base)) ++x;
      firstX.push_back(x);
    }
    if (std::find(firstX.begin(), firstX.end(), picture->width) != firstX.end()) continue;
    ++rows;
    EXPECT_TRUE(std::is_sorted(firstX.begin(), firstX.end())) << "row " << y;
  }
  EXPECT_GT(rows, 5u);  // the cells are 15 px high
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
    EXPECT_EQ(count(page, kCell), static_cast<std::size_t>(types) * tags);
    const Outcome browser = chromium(dir, "--screenshot=" + (dir / "page.png"));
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
      for (const auto& [pixel, pixels] : pixelsOf)
        if (alike(pixel, colour)) near += pixels;
      EXPECT_GT(near, 200u) << std::hex << colour;
    }
  }
}

}  // namespace
