/*
 * Checks the accuracy page as text: the tests fill a CurvePageData, render it with curvePage, and
 * read the SVG and the tables back with plain string searches. chart() cuts out one SVG by its
 * aria-label, plot() drops its legend, and attributes(), polylines() and lastTableRows() turn the
 * markup into numbers and strings to compare. These helpers depend on the exact form of the markup
 * (double quotes, attribute names, the legend's class), so a page that looks the same but is
 * written differently can fail here. Only the last test draws the page, in headless Chromium, and
 * judges it by its pixels.
 */
#include "type/curve_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/png_reader.h"
#include "support/scratch_dir.h"

namespace tagsnp::type {
namespace {

// CHROMIUM_PROGRAM is a macro that the build has to define, or this file does not compile. Whether
// the program exists is asked only when the browser test runs.
const std::string kChromium = CHROMIUM_PROGRAM;

// Overlapping matches count too, since the search resumes one character after the last hit: "aa"
// is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// The chart whose aria-label is `label`, from "<svg" to "</svg>".
std::string chart(const std::string& page, const std::string& label) {
  // The closing quote makes the label match to its end, and the label has to be given as it stands
  // in the page, that is, escaped.
  const auto labelAt = page.find("aria-label=\"" + label + "\"");
  if (labelAt == std::string::npos) return "";
  // The label is an attribute of the opening tag, so the nearest "<svg" before it starts the same
  // chart. The 6 below is the length of "</svg>".
  const auto start = page.rfind("<svg", labelAt);
  return page.substr(start, page.find("</svg>", labelAt) + 6 - start);
}

// The chart without its legend: the plotted marks only.
std::string plot(const std::string& svg) { return svg.substr(0, svg.find("class=\"legend\"")); }

// Every value of attribute `name` in `svg`, as numbers.
std::vector<double> attributes(const std::string& svg, const std::string& name) {
  std::vector<double> values;
  // The leading space keeps a short name from matching the end of a longer one: "width" does not
  // pick up stroke-width.
  const std::string key = " " + name + "=\"";
  // Values come in document order, so front() is the value of the first element that has the
  // attribute. strtod stops at the closing quote.
  for (auto at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1))
    values.push_back(std::strtod(svg.c_str() + at + key.size(), nullptr));
  return values;
}

// The (x, y) points of each polyline of `svg`, in order.
std::vector<std::vector<std::pair<double, double>>> polylines(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  for (auto at = svg.find("<polyline"); at != std::string::npos;
       at = svg.find("<polyline", at + 1)) {
    // Skips the 8 characters of points=" to the first coordinate; each polyline must have that
    // attribute.
    const auto from = svg.find("points=\"", at) + 8;
    const std::string points = svg.substr(from, svg.find('"', from) - from);
    std::vector<std::pair<double, double>> line;
    const char* p = points.c_str();
    // "12,30 15,28" gives (12, 30) and (15, 28): strtod stops at the comma, end + 1 steps over it,
    // and the inner loop skips the blanks. Without that loop a trailing blank would start another
    // round with no number left to read.
    while (*p) {
      char* end = nullptr;
      const double x = std::strtod(p, &end);
      const double y = std::strtod(end + 1, &end);  // past the comma
      line.emplace_back(x, y);
      p = end;
      while (*p == ' ') ++p;
    }
    lines.push_back(line);
  }
  return lines;
}

// The cells of each body row of the page's last table, tags removed.
std::vector<std::vector<std::string>> lastTableRows(const std::string& page) {
  // Only the last table is read, so a test that wants a particular table leaves the data of the
  // other one empty.
  const auto body = page.rfind("<tbody>");
  const std::string table = page.substr(body, page.find("</tbody>", body) - body);
  std::vector<std::vector<std::string>> rows;
  for (auto row = table.find("<tr>"); row != std::string::npos; row = table.find("<tr>", row + 1)) {
    std::vector<std::string> cells;
    const auto rowEnd = table.find("</tr>", row);
    // npos is the largest value of its type, so this one comparison ends the loop both at the next
    // row's cells and when no cell is left. "<td" is searched without its ">" so that cells with
    // attributes are found too.
    for (auto cell = table.find("<td", row); cell < rowEnd; cell = table.find("<td", cell + 1)) {
      const auto from = table.find('>', cell) + 1;
      cells.push_back(table.substr(from, table.find("</td>", from) - from));
    }
    rows.push_back(cells);
  }
  return rows;
}

CurvePoint point(double tags, const std::string& kind, double minPosterior,
                 std::optional<double> callRate, std::optional<double> accuracy,
                 std::optional<double> correctOfAll = std::nullopt) {
  return {tags, kind, minPosterior, callRate, accuracy, correctOfAll};
}

// A cross-validation as the typer reports it: sizes 2 to 20, both kinds,
// six thresholds; accuracy grows with the tags and the threshold, the call
// rate falls with the threshold, and at 2 tags nothing is sure enough for
// 0.99 to call. Six posterior bins per kind.
CurvePageData realisticData() {
  CurvePageData data;
  data.title = "Typing accuracy: core.people.txt";
  data.settings = "--cv 5 --seed 1 --method typing --error-rate 0.02";
  const std::vector<double> thresholds = {0, 0.5, 0.8, 0.9, 0.95, 0.99};
  // A std::string rather than auto: the list holds char pointers, and kind == "people" below must
  // compare text, not addresses.
  for (const std::string kind : {"haplotypes", "people"})
    for (const double tags : {2, 4, 6, 8, 12, 16, 20})
      for (std::size_t t = 0; t < thresholds.size(); ++t) {
        const double diploid = kind == "people" ? 0.8 : 1.0;
        // At 2 tags, 70 * exp(-0.4) is 46.9, so haplotypes start from 53.1 %; dividing by 0.8 puts
        // people lower, at 41.3 %. At 20 tags haplotypes reach 98.7 %.
        const double base = 100 - 70 * std::exp(-tags / 5) / diploid;
        const double accuracy = std::min(100.0, base + (100 - base) * (0.15 * t));
        // For haplotypes at 2 tags each step of t costs 46.9 * 0.49, about 23 points, so t = 5
        // would come out near -15 without the lower limit of 0.
        const double callRate = std::max(0.0, 100 - (100 - base) * (0.35 * t) * 1.4);
        // With no calls the accuracy has no denominator and is nullopt, while the call rate and
        // the share of all samples called right are real zeros.
        if (tags == 2 && t == 5)
          data.points.push_back(point(tags, kind, thresholds[t], 0.0, std::nullopt, 0.0));
        else
          data.points.push_back(
              point(tags, kind, thresholds[t], callRate, accuracy, callRate * accuracy / 100));
      }
  for (const std::string kind : {"haplotypes", "people"}) {
    const std::vector<std::pair<double, double>> edges = {{0, 0.5},    {0.5, 0.8},   {0.8, 0.9},
                                                          {0.9, 0.95}, {0.95, 0.99}, {0.99, 1}};
    // Each share lies within its own bin, for example 80 of 120 is 0.67 in [0.5, 0.8) and 381 of
    // 400 is 0.953 in [0.95, 0.99), so the calls look well calibrated.
    const std::vector<std::pair<std::size_t, std::size_t>> counts = {
        {40, 14}, {120, 80}, {150, 128}, {210, 193}, {400, 381}, {2600, 2590}};
    for (std::size_t b = 0; b < edges.size(); ++b)
      data.reliability.push_back(
          {kind, edges[b].first, edges[b].second, counts[b].first, counts[b].second});
  }
  return data;
}

TEST(CurvePage, IsSelfContainedWithEveryChartClosed) {
  const std::string page = curvePage(realisticData());
  // Each of these is a way for a page to run a script or load something from outside itself.
  for (const char* part : {"<script", "src=", "href=", "url(", "@import", "<link", "<iframe"})
    EXPECT_EQ(count(page, part), 0u) << part;
  // The SVG namespace is an address that is never fetched, so it is the one place where "http" may
  // stand; any other use makes the two counts differ.
  EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/2000/svg\""));
  // Per kind: accuracy, call rate and reliability.
  EXPECT_EQ(count(page, "<svg "), 6u);
  EXPECT_EQ(count(page, "</svg>"), 6u);
  for (const char* kind : {"haplotypes", "people"})
    for (const char* what :
         {": accuracy of the calls", ": call rate", ": calls right by posterior"})
      EXPECT_NE(chart(page, std::string(kind) + what), "") << kind << what;
  // A number that is not finite would be printed as one of these texts. The whole page is
  // searched, so a word such as "information" in its prose would fail the next line as well.
  EXPECT_EQ(page.find("nan"), std::string::npos);
  EXPECT_EQ(page.find("inf"), std::string::npos);
  // Nothing counted still makes a page.
  const std::string empty = curvePage({});
  EXPECT_NE(empty.find("Nothing was counted."), std::string::npos);
  EXPECT_EQ(count(empty, "<svg"), 0u);
}

