// zelto-convert's colour schemes and selections end to end: the materials of
// the written scene per atom (read from the OBJ groups, whose names say the
// atom's chain and residue), the element colours of the modern outputs
// beside the classic .3ds materials, the atoms a selection and hidden water
// leave, and the words for what cannot be done.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kMixed = ZELTO_SOURCE_ROOT "/tests/data/schemes/mixed.pdb";

// Each atom group of an .obj file and the material it uses, by group name.
std::map<std::string, std::string> AtomMaterialsOfObj(const std::string& path) {
  std::map<std::string, std::string> materials;
  std::string group;
  for (const std::string& line : Lines(ReadFile(path))) {
    if (line.starts_with("g ")) group = line.substr(2);
    if (line.starts_with("usemtl ") && group.starts_with("Atom")) materials[group] = line.substr(7);
  }
  return materials;
}

// The chain of an atom group named as "Atom12_CA_ALA_A5": the letters of
// its last word before the residue number.
std::string ChainOfGroup(const std::string& group) {
  const std::string last = group.substr(group.rfind('_') + 1);
  size_t digits = 0;
  while (digits < last.size() && !std::isdigit(static_cast<unsigned char>(last[digits])) &&
         last[digits] != '-')
    ++digits;
  return last.substr(0, digits);
}

// The residue name of such a group: the word before the last.
std::string ResidueOfGroup(const std::string& group) {
  const size_t last = group.rfind('_');
  const size_t before = group.rfind('_', last - 1);
  return group.substr(before + 1, last - before - 1);
}

// "newmtl NAME" and its "Kd" line in an .mtl file.
std::map<std::string, std::string> DiffuseOfMtl(const std::string& path) {
  std::map<std::string, std::string> diffuse;
  std::string name;
  for (const std::string& line : Lines(ReadFile(path))) {
    if (line.starts_with("newmtl ")) name = line.substr(7);
    if (line.starts_with("Kd ")) diffuse[name] = line.substr(3);
  }
  return diffuse;
}

class SchemesTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& input, const std::string& name,
                const std::vector<std::string>& options) {
    std::vector<std::string> args{input, "-o", dir / name};
    args.insert(args.end(), options.begin(), options.end());
    return Convert(args);
  }
  TempDir dir;
};

