// A software drawing surface for the preview: an RGB image in memory with the
// pen, brush, line and disc operations the preview draws with, so the
// converter can render it without a window system.
//
// Pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1); a shape
// covers the pixels whose centres lie inside it. Everything outside the
// image is clipped.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/preview.h"

namespace zelto::cli {

class RasterCanvas : public Canvas {
 public:
  // An image of the given size, filled with `background`.
  RasterCanvas(int32_t width, int32_t height, Rgb background = {0, 0, 0});

  // A pen of width 0 or 1 draws one-pixel lines; wider pens draw a band of
  // that width with round ends, as the window's wide pens do.
  void SetSolidPen(int32_t width, Rgb colour) override;
  void SetBlackPen() override;
  void SetSolidBrush(Rgb colour) override;
  void Line(ScreenPoint from, ScreenPoint to) override;
  // The ellipse inscribed in the box whose right and bottom edges are left
  // out, filled with the brush and outlined with the pen.
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  Rgb Pixel(int32_t x, int32_t y) const;
  // Rows top to bottom, three bytes per pixel.
  const std::vector<uint8_t>& Rgb24() const { return pixels_; }

 private:
  void Plot(int64_t x, int64_t y, Rgb colour);
  void Span(int64_t y, double left, double right, Rgb colour);  // pixel centres in [left, right]
  void WideLine(ScreenPoint from, ScreenPoint to, double halfWidth);

  int32_t width_, height_;
  std::vector<uint8_t> pixels_;
  int32_t penWidth_ = 0;
  Rgb penColour_{0, 0, 0};
  Rgb brushColour_{255, 255, 255};
};

}  // namespace zelto::cli
