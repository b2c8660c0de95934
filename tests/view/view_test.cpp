// The view: centring, fitting, the scroll-bar dial and the turn composition.
#include "view/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zelto {
namespace {

// A window whose scroll bars and repaints are recorded.
struct RecordingWindow : ViewWindow {
  double positions[2] = {kScrollStart, kScrollStart};
  int repaints = 0, cursorChanges = 0;
  double ScrollPosition(ScrollBar bar) const override { return positions[int(bar)]; }
  void SetScrollPosition(ScrollBar bar, double p) override { positions[int(bar)] = p; }
  void SetWaitCursor(bool) override { ++cursorChanges; }
  void InvalidateAll() override { ++repaints; }
};

struct ViewFixture : ::testing::Test {
  Model model;
  TypeTable types;
  CollectingMessages messages;
  ViewState view;
  RecordingWindow window;

  // The coordinates are filled in before FinishAtom, so that it sees the atom's real position.
  void AddAtom(int32_t x, int32_t y, int32_t z) {
    Atom* a = NewAtom(model, messages);
    a->X = x, a->Y = y, a->Z = z;
    FinishAtom(model, types, *a);
  }
  // Centring comes before UpdateView, so the view is worked out from atoms already moved to the
  // origin. CentreModel changes the atoms themselves, so tests read shifted coordinates
  // afterwards.
  void Load() {
    ResetView(view);
    CentreModel(view, model);
    UpdateView(view);
    view.ChangeFlags |= AllChangedAfterLoad;
    RefreshView(view, model, window);
  }
};

TEST_F(ViewFixture, OneAtomIsCentredAndDrawnAtTheCap) {
  AddAtom(1000, -2000, 3000);
  Load();
  const Atom& a = model.CurrentMolecule->AtomList.front();
  EXPECT_EQ(a.X, 0);
  EXPECT_EQ(a.Y, 0);
  EXPECT_EQ(a.Z, 0);
  EXPECT_EQ(view.ModelRadius, 0);
  // With radius 0 the plain fit would be 1 / 1000, which is above the cap of 0.236 / 400 =
  // 0.00059, so the cap applies. Times the view size of 400 it gives the scale 0.236.
  EXPECT_DOUBLE_EQ(view.FitFactor, 0.236 / 400);
  EXPECT_DOUBLE_EQ(view.Scale, 0.236);
  EXPECT_EQ(view.OriginX, 200);
  EXPECT_EQ(view.OriginY, 200);
}

// The middle of 0 and 11 is 5.5 and becomes 5, giving -5 and 6. The box has to shift by the same
// amount or it would no longer enclose the atoms.
TEST_F(ViewFixture, CentreRoundsDownAndBoxMovesWithAtoms) {
  AddAtom(0, 0, 0);
  AddAtom(11, 0, 0);
  Load();
  EXPECT_EQ(model.CurrentMolecule->AtomList[0].X, -5);
  EXPECT_EQ(model.CurrentMolecule->AtomList[1].X, 6);
  EXPECT_EQ(model.ModelBox.MinX, -5);
  EXPECT_EQ(model.ModelBox.MaxX, 6);
}

TEST_F(ViewFixture, LargeMoleculeFitsAndScalesWithTheWindow) {
  AddAtom(-10000, 0, 0);
  AddAtom(10000, 0, 0);
  Load();
  EXPECT_EQ(view.ModelDiameter, 20000);
  // The diameter gets a margin of 1000, and 1 / 21000 is below the cap, so the fit itself decides.
  EXPECT_DOUBLE_EQ(view.FitFactor, 1.0 / 21000);
  EXPECT_NEAR(view.Scale, 400.0 / 21000, 1e-12);
  // The width 801 becomes 804, so the height of 800 is the smaller side and sets the scale.
  SetViewSize(view, 801, 800);
  RefreshView(view, model, window);
  EXPECT_NEAR(view.Scale, 800.0 / 21000, 1e-12);
}

// In the second case the difference of the ends, and in the third their sum of 4000000010, do not
// fit in 32 bits. Both atoms share one Y, so the radius comes from X alone.
TEST_F(ViewFixture, FarMoleculesAreCentredWithoutOverflow) {
  struct Case {
    int32_t lo, hi;
    int64_t radius;
  } cases[] = {
      {0, 100000, 50000},                     // 200 A: past the old 32-bit squares
      {-2147483647, 2147483647, 2147483647},  // the whole range the readers produce
      {2000000000, 2000000010, 5},            // far from the origin, small
  };
  for (const Case& c : cases) {
    ResetModel(model);
    AddAtom(c.lo, c.lo, 0);
    AddAtom(c.hi, c.lo, 0);
    Load();
    EXPECT_EQ(view.ModelRadius, c.radius) << c.lo << ".." << c.hi;
    EXPECT_EQ(model.CurrentMolecule->AtomList[0].X, -(c.radius)) << c.lo;
    // For radius 5 the fit would be 1 / 1010, so the cap wins; the two larger radii stay below it.
    EXPECT_DOUBLE_EQ(view.FitFactor, std::min(1.0 / (2.0 * c.radius + 1000), 0.236 / 400));
  }
}

// The width becomes (w / 4 + 1) * 4 in whole numbers, so an exact multiple still grows: 397 gives
// 400, but 400 gives 404. The height is kept, and the view size is the smaller of the two, as 300
// shows in the last case.
TEST(SetViewSize, RoundsTheWidthPastAMultipleOfFour) {
  struct Case {
    uint16_t w, h, viewWidth, half, size;
  } cases[] = {{397, 500, 400, 200, 400}, {400, 500, 404, 202, 404}, {401, 300, 404, 202, 300}};
  for (const Case& c : cases) {
    ViewState v;
    SetViewSize(v, c.w, c.h);
    EXPECT_EQ(v.ViewWidth, c.viewWidth);
    EXPECT_EQ(v.HalfWidth, c.half);
    EXPECT_EQ(v.ViewSize, c.size);
    EXPECT_EQ(v.HalfHeight, c.h / 2);
    EXPECT_TRUE(v.ChangeFlags & SizeChanged);
  }
}

TEST_F(ViewFixture, ScrollBarActsAsADial) {
  AddAtom(0, 0, 0);
  Load();
  struct Case {
    int start;
    ScrollCode code;
    int thumb;
    int end;
  } cases[] = {
      {98, ScrollCode::LineDown, 0, 3},     {2, ScrollCode::LineUp, 0, 97},
      {50, ScrollCode::PageDown, 0, 60},    {50, ScrollCode::PageUp, 0, 40},
      {50, ScrollCode::ThumbTrack, 80, 80}, {50, ScrollCode::ThumbPosition, 0, 0},
      {95, ScrollCode::PageDown, 0, 5},     {50, ScrollCode::Top, 0, 0},
      {30, ScrollCode::Bottom, 0, 100},     {50, ScrollCode::EndScroll, 0, 50},
  };
  for (const Case& c : cases) {
    window.positions[int(ScrollBar::Vertical)] = c.start;
    TurnFromScroll(view, model, window, ScrollBar::Vertical, c.code, c.thumb);
    EXPECT_EQ(window.positions[int(ScrollBar::Vertical)], c.end) << c.start;
  }
  window.positions[int(ScrollBar::Vertical)] = 98;
  TurnFromScroll(view, model, window, ScrollBar::Vertical, ScrollCode::LineDown, 0);
  EXPECT_DOUBLE_EQ(view.VerticalTurn, 3 / 50.0 - 1);
}

TEST_F(ViewFixture, ScrollingToTheSamePlaceDoesNothing) {
  AddAtom(0, 0, 0);
  Load();
  // Loading may repaint too, so the count is taken after it and compared as a difference.
  const int repaints = window.repaints;
  TurnFromScroll(view, model, window, ScrollBar::Horizontal, ScrollCode::ThumbTrack, 50);
  EXPECT_EQ(window.repaints, repaints);
  TurnFromScroll(view, model, window, ScrollBar::Horizontal, ScrollCode::LineDown, 0);
  EXPECT_EQ(window.repaints, repaints + 1);
}

TEST_F(ViewFixture, LineStepTurnsEighteenDegreesAboutTheScreenAxis) {
  AddAtom(0, 0, 0);
  Load();
  TurnFromScroll(view, model, window, ScrollBar::Vertical, ScrollCode::LineDown, 0);
  // One line moves the bar from 50 to 55, a turn of 0.1 half turns, which is pi / 10.
  const double d = std::numbers::pi / 10;
  EXPECT_NEAR(view.Rotation[1][1], std::cos(d), 1e-12);
  EXPECT_NEAR(view.Rotation[1][2], std::sin(d), 1e-12);
  EXPECT_NEAR(view.Rotation[2][1], -std::sin(d), 1e-12);
  EXPECT_DOUBLE_EQ(view.Rotation[0][0], 1.0);
  EXPECT_NEAR(view.Projection[1][2], view.Scale * std::sin(d), 1e-12);

  // A bar left at 70 by an earlier molecule turns the next one by 90 degrees at once.
  window.positions[int(ScrollBar::Vertical)] = 70;
  ResetModel(model);
  // The stored turn goes back to 0 while the bar stays at 70. The next line step reaches 75, and
  // 75 / 50 - 1 is half of a half turn, so the sine below is 1.
  view.VerticalTurn = 0;
  AddAtom(0, 0, 0);
  Load();
  TurnFromScroll(view, model, window, ScrollBar::Vertical, ScrollCode::LineDown, 0);
  EXPECT_NEAR(view.Rotation[1][2], 1.0, 1e-12);
}

// Both runs end with both bars at 75, so a rotation worked out from the final positions alone
// would be equal. Turns must be composed in the order they arrive.
TEST_F(ViewFixture, TurnOrderMatters) {
  AddAtom(0, 0, 0);
  Load();
  TurnFromScroll(view, model, window, ScrollBar::Vertical, ScrollCode::ThumbPosition, 75);
  TurnFromScroll(view, model, window, ScrollBar::Horizontal, ScrollCode::ThumbPosition, 75);
  const Matrix3 verticalFirst = view.Rotation;
  ResetView(view);
  view.VerticalTurn = view.HorizontalTurn = 0;
  // Rotation, stored turns and bars all go back to the start, so that the second run differs in
  // order and nothing else.
  window.positions[0] = window.positions[1] = 50;
  TurnFromScroll(view, model, window, ScrollBar::Horizontal, ScrollCode::ThumbPosition, 75);
  TurnFromScroll(view, model, window, ScrollBar::Vertical, ScrollCode::ThumbPosition, 75);
  double difference = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) difference += std::abs(view.Rotation[i][j] - verticalFirst[i][j]);
  // Two quarter turns about different axes differ in whole matrix entries, so 0.5 is far above any
  // rounding error.
  EXPECT_GT(difference, 0.5);
}

