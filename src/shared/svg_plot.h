// Pieces of the inline SVG charts the HTML pages draw: numbers as text,
// round axes, a plot frame that maps data to pixels, lines, texts and axes.
#pragma once

#include <string>
#include <vector>

namespace tagsnp::svg {

// `value` with exactly `decimals` decimals, never "-0.0".
std::string fixed(double value, int decimals);
// At most `decimals` decimals, without trailing zeros: 0.95, 8, 4.6.
std::string trimmed(double value, int decimals);
// A pixel coordinate: one decimal.
std::string px(double value);

// An axis from `low` to `high` in round steps of at least `minStep`; a
// single value gets room either side, so that it still draws.
struct Axis {
  double low = 0;
  double high = 1;
  double step = 1;
};
Axis niceAxis(double low, double high, double minStep);
std::vector<double> ticksOf(const Axis& axis);

// Maps data to px within a plot area.
struct Frame {
  double left = 0, right = 0, top = 0, bottom = 0;  // the plot area, px
  double pad = 0;                                   // inside it, left and right
  Axis x, y;
  double xOf(double value) const;
  double yOf(double value) const;  // clamped to the axis
};

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes);
std::string text(double x, double y, const std::string& content,
                 const std::string& attributes = "");
// Grid lines, ticks, tick labels and axis titles of a plot.
std::string axes(const Frame& frame, const std::string& xTitle, const std::string& yTitle,
                 int xDecimals, int yDecimals);
// The opening tag of an SVG image of that size, labelled for screen readers.
std::string svgOpen(double width, double height, const std::string& label);

}  // namespace tagsnp::svg
