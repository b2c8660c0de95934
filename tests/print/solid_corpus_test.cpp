// Corpus molecules in each display mode made into solids and written as
// STL, then read by admesh: one closed part, nothing to repair.
#include <string>

#include "print/stl_writer.h"
#include "print_test_support.h"

namespace zelto::test {
namespace {

struct CorpusCase {
  const char* Path;
  int Format;
  int Mode;
};

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
  std::string name = info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + "_mode" + std::to_string(info.param.Mode);
}

class CorpusSolid : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusSolid, AdmeshFindsOneClosedShell) {
  const CorpusCase c = GetParam();
  ShownMolecule molecule;
  ASSERT_TRUE(molecule.Load(c.Path, c.Format, c.Mode)) << c.Path;
  SolidMesh mesh;
  PrintOptions print;
  const SolidResult result = molecule.Build(print, mesh);
  ASSERT_TRUE(result.Ok()) << result.Message;
  TempDir dir;
  ASSERT_TRUE(WriteStl(dir / "solid.stl", mesh).Ok());
  const AdmeshReport report = RunAdmesh(dir / "solid.stl");
  ExpectClosedShell(report);
  EXPECT_EQ(report.Figure("Number of facets"), double(mesh.Triangles.size())) << report.Text;
  std::printf("%s mode %d: %s\n", c.Path, c.Mode, DescribeSolid(result.Report, mesh).c_str());
  for (auto& n : result.Report.Notes) std::printf("  %s\n", n.c_str());
}

INSTANTIATE_TEST_SUITE_P(Molecules, CorpusSolid,
                         ::testing::Values(CorpusCase{"pdb/1ubq.pdb", FormatPdb, DisplayBallStick},
                                           CorpusCase{"pdb/1ubq.pdb", FormatPdb, DisplaySticks},
                                           CorpusCase{"pdb/1ubq.pdb", FormatPdb, DisplaySpacefill},
                                           CorpusCase{"pdb/1ubq.pdb", FormatPdb,
                                                      DisplayBallStickCpk}),
                         CaseName);

}  // namespace
}  // namespace zelto::test
