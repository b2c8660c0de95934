// The scene graph (unit meshes, placement, names, materials), the glTF and
// OBJ writers' bytes and files, and their refusals.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>

#include "base/byte_sink.h"
#include "scene/describe.h"
#include "scene/export_graph.h"
#include "scene/gltf_writer.h"
#include "scene/obj_writer.h"
#include "scene/preview.h"
#include "scene/scene_graph.h"
#include "scene_test_support.h"

namespace zelto {
namespace {

using Vec = std::array<double, 3>;

double Norm(const Vec& v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Takes q as x, y, z, w and computes t = 2(q × v), then v + w·t + q × t. It doesn't normalise, so
// q must have unit length. For q = (0, 0, √½, √½) and v = (1, 0, 0), t is (0, √2, 0) and the
// result is (0, 1, 0), a quarter turn about z.
Vec Rotated(const Quaternion& q, const Vec& v) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double tx = 2 * (y * v[2] - z * v[1]), ty = 2 * (z * v[0] - x * v[2]),
               tz = 2 * (x * v[1] - y * v[0]);
  return {v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz),
          v[2] + w * tz + (x * ty - y * tx)};
}

// ---- Unit meshes ----

struct TemplateCase {
  const char* file;
  TemplateShape shape;
  size_t faces;                  // triangles of the template
  // A polyhedron with its corners on the unit sphere holds less than 4π/3 ≈ 4.189, and finer ones
  // come closer, so the lower bound rises with the face count. An n-sided prism of radius and
  // length 1 holds n/2 · sin(2π/n): about 2.83 for 8 sides, 3.06 for 16 and 3.12 for 32.
  double volumeLow, volumeHigh;  // of the closed unit mesh
};

class UnitMeshOfTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(UnitMeshOfTemplate, IsClosedOutwardWithUnitNormalsSplitBySmoothing) {
  const TemplateCase c = GetParam();
  TemplateStore store;
  CollectingMessages messages;
  // Fatal, because the checks below would otherwise run on a store without a usable template.
  ASSERT_TRUE(LoadTemplate(store, c.shape, test::BundledTemplatePath(c.file), messages).Ok());
  const UnitMesh mesh = MakeUnitMesh(store, c.shape);
  // Three indices per face, so 80 faces must give 240. A face dropped as degenerate would show up
  // here.
  ASSERT_EQ(mesh.Indices.size(), 3 * c.faces);
  ASSERT_EQ(mesh.Normals.size(), mesh.Positions.size());

  // Signed volume by the divergence theorem: positive only when every face
  // is counter-clockwise seen from outside.
  double volume = 0;
  // Adds a·(b × d)/6, the signed volume of the tetrahedron between the origin and one triangle.
  // Corners (1,0,0), (0,1,0), (0,0,1) give +1/6, and swapping two of them gives -1/6, so a flipped
  // face lowers the sum instead of adding to it.
  for (size_t i = 0; i < mesh.Indices.size(); i += 3) {
    const float* a = &mesh.Positions[3 * mesh.Indices[i]];
    const float* b = &mesh.Positions[3 * mesh.Indices[i + 1]];
    const float* d = &mesh.Positions[3 * mesh.Indices[i + 2]];
    volume += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
               a[2] * (b[0] * d[1] - b[1] * d[0])) /
              6.0;
  }
  EXPECT_GT(volume, c.volumeLow) << c.file;
  EXPECT_LT(volume, c.volumeHigh) << c.file;

  for (size_t v = 0; v < mesh.VertexCount(); ++v) {
    const Vec n{mesh.Normals[3 * v], mesh.Normals[3 * v + 1], mesh.Normals[3 * v + 2]};
    const Vec p{mesh.Positions[3 * v], mesh.Positions[3 * v + 1], mesh.Positions[3 * v + 2]};
    EXPECT_NEAR(Norm(n), 1.0, 1e-6) << c.file << " vertex " << v;
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(p[k], mesh.Min[k]);
      EXPECT_LE(p[k], mesh.Max[k]);
    }
    // Normal and position both have a length of about 1 here, so their dot product is the cosine
    // of the angle between them. The bound of 0.97 lets the averaged normal lean about 14 degrees
    // from the radius.
    if (c.shape == TemplateShape::Sphere) {
      // Smooth all over: the normal is the outward radius.
      EXPECT_GT(n[0] * p[0] + n[1] * p[1] + n[2] * p[2], 0.97) << c.file;
    } else if (std::fabs(n[0]) > 1e-6) {
      // A cap vertex: the cap is flat and faces away from the cylinder.
      EXPECT_NEAR(std::fabs(n[0]), 1.0, 1e-6) << c.file;
      // The caps lie at x = 0 and x = 1, so 0.5 tells them apart: the near one must face -x and
      // the far one +x. Rim points need separate cap and side vertices, since a normal averaged
      // over both would have an x part between 0 and 1 and fail the check above.
      EXPECT_EQ(n[0] > 0, p[0] > 0.5) << c.file;
    } else {
      // A side vertex: the side is smooth, the normal radial.
      EXPECT_NEAR(n[1] * p[1] + n[2] * p[2], 1.0, 1e-3) << c.file;
    }
  }
  for (int k = 0; k < 3; ++k) {
    // The unit cylinder starts at x = 0 and ends at x = 1, so that a bond can be placed by its
    // first atom. The sphere is centred on the origin and spans -1 to 1 on all three axes.
    EXPECT_FLOAT_EQ(mesh.Min[k], k == 0 && c.shape == TemplateShape::Cylinder ? 0.0f : -1.0f);
    EXPECT_FLOAT_EQ(mesh.Max[k], 1.0f);
  }
}

