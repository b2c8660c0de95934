// Secondary structure: the residue table, the ranges PDB and mmCIF files
// state, and the assignment computed from hydrogen bonds, checked against
// Debian's mkdssp as an independent oracle on the corpus proteins and on
// helix and strand fixtures.
#include "model/secondary_structure.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "load_test_support.h"
#include "support/programs.h"

namespace zelto {
namespace {

using test_files::CorpusPath;
using test_files::ReadFile;
using test_files::RunCommand;
using test_files::TempDir;
using test_files::WriteFile;
using testing::LoadRun;

const std::string kStructureData = ZELTO_SOURCE_ROOT "/tests/data/structure";

// A backbone-only PDB ATOM line for residue `number` of chain `chain`.
std::string AtomLine(int serial, const char* name, const char* residue, char chain, int number,
                     char insertion, double x) {
  char line[100];
  std::snprintf(line, sizeof line, "ATOM  %5d %-4s %3s %c%4d%c   %8.3f%8.3f%8.3f  1.00  0.00\n",
                serial, name, residue, chain, number, insertion, x, 0.0, 0.0);
  return line;
}

// One CA atom per residue: enough for the residue table and the ranges.
std::string Residues(char chain, int from, int to, int& serial) {
  std::string text;
  for (int n = from; n <= to; ++n) text += AtomLine(serial++, " CA", "ALA", chain, n, ' ', n * 3.8);
  return text;
}

std::string Letters(const Model& model, const std::vector<Structure>& kinds) {
  std::string text;
  for (size_t i = 0; i < model.Residues.size(); ++i) text += StructureLetter(kinds[i]);
  return text;
}

std::string FileLetters(const Model& model) {
  std::vector<Structure> kinds;
  for (const Residue& r : model.Residues) kinds.push_back(r.FileStructure);
  return Letters(model, kinds);
}

TEST(ResidueTable, RunsOfAtomsOfOneResidue) {
  int serial = 1;
  std::string text;
  text += AtomLine(serial++, " N", "GLY", 'A', 1, ' ', 0);
  text += AtomLine(serial++, " CA", "GLY", 'A', 1, ' ', 1);
  text += AtomLine(serial++, " N", "GLY", 'A', 1, 'A', 2);  // an insertion code: a new residue
  text += AtomLine(serial++, " N", "ALA", 'A', 2, ' ', 3);
  text += AtomLine(serial++, " CA", "ALA", 'A', 2, ' ', 4);
  text += AtomLine(serial++, " N", "ALA", 'B', 2, ' ', 5);  // another chain
  LoadRun run;
  ASSERT_TRUE(run.LoadText(text, FormatPdb));
  const std::vector<Residue>& r = run.model.Residues;
  ASSERT_EQ(r.size(), 4u);
  const std::vector<std::tuple<uint32_t, uint32_t, int32_t, char, std::string>> expected = {
      {0, 2, 1, ' ', "A"}, {2, 1, 1, 'A', "A"}, {3, 2, 2, ' ', "A"}, {5, 1, 2, ' ', "B"}};
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].FirstAtom, std::get<0>(expected[i])) << i;
    EXPECT_EQ(r[i].AtomCount, std::get<1>(expected[i])) << i;
    EXPECT_EQ(r[i].Number, std::get<2>(expected[i])) << i;
    EXPECT_EQ(r[i].InsertionCode, std::get<3>(expected[i])) << i;
    EXPECT_EQ(NameText(run.model, r[i].Chain), std::get<4>(expected[i])) << i;
  }
  const std::vector<size_t> residueOfAtom = {0, 0, 1, 2, 2, 3};
  for (size_t a = 0; a < residueOfAtom.size(); ++a)
    EXPECT_EQ(ResidueOfAtom(run.model, a), residueOfAtom[a]) << a;
}

