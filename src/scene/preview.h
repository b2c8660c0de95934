// The preview in the main window: every shown bond a thick grey line (or,
// coloured by its atoms, two lines in their colours), every shown atom a disc
// in its material's colour, drawn from the described scene as the exports
// are, so it always shows what an export would write.
//
// Two styles: the flat drawing paints bonds first, then atoms, in list
// order, without depth sorting (later items paint over earlier ones); the
// depth-sorted drawing paints everything farthest first, each bond behind
// both atoms it joins, and gives each disc a lighter highlight towards its
// upper left, so the picture reads as 3-D. This file decides what is drawn,
// in which order and with which shading; the canvas only draws.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scene/geometry.h"
#include "scene/materials.h"
#include "scene/scene.h"
#include "view/view.h"

namespace zelto {

// Discs take the diffuse colour of their material; bonds in the bond
// metal are drawn grey.
constexpr Rgb kPreviewGrey{192, 192, 192};

// A disc's shading: a radial gradient centred on the highlight point, from
// the highlight colour there through the base colour half way to the shadow
// colour at kShadeReach disc radii (the far edge of the disc).
struct DiscShading {
  Rgb Base;
  Rgb Highlight;
  Rgb Shadow;
  friend bool operator==(const DiscShading&, const DiscShading&) = default;
};

// The highlight point lies this many disc radii left of and above the centre.
constexpr double kHighlightOffset = 0.35;
constexpr double kShadeReach = 1.0 + kHighlightOffset * 1.4142135623730951;
// Where between the highlight point and kShadeReach the base colour lies.
constexpr double kBaseStop = 0.5;
// How far the highlight goes from the base colour towards white, and the
// shadow towards black.
constexpr double kHighlightStrength = 0.6;
constexpr double kShadowStrength = 0.45;

DiscShading ShadingOf(Rgb base);
// The colour of a shaded disc of `radius` pixels at a point `distance`
// pixels from its highlight point.
Rgb ShadeAt(const DiscShading& shading, double distance, double radius);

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
  // A circle in the box, outlined with the black pen and filled with the
  // shading (see DiscShading). A surface that cannot shade fills it with the
  // base colour.
  virtual void ShadedDisc(int32_t left, int32_t top, int32_t right, int32_t bottom,
                          const DiscShading& shading);
};

// One bond: a line as wide as the bond, between its projected ends, grey
// (the bond metal) or in the colour of one of its atoms (a half bond).
void ScreenCylinder(Canvas& canvas, const ViewState& view, ModelPoint first, ModelPoint second,
                    uint16_t radius, Rgb colour = kPreviewGrey);
// One atom: an outlined disc of its projected radius.
void ScreenSphere(Canvas& canvas, const ViewState& view, ModelPoint centre, uint16_t radius,
                  Rgb colour);

enum class PreviewStyle { Flat, DepthSorted };

// Draws the scene's cylinders, then its spheres, projected by the view
// (which holds the turn the scene was described with). Nothing happens
// without a molecule.
void DrawPreview(const Scene& scene, const ViewState& view, Canvas& canvas,
                 PreviewStyle style = PreviewStyle::Flat);

// The depth of a model point along the viewing direction, larger farther
// away: the screen's x axis (right) crossed with its y axis (down) points
// into the screen.
double PreviewDepth(const ViewState& view, ModelPoint point);

// One thing the depth-sorted preview draws.
struct PreviewItem {
  bool Bond = false;
  ModelPoint First, Second;  // an atom's centre is First
  uint16_t Radius = 0;
  Rgb Colour = kPreviewGrey;  // an atom's disc or a bond's line
};

// The drawing order of the depth-sorted preview: indexes into `items`,
// farthest first. A bond counts as deep as its farther end and comes before
// atoms of the same depth, so it lies behind both atoms it joins; items of
// equal depth keep their emission order.
std::vector<uint32_t> DepthOrder(const ViewState& view, const std::vector<PreviewItem>& items);

}  // namespace zelto
