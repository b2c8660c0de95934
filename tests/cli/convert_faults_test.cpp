// zelto-convert under faults of its surroundings and its input: devices as
// outputs, names that would break a message, coordinates that are no
// numbers, outputs that would overwrite inputs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/quoting.h"
#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kHelix = kExamples + "/alanine-helix.pdb";

class FaultsTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// A device has nothing to replace and no temporary beside it: the scene is
// written into it and the conversion succeeds.
TEST_F(FaultsTest, DevicesAreWrittenAsTheyAreAndReportSuccess) {
  for (const char* format : {"3ds", "asc", "glb", "stl", "3mf"}) {
    SCOPED_TRACE(format);
    const RunResult null = Convert({kHelix, "-q", "--to", format, "-o", "/dev/null"});
    EXPECT_EQ(null.Status, 0) << null.Err;
    EXPECT_EQ(null.Err, "");

    // /dev/stdout is a link to the process's standard output, here a file:
    // it receives exactly the bytes of a file of that format.
    const std::string plain = dir / (std::string("plain.") + format);
    ASSERT_EQ(Convert({kHelix, "-o", plain}).Status, 0);
    const RunResult shell =
        RunProgram({"sh", "-c",
                    std::string("exec \"$0\" \"$1\" -q --to ") + format + " -o /dev/stdout >\"$2\"",
                    ZELTO_CONVERT_PATH, kHelix, dir / "streamed"});
    EXPECT_EQ(shell.Status, 0) << shell.Err;
    EXPECT_EQ(shell.Err, "");
    const std::string streamed = ReadFile(dir / "streamed");
    EXPECT_FALSE(streamed.empty());
    EXPECT_EQ(streamed, ReadFile(plain));
  }
}

// A name with a newline or an escape character would split a message or
// reach the terminal as a sequence: every message shows it as the shell
// quotes it, and each message stays one line.
TEST_F(FaultsTest, NamesThatWouldBreakAMessageAreQuotedAsTheShellQuotesThem) {
  const std::string odd = "a\nb\x1b[31m";  // a newline and the escape that turns text red
  const std::string input = dir / (odd + ".pdb");
  std::filesystem::copy_file(kHelix, input);
  const std::string cut = dir / (odd + "-cut.xyz");
  WriteFile(cut, "3\ncut\nC 0 0 0\n");
  const std::string older = dir / (odd + "-old.glb");
  WriteFile(older, "kept");
  std::filesystem::last_write_time(input,
                                   std::filesystem::last_write_time(older) - std::chrono::hours(1));
  const std::string missing = dir / (odd + "-missing.pdb");
  const std::string noFolder = dir / (odd + "-no-folder") + "/x.glb";
  const std::string strange = dir / ("x.f" + odd);
  WriteFile(strange, "whatever\n");
  const std::string out = dir / "out.glb";
  struct Case {
    std::vector<std::string> Args;
    std::vector<std::string> Lines;  // each line in order holds its text
  };
  const std::vector<Case> cases = {
      {{missing, "-o", out}, {BareName(missing) + ": no such file"}},
      {{input, "-o", noFolder},
       {BareName(input) + ": Cannot create " + QuotedName(noFolder) + ": No such file"}},
      {{cut, "-o", out}, {BareName(cut) + ": warning: ended after 1 of 3 atoms"}},
      {{cut, "-o", out, "--strict"},
       {BareName(cut) + ": ended after 1 of 3 atoms",
        BareName(cut) + ": " + QuotedName(out) + " was not written: --strict"}},
      {{input, "-o", older, "--skip-existing"},
       {BareName(input) + ": skipped: " + QuotedName(older) + " is newer than the input"}},
      {{input, "--format", "pdb", "--to", "glb", "-o", input},
       {BareName(input) + ": the output " + QuotedName(input) + " would replace the input"}},
      {{strange, "-o", out},
       {BareName(strange) + ": unknown input format " + QuotedName(".f" + odd) +
        ": its content is none of"}},
      {{input, "-o", out, "--sphere", missing},
       {BareName(missing) + ": the sphere template: no such file"}},
      {{input, "-o", dir / "x.unknown" + odd},
       {"cannot tell the output format of " + QuotedName(dir / "x.unknown" + odd)}},
      {{input, "--format", odd, "-o", out}, {"unknown --format " + QuotedName(odd)}},
      {{input, "-o", out, "--preview", dir / odd}, {"name it .png, not " + QuotedName(dir / odd)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PrintableText(::testing::PrintToString(c.Args)));
    const RunResult run = Convert(c.Args);
    const std::vector<std::string> lines = Lines(run.Err);
    ASSERT_GE(lines.size(), c.Lines.size()) << run.Err;
    for (size_t i = 0; i < c.Lines.size(); ++i)
      EXPECT_NE(lines[i].find(c.Lines[i]), std::string::npos)
          << PrintableText(lines[i]) << "\n does not hold " << PrintableText(c.Lines[i]);
    // Nothing but the line ends is a control character.
    for (const char ch : run.Err)
      EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f))
          << PrintableText(run.Err);
  }
}

