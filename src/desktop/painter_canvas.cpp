#include "desktop/painter_canvas.h"

#include <algorithm>

namespace zelto {

namespace {

QColor ToQColor(Rgb colour) {
  return QColor(colour.R, colour.G, colour.B);
}

}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter)
    : painter_(painter), pen_(Qt::black), brush_(Qt::white) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  // Round caps and joins, like the wide pens of the classic preview.
  pen_.setCapStyle(Qt::RoundCap);
  pen_.setJoinStyle(Qt::RoundJoin);
}

void PainterCanvas::SetSolidPen(int32_t width, Rgb colour) {
  pen_.setWidth(std::max<int32_t>(width, 0));
  pen_.setColor(ToQColor(colour));
  painter_.setPen(pen_);
}

void PainterCanvas::SetBlackPen() {
  pen_.setWidth(0);
  pen_.setColor(Qt::black);
  painter_.setPen(pen_);
}

void PainterCanvas::SetSolidBrush(Rgb colour) {
  brush_ = QBrush(ToQColor(colour));
  painter_.setBrush(brush_);
}

void PainterCanvas::Line(ScreenPoint from, ScreenPoint to) {
  painter_.drawLine(from.X, from.Y, to.X, to.Y);
}

void PainterCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The box is given by its corners, the right and bottom edges excluded.
  painter_.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

}  // namespace zelto