constexpr double kPi = 3.14159265358979323846;

INSTANTIATE_TEST_SUITE_P(
    Bundled, UnitMeshOfTemplate,
    ::testing::Values(TemplateCase{"sphere-42.asc", TemplateShape::Sphere, 80, 3.0, 4 * kPi / 3},
                      TemplateCase{"sphere-162.asc", TemplateShape::Sphere, 320, 3.9, 4 * kPi / 3},
                      TemplateCase{"sphere-642.asc", TemplateShape::Sphere, 1280, 4.1, 4 * kPi / 3},
                      TemplateCase{"cylinder-8.asc", TemplateShape::Cylinder, 32, 2.8, 2.9},
                      TemplateCase{"cylinder-16.asc", TemplateShape::Cylinder, 64, 3.0, 3.1},
                      TemplateCase{"cylinder-32.asc", TemplateShape::Cylinder, 128, 3.1, kPi}),
    [](const auto& info) {
      std::string name = info.param.file;
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so
      // "sphere-42.asc" becomes "sphere_42_asc". The cast matters because isalnum is undefined for
      // a negative char.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Two faces on a shared edge: one vertex each where they smooth together,
// two where they do not; a face repeating a vertex is dropped.
TEST(UnitMesh, SharesVerticesOnlyWithinASmoothingGroup) {
  // Two triangles have six corners. Smoothing across their common edge merges the two corners at
  // each of its ends, leaving four vertices. Group 0 smooths with nothing, not even another face
  // of group 0, hence six.
  struct Case {
    int first, second;  // smoothing groups
    size_t vertices;
  };
  for (const Case c : {Case{1, 1, 4}, Case{1, 2, 6}, Case{0, 0, 6}, Case{3, 3, 4}}) {
    // The two real faces meet at a right angle along the edge from vertex 0 to vertex 1, so it is
    // the group and not the angle that decides about sharing. Face 2 names vertex 0 twice and has
    // no area.
    const std::string text =
        "Named object: \"Fold\"\r\nTri-mesh, Vertices: 4     Faces: 3\r\nVertex list:\r\n"
        "Vertex 0:  X: 0.000000     Y: 0.000000     Z: 0.000000\r\n"
        "Vertex 1:  X: 100.000000     Y: 0.000000     Z: 0.000000\r\n"
        "Vertex 2:  X: 0.000000     Y: 20.000000     Z: 0.000000\r\n"
        "Vertex 3:  X: 0.000000     Y: 0.000000     Z: 20.000000\r\n"
        "Face list:\r\n"
        "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\r\nSmoothing:  " +
        std::to_string(c.first) +
        "\r\nFace 1:    A:0 B:3 C:1 AB:1 BC:1 CA:1\r\nSmoothing:  " + std::to_string(c.second) +
        "\r\nFace 2:    A:0 B:0 C:1 AB:1 BC:1 CA:1\r\nSmoothing:  1\r\n";
    TemplateStore store;
    ASSERT_EQ(test::ParseText(TemplateShape::Cylinder, text, store), 0);
    const UnitMesh mesh = MakeUnitMesh(store, TemplateShape::Cylinder);
    EXPECT_EQ(mesh.VertexCount(), c.vertices) << c.first << "/" << c.second;
    // Two faces of three corners; the third face in the text must leave no indices behind.
    EXPECT_EQ(mesh.Indices.size(), 6u);
    // The unit shape: x over 100, y and z over 20.
    EXPECT_FLOAT_EQ(mesh.Max[0], 1.0f);
    EXPECT_FLOAT_EQ(mesh.Max[1], 1.0f);
  }
}

// ---- Placement, names, materials ----

class GraphFixture : public ::testing::Test {
 protected:
  test::TestMolecule m;
  TemplateStores templates = test::BundledTemplates();
  SceneOptions options;

  // Ball and stick, turned as `view` is.
  Scene SceneAt(const ViewState& view) const {
    return Describe(m.model, m.types, StyleOfView(DisplayBallStick, options, view));
  }
  SceneGraph Build(const ViewState& view, double scale = 1.0) {
    SceneGraph graph;
    EXPECT_TRUE(BuildSceneGraph(SceneAt(view), templates, {scale}, graph));
    return graph;
  }
};

TEST_F(GraphFixture, ScenePointIsTheViewTurnTakenToYUp) {
  struct Case {
    Matrix3 rotation;
    ModelPoint p;
    Vec expected;  // scene units at 1 per Angstrom
  };
  const Matrix3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Each row gives one screen coordinate: (250, -500, 0) turns to (0, -500, -250). Dividing by 250
  // units per Angstrom and negating y and z gives (0, 2, 1), the last case below.
  const Matrix3 quarter{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};  // about the screen's y axis
  for (const Case& c : {
           Case{identity, {250, 0, 0}, {1, 0, 0}},
           Case{identity, {0, 250, 0}, {0, -1, 0}},  // screen y points down
           Case{identity, {0, 0, 500}, {0, 0, -2}},  // depth points away from the viewer
           Case{quarter, {0, 0, 250}, {1, 0, 0}},
           Case{quarter, {250, -500, 0}, {0, 2, 1}},
       }) {
    const Vec got = ScenePoint(c.rotation, c.p, 1.0 / kUnitsPerAngstrom);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-12);
  }
  // The map is a proper rotation: x cross y is z.
  const Vec x = ScenePoint(identity, {1, 0, 0}, 1), y = ScenePoint(identity, {0, 1, 0}, 1),
            z = ScenePoint(identity, {0, 0, 1}, 1);
  // Exact comparison works because the inputs are 0 and 1 at scale 1. Negating one axis would
  // mirror the molecule and swap its chirality; negating both y and z is a half turn about x,
  // which keeps it.
  EXPECT_EQ(x[1] * y[2] - x[2] * y[1], z[0]);
  EXPECT_EQ(x[2] * y[0] - x[0] * y[2], z[1]);
  EXPECT_EQ(x[0] * y[1] - x[1] * y[0], z[2]);
}

TEST_F(GraphFixture, BondsRunFromTheirFirstAtomAlongTheirDirection) {
  const Vec directions[] = {{1, 0, 0}, {-1, 0, 0},  {0, 1, 0},    {0, -1, 0},
                            {0, 0, 1}, {3, -4, 12}, {-5, 1e-4, 0}};
  for (const Vec& d : directions) {
    m.model = Model{};
    Atom& a = m.AddAtom(" C  ", 250, 500, -750);
    Atom& b =
        m.AddAtom(" O  ", 250 + int32_t(std::lround(d[0] * 100)),
                  500 + int32_t(std::lround(d[1] * 100)), -750 + int32_t(std::lround(d[2] * 100)));
    m.Join(a, b);
    const ViewState view = test::IdentityView(300);
    const SceneGraph graph = Build(view, 2.0);
    ASSERT_EQ(graph.Bonds.size(), 1u);
    ASSERT_EQ(graph.Atoms.size(), 2u);
    const PlacedObject& bond = graph.Bonds[0];
    const Vec first = ScenePoint(view.Rotation, {a.X, a.Y, a.Z}, 2.0 / 250);
    const Vec second = ScenePoint(view.Rotation, {b.X, b.Y, b.Z}, 2.0 / 250);
    const Vec along{second[0] - first[0], second[1] - first[1], second[2] - first[2]};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(bond.Translation[k], first[k], 1e-5);
    EXPECT_NEAR(bond.Scale[0], Norm(along), 1e-5);
    EXPECT_NEAR(bond.Scale[1], BallStickBondRadius(options) * 2.0 / 250, 1e-6);
    EXPECT_EQ(bond.Scale[1], bond.Scale[2]);
    const Quaternion& q = bond.Rotation;
    EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]), 1.0, 1e-6);
    // The unit cylinder's far end lands on the second atom.
    const Vec end = Rotated(q, {bond.Scale[0], 0, 0});
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(end[k] + bond.Translation[k], second[k], 1e-4) << d[0] << "," << d[1];
    // Atoms: uniform scale of their radius, no rotation, at their centres.
    EXPECT_EQ(graph.Atoms[1].Rotation, kNoRotation);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(graph.Atoms[1].Translation[k], second[k], 1e-5);
    EXPECT_FLOAT_EQ(graph.Atoms[0].Scale[0], float(BallStickAtomRadius(options) * 2.0 / 250));
  }
}

