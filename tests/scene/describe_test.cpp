// Describe: which atoms and bonds a style shows, how large, in which
// material and in which order, on a small molecule whose answers are
// counted by hand; and the rules of the outputs that do not follow the
// mode or the turn.
#include "scene/describe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

// C-O and C-H bonded; N unbonded; a second C on the O's very spot, bonded
// to it (a bond without direction). Bonds newest first: O-C2, C-H, C-O.
struct Fixture {
  TestMolecule m;
  Fixture() {
    Atom& c = m.AddAtom(" C  ", 0, 0, 0);
    Atom& o = m.AddAtom(" O  ", 500, 0, 0);
    Atom& h = m.AddAtom(" H  ", 0, 300, 0);
    Atom& n = m.AddAtom(" N  ", 2000, 0, 0);
    n.Flags |= Unbonded;
    Atom& c2 = m.AddAtom(" C  ", 500, 0, 0);
    m.Join(c, o);
    m.Join(c, h);
    m.Join(o, c2);
  }
};

std::vector<std::string> NamesOf(const Scene& scene, const std::vector<MaterialId>& ids) {
  std::vector<std::string> names;
  for (const MaterialId id : ids) names.push_back(scene.Materials.at(id).Name);
  return names;
}

struct Expected {
  std::vector<uint32_t> SphereAtoms;
  std::vector<uint16_t> SphereRadii;
  std::vector<std::string> SphereMaterials;
  std::vector<std::pair<uint32_t, uint32_t>> CylinderAtoms;
  std::vector<uint16_t> CylinderRadii;
  std::vector<std::string> CylinderMaterials;
};

Style StyleWith(DisplayMode mode, void (*change)(Style&) = nullptr) {
  Style style;
  style.Mode = mode;
  if (change) change(style);
  return style;
}

