// Turning the molecule without touching the scroll bars: keys, the mouse
// wheel and dragging in the preview. Each gesture becomes the scroll actions
// of the two bars, which then go through the bars' own logic, so a key or a
// drag turns exactly as the matching clicks on the bars would.
#pragma once

#include <optional>
#include <vector>

#include "view/view.h"

namespace zelto {

struct ScrollStep {
  ScrollBar Bar;
  ScrollCode Code;
  friend bool operator==(const ScrollStep&, const ScrollStep&) = default;
};

// The keys that turn the molecule while the preview has the keyboard.
enum class TurnKey { Left, Right, Up, Down, PageUp, PageDown };

// Left and Right are the horizontal bar's line steps, Up and Down the
// vertical bar's; Page Up and Page Down are the vertical bar's page steps,
// with Shift held the horizontal bar's.
ScrollStep StepOfKey(TurnKey key, bool shift);

// One wheel notch (an angle of 120 eighths of a degree) is one line step.
constexpr int kWheelNotch = 120;
// Dragging this many pixels in the preview is one line step.
constexpr int kDragPixelsPerStep = 12;

// What is left over of the wheel and drag gestures between events: a
// touchpad's small wheel deltas add up to notches, a slow drag to steps.
struct TurnGestures {
  int WheelRestX = 0, WheelRestY = 0;
  bool Dragging = false;
  int DragX = 0, DragY = 0;  // where the last whole step was taken
};

// A wheel turn over the preview: the vertical wheel moves the vertical bar,
// the horizontal wheel the horizontal bar; turning the wheel away from the
// user (a positive angle) is a step up, as on the bars.
std::vector<ScrollStep> WheelSteps(TurnGestures& gestures, int angleX, int angleY);

// A drag in the preview: horizontal movement as the horizontal bar (to the
// right is a step down the bar), vertical movement as the vertical bar
// (downwards is a step down).
void StartDrag(TurnGestures& gestures, int x, int y);
std::vector<ScrollStep> DragSteps(TurnGestures& gestures, int x, int y);
void EndDrag(TurnGestures& gestures);

}  // namespace zelto