// The fixture's chains (A: amino acids, haem, zinc; B: a deoxyadenosine;
// W: water) and residues, as the group names carry them.
TEST_F(SchemesTest, EachAtomOfAnObjTakesItsSchemesMaterial) {
  struct Case {
    std::string Scheme;
    std::string (*Expected)(const std::string& group);
  } cases[] = {
      {"chain", [](const std::string& g) { return "Chain_" + ChainOfGroup(g); }},
      {"residue",
       [](const std::string& g) {
         const std::string residue = ResidueOfGroup(g);
         if (residue == "SER") return std::string("SER_THR");
         if (residue == "ALA" || residue == "GLY") return residue;
         if (residue == "DA") return std::string("Adenine");
         return std::string("Other_residues");
       }},
      {"uniform:orange", [](const std::string&) { return std::string("Uniform"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Scheme);
    const std::string name = "mixed-" + c.Scheme.substr(0, 5) + ".obj";
    const RunResult run = Run(kMixed, name, {"--colour", c.Scheme});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::map<std::string, std::string> atoms = AtomMaterialsOfObj(dir / name);
    ASSERT_EQ(atoms.size(), 23u);
    for (const auto& [group, material] : atoms) EXPECT_EQ(material, c.Expected(group)) << group;
  }
  const std::map<std::string, std::string> mtl = DiffuseOfMtl(dir / "mixed-unifo.mtl");
  ASSERT_TRUE(mtl.contains("Uniform"));
  EXPECT_EQ(mtl.at("Uniform"), "1 0.6471 0");  // CSS orange, #FFA500
}

// glTF, OBJ and 3MF name each element by its symbol in Jmol's colours; the
// .3ds keeps the classic materials it has always named.
TEST_F(SchemesTest, ModernOutputsTakeJmolsElementColoursAndThe3dsItsOwn) {
  ASSERT_EQ(Run(kMixed, "mixed.obj", {}).Status, 0);
  const std::map<std::string, std::string> mtl = DiffuseOfMtl(dir / "mixed.mtl");
  EXPECT_EQ(mtl.at("C"), "0.5647 0.5647 0.5647");  // #909090
  EXPECT_EQ(mtl.at("N"), "0.1882 0.3137 0.9725");  // #3050F8
  EXPECT_EQ(mtl.at("Fe"), "0.8784 0.4 0.2");       // #E06633
  EXPECT_FALSE(mtl.contains("Black_Plstc"));
  for (const auto& [group, material] : AtomMaterialsOfObj(dir / "mixed.obj"))
    EXPECT_TRUE(mtl.contains(material)) << group;

  ASSERT_EQ(Run(kMixed, "mixed.gltf", {}).Status, 0);
  const std::string gltf = ReadFile(dir / "mixed.gltf");
  EXPECT_NE(gltf.find("\"name\":\"C\""), std::string::npos);
  EXPECT_EQ(gltf.find("Black Plstc"), std::string::npos);

  ASSERT_EQ(Run(kMixed, "mixed.3ds", {}).Status, 0);
  const std::string dump = RunProgram({"3dsdump", "-m", dir / "mixed.3ds"}).Out;
  EXPECT_NE(dump.find("Black Plstc"), std::string::npos);
  EXPECT_EQ(dump.find("name: C\n"), std::string::npos);
  // Another scheme names its own materials there too.
  ASSERT_EQ(Run(kMixed, "chains.3ds", {"--colour", "chain"}).Status, 0);
  const std::string chains = RunProgram({"3dsdump", "-m", dir / "chains.3ds"}).Out;
  EXPECT_NE(chains.find("Chain A"), std::string::npos);
  EXPECT_EQ(chains.find("Black Plstc"), std::string::npos);
}

TEST_F(SchemesTest, ASelectionAndHiddenWaterLeaveTheirAtoms) {
  struct Case {
    std::vector<std::string> Options;
    size_t Atoms;
    std::set<std::string> Chains;
  } cases[] = {
      {{"--hide-water"}, 19, {"A", "B"}},
      {{"--select", "chain B"}, 3, {"B"}},
      {{"--select", "protein or nucleic", "--hide-water"}, 15, {"A", "B"}},
      {{"--select", "within 5 of resname HEM", "--hide-water"}, 6, {"A"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    const std::string name = "selected-" + std::to_string(k++) + ".obj";
    const RunResult run = Run(kMixed, name, c.Options);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::map<std::string, std::string> atoms = AtomMaterialsOfObj(dir / name);
    EXPECT_EQ(atoms.size(), c.Atoms);
    std::set<std::string> chains;
    for (const auto& [group, material] : atoms) chains.insert(ChainOfGroup(group));
    EXPECT_EQ(chains, c.Chains);
  }
}

TEST_F(SchemesTest, ASelectionThatTakesNoAtomWritesNothingAndSaysSo) {
  const struct {
    std::vector<std::string> Options;
    std::string Message;
  } cases[] = {
      {{"--select", "chain Z"}, "the selection \"chain Z\" matches no atom"},
      {{"--select", "chain W", "--hide-water"}, "once water is hidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    const RunResult run = Run(kMixed, "none.glb", c.Options);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "none.glb"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              0)
        << "a leftover file";
  }
}

TEST_F(SchemesTest, OptionsThatCannotBeTakenAreRefusedWithTheirWords) {
  const struct {
    std::vector<std::string> Options;
    std::string Message;
  } cases[] = {
      {{"--colour", "rainbow"}, "unknown --colour \"rainbow\""},
      {{"--colour", "uniform:nocolour"}, "--colour uniform needs a colour"},
      {{"--colour", "uniform"}, "--colour uniform needs a colour"},
      {{"--colour-range", "5"}, "--colour-range needs two numbers LO,HI"},
      {{"--colour-range", "9,3"}, "--colour-range needs two numbers LO,HI with LO below HI"},
      {{"--select", "(water"}, "--select \"(water\": column 1: this \"(\" is not closed"},
      {{"--select", "chain A and"},
       "--select \"chain A and\": column 12: a selection is missing after \"and\""},
      {{"--select", "water", "--select", "ion"}, "--select is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    const RunResult run = Run(kMixed, "refused.glb", c.Options);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("zelto-convert: " + c.Message), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.glb"));
  }
}

// What the user should know of the colours is said as a note.
TEST_F(SchemesTest, TheSchemesNotesAreSaid) {
  // A predicted model's confidences as fractions of 1.
  std::string fractions;
  const char* lines[] = {
      "ATOM      1  N   ALA A   1       0.000   0.000   0.000  1.00  0.95           N\n",
      "ATOM      2  CA  ALA A   1       1.458   0.000   0.000  1.00  0.45           C\n",
  };
  for (const char* line : lines) fractions += line;
  WriteFile(dir / "fractions.pdb", fractions);
  const RunResult plddt = Run(dir / "fractions.pdb", "fractions.obj", {"--colour", "plddt"});
  ASSERT_EQ(plddt.Status, 0) << plddt.Err;
  EXPECT_NE(plddt.Err.find("read as pLDDT fractions"), std::string::npos) << plddt.Err;
  const std::map<std::string, std::string> atoms = AtomMaterialsOfObj(dir / "fractions.obj");
  std::set<std::string> bands;
  for (const auto& [group, material] : atoms) bands.insert(material);
  EXPECT_EQ(bands, (std::set<std::string>{"pLDDT_very_high", "pLDDT_very_low"}));

  const RunResult range = Run(kMixed, "range.obj", {"--colour", "chain", "--colour-range", "0,10"});
  ASSERT_EQ(range.Status, 0) << range.Err;
  EXPECT_NE(range.Err.find("--colour-range applies to --colour bfactor and hydrophobicity only"),
            std::string::npos)
      << range.Err;
}

}  // namespace
}  // namespace zelto