TEST(FileStructure, PdbHelixAndSheetRecords) {
  // Columns as the format defines them: HELIX chain 20, first 22-26, last
  // 34-38, class 39-40; SHEET chain 22, first 23-27, last 34-38.
  const std::string header =
      "HELIX    1   1 ALA A    2  ALA A    4  1                                   3\n"
      "HELIX    2   2 ALA A    6  ALA A    7  5                                   2\n"
      "HELIX    3   3 ALA A    9  ALA A   10  3                                   2\n"
      "HELIX    4   4 ALA A   12  ALA A   13 10                                   2\n"
      "SHEET    1   A 2 ALA B   3  ALA B   5  0\n"
      "HELIX    5   5 ALA C    1  ALA C    3  1                                   3\n"  // no chain
                                                                                        // C
      "HELIX    6   6 ALA B    7  ALA B    6  1                                   2\n"  // reversed
      "HELIX    7   7 ALA B    8  ALA B   40  1                                   2\n"  // no 40
      "SHEET    2   A 2 ALA B   1  ALA B\n";                                            // cut short
  int serial = 1;
  std::string atoms = Residues('A', 1, 14, serial);
  atoms += Residues('B', 1, 8, serial);
  LoadRun run;
  ASSERT_TRUE(run.LoadText(header + atoms, FormatPdb));
  EXPECT_EQ(FileLetters(run.model),
            "-HHH-GG-II-PP-"
            "--EEE---");
  EXPECT_EQ(run.model.StructureRanges.size(), 8u);
  const SecondaryAssignment auto_ = AssignSecondaryStructure(run.model, StructureSource::Auto);
  EXPECT_FALSE(auto_.Computed);
  EXPECT_EQ(Letters(run.model, auto_.Kinds), FileLetters(run.model));
}

TEST(FileStructure, InsertionCodesAndLaterModels) {
  const std::string header =
      "HELIX    1   1 ALA A    2A ALA A    3  1                                   3\n";
  std::string atoms = "MODEL        1\n";
  int serial = 1;
  for (const auto& [number, insertion] : std::vector<std::pair<int, char>>{
           {1, ' '}, {2, ' '}, {2, 'A'}, {2, 'B'}, {3, ' '}, {4, ' '}}) {
    atoms += AtomLine(serial, " CA", "ALA", 'A', number, insertion, serial * 3.8);
    ++serial;
  }
  atoms += "ENDMDL\nMODEL        2\n";
  serial = 1;
  for (const auto& [number, insertion] : std::vector<std::pair<int, char>>{
           {1, ' '}, {2, ' '}, {2, 'A'}, {2, 'B'}, {3, ' '}, {4, ' '}}) {
    atoms += AtomLine(serial, " CA", "ALA", 'A', number, insertion, serial * 3.9);
    ++serial;
  }
  atoms += "ENDMDL\n";
  for (int chosen : {1, 2}) {
    LoadRun run;
    run.model.Choice.Model = chosen;
    ASSERT_TRUE(run.LoadText(header + atoms, FormatPdb));
    EXPECT_EQ(FileLetters(run.model), "--HHH-") << "model " << chosen;
  }
}

