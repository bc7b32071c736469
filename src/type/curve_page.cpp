/*
 * Turns finished cross-validation figures into a single HTML page, returned as a string, with its
 * style sheet and SVG charts written inline. curvePage first works out what the whole page shares:
 * the list of kinds, the sorted thresholds and one x axis. These go to kindSection, which draws
 * two line charts and a reliability chart with its table for a kind, leaving out whatever has no
 * data. A threshold's index in the shared list picks its colour, so the list has to be complete
 * before a chart is drawn. Values may be absent or not finite: the charts skip them, while the
 * tables still give them a row.
 */
#include "type/curve_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "shared/html_text.h"
#include "shared/svg_plot.h"

namespace tagsnp::type {
namespace {

using svg::Axis;
using svg::axes;
using svg::fixed;
using svg::Frame;
using svg::line;
using svg::niceAxis;
using svg::px;
using svg::svgOpen;
using svg::text;
using svg::ticksOf;
using svg::trimmed;

// A colour per posterior threshold, lowest first: dark grey for "every call"
// and then hues far enough apart to tell six lines apart.
constexpr const char* kPalette[] = {"#4d4d4d", "#1f77b4", "#2ca02c", "#ff7f0e",
                                    "#d62728", "#9467bd", "#8c564b", "#e377c2"};
// Colour indices are taken modulo this count, so a ninth threshold (index 8) gets the first colour
// again instead of reading past the array.
constexpr std::size_t kColours = sizeof kPalette / sizeof kPalette[0];
constexpr const char* kBinColour = "#1f77b4";
// Widths in the 12 px sans-serif text, a little generously: a digit, a
// point, the legend's "minimum posterior:".
constexpr double kDigitWidth = 7;
// These widths are estimates for the font size set in kStyle; if that size changes, they must
// change too, or legend entries overlap or wrap too early.
constexpr double kPointWidth = 3.5;
constexpr double kLegendLabelWidth = 112;

// Line charts: the plot area inside the margins, px.
constexpr double kLineWidth = 520;
constexpr double kLineLeft = 58;
constexpr double kLineRight = 16;
constexpr double kLineTop = 34;
constexpr double kLinePlotHeight = 220;
constexpr double kLinePad = 12;  // between the y axis and the first size, and after the last
// The reliability chart is square, so that its diagonal is at 45 degrees.
constexpr double kBinPlot = 260;

std::string escaped(std::string_view text) { return escapedHtml(text); }

// A percentage with one decimal, or a dash where nothing was counted.
std::string percent(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return "&#8211;";
  return fixed(*value, 1);
}

// The result is ready-made HTML that the caller inserts as it is, so a kind that is not one of the
// two known names must be escaped here.
std::string kindHeading(const std::string& kind) {
  if (kind == "haplotypes") return "Haplotypes";
  if (kind == "people") return "People (diploid genotypes)";
  return escaped(kind);
}

// Haplotypes, then people, then any other kind in the order it first comes.
std::vector<std::string> kindsOf(const CurvePageData& data) {
  // Putting the two known kinds in front fixes their place on the page whatever order the data
  // has; the last step removes them again if they turn out to be unused.
  std::vector<std::string> kinds = {"haplotypes", "people"};
  for (const CurvePoint& point : data.points) kinds.push_back(point.kind);
  for (const ReliabilityBin& bin : data.reliability) kinds.push_back(bin.kind);
  std::vector<std::string> unique;
  // Keeps the first occurrence of each name, which preserves the order; sorting to find duplicates
  // would lose it.
  for (const std::string& kind : kinds)
    if (std::find(unique.begin(), unique.end(), kind) == unique.end()) unique.push_back(kind);
  // Only the two names put in at the start can go here, since the others were taken from a point
  // or a bin. With no data at all the list ends up empty, which curvePage reports.
  std::erase_if(unique, [&](const std::string& kind) {
    return std::none_of(data.points.begin(), data.points.end(),
                        [&](const CurvePoint& p) { return p.kind == kind; }) &&
           std::none_of(data.reliability.begin(), data.reliability.end(),
                        [&](const ReliabilityBin& b) { return b.kind == kind; });
  });
  return unique;
}

// a < b, with a value that is not a number after every number, so that
// sorting stays well defined whatever the data holds.
bool before(double a, double b) {
  // A number comes before NaN, NaN does not come before a number, and two NaN are equivalent. A
  // plain < would make NaN equivalent to every number, which breaks the ordering that
  // std::stable_sort requires.
  if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
  return a < b;
}

// Only the coordinates shared by all charts are tested. A point without an accuracy still passes,
// so it adds its threshold to the legend and its tag count to the x axis; seriesOf tests the
// measure itself.
bool plottable(const CurvePoint& point) {
  return std::isfinite(point.tags) && std::isfinite(point.minPosterior);
}

// The thresholds of all points, lowest first; a threshold's colour is its
// place here, the same in every chart.
std::vector<double> thresholdsOf(const CurvePageData& data) {
  std::vector<double> thresholds;
  for (const CurvePoint& point : data.points)
    if (plottable(point)) thresholds.push_back(point.minPosterior);
  // Plain < is enough here because plottable has already kept NaN out. Duplicates are removed by
  // exact equality, so 0.8 given for five sizes becomes one entry, while two values differing in
  // the last bit stay two lines.
  std::sort(thresholds.begin(), thresholds.end());
  thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
  return thresholds;
}

// Contains an HTML entity, so the text must go into the markup without being escaped again.
std::string thresholdText(double threshold) { return "&#8805; " + trimmed(threshold, 4); }

// One threshold's line in one chart: (tags, percentage), by tags.
struct Series {
  // The position in the sorted thresholds, not yet reduced to the palette's size; the drawing code
  // does that.
  std::size_t colour = 0;
  double threshold = 0;
  std::vector<std::pair<double, double>> points;
};

struct LineChart {
  std::string label;    // for screen readers, escaped
  std::string heading;  // above the plot
  std::string yTitle;
  std::string unit;  // after the value in a point's tooltip
};

// A line per threshold with its points marked; a threshold with a single
// point shows the point alone. Below, the legend.
std::string lineChart(const LineChart& chart, const std::vector<Series>& series,
                      const Axis& xAxis) {
  Frame frame;
  frame.left = kLineLeft;
  frame.right = kLineWidth - kLineRight;
  frame.top = kLineTop;
  frame.bottom = kLineTop + kLinePlotHeight;
  frame.pad = kLinePad;
  frame.x = xAxis;
  // Fixed at 0 to 100 instead of fitted to the data, so that accuracy and call rate of different
  // kinds can be compared by height.
  frame.y = {0, 100, 20};

  // The legend's entries, wrapped into rows within the chart's width.
  std::string legend = "<g class=\"legend\">";
  const double entriesLeft = kLineLeft + kLegendLabelWidth;
  // The legend is laid out before the SVG is opened, because the image's height depends on how
  // many rows it takes. The first row sits 62 px under the plot, clear of the axis text.
  double legendX = entriesLeft, legendY = frame.bottom + 62;
  legend += text(kLineLeft, legendY, "minimum posterior:");
  for (const Series& s : series) {
    const std::string caption = trimmed(s.threshold, 4);
    // The line and its dot, the threshold, a gap.
    const auto points = static_cast<double>(std::count(caption.begin(), caption.end(), '.'));
    // A caption of 0.85 has three digits and a point: 25 + 3 * 7 + 3.5 + 12 = 61.5 px. Entries
    // start at x = 170 and must end by 512, so five of them fit in a row and the sixth wraps.
    const double width = 25 + (static_cast<double>(caption.size()) - points) * kDigitWidth +
                         points * kPointWidth + 12;
    if (legendX + width > kLineWidth - 8) {
      legendX = entriesLeft;
      legendY += 20;
    }
    const char* colour = kPalette[s.colour % kColours];
    legend += line(legendX, legendY - 4, legendX + 20, legendY - 4,
                   "stroke=\"" + std::string(colour) + "\" stroke-width=\"2\"");
    legend += "<circle cx=\"" + px(legendX + 10) + "\" cy=\"" + px(legendY - 4) +
              "\" r=\"3.5\" fill=\"" + colour + "\" stroke=\"#fff\"/>";
    legend += text(legendX + 25, legendY, caption);
    legendX += width;
  }
  legend += "</g>";
  // With one legend row the baseline is at 34 + 220 + 62 = 316 and the image is 330 px high; each
  // further row adds 20.
  const double height = legendY + 14;

  std::string svg = svgOpen(kLineWidth, height, chart.label);
  svg += text(kLineLeft, 20, chart.heading, "class=\"title\"");
  svg += axes(frame, "tag SNPs (mean per fold)", chart.yTitle, 2, 0);
  for (const Series& s : series) {
    const std::string colour = kPalette[s.colour % kColours];
    // A line needs two points; a series with one is shown by its circle below, and an empty one
    // only by its legend entry.
    if (s.points.size() >= 2) {
      svg += "<polyline fill=\"none\" stroke=\"" + colour +
             "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
      for (std::size_t i = 0; i < s.points.size(); ++i)
        svg += (i ? " " : "") + px(frame.xOf(s.points[i].first)) + "," +
               px(frame.yOf(s.points[i].second));
      svg += "\"/>";
    }
  }
  // The points over every line, so that no line hides one.
  for (const Series& s : series)
    for (const auto& [tags, value] : s.points)
      svg += "<circle cx=\"" + px(frame.xOf(tags)) + "\" cy=\"" + px(frame.yOf(value)) +
             "\" r=\"3.5\" fill=\"" + kPalette[s.colour % kColours] + "\" stroke=\"#fff\"><title>" +
             trimmed(tags, 2) + " tags, posterior " + thresholdText(s.threshold) + ": " +
             fixed(value, 1) + chart.unit + "</title></circle>";
  return svg + legend + "</svg>";
}

// The kind's points of one measure, a series per threshold (every threshold
// of the page, so that colours and legends agree between charts).
std::vector<Series> seriesOf(const CurvePageData& data, const std::string& kind,
                             const std::vector<double>& thresholds,
                             std::optional<double> CurvePoint::*measure) {
  std::vector<Series> series;
  for (std::size_t t = 0; t < thresholds.size(); ++t) {
    // The series is added even if no point matches, so that a threshold without data for this kind
    // keeps its legend entry and the series stay in step with the thresholds.
    Series s;
    s.colour = t;
    s.threshold = thresholds[t];
    for (const CurvePoint& point : data.points) {
      // The member pointer chooses which percentage is read, so the same code serves accuracy and
      // call rate.
      const std::optional<double>& value = point.*measure;
      // Comparing doubles with == is sound here, since the thresholds are unchanged copies of
      // these same fields. The optional is tested before it is dereferenced.
      if (point.kind == kind && plottable(point) && point.minPosterior == thresholds[t] && value &&
          std::isfinite(*value))
        s.points.emplace_back(point.tags, *value);
    }
    // The polyline joins points in stored order, so they must run from left to right. Points with
    // equal tag counts keep the order of the data.
    std::stable_sort(s.points.begin(), s.points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    series.push_back(std::move(s));
  }
  return series;
}

// The upper bound is written as excluded except in the last bin, as in [0.8, 0.9) and then [0.9,
// 1].
std::string binRange(const ReliabilityBin& bin, bool last) {
  return "[" + trimmed(bin.low, 4) + ", " + trimmed(bin.high, 4) + (last ? "]" : ")");
}

std::optional<double> binPercent(const ReliabilityBin& bin) {
  // A bin without calls has no percentage, which the table shows as a dash; this also avoids
  // dividing by zero. For 19 right of 20 the result is 95.
  if (bin.calls == 0) return std::nullopt;
  return 100.0 * static_cast<double>(bin.right) / static_cast<double>(bin.calls);
}

// Fraction right against the bin's midpoint, a dot per bin with calls (its
// area growing with them), and the diagonal a well-calibrated posterior
// would follow.
std::string reliabilityChart(const std::string& kind, const std::vector<ReliabilityBin>& bins,
                             double lastHigh) {
  Frame frame;
  frame.left = kLineLeft;
  frame.right = kLineLeft + kBinPlot;
  frame.top = kLineTop;
  frame.bottom = kLineTop + kBinPlot;
  frame.x = {0, 1, 0.2};
  frame.y = {0, 1, 0.2};
  // The plot's right edge is at 58 + 260 = 318, which makes the image 342 px wide.
  const double width = frame.right + kLineRight + 8;
  const double height = frame.bottom + 62;
  std::string svg = svgOpen(width, height, escaped(kind) + ": calls right by posterior");
  svg += text(kLineLeft, 20, "Calls right, by posterior", "class=\"title\"");
  svg += axes(frame, "posterior of the call (bin midpoint)", "fraction of the calls right", 1, 1);
  svg += line(frame.xOf(0), frame.yOf(0), frame.xOf(1), frame.yOf(1),
              "stroke=\"#888\" stroke-dasharray=\"5,4\"");
  // Starting at 1 keeps the divisor of the dot sizes above zero even when no bin has calls.
  std::size_t mostCalls = 1;
  for (const ReliabilityBin& bin : bins) mostCalls = std::max(mostCalls, bin.calls);
  // Pairs a bin's midpoint with a pointer into `bins`, which stays unchanged while this function
  // runs. Bins without calls get no dot but remain in the table.
  std::vector<std::pair<double, const ReliabilityBin*>> shown;
  for (const ReliabilityBin& bin : bins)
    if (bin.calls > 0 && std::isfinite(bin.low) && std::isfinite(bin.high))
      shown.emplace_back((bin.low + bin.high) / 2, &bin);
  std::stable_sort(shown.begin(), shown.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Divides without a check, so it may be used only on bins in `shown`, which have at least one
  // call.
  const auto fraction = [](const ReliabilityBin& bin) {
    return static_cast<double>(bin.right) / static_cast<double>(bin.calls);
  };
  if (shown.size() >= 2) {
    svg += "<polyline fill=\"none\" stroke=\"" + std::string(kBinColour) +
           "\" stroke-width=\"1.5\" points=\"";
    for (std::size_t i = 0; i < shown.size(); ++i)
      svg += (i ? " " : "") + px(frame.xOf(shown[i].first)) + "," +
             px(frame.yOf(fraction(*shown[i].second)));
    svg += "\"/>";
  }
  for (const auto& [middle, bin] : shown) {
    // The square root makes the area, not the radius, follow the number of calls, and the constant
    // 3 keeps small bins visible. The busiest bin gets radius 9, one with a quarter of its calls 3
    // + 6 * 0.5 = 6.
    const double radius =
        3 + 6 * std::sqrt(static_cast<double>(bin->calls) / static_cast<double>(mostCalls));
    svg += "<circle cx=\"" + px(frame.xOf(middle)) + "\" cy=\"" + px(frame.yOf(fraction(*bin))) +
           "\" r=\"" + px(radius) + "\" fill=\"" + kBinColour +
           "\" fill-opacity=\"0.75\" stroke=\"#fff\"><title>" +
           binRange(*bin, bin->high >= lastHigh) + ": " + std::to_string(bin->right) + " of " +
           std::to_string(bin->calls) + " right</title></circle>";
  }
  svg += "<g class=\"legend\">";
  const double legendY = frame.bottom + 58;
  svg += line(frame.left, legendY - 4, frame.left + 22, legendY - 4,
              "stroke=\"#888\" stroke-dasharray=\"5,4\"");
  svg += text(frame.left + 28, legendY, "right as often as the posterior says");
  return svg + "</g></svg>";
}

// Rows follow the order of `bins`, which kindSection has sorted by lower bound.
std::string reliabilityTable(const std::vector<ReliabilityBin>& bins, double lastHigh) {
  std::string html =
      "<table><thead><tr><th>posterior</th><th class=\"n\">calls</th><th class=\"n\">right</th>"
      "<th class=\"n\">% right</th></tr></thead><tbody>";
  for (const ReliabilityBin& bin : bins)
    html += "<tr><td>" + binRange(bin, bin.high >= lastHigh) + "</td><td class=\"n\">" +
            std::to_string(bin.calls) + "</td><td class=\"n\">" + std::to_string(bin.right) +
            "</td><td class=\"n\">" + percent(binPercent(bin)) + "</td></tr>";
  return html + "</tbody></table>";
}

std::string kindSection(const CurvePageData& data, const std::string& kind,
                        const std::vector<double>& thresholds, const Axis& xAxis) {
  const std::string heading = kindHeading(kind);
  std::string html = "<section><h2>" + heading + "</h2>";
  // A kind may have reliability bins but no points; its line charts are then left out instead of
  // being drawn empty.
  const bool hasPoints = std::any_of(data.points.begin(), data.points.end(),
                                     [&](const CurvePoint& p) { return p.kind == kind; });
  if (hasPoints) {
    html += "<div class=\"row\">";
    html += lineChart({escaped(kind) + ": accuracy of the calls", "Accuracy of the calls",
                       "% of the calls right", "% right"},
                      seriesOf(data, kind, thresholds, &CurvePoint::accuracy), xAxis);
    html += lineChart(
        {escaped(kind) + ": call rate", "Call rate", "% of the samples called", "% called"},
        seriesOf(data, kind, thresholds, &CurvePoint::callRate), xAxis);
    html += "</div>";
  }
  // The kind's bins are copied because they have to be sorted and the page's data is const.
  std::vector<ReliabilityBin> bins;
  for (const ReliabilityBin& bin : data.reliability)
    if (bin.kind == kind) bins.push_back(bin);
  std::stable_sort(bins.begin(), bins.end(), [](const ReliabilityBin& a, const ReliabilityBin& b) {
    return before(a.low, b.low);
  });
  // Returning here still closes the section, and it guarantees that front() below has a bin to
  // read.
  if (bins.empty()) return html + "</section>";
  // The highest upper bound of this kind decides which bin is written with a closing square
  // bracket, in the table and the tooltips alike.
  double lastHigh = bins.front().high;
  for (const ReliabilityBin& bin : bins) lastHigh = std::max(lastHigh, bin.high);
  html +=
      "<p class=\"note\">Each dot stands for the calls whose posterior falls in one bin, at the "
      "bin's midpoint; its height is the fraction of them that were right, its size their "
      "number. Dots on the dashed diagonal are right as often as their posterior says; below it, "
      "the posterior is too sure.</p>";
  html += "<div class=\"row\">" + reliabilityChart(kind, bins, lastHigh) + "<div class=\"bins\">" +
          reliabilityTable(bins, lastHigh) + "</div></div>";
  return html + "</section>";
}

std::string pointsTable(const CurvePageData& data, const std::vector<std::string>& kinds) {
  // Sorting pointers leaves the data in its own order and copies no points. Points the charts skip
  // are listed as well.
  std::vector<const CurvePoint*> rows;
  for (const CurvePoint& point : data.points) rows.push_back(&point);
  // A kind's place in the page's list, so the table follows the order of the sections. Each
  // point's kind is found there, because kindsOf keeps a kind that has points.
  const auto rank = [&](const CurvePoint* point) {
    return std::find(kinds.begin(), kinds.end(), point->kind) - kinds.begin();
  };
  // By kind, then size, then threshold.
  std::stable_sort(rows.begin(), rows.end(), [&](const CurvePoint* a, const CurvePoint* b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    // Asking in both directions treats equal sizes, and also two NaN, as a tie that the threshold
    // then settles; a test with != would call two NaN different.
    if (before(a->tags, b->tags) || before(b->tags, a->tags)) return before(a->tags, b->tags);
    return before(a->minPosterior, b->minPosterior);
  });
  std::string html =
      "<table><thead><tr><th>kind</th><th class=\"n\">tags</th><th class=\"n\">minimum "
      "posterior</th><th class=\"n\">call rate %</th><th class=\"n\">accuracy %</th><th "
      "class=\"n\">correct of all %</th></tr></thead><tbody>";
  for (const CurvePoint* point : rows)
    html += "<tr><td>" + escaped(point->kind) + "</td><td class=\"n\">" + trimmed(point->tags, 2) +
            "</td><td class=\"n\">" + trimmed(point->minPosterior, 4) + "</td><td class=\"n\">" +
            percent(point->callRate) + "</td><td class=\"n\">" + percent(point->accuracy) +
            "</td><td class=\"n\">" + percent(point->correctOfAll) + "</td></tr>";
  return html + "</tbody></table>";
}

// The class names must match those written into the markup above, such as note, row, bins, n and
// title. Charts shrink with a narrow window through max-width, since their coordinates are fixed.
constexpr const char* kStyle = R"(
body{font:14px/1.45 sans-serif;margin:0;padding:16px 24px;color:#222;background:#fff}
main{max-width:1080px;margin:0 auto}
h1{font-size:22px;margin:0 0 6px}
h2{font-size:18px;margin:28px 0 8px;padding-bottom:4px;border-bottom:1px solid #ddd}
.note{color:#555;margin:0 0 8px;max-width:860px}
code{font:13px monospace;background:#f2f2f2;padding:1px 5px;overflow-wrap:anywhere}
.row{display:flex;flex-wrap:wrap;gap:12px 24px;align-items:flex-start;margin:8px 0}
.bins{padding-top:28px}
svg{max-width:100%;height:auto}
svg text{font:12px sans-serif;fill:#222}
svg text.title{font-size:14px;font-weight:bold}
svg text.tick{fill:#555}
table{border-collapse:collapse;font-size:13px}
td,th{border:1px solid #ccc;padding:2px 10px;text-align:left}
th{background:#f2f2f2}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
tbody tr:nth-child(even){background:#fafafa}
)";

}  // namespace

// Builds the page in memory and returns it; writing it anywhere is left to the caller.
std::string curvePage(const CurvePageData& data) {
  // Escaped once here, because the title goes into both the head and the heading.
  const std::string title = data.title.empty() ? "Typing accuracy" : escaped(data.title);
  const std::vector<std::string> kinds = kindsOf(data);
  const std::vector<double> thresholds = thresholdsOf(data);
  // One x axis for every chart, so that the kinds compare at a glance.
  double low = INFINITY, high = -INFINITY;
  for (const CurvePoint& point : data.points)
    if (plottable(point)) {
      low = std::min(low, point.tags);
      high = std::max(high, point.tags);
    }
  // Without a plottable point, low is still infinity and high minus infinity, so the comparison
  // fails and a default axis is used. A single tag count gives low equal to high and goes to
  // niceAxis.
  const Axis xAxis = low <= high ? niceAxis(low, high, 1) : Axis{};

  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  html += "<title>" + title + "</title><style>" + kStyle + "</style></head><body><main>";
  html += "<h1>" + title + "</h1>";
  if (!data.settings.empty())
    html += "<p class=\"note\">Settings: <code>" + escaped(data.settings) + "</code></p>";
  html +=
      "<p class=\"note\">How many tag SNPs a sample needs to be typed right, from the "
      "cross-validation. Each line is one minimum posterior: only calls at least that sure count "
      "as calls. Accuracy is the share of those calls that are right, call rate the share of the "
      "samples that get one; a higher threshold trades calls for accuracy. Tag counts are means "
      "over the folds; a point is missing where nothing was counted.</p>";
  // The list is empty only when there are neither points nor bins, so this note replaces all
  // sections.
  if (kinds.empty()) html += "<p class=\"note\">Nothing was counted.</p>";
  for (const std::string& kind : kinds) html += kindSection(data, kind, thresholds, xAxis);
  // One table for all kinds comes last, giving the exact figures behind the line charts; with
  // reliability bins alone it is left out.
  if (!data.points.empty()) html += "<h2>All points</h2>" + pointsTable(data, kinds);
  return html + "</main></body></html>\n";
}

}  // namespace tagsnp::type