// Atoms the archive describes are named by atom, residue and chain with
// residue number (and insertion code); others keep the element symbol.
TEST_F(GraphFixture, ArchiveAtomsAreNamedByAtomResidueAndChain) {
  struct Case {
    const char* atomName;
    const char* residue;
    const char* chain;
    int32_t number;
    char insertion;
    std::string expected;
  } cases[] = {
      {"CA", "ALA", "A", 5, ' ', "CA ALA A5"},  {"O5'", "DG", "B", -3, ' ', "O5' DG B-3"},
      {"ZN", "ZN", "", 101, 'A', "ZN ZN 101A"}, {"N", "", "AAA", 7, ' ', "N AAA7"},
      {nullptr, nullptr, nullptr, 0, ' ', "C"},  // no archive data
  };
  for (const Case& c : cases) {
    Atom& atom = m.AddAtom(" CA ", int32_t(m.model.AtomCount) * 1000, 0, 0);
    if (!c.atomName) continue;
    atom.AtomName = NameId(m.model, c.atomName);
    atom.ResidueName = NameId(m.model, c.residue);
    atom.Chain = NameId(m.model, c.chain);
    atom.ResidueNumber = c.number;
    atom.InsertionCode = c.insertion;
  }
  const SceneGraph graph = Build(test::IdentityView(500));
  ASSERT_EQ(graph.Atoms.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(SceneObjectName(ObjectKind::Atom, graph.Atoms[i], m.types),
              "Atom" + std::to_string(i + 1) + " " + cases[i].expected);
}

TEST_F(GraphFixture, ObjectsAreTheShownOnesNamedAndNumberedInWalkOrder) {
  Atom& c = m.AddAtom(" CA ", 0, 0, 0);  // carbon (PDB convention)
  Atom& h = m.AddAtom(" H  ", 300, 0, 0);
  Atom& ca = m.AddAtom("CA  ", 0, 600, 0);  // calcium
  m.AddAtom(" XX ", 0, 0, 900);             // no element
  m.Join(c, h);
  m.Join(c, ca);
  const ViewState view = test::IdentityView(500);

  SceneGraph graph = Build(view);
  ASSERT_EQ(graph.Atoms.size(), 4u);
  std::vector<std::string> names;
  for (const PlacedObject& atom : graph.Atoms)
    names.push_back(SceneObjectName(ObjectKind::Atom, atom, m.types));
  EXPECT_EQ(names, (std::vector<std::string>{"Atom1 C", "Atom2 H", "Atom3 Ca", "Atom4"}));
  ASSERT_EQ(graph.Bonds.size(), 2u);
  EXPECT_EQ(SceneObjectName(ObjectKind::Bond, graph.Bonds[1], m.types), "Bond2");

  // Hidden hydrogens take their bonds with them; numbers stay dense.
  options.HideHydrogens = true;
  graph = Build(view);
  ASSERT_EQ(graph.Atoms.size(), 3u);
  EXPECT_EQ(SceneObjectName(ObjectKind::Atom, graph.Atoms[1], m.types), "Atom2 Ca");
  ASSERT_EQ(graph.Bonds.size(), 1u);
  EXPECT_EQ(graph.Bonds[0].Number, 1u);
}

TEST_F(GraphFixture, OneMeshPerTemplateAndMaterialAndOneMaterialPerName) {
  for (int i = 0; i < 6; ++i) m.AddAtom(i % 2 ? " O  " : " C  ", i * 300, 0, 0);
  for (int i = 0; i + 1 < 6; ++i) m.Join(m.AtomAt(i), m.AtomAt(i + 1));
  for (const uint8_t bondMaterial : {BondCopper, BondSilver, BondGold}) {
    options.RenderBondMat = bondMaterial;
    const SceneGraph graph = Build(test::IdentityView(900));
    // Carbon and oxygen spheres, one bond cylinder.
    ASSERT_EQ(graph.Meshes.size(), 3u);
    std::vector<std::string> materials;
    for (const MaterialLook& look : graph.Materials) materials.push_back(look.Name);
    const std::string bondName = BondSceneMaterial(bondMaterial).Name;
    EXPECT_EQ(materials.front(), bondName);  // bonds come first in the walk
    EXPECT_EQ(std::count(materials.begin(), materials.end(), bondName), 1);
    const MaterialLook& bond = graph.Materials[graph.Meshes[graph.Bonds[0].Mesh].Material];
    EXPECT_EQ(bond.Metallic, 1.0f) << bondName;
    for (const PlacedObject& atom : graph.Atoms) {
      const MaterialLook& look = graph.Materials[graph.Meshes[atom.Mesh].Material];
      const SceneMaterial& element =
          AtomSceneMaterial(ElementTable[ElementOfAtom(m.types, *atom.Source)].Colour);
      EXPECT_EQ(look.Name, element.Name);
      EXPECT_EQ(look.Srgb,
                (std::array<uint8_t, 3>{element.Diffuse.R, element.Diffuse.G, element.Diffuse.B}));
    }
  }

  // Coloured by their atoms, bonds are two halves in the atoms' materials.
  options.BondColoursByAtoms = true;
  const SceneGraph graph = Build(test::IdentityView(900));
  ASSERT_EQ(graph.Bonds.size(), 10u);
  for (size_t i = 0; i < graph.Bonds.size(); ++i)
    EXPECT_EQ(graph.Materials[graph.Meshes[graph.Bonds[i].Mesh].Material].Metallic, 0.0f);
  EXPECT_EQ(graph.Meshes.size(), 4u);  // two sphere and two cylinder meshes
  EXPECT_EQ(graph.Materials.size(), 2u);
  EXPECT_NEAR(graph.Bonds[0].Scale[0] + graph.Bonds[1].Scale[0], 300.0 / 250, 1e-5);
}

TEST(MaterialLooks, MetalsAreMetallicAndShinierMaterialsSmoother) {
  struct Case {
    const char* name;
    bool metal;
    bool glossy;  // smoother than the plain plastics
  };
  const Case cases[] = {{"Red Plstc", false, false},    {"Pink Plstc ref", false, true},
                        {"Red Plstc Ref", false, true}, {"Copper", true, true},
                        {"Blue Metal", true, true},     {"Silver", true, true},
                        {"Gold (light)", true, true},   {"White Plstc", false, false}};
  const float plain = LookOfMaterial(MaterialOf(AtomSceneMaterial(2))).Roughness;  // "Red Plstc"
  for (const Case& c : cases) {
    const auto material =
        std::find_if(SceneMaterials.begin(), SceneMaterials.end(),
                     [&](const SceneMaterial& m) { return m.Name == std::string(c.name); });
    ASSERT_NE(material, SceneMaterials.end()) << c.name;
    const MaterialLook look = LookOfMaterial(MaterialOf(*material));
    EXPECT_EQ(look.Name, c.name);
    EXPECT_EQ(look.Metallic, c.metal ? 1.0f : 0.0f) << c.name;
    EXPECT_EQ(look.Roughness < plain, c.glossy) << c.name;
    EXPECT_GT(look.Roughness, 0.0f);
    EXPECT_EQ(look.Srgb, (std::array<uint8_t, 3>{material->Diffuse.R, material->Diffuse.G,
                                                 material->Diffuse.B}));
  }
  EXPECT_EQ(LinearFromSrgb(0), 0.0f);
  EXPECT_FLOAT_EQ(LinearFromSrgb(255), 1.0f);
  EXPECT_NEAR(LinearFromSrgb(10), 10 / 255.0 / 12.92, 1e-7);  // the linear toe
  EXPECT_NEAR(LinearFromSrgb(128), 0.2158605, 1e-6);          // the power curve
}

// ---- Numbers ----

TEST(NumberTexts, FixedShortestAndExact) {
  struct FixedCase {
    double value;
    int decimals;
    const char* text;
  };
  // Trailing zeros and a bare decimal point are dropped, a value that rounds to zero loses its
  // minus sign, and NaN is written as 0 because JSON has no way to express it.
  for (const FixedCase c :
       {FixedCase{1.5, 4, "1.5"}, FixedCase{-0.00004, 4, "0"}, FixedCase{-0.00005, 4, "-0.0001"},
        FixedCase{12.0, 4, "12"}, FixedCase{0.123456, 4, "0.1235"}, FixedCase{-7.25, 0, "-7"},
        FixedCase{1e-9, 12, "0.000000001"}, FixedCase{NAN, 4, "0"}}) {
    char text[kMaxNumberChars];
    // The writer's return value tells where the text ends, so the buffer needs no terminating
    // null.
    EXPECT_EQ(std::string(text, FixedText(text, c.value, c.decimals)), c.text) << c.value;
  }
  // The shortest text has to give the same value back when read as a float, the exact text when
  // read as a double. For 0.1f, "0.1" passes the first test but not the second, since the float
  // lies slightly above 0.1.
  for (const float value : {0.1f, -1.0f / 3, 1e-20f, 123456.789f, -0.0f}) {
    char text[kMaxNumberChars];
    const std::string shortest(text, ShortestText(text, value));
    EXPECT_EQ(std::strtof(shortest.c_str(), nullptr), value) << shortest;
    EXPECT_NE(shortest, "-0");
    const std::string exact(text, ExactText(text, value));
    EXPECT_EQ(std::strtod(exact.c_str(), nullptr), double{value}) << exact;
  }
  // The decimals follow the scale so that the last digit stays worth 0.0001 Angstrom: at 0.01
  // units per Angstrom, six decimals resolve 0.000001 units, which is the same distance.
  EXPECT_EQ(DecimalsForScale(1.0), 4);
  EXPECT_EQ(DecimalsForScale(0.1), 5);
  EXPECT_EQ(DecimalsForScale(0.01), 6);
  EXPECT_EQ(DecimalsForScale(100.0), 2);
}

// ---- The .glb container ----

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

class GlbFixture : public GraphFixture {
 protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i) m.AddAtom(i == 2 ? " N  " : " C  ", i * 330, (i % 2) * 200, 0);
    for (int i = 0; i + 1 < 5; ++i) m.Join(m.AtomAt(i), m.AtomAt(i + 1));
  }
};

