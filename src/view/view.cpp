// The view transform: centring, fitting, turning and projecting.
#include "view/view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zelto {

void ResetView(ViewState& view) {
  view.Rotation = Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  view.AppliedVerticalTurn = 0;
  view.AppliedHorizontalTurn = 0;
}

namespace {

// Min + half the span, rounded down; the span of an int32 box always fits.
int32_t AxisCentre(int32_t min, int32_t max) {
  const uint32_t span = static_cast<uint32_t>(int64_t{max} - min);
  return static_cast<int32_t>(int64_t{min} + (span >> 1));
}

int32_t ShiftBy(int32_t value, int32_t centre) {
  // Only a box spanning the whole int32 range could leave it here, by one unit.
  const int64_t shifted = int64_t{value} - centre;
  return static_cast<int32_t>(std::clamp<int64_t>(shifted, INT32_MIN, INT32_MAX));
}

uint64_t Square(int32_t v) {
  const uint64_t a = v < 0 ? uint64_t(-int64_t{v}) : uint64_t(v);
  return a * a;
}

}  // namespace

void CentreModel(ViewState& view, Model& model) {
  Box& box = model.ModelBox;
  const int32_t cx = AxisCentre(box.MinX, box.MaxX);
  const int32_t cy = AxisCentre(box.MinY, box.MaxY);
  const int32_t cz = AxisCentre(box.MinZ, box.MaxZ);
  box = Box{ShiftBy(box.MinX, cx), ShiftBy(box.MinY, cy), ShiftBy(box.MinZ, cz),
            ShiftBy(box.MaxX, cx), ShiftBy(box.MaxY, cy), ShiftBy(box.MaxZ, cz)};

  // Squares of 32-bit values summed in 64 bits unsigned: at most 3 x 2^62.
  uint64_t largest = 0;
  if (model.CurrentMolecule) {
    for (Atom& a : model.CurrentMolecule->AtomList) {
      a.X = ShiftBy(a.X, cx);
      a.Y = ShiftBy(a.Y, cy);
      a.Z = ShiftBy(a.Z, cz);
      largest = std::max(largest, Square(a.X) + Square(a.Y) + Square(a.Z));
    }
  }
  view.ModelRadius = RoundEven(std::sqrt(static_cast<long double>(largest)));
  view.ModelDiameter = 2 * view.ModelRadius;

  const double margin = static_cast<double>(view.ModelDiameter) + 1000.0;
  view.FitFactor = 1.0 / margin;
  const double g = margin * 0.236 / view.ViewSize;
  if (g < 1) view.FitFactor *= g;
  view.OriginX = view.HalfWidth;
  view.OriginY = view.HalfHeight;
}

void SetViewSize(ViewState& view, uint16_t width, uint16_t height) {
  view.ViewHeight = height;
  view.ViewWidth = static_cast<uint16_t>(width + 4 - (width % 4));
  view.ViewSize = std::min(view.ViewWidth, view.ViewHeight);
  view.ChangeFlags |= SizeChanged;
  view.HalfHeight = view.ViewHeight / 2;
  view.HalfWidth = view.ViewWidth / 2;
}

void TurnFromScroll(ViewState& view, const Model& model, ViewWindow& window, ScrollBar bar,
                    ScrollCode code, int thumb) {
  const int current = window.ScrollPosition(bar);
  int p = current;
  switch (code) {
    case ScrollCode::LineUp:
      p -= 5;
      break;
    case ScrollCode::LineDown:
      p += 5;
      break;
    case ScrollCode::PageUp:
      p -= 10;
      break;
    case ScrollCode::PageDown:
      p += 10;
      break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
      p = thumb;
      break;
    // The ends of the bar ("Left edge", Home) are half a turn either way.
    case ScrollCode::Top:
      p = kScrollMin;
      break;
    case ScrollCode::Bottom:
      p = kScrollMax;
      break;
    default:
      return;
  }
  if (p == current) return;
  if (p > kScrollMax)
    p -= 100;
  else if (p < kScrollMin)
    p += 100;
  window.SetScrollPosition(bar, p);

  const double turn = p / 50.0 - 1.0;
  if (bar == ScrollBar::Vertical) {
    view.VerticalTurn = turn;
    view.ChangeFlags |= VerticalTurnChanged;
  } else {
    view.HorizontalTurn = turn;
    view.ChangeFlags |= HorizontalTurnChanged;
  }
  RefreshView(view, model, window);
}

void RefreshView(ViewState& view, const Model& model, ViewWindow& window) {
  if (!model.CurrentMolecule) {
    view.ChangeFlags = 0;
    return;
  }
  window.SetWaitCursor(true);
  if (view.ChangeFlags & (VerticalTurnChanged | HorizontalTurnChanged | ModelChanged | SizeChanged))
    UpdateView(view);
  window.InvalidateAll();
  window.SetWaitCursor(false);
  view.ChangeFlags = 0;
}

void UpdateView(ViewState& view) {
  const uint16_t f = view.ChangeFlags;
  if (f & (ModelChanged | SizeChanged)) view.Scale = view.FitFactor * view.ViewSize;
  if (f & (VerticalTurnChanged | HorizontalTurnChanged)) ApplyTurns(view);
  if (f & (VerticalTurnChanged | HorizontalTurnChanged | ModelChanged | SizeChanged)) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) view.Projection[i][j] = view.Scale * view.Rotation[i][j];
  }
  view.OriginX = view.HalfWidth;
  view.OriginY = view.HalfHeight;
}

namespace {

// Turns rows a and b of every column by angle d.
void TurnRows(Matrix3& m, int rowA, int rowB, double d) {
  const double c = std::cos(d), s = std::sin(d);
  for (int j = 0; j < 3; ++j) {
    const double a = m[rowA][j], b = m[rowB][j];
    m[rowA][j] = c * a + s * b;
    m[rowB][j] = c * b - s * a;
  }
}

}  // namespace

void ApplyTurns(ViewState& view) {
  if ((view.ChangeFlags & VerticalTurnChanged) && view.VerticalTurn != view.AppliedVerticalTurn) {
    const double d = (view.VerticalTurn - view.AppliedVerticalTurn) * std::numbers::pi;
    view.AppliedVerticalTurn = view.VerticalTurn;
    TurnRows(view.Rotation, 1, 2, d);  // about the screen's horizontal axis
  }
  if ((view.ChangeFlags & HorizontalTurnChanged) &&
      view.HorizontalTurn != view.AppliedHorizontalTurn) {
    const double d = (view.HorizontalTurn - view.AppliedHorizontalTurn) * std::numbers::pi;
    view.AppliedHorizontalTurn = view.HorizontalTurn;
    TurnRows(view.Rotation, 0, 2, d);  // about the screen's vertical axis
  }
}

ScreenPoint Project(const ViewState& view, int32_t x, int32_t y, int32_t z) {
  const auto& p = view.Projection;
  const double sx = p[0][0] * x + p[0][1] * y + p[0][2] * z;
  const double sy = p[1][0] * x + p[1][1] * y + p[1][2] * z;
  auto clampTo32 = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  return {clampTo32(view.OriginX + RoundEven(sx)), clampTo32(view.OriginY + RoundEven(sy))};
}

int32_t ProjectLength(const ViewState& view, double length) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(RoundEven(view.Scale * length), 0, INT32_MAX / 2));
}

}  // namespace zelto
