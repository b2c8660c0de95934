// Keys as the scroll steps of the two bars, the wheel as a zoom, and drags
// as turns that the bars follow.
#include "app/turning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelto {
namespace {

// Turns keys, wheel deltas and drag positions into lists of scroll steps and compares them with
// the expected ones. Keys need no state. Wheel and drag keep theirs in a TurnGestures, so the
// calls within a test build on each other and their order matters.
constexpr ScrollBar H = ScrollBar::Horizontal, V = ScrollBar::Vertical;

TEST(TurnKeys, EachKeyIsTheStepOfItsBar) {
  struct Case {
    TurnKey Key;
    bool Shift;
    ScrollStep Expected;
  };
  // Shift moves the page keys from the vertical bar to the horizontal one and leaves Left as it
  // is.
  const Case cases[] = {
      {TurnKey::Left, false, {H, ScrollCode::LineUp}},
      {TurnKey::Right, false, {H, ScrollCode::LineDown}},
      {TurnKey::Up, false, {V, ScrollCode::LineUp}},
      {TurnKey::Down, false, {V, ScrollCode::LineDown}},
      {TurnKey::PageUp, false, {V, ScrollCode::PageUp}},
      {TurnKey::PageDown, false, {V, ScrollCode::PageDown}},
      {TurnKey::PageUp, true, {H, ScrollCode::PageUp}},
      {TurnKey::PageDown, true, {H, ScrollCode::PageDown}},
      {TurnKey::Left, true, {H, ScrollCode::LineUp}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepOfKey(c.Key, c.Shift), c.Expected)
        << "key " << int(c.Key) << (c.Shift ? " with Shift" : "");
}

TEST(TurnWheel, ANotchAwayZoomsInAndTowardsZoomsOut) {
  EXPECT_DOUBLE_EQ(WheelZoom(120), kZoomPerNotch);
  EXPECT_DOUBLE_EQ(WheelZoom(-240), 1 / (kZoomPerNotch * kZoomPerNotch));
  EXPECT_DOUBLE_EQ(WheelZoom(0), 1);
  // A touchpad's small deltas make the same zoom in small parts.
  EXPECT_NEAR(WheelZoom(40) * WheelZoom(40) * WheelZoom(40), kZoomPerNotch, 1e-12);
}

TEST(TurnDrag, EveryPixelTurnsAndTheFrontFollows) {
  TurnGestures gestures;
  EXPECT_EQ(MoveDrag(gestures, 50, 50).Dx, 0) << "no drag started";
  StartDrag(gestures, 100, 100, DragKind::Turn);
  const DragMove move = MoveDrag(gestures, 101, 97);
  EXPECT_EQ(move.Dx, 1);
  EXPECT_EQ(move.Dy, -3);
  const DragTurn turn = TurnOfDrag(move);
  const double unit = kDragDegreesPerPixel / kDegreesPerScrollUnit;
  EXPECT_DOUBLE_EQ(turn.Horizontal, -unit) << "right: the horizontal bar back";
  EXPECT_DOUBLE_EQ(turn.Vertical, 3 * unit) << "up: the vertical bar on";
  EXPECT_EQ(MoveDrag(gestures, 101, 97).Dx, 0) << "measured from the last point";
  EndDrag(gestures);
  EXPECT_FALSE(gestures.Dragging);
  EXPECT_EQ(MoveDrag(gestures, 0, 0).Dy, 0);
}

}  // namespace
}  // namespace zelto
