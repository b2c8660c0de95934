// Real readers: a scene with spotlights, simple- and full-face meshes and
// copied material chunks, read back by lib3ds's 3dsdump and by assimp.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "trivex_test_support.h"

namespace trivex_test {
namespace {

struct CommandResult {
  int status;
  std::string output;
};

CommandResult run(const std::string& command) {
  CommandResult r{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, got);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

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

class RealClientsTest : public TrivexTest {
 protected:
  void SetUp() override {
    TrivexTest::SetUp();
    for (const char* tool : {"/usr/bin/3dsdump", "/usr/bin/assimp"}) {
      ASSERT_TRUE(std::filesystem::exists(tool))
          << tool << " is missing: scripts/install-deps test installs it";
    }
    tetra_ = {vertexBlock({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}}),
              simpleFaceBlock({{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}})};
    bondVertices_ = vertexBlock({{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 400}});
    bondFaces_ =
        fullFaceBlock({{0, 2, 1, 7, 2}, {0, 1, 3, 7, 2}, {0, 3, 2, 7, 2}, {1, 2, 3, 7, 2}});
    box_ = cube();
    const auto source = dir_ / "materials.3ds";
    writeFile(source, sourceFile({singleViewLayout(), copperEntry()}).data);
    table_ = LOADMATERIAL(source.c_str(), &count_);
    ASSERT_EQ(count_, 2);
    path_ = dir_ / "molecule.3ds";
    const ByteVector file = exportScene([this] { scene(); }, table_, count_, "molecule.3ds");
    ASSERT_EQ(u32At(file, 2), file.size());
  }

  void scene() {
    const float positions[4][3] = {
        {500, 500, 500}, {-500, 500, 500}, {500, -500, 500}, {-500, -500, -500}};
    const float target[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const std::string name = "Spot0" + std::to_string(i + 1);
      WRITE3DSSPOTLIGHT(name.c_str(), positions[i], target, 0x00C0C0C0, 5, 30, 1);
    }
    WRITE3DSMESH("Bond01", bondFaces_.data(), bondVertices_.data(), 0, "Copper", 3);
    WRITE3DSMESH("Atom01", tetra_.faces.data(), tetra_.vertices.data(), 1, "Copper", 0);
    WRITE3DSMESH("Atom02", box_.faces.data(), box_.vertices.data(), 1, "Copper", 1);
  }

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
  const std::regex meshLine(R"(\n  (\S+) vertices=(\d+) faces=(\d+))");
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), meshLine);
       it != std::sregex_iterator(); ++it) {
    meshes[(*it)[1].str()] = {static_cast<uint16_t>(std::stoi((*it)[2].str())),
                              static_cast<uint16_t>(std::stoi((*it)[3].str()))};
  }
  ASSERT_EQ(meshes.size(), meshes_.size()) << r.output;
  for (const auto& [name, e] : meshes_) {
    SCOPED_TRACE(name);
    ASSERT_EQ(meshes.count(name), 1u);
    EXPECT_EQ(meshes[name].vertices, e.vertices);
    EXPECT_EQ(meshes[name].faces, e.faces);
  }
  EXPECT_EQ(matches(r.output, R"(\n  name:\s+(Spot0\d))"), lights_);
  EXPECT_EQ(matches(r.output, R"(spot_light:\s+(\w+))"), std::vector<std::string>(4, "yes"));
  EXPECT_EQ(matches(r.output, R"(shadowed:\s+(\w+))"), std::vector<std::string>(4, "yes"));
  EXPECT_EQ(matches(r.output, R"(hot_spot:\s+(\S+))"), std::vector<std::string>(4, "5.000000"));
  EXPECT_EQ(matches(r.output, R"(fall_off:\s+(\S+))"), std::vector<std::string>(4, "30.000000"));
  EXPECT_EQ(matches(r.output, R"(\n  name:\s+(Copper))"), std::vector<std::string>{"Copper"});
  EXPECT_EQ(matches(r.output, R"(ambient:\s+(\(\S+))"), std::vector<std::string>{"(0.784314,"});
  // Full faces keep their group; simple faces are all in group 1.
  EXPECT_EQ(matches(r.output, R"(smoothing:(\d+))").size(), 20u);
  EXPECT_EQ(matches(r.output, R"(smoothing:(2))").size(), 4u);
  EXPECT_EQ(matches(r.output, R"re(material:"(\w+)")re"), std::vector<std::string>(20, "Copper"));
}

TEST_F(RealClientsTest, AssimpImportsTheSameScene) {
  const CommandResult r = run("/usr/bin/assimp info " + path_.string());
  ASSERT_EQ(r.status, 0) << r.output;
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
  std::sort(perMesh.begin(), perMesh.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(perMesh, expected) << r.output;

  EXPECT_EQ(matches(r.output, R"(\n\s+'(\w+)' \(prop\))"), std::vector<std::string>{"Copper"});
  EXPECT_EQ(matches(r.output, R"(╴(3DSMesh_\d))").size(), 3u);
  EXPECT_EQ(matches(r.output, R"(╴(Spot0\d))"), lights_);
}

}  // namespace
}  // namespace trivex_test