TEST_F(GlbFixture, ContainerHasAlignedPaddedChunksThatHoldTheMeshes) {
  for (const GltfLayout layout : {GltfLayout::NodePerObject, GltfLayout::Instanced}) {
    const SceneGraph graph = Build(test::IdentityView(700));
    // A sink without a target only counts. This first pass finds the length of the JSON, which
    // WriteGlb has to know beforehand because the lengths in the header come before the text
    // itself.
    ByteSink counter;
    WriteGltfJson(counter, graph, m.types, layout, {});
    std::string glb;
    {
      ByteSink out(glb);
      WriteGlb(out, graph, m.types, layout, counter.Count());
    }
    // The least a file with both chunks can hold: a 12-byte header and two chunk heads of 8 bytes.
    ASSERT_GE(glb.size(), 28u);
    EXPECT_EQ(glb.substr(0, 4), "glTF");
    EXPECT_EQ(U32At(glb, 4), 2u);
    EXPECT_EQ(U32At(glb, 8), glb.size());
    // The first chunk's length is at byte 12, its type at 16 and its data at 20. The length
    // includes the padding, which is why the unpadded count from the first pass is used to find
    // where the text ends.
    const uint32_t jsonLength = U32At(glb, 12);
    EXPECT_EQ(glb.substr(16, 4), std::string("JSON"));
    EXPECT_EQ(jsonLength % 4, 0u);
    const std::string json = glb.substr(20, jsonLength);
    EXPECT_EQ(json.substr(0, counter.Count()).back(), '}');
    EXPECT_EQ(json.find_first_not_of(' ', counter.Count()), std::string::npos);  // space padding
    const size_t bin = 20 + jsonLength;
    const uint32_t binLength = U32At(glb, bin);
    // The type ends in a null byte, so the length is given explicitly; the literal alone would
    // stop at three characters.
    EXPECT_EQ(glb.substr(bin + 4, 4), std::string("BIN\0", 4));
    EXPECT_EQ(binLength % 4, 0u);
    EXPECT_EQ(bin + 8 + binLength, glb.size());
    EXPECT_NE(json.find("\"buffers\":[{\"byteLength\":" + std::to_string(binLength) + "}]"),
              std::string::npos);
    EXPECT_EQ(GltfBinaryLength(graph, layout), binLength);
    // The sphere's positions start the buffer, exactly as the mesh holds them.
    EXPECT_EQ(std::memcmp(glb.data() + bin + 8, graph.Sphere.Positions.data(),
                          graph.Sphere.Positions.size() * 4),
              0);
    // Every buffer view starts on a multiple of four.
    for (size_t at = json.find("\"byteOffset\":"); at != std::string::npos;
         at = json.find("\"byteOffset\":", at + 1))
      EXPECT_EQ(std::stoul(json.substr(at + 13)) % 4, 0u);
    // Extensions are used, never required.
    EXPECT_EQ(json.find("extensionsRequired"), std::string::npos);
    EXPECT_NE(json.find("\"KHR_lights_punctual\""), std::string::npos);
    EXPECT_EQ(json.find("\"EXT_mesh_gpu_instancing\"") != std::string::npos,
              layout == GltfLayout::Instanced);
    // The search also matches the two parent nodes, hence the 2 in both sums. One node per object
    // gives 2 + 9 = 11. Instanced, the carbon spheres, the nitrogen sphere and the bonds make
    // three meshes, so 5.
    const size_t objectNodes = test::CountOccurrences(json, "\"name\":\"Atom") +
                               test::CountOccurrences(json, "\"name\":\"Bond");
    // Parents "Atoms" and "Bonds", and 5 + 4 objects or one node per mesh.
    EXPECT_EQ(objectNodes, layout == GltfLayout::Instanced ? 2 + graph.Meshes.size() : 2 + 9u);
  }
}