// An atom at "nan" is no atom: a warning naming its line, and with
// --strict a failure that writes nothing.
TEST_F(FaultsTest, CoordinatesThatAreNoNumbersAreAWarningAndWithStrictAFailure) {
  WriteFile(dir / "nan.xyz", "3\nwater and a stray\nO 0 0 0\nH 0.96 0 0\nC nan 1e400 0\n");
  const std::string warning =
      "nan.xyz: warning: line 5 has a coordinate that is not a number within 1,000,000 Angstrom "
      "of the origin; its atom is left out";
  const RunResult run = Convert({dir / "nan.xyz", "-o", dir / "nan.glb"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Err.find(warning), std::string::npos) << run.Err;
  EXPECT_TRUE(std::filesystem::exists(dir / "nan.glb"));
  const RunResult strict = Convert({dir / "nan.xyz", "--strict", "-o", dir / "strict.glb"});
  EXPECT_EQ(strict.Status, 1) << strict.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "strict.glb"));
}

// Every file a conversion writes is checked against the inputs and the
// other jobs' outputs before anything is written: a side file (.bin, .mtl)
// or a numbered --all output that is one of them refuses the conversion
// and leaves the file as it was (the glTF buffer overwrote an input named
// s.bin, and --all numbered onto an input named a-001.glb).
TEST_F(FaultsTest, NoSideOrNumberedOutputReplacesAnInputOrAnotherOutput) {
  const std::string helix = ReadFile(kHelix);
  const std::string models = kCorpus + "/pdb/WIN_nmr_neopetrosiamide.pdb";
  WriteFile(dir / "s.bin", helix);
  WriteFile(dir / "s.mtl", helix);
  WriteFile(dir / "a.pdb", ReadFile(models));
  WriteFile(dir / "a-001.glb", helix);
  std::filesystem::create_directory(dir / "out");
  WriteFile(dir / "m.pdb", helix);
  WriteFile(dir / "out/m.bin", helix);
  struct Case {
    std::vector<std::string> Args;
    std::string Kept;  // a file the run must leave as it was
    std::string Line;
  } cases[] = {
      {{"--format", "pdb", dir / "s.bin", "-o", dir / "s.gltf"},
       dir / "s.bin",
       BareName(dir / "s.bin") + ": writing " + QuotedName(dir / "s.bin") +
           " would replace the input " + QuotedName(dir / "s.bin")},
      {{"--format", "pdb", dir / "s.mtl", "-o", dir / "s.obj"},
       dir / "s.mtl",
       BareName(dir / "s.mtl") + ": writing " + QuotedName(dir / "s.mtl") +
           " would replace the input " + QuotedName(dir / "s.mtl")},
      {{"--format", "pdb", "--to", "glb", "--all", "-d", dir.Path(), dir / "a.pdb",
        dir / "a-001.glb"},
       dir / "a-001.glb",
       BareName(dir / "a.pdb") + " (model 1): writing " + QuotedName(dir / "a-001.glb") +
           " would replace the input " + QuotedName(dir / "a-001.glb")},
      // The side file of one job is another job's input.
      {{"--format", "pdb", "--to", "gltf", "-d", dir / "out", dir / "m.pdb", dir / "out/m.bin"},
       dir / "out/m.bin",
       BareName(dir / "m.pdb") + ": writing " + QuotedName(dir / "out/m.bin") +
           " would replace the input " + QuotedName(dir / "out/m.bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PrintableText(::testing::PrintToString(c.Args)));
    const RunResult run = Convert(c.Args);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Err.find(c.Line), std::string::npos) << run.Err;
    EXPECT_TRUE(ReadFile(c.Kept) == helix) << c.Kept << " was overwritten";
  }
}

}  // namespace
}  // namespace zelto