TEST(Describe, EachModeAndOptionShowsWhatItSays) {
  // Default percentages: atoms 80 % of 0.6 A (120 units), bonds 33 % of
  // that (40 units); cpk bonds 40 % of 0.32 A (32 units).
  const uint16_t c = SpacefillRadius(kCarbon, true), o = SpacefillRadius(8, true),
                 h = SpacefillRadius(kHydrogen, true), n = SpacefillRadius(7, true);
  const std::vector<std::string> elements = {"Black Plstc", "Red Plstc", "White Plstc",
                                             "Blue Plastic", "Black Plstc"};
  struct Case {
    const char* Name;
    Style Chosen;
    Expected Want;
  } cases[] = {
      {"ball and stick",
       StyleWith(DisplayBallStick),
       {{0, 1, 2, 3, 4},
        {120, 120, 120, 120, 120},
        elements,
        {{0, 2}, {0, 1}},
        {40, 40},
        {"Copper", "Copper"}}},
      {"sticks",
       StyleWith(DisplaySticks),
       {{}, {}, {}, {{0, 2}, {0, 1}}, {40, 40}, {"Copper", "Copper"}}},
      {"spacefill",
       StyleWith(DisplaySpacefill),
       {{0, 1, 2, 3, 4}, {c, o, h, n, c}, elements, {}, {}, {}}},
      {"cpk",
       StyleWith(DisplayBallStickCpk),
       {{0, 1, 2, 3, 4},
        {uint16_t(c / 100 * 30), uint16_t(o / 100 * 30), uint16_t(h / 100 * 30),
         uint16_t(n / 100 * 30), uint16_t(c / 100 * 30)},
        elements,
        {{0, 2}, {0, 1}},
        {32, 32},
        {"Copper", "Copper"}}},
      {"nothing before a mode", StyleWith(DisplayNone), {}},
      {"hydrogens hidden",
       StyleWith(DisplayBallStick, [](Style& s) { s.Options.HideHydrogens = true; }),
       {{0, 1, 3, 4},
        {120, 120, 120, 120},
        {"Black Plstc", "Red Plstc", "Blue Plastic", "Black Plstc"},
        {{0, 1}},
        {40},
        {"Copper"}}},
      {"unbonded hidden",
       StyleWith(DisplayBallStick, [](Style& s) { s.Options.HideUnbonded = true; }),
       {{0, 1, 2, 4},
        {120, 120, 120, 120},
        {"Black Plstc", "Red Plstc", "White Plstc", "Black Plstc"},
        {{0, 2}, {0, 1}},
        {40, 40},
        {"Copper", "Copper"}}},
      {"other radii and a gold bond",
       StyleWith(DisplayBallStick,
                 [](Style& s) {
                   s.Options.AtomBallStick = 50;  // 75 units
                   s.Options.BondBallStick = 80;  // 60 units
                   s.Options.RenderBondMat = BondGold;
                 }),
       {{0, 1, 2, 3, 4},
        {75, 75, 75, 75, 75},
        elements,
        {{0, 2}, {0, 1}},
        {60, 60},
        {"Gold (light)", "Gold (light)"}}},
      {"bonds in their atoms' colours",
       StyleWith(DisplaySticks, [](Style& s) { s.Options.BondColoursByAtoms = true; }),
       {{},
        {},
        {},
        {{0, 0}, {2, 2}, {0, 0}, {1, 1}},
        {40, 40, 40, 40},
        {"Black Plstc", "White Plstc", "Black Plstc", "Red Plstc"}}},
      {"fixed radii whatever the mode",
       StyleWith(DisplaySpacefill, [](Style& s) { s.Fixed = kAscRadii; }),
       {{0, 1, 2, 3, 4},
        {120, 120, 120, 120, 120},
        elements,
        {{0, 2}, {0, 1}},
        {40, 40},
        {"Copper", "Copper"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    Fixture f;
    const Scene scene = Describe(f.m.model, f.m.types, test.Chosen);
    ASSERT_TRUE(scene.HasMolecule());
    EXPECT_EQ(scene.Spheres.Atoms, test.Want.SphereAtoms);
    EXPECT_EQ(scene.Spheres.Radii, test.Want.SphereRadii);
    EXPECT_EQ(NamesOf(scene, scene.Spheres.Materials), test.Want.SphereMaterials);
    std::vector<std::pair<uint32_t, uint32_t>> ends;
    for (size_t i = 0; i < scene.Cylinders.Count(); ++i)
      ends.emplace_back(scene.Cylinders.FirstAtoms[i], scene.Cylinders.SecondAtoms[i]);
    EXPECT_EQ(ends, test.Want.CylinderAtoms);
    EXPECT_EQ(scene.Cylinders.Radii, test.Want.CylinderRadii);
    EXPECT_EQ(NamesOf(scene, scene.Cylinders.Materials), test.Want.CylinderMaterials);
    EXPECT_EQ(scene.HasObjects(), !test.Want.SphereAtoms.empty() || !ends.empty());
    // Every centre is its atom's place; every cylinder has a direction.
    for (size_t i = 0; i < scene.Spheres.Count(); ++i) {
      const Atom& atom = f.m.AtomAt(scene.Spheres.Atoms[i]);
      EXPECT_EQ(scene.Spheres.Centres[i], (ModelPoint{atom.X, atom.Y, atom.Z}));
    }
    for (size_t i = 0; i < scene.Cylinders.Count(); ++i)
      EXPECT_NE(scene.Cylinders.Firsts[i], scene.Cylinders.Seconds[i]);
  }
}

TEST(Describe, HalfBondsMeetAtTheMidpoint) {
  TestMolecule m;
  Atom& a = m.AddAtom(" C  ", -101, 7, 3);
  Atom& b = m.AddAtom(" S  ", 200, -10, 4);
  m.Join(a, b);
  Style style;
  style.Mode = DisplaySticks;
  style.Options.BondColoursByAtoms = true;
  const Scene scene = Describe(m.model, m.types, style);
  ASSERT_EQ(scene.Cylinders.Count(), 2u);
  // Integer halves, rounded toward zero: (-101 + 200) / 2 = 49,
  // (7 - 10) / 2 = -1.
  const ModelPoint middle{49, -1, 3};
  EXPECT_EQ(scene.Cylinders.Firsts[0], (ModelPoint{-101, 7, 3}));
  EXPECT_EQ(scene.Cylinders.Seconds[0], middle);
  EXPECT_EQ(scene.Cylinders.Firsts[1], middle);
  EXPECT_EQ(scene.Cylinders.Seconds[1], (ModelPoint{200, -10, 4}));
  EXPECT_EQ(NamesOf(scene, scene.Cylinders.Materials),
            (std::vector<std::string>{"Black Plstc", "Yellow Plstc"}));
  EXPECT_TRUE(scene.BondsInAtomColours);
}

TEST(Describe, TheMaterialTableNamesEachMaterialOnceAndHoldsEveryAtomsMaterial) {
  Fixture f;
  Style style;
  style.Mode = DisplaySticks;  // no spheres: the atoms' materials are still in the table
  style.Options.RenderBondMat = BondSilver;
  const Scene scene = Describe(f.m.model, f.m.types, style);
  std::vector<std::string> names;
  for (const Material& material : scene.Materials) names.push_back(material.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Silver", "Black Plstc", "Red Plstc", "White Plstc",
                                             "Blue Plastic"}));
  EXPECT_EQ(scene.Materials[scene.BondMaterial].Name, "Silver");
  EXPECT_EQ(NamesOf(scene, scene.AtomMaterials),
            (std::vector<std::string>{"Black Plstc", "Red Plstc", "White Plstc", "Blue Plastic",
                                      "Black Plstc"}));
  // What the primitives use, cylinders first: the bond metal alone.
  EXPECT_EQ(NamesOf(scene, MaterialsInUse(scene)), (std::vector<std::string>{"Silver"}));
  // The colours are the material's: red plastic is pure red with a white
  // highlight.
  const Material& red = scene.Materials[scene.AtomMaterials[1]];
  EXPECT_EQ(red.Diffuse, (Rgb{240, 0, 0}));
  EXPECT_EQ(red.Specular, (Rgb{229, 229, 229}));
}

TEST(Describe, BallAndStickRadiiFollowThePercentages) {
  struct Case {
    uint8_t atomPercent, bondPercent;
    uint16_t atomRadius, bondRadius;
  } cases[] = {
      {80, 33, 120, 40},  // the defaults: 39.6 rounds to 40
      {31, 33, 46, 15},   // 46.5 goes to the even 46; 15.345 to 15
      {33, 33, 50, 16},   // 49.5 goes to the even 50; 16.335 to 16
      {100, 80, 150, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.atomPercent) + " / " + std::to_string(c.bondPercent));
    Fixture f;
    Style style = StyleWith(DisplayBallStick);
    style.Options.AtomBallStick = c.atomPercent;
    style.Options.BondBallStick = c.bondPercent;
    const Scene scene = Describe(f.m.model, f.m.types, style);
    EXPECT_EQ(scene.Spheres.Radii, std::vector<uint16_t>(5, c.atomRadius));
    EXPECT_EQ(scene.Cylinders.Radii, std::vector<uint16_t>(2, c.bondRadius));
  }
}