TEST(GltfSize, RefusedPastThe32BitLengthsWithTheSizeNeeded) {
  struct Case {
    GltfContainer container;
    uint64_t json, binary;
    bool fits;
    const char* named;  // in the refusal
  };
  const uint64_t limit = kMaxGltfBytes;
  // The container adds 12 + 8 + 8 = 28 bytes, so 1000 bytes of JSON leave limit - 1028 for the
  // buffer. Exactly that many is refused, because padding to a multiple of four takes the total
  // past the limit; three bytes fewer still fit.
  for (const Case c : {
           Case{GltfContainer::Binary, 1000, limit - 1028 - 3, true, ""},
           Case{GltfContainer::Binary, 1000, limit - 1028, false, "big.glb"},
           Case{GltfContainer::Binary, limit, 0, false, "big.glb"},
           Case{GltfContainer::Separate, 1000, limit, true, ""},
           Case{GltfContainer::Separate, 1000, limit + 1, false, "big.bin"},
           Case{GltfContainer::Separate, limit + 1, 8, false, "big.gltf"},
       }) {
    const std::string path =
        c.container == GltfContainer::Binary ? "/x/big.glb" : std::string("/x/big.gltf");
    const ExportResult result = CheckGltfSize(path, c.container, c.json, c.binary);
    EXPECT_EQ(result.Ok(), c.fits) << c.json << " " << c.binary;
    if (c.fits) continue;
    EXPECT_EQ(result.Status, ExportStatus::SceneTooLarge);
    EXPECT_NE(result.Message.find(c.named), std::string::npos) << result.Message;
    // The refusal states the size of the file that doesn't fit: the whole container for .glb,
    // otherwise the .bin or the .gltf, whichever is over the limit.
    const uint64_t needed = c.container == GltfContainer::Binary ? GlbLength(c.json, c.binary)
                            : c.binary > limit                   ? c.binary
                                                                 : c.json;
    EXPECT_NE(result.Message.find(std::to_string(needed) + " bytes"), std::string::npos)
        << result.Message;
  }
}