TEST(CurvePage, EscapesEveryTextOfTheData) {
  CurvePageData data;
  data.title = "</title><script>alert('t')</script> & \"q\"";
  data.settings = "--cv '5' <b>&amp;</b>";
  data.points.push_back(point(4, "pe<o>ple", 0, 90.0, 80.0, 72.0));
  data.reliability.push_back({"pe<o>ple", 0.5, 1, 10, 8});
  const std::string page = curvePage(data);
  // The input is the only possible source of these tags, as the page uses none of its own; one hit
  // means that a text went in raw.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("pe<o>ple"), std::string::npos);
  // In the window title and the heading.
  EXPECT_EQ(count(page,
                  "&lt;/title&gt;&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt; &amp; "
                  "&quot;q&quot;"),
            2u);
  // The entity in the input has to be escaped again, to "&amp;amp;", so that the reader sees the
  // settings exactly as typed.
  EXPECT_EQ(count(page, "--cv &#39;5&#39; &lt;b&gt;&amp;amp;&lt;/b&gt;"), 1u);
  // The kind's heading, chart labels and table row.
  EXPECT_GE(count(page, "pe&lt;o&gt;ple"), 4u);
}

TEST(CurvePage, DrawsALinePerThresholdInOrderOfTagsAndSkipsMissingPoints) {
  CurvePageData data;
  // Out of order by size; nothing called at 0.99 with 2 tags, and a call
  // rate not counted at 0.9 with 6.
  for (const double tags : {6, 2, 4}) {
    // Accuracy here is 70, 80 and 90 % at 2, 4 and 6 tags, which the comparisons of height at the
    // end of the test rely on.
    data.points.push_back(point(tags, "haplotypes", 0, 100.0, 60 + 5 * tags));
    data.points.push_back(
        point(tags, "haplotypes", 0.9, tags == 6 ? std::nullopt : std::optional(50 + tags), 90.0));
    data.points.push_back(point(tags, "haplotypes", 0.99, tags == 2 ? 0 : 10 * tags,
                                tags == 2 ? std::nullopt : std::optional(99.0)));
  }
  const std::string page = curvePage(data);
  const std::string accuracy = chart(page, "haplotypes: accuracy of the calls");
  const std::string callRate = chart(page, "haplotypes: call rate");
  const auto sizes = [](const std::vector<std::vector<std::pair<double, double>>>& lines) {
    std::vector<std::size_t> out;
    for (const auto& line : lines) out.push_back(line.size());
    return out;
  };
  // Line lengths by threshold 0, 0.9 and 0.99. A call rate of 0 is a value and is drawn, so 0.99
  // has three points there but two in the accuracy chart; the nullopt at 0.9 with 6 tags shortens
  // the call rate line instead.
  EXPECT_EQ(sizes(polylines(accuracy)), (std::vector<std::size_t>{3, 3, 2}));
  EXPECT_EQ(sizes(polylines(callRate)), (std::vector<std::size_t>{3, 2, 3}));
  // One circle per point that has a value: 3 + 3 + 2 here and 3 + 2 + 3 below. The legend is cut
  // off so that marks in it cannot add to the count.
  EXPECT_EQ(count(plot(accuracy), "<circle"), 8u);
  EXPECT_EQ(count(plot(callRate), "<circle"), 8u);
  // Every threshold in each legend, with its line's colour.
  for (const std::string& svg : {accuracy, callRate}) {
    const std::string legend = svg.substr(svg.find("class=\"legend\""));
    // The brackets tie the match to the whole text of an element, so ">0<" does not match 0.9 or
    // 0.99.
    for (const char* threshold : {">0<", ">0.9<", ">0.99<"})
      EXPECT_EQ(count(legend, threshold), 1u) << threshold;
    for (const auto& line : polylines(svg)) EXPECT_FALSE(line.empty());
    // Returns the n-th polyline's stroke="#rrggbb" with its quotes, which is 8 + 7 + 1 = 16
    // characters. The legend must write the colour the same way to be found.
    const auto at = [&](std::size_t n) {
      auto p = svg.find("<polyline");
      for (std::size_t i = 0; i < n; ++i) p = svg.find("<polyline", p + 1);
      return svg.substr(svg.find("stroke=\"", p), 16);
    };
    for (std::size_t n = 0; n < 3; ++n) EXPECT_EQ(count(legend, at(n)), 1u) << n;
  }
  // Left to right by tags; accuracy at threshold 0 rises with them, so
  // its line climbs (y grows downwards), and 99% lies above it.
  const auto lines = polylines(accuracy);
  // The points were given as 6, 2, 4, so a strictly rising x shows that they were sorted before
  // drawing.
  for (const auto& line : lines)
    for (std::size_t i = 1; i < line.size(); ++i) EXPECT_LT(line[i - 1].first, line[i].first);
  EXPECT_GT(lines[0][0].second, lines[0][2].second);
  // The line of 0.99 has no point at 2 tags, so its index 1 is 6 tags, the same size as index 2 of
  // the line of 0: 99 % against 90 %.
  EXPECT_LT(lines[2][1].second, lines[0][2].second);
}

