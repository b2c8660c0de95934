// zelto-convert writing solids for 3-D printing: .stl and .3mf by name or
// --to, the print options sizing the solid and the notes saying what the
// print changed; bad values and prints that cannot be made are refused with
// the option that changes them, and leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <regex>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kEthanol = kExamples + "/ethanol.mol2";  // 9 atoms, 8 bonds

// Two carbons and an oxygen, bonded when read, and a sodium 8 A away.
const char* kChainWithLooseAtom = "4\nchain\nC 0 0 0\nC 1.5 0 0\nO 2.0 1.4 0\nNa 10 0 0\n";

// What a binary STL file holds: its triangle count and the box of its
// corners; Triangles is -1 when the file is not a whole binary STL.
struct StlFacts {
  int64_t Triangles = -1;
  std::array<float, 3> Low{HUGE_VALF, HUGE_VALF, HUGE_VALF};
  std::array<float, 3> High{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
  float Side(int axis) const { return High[axis] - Low[axis]; }
  float Longest() const { return std::max({Side(0), Side(1), Side(2)}); }
};

StlFacts ReadStl(const std::string& path) {
  const std::string bytes = ReadFile(path);
  StlFacts facts;
  if (bytes.size() < 84) return facts;
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 80, 4);
  if (bytes.size() != 84 + 50 * size_t(count)) return facts;
  for (size_t t = 0; t < count; ++t)
    for (int corner = 0; corner < 3; ++corner)
      for (int axis = 0; axis < 3; ++axis) {
        float value;
        std::memcpy(&value, bytes.data() + 84 + 50 * t + 12 + 12 * corner + 4 * axis, 4);
        facts.Low[axis] = std::min(facts.Low[axis], value);
        facts.High[axis] = std::max(facts.High[axis], value);
      }
  facts.Triangles = count;
  return facts;
}

bool Says(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The note line with the printed figures, as the converter writes it.
std::optional<std::string> FiguresLine(const std::string& err) {
  static const std::regex line(
      R"(: note: printed size [0-9.]+ x [0-9.]+ x [0-9.]+ mm, ([0-9,]+) triangles\n)");
  std::smatch match;
  if (!std::regex_search(err, match, line)) return std::nullopt;
  std::string digits = match[1].str();
  std::erase(digits, ',');
  return digits;
}

TEST(ConvertPrint, TheOutputNameOrToChoosesStlOr3mf) {
  struct Case {
    std::vector<std::string> Arguments;  // after the input; DIR is the folder
    std::string File;                    // the one file written
    bool Stl;
  };
  const Case cases[] = {
      {{"-o", "DIR/e.stl"}, "e.stl", true},
      {{"-o", "DIR/e.3MF"}, "e.3MF", false},
      {{"--to", "stl", "-d", "DIR"}, "ethanol.stl", true},
      {{"--to", "3mf", "-d", "DIR"}, "ethanol.3mf", false},
      {{"-o", "DIR/solid", "--to", "3mf"}, "solid", false},  // no extension: --to decides
      {{"-o", "DIR/solid", "--to", "stl"}, "solid", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> arguments{kEthanol};
    for (const std::string& argument : c.Arguments)
      arguments.push_back(argument.starts_with("DIR") ? dir.Path() + argument.substr(3) : argument);
    const RunResult run = Convert(arguments);
    SCOPED_TRACE(c.File);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.File});
    const std::optional<std::string> triangles = FiguresLine(run.Err);
    ASSERT_TRUE(triangles) << run.Err;
    if (c.Stl) {
      const StlFacts stl = ReadStl(dir / c.File);
      EXPECT_EQ(std::to_string(stl.Triangles), *triangles);
      const test_files::CommandOutput admesh =
          test_files::RunCommand("admesh '" + (dir / c.File) + "'");
      EXPECT_TRUE(Says(admesh.Text, "Number of parts       :     1")) << admesh.Text;
      EXPECT_TRUE(Says(admesh.Text, "Backwards edges       :     0")) << admesh.Text;
    } else {
      EXPECT_EQ(ReadFile(dir / c.File).substr(0, 2), "PK") << "a 3MF file is a ZIP package";
      const RunResult info = RunProgram({"assimp", "info", dir / c.File});
      EXPECT_EQ(info.Status, 0) << info.Out << info.Err;
      EXPECT_TRUE(Says(info.Out, "Meshes:")) << info.Out;
    }
  }
}