TEST(FileStructure, MmcifConfAndSheetRange) {
  const std::string text = R"(data_TEST
loop_
_struct_conf.conf_type_id
_struct_conf.id
_struct_conf.beg_label_asym_id
_struct_conf.beg_label_seq_id
_struct_conf.beg_auth_asym_id
_struct_conf.beg_auth_seq_id
_struct_conf.pdbx_beg_PDB_ins_code
_struct_conf.end_label_asym_id
_struct_conf.end_label_seq_id
_struct_conf.end_auth_asym_id
_struct_conf.end_auth_seq_id
_struct_conf.pdbx_end_PDB_ins_code
_struct_conf.pdbx_PDB_helix_class
HELX_P HELX_P1 A 1 P 11 ? A 3 P 13 ? 1
HELX_P HELX_P2 A 5 P 15 ? A 6 P 16 ? 5
HELX_RH_PI_P HELX_P3 A 8 P 18 ? A 9 P 19 ? ?
TURN_TY1_P TURN1 A 11 P 21 ? A 12 P 22 ? ?
_struct_sheet_range.sheet_id A
_struct_sheet_range.id 1
_struct_sheet_range.beg_label_asym_id B
_struct_sheet_range.beg_label_seq_id 2
_struct_sheet_range.beg_auth_asym_id Q
_struct_sheet_range.beg_auth_seq_id 2
_struct_sheet_range.pdbx_beg_PDB_ins_code ?
_struct_sheet_range.end_label_asym_id B
_struct_sheet_range.end_label_seq_id 4
_struct_sheet_range.end_auth_asym_id Q
_struct_sheet_range.end_auth_seq_id 4
_struct_sheet_range.pdbx_end_PDB_ins_code ?
loop_
_atom_site.group_PDB
_atom_site.id
_atom_site.type_symbol
_atom_site.label_atom_id
_atom_site.label_comp_id
_atom_site.label_asym_id
_atom_site.label_seq_id
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
_atom_site.auth_seq_id
_atom_site.auth_asym_id
)";
  std::string atoms;
  int serial = 1;
  for (int n = 1; n <= 13; ++n)
    atoms += "ATOM " + std::to_string(serial++) + " C CA ALA A " + std::to_string(n) + " " +
             std::to_string(n * 3.8) + " 0 0 " + std::to_string(n + 10) + " P\n";
  for (int n = 1; n <= 5; ++n)
    atoms += "ATOM " + std::to_string(serial++) + " C CA ALA B " + std::to_string(n) + " " +
             std::to_string(n * 3.8) + " 9 0 " + std::to_string(n) + " Q\n";
  LoadRun run;
  ASSERT_TRUE(run.LoadText(text + atoms, FormatCif))
      << ::testing::PrintToString(run.messages.Texts);
  EXPECT_EQ(FileLetters(run.model),
            "HHH-GG-II-TT-"
            "-EEE-");
}

TEST(FileStructure, CorpusEntryKeepsItsRecords) {
  LoadRun run;
  ASSERT_TRUE(run.LoadFile(CorpusPath("pdb/1DRF.pdb"), FormatPdb));
  // The ranges of HELIX 1 (27-40, class 1), HELIX 3 (61-65, class 5) and
  // SHEET A 1 (88-90) of the file, each with a residue on either side.
  const std::vector<std::pair<int, char>> expected = {{26, '-'}, {27, 'H'}, {40, 'H'}, {41, '-'},
                                                      {60, 'H'}, {61, 'G'}, {65, 'G'}, {66, '-'},
                                                      {87, '-'}, {88, 'E'}, {90, 'E'}, {91, '-'}};
  std::map<int, char> letters;
  for (const Residue& r : run.model.Residues)
    if (NameText(run.model, r.Chain) == "A" && NameText(run.model, r.Name) != "HOH")
      letters.emplace(r.Number, StructureLetter(r.FileStructure));
  for (const auto& [number, letter] : expected) EXPECT_EQ(letters[number], letter) << number;
}

TEST(SecondaryAssignment, SourceFollowsTheChoice) {
  struct Case {
    const char* file;
    StructureSource wanted;
    bool computed;
  };
  const std::vector<Case> cases = {
      {"pdb/1DRF.pdb", StructureSource::Auto, false},
      {"pdb/1DRF.pdb", StructureSource::File, false},
      {"pdb/1DRF.pdb", StructureSource::Compute, true},
      {"pdb/1ubq.pdb", StructureSource::Auto, true},  // no HELIX or SHEET records
      {"pdb/1ubq.pdb", StructureSource::File, false},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.LoadFile(CorpusPath(c.file), FormatPdb));
    const SecondaryAssignment a = AssignSecondaryStructure(run.model, c.wanted);
    EXPECT_EQ(a.Computed, c.computed) << c.file << " " << int(c.wanted);
    ASSERT_EQ(a.Kinds.size(), run.model.Residues.size());
    const bool anyStructure = std::any_of(a.Kinds.begin(), a.Kinds.end(),
                                          [](Structure k) { return k != Structure::Loop; });
    EXPECT_EQ(anyStructure, c.computed || std::string(c.file) == "pdb/1DRF.pdb") << c.file;
  }
}

