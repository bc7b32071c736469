/*
 * Builds SVG charts as strings, from a data range to finished markup. A caller rounds its ranges
 * with niceAxis and puts the axes in a Frame with the plot's pixel edges; axes then draws the grid
 * and labels through the same mapping that places the data. Strings passed in go into the markup
 * as given, so they must already be valid there.
 */
#include "shared/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tagsnp::svg {

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // At one decimal, -0.04 prints as "-0.0" and loses its sign; -0.14 prints as "-0.1" and keeps
  // it.
  std::string out = text;
  // No "-0.0" for a value that rounds to zero.
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string trimmed(double value, int decimals) {
  std::string out = fixed(value, decimals);
  // Without a point the zeros belong to the number: "100" must not become "1".
  if (out.find('.') == std::string::npos) return out;
  out.erase(out.find_last_not_of('0') + 1);
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string px(double value) { return fixed(value, 1); }

Axis niceAxis(double low, double high, double minStep) {
  // A range of zero has no logarithm to take a step from. A single 5 with minStep 1 becomes 4 to
  // 6; a single 0 becomes 0 to 1.
  if (high - low < 1e-9) {
    low = std::max(0.0, low - minStep);
    high += minStep;
  }
  const double raw = (high - low) / 5;
  // Aims at about five steps of 1, 2, 5 or 10 times a power of ten: 0 to 37 gives raw 7.4,
  // magnitude 1, step 10 and an axis from 0 to 40.
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  double step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
  step = std::max(step, minStep);
  Axis axis;
  axis.step = step;
  // The small tolerance keeps a bound already on a step there: 0.3 / 0.1 comes out just below 3,
  // and floor alone would add a step.
  axis.low = std::floor(low / step + 1e-9) * step;
  axis.high = std::ceil(high / step - 1e-9) * step;
  return axis;
}

std::vector<double> ticksOf(const Axis& axis) {
  std::vector<double> ticks;
  // Rounded, not cut, so that a quotient just below a whole number keeps its last tick.
  // Multiplying by i avoids summing up rounding errors.
  const auto steps = static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
  for (int i = 0; i <= steps; ++i) ticks.push_back(axis.low + i * axis.step);
  return ticks;
}

double Frame::xOf(double value) const {
  const double span = x.high - x.low;
  // The axis must have a nonzero span. With left 50, right 450 and pad 10, the value 20 on an axis
  // from 0 to 40 lands at 60 + 0.5 * 380 = 250.
  return left + pad + (value - x.low) / span * (right - left - 2 * pad);
}

double Frame::yOf(double value) const {
  value = std::clamp(value, y.low, y.high);
  // SVG's y grows downward, so the axis's low end sits at bottom and its high end at top.
  return bottom - (value - y.low) / (y.high - y.low) * (bottom - top);
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) + "\" y2=\"" + px(y2) +
         "\" " + attributes + "/>";
}

std::string text(double x, double y, const std::string& content,
                 const std::string& attributes) {
  return "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\"" +
         (attributes.empty() ? "" : " " + attributes) + ">" + content + "</text>";
}

std::string axes(const Frame& frame, const std::string& xTitle, const std::string& yTitle,
                 int xDecimals, int yDecimals) {
  std::string svg;
  for (const double tick : ticksOf(frame.y)) {
    const double y = frame.yOf(tick);
    svg += line(frame.left, y, frame.right, y, "stroke=\"#e4e4e4\"");
    svg += line(frame.left - 5, y, frame.left, y, "stroke=\"#222\"");
    svg +=
        text(frame.left - 8, y + 4, trimmed(tick, yDecimals), "class=\"tick\" text-anchor=\"end\"");
  }
  for (const double tick : ticksOf(frame.x)) {
    const double x = frame.xOf(tick);
    svg += line(x, frame.top, x, frame.bottom, "stroke=\"#f0f0f0\"");
    svg += line(x, frame.bottom, x, frame.bottom + 5, "stroke=\"#222\"");
    svg += text(x, frame.bottom + 18, trimmed(tick, xDecimals),
                "class=\"tick\" text-anchor=\"middle\"");
  }
  // Drawn after the grid, since SVG paints later elements over earlier ones.
  svg += line(frame.left, frame.top, frame.left, frame.bottom, "stroke=\"#222\"");
  svg += line(frame.left, frame.bottom, frame.right, frame.bottom, "stroke=\"#222\"");
  svg += text((frame.left + frame.right) / 2, frame.bottom + 36, xTitle, "text-anchor=\"middle\"");
  const double middle = (frame.top + frame.bottom) / 2;
  // Moved first, then turned, so the title rotates about its own anchor and stays centred on the
  // plot's height.
  svg += "<text transform=\"translate(16," + px(middle) +
         ") rotate(-90)\" text-anchor=\"middle\">" + yTitle + "</text>";
  return svg;
}

std::string svgOpen(double width, double height, const std::string& label) {
  const std::string w = px(width), h = px(height);
  // The viewBox repeats the size, so one unit of a Frame's coordinates is one px.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" role=\"img\" aria-label=\"" + label + "\">";
}

}  // namespace tagsnp::svg
