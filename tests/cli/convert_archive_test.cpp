// The converter on files as the archive hands them out: gzip-compressed
// inputs, mmCIF, the choice of a model, a record or an assembly, and the
// errors of each.
#include <gtest/gtest.h>

#include <string>

#include "cli_test_support.h"

namespace zelto::cli_testing {
namespace {

std::string Shell(const std::string& command) {
  const test_files::CommandOutput out = test_files::RunCommand(command);
  EXPECT_EQ(out.Status, 0) << command << "\n" << out.Text;
  return out.Text;
}

// A compressed input, named with .gz or not, gives the bytes of the plain
// file's scene; an mmCIF twin written by gemmi converts like its PDB file.
TEST(ArchiveInputs, CompressedAndMmcifInputsGiveThePlainFilesScene) {
  TempDir dir;
  const std::string pdb = kCorpus + "/pdb/1ubq.pdb";
  Shell("gzip -c '" + pdb + "' > '" + dir / "1ubq.pdb.gz" + "'");
  Shell("cp '" + dir / "1ubq.pdb.gz" + "' '" + dir / "packed.pdb" + "'");
  Shell("gemmi convert '" + pdb + "' '" + dir / "1ubq.cif" + "'");
  Shell("gzip -c '" + dir / "1ubq.cif" + "' > '" + dir / "1ubq.cif.gz" + "'");
  // Names that tell no format: the content does.
  Shell("cp '" + pdb + "' '" + dir / "1ubq.txt" + "' && cp '" + dir / "1ubq.cif" + "' '" +
        dir / "entry" + "' && cp '" + dir / "1ubq.pdb.gz" + "' '" + dir / "download.bin" + "'");
  const RunResult plain = Convert({pdb, "-o", dir / "plain.asc"});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  const std::string expected = ReadFile(dir / "plain.asc");
  const std::vector<std::vector<std::string>> cases = {
      {dir / "1ubq.pdb.gz"},
      {dir / "packed.pdb"},
      {dir / "1ubq.cif"},
      {dir / "1ubq.cif.gz"},
      {"--format", "cif", dir / "1ubq.cif.gz"},
      {dir / "1ubq.txt"},
      {dir / "entry"},
      {dir / "download.bin"},
  };
  for (std::vector<std::string> arguments : cases) {
    arguments.insert(arguments.end(), {"-o", dir / "out.asc"});
    const RunResult run = Convert(arguments);
    ASSERT_EQ(run.Status, 0) << arguments[0] << ": " << run.Err;
    EXPECT_TRUE(ReadFile(dir / "out.asc") == expected) << arguments[0];
  }
}

// --model and --record choose; one past the last is an error naming how
// many there are; damaged compressed data is said so, with its offset.
TEST(ArchiveInputs, ChoicesAndTheirErrors) {
  TempDir dir;
  const std::string nmr = kCorpus + "/pdb/WIN_nmr_neopetrosiamide.pdb";
  const std::string sdf = kCorpus + "/mdl/forcefield.sdf";
  const std::string mol2 = kCorpus + "/mol2/forcefield_first3.mol2";
  Shell("gzip -c '" + nmr + "' | head -c 20000 > '" + dir / "cut.pdb.gz" + "'");
  const int models = std::stoi(Shell("grep -c '^MODEL' '" + nmr + "'"));
  const int records = std::stoi(Shell("grep -c '^\\$\\$\\$\\$' '" + sdf + "'"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;        // part of standard error; empty: none
    std::string absent = "";  // not part of standard error; empty: none
  } cases[] = {
      {{nmr, "--model", "2"}, 0, ""},
      {{nmr, "--model", std::to_string(models + 1)},
       1,
       "there is no model " + std::to_string(models + 1) + ": the file holds " +
           std::to_string(models) + " models"},
      {{sdf, "--record", "3"}, 0, ""},
      {{sdf, "--record", std::to_string(records + 1)},
       1,
       "there is no record " + std::to_string(records + 1) + ": the file holds " +
           std::to_string(records) + " records"},
      {{mol2},
       0,
       "forcefield_first3.mol2: warning: the file holds 3 molecules: the first is read, the other "
       "2 are left out"},
      {{mol2, "--record", "1"}, 0, "", "left out"},
      {{mol2, "--record", "3"}, 0, "", "left out"},
      {{mol2, "--record", "4"}, 1, "there is no record 4: the file holds 3 records"},
      {{dir / "cut.pdb.gz"}, 1, "cut.pdb.gz: the compressed data is damaged after 20000 bytes"},
      {{nmr, "--model", "0"}, 2, "--model needs a whole number from 1"},
      {{nmr, "--record", "x"}, 2, "--record needs a whole number from 1"},
      {{kCorpus + "/pdb/1ubq.pdb", "--format", "mmcif"}, 2, "chm or cif"},
  };
  for (Case& c : cases) {
    c.arguments.insert(c.arguments.end(), {"-o", dir / "out.asc"});
    const RunResult run = Convert(c.arguments);
    EXPECT_EQ(run.Status, c.status) << c.arguments[0] << " " << c.arguments[1] << "\n" << run.Err;
    if (!c.error.empty()) {
      EXPECT_NE(run.Err.find(c.error), std::string::npos) << run.Err;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(run.Err.find(c.absent), std::string::npos) << run.Err;
    }
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(dir / "out.asc")) << c.error;
    }
    std::filesystem::remove(dir / "out.asc");
  }
  // Another model is another scene.
  ASSERT_EQ(Convert({nmr, "-o", dir / "m1.asc"}).Status, 0);
  ASSERT_EQ(Convert({nmr, "--model", "2", "-o", dir / "m2.asc"}).Status, 0);
  EXPECT_NE(ReadFile(dir / "m1.asc"), ReadFile(dir / "m2.asc"));
  // The third molecule of the MOL2 file is the third record of the SD file
  // it was made from.
  ASSERT_EQ(Convert({mol2, "--record", "3", "-o", dir / "r3-mol2.asc"}).Status, 0);
  ASSERT_EQ(Convert({sdf, "--record", "3", "-o", dir / "r3-sdf.asc"}).Status, 0);
  ASSERT_EQ(Convert({mol2, "--record", "2", "-o", dir / "r2-mol2.asc"}).Status, 0);
  EXPECT_EQ(ObjectKindsAsc(dir / "r3-mol2.asc"), ObjectKindsAsc(dir / "r3-sdf.asc"));
  EXPECT_NE(ReadFile(dir / "r3-mol2.asc"), ReadFile(dir / "r2-mol2.asc"));
}

}  // namespace
}  // namespace zelto::cli_testing
