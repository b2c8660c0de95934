// The cartoon and trace modes of Describe: a mesh per chain under its
// group, in model units, each residue in its guide atom's material, and
// beside it the ligands in ball and stick, without the waters.
#include "scene/describe_cartoon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/secondary_structure.h"
#include "scene/describe.h"
#include "support/test_files.h"
#include "view/loading.h"

namespace zelto {
namespace {

struct Loaded {
  Model model;
  TypeTable types;
};

std::unique_ptr<Loaded> Load(const std::string& path) {
  auto loaded = std::make_unique<Loaded>();
  ViewState view;
  InputScanner input;
  CollectingMessages messages;
  PrepareLoad(loaded->model, view);
  EXPECT_TRUE(
      LoadMolecule(loaded->model, loaded->types, view, input, messages, FormatPdb, path).Ok())
      << path;
  return loaded;
}

Style ModeStyle(DisplayMode mode) {
  Style style;
  style.Mode = mode;
  return style;
}

std::string_view ResidueNameOf(const Model& model, uint32_t atom) {
  return NameText(model, model.CurrentMolecule->AtomList[atom].ResidueName);
}

TEST(DescribeCartoon, PolymersAsMeshesLigandsBesideWithoutWaters) {
  const auto loaded = Load(test_files::CorpusPath("pdb/1DRF.pdb"));
  const Model& model = loaded->model;
  for (const DisplayMode mode : {DisplayCartoon, DisplayTrace}) {
    const Scene scene = Describe(model, loaded->types, ModeStyle(mode));
    const std::string group = mode == DisplayTrace ? "Trace" : "Cartoon";
    ASSERT_EQ(scene.Meshes.size(), 1u) << group;  // one protein chain
    const SceneMesh& mesh = scene.Meshes[0];
    EXPECT_EQ(mesh.Group, group);
    EXPECT_EQ(mesh.Name, group + " A");
    ASSERT_EQ(mesh.Positions.size(), mesh.Normals.size());
    ASSERT_FALSE(mesh.Indices.empty());
    EXPECT_EQ(mesh.Indices.size() % 3, 0u);
    const size_t vertices = mesh.Positions.size() / 3;
    for (const uint32_t index : mesh.Indices) ASSERT_LT(index, vertices);
    // Model units: every vertex within a ribbon's reach of a C-alpha atom,
    // which vertices left in Angstrom miss by far.
    std::vector<const Atom*> calphas;
    for (const Atom& atom : model.CurrentMolecule->AtomList)
      if (NameText(model, atom.AtomName) == "CA") calphas.push_back(&atom);
    for (size_t v = 0; v < vertices; ++v) {
      double nearest = 1e30;
      for (const Atom* ca : calphas)
        nearest = std::min(nearest, std::hypot(mesh.Positions[3 * v] - double(ca->X),
                                               mesh.Positions[3 * v + 1] - double(ca->Y),
                                               mesh.Positions[3 * v + 2] - double(ca->Z)));
      ASSERT_LT(nearest, 3.5 * kUnitsPerAngstrom) << group << " vertex " << v;
    }
    // Beside the cartoon: the folate and the sulphates, every atom of them,
    // in ball and stick; no protein atom, no water.
    std::multiset<std::string> residues;
    for (const uint32_t atom : scene.Spheres.Atoms)
      residues.insert(std::string(ResidueNameOf(model, atom)));
    EXPECT_EQ(residues.count("FOL"), 32u) << group;
    EXPECT_EQ(residues.count("SO4"), 10u) << group;
    EXPECT_EQ(residues.size(), 42u) << group;
    EXPECT_GT(scene.Cylinders.Count(), 0u) << group;
    for (size_t c = 0; c < scene.Cylinders.Count(); ++c) {
      const std::string first(ResidueNameOf(model, scene.Cylinders.FirstAtoms[c]));
      const std::string second(ResidueNameOf(model, scene.Cylinders.SecondAtoms[c]));
      EXPECT_TRUE((first == "FOL" || first == "SO4") && first == second) << first << "-" << second;
    }
  }
}

// Each residue's piece takes the material of its C-alpha atom: a C-alpha
// made a nitrogen by its element column colours its residue alone.
TEST(DescribeCartoon, ResiduesTakeTheirGuideAtomsMaterial) {
  std::string text = test_files::ReadFile(test_files::CorpusPath("pdb/1ubq.pdb"));
  std::istringstream lines(text);
  std::string changed;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("ATOM") && line.substr(12, 4) == " CA " && line.substr(22, 4) == "  10")
      line.replace(76, 2, " N");
    changed += line + "\n";
  }
  test_files::TempFile file(changed, "ca-nitrogen.pdb");
  const auto loaded = Load(file.Path());
  const Model& model = loaded->model;
  const Scene scene = Describe(model, loaded->types, ModeStyle(DisplayCartoon));
  ASSERT_EQ(scene.Meshes.size(), 1u);
  const SceneMesh& mesh = scene.Meshes[0];
  const size_t vertices = mesh.Positions.size() / 3;
  ASSERT_EQ(mesh.VertexMaterials.size(), vertices);
  uint32_t ca10 = 0, ca20 = 0;
  for (const Residue& r : model.Residues)
    for (uint32_t a = r.FirstAtom; a < r.FirstAtom + r.AtomCount; ++a)
      if (NameText(model, model.CurrentMolecule->AtomList[a].AtomName) == "CA") {
        if (r.Number == 10) ca10 = a;
        if (r.Number == 20) ca20 = a;
      }
  const MaterialId nitrogen = scene.AtomMaterials[ca10], carbon = scene.AtomMaterials[ca20];
  ASSERT_NE(nitrogen, carbon);
  EXPECT_EQ(mesh.Material, carbon);
  // The nitrogen's vertices lie about residue 10 alone.
  const Atom& atom = model.CurrentMolecule->AtomList[ca10];
  size_t blue = 0;
  for (size_t v = 0; v < vertices; ++v) {
    const MaterialId m = mesh.VertexMaterials[v];
    ASSERT_TRUE(m == nitrogen || m == carbon);
    if (m != nitrogen) continue;
    ++blue;
    const double d =
        std::hypot(mesh.Positions[3 * v] - float(atom.X), mesh.Positions[3 * v + 1] - float(atom.Y),
                   mesh.Positions[3 * v + 2] - float(atom.Z));
    EXPECT_LT(d, 3.5 * kUnitsPerAngstrom);
  }
  EXPECT_GT(blue, 0u);
}

// The other modes describe no mesh.
TEST(DescribeCartoon, OnlyTheCartoonModesDescribeMeshes) {
  const auto loaded = Load(test_files::CorpusPath("pdb/1ubq.pdb"));
  for (const DisplayMode mode : {DisplaySticks, DisplaySpacefill, DisplayBallStick}) {
    const Scene scene = Describe(loaded->model, loaded->types, ModeStyle(mode));
    EXPECT_TRUE(scene.Meshes.empty()) << int(mode);
  }
}

}  // namespace
}  // namespace zelto
