// The converter on standard input and output (-), and --all, which writes
// every model or record of a file to its own numbered output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli_test_support.h"

namespace zelto::cli_testing {
namespace {

namespace fs = std::filesystem;
using cli::NumberedOutput;

// A shell pipeline with zelto-convert as ZC and its temporaries in `tmp`;
// its exit status (the converter's, through PIPESTATUS where asked for)
// and standard error, written to `err`.
struct Piped {
  int Status = -1;
  std::string Err;
};
Piped Pipeline(const std::string& tmp, const std::string& commands, const std::string& err) {
  const std::string script = err + ".sh";
  WriteFile(script, "ZC='" + std::string(ZELTO_CONVERT_PATH) + "'\nexport TMPDIR='" + tmp +
                        "'\n{ " + commands + "; } 2> '" + err + "'\n");
  const test_files::CommandOutput out = test_files::RunCommand("bash '" + script + "'");
  return {out.Status, ReadFile(err)};
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Standard base64 (RFC 4648) decoded; padding and anything else skipped.
std::string DecodedBase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t value = digits.find(c);
    if (value == std::string::npos) continue;
    bits = bits << 6 | uint32_t(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += char((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// Lines of a file that begin with `start`.
int CountLines(const std::string& path, const std::string& start) {
  std::istringstream text(ReadFile(path));
  int n = 0;
  for (std::string line; std::getline(text, line);) n += line.starts_with(start);
  return n;
}

// Standard input, through a real pipe, plain or compressed, gives the scene
// of the file it came from: with --format or told by its content. What
// cannot be told is said; no temporary stays behind.
TEST(StandardInput, APipeGivesTheScenesOfItsFile) {
  TempDir dir;
  const std::string tmp = dir / "tmp";
  fs::create_directory(tmp);
  const std::string pdb = kCorpus + "/pdb/1ubq.pdb";
  const std::string cif = dir / "1ubq.cif";
  ASSERT_EQ(test_files::RunCommand("gemmi convert '" + pdb + "' '" + cif + "'").Status, 0);
  struct Case {
    std::string file;     // converted by name for the expected scene
    std::string source;   // the command that feeds the pipe
    std::string options;  // before the '-'
  } cases[] = {
      {pdb, "cat '" + pdb + "'", ""},
      {pdb, "gzip -c '" + pdb + "'", ""},
      {pdb, "cat '" + pdb + "'", "--format pdb"},
      {cif, "gzip -c '" + cif + "'", ""},
      {kCorpus + "/mdl/forcefield.sdf", "cat '" + kCorpus + "/mdl/forcefield.sdf'", "--record 2"},
      {kCorpus + "/mol2/dioxin.mol2", "cat '" + kCorpus + "/mol2/dioxin.mol2'", ""},
      {kCorpus + "/xyz/test3d.xyz", "cat '" + kCorpus + "/xyz/test3d.xyz'", "--format xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " | " + c.options);
    const std::string options = c.options.empty() ? "" : " " + c.options;
    std::vector<std::string> args;
    std::istringstream words(c.options);
    for (std::string w; words >> w;) args.push_back(w);
    args.insert(args.end(), {c.file, "-o", dir / "expected.asc"});
    ASSERT_EQ(Convert(args).Status, 0);
    const Piped run = Pipeline(
        tmp, c.source + " | $ZC" + options + " - -o '" + dir / "piped.asc" + "'", dir / "err.txt");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(ReadFile(dir / "piped.asc") == ReadFile(dir / "expected.asc"));
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{});
  }
  struct Failure {
    std::string commands;
    int status;
    std::string error;
  } failures[] = {
      {"cat '" + kCorpus + "/xyz/test3d.xyz' | $ZC - -o '" + dir / "x.asc" + "'", 1,
       "zelto-convert: standard input: cannot tell its format: its content is none of PDB, "
       "Alchemy, MOL2, MDL Mol or mmCIF (use --format)\n"},
      {"$ZC --format pdb - -o '" + dir / "x.asc" + "' < /dev/null", 1,
       "zelto-convert: standard input: no atoms were read from it as PDB\n"},
      {"head -c 3000 '" + dir / "1ubq.cif" + "' | gzip -c | head -c 700 | $ZC - -o '" +
           dir / "x.asc" + "'",
       1, "standard input: the compressed data is damaged after"},
      {"$ZC - - -o '" + dir / "x.asc" + "' < /dev/null", 2, "standard input (-) is given more"},
      {"$ZC - -d '" + dir / "out" + "' < /dev/null", 2, "standard input has no name"},
  };
  for (const Failure& f : failures) {
    const Piped run = Pipeline(tmp, f.commands, dir / "err.txt");
    EXPECT_EQ(run.Status, f.status) << f.commands << "\n" << run.Err;
    EXPECT_NE(run.Err.find(f.error), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(dir / "x.asc")) << f.commands;
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << f.commands;
  }
}

// Stopped while it waits for the rest of standard input, the converter
// removes the temporary that holds what came so far.
TEST(StandardInput, AStopWhileReadingLeavesNoTemporary) {
  TempDir dir;
  const std::string tmp = dir / "tmp";
  fs::create_directory(tmp);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const pid_t pid =
      StartProgram({ZELTO_CONVERT_PATH, "-", "-o", dir / "out.asc"}, "", {fds[0], -1, -1});
  ::unsetenv("TMPDIR");
  ::close(fds[0]);
  ASSERT_GT(pid, 0);
  const std::string head = "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67\n";
  ASSERT_EQ(::write(fds[1], head.data(), head.size()), ssize_t(head.size()));
  // The temporary appears once the converter is reading.
  for (int i = 0; i < 500 && Entries(tmp).empty(); ++i) ::usleep(10000);
  EXPECT_EQ(Entries(tmp).size(), 1u);
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(fds[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir / "out.asc"));
}

// -o - writes the scene, and nothing else, to standard output: the bytes
// of the same scene written to a file, for every format one file can hold.
// Failures say why on standard error and leave standard output empty and
// no temporary behind, a reader that goes away among them.
TEST(StandardOutput, CarriesTheSceneAndNothingElse) {
  TempDir dir;
  const std::string tmp = dir / "tmp";
  fs::create_directory(tmp);
  const std::string pdb = kCorpus + "/pdb/1ubq.pdb";
  struct Case {
    std::string to, extension;
  } cases[] = {{"3ds", ".3ds"}, {"asc", ".asc"}, {"glb", ".glb"}, {"gltf", ".gltf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    if (c.to == "gltf") {
      // One file: the .gltf of the same scene with its .bin inside as a
      // data: URI, byte for byte the buffer the file pair holds.
      const std::string expected = dir / "expected.gltf";
      ASSERT_EQ(Convert({pdb, "-o", expected}).Status, 0);
      const Piped run = Pipeline(
          tmp, "$ZC '" + pdb + "' -o - --to gltf > '" + dir / "out.gltf" + "'", dir / "err");
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(run.Err, "");
      std::string json = ReadFile(dir / "out.gltf");
      const std::string prefix = "\"uri\":\"data:application/octet-stream;base64,";
      const size_t start = json.find(prefix);
      ASSERT_NE(start, std::string::npos) << json.substr(0, 400);
      const size_t data = start + prefix.size();
      const size_t end = json.find('"', data);
      ASSERT_NE(end, std::string::npos);
      EXPECT_TRUE(DecodedBase64(json.substr(data, end - data)) == ReadFile(dir / "expected.bin"));
      json.replace(start, end + 1 - start, "\"uri\":\"expected.bin\"");
      EXPECT_TRUE(json == ReadFile(expected));
      EXPECT_EQ(Entries(tmp), std::vector<std::string>{});
      continue;
    }
    const std::string expected = dir / ("expected" + c.extension);
    ASSERT_EQ(Convert({pdb, "-o", expected}).Status, 0);
    const Piped run = Pipeline(
        tmp, "$ZC '" + pdb + "' -o - --to " + c.to + " > '" + dir / "out.bin" + "'", dir / "err");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(ReadFile(dir / "out.bin") == ReadFile(expected));
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{});
  }
  struct Failure {
    std::string commands;
    int status;
    std::string error;
  } failures[] = {
      {"$ZC '" + pdb + "' -o - > '" + dir / "out.bin" + "'", 2,
       "-o - writes the scene to standard output: give its format with --to 3ds, asc, glb, gltf, "
       "stl or 3mf"},
      {"$ZC '" + pdb + "' -o - --to obj > '" + dir / "out.bin" + "'", 2,
       "--to obj writes two files, the .obj and its .mtl, which standard output cannot hold: use "
       "--to 3ds, asc, glb, gltf, stl or 3mf"},
      {"$ZC '" + dir / "missing.pdb" + "' -o - --to glb > '" + dir / "out.bin" + "'", 1,
       "missing.pdb: no such file"},
      {"$ZC '" + pdb + "' --all -o - --to glb > '" + dir / "out.bin" + "'", 2,
       "--all writes one scene for each model"},
      {"$ZC '" + pdb + "' -o - --to 3ds | head -c 100 > '" + dir / "head.bin" +
           "'; exit ${PIPESTATUS[0]}",
       1, "cannot write to standard output: Broken pipe"},
  };
  for (const Failure& f : failures) {
    fs::remove(dir / "out.bin");
    const Piped run = Pipeline(tmp, f.commands, dir / "err");
    EXPECT_EQ(run.Status, f.status) << f.commands << "\n" << run.Err;
    EXPECT_NE(run.Err.find(f.error), std::string::npos) << run.Err;
    if (fs::exists(dir / "out.bin")) {
      EXPECT_EQ(ReadFile(dir / "out.bin"), "") << f.commands;
    }
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << f.commands;
  }
}

// The numbered names: three digits at least, as many as the last number
// needs, before the extension.
TEST(AllParts, OutputsAreNumberedBeforeTheExtension) {
  struct Case {
    std::string output;
    int part, parts;
    std::string numbered;
  } cases[] = {
      {"out.glb", 2, 12, "out-002.glb"},
      {"out.glb", 7, 1000, "out-0007.glb"},
      {"dir/a.b.asc", 1, 1, "dir/a.b-001.asc"},
      {"/abs/scene", 123, 123, "/abs/scene-123"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberedOutput(c.output, c.part, c.parts), c.numbered) << c.output;
}

// --all writes one output per model or record, each holding its own: the
// scene --model N or --record N writes. No warning says parts were left out.
TEST(AllParts, EachOutputHoldsItsOwnModelOrRecord) {
  TempDir dir;
  const std::string nmr = kCorpus + "/pdb/WIN_nmr_neopetrosiamide.pdb";
  const std::string sdf = kCorpus + "/mdl/forcefield.sdf";
  const std::string mol2 = kCorpus + "/mol2/forcefield_first3.mol2";
  const std::string cif = dir / "nmr.cif";
  ASSERT_EQ(test_files::RunCommand("gemmi convert '" + nmr + "' '" + cif + "'").Status, 0);
  struct Case {
    std::string input;
    std::vector<std::string> output;  // -o FILE or -d DIR
    std::string stem;                 // of the numbered outputs
    std::string option;               // that picks one part
    int parts;
  } cases[] = {
      {nmr,
       {"-d", dir / "models", "--to", "asc"},
       dir / "models/WIN_nmr_neopetrosiamide",
       "--model",
       CountLines(nmr, "MODEL")},
      {cif, {"-o", dir / "cif/m.asc"}, dir / "cif/m", "--model", CountLines(nmr, "MODEL")},
      {sdf, {"-o", dir / "lib.asc"}, dir / "lib", "--record", CountLines(sdf, "$$$$")},
      {mol2, {"-d", dir / "mol2", "--to", "asc"}, dir / "mol2/forcefield_first3", "--record", 3},
      {kCorpus + "/xyz/test3d.xyz", {"-o", dir / "one.asc"}, dir / "one", "", 1},
  };
  fs::create_directory(dir / "cif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> args{c.input, "--all"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    const RunResult all = Convert(args);
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_EQ(all.Err.find("left out"), std::string::npos) << all.Err;
    const std::string folder = fs::path(c.stem).parent_path();
    std::vector<std::string> expected;
    for (int part = 1; part <= c.parts; ++part)
      expected.push_back(fs::path(NumberedOutput(c.stem + ".asc", part, c.parts)).filename());
    for (const std::string& name : expected) EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(NumberedOutput(c.stem + ".asc", c.parts + 1, c.parts)));
    EXPECT_FALSE(fs::exists(c.stem + ".asc"));
    // The first, the second and the last, each as its own choice writes it.
    for (int part : {1, 2, c.parts}) {
      if (part > c.parts) continue;
      std::vector<std::string> one{c.input, "-o", dir / "one-part.asc"};
      if (!c.option.empty()) one.insert(one.end(), {c.option, std::to_string(part)});
      ASSERT_EQ(Convert(one).Status, 0);
      EXPECT_TRUE(ReadFile(NumberedOutput(c.stem + ".asc", part, c.parts)) ==
                  ReadFile(dir / "one-part.asc"))
          << part;
    }
    if (c.parts > 1) {
      EXPECT_NE(ReadFile(NumberedOutput(c.stem + ".asc", 1, c.parts)),
                ReadFile(NumberedOutput(c.stem + ".asc", 2, c.parts)));
    }
  }
  struct Refused {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{nmr, "--all", "--model", "2", "-o", dir / "x.asc"},
       "--all converts every model and record; --model and --record choose one"},
      {{nmr, "--all", "--preview", dir / "x.png", "-o", dir / "x.asc"},
       "--preview draws one molecule, but --all writes one scene for each"},
  };
  for (const Refused& r : refused) {
    const RunResult run = Convert(r.args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(r.error), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace zelto::cli_testing
