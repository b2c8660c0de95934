// The preview: bonds as lines, atoms as outlined discs.
#include "scene/preview.h"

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

class ScreenSink : public SceneSink {
 public:
  ScreenSink(Canvas& canvas, const ViewState& view, const SceneOptions& options)
      : canvas_(canvas), view_(view), byAtoms_(options.BondColoursByAtoms) {}

  void Sphere(ModelPoint centre, uint16_t radius, uint16_t colour) override {
    ScreenSphere(canvas_, view_, centre, radius, colour);
  }

  void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, uint16_t firstColour,
                uint16_t) override {
    ScreenCylinder(canvas_, view_, first, second, radius,
                   byAtoms_ ? PreviewColour(firstColour % kAtomMaterialCount) : kPreviewGrey);
  }

 private:
  Canvas& canvas_;
  const ViewState& view_;
  bool byAtoms_;
};

}  // namespace

void DrawPreview(const Model& model, const SceneOptions& options, const ViewState& view,
                 OutputSwitches& switches, Canvas& canvas) {
  if (!model.CurrentMolecule) return;
  switches.SinkScreen = true;
  switches.SinkAsc = false;
  switches.Sink3ds = false;
  ScreenSink sink(canvas, view, options);
  const SceneSinks sinks{nullptr, nullptr, &sink};
  EmitBonds(model, options, switches, sinks);
  EmitAtoms(model, options, switches, sinks);
}

}  // namespace zelto