// The package's model is deflated in pieces side by side and joined into
// one entry: the field's readers take the .3mf as the .stl of the same
// solid, triangle for triangle (PrusaSlicer's figures, assimp's faces).
TEST(ConvertPrint, PrusaSlicerAndAssimpRead3mfAsTheStlOfTheSameSolid) {
  TempDir dir;
  const std::string stl = dir / "e.stl", threeMf = dir / "e.3mf";
  const RunResult stlRun = Convert({kEthanol, "-o", stl});
  ASSERT_EQ(stlRun.Status, 0) << stlRun.Err;
  const RunResult run = Convert({kEthanol, "-o", threeMf});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::optional<std::string> triangles = FiguresLine(run.Err);
  ASSERT_TRUE(triangles) << run.Err;
  // Several pieces of 65,536 triangles, or the joins go unchecked.
  ASSERT_GT(std::stoul(*triangles), 3u * 65536);
  EXPECT_EQ(std::to_string(ReadStl(stl).Triangles), *triangles);

  const RunResult assimp = RunProgram({"assimp", "info", threeMf});
  ASSERT_EQ(assimp.Status, 0) << assimp.Out << assimp.Err;
  EXPECT_TRUE(std::regex_search(assimp.Out, std::regex("\nFaces: +" + *triangles + "\n")))
      << assimp.Out;

  if (test_files::RunCommand("command -v prusa-slicer").Status != 0)
    GTEST_SKIP() << "PrusaSlicer is not installed; to run this check install it with "
                    "\"scripts/install-deps test --with-slicer\" (as root)";
  // Its figures of each file, from the size to the parts (the volume is
  // summed in another order, so it is left out).
  auto figures = [](const std::string& path) {
    const test_files::CommandOutput info =
        test_files::RunCommand("prusa-slicer --info '" + path + "'");
    EXPECT_EQ(info.Status, 0) << info.Text;
    const size_t from = info.Text.find("size_x"), to = info.Text.find("volume");
    return from < to && to != std::string::npos ? info.Text.substr(from, to - from) : info.Text;
  };
  const std::string ofThreeMf = figures(threeMf);
  EXPECT_EQ(ofThreeMf, figures(stl));
  EXPECT_TRUE(Says(ofThreeMf, "number_of_facets = " + *triangles)) << ofThreeMf;
  EXPECT_TRUE(Says(ofThreeMf, "manifold = yes")) << ofThreeMf;
}

// A solid is one file, so standard output can hold it.
TEST(ConvertPrint, StandardOutputTakesAStlOr3mf) {
  for (const char* format : {"stl", "3mf"}) {
    SCOPED_TRACE(format);
    const RunResult run = Convert({kEthanol, "-o", "-", "--to", format});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::optional<std::string> triangles = FiguresLine(run.Err);
    ASSERT_TRUE(triangles) << run.Err;
    if (std::string(format) == "stl") {
      EXPECT_EQ(run.Out.size(), 84 + 50 * std::stoul(*triangles));
    } else {
      EXPECT_EQ(run.Out.substr(0, 2), "PK");
    }
  }
}

