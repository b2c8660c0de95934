// The placement of template instances, their names and shadow modes.
#include "scene/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

// ---- Vertex arithmetic ----

double Determinant(const Matrix3f& m) {
  return double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
         double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
         double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
}

TEST(DirectionRotation, IsAProperRotationTakingXOntoTheDirection) {
  const Vec3d directions[] = {{250, 0, 0},    {-250, 0, 0}, {0, 250, 0}, {0, 0, -3},
                              {0, 1, 1},      {1, 2, 3},    {-5, 1, 0},  {-1e6, 1e-3, 0},
                              {1e6, 0, 1e-4}, {-7, -7, -7}};
  for (const Vec3d& d : directions) {
    const Matrix3f m = DirectionRotation(d);
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i][0], d[i] / n, 1e-6) << d[0] << "," << d[1];
    EXPECT_NEAR(Determinant(m), 1.0, 1e-5) << d[0] << "," << d[1] << "," << d[2];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double dot = 0;
        for (int k = 0; k < 3; ++k) dot += double(m[k][i]) * m[k][j];
        EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-5);
      }
  }
  // The direction (0, 1, 1): rows (a, 0, -s), (b, c/s, ab/s), (c, -b/s, ac/s).
  const Matrix3f m = DirectionRotation({0, 1, 1});
  const float h = static_cast<float>(1 / std::sqrt(2.0L));
  EXPECT_EQ(m, (Matrix3f{{{0, 0, -1}, {h, h, 0}, {h, -h, 0}}}));
}

TEST(VertexArithmetic, ScaleTranslateAndRotateInPlace) {
  VertexList list = NewVertexList(2);
  SetVertex(list, 1, 1, 2, 3);
  SetVertex(list, 2, -1, 0, 0.5f);
  ScaleVertices(list, {2, 3, 4});
  EXPECT_TRUE(TranslateVertices(list, {10, 20, 30}));
  float x, y, z;
  GetVertex(list, 1, x, y, z);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{12, 26, 42}));
  RotateVertices(list, {0, 250, 0});  // x onto y: (x, y, z) -> (-z, x, -y)
  GetVertex(list, 2, x, y, z);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{-32, 8, -20}));
  VertexList null;
  EXPECT_FALSE(TranslateVertices(null, {1, 1, 1}));
}

// A cylinder template with its axis end points: vertex 1 (0, 0, 0), vertex 2
// (100, 0, 0), vertex 3 on the far rim (100, 20, 0).
VertexList AxisTemplate() {
  VertexList list = NewVertexList(3);
  SetVertex(list, 1, 0, 0, 0);
  SetVertex(list, 2, 100, 0, 0);
  SetVertex(list, 3, 100, 20, 0);
  return list;
}

std::array<double, 3> Vertex(const VertexList& list, uint32_t k) {
  float x, y, z;
  GetVertex(list, k, x, y, z);
  return {x, y, z};
}

std::array<double, 3> Scene(ModelPoint p) {
  return {double(p.X), double(p.Z), -double(p.Y)};
}

void ExpectNear(const std::array<double, 3>& got, const std::array<double, 3>& want, double tol,
                const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " axis " << i;
}

TEST(AscPlacement, CylindersRunFromTheFirstAtomToTheSecondInSceneAxes) {
  struct Case {
    ModelPoint a, b;
  } cases[] = {
      {{0, 0, 0}, {250, 0, 0}},
      {{0, 250, 0}, {0, 0, 0}},    // runs along scene z, from (0, 0, -250) to the origin
      {{500, 0, 0}, {250, 0, 0}},  // the negative x axis
      {{-100, 40, 7}, {130, -220, 300}},
      {{-100000, 0, 0}, {100000, 3000, 0}},         // longer than a 32-bit squared length
      {{40000, -40000, 0}, {-40000, 40000, 1000}},  // beyond the old 16-bit coordinates
  };
  const VertexList shape = AxisTemplate();
  for (const Case& c : cases) {
    VertexList work = CopyVertexList(shape);
    ASSERT_TRUE(PlaceAscCylinder(shape, work, c.a, c.b, 40));
    const std::string what = std::to_string(c.b.X) + "," + std::to_string(c.b.Y);
    const double scale = std::max(1.0, std::fabs(double(c.a.X)) + std::fabs(double(c.b.Y)));
    ExpectNear(Vertex(work, 1), Scene(c.a), 1e-6 * scale, what);
    ExpectNear(Vertex(work, 2), Scene(c.b), 2e-6 * scale, what);
    const auto rim = Vertex(work, 3), end = Vertex(work, 2);
    EXPECT_NEAR(std::hypot(rim[0] - end[0], rim[1] - end[1], rim[2] - end[2]), 40.0, 1e-6 * scale)
        << what;
  }
  VertexList work = CopyVertexList(shape);
  EXPECT_FALSE(PlaceAscCylinder(shape, work, {3, 3, 3}, {3, 3, 3}, 40));
}

