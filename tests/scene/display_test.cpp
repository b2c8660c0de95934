// Display modes: radii, draw bits and colours written into the records.
#include "scene/display.h"

#include <gtest/gtest.h>

#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

// A water-like molecule with one carbon: O, H, H, C, bonds O-H, O-H, O-C.
struct SmallMolecule : TestMolecule {
  // Atoms are numbered from 0 in the order added, while the bond list runs newest first: BondAt(0)
  // is O-C and BondAt(2) is the first O-H bond. The hydrogens also matter for the spacefill radii,
  // which are smaller for carbon when hydrogens are present.
  SmallMolecule() {
    Atom& o = AddAtom(" O  ", 0, 0, 0);
    Atom& h1 = AddAtom(" H  ", 240, 0, 0);
    Atom& h2 = AddAtom(" H  ", 0, 240, 0);
    Atom& c = AddAtom(" C  ", 0, 0, 350);
    Join(o, h1);
    Join(o, h2);
    Join(o, c);
  }
};

// The atom radius is a percentage of 150 for every element, and the bond radius is a percentage of
// the atom radius before rounding. At 31 and 33 percent that is 46.5 and 15.345. Halves go to the
// even neighbour.
TEST(DisplayModes, BallAndStickRadiiFollowThePercentages) {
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
    SmallMolecule m;
    DisplayState display;
    SceneOptions options;
    options.AtomBallStick = c.atomPercent;
    options.BondBallStick = c.bondPercent;
    ApplyDisplayMode(m.model, m.types, display, options, DisplayBallStick);
    for (const Atom& atom : m.model.CurrentMolecule->AtomList) {
      // The braces widen the percentage to int, since a uint8_t would be printed as a character.
      EXPECT_EQ(atom.Radius, c.atomRadius) << int{c.atomPercent};
      EXPECT_TRUE(atom.Flags & DrawSphere);
    }
    for (const Bond& bond : m.model.CurrentMolecule->BondList) {
      EXPECT_EQ(bond.Radius, c.bondRadius) << int{c.atomPercent} << " " << int{c.bondPercent};
      EXPECT_EQ(bond.Flags & (DrawLine | DrawCylinder), DrawCylinder);
    }
    // Later mode changes clear old spheres only while this flag is set, so every mode that assigns
    // spheres has to set it.
    EXPECT_TRUE(display.SpheresAssigned);
  }
}

// The whole-number division comes first: 275 div 100 is 2, and 2 x 50 is 100. From 100 percent on
// the full radius is used directly, because the same formula would turn 387 into 300.
TEST(DisplayModes, SpacefillDividesBeforeItMultiplies) {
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
      {" C  ", true, 250, 387},  // never enlarged
      {" N  ", false, 99, 297},  // 375 div 100 x 99
  };
  for (const Case& c : cases) {
    TestMolecule m;
    m.AddAtom(c.type, 0, 0, 0);
    // The added hydrogen switches carbon to its smaller radius. It has to exist before the spheres
    // are set, since the radius is chosen then. If the atom under test is itself a hydrogen, no
    // second one is needed.
    if (c.withHydrogen && !m.model.HasHydrogen) m.AddAtom(" H  ", 500, 0, 0);
    DisplayState display;
    SetSpacefillSpheres(m.model, m.types, display, c.percent);
    EXPECT_EQ(m.AtomAt(0).Radius, c.radius) << c.type << " " << int{c.percent};
    EXPECT_TRUE(m.AtomAt(0).Flags & DrawSphere);
    EXPECT_TRUE(display.SpheresAssigned);
  }
}

TEST(DisplayModes, SticksBondRadiusDependsOnTheAtomCount) {
  // The two counts sit on either side of the switch: up to 255 atoms the sticks have radius 40,
  // from 256 on they have 80.
  for (auto [atoms, radius] : {std::pair{255, 40}, std::pair{256, 80}}) {
    TestMolecule m;
    for (int i = 0; i < atoms; ++i) m.AddAtom(" C  ", i * 300, 0, 0);
    m.Join(m.AtomAt(0), m.AtomAt(1));
    DisplayState display;
    ApplyDisplayMode(m.model, m.types, display, SceneOptions{}, DisplaySticks);
    EXPECT_EQ(m.BondAt(0).Radius, radius) << atoms;
    EXPECT_EQ(m.BondAt(0).Flags & (DrawLine | DrawCylinder), DrawCylinder);
  }
}

TEST(DisplayModes, ClearingOnlyHappensOnceSpheresWereAssigned) {
  SmallMolecule m;
  DisplayState display;
  SceneOptions options;
  // Sticks right after Spacefill clears every sphere.
  ApplyDisplayMode(m.model, m.types, display, options, DisplaySpacefill);
  // Spacefill has set SpheresAssigned, so this call really clears. It resets the flag as well,
  // which the second half of the test depends on.
  ApplyDisplayMode(m.model, m.types, display, options, DisplaySticks);
  for (const Atom& atom : m.model.CurrentMolecule->AtomList) EXPECT_FALSE(atom.Flags & DrawSphere);
  EXPECT_FALSE(display.SpheresAssigned);

  // With no spheres assigned, Sticks leaves the atoms alone and Spacefill's
  // bond clearing is guarded the same way.
  m.AtomAt(2).Flags |= DrawSphere;
  ApplyDisplayMode(m.model, m.types, display, options, DisplaySticks);
  EXPECT_TRUE(m.AtomAt(2).Flags & DrawSphere);
  // The flag is off, so this call does nothing and the cylinders made by Sticks stay.
  ClearBonds(m.model, display);
  EXPECT_EQ(m.BondAt(0).Flags & DrawCylinder, DrawCylinder);
}