TEST(CurvePage, ASingleSizeDrawsItsPointsInsideThePlot) {
  // One size leaves the x range without width, which a plain scaling would divide by. Zero, a
  // whole number and a fractional mean are tried.
  for (const double tags : {0.0, 6.0, 4.6}) {
    SCOPED_TRACE(tags);
    CurvePageData data;
    for (const double threshold : {0.0, 0.5, 0.95})
      for (const std::string kind : {"haplotypes", "people"})
        data.points.push_back(point(tags, kind, threshold, 80.0, 90.0, 72.0));
    const std::string page = curvePage(data);
    // A line needs two points, so a lone size must show as circles only, one per threshold.
    EXPECT_EQ(count(page, "<polyline"), 0u);
    const std::string svg = chart(page, "people: accuracy of the calls");
    const std::vector<double> xs = attributes(plot(svg), "cx");
    ASSERT_EQ(xs.size(), 3u);
    // The first width in the chart is that of the svg element itself, whose tag comes first.
    const double width = attributes(svg, "width").front();
    // The y axis is the leftmost line of the plot.
    const double left = attributes(plot(svg), "x1").front();
    for (const double x : xs) {
      // strtod also parses "nan" and "inf", so a broken coordinate arrives here as such instead of
      // as 0.
      EXPECT_TRUE(std::isfinite(x));
      EXPECT_GT(x, left);
      EXPECT_LT(x, width - 10);
    }
    EXPECT_EQ(page.find("nan"), std::string::npos);
    EXPECT_EQ(page.find("inf"), std::string::npos);
  }
}