// ---- Files ----

class GraphFiles : public GlbFixture {
 protected:
  test::TempDir dir;
  CollectingMessages messages;

  ExportResult Export(const std::string& path, GraphFormat format,
                      GltfLayout layout = GltfLayout::NodePerObject) {
    return ExportGraph({path, format, layout, 1.0}, SceneAt(test::IdentityView(700)), templates,
                       messages);
  }
};

TEST_F(GraphFiles, EachFormatWritesItsFilesAndNamesTheCompanionAsAReaderFindsIt) {
  struct Case {
    const char* name;
    GraphFormat format;
    std::vector<std::string> files;
    const char* reference;  // how the main file names its companion
  };
  for (const Case& c : {
           Case{"scene.glb", GraphFormat::Glb, {"scene.glb"}, ""},
           Case{"my mol.gltf",
                GraphFormat::Gltf,
                {"my mol.bin", "my mol.gltf"},
                "\"uri\":\"my%20mol.bin\""},
           Case{
               "my mol.obj", GraphFormat::Obj, {"my mol.obj", "my_mol.mtl"}, "mtllib my_mol.mtl\n"},
       }) {
    test::TempDir out;
    const ExportResult result =
        ExportGraph({out.File(c.name), c.format, GltfLayout::NodePerObject, 1.0},
                    SceneAt(test::IdentityView(700)), templates, messages);
    ASSERT_TRUE(result.Ok()) << result.Message;
    EXPECT_EQ(out.Entries(), c.files) << c.name;
    if (*c.reference) {
      EXPECT_NE(test::ReadFile(out.File(c.name)).find(c.reference), std::string::npos) << c.name;
    }
  }
}

