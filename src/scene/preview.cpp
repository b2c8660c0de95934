// The preview: bonds as grey lines, atoms as outlined discs.
#include "scene/preview.h"

namespace zelto {

const std::array<Rgb, 16> PreviewColours = {{
    {200, 200, 200},
    {143, 143, 255},
    {240, 0, 0},
    {255, 200, 50},
    {255, 255, 255},
    {255, 192, 203},
    {218, 165, 32},
    {0, 0, 255},
    {255, 165, 0},
    {128, 128, 144},
    {165, 42, 42},
    {160, 32, 240},
    {255, 20, 147},
    {0, 255, 0},
    {178, 34, 34},
    {34, 139, 34},
}};

Rgb PreviewColour(uint16_t colour) {
  return colour < PreviewColours.size() ? PreviewColours[colour] : kPreviewGrey;
}

void ScreenCylinder(Canvas& canvas, const ViewState& view, ModelPoint first, ModelPoint second,
                    uint16_t radius) {
  canvas.SetSolidPen(ProjectLength(view, radius), kPreviewGrey);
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
  ScreenSink(Canvas& canvas, const ViewState& view) : canvas_(canvas), view_(view) {}

  void Sphere(ModelPoint centre, uint16_t radius, uint16_t colour) override {
    ScreenSphere(canvas_, view_, centre, radius, colour);
  }

  void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, uint16_t, uint16_t) override {
    ScreenCylinder(canvas_, view_, first, second, radius);
  }

 private:
  Canvas& canvas_;
  const ViewState& view_;
};

}  // namespace

void DrawPreview(const Model& model, const SceneOptions& options, const ViewState& view,
                 OutputSwitches& switches, Canvas& canvas) {
  if (!model.CurrentMolecule) return;
  switches.SinkScreen = true;
  switches.SinkAsc = false;
  switches.Sink3ds = false;
  ScreenSink sink(canvas, view);
  const SceneSinks sinks{nullptr, nullptr, &sink};
  EmitBonds(model, options, switches, sinks);
  EmitAtoms(model, options, switches, sinks);
}

}  // namespace zelto
