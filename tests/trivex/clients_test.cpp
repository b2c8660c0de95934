// Real readers: a scene with spotlights, simple- and full-face meshes and
// copied material chunks, read back by lib3ds's 3dsdump and by assimp.
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "support/programs.h"
#include "trivex_test_support.h"

namespace trivex_test {
namespace {

// Scenes are exported through the library's own calls, then command-line readers are run on the
// file and their printed text is searched with regular expressions. Each fixture's SetUp writes a
// source material file, loads its table, exports scene() with it and leaves the result at path_
// for the test body. What the readers should report is kept in fixture members beside the scene,
// so a change to scene() needs the matching change there and in the literal totals of the tests.
struct CommandResult {
  int status;
  std::string output;
};

// The text includes standard error, so a failing reader's message appears in the assertion. A
// reader that did not exit normally gives -1, which the checks for status 0 catch as well.
CommandResult run(const std::string& command) {
  const zelto::test_files::CommandOutput output = zelto::test_files::RunCommand(command);
  return {output.Status, output.Text};
}

// Collects the first capture group of each match, in text order, so a result compares both number
// and sequence. The pattern needs a group: without one, each match would add an empty string.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// A copper material as 3D Studio stores one: name and three 24-bit colours.
Bytes copperEntry() {
  // Each colour is three bytes in a 0x0011 chunk inside the chunk that says which colour it is.
  // The ambient bytes 200, 100, 50 are 0xC8, 0x64, 0x32, the value expected() lists further down
  // as 0x00C86432.
  const auto colour = [](uint16_t id, uint8_t r, uint8_t g, uint8_t b) {
    return chunk(id, {chunk(0x0011, {Bytes().u8(r).u8(g).u8(b)})});
  };
  return chunk(0xAFFF, {chunk(0xA000, {Bytes().text("Copper")}), colour(0xA010, 200, 100, 50),
                        colour(0xA020, 210, 110, 60), colour(0xA030, 255, 255, 255)});
}

// A single-view layout: style, active view, swap flags, no view records.
Bytes singleViewLayout() {
  Bytes fields;
  for (int i = 0; i < 7; ++i) fields.u16(0);
  return chunk(0x7001, {fields});
}

struct Expected {
  uint16_t vertices, faces;
};

// Each test gets its own fixture object, so the scene is exported anew for each reader.
class RealClientsTest : public TrivexTest {
 protected:
  // The ASSERT checks here end SetUp at the first failure, and GoogleTest then skips the test
  // body, so no reader runs on a file that was not made.
  void SetUp() override {
    TrivexTest::SetUp();
    for (const char* tool : {"/usr/bin/3dsdump", "/usr/bin/assimp"}) {
      ASSERT_TRUE(std::filesystem::exists(tool))
          << tool << " is missing: scripts/install-deps test installs it";
    }
    tetra_ = {vertexBlock({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}}),
              simpleFaceBlock({{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}})};
    bondVertices_ = vertexBlock({{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 400}});
    // Full faces carry five numbers where simple ones carry three. The last is the smoothing
    // group, 2 here, which sets these four faces apart from the simple ones in the dump.
    bondFaces_ =
        fullFaceBlock({{0, 2, 1, 7, 2}, {0, 1, 3, 7, 2}, {0, 3, 2, 7, 2}, {1, 2, 3, 7, 2}});
    box_ = cube();
    const auto source = dir_ / "materials.3ds";
    writeFile(source, sourceFile({singleViewLayout(), copperEntry()}).data);
    table_ = LOADMATERIAL(source.c_str(), &count_);
    // The layout and the copper entry count as one each.
    ASSERT_EQ(count_, 2);
    path_ = dir_ / "molecule.3ds";
    const ByteVector file = exportScene([this] { scene(); }, table_, count_, "molecule.3ds");
    // The four bytes at offset 2 are the length of the outermost chunk, which includes its own
    // header and so must equal the file size.
    ASSERT_EQ(u32At(file, 2), file.size());
  }

  void scene() {
    const float positions[4][3] = {
        {500, 500, 500}, {-500, 500, 500}, {500, -500, 500}, {-500, -500, -500}};
    const float target[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const std::string name = "Spot0" + std::to_string(i + 1);
      // The 5, 30 and 1 come back from 3dsdump as hot_spot 5.000000, fall_off 30.000000 and
      // shadowed yes.
      WRITE3DSSPOTLIGHT(name.c_str(), positions[i], target, 0x00C0C0C0, 5, 30, 1);
    }
    // The fourth argument goes with the face block: 0 for the full faces of the bond, 1 for the
    // simple faces of the atoms.
    WRITE3DSMESH("Bond01", bondFaces_.data(), bondVertices_.data(), 0, "Copper", 3);
    WRITE3DSMESH("Atom01", tetra_.faces.data(), tetra_.vertices.data(), 1, "Copper", 0);
    WRITE3DSMESH("Atom02", box_.faces.data(), box_.vertices.data(), 1, "Copper", 1);
  }

