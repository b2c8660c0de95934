// What each option of zelto-convert does to the written scene, read back
// with lib3ds's 3dsdump.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_test_support.h"
#include "model/elements.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kEthanol = kExamples + "/ethanol.mol2";  // 9 atoms (6 H), 8 bonds

// Water and a sodium atom far from it: one atom without bonds.
constexpr const char* kWaterAndSodium =
    "4\nwater and a sodium atom\n"
    "O   0.000  0.000  0.000\n"
    "H   0.957  0.000  0.000\n"
    "H  -0.240  0.927  0.000\n"
    "Na 10.000  0.000  0.000\n";

class OptionTest : public ::testing::Test {
 protected:
  // Converts with the options; the meshes of the .3DS file by name.
  std::map<std::string, Mesh3ds> Scene(const std::string& input,
                                       const std::vector<std::string>& options) {
    const std::string output = dir / ("scene" + std::to_string(serial_++) + ".3ds");
    std::vector<std::string> args{input, "-o", output};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = Convert(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return Meshes3ds(output);
  }
  static int Count(const std::map<std::string, Mesh3ds>& meshes, const std::string& kind) {
    int count = 0;
    for (const auto& [name, mesh] : meshes)
      if (name.starts_with(kind)) ++count;
    return count;
  }
  TempDir dir;
  int serial_ = 0;
};

TEST_F(OptionTest, ModesDecideWhichObjectsAppearAndHowLarge) {
  const uint16_t carbon = SpacefillRadius(kCarbon, true);
  struct Case {
    std::vector<std::string> Options;
    int Atoms, Bonds;
    double CarbonRadius;  // of Atom01, a carbon; 0 without spheres
  };
  const std::vector<Case> cases = {
      {{}, 9, 8, 120},  // ball and stick as after Open: 1.5 x 80
      {{"--mode", "ball-and-stick", "--atom-radius", "50"}, 9, 8, 75},
      {{"--mode", "sticks"}, 0, 8, 0},
      {{"--mode", "spacefill"}, 9, 0, double(carbon)},
      {{"--mode", "cpk"}, 9, 8, (carbon / 100) * 30.0},
      {{"--mode", "CPK", "--cpk-atom-radius", "60"}, 9, 8, (carbon / 100) * 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    const auto meshes = Scene(kEthanol, c.Options);
    EXPECT_EQ(Count(meshes, "Atom"), c.Atoms);
    EXPECT_EQ(Count(meshes, "Bond"), c.Bonds);
    if (c.CarbonRadius > 0) {
      EXPECT_NEAR(meshes.at("Atom01").Radius(), c.CarbonRadius, 0.01);
    }
  }
}

TEST_F(OptionTest, BondRadiusThickensOnlyTheBonds) {
  const auto plain = Scene(kEthanol, {});
  const auto thick = Scene(kEthanol, {"--bond-radius", "80"});
  EXPECT_EQ(plain.at("Atom01").Points, thick.at("Atom01").Points);
  // Bond01 is the O-H bond; a thicker cylinder reaches farther from its centre.
  EXPECT_GT(thick.at("Bond01").Radius(), plain.at("Bond01").Radius() + 1);
}

TEST_F(OptionTest, HiddenAtomsLeaveWithTheirBonds) {
  const std::string water = dir / "water.xyz";
  WriteFile(water, kWaterAndSodium);
  struct Case {
    std::string Input;
    std::vector<std::string> Options;
    int Atoms, Bonds;
  };
  const std::vector<Case> cases = {
      {kEthanol, {}, 9, 8},
      {kEthanol, {"--hide-hydrogens"}, 3, 2},
      {water, {}, 4, 2},
      {water, {"--hide-unbonded"}, 3, 2},
      {water, {"--hide-hydrogens", "--hide-unbonded"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Input + " " + ::testing::PrintToString(c.Options));
    const auto meshes = Scene(c.Input, c.Options);
    EXPECT_EQ(Count(meshes, "Atom"), c.Atoms);
    EXPECT_EQ(Count(meshes, "Bond"), c.Bonds);
  }
}

TEST_F(OptionTest, TurnStepsTurnTheThreeDsScene) {
  const auto straight = Scene(kEthanol, {});
  // Ten steps are half a turn. Scene axes are (x, z, -y) of the model's: half
  // a turn about the screen's horizontal axis negates scene y and z, about
  // its vertical axis scene x and y.
  struct Case {
    std::string Turn;
    std::array<double, 3> Sign;
  };
  const std::vector<Case> cases = {
      {"10,0", {1, -1, -1}},
      {"0,10", {-1, -1, 1}},
      {"-10,0", {1, -1, -1}},
      {"20,20", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Turn);
    const auto turned = Scene(kEthanol, {"--turn", c.Turn});
    for (const std::string name : {"Atom01", "Atom03", "Atom09"}) {
      const auto a = straight.at(name).Centre(), b = turned.at(name).Centre();
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], c.Sign[i] * a[i], 0.5) << name << " axis " << i;
    }
  }
  // A quarter turn moves the atoms off every axis-aligned image of themselves.
  const auto quarter = Scene(kEthanol, {"--turn", "5,0"});
  const auto a = straight.at("Atom03").Centre(), b = quarter.at("Atom03").Centre();
  EXPECT_NEAR(b[0], a[0], 0.5);
  EXPECT_NEAR(b[1], a[2], 0.5);  // scene y takes scene z
  EXPECT_NEAR(b[2], -a[1], 0.5);
}

TEST_F(OptionTest, TheAscSceneKeepsTheMoleculesOwnOrientation) {
  const std::string straight = dir / "straight.asc", turned = dir / "turned.asc";
  ASSERT_EQ(Convert({kEthanol, "-o", straight}).Status, 0);
  ASSERT_EQ(Convert({kEthanol, "-o", turned, "--turn", "3,7", "--mode", "spacefill"}).Status, 0);
  EXPECT_TRUE(ReadFile(straight) == ReadFile(turned));
}

TEST_F(OptionTest, BondMaterialNamesTheCylindersMaterial) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Copper"}, {"copper", "Copper"}, {"silver", "Silver"}, {"GOLD", "Gold (light)"}};
  for (const auto& [option, material] : cases) {
    SCOPED_TRACE(option);
    std::vector<std::string> options;
    if (!option.empty()) options = {"--bond-material", option};
    const auto meshes = Scene(kEthanol, options);
    ASSERT_FALSE(meshes.at("Bond01").FaceMaterials.empty());
    for (const std::string& face : meshes.at("Bond01").FaceMaterials) EXPECT_EQ(face, material);
    // Atoms keep their element's material: Atom01 is a carbon.
    EXPECT_EQ(meshes.at("Atom01").FaceMaterials.front(), "Black Plstc");
  }
  // The .ASC scene names it too.
  const std::string asc = dir / "silver.asc";
  ASSERT_EQ(Convert({kEthanol, "-o", asc, "--bond-material", "silver"}).Status, 0);
  EXPECT_NE(ReadFile(asc).find("Material:\"Silver\""), std::string::npos);
  EXPECT_EQ(ReadFile(asc).find("Material:\"Copper\""), std::string::npos);
}

