// Structures as the archive hands them out: mmCIF twins of the corpus PDB
// files written by gemmi, gzip-compressed twins of every corpus file, the
// per-atom archive fields, and the mmCIF rules (alternate locations, models,
// covalent connections, bad input).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/memory_budget.h"
#include "base/text.h"
#include "load_test_support.h"
#include "model/perceive.h"
#include "support/programs.h"
#include "support/test_files.h"

namespace zelto {
namespace {

using test_files::RunCommand;
using test_files::TempDir;
using testing::LoadRun;

// What a load gave, independent of record addresses: per atom its element,
// position and archive fields; the bonds as sorted index pairs with flags.
struct Snapshot {
  struct AtomSeen {
    int element;
    int32_t x, y, z;
    std::string name, residue, chain;
    int32_t residueNumber;
    float bFactor, occupancy;
    auto Key() const {
      return std::tie(element, x, y, z, name, residue, chain, residueNumber, bFactor, occupancy);
    }
    bool operator==(const AtomSeen& o) const { return Key() == o.Key(); }
  };
  std::vector<AtomSeen> atoms;
  std::set<std::tuple<size_t, size_t, uint8_t>> bonds;
};

Snapshot SnapshotOf(const LoadRun& run) {
  Snapshot s;
  if (!run.model.CurrentMolecule) return s;
  std::unordered_map<const Atom*, size_t> index;
  for (const Atom& a : run.model.CurrentMolecule->AtomList) {
    index[&a] = s.atoms.size();
    s.atoms.push_back(
        {ElementOfAtom(run.types, a), a.X, a.Y, a.Z, std::string(NameText(run.model, a.AtomName)),
         std::string(NameText(run.model, a.ResidueName)), std::string(NameText(run.model, a.Chain)),
         a.ResidueNumber, a.BFactor, a.Occupancy});
  }
  for (const Bond& b : run.model.CurrentMolecule->BondList) {
    size_t first = index.at(b.First), second = index.at(b.Second);
    if (first > second) std::swap(first, second);
    s.bonds.emplace(first, second, b.Flags);
  }
  return s;
}

// The snapshot with its atoms sorted by what they are: gemmi writes the
// atoms of a residue together and renumbers them, where a PDB file may
// interleave residues.
Snapshot ByContent(const LoadRun& run) {
  const Snapshot s = SnapshotOf(run);
  std::vector<size_t> order(s.atoms.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return s.atoms[a].Key() < s.atoms[b].Key(); });
  std::vector<size_t> rank(order.size());
  Snapshot sorted;
  for (size_t i = 0; i < order.size(); ++i) {
    rank[order[i]] = i;
    sorted.atoms.push_back(s.atoms[order[i]]);
  }
  for (const auto& [a, b, flags] : s.bonds)
    sorted.bonds.emplace(std::min(rank[a], rank[b]), std::max(rank[a], rank[b]), flags);
  return sorted;
}

// The first atom that differs, for a readable failure.
std::string FirstDifference(const Snapshot& a, const Snapshot& b) {
  for (size_t i = 0; i < std::min(a.atoms.size(), b.atoms.size()); ++i) {
    if (a.atoms[i] == b.atoms[i]) continue;
    const auto& x = a.atoms[i];
    const auto& y = b.atoms[i];
    return "atom " + std::to_string(i) + ": " + x.name + " " + x.residue + " " + x.chain +
           std::to_string(x.residueNumber) + " at " + std::to_string(x.x) + "," +
           std::to_string(x.y) + "," + std::to_string(x.z) + " vs " + y.name + " " + y.residue +
           " " + y.chain + std::to_string(y.residueNumber) + " at " + std::to_string(y.x) + "," +
           std::to_string(y.y) + "," + std::to_string(y.z);
  }
  return "atom counts " + std::to_string(a.atoms.size()) + " and " + std::to_string(b.atoms.size());
}

std::string Shell(const std::string& command) {
  const test_files::CommandOutput out = RunCommand(command);
  EXPECT_EQ(out.Status, 0) << command << "\n" << out.Text;
  return out.Text;
}

// Every corpus PDB file, written as mmCIF by gemmi, loads as the same
// molecule: the same atoms with the same archive fields and the same bonds.
// gemmi writes no CONECT records, so where the PDB file's own CONECT list
// was kept the twin's bonds are those of the PDB file without it.
TEST(CifReader, GemmiTwinsOfTheCorpusPdbFilesGiveTheSameMolecule) {
  TempDir dir;
  const std::string names[] = {"00T_ideal_het", "1DRF",   "1LCD",
                               "1ubq",          "test09", "WIN_nmr_neopetrosiamide"};
  for (const std::string& name : names) {
    const std::string pdb = test_files::kCorpus + "/pdb/" + name + ".pdb";
    const std::string cif = dir / (name + ".cif");
    Shell("gemmi convert '" + pdb + "' '" + cif + "'");
    LoadRun original, twin;
    ASSERT_TRUE(original.LoadFile(pdb, FormatPdb)) << name;
    ASSERT_TRUE(twin.LoadFile(cif, FormatCif)) << name;
    const Snapshot a = ByContent(original), b = ByContent(twin);
    ASSERT_EQ(a.atoms.size(), b.atoms.size()) << name;
    EXPECT_TRUE(a.atoms == b.atoms) << name << ": " << FirstDifference(a, b);
    LoadRun withoutConect;
    const std::string stripped = dir / (name + "-without-conect.pdb");
    Shell("grep -v '^CONECT' '" + pdb + "' > '" + stripped + "'");
    ASSERT_TRUE(withoutConect.LoadFile(stripped, FormatPdb));
    const Snapshot c = ByContent(withoutConect);
    const bool pdbBondsKept = original.model.BondCount + 1 >= uint32_t(original.model.AtomCount);
    EXPECT_EQ(pdbBondsKept ? c.bonds : a.bonds, b.bonds) << name;
    EXPECT_EQ(original.model.HasHydrogen, twin.model.HasHydrogen) << name;
  }
}

// gzip changes nothing: every corpus file of every format, compressed, gives
// the molecule of the plain file, whatever the compressed file is named.
TEST(GzipInput, CompressedTwinsOfEveryCorpusFileGiveTheSameMolecule) {
  TempDir dir;
  const std::pair<std::string, int> folders[] = {
      {"pdb", FormatPdb},       {"xyz", FormatXyz},   {"alchemy", FormatAlchemy},
      {"charmm", FormatCharmm}, {"mol2", FormatMol2}, {"mdl", FormatMdl}};
  int compared = 0;
  for (const auto& [folder, code] : folders) {
    for (const auto& entry :
         std::filesystem::directory_iterator(test_files::kCorpus + "/" + folder)) {
      const std::string plain = entry.path().string();
      // Named without .gz on purpose: the magic bytes decide.
      const std::string packed = dir / (entry.path().filename().string() + ".packed");
      Shell("gzip -c '" + plain + "' > '" + packed + "'");
      LoadRun a, b;
      const bool loadedPlain = a.LoadFile(plain, code);
      EXPECT_EQ(b.LoadFile(packed, code), loadedPlain) << plain;
      const Snapshot sa = SnapshotOf(a), sb = SnapshotOf(b);
      EXPECT_TRUE(sa.atoms == sb.atoms) << plain << ": " << FirstDifference(sa, sb);
      EXPECT_EQ(sa.bonds, sb.bonds) << plain;
      EXPECT_EQ(a.messages.Texts, b.messages.Texts) << plain;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// A member after the first (bgzip, or files joined with cat) continues the
// same input; bytes after the last member that start no member are ignored.
TEST(GzipInput, MembersOneAfterAnotherAreOneInput) {
  TempDir dir;
  const std::string pdb = test_files::kCorpus + "/pdb/1ubq.pdb";
  const std::string head = dir / "head.pdb", tail = dir / "tail.pdb", joined = dir / "joined.gz";
  Shell("head -n 300 '" + pdb + "' > '" + head + "' && tail -n +301 '" + pdb + "' > '" + tail +
        "'");
  struct Case {
    std::string command;
  } cases[] = {
      {"gzip -c '" + head + "' > '" + joined + "' && gzip -c '" + tail + "' >> '" + joined + "'"},
      {"gzip -c '" + pdb + "' > '" + joined + "' && printf 'trailing bytes' >> '" + joined + "'"},
  };
  LoadRun plain;
  ASSERT_TRUE(plain.LoadFile(pdb, FormatPdb));
  for (const Case& c : cases) {
    Shell(c.command);
    LoadRun run;
    EXPECT_TRUE(run.LoadFile(joined, FormatPdb)) << c.command;
    EXPECT_TRUE(SnapshotOf(run).atoms == SnapshotOf(plain).atoms) << c.command;
  }
}

// Damaged compressed data fails the load with kCompressedDataDamaged and
// the offset where the damage was found, never a crash or a hang; the lines
// decoded before it are read.
TEST(GzipInput, DamagedDataFailsWithTheOffset) {
  TempDir dir;
  const std::string pdb = test_files::kCorpus + "/pdb/1DRF.pdb";
  const std::string good = dir / "good.gz";
  Shell("gzip -c '" + pdb + "' > '" + good + "'");
  const std::string bytes = test_files::ReadFile(good);
  struct Case {
    std::string name;
    std::string data;
    uint64_t lowest, highest;  // where the damage may be noticed
  } cases[] = {
      {"cut in the middle", bytes.substr(0, bytes.size() / 2), bytes.size() / 2 - 1,
       bytes.size() / 2},
      {"cut before the trailer", bytes.substr(0, bytes.size() - 4), bytes.size() - 12,
       bytes.size() - 4},
      {"header only", bytes.substr(0, 10), 0, 10},
      {"magic only", bytes.substr(0, 2), 0, 2},
      {"wrong checksum",
       bytes.substr(0, bytes.size() - 8) + std::string(4, '\x55') + bytes.substr(bytes.size() - 4),
       bytes.size() - 8, bytes.size()},
      {"garbage in the data",
       bytes.substr(0, 2000) + std::string(3000, '\xFF') + bytes.substr(5000), 2000, bytes.size()},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "damaged.gz";
    test_files::WriteFile(path, c.data);
    LoadRun run;
    EXPECT_FALSE(run.LoadFile(path, FormatPdb)) << c.name;
    EXPECT_EQ(run.input.LastIoError, kCompressedDataDamaged) << c.name;
    EXPECT_GE(run.input.DamagedAfter, c.lowest) << c.name;
    EXPECT_LE(run.input.DamagedAfter, c.highest) << c.name;
  }
}

// A compressed input unpacks to at most DecompressedLimit bytes (half of
// the memory the process may use): past it the load fails with
// kDecompressedPastLimit for every way of reading (as it comes on several
// threads, whole for gemmi, line by line), so a small file cannot unpack
// into more than the machine holds; at the limit it reads as before.
TEST(GzipInput, UnpackingPastTheLimitIsRefused) {
  TempDir dir;
  const std::string cif = dir / "1ubq.cif";
  Shell("gemmi convert '" + test_files::kCorpus + "/pdb/1ubq.pdb' '" + cif + "'");
  struct Case {
    std::string plain;
    int code;
  } cases[] = {{test_files::kCorpus + "/pdb/1DRF.pdb", FormatPdb},
               {cif, FormatCif},
               {test_files::kCorpus + "/xyz/1ubq.xyz", FormatXyz},
               {test_files::kCorpus + "/mol2/1ubq.mol2", FormatMol2}};
  for (const Case& c : cases) {
    const std::string packed = dir / "packed.gz";
    Shell("gzip -c '" + c.plain + "' > '" + packed + "'");
    const uint64_t size = test_files::ReadFile(c.plain).size();
    LoadRun whole;
    whole.input.DecompressedLimit = size;
    ASSERT_TRUE(whole.LoadFile(packed, c.code)) << c.plain;
    EXPECT_GT(whole.report.Atoms, 0) << c.plain;
    LoadRun past;
    past.input.DecompressedLimit = size - 1;
    EXPECT_FALSE(past.LoadFile(packed, c.code)) << c.plain;
    EXPECT_EQ(past.input.LastIoError, kDecompressedPastLimit) << c.plain;
    EXPECT_EQ(CompressedFailureText(past.input),
              "the decompressed data passes " + ByteFigure(size - 1) + ": it is not read");
  }
  // The default limit is half of what the process may use, and the message
  // says so with both figures.
  const MemoryBudget budget = UsableMemory();
  EXPECT_EQ(InputScanner{}.DecompressedLimit, budget.Bytes / 2);
  EXPECT_EQ(DecompressedPastLimitText(budget.Bytes / 2),
            "the decompressed data passes " + ByteFigure(budget.Bytes / 2) + ", half of " +
                budget.Source + " (" + ByteFigure(budget.Bytes) + ")");
}

// 200 MB of zeros in a 200 kB file: no line, no atom, read through in
// pieces of bounded size (a piece never holds more of one line than is
// kept of it) and refused as soon as it passes a lower limit.
TEST(GzipInput, ALongRunOfZerosIsReadInBoundedPieces) {
  TempDir dir;
  const std::string packed = dir / "zeros.pdb.gz";
  Shell("head -c 200000000 /dev/zero | gzip -1 > '" + packed + "'");
  for (const size_t threads : {1, 4}) {
    Model model;
    TypeTable types;
    InputScanner in;
    CollectingMessages messages;
    LoadReport report;
    size_t pieces = 0;
    ASSERT_TRUE(OpenInput(in, packed));
    EXPECT_TRUE(ReadPdb(in, model, types, messages, report, PdbReading{threads, 1 << 16, &pieces}))
        << threads;
    EXPECT_EQ(model.AtomCount, 0);
    EXPECT_EQ(in.Decompressed, 200000000u);
    EXPECT_EQ(pieces, threads > 1 ? 1u : 0u) << "one line, held in one piece";
    CloseInput(in);
  }
  LoadRun limited;
  limited.input.DecompressedLimit = 50000000;
  EXPECT_FALSE(limited.LoadFile(packed, FormatPdb));
  EXPECT_EQ(limited.input.LastIoError, kDecompressedPastLimit);
}

// The archive fields of PDB coordinate records, column by column.
TEST(PdbReader, KeepsWhatTheArchiveSaysAboutEachAtom) {
  const std::string text =
      "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67           N\n"
      "ATOM      2  CA AMET A   1      26.266  25.413   2.842  0.60 10.38           C\n"
      "HETATM    3 ZN    ZN B 101A     10.000  10.000  10.000  0.50 -3.25          ZN\n"
      "ATOM      4  O   HOH    -5      1.000   2.000   3.000\n";
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatPdb));
  struct Expected {
    std::string name, residue, chain;
    int32_t number;
    char insertion;
    float occupancy, bFactor;
  } expected[] = {
      {"N", "MET", "A", 1, ' ', 1.0f, 9.67f},
      {"CA", "MET", "A", 1, ' ', 0.6f, 10.38f},
      {"ZN", "ZN", "B", 101, 'A', 0.5f, -3.25f},
      {"O", "HOH", "", -5, ' ', 1.0f, 0.0f},  // no occupancy column: fully occupied
  };
  ASSERT_EQ(run.Atoms().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Atom& a = run.AtomAt(i);
    const Expected& e = expected[i];
    EXPECT_EQ(NameText(run.model, a.AtomName), e.name) << i;
    EXPECT_EQ(NameText(run.model, a.ResidueName), e.residue) << i;
    EXPECT_EQ(NameText(run.model, a.Chain), e.chain) << i;
    EXPECT_EQ(a.ResidueNumber, e.number) << i;
    EXPECT_EQ(a.InsertionCode, e.insertion) << i;
    EXPECT_FLOAT_EQ(a.Occupancy, e.occupancy) << i;
    EXPECT_FLOAT_EQ(a.BFactor, e.bFactor) << i;
    EXPECT_TRUE(HasArchiveData(a));
  }
  // Repeated texts are kept once.
  EXPECT_EQ(run.AtomAt(0).ResidueName, run.AtomAt(1).ResidueName);
  EXPECT_EQ(run.AtomAt(2).AtomName, run.AtomAt(2).ResidueName);
}

// A small mmCIF file in the archive's layout.
std::string CifText(const std::string& atomRows, const std::string& extra = "") {
  return "data_TEST\n"
         "loop_\n"
         "_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
         "_atom_site.label_atom_id\n_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
         "_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n"
         "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
         "_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n_atom_site.auth_comp_id\n"
         "_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n_atom_site.pdbx_PDB_model_num\n" +
         atomRows + "#\n" + extra;
}

std::string CifAtom(int id, const std::string& symbol, const std::string& name,
                    const std::string& alt, const std::string& residue, int seq, double x, double y,
                    double z, int model = 1, const std::string& chain = "A",
                    double occupancy = 1.0) {
  char line[256];
  std::snprintf(line, sizeof line,
                "ATOM %d %s %s %s %s %s %d ? %.4f %.3f %.3f %.2f 20.0 %d %s %s %s %d\n", id,
                symbol.c_str(), name.c_str(), alt.c_str(), residue.c_str(), chain.c_str(), seq, x,
                y, z, occupancy, seq, residue.c_str(), chain.c_str(), name.c_str(), model);
  return line;
}

// Alternate locations: the first location of each atom is kept, whatever
// its letter; atoms without alternatives are all kept.
TEST(CifReader, KeepsTheFirstAlternateLocationOfEachAtom) {
  const std::string rows = CifAtom(1, "C", "CA", ".", "SER", 1, 0, 0, 0) +
                           CifAtom(2, "C", "CB", "A", "SER", 1, 1.5, 0, 0) +
                           CifAtom(3, "C", "CB", "B", "SER", 1, 1.6, 0, 0) +
                           CifAtom(4, "O", "OG", "B", "SER", 1, 2.9, 0, 0) +
                           CifAtom(5, "O", "OG", "A", "SER", 1, 3.0, 0, 0) +
                           CifAtom(6, "C", "CA", "A", "SER", 2, 9, 0, 0);
  LoadRun run;
  ASSERT_TRUE(run.ReadText(CifText(rows), FormatCif));
  std::vector<uint32_t> numbers;
  for (const Atom* a : run.Atoms()) numbers.push_back(a->Number);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 4, 6}));
}

