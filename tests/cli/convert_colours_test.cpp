// The colours a viewer shows: the material definitions of a converted .3ds
// file as lib3ds (3dsdump) and assimp read them, a copied material keeping
// its place, the plain names without definitions, and bonds coloured by
// their atoms in both outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "cli_test_support.h"
#include "scene/materials.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kProtein = kCorpus + "/pdb/1ubq.pdb";
const std::string kEthanol = kExamples + "/ethanol.mol2";  // 9 atoms (C, O, H), 8 bonds

using Colour = std::array<double, 3>;

// Name and diffuse colour of every material lib3ds reads from the file.
std::vector<std::pair<std::string, Colour>> Lib3dsDiffuse(const std::string& path) {
  // The dump is read line by line: a name line opens a new entry and a diffuse line fills the
  // entry opened last, so a diffuse line before any name is ignored. If 3dsdump prints no
  // materials the list comes back empty, and the caller has to notice that.
  std::vector<std::pair<std::string, Colour>> materials;
  for (const std::string& line : Lines(RunProgram({"3dsdump", "-m", path}).Out)) {
    if (line.starts_with("  name:")) {
      std::string name = line.substr(7);
      // The dump pads the name after the colon. Names hold inner spaces, as "Black Plstc" does, so
      // just the leading ones go.
      name.erase(0, name.find_first_not_of(' '));
      // The -1 components stand until a diffuse line is parsed. They lie outside 0 to 1, so a
      // material without a readable colour fails the comparison instead of passing as black.
      materials.push_back({name, {-1, -1, -1}});
    } else if (line.starts_with("  diffuse:") && !materials.empty()) {
      Colour& c = materials.back().second;
      // Ten is the length of "  diffuse:", so the scan starts right behind the label.
      std::sscanf(line.c_str() + 10, " (%lf, %lf, %lf)", &c[0], &c[1], &c[2]);
    }
  }
  return materials;
}

// Name and diffuse colour (Kd) of every material assimp reads, through the
// material library of its own .obj export.
std::vector<std::pair<std::string, Colour>> AssimpDiffuse(const std::string& path,
                                                          const std::string& objPath) {
  std::vector<std::pair<std::string, Colour>> materials;
  // A failed export gives an empty list; the test that compares names then reports it under the
  // reader's name.
  if (RunProgram({"assimp", "export", path, objPath}).Status != 0) return materials;
  // Swaps the last four characters, so objPath has to end in an extension of that length:
  // "1ubq.obj" becomes "1ubq.mtl", the library assimp writes beside the .obj.
  const std::string mtl = objPath.substr(0, objPath.size() - 4) + ".mtl";
  for (const std::string& line : Lines(ReadFile(mtl))) {
    if (line.starts_with("newmtl ")) {
      materials.push_back({line.substr(7), {-1, -1, -1}});
    } else if (line.starts_with("Kd ") && !materials.empty()) {
      Colour& c = materials.back().second;
      std::sscanf(line.c_str() + 3, "%lf %lf %lf", &c[0], &c[1], &c[2]);
    }
  }
  return materials;
}

// Null for a name the table does not hold. A caller has to check before reading the colour.
const SceneMaterial* TableMaterial(const std::string& name) {
  for (const SceneMaterial& m : SceneMaterials)
    if (name == m.Name) return &m;
  return nullptr;
}

// Brings table colours of 0 to 255 to the 0 to 1 scale that both readers report, so 255 becomes
// 1.0. The divisor is a double because an integer division would turn nearly every component into
// 0.
Colour Unit(Rgb c) {
  return {c.R / 255.0, c.G / 255.0, c.B / 255.0};
}

// Every material the objects name, each once.
std::set<std::string> NamedByObjects(const std::string& path) {
  std::set<std::string> names;
  for (const auto& [object, mesh] : Meshes3ds(path))
    names.insert(mesh.FaceMaterials.begin(), mesh.FaceMaterials.end());
  return names;
}

// GoogleTest builds a new fixture for each test, so the tests share no files and may reuse names
// such as "defined.3ds" freely.
class ColourTest : public ::testing::Test {
 protected:
  std::string Converted(const std::string& input, const std::string& name,
                        const std::vector<std::string>& options = {}) {
    const std::string output = dir / name;
    std::vector<std::string> args{"-q", input, "-o", output};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = Convert(args);
    // EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a string. After a failed run the path is still returned and the checks on the
    // file fail as well.
    EXPECT_EQ(run.Status, 0) << run.Err;
    return output;
  }
  TempDir dir;
};

