// The built zelto-convert on every corpus file, to both outputs: each file
// gives one sphere per atom and one cylinder per bond of the molecule the
// loader reads, in a file that lib3ds and assimp read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_test_support.h"
#include "model/messages.h"
#include "view/loading.h"

namespace zelto {
namespace {

using namespace cli_testing;

struct Expected {
  int Atoms = 0, Bonds = 0;
};

// What the loader reads with the folder's format; bonds whose two ends
// coincide have no direction and are never written.
Expected ExpectedObjects(const std::string& path, int code) {
  Model model;
  TypeTable types;
  ViewState view;
  InputScanner input;
  CollectingMessages messages;
  PrepareLoad(model, view);
  Expected expected;
  if (!LoadMolecule(model, types, view, input, messages, code, path).Ok() || !model.CurrentMolecule)
    return expected;
  expected.Atoms = int(model.AtomCount);
  for (const Bond& bond : model.CurrentMolecule->BondList)
    if (bond.First->X != bond.Second->X || bond.First->Y != bond.Second->Y ||
        bond.First->Z != bond.Second->Z)
      ++expected.Bonds;
  return expected;
}

struct CorpusFile {
  std::string Path;  // below the corpus folder
  int Code;          // the format its folder holds
};

void PrintTo(const CorpusFile& file, std::ostream* out) {
  *out << file.Path;
}

std::vector<CorpusFile> CorpusFiles() {
  const std::vector<std::pair<std::string, int>> folders = {
      {"pdb", FormatPdb},         {"mol2", FormatMol2},     {"mdl", FormatMdl}, {"xyz", FormatXyz},
      {"alchemy", FormatAlchemy}, {"charmm", FormatCharmm}, {"malformed", 0},
  };
  std::vector<CorpusFile> files;
  for (const auto& [folder, code] : folders) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus + "/" + folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // The malformed folder mixes PDB and MOL2 files.
      const int fileCode = code ? code : name.ends_with(".pdb") ? FormatPdb : FormatMol2;
      files.push_back({folder + "/" + name, fileCode});
    }
  }
  return files;
}

std::string TestName(const ::testing::TestParamInfo<CorpusFile>& info) {
  std::string name = info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class CorpusConversion : public ::testing::TestWithParam<CorpusFile> {
 protected:
  // The small templates keep the larger scenes small; the counts do not
  // depend on them.
  RunResult ConvertTo(const std::string& output) {
    return Convert({kCorpus + "/" + GetParam().Path, "-o", output, "--sphere",
                    kTemplates + "/sphere-42.asc", "--cylinder", kTemplates + "/cylinder-8.asc"});
  }
  TempDir dir;
};

TEST_P(CorpusConversion, ThreeDsHoldsEveryAtomAndBond) {
  const std::string output = dir / "out.3ds";
  const RunResult run = ConvertTo(output);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Expected expected = ExpectedObjects(kCorpus + "/" + GetParam().Path, GetParam().Code);
  ASSERT_GT(expected.Atoms, 0);

  std::map<std::string, int> kinds = ObjectKinds3ds(output);
  EXPECT_EQ(kinds["Atom"], expected.Atoms);
  EXPECT_EQ(kinds["Bond"], expected.Bonds);
  EXPECT_EQ(kinds["Spot"], 4);
  EXPECT_EQ(kinds.size(), 3u) << "objects of other kinds, or 3dsdump failed";

  // assimp shares one mesh among identical objects (atoms piled on one
  // place), so its node count is the one to compare: one node per object,
  // one per light and the root.
  std::map<std::string, int> counts = AssimpCounts(output);
  EXPECT_EQ(counts["Nodes"], expected.Atoms + expected.Bonds + 4 + 1);
  EXPECT_EQ(counts["Lights"], 4);
}

TEST_P(CorpusConversion, AscHoldsEveryAtomAndBond) {
  const std::string output = dir / "out.ASC";
  const RunResult run = ConvertTo(output);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Expected expected = ExpectedObjects(kCorpus + "/" + GetParam().Path, GetParam().Code);
  std::map<std::string, int> kinds = ObjectKindsAsc(output);
  EXPECT_EQ(kinds["Sphere"], expected.Atoms);
  EXPECT_EQ(kinds["cylind"], expected.Bonds);
  EXPECT_EQ(kinds["Light"], 4);
  EXPECT_EQ(kinds["Camera"], 1);
  EXPECT_EQ(kinds.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusConversion, ::testing::ValuesIn(CorpusFiles()), TestName);

}  // namespace
}  // namespace zelto