// --- mkdssp as the oracle ---------------------------------------------------

struct ResidueKey {
  std::string Chain;
  int Number;
  char Insertion;
  bool operator<(const ResidueKey& o) const {
    return std::tie(Chain, Number, Insertion) < std::tie(o.Chain, o.Number, o.Insertion);
  }
};

// The letters of mkdssp's classic output, by chain, number and insertion
// code (column 17; a blank is a loop). mkdssp reads a PDB file only after a
// HEADER line, so a copy of the file gets one (and a CRYST1 record) first;
// the copy ends with the first model, which is the one compared (mkdssp
// 4.2 fails on the waters of 1LCD's first model when later models follow).
std::map<ResidueKey, char> OracleLetters(const std::string& path) {
  std::map<ResidueKey, char> letters;
  TempDir dir;
  std::string text = ReadFile(path);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (const size_t end = text.find("\nENDMDL"); end != std::string::npos)
    text = text.substr(0, end + 1) + "ENDMDL\nEND\n";
  if (!text.starts_with("HEADER"))
    text = "HEADER    TEST                                    01-JAN-00   TEST\n" + text;
  if (text.find("\nCRYST1") == std::string::npos) {
    const size_t atoms = std::min(text.find("\nATOM"), text.find("\nMODEL"));
    text.insert(atoms == std::string::npos ? text.size() : atoms + 1,
                "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n");
  }
  const std::string input = dir.Path() + "/in.pdb", output = dir.Path() + "/out.dssp";
  WriteFile(input, text);
  const test_files::CommandOutput run =
      RunCommand("mkdssp --output-format dssp '" + input + "' '" + output + "'");
  EXPECT_EQ(run.Status, 0) << "mkdssp (Debian's dssp, installed by scripts/install-deps test) "
                           << "failed on " << path << ": " << run.Text;
  std::istringstream lines(ReadFile(output));
  std::string line;
  bool table = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("  #  RESIDUE")) {
      table = true;
      continue;
    }
    if (!table || line.size() < 17 || line[13] == '!') continue;
    const ResidueKey key{std::string(1, line[11]), std::stoi(line.substr(5, 5)), line[10]};
    letters[key] = line[16] == ' ' ? '-' : line[16];
  }
  return letters;
}

struct Agreement {
  size_t Compared = 0, Agreed = 0;
  std::string Differences;
};

Agreement CompareWithOracle(const std::string& path) {
  Agreement result;
  LoadRun run;
  EXPECT_TRUE(run.LoadFile(path, FormatPdb)) << path;
  const std::vector<Structure> ours = ComputeSecondaryStructure(run.model).Kinds;
  const std::map<ResidueKey, char> oracle = OracleLetters(path);
  for (size_t i = 0; i < run.model.Residues.size(); ++i) {
    const Residue& r = run.model.Residues[i];
    std::string chain(NameText(run.model, r.Chain));
    if (chain.empty()) chain = " ";
    const auto found = oracle.find({chain, r.Number, r.InsertionCode});
    if (found == oracle.end()) continue;
    ++result.Compared;
    const char letter = StructureLetter(ours[i]);
    if (letter == found->second) {
      ++result.Agreed;
    } else {
      result.Differences +=
          " " + chain + std::to_string(r.Number) + ":" + letter + "/" + found->second;
    }
  }
  EXPECT_EQ(result.Compared, oracle.size()) << path << ": residues mkdssp has that we lack";
  return result;
}

