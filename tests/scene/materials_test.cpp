// The classic palette and the materials a described scene's primitives use.
#include "scene/materials.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/describe.h"
#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

bool SameColours(const SceneMaterial& a, const SceneMaterial& b) {
  return a.Ambient == b.Ambient && a.Diffuse == b.Diffuse && a.Specular == b.Specular &&
         a.Shininess == b.Shininess;
}

TEST(SceneMaterials, OneNameIsOneMaterial) {
  for (int i = 0; i < kMaterialCount; ++i) {
    EXPECT_LE(SceneMaterials[i].Shininess, 100) << SceneMaterials[i].Name;
    for (int j = 0; j < i; ++j) {
      if (std::strcmp(SceneMaterials[i].Name, SceneMaterials[j].Name) != 0) continue;
      EXPECT_TRUE(SameColours(SceneMaterials[i], SceneMaterials[j]))
          << SceneMaterials[i].Name << " at " << j << " and " << i;
    }
  }
}

TEST(SceneMaterials, AtomMaterialsDiffer) {
  // A scene whose atoms all look alike in a viewer hides the elements.
  for (int i = 0; i < kAtomMaterialCount; ++i) {
    for (int j = 0; j < i; ++j) {
      if (std::strcmp(SceneMaterials[i].Name, SceneMaterials[j].Name) == 0) continue;
      EXPECT_FALSE(SceneMaterials[i].Diffuse == SceneMaterials[j].Diffuse)
          << SceneMaterials[i].Name << " and " << SceneMaterials[j].Name;
    }
  }
}

TEST(SceneMaterials, BondMetalsAndTheirFallback) {
  struct Case {
    uint8_t setting;
    const char* name;
    uint16_t index;
  } cases[] = {{BondCopper, "Copper", 16},
               {BondSilver, "Silver", 17},
               {BondGold, "Gold (light)", 18},
               {7, "Copper", 16}};
  for (const Case& c : cases) {
    EXPECT_STREQ(BondSceneMaterial(c.setting).Name, c.name) << int(c.setting);
    EXPECT_EQ(BondMaterialIndex(c.setting), c.index) << int(c.setting);
  }
  EXPECT_STREQ(AtomSceneMaterial(16 + 2).Name, "Red Plstc") << "atom colours wrap at 16";
}

// C - O and C - H bonds, an unbonded N.
struct SmallScene : TestMolecule {
  SmallScene() {
    Atom& c = AddAtom(" C  ", 0, 0, 0);
    Atom& o = AddAtom(" O  ", 300, 0, 0);
    Atom& h = AddAtom(" H  ", 0, 250, 0);
    Atom& n = AddAtom(" N  ", 900, 900, 900);
    n.Flags |= Unbonded;
    Join(c, o);
    Join(c, h);
  }
  std::vector<std::string> InUse(DisplayMode mode, const SceneOptions& options) const {
    Style style;
    style.Mode = mode;
    style.Options = options;
    const Scene scene = Describe(model, types, style);
    std::vector<std::string> names;
    for (const MaterialId id : MaterialsInUse(scene)) names.push_back(scene.Materials[id].Name);
    return names;
  }
};

TEST(MaterialsInUse, EachUsedNameOnceInTheOrderOfDrawing) {
  SmallScene scene;
  SceneOptions plain, gold, byAtoms, hidden;
  gold.RenderBondMat = BondGold;
  byAtoms.BondColoursByAtoms = true;
  hidden.HideHydrogens = true;
  hidden.HideUnbonded = true;
  struct Case {
    const char* what;
    const SceneOptions& options;
    std::vector<std::string> names;
  } cases[] = {
      {"copper bonds",
       plain,
       {"Copper", "Black Plstc", "Red Plstc", "White Plstc", "Blue Plastic"}},
      {"gold bonds",
       gold,
       {"Gold (light)", "Black Plstc", "Red Plstc", "White Plstc", "Blue Plastic"}},
      {"bonds by atoms", byAtoms, {"Black Plstc", "White Plstc", "Red Plstc", "Blue Plastic"}},
      {"hidden atoms", hidden, {"Copper", "Black Plstc", "Red Plstc"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scene.InUse(DisplayBallStick, c.options), c.names) << c.what;
}

TEST(MaterialsInUse, NothingShownUsesNothing) {
  SmallScene scene;
  EXPECT_EQ(scene.InUse(DisplaySticks, SceneOptions{}), (std::vector<std::string>{"Copper"}));
  EXPECT_TRUE(scene.InUse(DisplayNone, SceneOptions{}).empty());
  const Model none;
  const TypeTable types;
  Style style;
  style.Mode = DisplayBallStick;
  EXPECT_TRUE(MaterialsInUse(Describe(none, types, style)).empty());
}

}  // namespace
}  // namespace zelto
