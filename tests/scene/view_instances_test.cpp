// The 3-D view's records of a described scene (a bond's two halves become
// one cylinder split where they met; a mesh that would make the view read
// past its vertices is left out) and the zoom that fills the window.
#include "scene/view_instances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/describe.h"
#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

// C-O-H in a bent line, bonded as written; an odd length so the halves
// meet at a rounded midpoint.
struct Fixture {
  TestMolecule m;
  Fixture() {
    Atom& c = m.AddAtom(" C  ", 0, 0, 0);
    Atom& o = m.AddAtom(" O  ", 301, 0, 0);
    Atom& h = m.AddAtom(" H  ", 301, 241, 77);
    m.Join(c, o);
    m.Join(o, h);
  }
};

Style BallAndStick(bool bondsByAtoms) {
  Style style;
  style.Mode = DisplayBallStick;
  style.Options.BondColoursByAtoms = bondsByAtoms;
  return style;
}

TEST(ViewInstancesOf, ABondInItsAtomsColoursIsOneCylinderSplitWhereItsHalvesMeet) {
  Fixture f;
  const Scene scene = Describe(f.m.model, f.m.types, BallAndStick(true));
  ASSERT_EQ(scene.Cylinders.Count(), 4u) << "two halves a bond";
  const ViewInstances v = ViewInstancesOf(scene);
  ASSERT_EQ(v.Cylinders.size(), 2u);
  EXPECT_EQ(v.Spheres.size(), 3u);
  for (const ViewCylinder& c : v.Cylinders) {
    // Each side takes its atom's material.
    ASSERT_LT(c.FirstAtom, 3u);
    ASSERT_LT(c.SecondAtom, 3u);
    EXPECT_EQ(c.FirstMaterial, scene.AtomMaterials[c.FirstAtom]);
    EXPECT_EQ(c.SecondMaterial, scene.AtomMaterials[c.SecondAtom]);
    EXPECT_NE(c.FirstMaterial, c.SecondMaterial);
    // Each end is where the bond leaves its atom's sphere: on the sphere,
    // at the bond's radius from the line between the centres.
    const Atom& first = f.m.AtomAt(c.FirstAtom);
    const Atom& second = f.m.AtomAt(c.SecondAtom);
    const double sphere = scene.Spheres.Radii[0];
    const double hidden = std::sqrt(sphere * sphere - double(c.Radius) * c.Radius);
    EXPECT_NEAR(std::hypot(c.X1 - first.X, c.Y1 - first.Y, c.Z1 - first.Z), hidden, 0.01);
    EXPECT_NEAR(std::hypot(c.X2 - second.X, c.Y2 - second.Y, c.Z2 - second.Z), hidden, 0.01);
    // The halves met at the integer midpoint: within a unit of half way
    // between the atoms.
    const double mx = c.X1 + c.Split * (c.X2 - c.X1), my = c.Y1 + c.Split * (c.Y2 - c.Y1),
                 mz = c.Z1 + c.Split * (c.Z2 - c.Z1);
    EXPECT_NEAR(mx, (first.X + second.X) / 2.0, 1.0);
    EXPECT_NEAR(my, (first.Y + second.Y) / 2.0, 1.0);
    EXPECT_NEAR(mz, (first.Z + second.Z) / 2.0, 1.0);
  }
}

TEST(ViewInstancesOf, ABondWhollyInsideItsAtomsHasNoRecordAndOneWithoutSpheresIsWhole) {
  Fixture f;
  // Atoms 1.6 A across on bonds 1.2 and 1.6 A long.
  Style large = BallAndStick(false);
  large.Fixed = FixedRadii{400, 40};
  const Scene inside = Describe(f.m.model, f.m.types, large);
  ASSERT_EQ(inside.Cylinders.Count(), 2u);
  EXPECT_TRUE(ViewInstancesOf(inside).Cylinders.empty());

  Style sticks;
  sticks.Mode = DisplaySticks;
  const ViewInstances v = ViewInstancesOf(Describe(f.m.model, f.m.types, sticks));
  ASSERT_EQ(v.Cylinders.size(), 2u);
  const Atom& c = f.m.AtomAt(0);
  EXPECT_EQ(
      std::hypot(v.Cylinders[0].X1 - c.X, v.Cylinders[0].Y1 - c.Y, v.Cylinders[0].Z1 - c.Z) *
          std::hypot(v.Cylinders[1].X1 - c.X, v.Cylinders[1].Y1 - c.Y, v.Cylinders[1].Z1 - c.Z),
      0)
      << "one of the bonds starts at the carbon's centre";
}

TEST(ViewInstancesOf, ABondInTheBondMaterialIsOneCylinderOfOneMaterial) {
  Fixture f;
  const Scene scene = Describe(f.m.model, f.m.types, BallAndStick(false));
  const ViewInstances v = ViewInstancesOf(scene);
  ASSERT_EQ(v.Cylinders.size(), scene.Cylinders.Count());
  for (size_t i = 0; i < v.Cylinders.size(); ++i) {
    EXPECT_EQ(v.Cylinders[i].FirstMaterial, scene.Cylinders.Materials[i]);
    EXPECT_EQ(v.Cylinders[i].SecondMaterial, scene.Cylinders.Materials[i]);
    EXPECT_EQ(v.Cylinders[i].Radius, float(scene.Cylinders.Radii[i]));
  }
  EXPECT_EQ(v.Materials.size(), scene.Materials.size());
}

