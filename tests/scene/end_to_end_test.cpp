// Corpus molecules of all six formats loaded, shown in ball and stick and
// exported to both formats with the bundled templates; the .3DS files are
// read back by two independent readers (lib3ds's 3dsdump and assimp).
#include <gtest/gtest.h>

#include <cctype>

#include "scene/asc_writer.h"
#include "scene/describe.h"
#include "scene/export3ds.h"
#include "scene/trivex_direct.h"
#include "scene_test_support.h"
#include "view/loading.h"

namespace zelto {
namespace {

struct CorpusFile {
  const char* path;
  int format;
};

// One entry for each format; each becomes a test instance of its own. The expected counts are
// taken from the loaded model and not from this table, so a new entry needs only a path and a
// format.
const CorpusFile kUbiquitin[] = {
    {"pdb/1ubq.pdb", FormatPdb},         {"xyz/1ubq.xyz", FormatXyz},
    {"alchemy/1ubq.alc", FormatAlchemy}, {"charmm/1ubq.crd", FormatCharmm},
    {"mol2/1ubq.mol2", FormatMol2},      {"mdl/1ubq.mdl", FormatMdl},
};

std::string CorpusPath(const char* path) {
  return std::string(ZELTO_SOURCE_ROOT) + "/tests/data/corpus/" + path;
}

// The number after the first "label" of a report such as assimp's "Meshes:  12".
long NumberAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  // No count compared below is negative, so -1 for a missing label fails the comparison instead of
  // passing as zero.
  if (at == std::string::npos) return -1;
  at += label.size();
  while (at < text.size() && text[at] == ' ') ++at;
  // Without this check std::stol would throw on text that holds no number. The cast is needed
  // because isdigit is undefined for a negative char.
  if (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return -1;
  return std::stol(text.substr(at));
}

// What the walk emits: every atom (ball and stick shows them all), and every
// bond whose ends do not coincide.
size_t EmittedBonds(const Model& model) {
  size_t count = 0;
  // The comparison is exact: a bond is left out only when all three coordinates of its ends are
  // equal.
  for (const Bond& bond : model.CurrentMolecule->BondList)
    if (bond.First->X != bond.Second->X || bond.First->Y != bond.Second->Y ||
        bond.First->Z != bond.Second->Z)
      ++count;
  return count;
}

class EndToEnd : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(EndToEnd, ExportsBothFormatsThatRealReadersAccept) {
  const CorpusFile file = GetParam();
  Model model;
  TypeTable types;
  ViewState view;
  InputScanner input;
  CollectingMessages messages;
  PrepareLoad(model, view);
  ASSERT_TRUE(
      LoadMolecule(model, types, view, input, messages, file.format, CorpusPath(file.path)).Ok())
      << file.path;
  ASSERT_NE(model.CurrentMolecule, nullptr);
  SceneOptions options;
  view.Rotation = {{{0.6, 0, -0.8}, {0, 1, 0}, {0.8, 0, 0.6}}};  // turned, as the user might
  const Style style = StyleOfView(DisplayBallStick, options, view);

  const TemplateStores templates = test::BundledTemplates("sphere-162.asc", "cylinder-16.asc");
  const size_t atoms = static_cast<size_t>(model.AtomCount);
  const size_t bonds = EmittedBonds(model);
  ASSERT_GT(atoms, 500u);
  ASSERT_GT(bonds, 400u);

  test::TempDir dir;
  const std::string threeDs = dir.File("scene.3ds");
  const Scene turned = Describe(model, types, style);
  const ExportResult binary = Export3ds(
      {threeDs, turned, templates, options, MaterialBlock{}, DirectTrivexCalls(), messages});
  ASSERT_TRUE(binary.Ok()) << binary.Message;

  const test::CommandOutput meshes = test::RunCommand("3dsdump -t '" + threeDs + "'");
  ASSERT_EQ(meshes.Status, 0) << meshes.Text;
  EXPECT_EQ(test::CountOccurrences(meshes.Text, " vertices=162 faces=320"), atoms) << file.path;
  EXPECT_EQ(test::CountOccurrences(meshes.Text, " vertices=34 faces=64"), bonds) << file.path;
  EXPECT_EQ(test::CountOccurrences(meshes.Text, "  Atom"), atoms);
  EXPECT_EQ(test::CountOccurrences(meshes.Text, "  Bond"), bonds);
  const test::CommandOutput lights = test::RunCommand("3dsdump -l '" + threeDs + "'");
  EXPECT_EQ(test::CountOccurrences(lights.Text, "name:             Spot0"), 4u) << lights.Text;

  const test::CommandOutput info = test::RunCommand("assimp info '" + threeDs + "'");
  ASSERT_EQ(info.Status, 0) << info.Text;
  EXPECT_EQ(NumberAfter(info.Text, "Meshes:"), long(atoms + bonds)) << file.path;
  EXPECT_EQ(NumberAfter(info.Text, "Lights:"), 4);
  EXPECT_EQ(NumberAfter(info.Text, "Faces:"), long(320 * atoms + 64 * bonds));

  const std::string asc = dir.File("scene.asc");
  const Scene own = Describe(model, types, StyleForOutput(style, {false, false}));
  const ExportResult text =
      ExportAsc({asc, own, templates, options, MaterialBlock{}, TrivexCalls{}, messages});
  ASSERT_TRUE(text.Ok()) << text.Message;
  const std::string written = test::ReadFile(asc);
  EXPECT_EQ(test::CountOccurrences(written, "Named object: \"Sphere"), atoms);
  EXPECT_EQ(test::CountOccurrences(written, "Named object: \"cylind"), bonds);
  EXPECT_EQ(test::CountOccurrences(written, "Named object: \"Light0"), 4u);
  EXPECT_EQ(test::CountOccurrences(written, "Tri-mesh, Vertices: 162     Faces: 320\r\n"), atoms);
  EXPECT_EQ(test::CountOccurrences(written, "\n"), test::CountOccurrences(written, "\r\n"));
  EXPECT_EQ(
      test::CountOccurrences(written, "Named object: \"Sphere" + std::to_string(atoms) + "\""), 1u);
}

INSTANTIATE_TEST_SUITE_P(SixFormats, EndToEnd, ::testing::ValuesIn(kUbiquitin),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so pdb/1ubq.pdb becomes pdb_1ubq_pdb. Two paths that
                           // differ only in punctuation would collide.
                           std::string name = info.param.path;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace zelto
