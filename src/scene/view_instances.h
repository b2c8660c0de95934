// What the window's 3-D view draws: the described scene's spheres and
// cylinders (two half cylinders when bonds take their atoms' colours), in
// their materials' colours, so the view shows what a saved file holds. Each
// sphere keeps the atom it stands for, so a point of the view can be told
// back to its atom.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"
#include "scene/materials.h"
#include "scene/scene.h"
#include "view/view.h"

namespace zelto {

// Positions and radii in model units (1/250 Angstrom), centred as the view
// centres the molecule.
struct ViewSphere {
  float X = 0, Y = 0, Z = 0;
  float Radius = 0;
  Rgb Colour;
  const Atom* Source = nullptr;
};

struct ViewCylinder {
  float X1 = 0, Y1 = 0, Z1 = 0;
  float X2 = 0, Y2 = 0, Z2 = 0;
  float Radius = 0;
  Rgb Colour;
};

struct ViewInstances {
  std::vector<ViewSphere> Spheres;
  std::vector<ViewCylinder> Cylinders;
  bool Empty() const { return Spheres.empty() && Cylinders.empty(); }
};

// The spheres and cylinders of the scene (nothing without a molecule), in
// the molecule's own axes: the view turns them.
ViewInstances CollectViewInstances(const Scene& scene);

// The sphere nearest the viewer whose disc covers the window point (x, y)
// of the view (pixels, y down); null when none does.
const ViewSphere* PickSphere(const ViewInstances& instances, const ViewState& view, double x,
                             double y);

}  // namespace zelto