TEST(ViewInstancesOf, MeshesKeepTheirMaterialsAndABrokenOneIsLeftOut) {
  Fixture f;
  Scene scene = Describe(f.m.model, f.m.types, BallAndStick(false));
  SceneMesh good;
  good.Positions = {0, 0, 0, 100, 0, 0, 0, 100, 0};
  good.Normals = {0, 0, -1, 0, 0, -1, 0, 0, -1};
  good.Indices = {0, 1, 2};
  good.Material = 1;
  // Two triangles on four corners: the first of three materials, the
  // second with two corners alike.
  SceneMesh coloured = good;
  coloured.Positions.insert(coloured.Positions.end(), {100, 100, 0});
  coloured.Normals.insert(coloured.Normals.end(), {0, 0, -1});
  coloured.Indices = {0, 1, 2, 1, 3, 2};
  coloured.VertexMaterials = {0, 1, 2, 2};
  SceneMesh pastTheEnd = good;
  pastTheEnd.Indices = {0, 1, 3};
  SceneMesh noNormals = good;
  noNormals.Normals.clear();
  scene.Meshes = {good, coloured, pastTheEnd, noNormals};
  const ViewInstances v = ViewInstancesOf(scene);
  ASSERT_EQ(v.Meshes.size(), 2u);
  EXPECT_EQ(v.Meshes[0].TriangleMaterials, (std::vector<uint32_t>{1}));
  EXPECT_EQ(v.Meshes[1].TriangleMaterials, (std::vector<uint32_t>{0, 2}));
}

TEST(ViewInstancesOf, NoMoleculeHasNothingToDraw) {
  Model model;
  TypeTable types;
  EXPECT_TRUE(ViewInstancesOf(Describe(model, types, BallAndStick(false))).Empty());
}

// Where the records reach on the screen at the view's zoom: the largest
// distance from the origin across and up and down, in pixels.
std::pair<double, double> ReachOnScreen(const ViewInstances& v, const ViewState& view) {
  double across = 0, upDown = 0;
  const double scale = view.Scale * view.Zoom;
  const auto reach = [&](double x, double y, double z, double radius) {
    const ViewPoint p = ProjectExactly(view, x, y, z);
    across = std::max(across, std::abs(p.X - view.OriginX) + radius * scale);
    upDown = std::max(upDown, std::abs(p.Y - view.OriginY) + radius * scale);
  };
  for (const ViewSphere& s : v.Spheres) reach(s.X, s.Y, s.Z, s.Radius);
  for (const ViewCylinder& c : v.Cylinders) {
    reach(c.X1, c.Y1, c.Z1, c.Radius);
    reach(c.X2, c.Y2, c.Z2, c.Radius);
  }
  for (const ViewMesh& m : v.Meshes)
    for (size_t i = 0; i + 2 < m.Positions.size(); i += 3)
      reach(m.Positions[i], m.Positions[i + 1], m.Positions[i + 2], 0);
  return {across, upDown};
}

TEST(FillingZoom, TheFarthestRecordComesToTheMarginOfTheNearerEdge) {
  struct Case {
    std::string Name;
    uint16_t Width, Height;
    ViewInstances Records;
    bool Turned;  // a quarter turn about the vertical axis
  };
  ViewInstances alongX, alongY, alongZ, large, mesh;
  alongX.Spheres = {{-2000, 0, 0, 50}, {1500, 10, 0, 50}};
  alongY.Spheres = {{0, -800, 0, 50}, {0, 1200, 0, 50}};
  alongZ.Spheres = {{0, 0, -3000, 50}, {0, 0, 0, 50}};
  large.Spheres = {{0, 0, 0, 900}};
  large.Cylinders = {{100, 0, 0, 40, -700, 300, 0, 1, 0, 0}};
  mesh.Meshes = {{{0, 0, 0, 2500, 0, 0, 0, 400, 0}, {}, {0, 1, 2}, {0}}};
  const Case cases[] = {
      {"a line across, a wide window", 800, 600, alongX, false},
      {"a line across, a tall window", 400, 900, alongX, false},
      {"a line up and down", 800, 600, alongY, false},
      {"a line in depth, turned across", 800, 600, alongZ, true},
      {"radii count", 600, 600, large, false},
      {"a mesh counts", 700, 500, mesh, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ViewState view;
    ResetView(view);
    SetViewSize(view, c.Width, c.Height);
    view.Scale = 0.1;
    if (c.Turned) view.Rotation = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    view.ChangeFlags = 0;
    UpdateView(view);
    view.Zoom = FillingZoom(c.Records, view);
    UpdateView(view);
    const auto [across, upDown] = ReachOnScreen(c.Records, view);
    const double halfWidth = view.ViewWidth / 2.0 - 2, halfHeight = view.ViewHeight / 2.0;
    // One edge is reached at the margin; neither is passed.
    EXPECT_LE(across, kFillMargin * halfWidth + 1e-6);
    EXPECT_LE(upDown, kFillMargin * halfHeight + 1e-6);
    EXPECT_TRUE(std::abs(across - kFillMargin * halfWidth) < 1e-6 ||
                std::abs(upDown - kFillMargin * halfHeight) < 1e-6)
        << across << " across, " << upDown << " up and down";
  }
}

TEST(FillingZoom, NothingToFitLeavesTheFit) {
  ViewState view;
  ResetView(view);
  EXPECT_EQ(FillingZoom(ViewInstances{}, view), 1);
  ViewInstances point;
  point.Spheres = {{0, 0, 0, 0}};
  EXPECT_EQ(FillingZoom(point, view), 1);
}

}  // namespace
}  // namespace zelto
