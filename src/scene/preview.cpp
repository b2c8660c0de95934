// The preview: bonds as lines, atoms as outlined discs, flat or depth-sorted
// and shaded.
#include "scene/preview.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zelto {

namespace {

std::array<Rgb, kAtomMaterialCount> DiffuseColours() {
  std::array<Rgb, kAtomMaterialCount> colours{};
  for (int i = 0; i < kAtomMaterialCount; ++i) colours[i] = SceneMaterials[i].Diffuse;
  return colours;
}

}  // namespace

const std::array<Rgb, kAtomMaterialCount> PreviewColours = DiffuseColours();

Rgb PreviewColour(uint16_t colour) {
  return colour < PreviewColours.size() ? PreviewColours[colour] : kPreviewGrey;
}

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
                  uint16_t colour) {
  canvas.SetSolidBrush(PreviewColour(colour));
  canvas.SetBlackPen();
  const ScreenPoint s = Project(view, centre.X, centre.Y, centre.Z);
  const int32_t r = ProjectLength(view, radius);
  canvas.Ellipse(s.X - r, s.Y - r, s.X + r, s.Y + r);
}

namespace {

// A bond's line colour: the bond metal's grey, or its first atom's colour
// when bonds take their atoms' colours (each half is its own bond then).
Rgb BondLineColour(const SceneOptions& options, uint16_t firstColour) {
  return options.BondColoursByAtoms ? PreviewColour(firstColour % kAtomMaterialCount)
                                    : kPreviewGrey;
}

class ScreenSink : public SceneSink {
 public:
  ScreenSink(Canvas& canvas, const ViewState& view, const SceneOptions& options)
      : canvas_(canvas), view_(view), options_(options) {}

  void Sphere(ModelPoint centre, uint16_t radius, uint16_t colour) override {
    ScreenSphere(canvas_, view_, centre, radius, colour);
  }

  void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, uint16_t firstColour,
                uint16_t) override {
    ScreenCylinder(canvas_, view_, first, second, radius, BondLineColour(options_, firstColour));
  }

 private:
  Canvas& canvas_;
  const ViewState& view_;
  const SceneOptions& options_;
};

// Collects what the walk emits, for sorting before anything is drawn.
class CollectingSink : public SceneSink {
 public:
  CollectingSink(std::vector<PreviewItem>& items, const SceneOptions& options)
      : items_(items), options_(options) {}

  void Sphere(ModelPoint centre, uint16_t radius, uint16_t colour) override {
    items_.push_back({false, centre, centre, radius, colour});
  }

  void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, uint16_t firstColour,
                uint16_t) override {
    items_.push_back({true, first, second, radius, 0, BondLineColour(options_, firstColour)});
  }

 private:
  std::vector<PreviewItem>& items_;
  const SceneOptions& options_;
};

// A float's bits as an unsigned number in the same order as the floats.
uint32_t OrderedBits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

void DrawShadedSphere(Canvas& canvas, const ViewState& view, const PreviewItem& atom) {
  const ScreenPoint s = Project(view, atom.First.X, atom.First.Y, atom.First.Z);
  const int32_t r = ProjectLength(view, atom.Radius);
  canvas.ShadedDisc(s.X - r, s.Y - r, s.X + r, s.Y + r, ShadingOf(PreviewColour(atom.Colour)));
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

void DrawPreview(const Model& model, const SceneOptions& options, const ViewState& view,
                 OutputSwitches& switches, Canvas& canvas, PreviewStyle style) {
  if (!model.CurrentMolecule) return;
  switches.SinkScreen = true;
  switches.SinkAsc = false;
  switches.Sink3ds = false;
  if (style == PreviewStyle::Flat) {
    ScreenSink sink(canvas, view, options);
    const SceneSinks sinks{nullptr, nullptr, &sink};
    EmitBonds(model, options, switches, sinks);
    EmitAtoms(model, options, switches, sinks);
    return;
  }

  std::vector<PreviewItem> items;
  CollectingSink sink(items, options);
  const SceneSinks sinks{nullptr, nullptr, &sink};
  EmitBonds(model, options, switches, sinks);
  EmitAtoms(model, options, switches, sinks);
  for (const uint32_t i : DepthOrder(view, items)) {
    const PreviewItem& item = items[i];
    if (item.Bond)
      ScreenCylinder(canvas, view, item.First, item.Second, item.Radius, item.LineColour);
    else
      DrawShadedSphere(canvas, view, item);
  }
}

}  // namespace zelto
