// The 3-D view's spheres and cylinders from the emission walk, and picking.
#include "scene/view_instances.h"

#include <cmath>

namespace zelto {
namespace {

Rgb SphereColour(uint16_t colour) {
  return AtomSceneMaterial(colour).Diffuse;
}

// Collects the walk's items with the records they come from.
class InstanceSink : public ObjectSink {
 public:
  InstanceSink(ViewInstances& out, const SceneOptions& options) : out_(out), options_(options) {}

  void AtomObject(const Atom& atom, ModelPoint centre, uint16_t radius, uint16_t colour) override {
    out_.Spheres.push_back({float(centre.X), float(centre.Y), float(centre.Z), float(radius),
                            SphereColour(colour), &atom});
  }

  void BondObject(const Bond&, ModelPoint first, ModelPoint second, uint16_t radius,
                  uint16_t firstColour, uint16_t) override {
    out_.Cylinders.push_back({float(first.X), float(first.Y), float(first.Z), float(second.X),
                              float(second.Y), float(second.Z), float(radius),
                              CylinderSceneMaterial(options_, firstColour).Diffuse});
  }

 private:
  ViewInstances& out_;
  const SceneOptions& options_;
};

}  // namespace

ViewInstances CollectViewInstances(const Model& model, const SceneOptions& options,
                                   OutputSwitches& switches) {
  ViewInstances instances;
  if (!model.CurrentMolecule) return instances;
  instances.Spheres.reserve(size_t(model.AtomCount));
  instances.Cylinders.reserve(model.BondCount * (options.BondColoursByAtoms ? 2 : 1));
  InstanceSink sink(instances, options);
  SceneSinks sinks;
  sinks.Objects = &sink;
  switches.AllOff();
  switches.SinkObjects = true;
  EmitBonds(model, options, switches, sinks);
  EmitAtoms(model, options, switches, sinks);
  switches.AllOff();
  return instances;
}

const ViewSphere* PickSphere(const ViewInstances& instances, const ViewState& view, double x,
                             double y) {
  const ViewSphere* nearest = nullptr;
  double nearestDepth = 0;
  for (const ViewSphere& sphere : instances.Spheres) {
    const ViewPoint p = ProjectExactly(view, sphere.X, sphere.Y, sphere.Z);
    const double r = view.Scale * view.Zoom * sphere.Radius;
    const double dx = x - p.X, dy = y - p.Y;
    if (dx * dx + dy * dy > r * r) continue;
    // The sphere's surface under the point: its centre's depth less the
    // height of the cap there.
    const double depth = p.Depth - std::sqrt(std::max(0.0, r * r - dx * dx - dy * dy));
    if (!nearest || depth < nearestDepth) {
      nearest = &sphere;
      nearestDepth = depth;
    }
  }
  return nearest;
}

}  // namespace zelto