TEST_F(ColourTest, AProteinsMaterialsArriveWithTheirOwnDiffuseColours) {
  const std::string scene = Converted(kProtein, "1ubq.3ds");
  const std::set<std::string> named = {"Copper", "Black Plstc", "Blue Plastic", "Red Plstc",
                                       "Yellow Plstc"};  // bonds; C, N, O and S
  const std::map<std::string, int> counts = AssimpCounts(scene);
  // Checked first because at() throws on a missing key; this way a failed assimp run is an
  // ordinary test failure.
  ASSERT_TRUE(counts.contains("Materials"));
  EXPECT_EQ(counts.at("Materials"), int(named.size()));
  struct Reader {
    const char* Name;
    std::vector<std::pair<std::string, Colour>> Materials;
  } readers[] = {{"lib3ds", Lib3dsDiffuse(scene)},
                 {"assimp", AssimpDiffuse(scene, dir / "1ubq.obj")}};
  for (const Reader& reader : readers) {
    // The sets catch different faults. Equal names rule out a missing or surplus material, the
    // vector's size catches a name defined twice, which a set would hide, and the set of colours
    // shrinks when two materials share one diffuse colour.
    std::set<std::string> names;
    std::set<Colour> colours;
    for (const auto& [name, diffuse] : reader.Materials) {
      names.insert(name);
      colours.insert(diffuse);
      const SceneMaterial* expected = TableMaterial(name);
      ASSERT_NE(expected, nullptr) << reader.Name << ": " << name;
      // The tolerance of 0.001 covers rounding in the printed numbers and stays well under one
      // colour step, 1 / 255 or about 0.0039, so a component off by one is still found.
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(diffuse[i], Unit(expected->Diffuse)[i], 1e-3) << reader.Name << ": " << name;
    }
    EXPECT_EQ(names, named) << reader.Name;
    EXPECT_EQ(reader.Materials.size(), named.size()) << reader.Name << ": each name defined once";
    EXPECT_EQ(colours.size(), named.size()) << reader.Name << ": two materials look alike";
  }
  // Objects refer to materials by name, so the names in use must be exactly those defined.
  EXPECT_EQ(NamedByObjects(scene), named);
}

TEST_F(ColourTest, WithoutDefinitionsOnlyTheNamesAreWritten) {
  const std::string defined = Converted(kEthanol, "defined.3ds");
  const std::string plain = Converted(kEthanol, "plain.3ds", {"--no-material-definitions"});
  const std::string again =
      Converted(kEthanol, "again.3ds", {"--no-material-definitions", "--material-definitions"});
  EXPECT_TRUE(Lib3dsDiffuse(plain).empty());
  EXPECT_EQ(NamedByObjects(plain), NamedByObjects(defined));
  EXPECT_TRUE(ReadFile(again) == ReadFile(defined)) << "the last of the two options counts";
  // The definitions are all the difference: the sizes of their chunks.
  size_t definitions = 0;
  // A chunk's size counts its own six-byte header as well as its body, so the sum is the number of
  // bytes the definitions take in the file. The five skipped characters are "size=".
  for (const std::string& line : Lines(RunProgram({"3dsdump", "-s", defined}).Out))
    if (line.find("LIB3DS_MAT_ENTRY (0xAFFF) size=") != std::string::npos)
      definitions += std::stoul(line.substr(line.find("size=") + 5));
  EXPECT_GT(definitions, 0u);
  // The chunks around the definitions also store a changed length, but in a field of fixed width,
  // so they add nothing to the difference.
  EXPECT_EQ(ReadFile(defined).size(), ReadFile(plain).size() + definitions);
}

