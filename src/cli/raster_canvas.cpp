// Scanline drawing of bands and discs into an RGB image.
#include "cli/raster_canvas.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zelto::cli {
namespace {

struct Interval {
  double Low, High;
};

// The x with low <= k x + c <= high; every x when k is 0 and c lies in range.
std::optional<Interval> Solve(double k, double c, double low, double high) {
  if (k == 0) {
    if (c < low || c > high) return std::nullopt;
    return Interval{-HUGE_VAL, HUGE_VAL};
  }
  double a = (low - c) / k, b = (high - c) / k;
  if (a > b) std::swap(a, b);
  return Interval{a, b};
}

std::optional<Interval> Intersect(std::optional<Interval> a, std::optional<Interval> b) {
  if (!a || !b) return std::nullopt;
  Interval both{std::max(a->Low, b->Low), std::min(a->High, b->High)};
  if (both.Low > both.High) return std::nullopt;
  return both;
}

std::optional<Interval> Unite(std::optional<Interval> a, std::optional<Interval> b) {
  if (!a) return b;
  if (!b) return a;
  return Interval{std::min(a->Low, b->Low), std::max(a->High, b->High)};
}

// Where the row at height `y` crosses the disc of radius r around (cx, cy).
std::optional<Interval> DiscRow(double cx, double cy, double r, double y) {
  const double dy = y - cy;
  const double squared = r * r - dy * dy;
  if (squared < 0) return std::nullopt;
  const double s = std::sqrt(squared);
  return Interval{cx - s, cx + s};
}

// Same for an ellipse with radii rx and ry.
std::optional<Interval> EllipseRow(double cx, double cy, double rx, double ry, double y) {
  if (rx <= 0 || ry <= 0) return std::nullopt;
  const double v = (y - cy) / ry;
  const double squared = 1 - v * v;
  if (squared < 0) return std::nullopt;
  const double s = rx * std::sqrt(squared);
  return Interval{cx - s, cx + s};
}

}  // namespace

RasterCanvas::RasterCanvas(int32_t width, int32_t height, Rgb background)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  pixels_.resize(size_t(width_) * size_t(height_) * 3);
  for (size_t i = 0; i < pixels_.size(); i += 3) {
    pixels_[i] = background.R;
    pixels_[i + 1] = background.G;
    pixels_[i + 2] = background.B;
  }
}

void RasterCanvas::SetSolidPen(int32_t width, Rgb colour) {
  penWidth_ = std::max(width, 0);
  penColour_ = colour;
}

void RasterCanvas::SetBlackPen() {
  SetSolidPen(0, Rgb{0, 0, 0});
}

void RasterCanvas::SetSolidBrush(Rgb colour) {
  brushColour_ = colour;
}

Rgb RasterCanvas::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const size_t at = (size_t(y) * size_t(width_) + size_t(x)) * 3;
  return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

void RasterCanvas::Plot(int64_t x, int64_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const size_t at = (size_t(y) * size_t(width_) + size_t(x)) * 3;
  pixels_[at] = colour.R;
  pixels_[at + 1] = colour.G;
  pixels_[at + 2] = colour.B;
}

void RasterCanvas::Span(int64_t y, double left, double right, Rgb colour) {
  if (y < 0 || y >= height_ || !(left <= right)) return;
  // Pixel x is covered when its centre x + 0.5 lies in [left, right].
  const double first = std::max(std::ceil(left - 0.5), 0.0);
  const double last = std::min(std::floor(right - 0.5), double(width_) - 1);
  for (int64_t x = int64_t(first); x <= int64_t(last); ++x) Plot(x, y, colour);
}

void RasterCanvas::Line(ScreenPoint from, ScreenPoint to) {
  // The thinnest pen covers the pixels within half a pixel of the line;
  // slightly less, so a line along a row does not spill into its neighbours.
  const double halfWidth = penWidth_ <= 1 ? 0.5 - 1e-9 : penWidth_ / 2.0;
  WideLine(from, to, halfWidth);
}

void RasterCanvas::WideLine(ScreenPoint from, ScreenPoint to, double r) {
  // The band is the set of points within r of the segment, ends rounded. It is
  // convex, so each row crosses it in one interval: the union of where the row
  // crosses the two end discs and the straight part.
  //
  // A band of even width centred on pixel centres has pixel centres on both
  // its edges; the window's pen covers the one on the top (left) edge and
  // not the one on the bottom (right) edge, so a pen of width w covers w rows
  // (columns), w / 2 of them above (left of) the line. Moving the band a
  // fraction of a pixel up and left decides the ties the same way.
  constexpr double kTieShift = 1.0 / (1 << 20);
  const double ax = from.X + 0.5 - kTieShift, ay = from.Y + 0.5 - kTieShift;
  const double bx = to.X + 0.5 - kTieShift, by = to.Y + 0.5 - kTieShift;
  const double dx = bx - ax, dy = by - ay;
  const double lengthSquared = dx * dx + dy * dy;
  const double length = std::sqrt(lengthSquared);
  const double top = std::max(std::floor(std::min(ay, by) - r), 0.0);
  const double bottom = std::min(std::ceil(std::max(ay, by) + r), double(height_) - 1);
  for (int64_t y = int64_t(top); y <= int64_t(bottom); ++y) {
    const double py = y + 0.5;
    std::optional<Interval> row = Unite(DiscRow(ax, ay, r, py), DiscRow(bx, by, r, py));
    if (lengthSquared > 0) {
      // Along the segment: 0 <= (P - A) . d <= |d|^2; across it: |(P - A) x d| <= r |d|.
      const auto along = Solve(dx, (py - ay) * dy - ax * dx, 0, lengthSquared);
      const auto across = Solve(dy, -(py - ay) * dx - ax * dy, -r * length, r * length);
      row = Unite(row, Intersect(along, across));
    }
    if (row) Span(y, row->Low, row->High, penColour_);
  }
}

void RasterCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const double cx = (double(left) + right) / 2, cy = (double(top) + bottom) / 2;
  const double rx = (double(right) - left) / 2, ry = (double(bottom) - top) / 2;
  if (rx <= 0 || ry <= 0) return;
  const double outline = std::max(penWidth_, 1);
  const double first = std::max(std::floor(cy - ry), 0.0);
  const double last = std::min(std::ceil(cy + ry), double(height_) - 1);
  for (int64_t y = int64_t(first); y <= int64_t(last); ++y) {
    const double py = y + 0.5;
    const auto outer = EllipseRow(cx, cy, rx, ry, py);
    if (!outer) continue;
    Span(y, outer->Low, outer->High, penColour_);
    if (const auto inner = EllipseRow(cx, cy, rx - outline, ry - outline, py))
      Span(y, inner->Low, inner->High, brushColour_);
  }
}

}  // namespace zelto::cli