TEST(ComputedStructure, AgreesWithMkdsspOnCorpusProteins) {
  for (const char* file :
       {"pdb/1ubq.pdb", "pdb/1DRF.pdb", "pdb/1LCD.pdb", "pdb/WIN_nmr_neopetrosiamide.pdb"}) {
    const Agreement a = CompareWithOracle(CorpusPath(file));
    ASSERT_GT(a.Compared, 0u) << file;
    EXPECT_GE(double(a.Agreed), 0.98 * double(a.Compared))
        << file << ": " << a.Agreed << " of " << a.Compared
        << " residues agree (ours/mkdssp):" << a.Differences;
    std::printf("%s: %zu of %zu residues agree%s\n", file, a.Agreed, a.Compared,
                a.Differences.c_str());
  }
}

// Ideal helices of each kind and real strands, each assigned exactly as
// mkdssp assigns it (the fixtures and their sources: make_fixtures.py).
TEST(ComputedStructure, AgreesWithMkdsspOnEveryFixture) {
  const std::vector<std::pair<const char*, Structure>> fixtures = {
      {"alpha-helix.pdb", Structure::AlphaHelix}, {"helix-310.pdb", Structure::Helix310},
      {"pi-helix.pdb", Structure::PiHelix},       {"polyproline.pdb", Structure::PolyProline},
      {"hairpin.pdb", Structure::Strand},         {"parallel.pdb", Structure::Strand},
  };
  for (const auto& [file, kind] : fixtures) {
    const std::string path = kStructureData + "/" + file;
    const Agreement a = CompareWithOracle(path);
    EXPECT_EQ(a.Agreed, a.Compared) << file << " (ours/mkdssp):" << a.Differences;
    LoadRun run;
    ASSERT_TRUE(run.LoadFile(path, FormatPdb));
    const std::vector<Structure> kinds = ComputeSecondaryStructure(run.model).Kinds;
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), kind), 5)
        << file << ": " << Letters(run.model, kinds);
  }
}

// An MD frame (no header, blank chain ids, a segment id) gets the structure
// of the same coordinates in the archive's file, which mkdssp refuses to
// read this way.
TEST(ComputedStructure, WorksOnAnMdFrame) {
  LoadRun frame;
  ASSERT_TRUE(frame.LoadFile(kStructureData + "/md-frame.pdb", FormatPdb));
  const std::string ours = Letters(frame.model, ComputeSecondaryStructure(frame.model).Kinds);
  const std::map<ResidueKey, char> oracle = OracleLetters(CorpusPath("pdb/1ubq.pdb"));
  ASSERT_EQ(frame.model.Residues.size(), oracle.size());
  std::string expected;
  for (const Residue& r : frame.model.Residues)
    expected += oracle.at({"A", r.Number, r.InsertionCode});
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(AssignSecondaryStructure(frame.model, StructureSource::Auto).Computed, true);
}

// Backbones on top of each other (a file with overlapping copies) cannot
// make the pair search quadratic: their cell is left out, and a note says
// so; a helix far from them is still a helix.
TEST(ComputedStructure, OverlappingResiduesAreLeftOutInWords) {
  std::string text = ReadFile(kStructureData + "/alpha-helix.pdb");
  text = text.substr(0, text.find("END\n"));
  const char* names[] = {" N", " CA", " C", " O"};
  int serial = 1000;
  for (int residue = 0; residue < 3000; ++residue)
    for (int atom = 0; atom < 4; ++atom) {
      char line[100];
      std::snprintf(line, sizeof line, "ATOM  %5d %-4s ALA B%4d    %8.3f%8.3f%8.3f  1.00  0.00\n",
                    serial++ % 100000, names[atom], residue % 10000, 900.0 + atom * 1.2, 0.0, 0.0);
      text += line;
    }
  LoadRun run;
  ASSERT_TRUE(run.LoadText(text, FormatPdb));
  const SecondaryAssignment a = ComputeSecondaryStructure(run.model);
  EXPECT_NE(a.Note.find("3000 residues lie on top of others"), std::string::npos) << a.Note;
  EXPECT_EQ(std::string(Letters(run.model, a.Kinds), 0, 20), "-HHHHHHHHHHHHHHHHHH-");
}

}  // namespace
}  // namespace zelto