TEST_F(GraphFiles, RefusalsTouchNoFile) {
  const std::string target = dir.File("kept.glb");
  test::WriteFile(target, "old");
  struct Case {
    const char* what;
    ExportStatus status;
  };
  // No templates.
  templates = TemplateStores{};
  EXPECT_EQ(Export(target, GraphFormat::Glb).Status, ExportStatus::TemplatesMissing);
  templates = test::BundledTemplates();
  // A bad scale.
  EXPECT_EQ(ExportGraph({target, GraphFormat::Glb, GltfLayout::Instanced, 0.0},
                        SceneAt(test::IdentityView(700)), templates, messages)
                .Status,
            ExportStatus::CannotCreate);
  // No molecule.
  m.model = Model{};
  EXPECT_EQ(Export(target, GraphFormat::Glb).Status, ExportStatus::NoMolecule);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kept.glb"});
  EXPECT_EQ(test::ReadFile(target), "old");
}

// Makes every write past `bytes` fail as on a full disk.
class FileSizeLimit {
 public:
  // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead, so it is ignored before the limit drops. Only
  // the soft limit is lowered, since an unprivileged process could not raise the hard one again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the steps with the limit first, so that the old signal handling never meets the low
  // limit. Both settings belong to the whole process, so keep the object's life short.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would lift the limit when it is destroyed, while the original is still meant to hold
  // it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(GraphFiles, AFullDiskIsReportedAndKeepsEveryOldFile) {
  struct Case {
    const char* name;
    GraphFormat format;
    std::vector<std::string> files;
  };
  for (const Case& c : {Case{"full.glb", GraphFormat::Glb, {"full.glb"}},
                        Case{"full.gltf", GraphFormat::Gltf, {"full.bin", "full.gltf"}},
                        Case{"full.obj", GraphFormat::Obj, {"full.mtl", "full.obj"}}}) {
    test::TempDir out;
    for (const std::string& file : c.files) test::WriteFile(out.File(file), "old " + file);
    ExportResult result;
    {
      FileSizeLimit limit(2048);
      result = ExportGraph({out.File(c.name), c.format, GltfLayout::NodePerObject, 1.0},
                           SceneAt(test::IdentityView(700)), templates, messages);
    }
    EXPECT_EQ(result.Status, ExportStatus::WriteFailed) << c.name;
    EXPECT_NE(result.Message.find("Cannot write"), std::string::npos) << result.Message;
    EXPECT_EQ(out.Entries(), c.files) << c.name;  // no temporary left
    for (const std::string& file : c.files)
      EXPECT_EQ(test::ReadFile(out.File(file)), "old " + file);
  }
}