TEST_F(ColourTest, ACopiedMaterialKeepsPriorityOverTheDefinitionOfItsName) {
  // Builds one 3DS chunk: a two-byte id, a four-byte length and the body, low bytes first. The
  // length includes the six header bytes: id 0x0011 with the body 0A 14 1E gives 11 00 09 00 00 00
  // 0A 14 1E.
  auto chunk = [](uint16_t id, const std::string& body) {
    const uint32_t length = uint32_t(body.size() + 6);
    std::string bytes{char(id & 0xFF), char(id >> 8)};
    for (int i = 0; i < 4; ++i) bytes.push_back(char((length >> (8 * i)) & 0xFF));
    return bytes + body;
  };
  // Names in a 3DS file end in a zero byte. It is added by hand because a string made from a
  // literal leaves its terminator out.
  const std::string red = std::string("Red Plstc") + '\0';  // the oxygen's material
  // A material entry holding a name and a diffuse colour of 10, 20, 30, chosen to differ from the
  // table's red so that the test can tell which definition was read.
  const std::string entry =
      chunk(0xAFFF,
            chunk(0xA000, red) + chunk(0xA020, chunk(0x0011, std::string{'\x0A', '\x14', '\x1E'})));
  const std::string library = dir / "library.3ds";
  WriteFile(library, chunk(0x4D4D, chunk(0x3D3D, entry)));

  const std::string scene = Converted(kEthanol, "copied.3ds", {"--materials", library});
  // Counted because a file holding both the copied and the built-in definition would be wrong even
  // if a reader happened to prefer the copied one.
  int reds = 0;
  for (const auto& [name, diffuse] : Lib3dsDiffuse(scene)) {
    if (name != "Red Plstc") continue;
    ++reds;
    EXPECT_NEAR(diffuse[0], 10 / 255.0, 1e-3);
    EXPECT_NEAR(diffuse[1], 20 / 255.0, 1e-3);
    EXPECT_NEAR(diffuse[2], 30 / 255.0, 1e-3);
  }
  EXPECT_EQ(reds, 1);
  EXPECT_EQ(Lib3dsDiffuse(scene).size(), 4u) << "Copper, carbon and hydrogen still defined";
}

TEST_F(ColourTest, BondsColouredByTheirAtomsAreHalvesInTheAtomsMaterials) {
  const std::set<std::string> atoms = {"Black Plstc", "Red Plstc", "White Plstc"};
  const std::string scene = Converted(kEthanol, "halves.3ds", {"--bond-colours", "atoms"});
  const std::map<std::string, Mesh3ds> meshes = Meshes3ds(scene);
  int bonds = 0;
  std::set<std::string> bondMaterials;
  // A half bond is an object of its own and takes a number of its own, so the 8 bonds of ethanol
  // must give 16 names that start with "Bond".
  for (const auto& [name, mesh] : meshes) {
    if (!name.starts_with("Bond")) continue;
    ++bonds;
    bondMaterials.insert(mesh.FaceMaterials.begin(), mesh.FaceMaterials.end());
  }
  EXPECT_EQ(bonds, 16) << "two halves for each of the 8 bonds";
  EXPECT_EQ(bondMaterials, atoms);
  std::set<std::string> defined;
  for (const auto& [name, diffuse] : Lib3dsDiffuse(scene)) defined.insert(name);
  EXPECT_EQ(defined, atoms) << "no bond metal is used, so none is defined";
  // Bond01 and Bond02 are the halves of one bond: equally long, and their
  // centres a half bond apart.
  const Mesh3ds &first = meshes.at("Bond01"), &second = meshes.at("Bond02");
  EXPECT_NEAR(first.Radius(), second.Radius(), 1.0);
  const auto a = first.Centre(), b = second.Centre();
  // The lower bound rejects two halves lying on the same place, the upper one halves that have
  // drifted apart.
  const double apart = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  EXPECT_GT(apart, 100);  // ethanol's bonds are 1 to 1.5 Angstrom long
  EXPECT_LT(apart, 2 * first.Radius());

  // Naming the default must change no byte, so the two files are compared whole.
  const std::string metal = Converted(kEthanol, "metal.3ds", {"--bond-colours", "metal"});
  EXPECT_TRUE(ReadFile(metal) == ReadFile(Converted(kEthanol, "default.3ds")));

  const std::string asc = Converted(kEthanol, "halves.asc", {"--bond-colours", "atoms"});
  // The .asc writer is checked separately: the same 16 halves, no Copper anywhere in the text, and
  // the three atom materials all present.
  EXPECT_EQ(ObjectKindsAsc(asc)["cylind"], 16);
  const std::string text = ReadFile(asc);
  EXPECT_EQ(text.find("Material:\"Copper\""), std::string::npos);
  for (const std::string& material : atoms)
    EXPECT_NE(text.find("Material:\"" + material + "\""), std::string::npos) << material;

  const RunResult wrong = Convert({kEthanol, "-o", dir / "x.3ds", "--bond-colours", "rainbow"});
  EXPECT_EQ(wrong.Status, 2);
  EXPECT_NE(wrong.Err.find("--bond-colours"), std::string::npos) << wrong.Err;
}

}  // namespace
}  // namespace zelto
