// The preview's drawing surface over a QPainter: solid pens and brushes,
// lines and outlined discs in device pixels, without antialiasing, as the
// preview was designed for.
#pragma once

#include <QPainter>

#include "scene/preview.h"

namespace zelto {

class PainterCanvas : public Canvas {
 public:
  explicit PainterCanvas(QPainter& painter);

  void SetSolidPen(int32_t width, Rgb colour) override;
  void SetBlackPen() override;
  void SetSolidBrush(Rgb colour) override;
  void Line(ScreenPoint from, ScreenPoint to) override;
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;

 private:
  QPainter& painter_;
  QPen pen_;
  QBrush brush_;
};

}  // namespace zelto