TEST(CurvePage, ReliabilityPlotsTheBinsWithCallsAgainstTheDiagonal) {
  CurvePageData data;
  // Out of order; the first bin has no calls; the middle one is right more
  // often than its posterior says, the one after less often.
  data.reliability = {{"haplotypes", 0.95, 0.99, 100, 80},
                      {"haplotypes", 0.99, 1, 1000, 995},
                      {"haplotypes", 0, 0.5, 0, 0},
                      {"haplotypes", 0.5, 0.8, 4, 3}};
  const std::string page = curvePage(data);
  const std::string svg = chart(page, "haplotypes: calls right by posterior");
  ASSERT_NE(svg, "");
  // Rows are sorted by bin. The empty bin keeps its row but shows a dash, as 0 of 0 has no share,
  // and the last interval closes with "]" because it includes 1.
  const std::vector<std::vector<std::string>> expected = {{"[0, 0.5)", "0", "0", "&#8211;"},
                                                          {"[0.5, 0.8)", "4", "3", "75.0"},
                                                          {"[0.95, 0.99)", "100", "80", "80.0"},
                                                          {"[0.99, 1]", "1000", "995", "99.5"}};
  EXPECT_EQ(lastTableRows(page), expected);

  // The diagonal, from (0, 0) at the bottom left to (1, 1) at the top right.
  const auto dashed = svg.rfind("<line", svg.find("stroke-dasharray"));
  const std::string diagonal = svg.substr(dashed, svg.find("/>", dashed) - dashed);
  const double x1 = attributes(diagonal, "x1")[0], y1 = attributes(diagonal, "y1")[0];
  const double x2 = attributes(diagonal, "x2")[0], y2 = attributes(diagonal, "y2")[0];
  EXPECT_LT(x1, x2);
  EXPECT_GT(y1, y2);
  const std::vector<double> xs = attributes(plot(svg), "cx");
  const std::vector<double> ys = attributes(plot(svg), "cy");
  // The bin without calls has a table row but no dot.
  ASSERT_EQ(xs.size(), 3u);  // by midpoint: 0.65, 0.97, 0.995
  // The height of the diagonal at x, by linear interpolation between its ends. A dot is judged
  // against it without knowing the chart's scales or margins.
  const auto diagonalY = [&](double x) { return y1 + (x - x1) / (x2 - x1) * (y2 - y1); };
  EXPECT_LT(ys[0], diagonalY(xs[0]) - 5);  // 75% right at 0.65: above
  EXPECT_GT(ys[1], diagonalY(xs[1]) + 5);  // 80% right at 0.97: below
  // 995 of 1000 is exactly the bin's midpoint 0.995, so the dot lies on the diagonal; the
  // tolerance is for rounded coordinates.
  EXPECT_NEAR(ys[2], diagonalY(xs[2]), 1);
  EXPECT_LT(xs[0], xs[1]);
  // The dots grow with their calls.
  const std::vector<double> radii = attributes(plot(svg), "r");
  // In order of posterior the dots stand for 4, 100 and 1000 calls.
  EXPECT_LT(radii[0], radii[1]);
  EXPECT_LT(radii[1], radii[2]);
}

