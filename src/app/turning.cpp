// Keys as scroll steps, the wheel as a zoom, drags as turns and moves.
#include "app/turning.h"

#include <cmath>

namespace zelto {

ScrollStep StepOfKey(TurnKey key, bool shift) {
  switch (key) {
    case TurnKey::Left:
      return {ScrollBar::Horizontal, ScrollCode::LineUp};
    case TurnKey::Right:
      return {ScrollBar::Horizontal, ScrollCode::LineDown};
    case TurnKey::Up:
      return {ScrollBar::Vertical, ScrollCode::LineUp};
    case TurnKey::Down:
      return {ScrollBar::Vertical, ScrollCode::LineDown};
    case TurnKey::PageUp:
      return {shift ? ScrollBar::Horizontal : ScrollBar::Vertical, ScrollCode::PageUp};
    case TurnKey::PageDown:
      return {shift ? ScrollBar::Horizontal : ScrollBar::Vertical, ScrollCode::PageDown};
  }
  // Reached only by a value outside the enumeration, since each named key returns above.
  return {ScrollBar::Vertical, ScrollCode::EndScroll};
}

double WheelZoom(int angle) {
  return std::pow(kZoomPerNotch, double(angle) / kWheelNotch);
}

void StartDrag(TurnGestures& gestures, int x, int y, DragKind kind) {
  gestures.Dragging = kind;
  gestures.DragX = x;
  gestures.DragY = y;
}

DragMove MoveDrag(TurnGestures& gestures, int x, int y) {
  if (!gestures.Dragging) return {};
  const DragMove move{x - gestures.DragX, y - gestures.DragY};
  gestures.DragX = x;
  gestures.DragY = y;
  return move;
}

DragTurn TurnOfDrag(DragMove move) {
  // A turn of the horizontal bar towards its end moves the front of the
  // molecule to the left (view.h), so the mouse going right turns it back.
  const double unitsPerPixel = kDragDegreesPerPixel / kDegreesPerScrollUnit;
  return {-move.Dx * unitsPerPixel, -move.Dy * unitsPerPixel};
}

void EndDrag(TurnGestures& gestures) {
  gestures.Dragging.reset();
}

}  // namespace zelto
