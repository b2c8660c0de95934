// Keys, wheel and drag as the scroll steps of the two bars: which bar, which
// way, and how partial wheel deltas and slow drags add up.
#include "app/turning.h"

#include <gtest/gtest.h>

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

TEST(TurnWheel, NotchesAreLineStepsAndPartsAddUp) {
  TurnGestures gestures;
  using Steps = std::vector<ScrollStep>;
  // A notch is 120 units, so -240 makes two steps down, and three turns of 40 make one step up.
  EXPECT_EQ(WheelSteps(gestures, 0, -240),
            (Steps{{V, ScrollCode::LineDown}, {V, ScrollCode::LineDown}}));
  EXPECT_EQ(WheelSteps(gestures, 0, 40), Steps{});
  EXPECT_EQ(WheelSteps(gestures, 0, 40), Steps{});
  EXPECT_EQ(WheelSteps(gestures, 0, 40), (Steps{{V, ScrollCode::LineUp}}));
  EXPECT_EQ(gestures.WheelRestY, 0);
  // A turn back cancels the part not yet spent.
  EXPECT_EQ(WheelSteps(gestures, 100, 0), Steps{});
  EXPECT_EQ(WheelSteps(gestures, -100, 0), Steps{});
  // Each axis keeps its own rest: 130 gives one step and leaves 10, while -10 stays below a notch.
  EXPECT_EQ(WheelSteps(gestures, 130, -10), (Steps{{H, ScrollCode::LineUp}}));
  EXPECT_EQ(gestures.WheelRestX, 10);
  EXPECT_EQ(gestures.WheelRestY, -10);
}

TEST(TurnDrag, WholeStepsOfPixelsAndTheRestCarriesOver) {
  TurnGestures gestures;
  using Steps = std::vector<ScrollStep>;
  EXPECT_EQ(DragSteps(gestures, 50, 50), Steps{}) << "no drag started";
  StartDrag(gestures, 100, 100);
  // Positions are absolute. Eleven pixels give nothing yet but aren't lost: the twelfth completes
  // the step.
  EXPECT_EQ(DragSteps(gestures, 100 + kDragPixelsPerStep - 1, 100), Steps{});
  EXPECT_EQ(DragSteps(gestures, 100 + kDragPixelsPerStep, 100), (Steps{{H, ScrollCode::LineDown}}));
  // The move is 27 pixels up: two steps of 12, with three left over.
  EXPECT_EQ(DragSteps(gestures, 100 + kDragPixelsPerStep, 100 - 2 * kDragPixelsPerStep - 3),
            (Steps{{V, ScrollCode::LineUp}, {V, ScrollCode::LineUp}}));
  // The three pixels left over count: nine more make a step.
  EXPECT_EQ(DragSteps(gestures, 100 + kDragPixelsPerStep, 100 - 3 * kDragPixelsPerStep),
            (Steps{{V, ScrollCode::LineUp}}));
  EXPECT_EQ(DragSteps(gestures, 100 - kDragPixelsPerStep, 100 - 3 * kDragPixelsPerStep),
            (Steps{{H, ScrollCode::LineUp}, {H, ScrollCode::LineUp}}));
  EndDrag(gestures);
  // The pointer is now far more than a step away, so an empty result shows that the drag has
  // ended.
  EXPECT_EQ(DragSteps(gestures, 0, 0), Steps{});
}

}  // namespace
}  // namespace zelto
