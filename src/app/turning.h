// Moving the view without touching the scroll bars: keys, the mouse wheel
// and dragging in the view. Keys become the scroll actions of the two bars
// (a key turns exactly as the matching click on a bar); a drag with the left
// button turns the molecule by fractions of the bars' steps, the front of
// the molecule following the mouse; the right or middle button moves the
// picture; the wheel zooms.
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

// The keys that turn the molecule while the view has the keyboard.
enum class TurnKey { Left, Right, Up, Down, PageUp, PageDown };

// Left and Right are the horizontal bar's line steps, Up and Down the
// vertical bar's; Page Up and Page Down are the vertical bar's page steps,
// with Shift held the horizontal bar's.
ScrollStep StepOfKey(TurnKey key, bool shift);

// One wheel notch (an angle of 120 eighths of a degree) zooms by this
// factor: in when turned away from the user, out towards.
constexpr int kWheelNotch = 120;
constexpr double kZoomPerNotch = 1.2;
// A drag of one pixel turns the molecule this far.
constexpr double kDragDegreesPerPixel = 0.6;

enum class DragKind { Turn, Pan };

// What a drag needs between events: where it last was.
struct TurnGestures {
  std::optional<DragKind> Dragging;
  int DragX = 0, DragY = 0;
};

// The zoom factor of a wheel turn of `angle` eighths of a degree.
double WheelZoom(int angle);

// The bar units a turning drag moves each bar by when the mouse goes from
// the last point to (x, y): the front follows the mouse, so a drag to the
// right moves the horizontal bar towards its start and a drag down the
// vertical one towards its start.
struct DragTurn {
  double Horizontal = 0, Vertical = 0;
};
void StartDrag(TurnGestures& gestures, int x, int y, DragKind kind);
// The pixels moved since the last call (zero without a drag).
struct DragMove {
  int Dx = 0, Dy = 0;
};
DragMove MoveDrag(TurnGestures& gestures, int x, int y);
DragTurn TurnOfDrag(DragMove move);
void EndDrag(TurnGestures& gestures);

}  // namespace zelto