TEST_F(OptionTest, ShadowFlagsBecomeTheObjectsShadowChunks) {
  struct Case {
    std::vector<std::string> Options;
    int DoesntCast, DontReceive;  // chunks, one per mesh when set
  };
  const int meshes = 17;  // 9 atoms and 8 bonds
  const std::vector<Case> cases = {
      {{}, 0, meshes},
      {{"--no-cast-shadows"}, meshes, meshes},
      {{"--receive-shadows"}, 0, 0},
      {{"--no-cast-shadows", "--receive-shadows", "--cast-shadows"}, 0, 0},
      {{"--receive-shadows", "--no-receive-shadows"}, 0, meshes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    const std::string output = dir / "shadows.3ds";
    std::vector<std::string> args{kEthanol, "-o", output};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    ASSERT_EQ(Convert(args).Status, 0);
    const std::string dump = RunProgram({"3dsdump", "-s", output}).Out;
    auto count = [&](const std::string& chunk) {
      int n = 0;
      for (size_t at = dump.find(chunk); at != std::string::npos; at = dump.find(chunk, at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count("LIB3DS_OBJ_DOESNT_CAST"), c.DoesntCast);
    EXPECT_EQ(count("LIB3DS_OBJ_DONT_RCVSHADOW"), c.DontReceive);
  }
}

TEST_F(OptionTest, MaterialFileDataIsCopiedIntoTheScene) {
  // A minimal .3DS file with one material entry named "Test Material".
  const std::string name = "Test Material";
  auto chunk = [](uint16_t id, const std::string& body) {
    const uint32_t length = uint32_t(body.size() + 6);
    std::string bytes{char(id & 0xFF), char(id >> 8)};
    for (int i = 0; i < 4; ++i) bytes.push_back(char((length >> (8 * i)) & 0xFF));
    return bytes + body;
  };
  const std::string material =
      chunk(0x4D4D, chunk(0x3D3D, chunk(0xAFFF, chunk(0xA000, name + std::string(1, '\0')))));
  const std::string library = dir / "library.3ds";
  WriteFile(library, material);

  const std::string output = dir / "with-material.3ds";
  const RunResult run = Convert({kEthanol, "-o", output, "--materials", library});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string dump = RunProgram({"3dsdump", "-m", output}).Out;
  EXPECT_NE(dump.find(name), std::string::npos) << dump;

  const std::string plain = dir / "plain.3ds";
  ASSERT_EQ(Convert({kEthanol, "-o", plain}).Status, 0);
  EXPECT_EQ(RunProgram({"3dsdump", "-m", plain}).Out.find(name), std::string::npos);
  // Exactly the captured chunk more.
  EXPECT_EQ(ReadFile(output).size(), ReadFile(plain).size() + material.size() - 12);
}

TEST_F(OptionTest, AMaterialFileWithoutMaterialsIsToldAndChangesNothing) {
  const std::string notes = dir / "notes.3ds";
  WriteFile(notes, "not a 3DS file at all\n");
  const std::string output = dir / "out.3ds", plain = dir / "plain.3ds";
  const RunResult run = Convert({kEthanol, "-o", output, "--materials", notes});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "zelto-convert: " + notes +
                         ": warning: holds no material or viewport data: nothing is copied\n");
  ASSERT_EQ(Convert({kEthanol, "-o", plain}).Status, 0);
  EXPECT_TRUE(ReadFile(output) == ReadFile(plain));
}

TEST_F(OptionTest, TemplateOptionsChooseTheMeshes) {
  const auto medium = Scene(kEthanol, {});
  const auto coarse = Scene(kEthanol, {"--sphere", kTemplates + "/sphere-42.asc", "--cylinder",
                                       kTemplates + "/cylinder-8.asc"});
  EXPECT_EQ(medium.at("Atom01").Points.size(), 162u);
  EXPECT_EQ(coarse.at("Atom01").Points.size(), 42u);
  EXPECT_LT(coarse.at("Bond01").Points.size(), medium.at("Bond01").Points.size());
}

}  // namespace
}  // namespace zelto
