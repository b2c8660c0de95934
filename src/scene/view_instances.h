// What the window's 3-D view draws: every shown atom a sphere and every
// shown bond a cylinder (two half cylinders when bonds take their atoms'
// colours), in the materials' colours the exports write, taken from the same
// walk as the exports so the view shows what a saved file holds. Each sphere
// keeps the atom it stands for, so a point of the view can be told back to
// its atom.
//
// This is the one place the view learns the scene: when the scene is
// described as typed primitives, only this file changes.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"
#include "scene/emit.h"
#include "scene/materials.h"
#include "scene/options.h"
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

// The spheres and cylinders of the molecule as the display fields and
// options show it (nothing without a molecule). Leaves every output switch
// off.
ViewInstances CollectViewInstances(const Model& model, const SceneOptions& options,
                                   OutputSwitches& switches);

// The sphere nearest the viewer whose disc covers the window point (x, y)
// of the view (pixels, y down); null when none does.
const ViewSphere* PickSphere(const ViewInstances& instances, const ViewState& view, double x,
                             double y);

}  // namespace zelto
