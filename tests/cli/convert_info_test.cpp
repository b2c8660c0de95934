// zelto-convert --info: the JSON description of an input, read back by an
// independent JSON parser (node's), for the files, options and errors that
// matter to scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

// What node's JSON.parse finds in `json`, summarised one fact a line by the
// script `summary` (a function body of `d`, the parsed value, returning a
// list of lines); "PARSE ERROR ..." when the text is not JSON.
std::vector<std::string> Summary(const std::string& json, const std::string& summary) {
  TempDir dir;
  WriteFile(dir / "info.json", json);
  WriteFile(dir / "summary.js",
            "const fs = require('fs');\n"
            "let d;\n"
            "try { d = JSON.parse(fs.readFileSync(process.argv[2], 'utf8')); }\n"
            "catch (e) { console.log('PARSE ERROR ' + e.message); process.exit(0); }\n"
            "const lines = (d => {" +
                summary +
                "})(d);\n"
                "console.log(lines.join('\\n'));\n");
  const RunResult node = RunProgram({"node", dir / "summary.js", dir / "info.json"});
  EXPECT_EQ(node.Status, 0) << node.Err;
  return Lines(node.Out);
}

// The letters of each chain's residues, one string per chain.
const std::string kChainLetters =
    "return d.chains.map(c => c.id + ':' + c.residues.map(r => r.ss).join(''));";

