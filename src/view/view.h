// The view: centring and fitting a loaded molecule, the turn given by the two
// scroll bars, and the scaled orthographic projection onto the window.
//
// Row 1 of Rotation is the screen x axis, row 2 the screen y axis (down),
// row 3 the depth axis, each as a combination of model X, Y, Z.
#pragma once

#include <array>
#include <cstdint>

#include "model/model.h"
#include "model/rounding.h"

namespace zelto {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// ChangeFlags bits.
constexpr uint16_t VerticalTurnChanged = 0x001;
constexpr uint16_t HorizontalTurnChanged = 0x002;
constexpr uint16_t ModelChanged = 0x008;
constexpr uint16_t SizeChanged = 0x100;
constexpr uint16_t StyleChanged = 0x800;
constexpr uint16_t AllChangedAfterLoad = 0xD7F;  // what the Open command adds

struct ViewState {
  Matrix3 Rotation{};       // zero until the first ResetView
  Matrix3 Projection{};     // Scale x Zoom x Rotation
  double Scale = 1.0;       // pixels per model unit, the molecule fitted to the window
  double FitFactor = 0;     // Scale = FitFactor x ViewSize
  int64_t ModelRadius = 0;  // centre to farthest atom, model units
  int64_t ModelDiameter = 0;
  double VerticalTurn = 0, HorizontalTurn = 0;  // scroll-bar values, -1 to 1
  double AppliedVerticalTurn = 0, AppliedHorizontalTurn = 0;
  uint16_t ViewWidth = 400, ViewHeight = 400;
  uint16_t HalfWidth = 200, HalfHeight = 200;
  uint16_t ViewSize = 400;
  int32_t OriginX = 0, OriginY = 0;
  uint16_t ChangeFlags = 0;
  // The window's own camera on top of the fit, which no export follows (an
  // export follows the turn alone): the zoom on the fitted scale, the
  // picture moved by (PanX, PanY) pixels, and the model point the molecule
  // turns about, which lies at the window's centre before any pan.
  double Zoom = 1.0;
  double PanX = 0, PanY = 0;
  double CentreX = 0, CentreY = 0, CentreZ = 0;
};

enum class ScrollBar { Horizontal, Vertical };

enum class ScrollCode {
  LineUp,  // also line left
  LineDown,
  PageUp,
  PageDown,
  ThumbPosition,
  ThumbTrack,
  Top,
  Bottom,
  EndScroll,
};

constexpr int kScrollMin = 0, kScrollMax = 100, kScrollStart = 50;
// A bar's whole length is a full turn.
constexpr double kDegreesPerScrollUnit = 3.6;

// What the view needs of the main window. A bar's position is a real number:
// a drag turns by fractions of a step, and the position is always the turn
// shown (a bar on the screen shows it to its nearest whole unit).
class ViewWindow {
 public:
  virtual ~ViewWindow() = default;
  virtual double ScrollPosition(ScrollBar bar) const = 0;
  virtual void SetScrollPosition(ScrollBar bar, double position) = 0;  // redraws the bar
  virtual void SetWaitCursor(bool waiting) = 0;
  virtual void InvalidateAll() = 0;  // whole client area, background erased
};

// Rotation back to the identity, applied turns to 0.
void ResetView(ViewState& view);

// Moves the molecule so its box centre is the origin, measures its radius and
// fixes the fit factor for the current view size.
void CentreModel(ViewState& view, Model& model);

// Records a new client size (the width is rounded up past a multiple of 4).
void SetViewSize(ViewState& view, uint16_t width, uint16_t height);

// One scroll action: moves the bar (as a dial that wraps; Top and Bottom
// to its ends), sets the turn value and refreshes the view.
void TurnFromScroll(ViewState& view, const Model& model, ViewWindow& window, ScrollBar bar,
                    ScrollCode code, double thumb);

// Moves the bar by `units` (fractions too, either way, wrapping as a dial)
// and turns the molecule with it.
void TurnBy(ViewState& view, const Model& model, ViewWindow& window, ScrollBar bar, double units);

// The window's camera: zoom by `factor` keeping the window point (x, y)
// where it is (the zoom stays between kMinZoom and kMaxZoom); move the
// picture; turn about a model point brought to the window's centre; back to
// the fitted molecule, turned as it is.
constexpr double kMinZoom = 0.05, kMaxZoom = 400;
void ZoomView(ViewState& view, double factor, double x, double y);
void PanView(ViewState& view, double dx, double dy);
void CentreViewOn(ViewState& view, double x, double y, double z);
void ResetCamera(ViewState& view);

// Applies the pending changes and asks the window for a full repaint.
void RefreshView(ViewState& view, const Model& model, ViewWindow& window);

// Recomputes scale, rotation, projection and origin as the change flags ask.
void UpdateView(ViewState& view);

// Composes the turns made since the last composition into Rotation.
void ApplyTurns(ViewState& view);

struct ScreenPoint {
  int32_t X = 0, Y = 0;
};

ScreenPoint Project(const ViewState& view, int32_t x, int32_t y, int32_t z);
int32_t ProjectLength(const ViewState& view, double length);

// A model point in window pixels, unrounded, and its depth in pixels along
// the viewing direction (larger farther away).
struct ViewPoint {
  double X = 0, Y = 0, Depth = 0;
};
ViewPoint ProjectExactly(const ViewState& view, double x, double y, double z);

}  // namespace zelto