// Converted side by side (-j), each input's notes are still notes.
TEST(ConvertPrint, NotesComeBackFromParallelJobsAsNotes) {
  TempDir dir;
  const std::string first = dir / "a.xyz", second = dir / "b.xyz";
  WriteFile(first, kChainWithLooseAtom);
  WriteFile(second, kChainWithLooseAtom);
  const RunResult run = Convert({first, second, "--to", "3mf", "-d", dir / "out", "-j", "2"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(test_files::FolderEntries(dir / "out"), (std::vector<std::string>{"a.3mf", "b.3mf"}));
  for (const std::string& input : {first, second})
    EXPECT_TRUE(Says(run.Err, input + ": note: Left out 1 unbonded atom")) << run.Err;
  EXPECT_FALSE(Says(run.Err, "warning:")) << run.Err;
}

TEST(ConvertPrint, TheOptionsSizeThePrintAndTheNotesSayWhatChanged) {
  TempDir dir;
  const std::string input = dir / "chain.xyz";
  WriteFile(input, kChainWithLooseAtom);
  auto print = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments{input, "-o", dir / "p.stl"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return Convert(arguments);
  };
  const RunResult thin = print({"--min-thickness", "0", "--print-scale", "1"});
  ASSERT_EQ(thin.Status, 0) << thin.Err;
  const StlFacts unthickened = ReadStl(dir / "p.stl");
  ASSERT_EQ(print({}).Status, 0);
  const StlFacts defaults = ReadStl(dir / "p.stl");

  struct Case {
    std::vector<std::string> Options;
    std::vector<std::string> Notes;   // each said
    std::vector<std::string> Unsaid;  // none of these said
    std::optional<double> Longest;    // mm
    std::optional<int64_t> AtMostTriangles;
  };
  const Case cases[] = {
      {{},
       {"note: Left out 1 unbonded atom", "note: A small molecule: printed 40 mm long at "},
       {"Coarsened", "Scale for", "Thickened"},
       40.0,
       {}},
      {{"--print-scale", "1"},
       {"note: Left out 1 unbonded atom",
        "note: Thickened 2 bonds to the minimum thickness of "
        "1.5 mm"},
       {"Coarsened", "Scale for", "A small molecule"},
       {},
       {}},
      {{"--print-size", "30"}, {"note: Scale for a longest side of 30 mm"}, {}, 30.0, {}},
      {{"--print-scale", "3", "--min-thickness", "0"},
       {},
       {"Thickened"},
       3 * unthickened.Longest(),
       {}},
      {{"--keep-unbonded"}, {}, {"Left out"}, {}, {}},
      {{"--max-triangles", "3000"}, {"note: Coarsened the detail from 0.1 mm to"}, {}, {}, 3000},
      {{"--print-detail", "0.4"}, {}, {"Coarsened"}, {}, defaults.Triangles / 8},
      {{"-q"}, {}, {"note:"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options.empty() ? "defaults" : c.Options[0]);
    const RunResult run = print(c.Options);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const StlFacts stl = ReadStl(dir / "p.stl");
    ASSERT_GT(stl.Triangles, 0);
    for (const std::string& note : c.Notes) EXPECT_TRUE(Says(run.Err, note)) << run.Err;
    for (const std::string& unsaid : c.Unsaid) EXPECT_FALSE(Says(run.Err, unsaid)) << run.Err;
    if (c.Longest) {
      EXPECT_NEAR(stl.Longest(), *c.Longest, 0.01 * *c.Longest);
    }
    if (c.AtMostTriangles) {
      EXPECT_LE(stl.Triangles, *c.AtMostTriangles);
    }
    if (c.Options.empty() || c.Options[0] != "-q") {
      EXPECT_EQ(FiguresLine(run.Err), std::to_string(stl.Triangles)) << run.Err;
    }
    if (c.Options == std::vector<std::string>{"--keep-unbonded"}) {
      EXPECT_GT(stl.Side(0), 10) << "the sodium 10 A along x is printed";
    }
  }
}

// The display mode and the turn act on the print as on the other exports:
// a chain along the model's x axis lies along the print's x axis, and a
// quarter turn about the vertical axis lays it along the print's y axis.
TEST(ConvertPrint, TheModeAndTheTurnShapeThePrint) {
  TempDir dir;
  const std::string input = dir / "rod.xyz";
  WriteFile(input, "4\nrod\nC 0 0 0\nC 1.5 0 0\nC 3 0 0\nC 4.5 0 0\n");
  auto sides = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments{input, "-o", dir / "rod.stl"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return ReadStl(dir / "rod.stl");
  };
  const StlFacts plain = sides({"--mode", "sticks"});
  const StlFacts turned = sides({"--mode", "sticks", "--turn", "0,5"});
  const StlFacts spacefill = sides({"--mode", "spacefill"});
  EXPECT_GT(plain.Side(0), 2 * plain.Side(1));
  EXPECT_GT(turned.Side(1), 2 * turned.Side(0)) << "the turn lays the rod along y";
  EXPECT_NEAR(turned.Longest(), plain.Longest(), 0.02 * plain.Longest());
  EXPECT_GT(spacefill.Side(2), 1.5 * plain.Side(2)) << "spacefill atoms are thicker than sticks";
}

// A complex of two chains 6 A apart, a ligand beside them and a water
// with its hydrogens, as a PDB file: each chain a zigzag of carbons.
std::string Complex() {
  std::string text;
  int serial = 0;
  auto atom = [&](const char* residue, char chain, const char* element, double x, double y,
                  double z) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "HETATM%5d %-4s %-3s %c   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                  ++serial, element, residue, chain, x, y, z, element);
    text += line;
  };
  for (int i = 0; i < 16; ++i) atom("LIG", 'A', "C", 1.3 * i, 0.8 * (i % 2), 0);
  for (int i = 0; i < 16; ++i) atom("LIG", 'B', "C", 1.3 * i, 0.8 * (i % 2), 6);
  for (int i = 0; i < 4; ++i) atom("DRG", 'C', "N", 1.3 * i, 6, 3);
  atom("HOH", 'W', "O", 10, 8, 3);
  atom("HOH", 'W', "H", 10.96, 8, 3);
  atom("HOH", 'W', "H", 9.76, 8.93, 3);
  return text + "END\n";
}

// Every chain and ligand of a complex prints, joined by struts into one
// part or as parts of their own; the water falls off as lone atoms do.
TEST(ConvertPrint, AComplexPrintsWholeJoinedOrInSeparateParts) {
  TempDir dir;
  WriteFile(dir / "complex.pdb", Complex());
  struct Case {
    std::vector<std::string> Options;
    int Parts;
    const char* Note;
  } cases[] = {
      {{}, 1, "note: Joined 3 pieces that do not touch with 2 struts 1.5 mm thick"},
      {{"--print-parts", "separate"}, 3, "note: Printed 3 pieces that do not touch as separate"},
      {{"--print-parts", "JOINED"}, 1, "note: Joined 3 pieces"},
  };
  std::optional<StlFacts> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Note);
    std::vector<std::string> arguments{dir / "complex.pdb", "-o", dir / "c.stl"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const RunResult run = Convert(arguments);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Says(run.Err, c.Note)) << run.Err;
    EXPECT_TRUE(Says(run.Err, "note: Left out 3 atoms of water molecules bonded to nothing else"))
        << run.Err;
    const test_files::CommandOutput admesh =
        test_files::RunCommand("admesh '" + (dir / "c.stl") + "'");
    EXPECT_TRUE(Says(admesh.Text, "Number of parts       :     " + std::to_string(c.Parts)))
        << admesh.Text;
    EXPECT_TRUE(Says(admesh.Text, "Backwards edges       :     0")) << admesh.Text;
    // Both chains and the ligand: 6 A between the chains, 19.5 A along them.
    const StlFacts stl = ReadStl(dir / "c.stl");
    EXPECT_GT(stl.Side(1), 6) << "both chains are printed";
    EXPECT_NEAR(stl.Longest(), 19.5 + 1.5, 0.5);
    if (first) {
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(stl.Side(axis), first->Side(axis), 0.05) << "the struts stay within";
    }
    first = stl;
  }
}

