// Every corpus molecule with bonds made into a solid and written as STL,
// then read by admesh (one closed part, nothing to repair) and sliced by
// PrusaSlicer (a manifold single part that slices without a word about the
// mesh). 1UBQ goes through every display mode, two small molecules through
// spacefill.
#include <filesystem>
#include <string>

#include "print/stl_writer.h"
#include "print_test_support.h"

namespace zelto::test {
namespace {

// Makes solids from real molecule files and lets outside programs judge the STL. A case names a
// file, its format and a display mode; the list at the end feeds each case to both tests. Each
// test runs on a fresh fixture with its own temporary directory, where WriteSolid loads the
// molecule, builds the mesh and writes it, and only then does admesh or PrusaSlicer read the file.
struct CorpusCase {
  const char* Path;
  int Format;
  int Mode;
};

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique.
// The path "pdb/1ubq.pdb" becomes "pdb_1ubq_pdb", and the mode number at the end keeps its several
// display modes apart.
std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
  std::string name = info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + "_mode" + std::to_string(info.param.Mode);
}

class CorpusSolid : public ::testing::TestWithParam<CorpusCase> {
 protected:
  // The solid of the case written to dir/solid.stl.
  void WriteSolid() {
    const CorpusCase c = GetParam();
    ShownMolecule molecule;
    // A failed ASSERT leaves only WriteSolid, not the test that called it, so callers have to ask
    // HasFatalFailure before they use the file.
    ASSERT_TRUE(molecule.Load(c.Path, c.Format, c.Mode)) << c.Path;
    result = molecule.Build(PrintOptions{}, mesh);
    ASSERT_TRUE(result.Ok()) << result.Message;
    // The build ran with default options, so a fresh PrintOptions gives the same limit.
    ASSERT_LE(mesh.Triangles.size(), PrintOptions{}.MaxTriangles);
    ASSERT_TRUE(WriteStl(stl, mesh).Ok());
  }
  TempDir dir;
  // Built from dir, which must stay declared above it because members are initialised in order of
  // declaration.
  std::string stl = dir / "solid.stl";
  SolidMesh mesh;
  SolidResult result;
};

TEST_P(CorpusSolid, AdmeshFindsOneClosedShell) {
  WriteSolid();
  // Without this the test would go on to run admesh on an STL file that may not exist.
  if (HasFatalFailure()) return;
  const AdmeshReport report = RunAdmesh(stl);
  ExpectClosedShell(report);
  // Equal counts show that the file holds the whole mesh. A label missing from the output reads as
  // -1, so a run of admesh that prints no figures fails here instead of passing.
  EXPECT_EQ(report.Figure("Number of facets"), double(mesh.Triangles.size())) << report.Text;
}

TEST_P(CorpusSolid, PrusaSlicerSlicesItWithoutAWordAboutTheMesh) {
  // Asked before the solid is built, so a machine without the slicer skips the case without doing
  // the work.
  if (RunCommand("command -v prusa-slicer").Status != 0)
    GTEST_SKIP() << "PrusaSlicer is not installed; to run this check install it with "
                    "\"scripts/install-deps test --with-slicer\" (as root)";
  WriteSolid();
  if (HasFatalFailure()) return;
  const CommandOutput info = RunCommand("prusa-slicer --info '" + stl + "'");
  ASSERT_EQ(info.Status, 0) << info.Text;
  EXPECT_NE(info.Text.find("manifold = yes"), std::string::npos) << info.Text;
  EXPECT_EQ(info.Text.find("open_edges"), std::string::npos) << info.Text;
  // The word boundary keeps a count such as 12 from passing as 1.
  EXPECT_TRUE(std::regex_search(info.Text, std::regex(R"(number_of_parts =\s*1\b)"))) << info.Text;

  const std::string gcode = dir / "solid.gcode";
  const CommandOutput slice =
      RunCommand("prusa-slicer --export-gcode '" + stl + "' --output '" + gcode + "'");
  ASSERT_EQ(slice.Status, 0) << slice.Text;
  // The slicer can exit with 0 and still have complained about or repaired the mesh, so its text
  // is searched too, in upper or lower case.
  EXPECT_FALSE(std::regex_search(
      slice.Text, std::regex("warning|error|repair|manifold|open edge", std::regex::icase)))
      << slice.Text;
  // A layer mark in the G-code shows that slicing produced layers and not just a file.
  EXPECT_NE(ReadFile(gcode).find(";LAYER_CHANGE"), std::string::npos);
}

// Paths are relative to the corpus directory. The format is given with each case and not taken
// from the suffix: .mdl, .mol and .sdf files all use FormatMdl. A path may appear again only with
// another mode, or two tests would share a name.
INSTANTIATE_TEST_SUITE_P(
    Molecules, CorpusSolid,
    ::testing::Values(CorpusCase{"pdb/1ubq.pdb", FormatPdb, DisplayBallStick},
                      CorpusCase{"pdb/1ubq.pdb", FormatPdb, DisplaySticks},
                      CorpusCase{"pdb/1ubq.pdb", FormatPdb, DisplaySpacefill},
                      CorpusCase{"pdb/1ubq.pdb", FormatPdb, DisplayBallStickCpk},
                      CorpusCase{"pdb/00T_ideal_het.pdb", FormatPdb, DisplayBallStick},
                      CorpusCase{"pdb/1DRF.pdb", FormatPdb, DisplayBallStick},
                      CorpusCase{"pdb/1LCD.pdb", FormatPdb, DisplayBallStick},
                      CorpusCase{"pdb/WIN_nmr_neopetrosiamide.pdb", FormatPdb, DisplayBallStick},
                      CorpusCase{"pdb/test09.pdb", FormatPdb, DisplayBallStick},
                      CorpusCase{"xyz/1ubq.xyz", FormatXyz, DisplayBallStick},
                      CorpusCase{"xyz/forcefield_first3.xyz", FormatXyz, DisplayBallStick},
                      CorpusCase{"xyz/test2d.xyz", FormatXyz, DisplayBallStick},
                      CorpusCase{"xyz/test3d.xyz", FormatXyz, DisplayBallStick},
                      CorpusCase{"alchemy/1ubq.alc", FormatAlchemy, DisplayBallStick},
                      CorpusCase{"alchemy/culgi_00.alc", FormatAlchemy, DisplayBallStick},
                      CorpusCase{"alchemy/dioxin.alc", FormatAlchemy, DisplayBallStick},
                      CorpusCase{"charmm/00T_ideal_het.crd", FormatCharmm, DisplayBallStick},
                      CorpusCase{"charmm/1ubq.crd", FormatCharmm, DisplayBallStick},
                      CorpusCase{"charmm/adk_open.crd", FormatCharmm, DisplayBallStick},
                      CorpusCase{"mol2/1ubq.mol2", FormatMol2, DisplayBallStick},
                      CorpusCase{"mol2/5sun_protein.mol2", FormatMol2, DisplayBallStick},
                      CorpusCase{"mol2/Molecule.mol2", FormatMol2, DisplayBallStick},
                      CorpusCase{"mol2/Molecule_comments_header.mol2", FormatMol2,
                                 DisplayBallStick},
                      CorpusCase{"mol2/culgi_00.mol2", FormatMol2, DisplayBallStick},
                      CorpusCase{"mol2/culgi_11.mol2", FormatMol2, DisplayBallStick},
                      CorpusCase{"mol2/dioxin.mol2", FormatMol2, DisplaySpacefill},
                      CorpusCase{"mol2/forcefield_first3.mol2", FormatMol2, DisplayBallStick},
                      CorpusCase{"mol2/zinc_856218.mol2", FormatMol2, DisplayBallStick},
                      CorpusCase{"mdl/10gs_vww.sdf", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/1ubq.mdl", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/alanine.mol", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/culgi_00.mol", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/fullerene60.mdl", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/forcefield.sdf", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/kevlar.sdf", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/molecule.sdf", FormatMdl, DisplayBallStick},
                      CorpusCase{"mdl/progesterone.sdf", FormatMdl, DisplaySpacefill},
                      CorpusCase{"mdl/progesterone_v3000.mol", FormatMdl, DisplayBallStick}),
    CaseName);

}  // namespace
}  // namespace zelto::test