// Coordinates become model units as the PDB reader makes them: thousandths
// of an Angstrom cut after the third decimal, then truncated to 1/250 A.
TEST(CifReader, CoordinatesAreRoundedAsInPdbFiles) {
  struct Case {
    std::string text;
    int32_t units;
  } cases[] = {{"1.000", 250},    {"27.34", 6835}, {"-2.004", -501}, {"-0.0039", 0},
               {"12.3459", 3086}, {"1.5e1", 3750}, {"+3", 750}};
  for (const Case& c : cases) {
    const std::string rows = "ATOM 1 C CA . GLY A 1 ? " + c.text + " 0 0 1 0 1 GLY A CA 1\n";
    LoadRun run;
    ASSERT_TRUE(run.ReadText(CifText(rows), FormatCif)) << c.text;
    ASSERT_EQ(run.Atoms().size(), 1u) << c.text;
    EXPECT_EQ(run.AtomAt(0).X, c.units) << c.text;
  }
}

// Covalent connections become file bonds; metal coordination, hydrogen
// bonds and partners in a symmetry copy do not.
TEST(CifReader, CovalentConnectionsAreFileBonds) {
  std::string rows;
  for (int i = 1; i <= 4; ++i) rows += CifAtom(i, "S", "SG", ".", "CYS", i, 10.0 * i, 0, 0);
  const std::string conn =
      "loop_\n_struct_conn.id\n_struct_conn.conn_type_id\n_struct_conn.ptnr1_label_asym_id\n"
      "_struct_conn.ptnr1_label_seq_id\n_struct_conn.ptnr1_label_atom_id\n"
      "_struct_conn.ptnr1_auth_asym_id\n_struct_conn.ptnr1_auth_seq_id\n"
      "_struct_conn.ptnr1_symmetry\n_struct_conn.ptnr2_label_asym_id\n"
      "_struct_conn.ptnr2_label_seq_id\n_struct_conn.ptnr2_label_atom_id\n"
      "_struct_conn.ptnr2_auth_asym_id\n_struct_conn.ptnr2_auth_seq_id\n"
      "_struct_conn.ptnr2_symmetry\n"
      "disulf1 disulf A 1 SG A 1 1_555 A 2 SG A 2 1_555\n"
      "covale1 covale A 3 SG A 3 1_555 A 4 SG A 4 1_555\n"
      "metalc1 metalc A 1 SG A 1 1_555 A 4 SG A 4 1_555\n"
      "hydrog1 hydrog A 2 SG A 2 1_555 A 3 SG A 3 1_555\n"
      "disulf2 disulf A 1 SG A 1 1_555 A 3 SG A 3 2_555\n"
      "covale2 covale A 1 SG A 1 1_555 A 9 SG A 9 1_555\n";
  LoadRun run;
  ASSERT_TRUE(run.ReadText(CifText(rows, conn), FormatCif));
  std::set<std::pair<uint32_t, uint32_t>> bonds;
  for (const Bond& b : run.model.CurrentMolecule->BondList)
    bonds.emplace(std::min(b.First->Number, b.Second->Number),
                  std::max(b.First->Number, b.Second->Number));
  EXPECT_EQ(bonds, (std::set<std::pair<uint32_t, uint32_t>>{{1, 2}, {3, 4}}));
}