TEST(ConvertPrint, BadValuesAreRefusedNamingTheOption) {
  struct Case {
    std::vector<std::string> Options;
    const char* Says;
  };
  const Case cases[] = {
      {{"--print-scale", "0"}, "--print-scale needs a number of millimetres per Angstrom above 0"},
      {{"--print-scale", "big"}, "--print-scale needs"},
      {{"--print-size", "1500"}, "--print-size needs a number of millimetres above 0 to 1000"},
      {{"--print-size", "-3"}, "--print-size needs"},
      {{"--min-thickness", "-1"}, "--min-thickness needs a number of millimetres from 0"},
      {{"--print-detail", "0"}, "--print-detail needs"},
      {{"--print-detail", "nan"}, "--print-detail needs"},
      {{"--print-detail=inf"}, "--print-detail needs"},
      {{"--max-triangles", "3"}, "--max-triangles needs a whole number from 4"},
      {{"--max-triangles", "1.5"}, "--max-triangles needs"},
      {{"--max-triangles", "99999999999"}, "--max-triangles needs"},
      {{"--print-scale", "2", "--print-size", "40"}, "give --print-scale or --print-size"},
      {{"--keep-unbonded=yes"}, "--keep-unbonded takes no value"},
      {{"--print-parts", "glued"}, "unknown --print-parts \"glued\" (joined or separate)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> arguments{kEthanol, "-o", dir / "e.stl"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const RunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, 2) << c.Says;
    EXPECT_TRUE(Says(run.Err, c.Says)) << run.Err;
    EXPECT_TRUE(dir.Entries().empty()) << c.Says;
  }
}

// A print that cannot be made as asked: the line names the option that
// changes it, the status is 1, and the file that was there stays as it was
// with nothing beside it.
TEST(ConvertPrint, APrintThatCannotBeMadeIsRefusedAndLeavesNoFile) {
  struct Case {
    const char* What;
    const char* Molecule;  // XYZ text; null: ethanol
    std::vector<std::string> Options;
    std::vector<const char*> Says;
  };
  const Case cases[] = {
      {"over 1 m", nullptr, {"--print-scale", "300"}, {"more than 1 m", "--print-scale"}},
      {"over the budget at the coarsest detail",
       nullptr,
       {"--max-triangles", "4"},
       {"even at the coarsest detail", "--max-triangles"}},
      {"over the memory limit",
       nullptr,
       {"--print-scale", "50", "--print-detail", "0.001", "--max-triangles", "4000000000"},
       {"MB of memory, more than 1,536 MB", "--print-detail"}},
      {"nothing bonded",
       "2\nfar apart\nNa 0 0 0\nNa 9 0 0\n",
       {},
       {"Nothing to print", "--keep-unbonded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    std::string input = kEthanol;
    if (c.Molecule) {
      input = dir / "m.xyz";
      WriteFile(input, c.Molecule);
    }
    WriteFile(dir / "kept.stl", "an older print");
    const std::vector<std::string> before = dir.Entries();
    std::vector<std::string> arguments{input, "-o", dir / "kept.stl"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const RunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, 1) << run.Err;
    for (const char* part : c.Says) EXPECT_TRUE(Says(run.Err, part)) << run.Err;
    EXPECT_FALSE(Says(run.Err, "File:")) << "a refusal touched no file: " << run.Err;
    EXPECT_EQ(ReadFile(dir / "kept.stl"), "an older print");
    EXPECT_EQ(dir.Entries(), before) << "no temporary is left";
  }
}

}  // namespace
}  // namespace zelto
