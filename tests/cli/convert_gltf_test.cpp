// zelto-convert writing glTF and OBJ scenes: the output's name or --to picks
// the files written, --instancing the layout, --scale the units; bad values
// are refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/output_formats.h"
#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kEthanol = kExamples + "/ethanol.mol2";  // 9 atoms, 8 bonds

// The JSON chunk of a .glb.
std::string GlbJson(const std::string& path) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() < 20 || bytes.substr(0, 4) != "glTF") return {};
  const uint32_t length = uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8 | uint8_t(bytes[14]) << 16 |
                          uint32_t(uint8_t(bytes[15])) << 24;
  return bytes.substr(20, length);
}

TEST(ConvertGltf, TheOutputNameOrToChoosesTheFilesWritten) {
  struct Case {
    std::vector<std::string> arguments;  // after the input; DIR is the folder
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"-o", "DIR/scene.glb"}, {"scene.glb"}},
      {{"-o", "DIR/scene.GLTF"}, {"scene.GLTF", "scene.bin"}},
      {{"-o", "DIR/scene.obj"}, {"scene.mtl", "scene.obj"}},
      {{"--to", "glb", "-d", "DIR"}, {"ethanol.glb"}},
      {{"--to", "gltf", "-d", "DIR"}, {"ethanol.bin", "ethanol.gltf"}},
      {{"--to", "GLTF", "-d", "DIR"}, {"ethanol.bin", "ethanol.gltf"}},
      {{"--to", "obj", "-d", "DIR"}, {"ethanol.mtl", "ethanol.obj"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> arguments{kEthanol};
    for (const std::string& argument : c.arguments)
      arguments.push_back(argument.starts_with("DIR") ? dir.Path() + argument.substr(3) : argument);
    const RunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(dir.Entries(), c.files) << c.arguments[1];
  }
}

// Every output row names the files it writes: what --to NAME writes into an
// empty folder is that list, and standard output takes a row exactly when its
// side files can go inside or it has none.
TEST(ConvertGltf, EveryRowWritesTheFilesItNames) {
  for (const OutputFormat& row : OutputFormats()) {
    SCOPED_TRACE(std::string(row.Name));
    TempDir dir;
    const RunResult run = Convert({kEthanol, "--to", std::string(row.Name), "-d", dir.Path()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> named;
    for (const std::string& file :
         FilesWritten(row, dir / ("ethanol" + std::string(row.Extensions.front()))))
      named.push_back(std::filesystem::path(file).filename().string());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(dir.Entries(), named);

    TempDir streamed;
    const RunResult piped = RunProgram({"/bin/sh", "-c", "\"$0\" \"$1\" -o - --to \"$2\" >out",
                                        ZELTO_CONVERT_PATH, kEthanol, std::string(row.Name)},
                                       streamed.Path());
    EXPECT_EQ(piped.Status, Streamable(row) ? 0 : 2) << piped.Err;
    EXPECT_EQ(streamed.Entries(), std::vector<std::string>{"out"}) << "only the stream is written";
    if (Streamable(row)) {
      EXPECT_EQ(FilesWritten(row, "x", true).size(), 1u);
      EXPECT_GT(ReadFile(streamed / "out").size(), 100u);
    }
  }
}

TEST(ConvertGltf, InstancingAndScaleShapeTheScene) {
  TempDir dir;
  ASSERT_EQ(Convert({kEthanol, "-o", dir / "nodes.glb"}).Status, 0);
  ASSERT_EQ(Convert({kEthanol, "-o", dir / "instanced.glb", "--instancing"}).Status, 0);
  ASSERT_EQ(Convert({kEthanol, "-o", dir / "nm.glb", "--scale", "0.1"}).Status, 0);
  const std::string nodes = GlbJson(dir / "nodes.glb");
  const std::string instanced = GlbJson(dir / "instanced.glb");
  const std::string nanometres = GlbJson(dir / "nm.glb");
  ASSERT_FALSE(nodes.empty());

  auto count = [](const std::string& json, const std::string& what) {
    size_t n = 0;
    for (size_t at = json.find(what); at != std::string::npos; at = json.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(nodes, "{\"name\":\"Atom"), 1u + 9u);  // the parent and the atoms
  EXPECT_EQ(count(nodes, "{\"name\":\"Bond"), 1u + 8u);
  EXPECT_EQ(count(nodes, "EXT_mesh_gpu_instancing"), 0u);
  EXPECT_EQ(count(instanced, "\"EXT_mesh_gpu_instancing\":{"), 4u);  // C, O, H and the bonds
  EXPECT_EQ(count(instanced, "\"name\":\"Atom1 "), 0u);

  // The same atom a tenth as far from the centre at 0.1 units per Angstrom.
  const std::regex first(
      "\"name\":\"Atom1 [A-Za-z]*\",\"mesh\":[0-9]+,\"translation\":\\[([-0-9.e]+),");
  std::smatch atAngstrom, atNanometre;
  ASSERT_TRUE(std::regex_search(nodes, atAngstrom, first));
  ASSERT_TRUE(std::regex_search(nanometres, atNanometre, first));
  const double x = std::stod(atAngstrom[1]), xNm = std::stod(atNanometre[1]);
  EXPECT_GT(std::fabs(x), 0.1);
  EXPECT_NEAR(xNm, x / 10, 1e-4);
}

TEST(ConvertGltf, ABadScaleIsRefusedBeforeAnythingIsWritten) {
  for (const std::string value : {"0", "-1", "abc", "1e9", "0.1x", "nan"}) {
    TempDir dir;
    const RunResult run = Convert({kEthanol, "-o", dir / "scene.glb", "--scale", value});
    EXPECT_EQ(run.Status, 2) << value;
    EXPECT_NE(run.Err.find("--scale needs a number"), std::string::npos) << run.Err;
    EXPECT_TRUE(dir.Entries().empty()) << value;
  }
}

}  // namespace
}  // namespace zelto