// Files that cannot give atoms fail with a message; none crashes.
// The atom table is split by the CIF token rules whatever its layout:
// quoted values (a quote inside a name, blanks inside quotes), comment
// lines, text fields, values that wrap or share lines, a table that ends
// inside a line or is followed by more tables, upper-case keywords. Each
// gives the atoms of the plain table; a table whose values do not fill its
// rows fails with a message.
TEST(CifReader, TheAtomTableIsSplitByTheTokenRules) {
  const std::string plain = CifAtom(1, "O", "O5'", ".", "DG", 1, 1.5, 2.25, -3) +
                            CifAtom(2, "C", "C1'", ".", "DG", 1, 4.125, 0, 0) +
                            CifAtom(3, "N", "N9", ".", "DG", 2, -7, 8, 9.5);
  LoadRun expected;
  ASSERT_TRUE(expected.ReadText(CifText(plain), FormatCif));
  ASSERT_EQ(expected.Atoms().size(), 3u);
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string after =
      "loop_\n_struct_conn.id\n_struct_conn.conn_type_id\nc1 hydrog\n_cell.length_a 10\n";
  struct Case {
    std::string name, text;
  } cases[] = {
      {"quoted names",
       replaced(replaced(CifText(plain), " O5' ", " \"O5'\" "), " C1' ", " 'C1'' ")},
      {"a comment line and a comment after a value",
       replaced(CifText(plain), "ATOM 2", "# the sugar\nATOM 2") + "# end\n"},
      {"one row over three lines", replaced(CifText(plain), " 4.1250 ", "\n 4.1250\n ")},
      {"a text field as a value", replaced(CifText(plain), " DG 2 ", "\n;DG\n;\n 2 ")},
      {"tables after it", CifText(plain, after)},
      {"a table that ends inside a line",
       replaced(CifText(plain) + after, "1\n#\nloop_", "1 loop_")},
      {"keywords in upper case", replaced(CifText(plain), "loop_", "LOOP_")},
      {"line ends CR LF", replaced(CifText(plain), "\n", "\r\n")},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.ReadText(c.text, FormatCif)) << c.name << ": " << run.messages.Texts.front();
    ASSERT_EQ(run.Atoms().size(), 3u) << c.name;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(run.AtomAt(i).X, expected.AtomAt(i).X) << c.name;
      EXPECT_EQ(run.AtomAt(i).Z, expected.AtomAt(i).Z) << c.name;
      EXPECT_EQ(run.ElementOf(i), expected.ElementOf(i)) << c.name;
      EXPECT_EQ(NameText(run.model, run.AtomAt(i).AtomName),
                NameText(expected.model, expected.AtomAt(i).AtomName))
          << c.name;
      EXPECT_EQ(NameText(run.model, run.AtomAt(i).ResidueName),
                NameText(expected.model, expected.AtomAt(i).ResidueName))
          << c.name;
    }
  }
  EXPECT_EQ(NameText(expected.model, expected.AtomAt(0).AtomName), "O5'");
  // One value short of the last row.
  const std::string shortRow = replaced(CifText(plain), " 9.500 1.00 20.0 2 DG A N9 1", " 9.500");
  LoadRun run;
  EXPECT_FALSE(run.ReadText(shortRow, FormatCif));
  EXPECT_FALSE(run.messages.Texts.empty());
}

