// Describe with a colour scheme and a selection: the scheme's materials in
// the scene's table and on every sphere and half bond, the element scheme in
// the classic materials or in Jmol's, the notes of the scheme, and the atoms
// and bonds a selection and hidden water leave.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/formats.h"
#include "scene/describe.h"
#include "scene_test_support.h"
#include "view/loading.h"

namespace zelto {
namespace {

// The 23 atoms of every residue kind (tests/data/schemes/README.md), their
// bonds perceived.
struct Mixed {
  Mixed() {
    ViewState view;
    InputScanner input;
    CollectingMessages messages;
    PrepareLoad(model, view);
    EXPECT_TRUE(LoadMolecule(model, types, view, input, messages, FormatPdb,
                             std::string(ZELTO_SOURCE_ROOT) + "/tests/data/schemes/mixed.pdb")
                    .Ok());
  }
  Model model;
  TypeTable types;
};

Style BallAndStick() {
  Style style;
  style.Mode = DisplayBallStick;
  return style;
}

std::string MaterialName(const Scene& scene, MaterialId id) {
  return scene.Materials.at(id).Name;
}

TEST(DescribeSchemes, EverySphereTakesItsSchemesMaterial) {
  Mixed f;
  Style style = BallAndStick();
  style.Colour.Scheme = ColourScheme::Chain;
  const Scene scene = Describe(f.model, f.types, style);
  ASSERT_EQ(scene.Spheres.Count(), 23u);
  const std::string chainOf[23] = {"A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A",
                                   "B", "B", "B", "A", "A", "A", "A", "W", "W", "W", "W"};
  for (size_t k = 0; k < scene.Spheres.Count(); ++k) {
    const uint32_t atom = scene.Spheres.Atoms[k];
    EXPECT_EQ(MaterialName(scene, scene.Spheres.Materials[k]), "Chain " + chainOf[atom]);
  }
  const Material& a = scene.Materials[scene.AtomMaterials[0]];
  EXPECT_EQ(a.Diffuse, (Rgb{0x1f, 0x77, 0xb4}));
  EXPECT_EQ(a.Ambient, a.Diffuse);
  EXPECT_EQ(a.Specular, (Rgb{229, 229, 229}));
  EXPECT_EQ(a.Shininess, 40);
  // The bond metal first, then the chains; each name once.
  std::vector<std::string> names;
  for (const Material& material : scene.Materials) names.push_back(material.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Copper", "Chain A", "Chain B", "Chain W"}));
  for (size_t k = 0; k < scene.Cylinders.Count(); ++k)
    EXPECT_EQ(scene.Cylinders.Materials[k], scene.BondMaterial);
  EXPECT_TRUE(scene.Notes.empty());
  EXPECT_TRUE(scene.Problem.empty());
}

TEST(DescribeSchemes, HalfBondsTakeTheirAtomsSchemeMaterials) {
  Mixed f;
  Style style = BallAndStick();
  style.Colour.Scheme = ColourScheme::Residue;
  style.Options.BondColoursByAtoms = true;
  const Scene scene = Describe(f.model, f.types, style);
  ASSERT_GT(scene.Cylinders.Count(), 0u);
  for (size_t k = 0; k < scene.Cylinders.Count(); ++k)
    EXPECT_EQ(scene.Cylinders.Materials[k], scene.AtomMaterials[scene.Cylinders.FirstAtoms[k]]);
  EXPECT_EQ(MaterialName(scene, scene.AtomMaterials[0]), "ALA");
  EXPECT_EQ(MaterialName(scene, scene.AtomMaterials[12]), "Adenine");
}

TEST(DescribeSchemes, TheElementSchemeKeepsItsClassicMaterialsOrTakesJmols) {
  Mixed f;
  Style style = BallAndStick();
  const Scene classic = Describe(f.model, f.types, style);
  EXPECT_EQ(MaterialName(classic, classic.AtomMaterials[1]), "Black Plstc");  // CA
  EXPECT_EQ(classic.Materials[classic.AtomMaterials[1]].Diffuse, (Rgb{200, 200, 200}));

  style.ClassicElementMaterials = false;
  const Scene jmol = Describe(f.model, f.types, style);
  const struct {
    uint32_t atom;
    const char* name;
    Rgb colour;
  } cases[] = {{1, "C", {0x90, 0x90, 0x90}},   {0, "N", {0x30, 0x50, 0xF8}},
               {3, "O", {0xFF, 0x0D, 0x0D}},   {4, "H", {0xFF, 0xFF, 0xFF}},
               {15, "Fe", {0xE0, 0x66, 0x33}}, {18, "Zn", {0x7D, 0x80, 0xB0}}};
  for (const auto& c : cases) {
    EXPECT_EQ(MaterialName(jmol, jmol.AtomMaterials[c.atom]), c.name);
    EXPECT_EQ(jmol.Materials[jmol.AtomMaterials[c.atom]].Diffuse, c.colour) << c.name;
  }
  EXPECT_EQ(MaterialName(jmol, jmol.BondMaterial), "Copper");
  // The outputs' rule: what the output row says.
  EXPECT_FALSE(StyleForOutput(BallAndStick(), {true, true, false}).ClassicElementMaterials);
  EXPECT_TRUE(StyleForOutput(BallAndStick(), {true, true, true}).ClassicElementMaterials);
}

TEST(DescribeSchemes, TheSchemesNotesComeWithTheScene) {
  test::TestMolecule m;  // atoms of no archive: no B-factors
  m.AddAtom(" C  ", 0, 0, 0);
  Style style = BallAndStick();
  style.Colour.Scheme = ColourScheme::BFactor;
  const Scene scene = Describe(m.model, m.types, style);
  EXPECT_EQ(scene.Notes,
            std::vector<std::string>{"the file names no B-factors: every atom is in the middle "
                                     "colour"});
}

TEST(DescribeSchemes, ASelectionShowsItsAtomsAndTheBondsBetweenThem) {
  Mixed f;
  struct Case {
    const char* selection;
    bool hideWater;
    std::set<uint32_t> atoms;  // by index
  } cases[] = {
      {"", false, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {"resname HEM", false, {15, 16, 17}},
      {"protein and resi 1", false, {0, 1, 2, 3, 4}},
      {"", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {"within 5 of ligand", true, {0, 4, 5, 15, 16, 17}},
  };
  for (const Case& c : cases) {
    Style style = BallAndStick();
    style.Selection = c.selection;
    style.HideWater = c.hideWater;
    const Scene scene = Describe(f.model, f.types, style);
    EXPECT_TRUE(scene.Problem.empty()) << c.selection;
    const std::set<uint32_t> spheres(scene.Spheres.Atoms.begin(), scene.Spheres.Atoms.end());
    EXPECT_EQ(spheres, c.atoms) << c.selection;
    size_t shown = 0;
    for (uint8_t s : scene.AtomShown) shown += s;
    EXPECT_EQ(shown, c.atoms.size()) << c.selection;
    // Every bond of two shown atoms, and none other.
    size_t expectedBonds = 0;
    for (const Bond& bond : f.model.CurrentMolecule->BondList)
      expectedBonds += c.atoms.count(bond.First->Index) && c.atoms.count(bond.Second->Index);
    EXPECT_EQ(scene.Cylinders.Count(), expectedBonds) << c.selection;
    for (size_t k = 0; k < scene.Cylinders.Count(); ++k) {
      EXPECT_TRUE(c.atoms.count(scene.Cylinders.FirstAtoms[k])) << c.selection;
      EXPECT_TRUE(c.atoms.count(scene.Cylinders.SecondAtoms[k])) << c.selection;
    }
  }
}

TEST(DescribeSchemes, ASelectionThatShowsNothingIsTheScenesProblem) {
  Mixed f;
  for (const auto& [selection, problem] :
       {std::pair{"chain Z", "the selection \"chain Z\" matches no atom"},
        std::pair{"(water", "selection \"(water\": column 1: this \"(\" is not closed"}}) {
    Style style = BallAndStick();
    style.Selection = selection;
    const Scene scene = Describe(f.model, f.types, style);
    EXPECT_EQ(scene.Problem, problem);
    EXPECT_FALSE(scene.HasObjects()) << selection;
  }
}

}  // namespace
}  // namespace zelto
