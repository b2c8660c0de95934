// Keys, wheel and drag as scroll steps of the two bars.
#include "app/turning.h"

#include <cstdlib>

namespace zelto {
namespace {

// Whole units of `unit` in `rest` become steps; the remainder stays.
void TakeSteps(int& rest, int unit, ScrollBar bar, ScrollCode negative, ScrollCode positive,
               std::vector<ScrollStep>& steps) {
  // `unit` must be positive or the loop would not end. With a unit of 120, a rest of 250 gives two
  // positive steps and leaves 10; -130 gives one negative step and leaves -10.
  while (std::abs(rest) >= unit) {
    steps.push_back({bar, rest > 0 ? positive : negative});
    rest += rest > 0 ? -unit : unit;
  }
}

}  // namespace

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

std::vector<ScrollStep> WheelSteps(TurnGestures& gestures, int angleX, int angleY) {
  std::vector<ScrollStep> steps;
  // Rests keep their sign, so turning back first uses up what was left: 80, then -50, leaves 30
  // and no step.
  gestures.WheelRestX += angleX;
  gestures.WheelRestY += angleY;
  TakeSteps(gestures.WheelRestX, kWheelNotch, ScrollBar::Horizontal, ScrollCode::LineDown,
            ScrollCode::LineUp, steps);
  TakeSteps(gestures.WheelRestY, kWheelNotch, ScrollBar::Vertical, ScrollCode::LineDown,
            ScrollCode::LineUp, steps);
  return steps;
}

void StartDrag(TurnGestures& gestures, int x, int y) {
  gestures.Dragging = true;
  gestures.DragX = x;
  gestures.DragY = y;
}

std::vector<ScrollStep> DragSteps(TurnGestures& gestures, int x, int y) {
  std::vector<ScrollStep> steps;
  // Movement without a StartDrag before it gives no steps and leaves the stored position alone.
  if (!gestures.Dragging) return steps;
  int dx = x - gestures.DragX, dy = y - gestures.DragY;
  // TakeSteps reduces dx to its remainder. A drag from 100 to 130 gives two steps and leaves 6, so
  // DragX becomes 124 and the next step to the right comes at 136.
  TakeSteps(dx, kDragPixelsPerStep, ScrollBar::Horizontal, ScrollCode::LineUp, ScrollCode::LineDown,
            steps);
  TakeSteps(dy, kDragPixelsPerStep, ScrollBar::Vertical, ScrollCode::LineUp, ScrollCode::LineDown,
            steps);
  // The pixels not yet worth a step count towards the next one.
  gestures.DragX = x - dx;
  gestures.DragY = y - dy;
  return steps;
}

// The position may stay as it is because StartDrag overwrites it; pixels short of a step are not
// carried into the next drag.
void EndDrag(TurnGestures& gestures) {
  gestures.Dragging = false;
}

}  // namespace zelto
