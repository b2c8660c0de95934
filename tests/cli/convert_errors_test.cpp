// zelto-convert's errors, batches and exit status: each failure is one line
// on standard error naming the file, the rest of a batch goes on, and a file
// converts to the same bytes alone and in a batch.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

// The inputs are read where they lie in the examples. Tests that need one under another name, or
// as an output too, copy it into their own folder first.
const std::string kEthanol = kExamples + "/ethanol.mol2";
const std::string kHelix = kExamples + "/alanine-helix.pdb";
const std::string kBenzene = kExamples + "/benzene.xyz";

// Each test gets a folder of its own, so files left by one test cannot satisfy or spoil the
// existence checks of another.
class ErrorTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ErrorTest, EachFailureIsOneLineNamingTheFile) {
  WriteFile(dir / "garbage.xyz", "no count here\n");
  WriteFile(dir / "empty.pdb", "REMARK nothing but a remark\nEND\n");
  WriteFile(dir / "molecule.foo", "whatever\n");
  WriteFile(dir / "unknown.mol", "neither MDL nor MOL2 nor Alchemy\n");
  WriteFile(dir / "broken.asc", "Named object: \"Sphere\"\nTri-mesh, Vertices: x\n");
  WriteFile(dir / "bad-face.asc",
            "Named object: \"Sphere\"\nTri-mesh, Vertices: 3     Faces: 1\nVertex list:\n"
            "Vertex 0:  X: 100.0     Y: 0.0     Z: 0.0\nVertex 1:  X: 0.0     Y: 100.0     Z: 0.0\n"
            "Vertex 2:  X: 0.0     Y: 0.0     Z: 100.0\nFace list:\n"
            "Face 0:    A:0 B:3 C:2 AB:1 BC:1 CA:1\nSmoothing:  1\n");
  WriteFile(dir / "lone.xyz", "2\ntwo atoms far apart\nC 0 0 0\nO 9 0 0\n");
  WriteFile(dir / "hydrogen.xyz", "2\nH2\nH 0 0 0\nH 0.74 0 0\n");
  std::filesystem::create_directory(dir / "folder.pdb");
  std::filesystem::copy_file(kEthanol, dir / "ethanol.3ds");

  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::string out = dir / "out.3ds";
  const std::vector<Case> cases = {
      {{dir / "missing.pdb", "-o", out}, "missing.pdb: no such file"},
      {{dir / "folder.pdb", "-o", out}, "folder.pdb: is a directory"},
      {{dir / "molecule.foo", "-o", out},
       "molecule.foo: unknown input format \".foo\": its content is none of PDB, Alchemy, MOL2, "
       "MDL Mol or mmCIF (use --format)"},
      {{dir / "unknown.mol", "-o", out},
       "unknown.mol: cannot tell whether this .mol file is Alchemy, MOL2 or MDL Mol"},
      {{dir / "garbage.xyz", "-o", out},
       "garbage.xyz: cannot be read as XYZ: it holds nothing that reader takes (give --format if "
       "it is another format)"},
      {{dir / "empty.pdb", "-o", out}, "empty.pdb: no atoms were read from it as PDB"},
      {{kEthanol, "-o", out, "--sphere", dir / "broken.asc"},
       "broken.asc: the sphere template cannot be read: the vertex count after \"Vertices:\" is "
       "missing or not a whole number from 0 to 65535 (stage 2 of the template reader)"},
      {{kEthanol, "-o", out, "--sphere", dir / "bad-face.asc"},
       "bad-face.asc: the sphere template cannot be read: face 0 names vertex 3, but the template "
       "has 3 vertices (0 to 2) (stage 14 of the template reader)"},
      {{dir / "lone.xyz", "-o", dir / "empty.3ds", "--mode", "sticks"},
       "lone.xyz: nothing to export: the scene shows no atom and no bond"},
      {{dir / "hydrogen.xyz", "-o", dir / "out.asc", "--hide-hydrogens"},
       "hydrogen.xyz: nothing to export: the scene shows no atom and no bond"},
      {{dir / "hydrogen.xyz", "-o", dir / "out.glb", "--hide-hydrogens"},
       "hydrogen.xyz: nothing to export: the scene shows no atom and no bond"},
      {{kEthanol, "-o", out, "--cylinder", dir / "missing.asc"},
       "missing.asc: the cylinder template: no such file"},
      {{kEthanol, "-o", out, "--materials", dir / "missing.3ds"},
       "missing.3ds: the material file: no such file"},
      {{kEthanol, "-o", dir / "no-such-folder/out.3ds"},
       "ethanol.mol2: Cannot create \"" + dir / "no-such-folder/out.3ds" +
           "\": No such file or directory"},
      {{kEthanol, "-o", dir / "no-such-folder/out.asc"},
       "ethanol.mol2: Cannot create \"" + dir / "no-such-folder/out.asc" +
           "\": No such file or directory"},
      {{dir / "ethanol.3ds", "--format", "mol2", "-o", dir / "ethanol.3ds"},
       "ethanol.3ds: the output \"" + dir / "ethanol.3ds" + "\" would replace the input"},
      {{kEthanol, "-o", out, "--preview", dir / "no-such-folder/p.png"},
       "ethanol.mol2: Cannot create \"" + dir / "no-such-folder/p.png" + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const RunResult run = Convert(c.Args);
    EXPECT_EQ(run.Status, 1);
    const std::vector<std::string> lines = Lines(run.Err);
    ASSERT_EQ(lines.size(), 1u) << run.Err;
    EXPECT_TRUE(lines[0].starts_with("zelto-convert: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.Message), std::string::npos) << lines[0];
    EXPECT_EQ(run.Out, "");
  }
  // Nothing was left behind, not even a temporary.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  // Nor a scene of lights alone.
  for (const char* name : {"empty.3ds", "out.asc", "out.glb"})
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name << " was written for a failure";
}

// A name longer than the system takes (a 300-character folder) is a line
// and exit status 1 wherever it is given, never an abort.
TEST_F(ErrorTest, NamesTooLongForTheSystemAreErrorLines) {
  // Common file systems limit a single name to 255 bytes, so 300 characters fail in whichever call
  // meets the path first.
  const std::string longFolder = dir / std::string(300, 'a');
  // Taken from the system rather than spelled out, because the wording of ENAMETOOLONG differs
  // between C libraries.
  const std::string tooLong = std::strerror(ENAMETOOLONG);
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  };
  // The long path is given in turn as output directory, as output in two formats, as input, as
  // template, as material file and as preview. Where the fragment is the system's text alone, the
  // words around it are left open.
  const std::vector<Case> cases = {
      {{kBenzene, "-d", longFolder + "/out"}, "cannot make the output directory: " + tooLong},
      {{kBenzene, "-o", longFolder + "/out.3ds"}, tooLong},
      {{kBenzene, "-o", longFolder + "/out.asc"}, tooLong},
      {{longFolder + "/benzene.xyz", "-o", dir / "out.3ds"}, "benzene.xyz: " + tooLong},
      {{kBenzene, "-o", dir / "out.3ds", "--sphere", longFolder + "/s.asc"},
       "s.asc: the sphere template: " + tooLong},
      {{kBenzene, "-o", dir / "out.3ds", "--materials", longFolder + "/m.3ds"},
       "m.3ds: the material file: " + tooLong},
      {{kBenzene, "-o", dir / "out.3ds", "--preview", longFolder + "/p.png"}, tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const RunResult run = Convert(c.Args);
    EXPECT_EQ(run.Status, 1) << run.Err;
    const std::vector<std::string> lines = Lines(run.Err);
    // A program ended by an uncaught exception would fail here or on the status above, since its
    // output is not one line with the program's prefix.
    ASSERT_EQ(lines.size(), 1u) << run.Err;
    EXPECT_TRUE(lines[0].starts_with("zelto-convert: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.Message), std::string::npos) << lines[0];
  }
}

// Status 2 is for a command line that cannot be run as given, while a run that started and failed
// gives 1. Scripts can tell the two apart, so a new usage error belongs in this table.
TEST_F(ErrorTest, CommandLinesThatCannotRunExitWithTwo) {
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::string out = dir / "out.3ds";
  // Both spellings of an option are covered, such as "-j 0", "-jmany" and "--jobs=1025", and the
  // message has to repeat the spelling the user typed. The limits are tried just outside their
  // range: 0 and 1025 for 1 to 1024.
  const std::vector<Case> cases = {
      {{kEthanol, kBenzene, "-o", out}, "-o names one output, but 2 inputs are given"},
      {{kEthanol, "-o", dir / "out.wrl"}, "cannot tell the output format"},
      {{kEthanol}, "give the output with -o FILE or -d DIRECTORY"},
      {{kEthanol, "-o", out, "-d", dir.Path()}, "give either -o or -d, not both"},
      {{"-o", out}, "no input file"},
      {{kEthanol, "-o", out, "--mode", "wireframe"}, "unknown --mode \"wireframe\""},
      {{kEthanol, "-o", out, "--format", "mmtf"}, "unknown --format \"mmtf\""},
      {{kEthanol, "-o", out, "--bond-material", "tin"}, "unknown --bond-material \"tin\""},
      {{kEthanol, "-o", out, "--atom-radius", "big"}, "--atom-radius needs a whole number"},
      {{kEthanol, "-o", out, "--turn", "3"}, "--turn needs two whole numbers"},
      {{kEthanol, "-o", out, "--turn", "1,100000"}, "--turn takes at most 10000 steps"},
      {{kEthanol, "-o", out, "--size", "5x5"}, "--size takes 10 to 4096 pixels a side"},
      {{kEthanol, "-o", out, "--size", "wide"}, "--size needs WIDTHxHEIGHT"},
      {{kEthanol, "-o", out, "--asc"}, "--asc goes with -d"},
      {{kEthanol, kBenzene, "-d", dir.Path(), "--preview", dir / "p.png"},
       "--preview draws one molecule"},
      {{kEthanol, "-o", out, "--preview", dir / "p.jpg"},
       "--preview writes a PNG image: name it .png, not \"" + dir / "p.jpg" + "\""},
      {{kEthanol, "-o", out, "--preview", dir / "p.png.bak"}, "--preview writes a PNG image"},
      {{kEthanol, "-o", out, "--preview", dir / "png"}, "--preview writes a PNG image"},
      {{kEthanol, "-o", out, "--preview", dir.Path() + "/"}, "--preview writes a PNG image"},
      {{kEthanol, "-o", out, "--fast"}, "unknown option --fast"},
      {{kEthanol, "-o"}, "-o needs a value"},
      {{kEthanol, "-o", out, "--hide-hydrogens=yes"}, "--hide-hydrogens takes no value"},
      {{kEthanol, "-o", out, "-j", "0"}, "-j needs a whole number from 1 to 1024, not \"0\""},
      {{kEthanol, "-o", out, "-jmany"}, "-j needs a whole number from 1 to 1024"},
      {{kEthanol, "-o", out, "--jobs=1025"}, "--jobs needs a whole number from 1 to 1024"},
      {{kEthanol, "-o", out, "-j"}, "-j needs a value"},
      {{kEthanol, "-o", out, "--skip-existing=yes"}, "--skip-existing takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const RunResult run = Convert(c.Args);
    EXPECT_EQ(run.Status, 2);
    // The message must follow the program's prefix directly, with no input named between. Other
    // lines may come after it, so their number is not checked.
    EXPECT_NE(run.Err.find("zelto-convert: " + c.Message), std::string::npos) << run.Err;
    // The command line is refused before anything is converted. The path is shared by the cases,
    // so a file written by one would make the later ones fail too.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// A value out of range is not an error: it is replaced by the nearest bound and a note says so.
// The scene must then equal the one made by the options in Same.
TEST_F(ErrorTest, OutOfRangePercentagesAreClampedAsTheSettingsAre) {
  struct Case {
    std::vector<std::string> Options;
    std::string Note;
    std::vector<std::string> Same;  // options giving the same scene
  };
  // In the last case 10 / 80 x 140 = 17.5 rounds to 18, which is less than the lower bound of 20,
  // and the upper bound wins. Its Same options ask for 50, which has to end at 18 as well.
  const std::vector<Case> cases = {
      {{"--atom-radius", "150"},
       "--atom-radius 150 is outside 30..100: using 100",
       {"--atom-radius", "100"}},
      {{"--bond-radius", "5"},
       "--bond-radius 5 is outside 10..80: using 10",
       {"--bond-radius", "10"}},
      // The CPK bond bound follows the CPK atom percentage: round(20 / 80 x 140) = 35.
      {{"--mode", "cpk", "--cpk-atom-radius", "20", "--cpk-bond-radius", "60"},
       "--cpk-bond-radius 60 is outside 20..35 for a CPK atom radius of 20: using 35",
       {"--mode", "cpk", "--cpk-atom-radius", "20", "--cpk-bond-radius", "35"}},
      // With 10 the bound (18) lies below 20: the default 40 becomes 18.
      {{"--mode", "cpk", "--cpk-atom-radius", "10"},
       "the default --cpk-bond-radius 40 is outside 20..18 for a CPK atom radius of 10: using 18",
       {"--mode", "cpk", "--cpk-atom-radius", "10", "--cpk-bond-radius", "50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    std::vector<std::string> args{kEthanol, "-o", dir / "clamped.3ds"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const RunResult run = Convert(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The note is searched for, not compared whole, so text after it is allowed.
    EXPECT_NE(run.Err.find("zelto-convert: note: " + c.Note), std::string::npos) << run.Err;
    // The same command again, writing over clamped.3ds. With --quiet the note must vanish, and the
    // comparison below then reads the scene of this quiet run.
    args.push_back("--quiet");
    EXPECT_EQ(Convert(args).Err, "");

    std::vector<std::string> same{kEthanol, "-o", dir / "same.3ds"};
    same.insert(same.end(), c.Same.begin(), c.Same.end());
    // Only the status counts here, because the options in Same may be clamped too and bring a note
    // of their own.
    ASSERT_EQ(Convert(same).Status, 0);
    EXPECT_TRUE(ReadFile(dir / "clamped.3ds") == ReadFile(dir / "same.3ds"));
  }
}

TEST_F(ErrorTest, ABatchGoesOnPastAFailureAndSaysSoInItsStatus) {
  WriteFile(dir / "broken.xyz", "not a count\n");
  const std::string out = dir / "out";
  const RunResult run = Convert({kEthanol, dir / "broken.xyz", kHelix, "-d", out});
  EXPECT_EQ(run.Status, 1);
  const std::vector<std::string> lines = Lines(run.Err);
  ASSERT_EQ(lines.size(), 1u) << run.Err;
  EXPECT_NE(lines[0].find("broken.xyz: cannot be read as XYZ"), std::string::npos) << lines[0];
  EXPECT_TRUE(std::filesystem::exists(out + "/ethanol.3ds"));
  EXPECT_TRUE(std::filesystem::exists(out + "/alanine-helix.3ds"));
  EXPECT_FALSE(std::filesystem::exists(out + "/broken.3ds"));

  // All good: status 0, nothing said when standard error is not a terminal.
  const RunResult good = Convert({kEthanol, kHelix, "-d", out, "--asc"});
  EXPECT_EQ(good.Status, 0);
  EXPECT_EQ(good.Err, "");
  EXPECT_TRUE(std::filesystem::exists(out + "/ethanol.asc"));
}

// Doubtful input is one warning line per file and the scene is still
// written; --strict makes the warnings errors and the input fails unwritten,
// with or without --quiet, while a whole file converts as before.
TEST_F(ErrorTest, WarningsAreOneLineEachAndStrictMakesThemFailures) {
  const std::string atom =
      "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  0.00           N\n";
  const std::string cutAtom =
      "ATOM      2  CA  MET A   1      26.266  25.413   2.842  1.00  0.00           C\n";
  WriteFile(dir / "cut.xyz", "5\ncut short\nC 0 0 0\nO 1.2 0 0\n");
  WriteFile(dir / "cut.pdb", atom + cutAtom.substr(0, 40) + "\n" + cutAtom.substr(0, 50) + "\n");
  const std::string xyzWarning = "cut.xyz: ended after 2 of 5 atoms";
  const std::string pdbWarning = "cut.pdb: line 2 is cut short; its atom is left out (and 1 more)";
  const std::string refusal = "\" was not written: --strict makes its warnings failures";
  struct Case {
    std::vector<std::string> Args;  // after the input and -o
    std::string Input, Output;
    int Status;
    bool Written;
    std::vector<std::string> Lines;  // each found in its line, in order
  };
  const std::vector<Case> cases = {
      {{}, "cut.xyz", "x.3ds", 0, true, {"warning: ended after 2 of 5 atoms"}},
      {{}, "cut.pdb", "x.asc", 0, true, {"warning: line 2 is cut short"}},
      // -q keeps warnings; -qq says errors alone.
      {{"-q"}, "cut.xyz", "x.3ds", 0, true, {"warning: ended after 2 of 5 atoms"}},
      {{"-qq"}, "cut.xyz", "x.3ds", 0, true, {}},
      {{"--strict"}, "cut.xyz", "x.3ds", 1, false, {xyzWarning, refusal}},
      {{"--strict", "-q"}, "cut.xyz", "x.glb", 1, false, {xyzWarning, refusal}},
      {{"--strict"}, "cut.pdb", "x.asc", 1, false, {pdbWarning, refusal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Input + " " + ::testing::PrintToString(c.Args));
    const std::string output = dir / c.Output;
    std::filesystem::remove(output);
    std::vector<std::string> args{dir / c.Input, "-o", output};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const RunResult run = Convert(args);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(std::filesystem::exists(output), c.Written);
    const std::vector<std::string> lines = Lines(run.Err);
    ASSERT_EQ(lines.size(), c.Lines.size()) << run.Err;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with("zelto-convert: " + dir / c.Input + ": ")) << lines[i];
      EXPECT_NE(lines[i].find(c.Lines[i]), std::string::npos) << lines[i];
      if (c.Status != 0) {
        EXPECT_EQ(lines[i].find("warning:"), std::string::npos) << lines[i];
      }
    }
  }

  // In a batch only the doubtful input fails; a whole file is written.
  const std::string out = dir / "out";
  const RunResult batch = Convert({kEthanol, dir / "cut.xyz", "-d", out, "--strict"});
  EXPECT_EQ(batch.Status, 1);
  EXPECT_TRUE(std::filesystem::exists(out + "/ethanol.3ds"));
  EXPECT_FALSE(std::filesystem::exists(out + "/cut.3ds"));
  EXPECT_EQ(Lines(batch.Err).size(), 2u) << batch.Err;
  const RunResult whole = Convert({kEthanol, "-o", dir / "whole.3ds", "--strict"});
  EXPECT_EQ(whole.Status, 0) << whole.Err;
  EXPECT_EQ(whole.Err, "");
  EXPECT_TRUE(ReadFile(dir / "whole.3ds") == ReadFile(out + "/ethanol.3ds"));
}

// With -d both inputs would become out/ethanol.3ds. The first one keeps the name and the second is
// refused, instead of replacing it silently.
TEST_F(ErrorTest, TwoInputsOfOneNameDoNotOverwriteEachOther) {
  std::filesystem::create_directory(dir / "a");
  std::filesystem::copy_file(kEthanol, dir / "a/ethanol.mol2");
  const std::string out = dir / "out";
  const RunResult run = Convert({kEthanol, dir / "a/ethanol.mol2", "-d", out});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("a/ethanol.mol2: another input already writes"), std::string::npos)
      << run.Err;
  EXPECT_TRUE(std::filesystem::exists(out + "/ethanol.3ds"));
}

// A PDB file whose atoms carry 100 atom names of their own, one atom each.
std::string ManyNames(char family) {
  // The family letter and a two-digit number make the names, CA00 to CA99 for 'A' and CB00 to CB99
  // for 'B', so two families have no name in common.
  std::string text;
  char line[96];
  for (int i = 0; i < 100; ++i) {
    // The widths follow the fixed columns of a PDB record: the name fills columns 13 to 16 and x
    // starts at column 31. The largest x, 3.0 x 99 = 297.000, fits its eight characters, and the
    // line stays well within the buffer.
    std::snprintf(line, sizeof line, "HETATM%5d C%c%02d MOL A   1    %8.3f%8.3f%8.3f  1.00  0.00\n",
                  i + 1, family, i, 3.0 * i, 0.0, 0.0);
    text += line;
  }
  return text + "END\n";
}

TEST_F(ErrorTest, AFileGivesTheSameBytesAloneAndInABatch) {
  // Together the two files name 200 new atom types, more than one type table
  // takes: in a shared table the second file would lose atoms.
  WriteFile(dir / "first.pdb", ManyNames('A'));
  WriteFile(dir / "second.pdb", ManyNames('B'));
  // The two files with many names are separated by another input, so anything kept from the first
  // would have to survive a whole conversion to harm the third.
  const std::vector<std::string> inputs = {dir / "first.pdb", kEthanol, dir / "second.pdb",
                                           kBenzene};
  for (const std::string kind : {"3ds", "asc"}) {
    SCOPED_TRACE(kind);
    std::vector<std::string> batch = inputs;
    batch.insert(batch.end(), {"-d", dir / "batch"});
    if (kind == "asc") batch.push_back("--asc");
    const RunResult run = Convert(batch);
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (const std::string& input : inputs) {
      const std::string name = std::filesystem::path(input).stem().string() + "." + kind;
      // Kept outside the batch folder and given a prefix, so the single runs cannot overwrite the
      // files they are compared with.
      const std::string alone = dir / ("alone-" + name);
      ASSERT_EQ(Convert({input, "-o", alone}).Status, 0);
      EXPECT_TRUE(ReadFile(alone) == ReadFile(dir / "batch/" + name)) << name;
    }
  }
  // Equal bytes would also result if both runs lost the same atoms. The count shows that the
  // second file really kept its 100.
  EXPECT_EQ(ObjectKinds3ds(dir / "batch/second.3ds")["Atom"], 100);
}

TEST_F(ErrorTest, FormatOverridesTheExtensionAndMolIsRecognisedByContent) {
  // The same MOL2 text under two names: .mol, which several formats share and which is settled by
  // the content, and .txt, where --format decides.
  std::filesystem::copy_file(kEthanol, dir / "ethanol.mol");
  std::filesystem::copy_file(kEthanol, dir / "ethanol.txt");
  const RunResult byContent = Convert({dir / "ethanol.mol", "-o", dir / "a.3ds"});
  ASSERT_EQ(byContent.Status, 0) << byContent.Err;
  const RunResult byOption =
      Convert({dir / "ethanol.txt", "--format", "mol2", "-o", dir / "b.3ds"});
  ASSERT_EQ(byOption.Status, 0) << byOption.Err;
  ASSERT_EQ(Convert({kEthanol, "-o", dir / "c.3ds"}).Status, 0);
  // Both ways of finding the format must lead to the scene that the plain .mol2 extension gives.
  EXPECT_TRUE(ReadFile(dir / "a.3ds") == ReadFile(dir / "c.3ds"));
  EXPECT_TRUE(ReadFile(dir / "b.3ds") == ReadFile(dir / "c.3ds"));
  // The wrong format is the user's to choose: the MOL2 file read as PDB has no atoms.
  const RunResult wrong = Convert({kEthanol, "--format", "pdb", "-o", dir / "d.3ds"});
  EXPECT_EQ(wrong.Status, 1);
  EXPECT_NE(wrong.Err.find("no atoms were read from it as PDB"), std::string::npos) << wrong.Err;
}

TEST_F(ErrorTest, RelativePathsAreTakenFromWhereTheProgramRuns) {
  std::filesystem::copy_file(kEthanol, dir / "ethanol.mol2");
  std::filesystem::create_directory(dir / "out");
  // The second argument is the folder the program runs in. Input, output and preview are all
  // relative, so a path resolved against another folder would fail the run or one of the checks
  // below, which use full paths.
  const RunResult run = Convert(
      {"ethanol.mol2", "-o", "out/ethanol.3ds", "--preview", "ethanol.png", "--turn", "1,1"},
      dir.Path());
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(std::filesystem::exists(dir / "out/ethanol.3ds"));
  EXPECT_TRUE(std::filesystem::exists(dir / "ethanol.png"));
}

TEST_F(ErrorTest, NoSettingsFileIsRead) {
  const std::string plain = dir / "plain.3ds", configured = dir / "configured.3ds";
  // The reference scene is made before the settings file exists.
  ASSERT_EQ(Convert({kEthanol, "-o", plain}).Status, 0);
  // Settings the window would take: other radii, gold bonds, another sphere.
  std::filesystem::create_directories(dir / "config/zelto");
  // The values differ from the defaults, so reading even one of them would show in the scene. The
  // text has no ImportDir key, which is what the last check looks for to see whether the file was
  // rewritten.
  WriteFile(dir / "config/zelto/zelto.ini",
            "[Variable]\nAtomBallStick=30\nRenderBondMat=2\nAtomCastShadow=0\n"
            "[Default]\nSphere ASCFile=" +
                kTemplates + "/sphere-42.asc\n");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, since setenv may invalidate the pointer that getenv returned. After that the
  // pointer serves only to tell a variable that was unset from one that was empty.
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const RunResult run = Convert({kEthanol, "-o", configured});
  // The environment is restored before anything is asserted. A failing ASSERT leaves the test at
  // once and would otherwise hand the changed variable to the tests that follow.
  if (saved)
    ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFile(plain) == ReadFile(configured));
  // Nor is one written.
  EXPECT_EQ(ReadFile(dir / "config/zelto/zelto.ini").find("ImportDir"), std::string::npos);
}

TEST(HelpTest, HelpAndVersionGoToStandardOutput) {
  // No input is given: --help and --version have to work where the same command without them would
  // be refused for lack of one.
  const RunResult help = Convert({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.Out.starts_with("usage: zelto-convert [OPTIONS] INPUT..."));
  // The fixed radii of the .asc export are the user's to know.
  EXPECT_NE(help.Out.find("always writes ball and stick with fixed"), std::string::npos);
  EXPECT_EQ(help.Err, "");
  const RunResult version = Convert({"--version"});
  EXPECT_EQ(version.Status, 0);
  // Just the leading "1." is fixed, so a new minor version does not break the test.
  EXPECT_TRUE(version.Out.starts_with("zelto-convert 1.")) << version.Out;
}

// An output with other hard links cannot be replaced by a rename without
// parting it from them: it is written in place, and the converter says so.
TEST_F(ErrorTest, AHardLinkedOutputIsWrittenInPlaceWithAWarning) {
  const std::string output = dir / "scene.3ds", other = dir / "other-name.3ds";
  WriteFile(output, "an old scene");
  // Both names now belong to one file. Writing in place changes what either name shows, while a
  // rename would leave the other name with "an old scene".
  std::filesystem::create_hard_link(output, other);
  const RunResult run = Convert({kEthanol, "-o", output});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Err.find("ethanol.mol2: warning: \"" + output +
                         "\" was written in place: it has other hard links"),
            std::string::npos)
      << run.Err;
  // A 3DS file starts with the bytes 4D 4D, the id of its main chunk, so the new scene has arrived
  // under the other name.
  EXPECT_EQ(ReadFile(other).substr(0, 2), std::string("\x4d\x4d", 2));
  EXPECT_EQ(ReadFile(other), ReadFile(output));
  // The contents could also match if the scene had been copied to both names; a count of 2 shows
  // that they are still one file.
  EXPECT_EQ(std::filesystem::hard_link_count(output), 2u);

  // Without other links the same command is silent.
  std::filesystem::remove(other);
  const RunResult again = Convert({kEthanol, "-o", output});
  EXPECT_EQ(again.Status, 0);
  EXPECT_EQ(again.Err, "");
}

}  // namespace
}  // namespace zelto