// ---- OBJ ----

TEST_F(GlbFixture, ObjGroupsEveryObjectOnItsOwnVerticesWithNormals) {
  const SceneGraph graph = Build(test::IdentityView(700));
  std::string obj;
  {
    ByteSink out(obj);
    WriteObjText(out, graph, m.types, "x.mtl");
  }
  // The leading newline ties the match to the start of a line, so "g Atom" inside other text isn't
  // counted.
  EXPECT_EQ(test::CountOccurrences(obj, "\ng Atom"), 5u);
  EXPECT_EQ(test::CountOccurrences(obj, "\ng Bond"), 4u);
  EXPECT_NE(obj.find("\ng Atom3_N\n"), std::string::npos);
  EXPECT_EQ(test::CountOccurrences(obj, "\nusemtl "), 9u);
  const size_t sphereVertices = graph.Sphere.VertexCount();
  const size_t cylinderVertices = graph.Cylinder.VertexCount();
  EXPECT_EQ(test::CountOccurrences(obj, "\nv "), 5 * sphereVertices + 4 * cylinderVertices);
  // Sphere normals once, cylinder normals per bond.
  EXPECT_EQ(test::CountOccurrences(obj, "\nvn "), sphereVertices + 4 * cylinderVertices);

  // Every face index stays inside its own object's vertices.
  std::istringstream in(obj);
  std::string line;
  size_t verticesOfObject = 0;
  while (std::getline(in, line)) {
    // A new group starts the count again, which relies on the writer putting the "g" line before
    // the object's vertices.
    if (line.rfind("g ", 0) == 0) verticesOfObject = 0;
    if (line.rfind("v ", 0) == 0) ++verticesOfObject;
    if (line.rfind("f ", 0) != 0) continue;
    std::istringstream corners(line.substr(2));
    for (std::string corner; corners >> corner;) {
      // The conversion stops at the first slash, so it reads the vertex index and ignores the
      // normal's.
      const long vertex = std::stol(corner);
      // A negative index counts back from the latest vertex: -1 is the last one written, and in an
      // object of 42 vertices -42 is its first. One step further would reach into the object
      // before.
      EXPECT_LT(vertex, 0) << line;
      EXPECT_LE(size_t(-vertex), verticesOfObject) << line;
    }
  }

  std::string mtl;
  {
    ByteSink out(mtl);
    WriteMtlText(out, graph);
  }
  EXPECT_EQ(test::CountOccurrences(mtl, "newmtl "), graph.Materials.size());
  const MaterialLook& first = graph.Materials[0];
  char kd[64];
  // Kd is the stored sRGB byte over 255, without conversion to linear, to four significant digits:
  // 128 gives 0.502.
  std::snprintf(kd, sizeof kd, "Kd %.4g %.4g %.4g\n", first.Srgb[0] / 255.0, first.Srgb[1] / 255.0,
                first.Srgb[2] / 255.0);
  EXPECT_NE(mtl.find("newmtl " + ObjWord(first.Name) + "\n"), std::string::npos);
  EXPECT_NE(mtl.find(kd), std::string::npos) << mtl;
}

TEST(ObjNames, BlanksBecomeUnderscores) {
  EXPECT_EQ(ObjWord("Pink Plstc ref"), "Pink_Plstc_ref");
  EXPECT_EQ(ObjWord("Atom12 C"), "Atom12_C");
  // An empty name still needs a word, or the line using it would lack its argument.
  EXPECT_EQ(ObjWord(""), "_");
  // Only the file name is changed; the blank in the directory stays, as that directory already
  // exists under its name.
  EXPECT_EQ(MaterialLibraryPathFor("/a b/my mol.obj"), "/a b/my_mol.mtl");
  EXPECT_EQ(MaterialLibraryPathFor("scene"), "scene.mtl");
  // A dot in a directory's name is not an extension, so without one in the file name the new
  // extension is appended.
  EXPECT_EQ(BinaryPathFor("/d.x/scene.gltf"), "/d.x/scene.bin");
  EXPECT_EQ(BinaryPathFor("/d.x/scene"), "/d.x/scene.bin");
  // Escaping works on UTF-8 bytes, so é becomes two escapes. The percent sign has to be escaped as
  // well, or a reader would take it for the start of one.
  EXPECT_EQ(UriOfFileName("a b#%é.bin"), "a%20b%23%25%C3%A9.bin");
}

// The one-file .gltf's buffer: the test vectors of RFC 4648 (every padding
// case) and bytes above 0x7F, which a signed char would turn negative.
TEST(Base64, GivesTheStandardDigitsAndPadding) {
  // Three bytes make four digits of six bits. FF FE 80 splits into 63, 63, 58 and 0, written
  // "//6A". The entries are std::string so that null bytes count as data; two of them give "AAA=".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\x80", "//6A"},
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64Text(bytes), text) << text;
}

}  // namespace
}  // namespace zelto