  // These counts add up to 16 vertices (4 + 4 + 8) and 20 faces (4 + 4 + 12), the totals written
  // as literals in the tests.
  const std::map<std::string, Expected> meshes_ = {
      {"Bond01", {4, 4}}, {"Atom01", {4, 4}}, {"Atom02", {8, 12}}};
  const std::vector<std::string> lights_ = {"Spot01", "Spot02", "Spot03", "Spot04"};
  MeshBlocks tetra_, box_;
  ByteVector bondVertices_, bondFaces_;
  const MaterialTable* table_ = nullptr;
  int32_t count_ = 0;
  std::filesystem::path path_;
};

TEST_F(RealClientsTest, Lib3dsReadsMeshesLightsAndTheCopiedMaterial) {
  const CommandResult r = run("/usr/bin/3dsdump -m -t -l " + path_.string());
  ASSERT_EQ(r.status, 0) << r.output;

  std::map<std::string, Expected> meshes;
  // The leading newline and two blanks tie the match to the start of a mesh line, so the same
  // words elsewhere in the dump are not counted.
  const std::regex meshLine(R"(\n  (\S+) vertices=(\d+) faces=(\d+))");
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), meshLine);
       it != std::sregex_iterator(); ++it) {
    meshes[(*it)[1].str()] = {static_cast<uint16_t>(std::stoi((*it)[2].str())),
                              static_cast<uint16_t>(std::stoi((*it)[3].str()))};
  }
  // Equal sizes together with each expected name being found mean that no mesh is missing and none
  // is extra.
  ASSERT_EQ(meshes.size(), meshes_.size()) << r.output;
  for (const auto& [name, e] : meshes_) {
    SCOPED_TRACE(name);
    ASSERT_EQ(meshes.count(name), 1u);
    EXPECT_EQ(meshes[name].vertices, e.vertices);
    EXPECT_EQ(meshes[name].faces, e.faces);
  }
  EXPECT_EQ(matches(r.output, R"(\n  name:\s+(Spot0\d))"), lights_);
  // The four-element vectors check two things at once: that there is one such line per spotlight,
  // and that each has this value.
  EXPECT_EQ(matches(r.output, R"(spot_light:\s+(\w+))"), std::vector<std::string>(4, "yes"));
  EXPECT_EQ(matches(r.output, R"(shadowed:\s+(\w+))"), std::vector<std::string>(4, "yes"));
  EXPECT_EQ(matches(r.output, R"(hot_spot:\s+(\S+))"), std::vector<std::string>(4, "5.000000"));
  EXPECT_EQ(matches(r.output, R"(fall_off:\s+(\S+))"), std::vector<std::string>(4, "30.000000"));
  EXPECT_EQ(matches(r.output, R"(\n  name:\s+(Copper))"), std::vector<std::string>{"Copper"});
  // 200 / 255 prints as 0.784314. The pattern stops at the first blank, so only the red part and
  // its comma are compared.
  EXPECT_EQ(matches(r.output, R"(ambient:\s+(\(\S+))"), std::vector<std::string>{"(0.784314,"});
  // Full faces keep their group; simple faces are all in group 1.
  EXPECT_EQ(matches(r.output, R"(smoothing:(\d+))").size(), 20u);
  // Just the four faces of Bond01 have group 2.
  EXPECT_EQ(matches(r.output, R"(smoothing:(2))").size(), 4u);
  // The pattern itself contains a closing parenthesis followed by a quote, which would end a plain
  // raw string, hence the `re` delimiter.
  EXPECT_EQ(matches(r.output, R"re(material:"(\w+)")re"), std::vector<std::string>(20, "Copper"));
}