TEST(Describe, SpacefillDividesBeforeItMultiplies) {
  struct Case {
    const char* type;
    bool withHydrogen;
    uint8_t percent;
    uint16_t radius;
  } cases[] = {
      {" H  ", true, 50, 100},   // 275 div 100 x 50, not 137
      {" C  ", false, 30, 120},  // 468 (carbon without hydrogens) div 100 x 30, not 140
      {" C  ", true, 30, 90},    // 387 div 100 x 30
      {" C  ", true, 100, 387},  // full radius
      {" N  ", false, 99, 297},  // 375 div 100 x 99
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.percent));
    TestMolecule m;
    m.AddAtom(c.type, 0, 0, 0);
    if (c.withHydrogen && !m.model.HasHydrogen) m.AddAtom(" H  ", 500, 0, 0);
    Style style = StyleWith(c.percent == 100 ? DisplaySpacefill : DisplayBallStickCpk);
    style.Options.AtomBallStickWaal = c.percent;
    const Scene scene = Describe(m.model, m.types, style);
    ASSERT_GE(scene.Spheres.Count(), 1u);
    EXPECT_EQ(scene.Spheres.Radii[0], c.radius);
  }
}

TEST(Describe, SticksAreThickerFrom256Atoms) {
  for (auto [atoms, radius] : {std::pair{255, 40}, std::pair{256, 80}}) {
    TestMolecule m;
    for (int i = 0; i < atoms; ++i) m.AddAtom(" C  ", i * 300, 0, 0);
    m.Join(m.AtomAt(0), m.AtomAt(1));
    const Scene scene = Describe(m.model, m.types, StyleWith(DisplaySticks));
    EXPECT_EQ(scene.Cylinders.Radii, std::vector<uint16_t>{uint16_t(radius)}) << atoms;
  }
}

