// Every line zelto-convert says is exact: the files a run wrote with what
// their scenes show, the options that do not apply to what it writes, what
// -q and -qq keep, the help text against the README's table, and the names
// -d gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/options.h"
#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kEthanol = kExamples + "/ethanol.mol2";  // 9 atoms (6 H), 8 bonds

// The "zelto-convert: wrote ..." lines of a run on a terminal.
std::vector<std::string> WroteLines(const RunResult& run) {
  std::vector<std::string> lines;
  for (const std::string& part : Lines(Replaced(run.Err, "\r", "\n")))
    if (const size_t at = part.find("zelto-convert: wrote "); at != std::string::npos)
      lines.push_back(part.substr(at + 15));
  return lines;
}

TEST(ConvertWords, WroteLinesNameEveryFileAndCountWhatTheSceneShows) {
  TempDir dir;
  const std::string sdf = kCorpus + "/mdl/forcefield.sdf";
  struct Case {
    std::vector<std::string> arguments;  // DIR is the folder
    std::vector<std::string> wrote;      // with DIR for the folder
  } cases[] = {
      {{kEthanol, "-o", "DIR/e.glb"}, {"wrote DIR/e.glb (9 atoms, 8 bonds)"}},
      {{kEthanol, "--hide-hydrogens", "-o", "DIR/e.3ds"}, {"wrote DIR/e.3ds (3 atoms, 2 bonds)"}},
      {{kEthanol, "--hide-hydrogens", "--bond-colours", "atoms", "-o", "DIR/h.glb"},
       {"wrote DIR/h.glb (3 atoms, 2 bonds)"}},
      // Sticks show no atoms; the .asc always shows ball and stick.
      {{kEthanol, "--mode", "sticks", "-o", "DIR/s.glb"}, {"wrote DIR/s.glb (0 atoms, 8 bonds)"}},
      {{kEthanol, "--mode", "sticks", "-o", "DIR/s.asc"}, {"wrote DIR/s.asc (9 atoms, 8 bonds)"}},
      {{kEthanol, "-o", "DIR/e.gltf"}, {"wrote DIR/e.gltf and DIR/e.bin (9 atoms, 8 bonds)"}},
      {{kEthanol, "-o", "DIR/my mol.obj"},
       {"wrote DIR/my mol.obj and DIR/my_mol.mtl (9 atoms, 8 bonds)"}},
      {{kEthanol, "--to", "gltf", "-d", "DIR/d"},
       {"wrote DIR/d/ethanol.gltf and DIR/d/ethanol.bin (9 atoms, 8 bonds)"}},
      // --all says each file it wrote.
      {{sdf, "--all", "--hide-hydrogens", "-o", "DIR/ff.glb"},
       {"wrote DIR/ff-001.glb", "wrote DIR/ff-002.glb", "wrote DIR/ff-003.glb"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) arguments.push_back(Replaced(a, "DIR", dir.Path()));
    const RunResult run = ConvertOnTerminal(arguments);
    ASSERT_EQ(run.Status, 0) << c.arguments.back() << "\n" << run.Err;
    const std::vector<std::string> wrote = WroteLines(run);
    if (c.wrote.size() == 1) {
      EXPECT_EQ(wrote, std::vector<std::string>{Replaced(c.wrote[0], "DIR", dir.Path())});
      continue;
    }
    ASSERT_GE(wrote.size(), c.wrote.size()) << run.Err;
    for (size_t i = 0; i < c.wrote.size(); ++i)
      EXPECT_TRUE(wrote[i].starts_with(Replaced(c.wrote[i], "DIR", dir.Path()) + " (")) << wrote[i];
  }
}

TEST(ConvertWords, APrintSaysItsSizeAndTriangles) {
  TempDir dir;
  const RunResult run = ConvertOnTerminal({kEthanol, "-o", dir / "e.stl"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> wrote = WroteLines(run);
  ASSERT_EQ(wrote.size(), 1u) << run.Err;
  EXPECT_TRUE(wrote[0].starts_with("wrote " + dir / "e.stl (")) << wrote[0];
  EXPECT_NE(wrote[0].find(" mm, "), std::string::npos) << wrote[0];
  EXPECT_TRUE(wrote[0].ends_with(" triangles)")) << wrote[0];
}

// -q keeps warnings and errors, -qq errors only; notes go with -q.
TEST(ConvertWords, QuietKeepsWarningsAndTwiceQuietErrorsOnly) {
  TempDir dir;
  WriteFile(dir / "cut.xyz", "5\ncut short\nC 0 0 0\nO 1.2 0 0\n");
  const std::string note = "note: the file holds 3 records";
  const std::string mol2 = kCorpus + "/mol2/forcefield_first3.mol2";
  struct Case {
    std::vector<std::string> quiet;
    bool warning, note;
  } cases[] = {
      {{}, true, true},        {{"-q"}, true, false},        {{"--quiet"}, true, false},
      {{"-qq"}, false, false}, {{"-q", "-q"}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {dir / "cut.xyz", mol2, "-d", dir / "out"};
    arguments.insert(arguments.end(), c.quiet.begin(), c.quiet.end());
    const RunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err.find("cut.xyz: warning: ") != std::string::npos, c.warning) << run.Err;
    EXPECT_EQ(run.Err.find(note) != std::string::npos, c.note) << run.Err;
    const RunResult missing = Convert({dir / "missing.pdb", "-o", dir / "m.glb", "-qq"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("missing.pdb: no such file"), std::string::npos) << missing.Err;
  }
}

// A print's option for a scene is a mistake of the command line; any other
// option the output ignores is a note.
TEST(ConvertWords, OptionsThatDoNotApplyAreSaid) {
  TempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  } cases[] = {
      {{"--print-size", "80", "-o", "DIR/x.glb"},
       2,
       "--print-size applies to .stl and .3mf outputs, not to the .glb this run writes"},
      {{"--keep-unbonded", "-d", "DIR"},
       2,
       "--keep-unbonded applies to .stl and .3mf outputs, not to the .3ds this run writes"},
      {{"--scale", "0.01", "-o", "DIR/x.3ds"},
       0,
       "note: --scale does not change the .3ds this run writes (it applies to .glb, .gltf and "
       ".obj)"},
      {{"--instancing", "-o", "DIR/x.3ds"},
       0,
       "note: --instancing does not change the .3ds this run writes (it applies to .glb and "
       ".gltf)"},
      {{"--instancing", "-o", "DIR/x.obj"},
       0,
       "note: --instancing does not change the .obj this run writes"},
      {{"--no-material-definitions", "--to", "glb", "-d", "DIR"},
       0,
       "note: --no-material-definitions does not change the .glb this run writes (it applies to "
       ".3ds)"},
      {{"--no-cast-shadows", "-o", "DIR/x.obj"},
       0,
       "note: --no-cast-shadows does not change the .obj this run writes (it applies to .3ds)"},
      {{"--mode", "cpk", "-o", "DIR/x.asc"},
       0,
       "note: --mode does not change the .asc this run writes (it applies to .3ds, .glb, .gltf, "
       ".obj, .stl and .3mf)"},
      {{"--turn", "1,0", "--asc", "-d", "DIR"},
       0,
       "note: --turn does not change the .asc this run writes"},
      {{"--sphere", kTemplates + "/sphere-42.asc", "-o", "DIR/x.stl"},
       0,
       "note: --sphere does not change the .stl this run writes (it applies to .3ds, .asc, .glb, "
       ".gltf and .obj)"},
      {{"--scale", "0.01", "-o", "DIR/x.glb"}, 0, ""},
      {{"--print-size", "30", "-o", "DIR/x.3mf"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{kEthanol};
    for (const std::string& a : c.arguments) arguments.push_back(Replaced(a, "DIR", dir.Path()));
    const RunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, c.status) << c.arguments[0] << "\n" << run.Err;
    if (c.said.empty()) {
      EXPECT_EQ(run.Err.find("appl"), std::string::npos) << run.Err;
    } else {
      EXPECT_NE(run.Err.find(c.said), std::string::npos) << run.Err;
    }
    if (c.status == 2) {
      EXPECT_TRUE(dir.Entries().empty()) << c.arguments[0];
    }
    for (const std::string& entry : dir.Entries()) std::filesystem::remove_all(dir / entry);
  }
}

// --keep-extension: one molecule in several formats converts to distinct
// names; without it, the second is refused as writing the first's output.
TEST(ConvertWords, KeepExtensionNamesOutputsAfterTheWholeInputName) {
  TempDir dir;
  std::filesystem::create_directory(dir / "in");
  for (const std::string folder : {"pdb", "mol2", "xyz"})
    std::filesystem::copy_file(kCorpus + "/" + folder + "/1ubq." + folder,
                               dir / ("in/1ubq." + folder));
  test_files::RunCommand("gzip -k '" + dir / "in/1ubq.pdb" + "' && mv '" + dir / "in/1ubq.pdb.gz" +
                         "' '" + dir / "in/copy.pdb.gz" + "'");
  const std::vector<std::string> inputs = {dir / "in/1ubq.pdb", dir / "in/1ubq.mol2",
                                           dir / "in/1ubq.xyz", dir / "in/copy.pdb.gz"};
  std::vector<std::string> arguments = inputs;
  arguments.insert(arguments.end(), {"--keep-extension", "--to", "glb", "-d", dir / "out"});
  const RunResult kept = Convert(arguments);
  EXPECT_EQ(kept.Status, 0) << kept.Err;
  EXPECT_EQ(
      test_files::FolderEntries(dir / "out"),
      (std::vector<std::string>{"1ubq.mol2.glb", "1ubq.pdb.glb", "1ubq.xyz.glb", "copy.pdb.glb"}));
  arguments = inputs;
  arguments.insert(arguments.end(), {"--to", "glb", "-d", dir / "plain"});
  const RunResult plain = Convert(arguments);
  EXPECT_EQ(plain.Status, 1);
  EXPECT_NE(plain.Err.find("1ubq.mol2: another input already writes \"" + dir / "plain/1ubq.glb" +
                           "\" (rename one of them)"),
            std::string::npos)
      << plain.Err;
  const RunResult withO = Convert({inputs[0], "--keep-extension", "-o", dir / "x.glb"});
  EXPECT_EQ(withO.Status, 2);
  EXPECT_NE(withO.Err.find("--keep-extension names the outputs of -d"), std::string::npos);
}

// A name whose extension tells no format is refused with every extension a
// row writes.
TEST(ConvertWords, AnUnknownOutputExtensionListsEveryOne) {
  TempDir dir;
  const RunResult run = Convert({kEthanol, "-o", dir / "scene.dae"});
  EXPECT_EQ(run.Status, 2);
  std::string extensions;
  for (size_t i = 0; i < OutputFormats().size(); ++i)
    extensions += (i == 0                            ? ""
                   : i + 1 == OutputFormats().size() ? " or "
                                                     : ", ") +
                  std::string(OutputFormats()[i].Extensions.front());
  EXPECT_NE(run.Err.find("cannot tell the output format of \"" + dir / "scene.dae" +
                         "\": name it " + extensions + " (or give --to)"),
            std::string::npos)
      << run.Err;
  EXPECT_EQ(extensions, ".3ds, .asc, .glb, .gltf, .obj, .stl or .3mf");
}

// Every line of --help fits 78 columns, and every option's text begins in
// its column (names too long for theirs put it on the next line).
TEST(ConvertWords, HelpRowsFitTheirColumns) {
  const RunResult help = Convert({"--help"});
  ASSERT_EQ(help.Status, 0);
  int options = 0;
  for (const std::string& line : Lines(help.Out)) {
    EXPECT_LE(line.size(), 78u) << line;
    const size_t names = line.find_first_not_of(' ');
    if ((names != 2 && names != 6) || line[names] != '-') continue;
    ++options;
    const size_t end = line.find("  ", names);
    if (end == std::string::npos) continue;  // the text follows on the next line
    EXPECT_EQ(line.find_first_not_of(' ', end), 26u) << line;
  }
  EXPECT_GT(options, 40);
  for (const char* word :
       {"INPUT of - is standard input", "-o - writes the scene to standard output", ".gltf",
        "ZELTO_THREADS", "--output", "--directory", "--jobs", "--quiet", "-qq", "--keep-extension"})
    EXPECT_NE(help.Out.find(word), std::string::npos) << word;
}

// The README's option table is the help's: the same rows, names and texts.
TEST(ConvertWords, TheReadmesOptionTableIsTheHelpsRows) {
  const std::string readme = ReadFile(ZELTO_SOURCE_ROOT "/README.md");
  const std::string table = cli::OptionTableMarkdown();
  const size_t at = readme.find("| Option | What it does |");
  ASSERT_NE(at, std::string::npos);
  const size_t end = readme.find("\n\n", at);
  EXPECT_EQ(readme.substr(at, end - at + 1), table) << "put this table into the README:\n" << table;
}

}  // namespace
}  // namespace zelto