TEST(CurvePage, TableListsEveryPointByKindSizeAndThreshold) {
  CurvePageData data;
  // Given out of order in kind, size and threshold, so the table has to sort by all three. 12.04,
  // 97.26 and 98.75 test the rounding to one decimal, and the nullopt must differ from the 0.0
  // beside it.
  data.points = {point(8, "people", 0.95, 12.04, std::nullopt, 0.0),
                 point(4.6, "people", 0.95, 97.26, 99.0, 96.3),
                 point(8, "haplotypes", 0.5, 100.0, 98.75, 98.76),
                 point(8, "haplotypes", 0, 100.0, 97.0, 97.0)};
  const std::vector<std::vector<std::string>> expected = {
      {"haplotypes", "8", "0", "100.0", "97.0", "97.0"},
      {"haplotypes", "8", "0.5", "100.0", "98.8", "98.8"},
      {"people", "4.6", "0.95", "97.3", "99.0", "96.3"},
      {"people", "8", "0.95", "12.0", "&#8211;", "0.0"}};
  EXPECT_EQ(lastTableRows(curvePage(data)), expected);
}

TEST(CurvePage, HeadlessChromiumRendersTheCharts) {
  if (!cli_test::programFound(kChromium)) GTEST_SKIP() << "chromium is not installed";
  cli_test::ScratchDirectory dir;
  cli_test::writeFile(dir.path() / "curve.html", curvePage(realisticData()));
  // The profile directory lies in the scratch directory, so the run neither reads nor disturbs a
  // user's own browser profile. Logging to stderr is what lets the test see console messages.
  const cli_test::RunResult browser =
      dir.run(kChromium,
              {"--headless", "--no-sandbox", "--disable-gpu", "--enable-logging=stderr", "--v=0",
               "--user-data-dir=" + (dir / "profile"), "--screenshot=" + (dir / "curve.png"),
               "--window-size=1200,1600", "file://" + (dir / "curve.html")},
              {"timeout 120 ", ""});
  ASSERT_EQ(browser.status, 0) << browser.err;
  EXPECT_EQ(count(browser.err, ":CONSOLE"), 0u) << browser.err;
  const auto bytes = cli_test::readFile(dir.path() / "curve.png");
  ASSERT_TRUE(bytes);
  const auto picture = cli_test::decodePng(*bytes);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 1200u);
  EXPECT_EQ(picture->height, 1600u);
  std::size_t inked = 0;
  // Pixels are tallied by colour first, so that the loop below compares each line colour with the
  // distinct colours instead of with every pixel.
  std::map<std::uint32_t, std::size_t> pixelsOf;
  for (const std::uint32_t pixel : picture->pixels) {
    if (pixel != 0xffffff) ++inked;
    ++pixelsOf[pixel];
  }
  // More than 2 % of the picture must not be white: 38400 of 1200 * 1600 pixels.
  EXPECT_GT(inked, picture->pixels.size() / 50);
  // Every threshold's line shows in its colour (give or take the browser's
  // colour space), and so do the reliability dots.
  for (const std::uint32_t colour :
       {0x4d4d4dU, 0x1f77b4U, 0x2ca02cU, 0xff7f0eU, 0xd62728U, 0x9467bdU}) {
    std::size_t near = 0;
    for (const auto& [pixel, pixels] : pixelsOf) {
      // Each channel may be off by 12, so 0x1f77b4 accepts a red from 0x13 to 0x2b. Any two of the
      // six colours differ by more than 24 in some channel, so no pixel counts for two of them.
      bool close = true;
      for (const int shift : {0, 8, 16})
        close = close && std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                                  static_cast<int>((colour >> shift) & 0xff)) <= 12;
      if (close) near += pixels;
    }
    EXPECT_GT(near, 300u) << std::hex << colour;
  }
}

}  // namespace
}  // namespace tagsnp::type
