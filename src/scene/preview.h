// The flat preview in the main window: every shown bond a thick grey line
// (or, coloured by its atoms, two lines in their colours), every shown atom
// a disc in its element's colour, drawn by the same walk as
// the exports so it always shows what an export would write. Bonds first,
// then atoms, in list order, without depth sorting: later items paint over
// earlier ones.
#pragma once

#include <array>
#include <cstdint>

#include "model/model.h"
#include "scene/emit.h"
#include "scene/geometry.h"
#include "scene/materials.h"
#include "scene/options.h"
#include "view/view.h"

namespace zelto {

// Disc colours by colour index, the diffuse colours of the atom materials;
// other indexes are drawn in kPreviewGrey, as are bonds in their metal.
extern const std::array<Rgb, kAtomMaterialCount> PreviewColours;
constexpr Rgb kPreviewGrey{192, 192, 192};
Rgb PreviewColour(uint16_t colour);

// What the preview needs of a drawing surface, in device pixels. The pen and
// brush stay selected until replaced.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // A solid pen; width 0 is the thinnest line the surface draws.
  virtual void SetSolidPen(int32_t width, Rgb colour) = 0;
  // The black outline pen of the discs (the thinnest line).
  virtual void SetBlackPen() = 0;
  virtual void SetSolidBrush(Rgb colour) = 0;
  virtual void Line(ScreenPoint from, ScreenPoint to) = 0;
  // An ellipse in the box, outlined with the pen and filled with the brush;
  // the preview only draws circles.
  virtual void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
};

// One bond: a line as wide as the bond, between its projected ends, grey
// (the bond metal) or in the colour of one of its atoms (a half bond).
void ScreenCylinder(Canvas& canvas, const ViewState& view, ModelPoint first, ModelPoint second,
                    uint16_t radius, Rgb colour = kPreviewGrey);
// One atom: an outlined disc of its projected radius.
void ScreenSphere(Canvas& canvas, const ViewState& view, ModelPoint centre, uint16_t radius,
                  uint16_t colour);

// Draws the molecule with only the screen output on (and leaves it so).
// Nothing happens without a molecule.
void DrawPreview(const Model& model, const SceneOptions& options, const ViewState& view,
                 OutputSwitches& switches, Canvas& canvas);

}  // namespace zelto