TEST(CifReader, BadInputFailsWithAMessage) {
  const std::string rows = CifAtom(1, "C", "CA", ".", "GLY", 1, 0, 0, 0);
  struct Case {
    std::string name, text;
    bool ok;
  } cases[] = {
      {"empty", "", false},
      {"no data block", "loop_\n_a.b\n1\n", false},
      {"not CIF at all", std::string(5000, '\x01'), false},
      {"no atom table", "data_X\n_cell.length_a 10\n", false},
      {"cut inside a quoted value", "data_X\n_atom_site.id 'unterminated\n", false},
      {"truncated table", CifText(rows).substr(0, CifText(rows).size() - 20), false},
      {"a 3 MB value", "data_X\n_a.b " + std::string(3 << 20, 'x') + "\n", false},
      {"table without rows", CifText(""), true},
  };
  for (const Case& c : cases) {
    LoadRun run;
    EXPECT_EQ(run.LoadText(c.text, FormatCif), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(run.messages.Texts.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

// A V3000 twin of a V2000 SD file, written here: the same coordinate texts
// and the same atom and bond order, every record.
std::string V3000Twin(const std::string& v2000) {
  std::istringstream lines(v2000);
  std::string line, out;
  auto next = [&] { return static_cast<bool>(std::getline(lines, line)); };
  while (next()) {
    out += line + "\n";  // title
    for (int i = 0; i < 2 && next(); ++i) out += line + "\n";
    if (!next()) break;
    const int atoms = std::stoi(line.substr(0, 3)), bonds = std::stoi(line.substr(3, 3));
    out += "  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n";
    out += "M  V30 COUNTS " + std::to_string(atoms) + " " + std::to_string(bonds) + " 0 0 0\n";
    out += "M  V30 BEGIN ATOM\n";
    for (int i = 1; i <= atoms && next(); ++i) {
      out += "M  V30 " + std::to_string(i) + " " + std::string(Trim(line.substr(31, 3), " ")) +
             " " + std::string(Trim(line.substr(0, 10), " ")) + " " +
             std::string(Trim(line.substr(10, 10), " ")) + " -\nM  V30 " +
             std::string(Trim(line.substr(20, 10), " ")) + " 0\n";
    }
    out += "M  V30 END ATOM\nM  V30 BEGIN BOND\n";
    for (int i = 1; i <= bonds && next(); ++i) {
      out += "M  V30 " + std::to_string(i) + " " + std::string(Trim(line.substr(6, 3), " ")) + " " +
             std::string(Trim(line.substr(0, 3), " ")) + " " +
             std::string(Trim(line.substr(3, 3), " ")) + "\n";
    }
    out += "M  V30 END BOND\nM  V30 END CTAB\n";
    while (next() && line.rfind("$$$$", 0) != 0) {
      if (line.rfind("M  ", 0) != 0) out += line + "\n";  // data items
    }
    out += "M  END\n$$$$\n";
  }
  return out;
}

// Every record of every MDL corpus file gives the same molecule from its
// V3000 twin.
TEST(MdlV3000, TwinsOfEveryCorpusRecordGiveTheSameMolecule) {
  TempDir dir;
  for (const auto& entry : std::filesystem::directory_iterator(test_files::kCorpus + "/mdl")) {
    const std::string source = entry.path().string();
    const std::string text = test_files::ReadFile(source);
    if (text.find("V3000") != std::string::npos) continue;
    const std::string twin = dir / "twin.sdf";
    test_files::WriteFile(twin, V3000Twin(text));
    LoadRun first;
    ASSERT_TRUE(first.LoadFile(source, FormatMdl)) << source;
    ASSERT_GE(first.model.Parts.Records, 1) << source;
    for (int record = 1; record <= first.model.Parts.Records; ++record) {
      LoadRun a, b;
      a.model.Choice.Record = b.model.Choice.Record = record;
      ASSERT_TRUE(a.LoadFile(source, FormatMdl)) << source << " record " << record;
      ASSERT_TRUE(b.LoadFile(twin, FormatMdl)) << source << " record " << record;
      const Snapshot sa = SnapshotOf(a), sb = SnapshotOf(b);
      EXPECT_FALSE(sa.atoms.empty()) << source;
      EXPECT_TRUE(sa.atoms == sb.atoms)
          << source << " record " << record << ": " << FirstDifference(sa, sb);
      EXPECT_EQ(sa.bonds, sb.bonds) << source << " record " << record;
      EXPECT_EQ(a.model.Parts.Records, b.model.Parts.Records) << source;
    }
  }
}

// Open Babel's V3000 output (-x3) of each corpus file gives the atoms and
// bonds of its V2000 output. Open Babel writes V3000 coordinates with six
// significant digits and lists the bonds in another order, which may pick
// another bond for the rescaling of drawings: so the shapes are compared
// (positions from the first atom, in units of the first two atoms'
// distance, to 1.5 %: drawings of 1 A bonds are held in steps of 1/250 A)
// and the bonds as pairs.
TEST(MdlV3000, OpenBabelTwinsGiveTheSameAtomsAndBonds) {
  TempDir dir;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test_files::kCorpus + "/mdl")) {
    const std::string source = entry.path().string();
    const std::string v2000 = dir / "twin2.sdf", v3000 = dir / "twin3.sdf";
    Shell("obabel -imdl '" + source + "' -osdf -O '" + v2000 + "' 2>/dev/null");
    Shell("obabel -imdl '" + source + "' -osdf -x3 -O '" + v3000 + "' 2>/dev/null");
    ASSERT_NE(test_files::ReadFile(v3000).find("M  V30 BEGIN ATOM"), std::string::npos) << source;
    LoadRun a, b;
    ASSERT_TRUE(a.ReadText(test_files::ReadFile(v2000), FormatMdl)) << source;
    ASSERT_TRUE(b.ReadText(test_files::ReadFile(v3000), FormatMdl)) << source;
    EXPECT_EQ(a.model.Parts.Records, b.model.Parts.Records) << source;
    const Snapshot sa = SnapshotOf(a), sb = SnapshotOf(b);
    ASSERT_EQ(sa.atoms.size(), sb.atoms.size()) << source;
    ASSERT_GE(sa.atoms.size(), 2u) << source;
    auto shape = [](const Snapshot& s, size_t i, int axis) {
      const auto& o = s.atoms[0];
      const auto& u = s.atoms[1];
      const double unit = std::hypot(u.x - o.x, u.y - o.y, u.z - o.z);
      const auto& p = s.atoms[i];
      return (axis == 0 ? p.x - o.x : axis == 1 ? p.y - o.y : p.z - o.z) / unit;
    };
    for (size_t i = 0; i < sa.atoms.size(); ++i) {
      EXPECT_EQ(sa.atoms[i].element, sb.atoms[i].element) << source << " atom " << i;
      for (int axis = 0; axis < 3; ++axis) {
        const double expected = shape(sa, i, axis);
        EXPECT_NEAR(expected, shape(sb, i, axis), 0.015 * (1 + std::abs(expected)))
            << source << " atom " << i;
      }
    }
    std::set<std::tuple<size_t, size_t, uint8_t>> pairsA(sa.bonds), pairsB(sb.bonds);
    EXPECT_EQ(pairsA, pairsB) << source;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// The corpus's own V3000 file is the V2000 progesterone record.
TEST(MdlV3000, TheCorpusV3000FileIsItsV2000Twin) {
  LoadRun v2000, v3000;
  ASSERT_TRUE(v2000.LoadFile(test_files::kCorpus + "/mdl/progesterone.sdf", FormatMdl));
  ASSERT_TRUE(v3000.LoadFile(test_files::kCorpus + "/mdl/progesterone_v3000.mol", FormatMdl));
  const Snapshot a = SnapshotOf(v2000), b = SnapshotOf(v3000);
  EXPECT_TRUE(a.atoms == b.atoms) << FirstDifference(a, b);
  EXPECT_EQ(a.bonds, b.bonds);
}

// V3000 lines: continuation lines are joined, blocks other than atoms and
// bonds are passed over, atom indices need not run from 1.
TEST(MdlV3000, ContinuationsBlocksAndIndices) {
  const std::string text =
      "title\n prog\n\n  0  0  0     0  0            999 V3000\n"
      "M  V30 BEGIN CTAB\n"
      "M  V30 COUNTS 3 2 0 0 0\n"
      "M  V30 BEGIN ATOM\n"
      "M  V30 10 C 1.5 -\n"
      "M  V30 2.25 0 0\n"
      "M  V30 20 O 0 0 0 0 CHG=-1\n"
      "M  V30 30 N -1.23456 0.0001 9 0\n"
      "M  V30 END ATOM\n"
      "M  V30 BEGIN BOND\n"
      "M  V30 1 2 10 20\n"
      "M  V30 2 3 20 -\n"
      "M  V30 30\n"
      "M  V30 END BOND\n"
      "M  V30 BEGIN SGROUP\n"
      "M  V30 1 SUP 0 ATOMS=(1 10) LABEL=X\n"
      "M  V30 END SGROUP\n"
      "M  V30 END CTAB\n"
      "M  END\n";
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatMdl));
  ASSERT_EQ(run.Atoms().size(), 3u);
  EXPECT_EQ(run.ElementOf(0), 6);
  EXPECT_EQ(run.ElementOf(1), 8);
  EXPECT_EQ(run.ElementOf(2), 7);
  EXPECT_EQ(run.AtomAt(0).X, 375);
  EXPECT_EQ(run.AtomAt(0).Y, 562);   // 2.25 A = 562.5 units, cut
  EXPECT_EQ(run.AtomAt(2).X, -308);  // four decimals kept, then cut
  EXPECT_EQ(run.AtomAt(2).Y, 0);
  std::vector<std::tuple<uint32_t, uint32_t, uint8_t>> bonds;
  for (const Bond& b : run.model.CurrentMolecule->BondList)
    bonds.emplace_back(b.First->Number, b.Second->Number, b.Flags);
  EXPECT_EQ(bonds, (std::vector<std::tuple<uint32_t, uint32_t, uint8_t>>{{20, 30, OrderTriple},
                                                                         {10, 20, OrderDouble}}));
}

// The records of an SD file: the chosen one is read, all are counted; a
// record past the last reads nothing.
TEST(MdlReader, ChoosesARecordAndCountsThem) {
  const std::string record1 =
      "one\n\n\n  1  0  0  0  0  0            999 V2000\n"
      "    1.0000    0.0000    0.0000 C   0  0\nM  END\n$$$$\n";
  const std::string record2 =
      "two\n\n\n  2  1  0  0  0  0            999 V2000\n"
      "    2.0000    0.0000    0.0000 N   0  0\n    3.0000    0.0000    0.0000 O   0  0\n"
      "  1  2  1  0\nM  END\n> <data>\n$$$$ not an end\n\n$$$$\n";
  const std::string record3 =
      "three\n\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
      "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 S 4 0 0 0\nM  V30 END ATOM\n"
      "M  V30 END CTAB\nM  END\n";  // the last record without its $$$$
  const std::string text = record1 + record2 + record3;
  struct Case {
    int record;
    bool ok;
    std::vector<int> elements;
  } cases[] = {{1, true, {6}}, {2, true, {7, 8}}, {3, true, {16}}, {4, false, {}}};
  for (const Case& c : cases) {
    LoadRun run;
    run.model.Choice.Record = c.record;
    EXPECT_EQ(run.ReadText(text, FormatMdl), c.ok) << c.record;
    std::vector<int> elements;
    for (size_t i = 0; i < run.Atoms().size(); ++i) elements.push_back(run.ElementOf(i));
    EXPECT_EQ(elements, c.elements) << c.record;
    EXPECT_EQ(run.model.Parts.Records, 3) << c.record;
  }
}

// The expanded CHARMm layout of each corpus CHARMm file, written here, and
// the expanded files of the corpus's converter give the molecule of the
// classic layout.
TEST(CharmmReader, ExpandedTwinsGiveTheSameMolecule) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> twins;  // classic, expanded
  for (const auto& entry : std::filesystem::directory_iterator(test_files::kCorpus + "/charmm")) {
    const std::string classic = entry.path().string();
    std::istringstream lines(test_files::ReadFile(classic));
    std::string line, out;
    bool counted = false;
    while (std::getline(lines, line)) {
      if (!counted && line.starts_with("*")) {
        out += line + "\n";
      } else if (!counted) {
        counted = true;
        char field[64];
        std::snprintf(field, sizeof field, "%10d  EXT\n", std::stoi(line));
        out += field;
      } else if (line.size() >= 50) {
        // %5d%5d %-4s %-4s%10.5f%10.5f%10.5f %-4s %-4s%10.5f
        char wide[256];
        std::snprintf(
            wide, sizeof wide, "%10d%10d  %-8s  %-8s%20.10f%20.10f%20.10f  %-8s  %-8s%20.10f\n",
            std::stoi(line.substr(0, 5)), std::stoi(line.substr(5, 5)),
            std::string(Trim(line.substr(11, 4), " ")).c_str(),
            std::string(Trim(line.substr(16, 4), " ")).c_str(), std::stod(line.substr(20, 10)),
            std::stod(line.substr(30, 10)), std::stod(line.substr(40, 10)),
            std::string(Trim(line.substr(51, 4), " ")).c_str(),
            std::string(Trim(line.substr(56, std::min<size_t>(4, line.size() - 56)), " ")).c_str(),
            line.size() > 60 ? std::stod(line.substr(60)) : 0.0);
        out += wide;
      }
    }
    const std::string expanded = dir / ("ext-" + entry.path().filename().string());
    test_files::WriteFile(expanded, out);
    twins.emplace_back(classic, expanded);
  }
  for (const std::string name : {"1ubq", "1DRF"}) {
    const std::string pdb = test_files::kCorpus + "/pdb/" + name + ".pdb";
    const std::string tool = test_files::kCorpus + "/tools/pdb2crd.py";
    const std::string classic = dir / (name + ".crd"), expanded = dir / (name + "-ext.crd");
    Shell("python3 '" + tool + "' '" + pdb + "' '" + classic + "'");
    Shell("python3 '" + tool + "' --ext '" + pdb + "' '" + expanded + "'");
    twins.emplace_back(classic, expanded);
  }
  for (const auto& [classic, expanded] : twins) {
    LoadRun a, b;
    ASSERT_TRUE(a.LoadFile(classic, FormatCharmm)) << classic;
    ASSERT_TRUE(b.LoadFile(expanded, FormatCharmm)) << expanded;
    const Snapshot sa = SnapshotOf(a), sb = SnapshotOf(b);
    EXPECT_FALSE(sa.atoms.empty()) << classic;
    EXPECT_TRUE(sa.atoms == sb.atoms) << classic << ": " << FirstDifference(sa, sb);
    EXPECT_EQ(sa.bonds, sb.bonds) << classic;
    for (size_t i = 0; i < a.Atoms().size(); ++i)
      EXPECT_EQ(a.TypeOf(i), b.TypeOf(i)) << classic << " atom " << i;
  }
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

std::string PdbAtom(int serial, const std::string& element, double x) {
  char line[96];
  std::snprintf(line, sizeof line, "ATOM  %5d  %-3s ALA A   1    %8.3f%8.3f%8.3f  1.00  0.00\n",
                serial, element.c_str(), x, 0.0, 0.0);
  return line;
}

// The models of a PDB or mmCIF file: the chosen one is read (with the
// connections within it), all are counted, one past the last fails with a
// message. A file without MODEL records is one model.
TEST(Models, TheChosenModelIsReadAndTheModelsCounted) {
  const std::string pdb = "MODEL        1\n" + PdbAtom(1, "C", 0) + PdbAtom(2, "C", 1.5) +
                          "CONECT    1    2\nENDMDL\nMODEL        2\n" + PdbAtom(1, "N", 0) +
                          "ENDMDL\nMODEL        3\n" + PdbAtom(1, "O", 0) + PdbAtom(2, "S", 1.5) +
                          PdbAtom(3, "P", 3) + "ENDMDL\nEND\n";
  const std::string cif = CifText(CifAtom(1, "C", "C", ".", "ALA", 1, 0, 0, 0, 7) +
                                  CifAtom(2, "C", "C2", ".", "ALA", 1, 1.5, 0, 0, 7) +
                                  CifAtom(1, "N", "N", ".", "ALA", 1, 0, 0, 0, 8) +
                                  CifAtom(1, "O", "O", ".", "ALA", 1, 0, 0, 0, 9) +
                                  CifAtom(2, "S", "S", ".", "ALA", 1, 1.5, 0, 0, 9) +
                                  CifAtom(3, "P", "P", ".", "ALA", 1, 3, 0, 0, 9));
  struct Case {
    std::string text;
    int code, model;
    bool ok;
    std::vector<int> elements;
    int models;
  } cases[] = {
      {pdb, FormatPdb, 1, true, {6, 6}, 3},
      {pdb, FormatPdb, 2, true, {7}, 3},
      {pdb, FormatPdb, 3, true, {8, 16, 15}, 3},
      {pdb, FormatPdb, 4, false, {}, 3},
      {PdbAtom(1, "C", 0) + "END\n", FormatPdb, 1, true, {6}, 1},
      {PdbAtom(1, "C", 0) + "END\n", FormatPdb, 2, false, {}, 1},
      {cif, FormatCif, 1, true, {6, 6}, 3},
      {cif, FormatCif, 2, true, {7}, 3},
      {cif, FormatCif, 3, true, {8, 16, 15}, 3},
      {cif, FormatCif, 4, false, {}, 3},
  };
  for (const Case& c : cases) {
    LoadRun run;
    run.model.Choice.Model = c.model;
    EXPECT_EQ(run.ReadText(c.text, c.code), c.ok) << c.code << " model " << c.model;
    std::vector<int> elements;
    for (size_t i = 0; i < run.Atoms().size(); ++i) elements.push_back(run.ElementOf(i));
    EXPECT_EQ(elements, c.elements) << c.code << " model " << c.model;
    EXPECT_EQ(run.model.Parts.Models, c.models) << c.code << " model " << c.model;
    if (!c.ok) {
      ASSERT_EQ(run.messages.Texts.size(), 1u);
      EXPECT_EQ(run.messages.Texts[0], "there is no model " + std::to_string(c.model) +
                                           ": the file holds " + std::to_string(c.models) +
                                           (c.models == 1 ? " model" : " models"));
    }
  }
  // The connections of the first model are its own.
  LoadRun first;
  ASSERT_TRUE(first.ReadText(pdb, FormatPdb));
  EXPECT_EQ(first.model.BondCount, 1u);
}

// The NMR corpus file: every model has the atoms of the first, moved.
TEST(Models, EveryModelOfTheNmrCorpusFile) {
  const std::string path = test_files::kCorpus + "/pdb/WIN_nmr_neopetrosiamide.pdb";
  LoadRun first;
  ASSERT_TRUE(first.LoadFile(path, FormatPdb));
  ASSERT_GT(first.model.Parts.Models, 1);
  for (int m = 2; m <= first.model.Parts.Models; ++m) {
    LoadRun run;
    run.model.Choice.Model = m;
    ASSERT_TRUE(run.LoadFile(path, FormatPdb)) << m;
    const Snapshot a = SnapshotOf(first), b = SnapshotOf(run);
    ASSERT_EQ(a.atoms.size(), b.atoms.size()) << m;
    bool moved = false;
    for (size_t i = 0; i < a.atoms.size(); ++i) {
      EXPECT_EQ(a.atoms[i].name, b.atoms[i].name) << m;
      moved = moved || a.atoms[i].x != b.atoms[i].x;
    }
    EXPECT_TRUE(moved) << m;
  }
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

std::string AssemblyTables() {
  std::string text =
      "loop_\n_pdbx_struct_assembly.id\n_pdbx_struct_assembly.details\n"
      "_pdbx_struct_assembly.method_details\n_pdbx_struct_assembly.oligomeric_details\n"
      "_pdbx_struct_assembly.oligomeric_count\n"
      "1 author_defined_assembly ? trimeric 3\n2 software_defined_assembly PISA monomeric 1\n"
      "loop_\n_pdbx_struct_assembly_gen.assembly_id\n_pdbx_struct_assembly_gen.oper_expression\n"
      "_pdbx_struct_assembly_gen.asym_id_list\n1 (1-3) A\n2 1 B\n"
      "loop_\n_pdbx_struct_oper_list.id\n_pdbx_struct_oper_list.type\n";
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j)
      text +=
          "_pdbx_struct_oper_list.matrix[" + std::to_string(i) + "][" + std::to_string(j) + "]\n";
    text += "_pdbx_struct_oper_list.vector[" + std::to_string(i) + "]\n";
  }
  // identity; a shift of 3 A along x; a quarter turn about z
  text += "1 'identity operation' 1 0 0 0 0 1 0 0 0 0 1 0\n";
  text += "2 'translation' 1 0 0 3.0 0 1 0 0 0 0 1 0\n";
  text += "3 'point symmetry operation' 0 -1 0 0 1 0 0 0 0 0 1 0\n";
  return text;
}

// An assembly: the operators of each generator applied to its subchains,
// each copy its own set of atoms, bonds perceived within a copy only (the
// shifted copy's first atom is 1.5 A from the first copy's last).
TEST(Assembly, CopiesOfTheChosenSubchainsBondedWithinEachCopy) {
  const std::string rows = CifAtom(1, "C", "C1", ".", "LIG", 1, 1.0, 0, 0, 1, "A") +
                           CifAtom(2, "C", "C2", ".", "LIG", 1, 2.5, 0, 0, 1, "A") +
                           CifAtom(3, "O", "O", ".", "HOH", 2, 20, 20, 20, 1, "B");
  const std::string text = CifText(rows, AssemblyTables());
  struct Case {
    std::string assembly;
    bool ok;
    std::vector<std::tuple<int32_t, int32_t, uint16_t>> atoms;  // x, y, copy
    std::set<std::pair<int32_t, int32_t>> bondedX;              // x of both ends
    std::string message;
  } cases[] = {
      {"1",
       true,
       {{250, 0, 1}, {625, 0, 1}, {1000, 0, 2}, {1375, 0, 2}, {0, 250, 3}, {0, 625, 3}},
       {{250, 625}, {1000, 1375}, {0, 0}},
       ""},
      {"2", true, {{5000, 5000, 1}}, {}, ""},
      {"9", false, {}, {}, "there is no assembly 9: the file defines 1, 2"},
  };
  for (const Case& c : cases) {
    LoadRun run;
    run.model.Choice.Assembly = c.assembly;
    ASSERT_EQ(run.ReadText(text, FormatCif), c.ok) << c.assembly;
    if (!c.ok) {
      EXPECT_EQ(run.messages.Texts, std::vector<std::string>{c.message});
      continue;
    }
    std::vector<std::tuple<int32_t, int32_t, uint16_t>> atoms;
    for (const Atom* a : run.Atoms()) atoms.emplace_back(a->X, a->Y, a->Copy);
    EXPECT_EQ(atoms, c.atoms) << c.assembly;
    // Each copy's atoms are new atoms: their places, not the unit's.
    for (size_t i = 0; i < atoms.size(); ++i) EXPECT_EQ(run.AtomAt(i).Index, i) << c.assembly;
    EXPECT_EQ(run.model.AtomCount, int32_t(c.atoms.size()));
    PerceiveBonds(run.model, run.types, run.messages);
    std::set<std::pair<int32_t, int32_t>> bonded;
    for (const Bond& b : run.model.CurrentMolecule->BondList) {
      EXPECT_EQ(b.First->Copy, b.Second->Copy);
      bonded.emplace(std::min(b.First->X, b.Second->X), std::max(b.First->X, b.Second->X));
    }
    EXPECT_EQ(bonded, c.bondedX) << c.assembly;
  }
  // Without an assembly the file's own atoms are read, as one copy.
  LoadRun unit;
  ASSERT_TRUE(unit.ReadText(text, FormatCif));
  EXPECT_EQ(unit.Atoms().size(), 3u);
  for (const Atom* a : unit.Atoms()) EXPECT_EQ(a->Copy, 0);
}

// An assembly whose operators would make more atoms than can be held is
// refused before a copy is made, naming the count; an operator expression
// that gemmi's parser would read past an int (or expand into billions of
// names) is refused before it reaches gemmi.
TEST(Assembly, OneTooLargeToHoldIsRefusedBeforeItIsBuilt) {
  // 60 operators (shifts along x), and 66,000 atoms in subchain A.
  std::string operators = "loop_\n_pdbx_struct_oper_list.id\n_pdbx_struct_oper_list.type\n";
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j)
      operators +=
          "_pdbx_struct_oper_list.matrix[" + std::to_string(i) + "][" + std::to_string(j) + "]\n";
    operators += "_pdbx_struct_oper_list.vector[" + std::to_string(i) + "]\n";
  }
  for (int i = 1; i <= 60; ++i)
    operators +=
        std::to_string(i) + " translation 1 0 0 " + std::to_string(i) + " 0 1 0 0 0 0 1 0\n";
  std::string rows;
  for (int i = 1; i <= 66000; ++i)
    rows += CifAtom(i, "C", "C", ".", "LIG", 1 + i / 100, 0.01 * (i % 1000), 0.01 * (i / 1000), 0,
                    1, "A");
  const auto tables = [&](const std::vector<std::string>& expressions) {
    std::string text =
        "loop_\n_pdbx_struct_assembly.id\n_pdbx_struct_assembly.details\n"
        "_pdbx_struct_assembly.method_details\n_pdbx_struct_assembly.oligomeric_details\n"
        "_pdbx_struct_assembly.oligomeric_count\n1 author_defined_assembly ? ? ?\n"
        "loop_\n_pdbx_struct_assembly_gen.assembly_id\n_pdbx_struct_assembly_gen.oper_expression\n"
        "_pdbx_struct_assembly_gen.asym_id_list\n";
    for (const std::string& e : expressions) text += "1 " + e + " A\n";
    return text + operators;
  };
  // 1,092 generators of 60 copies: 65,520 copies of 66,000 atoms.
  const std::vector<std::string> many(1092, "(1-60)");
  struct Case {
    std::string what;
    std::vector<std::string> expressions;
    std::string message;
  } cases[] = {
      {"atoms past 32 bits", many,
       "mmCIF: assembly \"1\" would make 4,324,320,000 atoms in 65,520 copies, more than"},
      {"more copies than are numbered", std::vector<std::string>(1093, "(1-60)"),
       "mmCIF: assembly \"1\" would make 4,328,280,000 atoms in 65,580 copies, more copies than "
       "can be held (65,535)"},
      {"a range past an int",
       {"'(1-4294967296)'"},
       "mmCIF: the operator expression \"(1-4294967296)\" of assembly \"1\" holds a number past "
       "2147483647"},
      {"a range up to the int limit",
       {"'(1-2147483647)'"},
       "mmCIF: the operator expression \"(1-2147483647)\" of assembly \"1\" names 2,147,483,647 "
       "operators, more copies than can be held (65,535)"},
  };
  for (const Case& c : cases) {
    LoadRun run;
    run.model.Choice.Assembly = "1";
    EXPECT_FALSE(run.ReadText(CifText(rows, tables(c.expressions)), FormatCif)) << c.what;
    ASSERT_EQ(run.messages.Texts.size(), 1u) << c.what;
    EXPECT_EQ(run.messages.Texts[0].substr(0, c.message.size()), c.message) << c.what;
    EXPECT_LE(run.model.AtomCount, 66000) << c.what << ": no copy was made";
  }
  // Two generators of the same operators make their copies as before.
  LoadRun fits;
  fits.model.Choice.Assembly = "1";
  ASSERT_TRUE(fits.ReadText(CifText(rows, tables({"(1-2)", "3"})), FormatCif));
  EXPECT_EQ(fits.model.AtomCount, 3 * 66000);
}

// A file without assembly tables says so.
TEST(Assembly, AFileWithoutAssembliesSaysSo) {
  LoadRun run;
  run.model.Choice.Assembly = "1";
  EXPECT_FALSE(run.ReadText(CifText(CifAtom(1, "C", "C", ".", "ALA", 1, 0, 0, 0)), FormatCif));
  EXPECT_EQ(run.messages.Texts,
            std::vector<std::string>{"there is no assembly 1: the file defines none"});
}

}  // namespace
}  // namespace zelto
