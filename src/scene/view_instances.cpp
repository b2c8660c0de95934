// The 3-D view's spheres and cylinders from the described scene, and picking.
#include "scene/view_instances.h"

#include <cmath>

namespace zelto {
ViewInstances CollectViewInstances(const Scene& scene) {
  ViewInstances instances;
  if (!scene.HasMolecule()) return instances;
  const SceneSpheres& spheres = scene.Spheres;
  const SceneCylinders& cylinders = scene.Cylinders;
  instances.Spheres.reserve(spheres.Count());
  instances.Cylinders.reserve(cylinders.Count());
  for (size_t i = 0; i < cylinders.Count(); ++i) {
    const ModelPoint& a = cylinders.Firsts[i];
    const ModelPoint& b = cylinders.Seconds[i];
    instances.Cylinders.push_back({float(a.X), float(a.Y), float(a.Z), float(b.X), float(b.Y),
                                   float(b.Z), float(cylinders.Radii[i]),
                                   scene.Materials[cylinders.Materials[i]].Diffuse});
  }
  for (size_t i = 0; i < spheres.Count(); ++i) {
    const ModelPoint& c = spheres.Centres[i];
    instances.Spheres.push_back({float(c.X), float(c.Y), float(c.Z), float(spheres.Radii[i]),
                                 scene.Materials[spheres.Materials[i]].Diffuse,
                                 &scene.AtomAt(spheres.Atoms[i])});
  }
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