TEST_F(RealClientsTest, AssimpImportsTheSameScene) {
  const CommandResult r = run("/usr/bin/assimp info " + path_.string());
  ASSERT_EQ(r.status, 0) << r.output;
  // An error that is only logged, with exit status 0, must fail the test too.
  ASSERT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;

  EXPECT_EQ(matches(r.output, R"(\nMeshes:\s+(\d+))"), std::vector<std::string>{"3"});
  EXPECT_EQ(matches(r.output, R"(\nLights:\s+(\d+))"), std::vector<std::string>{"4"});
  EXPECT_EQ(matches(r.output, R"(\nFaces:\s+(\d+))"), std::vector<std::string>{"20"});
  EXPECT_EQ(matches(r.output, R"(\nVertices:\s+(\d+))"), std::vector<std::string>{"16"});

  // Per mesh "[vertices / bones / faces"; with one smoothing group per mesh
  // the importer shares every corner, so the counts are the written ones.
  std::vector<std::string> perMesh = matches(r.output, R"(\]?\[(\d+ / 0 / \d+) \|)");
  std::vector<std::string> expected;
  for (const auto& [name, e] : meshes_) {
    expected.push_back(std::to_string(e.vertices) + " / 0 / " + std::to_string(e.faces));
  }
  // The map yields names in alphabetical order, not in the order of writing, so both lists are
  // sorted before comparing. Sorted they read "4 / 0 / 4" twice, then "8 / 0 / 12".
  std::sort(perMesh.begin(), perMesh.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(perMesh, expected) << r.output;

  EXPECT_EQ(matches(r.output, R"(\n\s+'(\w+)' \(prop\))"), std::vector<std::string>{"Copper"});
  // Mesh nodes are looked up by the 3DSMesh_ names in the output and only counted, whereas the
  // lights are compared by the names the scene gave them.
  EXPECT_EQ(matches(r.output, R"(╴(3DSMesh_\d))").size(), 3u);
  EXPECT_EQ(matches(r.output, R"(╴(Spot0\d))"), lights_);
}

}  // namespace
}  // namespace trivex_test

namespace trivex_test {
namespace {

// Each colour is packed as 0x00RRGGBB, which channel() takes apart with shifts of 16, 8 and 0.
struct Colours {
  uint32_t ambient, diffuse, specular;
};

// Material definitions read back: a copied Copper that keeps priority over a
// definition of its name, and two defined materials with their own colours.
class DefinedMaterialClientsTest : public TrivexTest {
 protected:
  void SetUp() override {
    TrivexTest::SetUp();
    const auto source = dir_ / "materials.3ds";
    writeFile(source, sourceFile({copperEntry()}).data);
    int32_t count = 0;
    const MaterialTable* table = LOADMATERIAL(source.c_str(), &count);
    ASSERT_EQ(count, 1);
    path_ = dir_ / "coloured.3ds";
    const ByteVector file = exportScene([this] { scene(); }, table, count, "coloured.3ds");
    ASSERT_EQ(u32At(file, 2), file.size());
  }

  void scene() {
    // The call reports 1 although the copied Copper wins and this definition is left out of the
    // file. Its colours and its 70 differ from the copied entry, so they would show if it were
    // written.
    EXPECT_EQ(WRITE3DSMATERIAL("Copper", 0x00010203, 0x00040506, 0x00070809, 70), 1);
    // Definitions must come before the light and the meshes, because the library refuses them once
    // an object has been written.
    for (const auto& [name, c] : defined_) {
      EXPECT_EQ(WRITE3DSMATERIAL(name.c_str(), c.ambient, c.diffuse, c.specular, 40), 1);
    }
    const float position[3] = {500, 500, 500};
    const float target[3] = {0, 0, 0};
    WRITE3DSSPOTLIGHT("Spot01", position, target, 0x00C0C0C0, 5, 30, 1);
    const MeshBlocks m = cube();
    WRITE3DSMESH("Atom01", m.faces.data(), m.vertices.data(), 1, "Red Plstc", 0);
    WRITE3DSMESH("Atom02", m.faces.data(), m.vertices.data(), 1, "Blue Plstc", 0);
    WRITE3DSMESH("Atom03", m.faces.data(), m.vertices.data(), 1, "Copper", 0);
  }

  // Every material a reader should see, with its colours.
  std::map<std::string, Colours> expected() const {
    // Copper is added by hand because it comes from the source file and not from defined_, which
    // makes three materials in all.
    std::map<std::string, Colours> all = defined_;
    all["Copper"] = {0x00C86432, 0x00D26E3C, 0x00FFFFFF};  // the bytes copperEntry holds
    return all;
  }

