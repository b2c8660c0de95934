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

namespace {

// Puts the bar at `p` (brought round into the dial) and turns with it.
void SetTurn(ViewState& view, const Model& model, ViewWindow& window, ScrollBar bar, double p) {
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

}  // namespace

void TurnBy(ViewState& view, const Model& model, ViewWindow& window, ScrollBar bar, double units) {
  if (units == 0 || !std::isfinite(units)) return;
  // More than a whole turn either way is the same as its remainder.
  units = std::fmod(units, 100.0);
  SetTurn(view, model, window, bar, window.ScrollPosition(bar) + units);
}

void TurnFromScroll(ViewState& view, const Model& model, ViewWindow& window, ScrollBar bar,
                    ScrollCode code, double thumb) {
  const double current = window.ScrollPosition(bar);
  double p = current;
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
  SetTurn(view, model, window, bar, p);
}

void ZoomView(ViewState& view, double factor, double x, double y) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  const double zoom = std::clamp(view.Zoom * factor, kMinZoom, kMaxZoom);
  const double f = zoom / view.Zoom;
  // The point under (x, y) stays there: its offset from the picture's
  // origin grows by the factor.
  view.PanX = x - view.OriginX - f * (x - view.OriginX - view.PanX);
  view.PanY = y - view.OriginY - f * (y - view.OriginY - view.PanY);
  view.Zoom = zoom;
  UpdateView(view);
}

void PanView(ViewState& view, double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  view.PanX += dx;
  view.PanY += dy;
}

void CentreViewOn(ViewState& view, double x, double y, double z) {
  view.CentreX = x;
  view.CentreY = y;
  view.CentreZ = z;
  view.PanX = view.PanY = 0;
}

void ResetCamera(ViewState& view) {
  view.Zoom = 1;
  CentreViewOn(view, 0, 0, 0);
  UpdateView(view);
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
  // The zoom may change without a flag, so the projection is always made
  // anew (nine products).
  const double scale = view.Scale * view.Zoom;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) view.Projection[i][j] = scale * view.Rotation[i][j];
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
  const double dx = x - view.CentreX, dy = y - view.CentreY, dz = z - view.CentreZ;
  const double sx = p[0][0] * dx + p[0][1] * dy + p[0][2] * dz + view.PanX;
  const double sy = p[1][0] * dx + p[1][1] * dy + p[1][2] * dz + view.PanY;
  auto clampTo32 = [](int32_t origin, double v) {
    const double limit = INT32_MAX / 2;
    return static_cast<int32_t>(std::clamp<int64_t>(
        origin + RoundEven(std::clamp(v, -limit, limit)), INT32_MIN / 2, INT32_MAX / 2));
  };
  return {clampTo32(view.OriginX, sx), clampTo32(view.OriginY, sy)};
}

int32_t ProjectLength(const ViewState& view, double length) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(RoundEven(view.Scale * view.Zoom * length), 0, INT32_MAX / 2));
}

ViewPoint ProjectExactly(const ViewState& view, double x, double y, double z) {
  const auto& p = view.Projection;
  const double dx = x - view.CentreX, dy = y - view.CentreY, dz = z - view.CentreZ;
  return {view.OriginX + view.PanX + p[0][0] * dx + p[0][1] * dy + p[0][2] * dz,
          view.OriginY + view.PanY + p[1][0] * dx + p[1][1] * dy + p[1][2] * dz,
          p[2][0] * dx + p[2][1] * dy + p[2][2] * dz};
}

}  // namespace zelto