TEST(AscPlacement, FactorsOfTheWorkedBond) {
  // A bond from (0,0,0) to (250,0,0) with radius 40 scales by 2.5, 2, 2.
  VertexList shape = AxisTemplate();
  VertexList work = CopyVertexList(shape);
  ASSERT_TRUE(PlaceAscCylinder(shape, work, {0, 0, 0}, {250, 0, 0}, 40));
  EXPECT_EQ(Vertex(work, 3), (std::array<double, 3>{250, 40, 0}));

  VertexList sphere = NewVertexList(1);
  SetVertex(sphere, 1, 100, 0, 0);
  VertexList placed = CopyVertexList(sphere);
  ASSERT_TRUE(PlaceAscSphere(sphere, placed, {250, 500, 750}, 120));
  EXPECT_EQ(Vertex(placed, 1), (std::array<double, 3>{370, 750, -500}));
  ASSERT_TRUE(PlaceAscSphere(sphere, placed, {-100000, 0, 0}, 100));  // no 16-bit wrap
  EXPECT_EQ(Vertex(placed, 1)[0], -99900);
  VertexList other = NewVertexList(2);
  EXPECT_FALSE(PlaceAscSphere(sphere, other, {0, 0, 0}, 100));  // counts differ: skipped
}

TEST(LibraryPlacement, InstancesTurnWithTheView) {
  ViewState view = test::IdentityView();
  // A quarter turn about the screen's vertical axis: model x goes to depth.
  view.Rotation = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  VertexList sphere = NewVertexList(1);
  SetVertex(sphere, 1, 0, 0, 0);
  VertexList placed = CopyVertexList(sphere);
  ASSERT_TRUE(PlaceLibrarySphere(sphere, placed, view.Rotation, {250, 100, 0}, 100));
  // Turned: p = (0, 100, 250); placed at (p1, p3, -p2).
  EXPECT_EQ(Vertex(placed, 1), (std::array<double, 3>{0, 250, -100}));

  const VertexList shape = AxisTemplate();
  VertexList work = CopyVertexList(shape);
  ASSERT_TRUE(PlaceLibraryCylinder(shape, work, view.Rotation, {0, 0, 0}, {250, 100, 0}, 40));
  ExpectNear(Vertex(work, 2), {0, 250, -100}, 1e-3, "turned cylinder end");

  // With the identity the library and ASC placements agree.
  ViewState identity = test::IdentityView();
  VertexList asc = CopyVertexList(shape), lib = CopyVertexList(shape);
  PlaceAscCylinder(shape, asc, {10, 20, 30}, {-70, 90, 400}, 40);
  PlaceLibraryCylinder(shape, lib, identity.Rotation, {10, 20, 30}, {-70, 90, 400}, 40);
  for (uint32_t k = 1; k <= 3; ++k) ExpectNear(Vertex(lib, k), Vertex(asc, k), 1e-3, "identity");
  EXPECT_FALSE(PlaceLibraryCylinder(shape, lib, identity.Rotation, {5, 5, 5}, {5, 5, 5}, 40));
}

TEST(ObjectNames, PaddedToTheirMinimumDigits) {
  struct Case {
    const char* prefix;
    uint32_t number;
    int digits;
    const char* name;
  } cases[] = {{"Atom", 1, 2, "Atom01"},
               {"Atom", 150, 2, "Atom150"},
               {"cylind", 7, 3, "cylind007"},
               {"cylind", 1234, 3, "cylind1234"},
               {"Sphere", 1, 0, "Sphere1"},
               {"Sphere", 65536, 0, "Sphere65536"},
               {"Bond", 4294967295u, 2, "Bond4294967295"},
               {"Spot", 0, 2, "Spot00"}};
  for (const Case& c : cases) EXPECT_EQ(ObjectName(c.prefix, c.number, c.digits), c.name);
}

TEST(ShadowModes, FromTheAtomShadowOptions) {
  for (auto [cast, receive, mode] : {std::tuple{true, true, 0}, std::tuple{false, true, 1},
                                     std::tuple{true, false, 2}, std::tuple{false, false, 3}}) {
    SceneOptions options;
    options.AtomCastShadow = cast;
    options.AtomRecvShadow = receive;
    EXPECT_EQ(ShadowMode(options), mode);
  }
}

TEST(WorkingCopies, TheCylinderIsOnlyCopiedAfterTheSphere) {
  TemplateStores stores = test::TinyTemplates();
  WorkingCopies work;
  EXPECT_TRUE(MakeWorkingCopies(stores, work));
  EXPECT_EQ(work.SphereWork.Storage, stores.Sphere.Vertices.Storage);
  ReleaseTemplate(stores.Sphere);
  EXPECT_FALSE(MakeWorkingCopies(stores, work));
  EXPECT_TRUE(work.CylinderWork.IsNull());
}

}  // namespace
}  // namespace zelto