  const std::map<std::string, Colours> defined_ = {
      {"Red Plstc", {0x00400000, 0x00FF0000, 0x00FFFFFF}},
      {"Blue Plstc", {0x00000040, 0x000000FF, 0x00808080}}};
  std::filesystem::path path_;
};

float channel(uint32_t colour, int shift) {
  return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
}

// lib3ds prints a colour as "(r, g, b)" with printf's %f.
std::string dumped(uint32_t colour) {
  // For 0x00400000 the red part is 64 / 255, so the text is "(0.250980, 0.000000, 0.000000)".
  char text[96];
  std::snprintf(text, sizeof text, "(%f, %f, %f)", channel(colour, 16), channel(colour, 8),
                channel(colour, 0));
  return text;
}

TEST_F(DefinedMaterialClientsTest, Lib3dsReadsEveryMaterialWithItsColours) {
  const CommandResult r = run("/usr/bin/3dsdump -m " + path_.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::vector<std::string>> read;
  std::vector<std::string> names;  // each as often as it is defined
  // The groups are name, ambient, diffuse, specular and shininess, and the five lines must follow
  // one another directly. The name takes the rest of its line because names such as "Red Plstc"
  // contain a blank. The colours keep their parentheses to match dumped().
  const std::regex block(
      R"(\n  name:\s+([^\n]+)\n  ambient:\s+(\([^)]*\))\n  diffuse:\s+(\([^)]*\))\n  specular:\s+(\([^)]*\))\n  shininess:\s+(\S+))");
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), block);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1].str());
    // A second material of the same name would overwrite the first here, so duplicates are found
    // through `names`.
    read[(*it)[1].str()] = {(*it)[2].str(), (*it)[3].str(), (*it)[4].str(), (*it)[5].str()};
  }
  const std::map<std::string, Colours> all = expected();
  ASSERT_EQ(names.size(), all.size()) << r.output;
  for (const auto& [name, c] : all) {
    SCOPED_TRACE(name);
    // This must be fatal: for a name that was not read, read[name] would create an empty vector
    // and the indexing below would run past its end.
    ASSERT_EQ(std::count(names.begin(), names.end(), name), 1) << r.output;
    EXPECT_EQ(read[name][0], dumped(c.ambient));
    EXPECT_EQ(read[name][1], dumped(c.diffuse));
    EXPECT_EQ(read[name][2], dumped(c.specular));
    // The copied entry has no shininess of its own (lib3ds fills in its
    // default); the skipped definition's 70 percent must not show.
    if (name == "Copper") {
      EXPECT_NE(read[name][3], "0.700000");
    } else {
      // The definitions pass 40 percent, which the reader shows as a fraction.
      EXPECT_EQ(read[name][3], "0.400000");
    }
  }
}

TEST_F(DefinedMaterialClientsTest, AssimpExportsEveryMaterialWithItsColours) {
  const auto obj = dir_ / "coloured.obj";
  const CommandResult r = run("/usr/bin/assimp export " + path_.string() + " " + obj.string());
  ASSERT_EQ(r.status, 0) << r.output;
  // The exporter puts the materials in a .mtl file beside the .obj, under the same base name.
  const ByteVector mtlBytes = readFile(dir_ / "coloured.mtl");
  const std::string mtl(mtlBytes.begin(), mtlBytes.end());

  std::map<std::string, std::map<std::string, std::array<float, 3>>> read;
  std::istringstream lines(mtl);
  std::string line, current;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "newmtl") {
      // Reading the rest of the line keeps "Red Plstc" whole, where >> would stop at "Red".
      // std::ws drops the blank after the keyword first.
      std::getline(fields >> std::ws, current);
    } else if (key == "Ka" || key == "Kd" || key == "Ks") {
      std::array<float, 3> rgb{};
      fields >> rgb[0] >> rgb[1] >> rgb[2];
      // Colour lines belong to the latest newmtl line, so `current` must be set before they
      // arrive.
      read[current][key] = rgb;
    }
  }
  const std::map<std::string, Colours> all = expected();
  ASSERT_EQ(read.size(), all.size()) << mtl;
  for (const auto& [name, c] : all) {
    SCOPED_TRACE(name);
    ASSERT_EQ(read.count(name), 1u) << mtl;
    const std::vector<std::pair<std::string, uint32_t>> keys = {
        {"Ka", c.ambient}, {"Kd", c.diffuse}, {"Ks", c.specular}};
    for (const auto& [key, colour] : keys) {
      ASSERT_EQ(read[name].count(key), 1u) << key << "\n" << mtl;
      for (int i = 0; i < 3; ++i) {
        // i = 0, 1, 2 gives shifts 16, 8, 0, so red, green, blue. The tolerance allows for values
        // rounded when they were written as decimal text.
        EXPECT_NEAR(read[name][key][i], channel(colour, 16 - 8 * i), 1e-6) << key;
      }
    }
  }
}

}  // namespace
}  // namespace trivex_test