// No atom is added, so there is no current molecule. The bar and its turn still follow the scroll,
// but the rotation stays the identity and no change is flagged.
TEST_F(ViewFixture, NoMoleculeMovesBarsButComposesNothing) {
  ResetView(view);
  TurnFromScroll(view, model, window, ScrollBar::Vertical, ScrollCode::LineDown, 0);
  EXPECT_EQ(window.positions[int(ScrollBar::Vertical)], 55);
  EXPECT_DOUBLE_EQ(view.VerticalTurn, 55 / 50.0 - 1);
  EXPECT_DOUBLE_EQ(view.Rotation[1][1], 1.0);
  EXPECT_EQ(window.repaints, 0);
  EXPECT_EQ(view.ChangeFlags, 0);
}

TEST_F(ViewFixture, StyleChangeAloneRepaintsWithTheSameTransform) {
  AddAtom(0, 0, 0);
  AddAtom(900, 0, 0);
  Load();
  // Turning first gives the projection something to lose; an untouched view could hide a turn
  // applied twice.
  TurnFromScroll(view, model, window, ScrollBar::Horizontal, ScrollCode::LineDown, 0);
  const Matrix3 before = view.Projection;
  const int repaints = window.repaints;
  view.ChangeFlags |= StyleChanged;
  RefreshView(view, model, window);
  // Compared exactly, without a tolerance, because a style change must not alter the matrix even
  // by rounding.
  EXPECT_EQ(view.Projection, before);
  EXPECT_EQ(window.repaints, repaints + 1);
}

// Rounding halves away from zero would give 3 and -3 for 2.5 and -2.5. The last value is no tie
// and goes to its nearest neighbour.
TEST(RoundEven, TiesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundEven(2.5), 2);
  EXPECT_EQ(RoundEven(3.5), 4);
  EXPECT_EQ(RoundEven(-2.5), -2);
  EXPECT_EQ(RoundEven(2.4999), 2);
}

}  // namespace
}  // namespace zelto