TEST(DisplayModes, SpacefillHidesBondsAndBallAndStickBringsThemBack) {
  SmallMolecule m;
  DisplayState display;
  SceneOptions options;
  ApplyDisplayMode(m.model, m.types, display, options, DisplayBallStick);
  // The override belongs to the bond and not to a display mode; the two mode changes below must
  // leave it alone.
  m.BondAt(1).ColourOverride = 7;
  ApplyDisplayMode(m.model, m.types, display, options, DisplaySpacefill);
  for (const Bond& bond : m.model.CurrentMolecule->BondList)
    EXPECT_EQ(bond.Flags & (DrawLine | DrawCylinder), 0);
  ApplyDisplayMode(m.model, m.types, display, options, DisplayBallStick);
  for (const Bond& bond : m.model.CurrentMolecule->BondList) {
    EXPECT_EQ(bond.Flags & (DrawLine | DrawCylinder), DrawCylinder);
    // Spacefill gives no bond radius to fall back on, so 40 is worked out again from the
    // percentages.
    EXPECT_EQ(bond.Radius, 40);
  }
  EXPECT_EQ(m.BondAt(1).ColourOverride, 7);  // survives every mode change
}

TEST(DisplayModes, BallAndStickCpkUsesSpacefillPercentAndBondPercent) {
  SmallMolecule m;  // has hydrogens: carbon 387, oxygen 337, hydrogen 275
  DisplayState display;
  SceneOptions options;  // 30 percent, bonds 40 percent of 80
  ApplyDisplayMode(m.model, m.types, display, options, DisplayBallStickCpk);
  // Oxygen with 337 and carbon with 387 both divide down to 3 and end up with the same radius of
  // 90.
  EXPECT_EQ(m.AtomAt(0).Radius, 90);  // 337 div 100 x 30
  EXPECT_EQ(m.AtomAt(1).Radius, 60);  // 275 div 100 x 30
  EXPECT_EQ(m.AtomAt(3).Radius, 90);  // 387 div 100 x 30
  for (const Bond& bond : m.model.CurrentMolecule->BondList) EXPECT_EQ(bond.Radius, 32);
}

TEST(DisplayModes, LineBondsKeepTheirRadius) {
  SmallMolecule m;
  SetAllBonds(m.model, BondKindCylinder, 55);
  // Turning cylinders into lines changes the draw bits but ignores the radius argument, so the 55
  // from the first call remains and 99 is dropped.
  SetAllBonds(m.model, 7, 99);  // any non-zero kind is a line
  for (const Bond& bond : m.model.CurrentMolecule->BondList) {
    EXPECT_EQ(bond.Flags & (DrawLine | DrawCylinder), DrawLine);
    EXPECT_EQ(bond.Radius, 55);
  }
}

TEST(DisplayModes, NothingChangesWithoutAMolecule) {
  Model model;
  TypeTable types;
  DisplayState display;
  // With the flag set, the clearing code would run if it looked at the flag alone. The missing
  // molecule has to stop it first, and the flag must not be reset on the way.
  display.SpheresAssigned = true;
  for (int mode = 1; mode <= 4; ++mode)
    ApplyDisplayMode(model, types, display, SceneOptions{}, mode);
  ClearSpheres(model, display);
  PrepareLoadedDisplay(model, types);
  EXPECT_TRUE(display.SpheresAssigned);
  EXPECT_EQ(model.CurrentMolecule, nullptr);
}

TEST(DisplayModes, LoadedMoleculeGetsLineBondsAndElementColours) {
  SmallMolecule m;
  // Starts from cylinders so that the change to lines can be seen.
  SetAllBonds(m.model, BondKindCylinder, 40);
  PrepareLoadedDisplay(m.model, m.types);
  for (const Bond& bond : m.model.CurrentMolecule->BondList)
    EXPECT_EQ(bond.Flags & (DrawLine | DrawCylinder), DrawLine);
  EXPECT_EQ(m.AtomAt(0).Colour, 2);  // oxygen
  EXPECT_EQ(m.AtomAt(1).Colour, 4);  // hydrogen
  EXPECT_EQ(m.AtomAt(3).Colour, 0);  // carbon

  TestMolecule lone;  // no bonds: colours all the same
  // Two-letter symbols fill the first two columns of the name, while one-letter symbols such as "
  // O  " start in the second.
  lone.AddAtom("FE  ", 0, 0, 0);
  PrepareLoadedDisplay(lone.model, lone.types);
  EXPECT_EQ(lone.AtomAt(0).Colour, 8);
}

TEST(DisplayModes, MaterialNamesByColourIndex) {
  struct Case {
    uint16_t colour;
    const char* name;
  } atoms[] = {{0, "Black Plstc"},      {1, "Blue Plastic"},     {5, "Pink Plstc ref"},
               {10, "Beige plstc ref"}, {15, "Green Plstc Ref"}, {16, "Black Plstc"},
               {18, "Red Plstc"}};
  // The colour index wraps at 16, so 16 gives the same material as 0 and 18 the same as 2, the red
  // of oxygen.
  for (const Case& c : atoms) EXPECT_STREQ(AtomMaterial(c.colour), c.name) << c.colour;
  EXPECT_STREQ(BondMaterialName(BondCopper), "Copper");
  EXPECT_STREQ(BondMaterialName(BondSilver), "Silver");
  EXPECT_STREQ(BondMaterialName(BondGold), "Gold (light)");
  // A bond material outside the known values falls back to Copper instead of failing.
  EXPECT_STREQ(BondMaterialName(9), "Copper");
}

}  // namespace
}  // namespace zelto