TEST(Describe, AtomsTakeTheirElementsMaterialsAndBondsTheChosenMetal) {
  TestMolecule m;
  for (const char* type : {" C  ", " N  ", "FE  ", " P  ", " H  ", "ZN  "})
    m.AddAtom(type, 300 * m.model.AtomCount, 0, 0);
  struct Case {
    uint8_t metal;
    const char* name;
  } metals[] = {{BondCopper, "Copper"},
                {BondSilver, "Silver"},
                {BondGold, "Gold (light)"},
                {9, "Copper"}};  // a setting outside the three: copper
  for (const Case& c : metals) {
    Style style = StyleWith(DisplayBallStick);
    style.Options.RenderBondMat = c.metal;
    const Scene scene = Describe(m.model, m.types, style);
    EXPECT_EQ(scene.Materials[scene.BondMaterial].Name, c.name);
    EXPECT_EQ(NamesOf(scene, scene.Spheres.Materials),
              (std::vector<std::string>{"Black Plstc", "Blue Plastic", "Orange Plastic",
                                        "Orange Plastic", "White Plstc", "Beige plstc ref"}));
  }
}

TEST(Describe, CountShownCountsABondInHalvesOnceAndABondWithoutDirectionNot) {
  // The fixture's O-C2 bond has no direction; a bond one unit long has a
  // first half of no length when drawn in halves.
  struct Case {
    const char* Name;
    Style Chosen;
    bool ShortBond;
    uint32_t Atoms, Bonds;
  } cases[] = {
      {"ball and stick", StyleWith(DisplayBallStick), false, 5, 2},
      {"sticks", StyleWith(DisplaySticks), false, 0, 2},
      {"halves", StyleWith(DisplaySticks, [](Style& s) { s.Options.BondColoursByAtoms = true; }),
       false, 0, 2},
      {"hydrogens hidden",
       StyleWith(DisplayBallStick, [](Style& s) { s.Options.HideHydrogens = true; }), false, 4, 1},
      {"a short bond in halves",
       StyleWith(DisplaySticks, [](Style& s) { s.Options.BondColoursByAtoms = true; }), true, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fixture f;
    if (c.ShortBond) f.m.Join(f.m.AtomAt(3), f.m.AddAtom(" C  ", 2001, 0, 0));
    const ShownCounts shown = CountShown(Describe(f.m.model, f.m.types, c.Chosen));
    EXPECT_EQ(shown.Atoms, c.Atoms);
    EXPECT_EQ(shown.Bonds, c.Bonds);
  }
}

TEST(Describe, NoMoleculeGivesAnEmptyScene) {
  Model model;
  TypeTable types;
  const Scene scene = Describe(model, types, StyleWith(DisplayBallStick));
  EXPECT_FALSE(scene.HasMolecule());
  EXPECT_FALSE(scene.HasObjects());
}

TEST(StyleForOutput, AnOutputThatFollowsNeitherModeNorTurnIsFixedBallAndStickUnturned) {
  Style chosen;
  chosen.Mode = DisplaySticks;
  chosen.Rotation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  chosen.ModelRadius = 900;
  const Style asc = StyleForOutput(chosen, {false, false});
  ASSERT_TRUE(asc.Fixed.has_value());
  EXPECT_EQ(*asc.Fixed, (FixedRadii{120, 40}));
  EXPECT_EQ(asc.Rotation, kNoTurn);
  EXPECT_EQ(asc.ModelRadius, 900);  // the rig still frames the molecule
  const Style followed = StyleForOutput(chosen, {true, true});
  EXPECT_FALSE(followed.Fixed.has_value());
  EXPECT_EQ(followed.Rotation, chosen.Rotation);
  EXPECT_EQ(followed.Mode, DisplaySticks);
}

}  // namespace
}  // namespace zelto