TEST(Info, DescribesTheMoleculeAsJson) {
  const RunResult run = Convert({"--info", kCorpus + "/pdb/1ubq.pdb"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const std::vector<std::string> facts = Summary(run.Out, R"(
    const first = d.chains[0].residues[0];
    return [d.atoms, d.bonds, d.bonds_perceived, d.models, d.chains.length,
            d.chains[0].residues.length, JSON.stringify(first), d.secondary_structure_source,
            d.warnings.length, d.chains[0].residues.filter(r => r.name == 'HOH').length];)");
  const std::vector<std::string> expected = {"650",
                                             "596",
                                             "true",
                                             "1",
                                             "1",
                                             "133",
                                             R"({"name":"MET","number":1,"icode":"","ss":"-"})",
                                             "computed",
                                             "0",
                                             "58"};
  EXPECT_EQ(facts, expected);
}

// Letters as mkdssp gives them for 1UBQ (its own test compares every
// residue); here: that --info shows them, and where they came from.
TEST(Info, SecondaryStructureFromTheChosenSource) {
  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::string source;
    std::string start;  // of chain A's letters
  };
  const std::vector<Case> cases = {
      {"pdb/1ubq.pdb", {}, "computed", "A:-EEEEE-TTS-EEEEE--TT"},
      {"pdb/1ubq.pdb", {"--secondary-structure", "file"}, "file", "A:---------------------"},
      // 1DRF's records: the first strand is SHEET 5 of A (4-10), then HELIX 1 at 27.
      {"pdb/1DRF.pdb", {}, "file", "A:---EEEEEEE"},
      {"pdb/1DRF.pdb", {"--secondary-structure", "COMPUTE"}, "computed", "A:---EEEEEEE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--info"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kCorpus + "/" + c.file);
    const RunResult run = Convert(args);
    ASSERT_EQ(run.Status, 0) << c.file << ": " << run.Err;
    const std::vector<std::string> facts =
        Summary(run.Out,
                "return [d.secondary_structure_source].concat((() => {" + kChainLetters + "})());");
    ASSERT_GE(facts.size(), 2u) << run.Out;
    EXPECT_EQ(facts[0], c.source) << c.file;
    EXPECT_TRUE(facts[1].starts_with(c.start)) << c.file << ": " << facts[1];
  }
}

// Several inputs give an array, each object naming its file; one that
// cannot be read is said on standard error, left out, and the status is 1.
TEST(Info, SeveralInputsAreAnArray) {
  TempDir dir;
  const std::string missing = dir / "missing.pdb";
  const RunResult run =
      Convert({"--info", kCorpus + "/xyz/test3d.xyz", missing, kCorpus + "/mol2/dioxin.mol2"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find(missing + ": no such file"), std::string::npos) << run.Err;
  const std::vector<std::string> facts = Summary(
      run.Out, "return d.map(m => [m.file, m.format, m.atoms, m.chains.length].join(' '));");
  const std::vector<std::string> expected = {kCorpus + "/xyz/test3d.xyz xyz 25 0",
                                             kCorpus + "/mol2/dioxin.mol2 mol2 22 0"};
  EXPECT_EQ(facts, expected);
}

// The load's warnings are in the JSON (and on standard error); --strict
// makes them a failure and prints nothing.
TEST(Info, WarningsAreListedAndStrictRefusesThem) {
  TempDir dir;
  std::string text = ReadFile(kCorpus + "/pdb/1ubq.pdb");
  text = text.substr(0, text.find("ATOM     20")) + "ATOM     20  CA  ILE A   3      26.\n";
  WriteFile(dir / "cut.pdb", text);
  const RunResult run = Convert({"--info", dir / "cut.pdb"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> facts = Summary(run.Out, "return d.warnings;");
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_NE(facts[0].find("is cut short"), std::string::npos) << facts[0];
  EXPECT_NE(run.Err.find("warning: " + facts[0]), std::string::npos) << run.Err;

  const RunResult strict = Convert({"--info", "--strict", dir / "cut.pdb"});
  EXPECT_EQ(strict.Status, 1);
  EXPECT_EQ(strict.Out, "");
  EXPECT_NE(strict.Err.find("--strict"), std::string::npos) << strict.Err;
}

// Names are the file's bytes: quotes, backslashes, control characters and
// Latin-1 letters come out as valid JSON and read back as they were.
TEST(Info, NamesOfAnyBytesAreValidJson) {
  TempDir dir;
  const std::string names[] = {"A\"\\", "B\x01\t", "\xE9T"};
  std::string text;
  for (int i = 0; i < 3; ++i) {
    char line[100];
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  CA  %-3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n", i + 1,
                  names[i].c_str(), i + 1, i * 3.8, 0.0, 0.0);
    text += line;
  }
  WriteFile(dir / "odd.pdb", text);
  const RunResult run = Convert({"--info", dir / "odd.pdb"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> facts = Summary(
      run.Out,
      "return d.chains[0].residues.map(r => JSON.stringify(r.name) + ' ' + r.name.length);");
  const std::vector<std::string> expected = {R"("A\"\\" 3)", R"("B\u0001\t" 3)", "\"\xC3\xA9T\" 2"};
  EXPECT_EQ(facts, expected);
}

TEST(Info, ReadsStandardInput) {
  const test_files::CommandOutput piped = test_files::RunCommand(
      "cat '" + kCorpus + "/pdb/1ubq.pdb' | '" + ZELTO_CONVERT_PATH + "' --info -");
  ASSERT_EQ(piped.Status, 0) << piped.Text;
  EXPECT_EQ(Summary(piped.Text, "return [d.file, d.atoms];"),
            (std::vector<std::string>{"standard input", "650"}));
}

TEST(Info, CommandLinesItCannotRun) {
  const std::string pdb = kCorpus + "/pdb/1ubq.pdb";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--info", pdb, "-o", "x.glb"}, "--info describes the inputs on standard output"},
      {{"--info", "--all", pdb}, "--info describes one model or record"},
      {{"--info", "--secondary-structure", "dssp", pdb},
       "unknown --secondary-structure \"dssp\" (file, compute or auto)"},
      {{"--info"}, "no input file"},
  };
  for (const auto& [args, words] : cases) {
    const RunResult run = Convert(args);
    EXPECT_EQ(run.Status, 2) << words;
    EXPECT_EQ(run.Out, "") << words;
    EXPECT_NE(run.Err.find(words), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace zelto
