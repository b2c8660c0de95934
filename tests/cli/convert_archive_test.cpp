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
  Shell("gemmi convert '" + nmr + "' '" + dir / "nmr.cif" + "'");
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
      // The first of several is said for every format, as a note.
      {{mol2},
       0,
       "forcefield_first3.mol2: note: the file holds 3 records: record 1 is converted, the other "
       "2 are left out (--record N for another, --all for each)\n"},
      {{sdf},
       0,
       "forcefield.sdf: note: the file holds " + std::to_string(records) +
           " records: record 1 is converted, the other " + std::to_string(records - 1) +
           " are left out (--record N for another, --all for each)\n"},
      {{nmr},
       0,
       "WIN_nmr_neopetrosiamide.pdb: note: the file holds " + std::to_string(models) +
           " models: model 1 is converted, the other " + std::to_string(models - 1) +
           " are left out (--model N for another, --all for each)\n"},
      {{dir / "nmr.cif"}, 0, "nmr.cif: note: the file holds " + std::to_string(models) + " models"},
      {{mol2, "-q"}, 0, "", "left out"},
      {{mol2, "--record", "1"}, 0, "", "left out"},
      {{mol2, "--record", "3"}, 0, "", "left out"},
      {{nmr, "--all"}, 0, "", "left out"},
      // Choices that do not apply to the file are said.
      {{sdf, "--model", "2"},
       0,
       "forcefield.sdf: note: --model does not apply to MDL Mol files, which hold records "
       "(--record N)\n"},
      {{nmr, "--record", "2"},
       0,
       "WIN_nmr_neopetrosiamide.pdb: note: --record does not apply to PDB files, which hold "
       "models (--model N)\n"},
      {{kExamples + "/benzene.xyz", "--model", "2"},
       0,
       "benzene.xyz: note: --model does not apply to XYZ files, which hold one molecule\n"},
      {{kCorpus + "/pdb/1ubq.pdb", "--assembly", "1"},
       0,
       "1ubq.pdb: note: --assembly does not apply to PDB files: the atoms are converted as the "
       "file lists them (an mmCIF file builds assemblies)\n"},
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

namespace zelto::cli_testing {
namespace {

// The README's Slurm recipe, run as it stands there by bash with the
// variables Slurm sets: a task within the list converts its slice, and a
// task past the end has nothing to do and succeeds.
TEST(ArchiveRecipes, TheSlurmRecipeConvertsItsSliceAndTasksPastTheEndSucceed) {
  const std::string readme = ReadFile(ZELTO_SOURCE_ROOT "/README.md");
  const size_t start = readme.find("    #!/bin/bash\n    #SBATCH");
  ASSERT_NE(start, std::string::npos) << "the README has no Slurm recipe";
  std::string recipe;
  for (size_t at = start; at < readme.size() && readme.compare(at, 4, "    ") == 0;) {
    const size_t end = readme.find('\n', at);
    recipe += readme.substr(at + 4, end - at - 4) + "\n";
    at = end + 1;
  }
  TempDir dir;
  recipe = Replaced(recipe, "/data/scenes", dir / "scenes");
  WriteFile(dir / "recipe.sh", recipe);
  WriteFile(dir / "inputs.txt", kExamples + "/ethanol.mol2\n" + kExamples + "/benzene.xyz\n" +
                                    kExamples + "/alanine-helix.pdb\n");
  std::filesystem::create_directory(dir / "bin");
  std::filesystem::create_symlink(ZELTO_CONVERT_PATH, dir / "bin/zelto-convert");
  const auto task = [&](int id) {
    return test_files::RunCommand("cd '" + dir.Path() + "' && PATH='" + dir / "bin" +
                                  "':\"$PATH\" SLURM_ARRAY_TASK_ID=" + std::to_string(id) +
                                  " SLURM_CPUS_PER_TASK=2 bash recipe.sh");
  };
  const test_files::CommandOutput first = task(0);
  EXPECT_EQ(first.Status, 0) << first.Text;
  EXPECT_EQ(test_files::FolderEntries(dir / "scenes"),
            (std::vector<std::string>{"alanine-helix.glb", "benzene.glb", "ethanol.glb"}));
  const test_files::CommandOutput past = task(999);
  EXPECT_EQ(past.Status, 0) << past.Text;
  EXPECT_EQ(past.Text, "");
  std::filesystem::remove_all(dir / "scenes");
  EXPECT_EQ(task(1).Status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "scenes"));
}

}  // namespace
}  // namespace zelto::cli_testing
