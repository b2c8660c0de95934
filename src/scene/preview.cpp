// The preview: bonds as lines, atoms as outlined discs, flat or depth-sorted
// and shaded.
#include "scene/preview.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zelto {

void Canvas::ShadedDisc(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        const DiscShading& shading) {
  SetSolidBrush(shading.Base);
  SetBlackPen();
  Ellipse(left, top, right, bottom);
}

namespace {

uint8_t Blend(uint8_t from, uint8_t to, double t) {
  return uint8_t(std::lround(from + (double(to) - from) * t));
}

Rgb Blend(Rgb from, Rgb to, double t) {
  return {Blend(from.R, to.R, t), Blend(from.G, to.G, t), Blend(from.B, to.B, t)};
}

}  // namespace

DiscShading ShadingOf(Rgb base) {
  return {base, Blend(base, Rgb{255, 255, 255}, kHighlightStrength),
          Blend(base, Rgb{0, 0, 0}, kShadowStrength)};
}

Rgb ShadeAt(const DiscShading& shading, double distance, double radius) {
  if (radius <= 0) return shading.Base;
  const double t = std::clamp(distance / (kShadeReach * radius), 0.0, 1.0);
  if (t <= kBaseStop) return Blend(shading.Highlight, shading.Base, t / kBaseStop);
  return Blend(shading.Base, shading.Shadow, (t - kBaseStop) / (1 - kBaseStop));
}

void ScreenCylinder(Canvas& canvas, const ViewState& view, ModelPoint first, ModelPoint second,
                    uint16_t radius, Rgb colour) {
  canvas.SetSolidPen(ProjectLength(view, radius), colour);
  canvas.Line(Project(view, first.X, first.Y, first.Z),
              Project(view, second.X, second.Y, second.Z));
}

void ScreenSphere(Canvas& canvas, const ViewState& view, ModelPoint centre, uint16_t radius,
                  Rgb colour) {
  canvas.SetSolidBrush(colour);
  canvas.SetBlackPen();
  const ScreenPoint s = Project(view, centre.X, centre.Y, centre.Z);
  const int32_t r = ProjectLength(view, radius);
  canvas.Ellipse(s.X - r, s.Y - r, s.X + r, s.Y + r);
}

namespace {

// A bond's line colour: the bond metal's grey, or the colour of its atom
// when bonds take their atoms' colours (each half is its own cylinder then).
Rgb LineColour(const Scene& scene, size_t cylinder) {
  return scene.BondsInAtomColours ? scene.Materials[scene.Cylinders.Materials[cylinder]].Diffuse
                                  : kPreviewGrey;
}

Rgb DiscColour(const Scene& scene, size_t sphere) {
  return scene.Materials[scene.Spheres.Materials[sphere]].Diffuse;
}

// A float's bits as an unsigned number in the same order as the floats.
uint32_t OrderedBits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

void DrawShadedSphere(Canvas& canvas, const ViewState& view, const PreviewItem& atom) {
  const ScreenPoint s = Project(view, atom.First.X, atom.First.Y, atom.First.Z);
  const int32_t r = ProjectLength(view, atom.Radius);
  canvas.ShadedDisc(s.X - r, s.Y - r, s.X + r, s.Y + r, ShadingOf(atom.Colour));
}

}  // namespace

double PreviewDepth(const ViewState& view, ModelPoint point) {
  const auto& a = view.Projection[0];
  const auto& b = view.Projection[1];
  const double inward[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                            a[0] * b[1] - a[1] * b[0]};
  return inward[0] * point.X + inward[1] * point.Y + inward[2] * point.Z;
}

std::vector<uint32_t> DepthOrder(const ViewState& view, const std::vector<PreviewItem>& items) {
  // One 64-bit key an item: the depth (farthest first), then bonds before
  // atoms, then the emission order; sorting the keys sorts the items.
  std::vector<uint64_t> keys(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const PreviewItem& item = items[i];
    double depth = PreviewDepth(view, item.First);
    if (item.Bond) depth = std::max(depth, PreviewDepth(view, item.Second));
    const uint32_t nearFirst = ~OrderedBits(float(depth));
    keys[i] = (uint64_t(nearFirst) << 32) | (uint64_t(item.Bond ? 0 : 1) << 31) | uint64_t(i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<uint32_t> order(items.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = uint32_t(keys[i] & 0x7FFFFFFFu);
  return order;
}

void DrawPreview(const Scene& scene, const ViewState& view, Canvas& canvas, PreviewStyle style) {
  if (!scene.HasMolecule()) return;
  const SceneCylinders& cylinders = scene.Cylinders;
  const SceneSpheres& spheres = scene.Spheres;
  if (style == PreviewStyle::Flat) {
    for (size_t i = 0; i < cylinders.Count(); ++i)
      ScreenCylinder(canvas, view, cylinders.Firsts[i], cylinders.Seconds[i], cylinders.Radii[i],
                     LineColour(scene, i));
    for (size_t i = 0; i < spheres.Count(); ++i)
      ScreenSphere(canvas, view, spheres.Centres[i], spheres.Radii[i], DiscColour(scene, i));
    return;
  }

  std::vector<PreviewItem> items;
  items.reserve(cylinders.Count() + spheres.Count());
  for (size_t i = 0; i < cylinders.Count(); ++i)
    items.push_back({true, cylinders.Firsts[i], cylinders.Seconds[i], cylinders.Radii[i],
                     LineColour(scene, i)});
  for (size_t i = 0; i < spheres.Count(); ++i)
    items.push_back(
        {false, spheres.Centres[i], spheres.Centres[i], spheres.Radii[i], DiscColour(scene, i)});
  for (const uint32_t i : DepthOrder(view, items)) {
    const PreviewItem& item = items[i];
    if (item.Bond)
      ScreenCylinder(canvas, view, item.First, item.Second, item.Radius, item.Colour);
    else
      DrawShadedSphere(canvas, view, item);
  }
}

}  // namespace zelto
