// The load sequence end to end: the corpus in all six formats, line-end
// variants, the element columns of real PDB files, and bad input.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "load_test_support.h"
#include "support/programs.h"

namespace zelto {
namespace {

using testing::CorpusPath;
using testing::LoadRun;
using testing::ReadFile;
using testing::TempFile;

// What every load must leave, whatever the input: counters that match the
// lists, bonds between atoms of the list, a box around every atom.
void ExpectConsistentModel(const LoadRun& run, const std::string& what) {
  const Model& m = run.model;
  if (!m.CurrentMolecule) {
    EXPECT_EQ(m.AtomCount, 0) << what;
    EXPECT_EQ(m.BondCount, 0u) << what;
    return;
  }
  const auto& atoms = m.CurrentMolecule->AtomList;
  EXPECT_FALSE(atoms.empty()) << what << ": a molecule without atoms";
  EXPECT_EQ(static_cast<size_t>(m.AtomCount), atoms.size()) << what;
  EXPECT_EQ(m.BondCount, m.CurrentMolecule->BondList.size()) << what;
  std::set<const Atom*> known;
  uint32_t place = 0;
  for (const Atom& a : atoms) {
    known.insert(&a);
    // Scenes name an atom by its place in the list.
    EXPECT_EQ(a.Index, place++) << what;
    EXPECT_TRUE(a.X >= m.ModelBox.MinX && a.X <= m.ModelBox.MaxX) << what;
    EXPECT_TRUE(a.Y >= m.ModelBox.MinY && a.Y <= m.ModelBox.MaxY) << what;
    EXPECT_TRUE(a.Z >= m.ModelBox.MinZ && a.Z <= m.ModelBox.MaxZ) << what;
    EXPECT_LT(a.TypeIndex, run.types.TypeCount) << what;
  }
  for (const Bond& b : m.CurrentMolecule->BondList) {
    EXPECT_TRUE(known.count(b.First) && known.count(b.Second)) << what;
  }
}

TEST(LoadMolecule, KeepsFileBondsOnlyWhenThereAreEnough) {
  const std::string atoms =
      "    0.0000    0.0000    0.0000 C   0\n"
      "    1.5000    0.0000    0.0000 O   0\n"
      "    3.0000    0.0000    0.0000 N   0\n";
  // A beep stands for a perception run. Three atoms with two bonds keep them, while three atoms
  // with one bond lose it and get two single bonds from their distances. The expected flags are in
  // list order, newest first: the file gives double then triple, the list triple then double. The
  // one-atom case takes 36 characters of the first atom line, which leaves out its line end.
  struct Case {
    std::string bonds;
    int beeps;
    std::vector<uint8_t> flags;
  } cases[] = {
      {"  3  2\n" + atoms + "  1  2  2\n  2  3  3\n", 0, {OrderTriple, OrderDouble}},
      {"  1  0\n" + atoms.substr(0, 36), 0, {}},  // one atom: nothing to perceive
      {"  3  1\n" + atoms + "  1  3  2\n", 1, {OrderSingle, OrderSingle}},  // perceived instead
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.LoadText("t\n\n\n" + c.bonds, FormatMdl)) << c.bonds;
    EXPECT_EQ(run.messages.Beeps, c.beeps) << c.bonds;
    std::vector<uint8_t> flags;
    for (const Bond& b : run.model.CurrentMolecule->BondList) flags.push_back(b.Flags);
    EXPECT_EQ(flags, c.flags) << c.bonds;
  }
}

TEST(LoadMolecule, CentresTheMoleculeForTheView) {
  LoadRun run;
  // The turn and the change flags start at non-zero values, so the zeros expected after the load
  // show that it resets the view and does not merely leave it untouched.
  run.view.VerticalTurn = 0.5;
  run.view.ChangeFlags = StyleChanged;
  // Coordinates are stored as 250 units per angstrom: 0.044 becomes 11 and 8 becomes 2000. The odd
  // X extent also tests the integer centre, where 11 / 2 gives 5 and the atoms end up at unequal
  // distances from it.
  ASSERT_TRUE(run.LoadText("2\n\nC 0 0 0\nC 0.044 0 8\n", FormatXyz));
  EXPECT_EQ(run.view.VerticalTurn, 0);
  EXPECT_EQ(run.view.ChangeFlags, 0);
  EXPECT_EQ(run.view.Rotation[0][0], 1.0);
  // X 0..11: centre 5, atoms at -5 and 6; Z 0..2000: centre 1000.
  EXPECT_EQ(run.AtomAt(0).X, -5);
  EXPECT_EQ(run.AtomAt(1).X, 6);
  EXPECT_EQ(run.AtomAt(0).Z, -1000);
  EXPECT_EQ(run.model.ModelBox.MinZ, -1000);
  // The farther atom lies at (6, 0, 1000) from the centre, a distance of about 1000.02, which is
  // stored as the whole number 1000.
  EXPECT_EQ(run.view.ModelRadius, 1000);
  EXPECT_EQ(run.view.OriginX, run.view.HalfWidth);
}

TEST(LoadMolecule, OutcomesWithoutAMolecule) {
  // Success and having a molecule are separate results: a PDB or MOL2 file in which nothing is
  // found still loads with true, while a code that belongs to no format gives false. Callers
  // therefore have to test CurrentMolecule even after a successful load.
  struct Case {
    const char* what;
    std::string text;
    int code;
    bool ok;
  } cases[] = {
      {"PDB without coordinate records", "HEADER    X\nREMARK\nEND\n", FormatPdb, true},
      {"unknown format code", "ATOM      1  C   ALA A   1       0.000   0.000   0.000\n", 6, false},
      {"MOL2 without sections", "nothing\n", FormatMol2, true},
  };
  for (const Case& c : cases) {
    LoadRun run;
    EXPECT_EQ(run.LoadText(c.text, c.code), c.ok) << c.what;
    EXPECT_FALSE(run.model.CurrentMolecule) << c.what;
    EXPECT_EQ(run.view.OriginX, 0) << c.what << ": no view step";
    EXPECT_FALSE(run.input.File) << c.what << ": the input is closed";
  }
}

TEST(LoadMolecule, AReaderFailureKeepsItsAtomsButRunsNoLaterStep) {
  LoadRun run;
  // Filling the shared table to its final limit makes the next unknown name fail. The names of the
  // first two atoms below are found in the table and load; FE in the third line has no free place
  // and stops the reader.
  for (int i = 0; run.types.TypeCount < kTypeLimit; ++i)
    TypeIndexOf(run.types, TypeName{'Z', 'Z', char('A' + i / 26), char('A' + i % 26)}, kTypeLimit);
  const std::string text =
      "*\n    3\n"
      "    1    1 MET  CA    10.00000   0.00000   0.00000 A    1      0.00000\n"
      "    2    1 MET  C     11.50000   0.00000   0.00000 A    1      0.00000\n"
      "    3    1 MET  FE     0.00000   0.00000   0.00000 A    1      0.00000\n";
  EXPECT_FALSE(run.LoadText(text, FormatCharmm));
  // The count must be checked before AtomAt(0) is used below. Two atoms without file bonds would
  // have caused a beep if perception had run, and X = 10 would no longer be 2500 if centring had
  // run.
  ASSERT_EQ(run.model.AtomCount, 2);
  EXPECT_EQ(run.messages.Beeps, 0) << "no perception";
  EXPECT_EQ(run.AtomAt(0).X, 2500) << "not centred";
  EXPECT_FALSE(run.input.File);
}

TEST(LoadMolecule, AFileWhoseOnlyAtomsAreRefusedLeavesNoMolecule) {
  LoadRun run;
  // Here the table is filled only to the lower PDB limit, although the calls pass the higher one.
  // Free places remain for other readers, so the refusal of XX comes from the PDB reader's own
  // limit.
  for (int i = 0; run.types.TypeCount < kPdbTypeLimit; ++i)
    TypeIndexOf(run.types, TypeName{'Z', 'Z', char('A' + i / 26), char('A' + i % 26)}, kTypeLimit);
  // Refusing the atom is not a failure of the load: the result is true, the user gets one message,
  // and the molecule that would have had no atoms is gone.
  ASSERT_TRUE(run.LoadText("ATOM      1 XX   ALA A   1       1.000   0.000   0.000\n", FormatPdb));
  EXPECT_FALSE(run.model.CurrentMolecule);
  EXPECT_EQ(run.messages.Texts, std::vector<std::string>{"Too many new atom types"});
}

// The corpus, as its README lists it: atoms, the bonds the file gives, and
// whether they are kept or replaced by perception.
struct CorpusFile {
  const char* path;
  int code;
  bool ok;
  int atoms;
  // This is the number of bonds right after reading, before the load sequence decides whether to
  // use them. It is compared with a run of the reader alone.
  uint32_t fileBonds;
  bool kept;
};

const CorpusFile kCorpus[] = {
    {"pdb/00T_ideal_het.pdb", FormatPdb, true, 22, 22, true},
    {"pdb/1DRF.pdb", FormatPdb, true, 1788, 42, false},
    {"pdb/1LCD.pdb", FormatPdb, true, 1137, 0, false},
    {"pdb/1ubq.pdb", FormatPdb, true, 650, 0, false},
    {"pdb/test09.pdb", FormatPdb, true, 33, 14, false},
    {"pdb/WIN_nmr_neopetrosiamide.pdb", FormatPdb, true, 392, 0, false},
    {"mol2/1ubq.mol2", FormatMol2, true, 650, 596, false},
    {"mol2/5sun_protein.mol2", FormatMol2, true, 6185, 6247, true},
    {"mol2/culgi_00.mol2", FormatMol2, true, 34, 36, true},
    {"mol2/culgi_11.mol2", FormatMol2, true, 46, 48, true},
    {"mol2/dioxin.mol2", FormatMol2, true, 22, 24, true},
    {"mol2/forcefield_first3.mol2", FormatMol2, true, 39, 41, true},
    {"mol2/Molecule.mol2", FormatMol2, true, 49, 51, true},
    {"mol2/Molecule_comments_header.mol2", FormatMol2, true, 9, 8, true},
    {"mol2/zinc_856218.mol2", FormatMol2, true, 45, 47, true},
    {"mdl/10gs_vww.sdf", FormatMdl, true, 33, 34, true},
    {"mdl/1ubq.mdl", FormatMdl, true, 650, 596, false},
    {"mdl/alanine.mol", FormatMdl, true, 7, 6, true},
    {"mdl/culgi_00.mol", FormatMdl, true, 34, 36, true},
    {"mdl/forcefield.sdf", FormatMdl, true, 39, 41, true},
    {"mdl/fullerene60.mdl", FormatMdl, true, 60, 90, true},
    {"mdl/kevlar.sdf", FormatMdl, true, 702, 751, true},
    {"mdl/molecule.sdf", FormatMdl, true, 49, 49, true},
    {"mdl/progesterone.sdf", FormatMdl, true, 53, 56, true},
    {"mdl/progesterone_v3000.mol", FormatMdl, true, 53, 56, true},
    {"xyz/1ubq.xyz", FormatXyz, true, 650, 0, false},
    {"xyz/forcefield_first3.xyz", FormatXyz, true, 39, 0, false},
    {"xyz/test2d.xyz", FormatXyz, true, 12, 0, false},
    {"xyz/test3d.xyz", FormatXyz, true, 25, 0, false},
    {"alchemy/1ubq.alc", FormatAlchemy, true, 650, 596, false},
    {"alchemy/culgi_00.alc", FormatAlchemy, true, 34, 36, true},
    {"alchemy/dioxin.alc", FormatAlchemy, true, 22, 24, true},
    {"charmm/00T_ideal_het.crd", FormatCharmm, true, 22, 0, false},
    {"charmm/1ubq.crd", FormatCharmm, true, 650, 0, false},
    {"charmm/adk_open.crd", FormatCharmm, true, 3341, 0, false},
    {"malformed/conect_parsing.pdb", FormatPdb, true, 10, 6, false},
    {"malformed/cve-2026-2705.mol2", FormatMol2, true, 24, 16, false},
    {"malformed/incomplete.pdb", FormatPdb, true, 3, 0, false},
    {"malformed/truncated-record.mol2", FormatMol2, true, 1, 0, true},
    {"malformed/xl_serial.pdb", FormatPdb, true, 4, 0, false},
};

TEST(Corpus, EveryFileLoadsWithItsAtomsAndBonds) {
  for (const CorpusFile& f : kCorpus) {
    // Two separate runs are needed, since a full load may replace the bond list. The first runs
    // only the reader and shows what the file itself gives; the second runs the whole sequence on
    // the same file.
    LoadRun reader;
    EXPECT_EQ(reader.ReadText(ReadFile(CorpusPath(f.path)), f.code), f.ok) << f.path;
    EXPECT_EQ(reader.model.AtomCount, f.atoms) << f.path;
    EXPECT_EQ(reader.model.BondCount, f.fileBonds) << f.path;
    EXPECT_TRUE(reader.messages.Texts.empty()) << f.path;

    LoadRun load;
    EXPECT_EQ(load.LoadFile(CorpusPath(f.path), f.code), f.ok) << f.path;
    EXPECT_EQ(load.input.LastIoError, 0) << f.path;
    ExpectConsistentModel(load, f.path);
    if (!f.ok) continue;
    EXPECT_EQ(load.model.AtomCount, f.atoms) << f.path;
    // Perception beeps once per load, so the beep count tells which of the two paths was taken
    // even when both would give a similar number of bonds.
    EXPECT_EQ(load.messages.Beeps, f.kept ? 0 : 1) << f.path;
    if (f.kept) {
      EXPECT_EQ(load.model.BondCount, f.fileBonds) << f.path;
      continue;
    }
    // Perceived bonds come from distances and carry no order beyond single. A double or triple
    // flag here would mean that bonds of the file had survived the replacement.
    for (const Bond& b : load.model.CurrentMolecule->BondList) {
      EXPECT_TRUE(b.Flags == OrderSingle || b.Flags == HydrogenEnd) << f.path;
    }
  }
}

// The coordinate records of the first model, counted from the text.
int PdbRecordsOfFirstModel(const std::string& text) {
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    // A match at position 0 makes rfind a test for the start of the line. END also begins ENDMDL,
    // so counting stops after the first model of a file with several, as the expected atom counts
    // require.
    if (line.rfind("ENDM", 0) == 0 || line.rfind("END", 0) == 0) break;
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETA", 0) == 0) ++count;
  }
  return count;
}

TEST(Corpus, AtomCountsMatchTheFilesRecords) {
  for (const CorpusFile& f : kCorpus) {
    if (f.code != FormatPdb) continue;
    EXPECT_EQ(PdbRecordsOfFirstModel(ReadFile(CorpusPath(f.path))), f.atoms) << f.path;
  }
  // MOL2: the atom count of the first MOLECULE section, the one read (the
  // malformed files announce atoms whose lines place none).
  for (const CorpusFile& f : kCorpus) {
    if (f.code != FormatMol2 || std::string_view(f.path).starts_with("malformed/")) continue;
    std::istringstream lines(ReadFile(CorpusPath(f.path)));
    int first = -1;
    for (std::string line; first < 0 && std::getline(lines, line);) {
      if (line.rfind("@<TRIPOS>MOLECULE", 0) != 0) continue;
      std::getline(lines, line);
      std::getline(lines, line);
      first = std::atoi(line.c_str());
    }
    EXPECT_EQ(first, f.atoms) << f.path;
  }
}

// Works in one pass and does not look again at text it has inserted, so turning "\n" into "\r\n"
// ends although the new text contains the old. The search text must not be empty, because the
// position would then not advance.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out += text.substr(pos, hit - pos) + to;
  return out + text.substr(pos);
}

// Holds what two loads of the same content must share. Bonds are stored as pairs of atom
// positions, because the pointers in the model differ from run to run.
struct Snapshot {
  std::vector<std::tuple<int32_t, int32_t, int32_t, uint32_t, std::string>> atoms;
  std::vector<std::pair<size_t, size_t>> bonds;
  // The generated comparison goes through both vectors element by element, so a changed order of
  // atoms or bonds counts as a difference too.
  bool operator==(const Snapshot&) const = default;
};

Snapshot SnapshotOf(const LoadRun& run) {
  Snapshot s;
  for (size_t i = 0; i < run.Atoms().size(); ++i) {
    const Atom& a = run.AtomAt(i);
    s.atoms.emplace_back(a.X, a.Y, a.Z, a.Number, run.TypeOf(i));
  }
  if (run.model.CurrentMolecule) {
    for (const Bond& b : run.model.CurrentMolecule->BondList)
      s.bonds.emplace_back(run.IndexOf(b.First), run.IndexOf(b.Second));
  }
  return s;
}

TEST(Corpus, EveryLineEndReadsTheSame) {
  for (const CorpusFile& f : kCorpus) {
    // Files with CR LF are brought to plain LF first. Without this, replacing "\n" in such a file
    // would give "\r\r\n", and the variants would not differ from the reference in their line ends
    // alone.
    const std::string lf = Replace(ReadFile(CorpusPath(f.path)), "\r\n", "\n");
    LoadRun reference;
    reference.LoadText(lf, f.code);
    for (const std::string end : {"\r\n", "\r"}) {
      LoadRun variant;
      // The result is compared with the reference and not with true, so a file that fails with one
      // line end has to fail with the others as well.
      EXPECT_EQ(variant.LoadText(Replace(lf, "\n", end), f.code), reference.ok) << f.path;
      EXPECT_TRUE(SnapshotOf(variant) == SnapshotOf(reference))
          << f.path << " with " << (end == "\r" ? "CR" : "CR LF");
    }
  }
}

// The element a right-justified symbol in columns 77-78 names, or 0.
int ElementOfColumns(const std::string& line) {
  // Columns 77 and 78 are the characters at index 76 and 77, so a line needs at least 78
  // characters. Shorter lines give 0, which the caller takes as no information.
  if (line.size() < 78) return 0;
  std::string symbol = line.substr(76, 2);
  // The file pads one-letter symbols on the left and the table pads them on the right. Removing
  // both blanks lets " C" from the file meet "C " from the table as "C".
  if (symbol[0] == ' ') symbol.erase(0, 1);
  for (int e = 1; e < kElementCount; ++e) {
    std::string s = ElementTable[e].Symbol;
    if (s[1] == ' ') s.erase(1);
    if (s.size() != symbol.size()) continue;
    // Case is ignored because the column is usually written in capitals: "FE" has to match the
    // table's "Fe".
    if (strcasecmp(s.c_str(), symbol.c_str()) == 0) return e;
  }
  return 0;
}

TEST(Corpus, PdbAtomsHaveTheElementOfTheirElementColumn) {
  // Counts the atoms for which the element column matters, so that the test cannot pass merely
  // because the corpus holds no such names.
  int corrected = 0;
  for (const CorpusFile& f : kCorpus) {
    if (f.code != FormatPdb) continue;
    LoadRun run;
    run.ReadText(ReadFile(CorpusPath(f.path)), FormatPdb);
    std::istringstream lines(Replace(ReadFile(CorpusPath(f.path)), "\r\n", "\n"));
    // Counts coordinate records alongside the atom list. The comparison relies on the reader
    // keeping one atom per record in file order, and the record filter and the stop at END below
    // have to select the same records as the reader does.
    size_t i = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("END", 0) == 0) break;
      if (line.rfind("ATOM", 0) != 0 && line.rfind("HETA", 0) != 0) continue;
      const int element = ElementOfColumns(line);
      ASSERT_LT(i, run.Atoms().size()) << f.path;
      // An empty or unusable element column gives 0 and is skipped, but the atom index still
      // advances, or every later line would be compared with the wrong atom.
      if (element != 0) {
        EXPECT_EQ(run.ElementOf(i), element) << f.path << ": " << line;
      }
      // Four-character hydrogen names that the name alone reads as Hg, He, Ho ...
      if (element == 1 && line[12] == 'H' && IsLetter(line[13])) ++corrected;
      ++i;
    }
  }
  EXPECT_GE(corrected, 50) << "the hydrogen names of 1LCD and 2JUY need the column";
}

TEST(Corpus, UbiquitinIsTheSameInEveryFormat) {
  LoadRun pdb;
  ASSERT_TRUE(pdb.ReadText(ReadFile(CorpusPath("pdb/1ubq.pdb")), FormatPdb));
  struct Other {
    const char* path;
    int code;
  } others[] = {
      {"mol2/1ubq.mol2", FormatMol2},    {"alchemy/1ubq.alc", FormatAlchemy},
      {"charmm/1ubq.crd", FormatCharmm}, {"xyz/1ubq.xyz", FormatXyz},
      {"mdl/1ubq.mdl", FormatMdl},  // 3-D, so not rescaled
  };
  // The PDB file is the reference for the other five. Elements are compared, not type names,
  // because the formats write atom names differently.
  for (const Other& o : others) {
    LoadRun run;
    ASSERT_TRUE(run.ReadText(ReadFile(CorpusPath(o.path)), o.code)) << o.path;
    ASSERT_EQ(run.model.AtomCount, 650) << o.path;
    for (size_t i = 0; i < 650; ++i) {
      EXPECT_EQ(run.ElementOf(i), pdb.ElementOf(i)) << o.path << " atom " << i;
      const Atom &a = run.AtomAt(i), &b = pdb.AtomAt(i);
      // A difference of one unit, 1/250 of an angstrom, is allowed because the formats give
      // different numbers of decimals, and converting them to whole units can end on neighbouring
      // values.
      EXPECT_LE(std::abs(a.X - b.X), 1) << o.path << " atom " << i;
      EXPECT_LE(std::abs(a.Y - b.Y), 1) << o.path << " atom " << i;
      EXPECT_LE(std::abs(a.Z - b.Z), 1) << o.path << " atom " << i;
    }
  }
}

// PDB text without the element columns 77-80.
std::string WithoutElementColumns(const std::string& text) {
  std::istringstream lines(Replace(text, "\r\n", "\n"));
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    // Keeps columns 1 to 76 of coordinate records only; other records pass unchanged. A record
    // that is already shorter stays as it is, since substr takes no more than the line has.
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETA", 0) == 0) line = line.substr(0, 76);
    out += line + "\n";
  }
  return out;
}

TEST(Corpus, AllFilesInOneRunShareTheTypeTable) {
  // Read by their atom names alone, the files would add 167 names between
  // them, three short of the PDB reader's limit; without element columns the
  // residues read 23 of those names as their element's own name (" H  "
  // for "HG21"), and with the element columns of the modern PDB files
  // hydrogens share " H  " and fewer names still are added.
  for (bool elementColumns : {false, true}) {
    TypeTable types;
    for (const CorpusFile& f : kCorpus) {
      std::string text = ReadFile(CorpusPath(f.path));
      if (f.code == FormatPdb && !elementColumns) text = WithoutElementColumns(text);
      LoadRun run;
      TempFile file(text);
      PrepareLoad(run.model, run.view);
      LoadMolecule(run.model, types, run.view, run.input, run.messages, f.code, file.Path());
      EXPECT_TRUE(run.messages.Texts.empty()) << f.path;
    }
    if (elementColumns) {
      EXPECT_LT(types.TypeCount, kPredefinedTypeNames + 167);
    } else {
      EXPECT_EQ(types.TypeCount, kPredefinedTypeNames + 167 - 23);
    }
  }
}

// Bad input: each gives a clear outcome and a model that holds together.
std::string RandomBytes(size_t size, unsigned seed) {
  // The generator's sequence is fixed by the C++ standard for a given seed, so a failing input
  // comes back the same on each run and platform.
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

TEST(BadInput, NeverCrashesHangsOrTrustsACount) {
  const int codes[] = {FormatPdb, FormatXyz, FormatAlchemy, FormatCharmm, FormatMol2, FormatMdl};
  // Indexed by format code. Codes 0 and 6 belong to none of the tested formats and have empty
  // entries here and in hugeCounts; both arrays have to stay in step with the code values.
  const char* samples[] = {
      "", "pdb/1ubq.pdb", "xyz/1ubq.xyz", "alchemy/1ubq.alc", "charmm/1ubq.crd", "mol2/1ubq.mol2",
      "", "mdl/1ubq.mdl"};
  // A count announcing far more atoms than the three lines that follow.
  const char* hugeCounts[] = {
      "",
      "ATOM      1  C   ALA A   1       0.000   0.000   0.000\n",
      "2147483647\ncomment\nC 0 0 0\nC 1 0 0\nC 2 0 0\n",
      "99999 ATOMS, 99999 BONDS,     0 CHARGES\n    1 C3     0.0000   0.0000   0.0000\n"
      "    2 C3     1.0000   0.0000   0.0000\n    1     1     2  SINGLE\n",
      "*\n99999\n    1    1 MET  CA     0.00000   0.00000   0.00000\n"
      "    2    1 MET  CA     1.00000   0.00000   0.00000\n"
      "    3    1 MET  CA     2.00000   0.00000   0.00000\n",
      "@<TRIPOS>MOLECULE\nm\n2147483647 2147483647\n\n\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n"
      "2 C 1 0 0 C.3\n3 C 2 0 0 C.3\n",
      "",
      "t\n\n\n999999\n    0.0000    0.0000    0.0000 C   0\n"
      "    1.0000    0.0000    0.0000 C   0\n    2.0000    0.0000    0.0000 C   0\n",
  };
  // Supplies a directory that surely exists: the directory itself is one input, and a name inside
  // it that no file has is another. It has to live as long as the loops that use its path.
  TempFile anchor("x");
  struct Input {
    std::string name;
    std::string path;  // empty: make a file from `content`
    std::string content;
  };
  for (int code : codes) {
    const std::string sample = ReadFile(CorpusPath(samples[code]));
    // Inputs with a path are used as they stand, the others are written to a file. The random text
    // has its 0x1a bytes turned into line ends, which makes its lines about half as long as in
    // plain random bytes. The last input is a single line of 3 MiB, far longer than any line
    // buffer should need to expect.
    const std::vector<Input> inputs = {
        {"missing file", anchor.Dir() + "/missing", ""},
        {"directory", anchor.Dir(), ""},
        {"empty file", "", ""},
        {"random bytes", "", RandomBytes(1 << 16, code)},
        {"random text", "", Replace(RandomBytes(1 << 16, code + 100), "\x1a", "\n")},
        {"truncated", "", sample.substr(0, sample.size() / 2)},
        {"huge count", "", hugeCounts[code]},
        {"no line end", "", std::string(3 << 20, '7')},
    };
    for (const Input& input : inputs) {
      const std::string what = input.name + " as format " + std::to_string(code);
      LoadRun run;
      if (input.path.empty()) {
        run.LoadText(input.content, code);
      } else {
        run.LoadFile(input.path, code);
      }
      // Checked for each input whether the load succeeded or not, since a failed load may leave
      // the atoms it had read.
      ExpectConsistentModel(run, what);
      EXPECT_FALSE(run.input.File) << what;
      if (input.name == "missing file") {
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.input.LastIoError, ENOENT) << what;
      } else if (input.name == "directory") {
        EXPECT_FALSE(run.ok);
        // On Linux a directory can be opened for reading and only the read itself fails, so it
        // must not be taken for an empty file, which PDB and MOL2 accept.
        EXPECT_EQ(run.input.LastIoError, EISDIR) << what;
      } else if (input.name == "empty file") {
        // Count-driven formats need their count; PDB and MOL2 simply find nothing.
        EXPECT_EQ(run.ok, code == FormatPdb || code == FormatMol2) << what;
        EXPECT_FALSE(run.model.CurrentMolecule) << what;
      } else if (input.name == "truncated") {
        EXPECT_TRUE(run.ok) << what;
        // Each sample holds the same 650 atoms, so half of the text must give some atoms but not
        // all of them, whichever format it is in.
        EXPECT_GT(run.model.AtomCount, 0) << what;
        EXPECT_LT(run.model.AtomCount, 650) << what;
      } else if (input.name == "huge count") {
        EXPECT_TRUE(run.ok) << what;
        // The Alchemy file's bond line, read as a third atom line, ends before
        // the z field: it is left out as cut short.
        EXPECT_EQ(run.model.AtomCount, code == FormatPdb       ? 1
                                       : code == FormatAlchemy ? 2
                                                               : 3)
            << what << ": the file's lines, not its count";
      } else {
        // Random bytes, random text and the endless line may load or fail depending on the format,
        // so the result is left open; what must hold is that bad content is not reported as an
        // input error.
        EXPECT_EQ(run.input.LastIoError, 0) << what;
      }
    }
  }
}

// A file that ends before the atoms or bonds its count announced loads what
// it holds and says how far it got, once; a complete file says nothing.
TEST(BadInput, AFileEndingBeforeItsCountSaysHowFarItGot) {
  const std::string alchemyAtoms =
      "    1 C3     0.0000   0.0000   0.0000     0.0000\n"
      "    2 C3     1.5000   0.0000   0.0000     0.0000\n";
  const std::string charmmAtoms =
      "    1    1 MET  CA     0.00000   0.00000   0.00000\n"
      "    2    1 MET  CB     1.50000   0.00000   0.00000\n";
  const std::string mol2Head = "@<TRIPOS>MOLECULE\nm\n";
  const std::string mol2Atoms = "@<TRIPOS>ATOM\n1 C1 0 0 0 C.3\n2 C2 1.5 0 0 C.3\n";
  const std::string mdlHead = "t\n  program\n\n";
  const std::string mdlAtoms =
      "    0.0000    0.0000    0.0000 C   0\n"
      "    1.5000    0.0000    0.0000 C   0\n";
  // In a V3000 file the fixed counts line holds zeros and only the version mark; the real numbers
  // follow in the COUNTS line, and those are the ones the warnings must quote.
  const std::string v3000Head =
      "t\n  program\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n";
  const std::string v3000Atoms =
      "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1.5 0 0 0\nM  V30 END ATOM\n";
  // Each format appears cut and whole, so the warning is shown to depend on the shortage alone.
  // Several cases cut in the atoms also lack the one bond they announce, yet expect only the atom
  // warning: the file's end is told once, at the first list that is short.
  struct Case {
    const char* what;
    int code;
    std::string text;
    int32_t atoms;
    std::vector<std::string> warnings;
  } cases[] = {
      {"XYZ cut", FormatXyz, "5\ncomment\nC 0 0 0\nC 1.5 0 0\n", 2, {"ended after 2 of 5 atoms"}},
      {"XYZ whole", FormatXyz, "2\ncomment\nC 0 0 0\nC 1.5 0 0\n", 2, {}},
      {"Alchemy atoms cut",
       FormatAlchemy,
       "    3 ATOMS,     1 BONDS,     0 CHARGES\n" + alchemyAtoms,
       2,
       {"ended after 2 of 3 atoms"}},
      {"Alchemy bonds cut",
       FormatAlchemy,
       "    2 ATOMS,     3 BONDS,     0 CHARGES\n" + alchemyAtoms + "    1     1     2  SINGLE\n",
       2,
       {"ended after 1 of 3 bonds"}},
      {"Alchemy whole",
       FormatAlchemy,
       "    2 ATOMS,     1 BONDS,     0 CHARGES\n" + alchemyAtoms + "    1     1     2  SINGLE\n",
       2,
       {}},
      {"CHARMm cut",
       FormatCharmm,
       "* title\n*\n    4\n" + charmmAtoms,
       2,
       {"ended after 2 of 4 atoms"}},
      {"CHARMm whole", FormatCharmm, "* title\n*\n    2\n" + charmmAtoms, 2, {}},
      {"MOL2 atoms cut",
       FormatMol2,
       mol2Head + "3 1\nSMALL\nNO_CHARGES\n" + mol2Atoms,
       2,
       {"ended after 2 of 3 atoms"}},
      {"MOL2 bonds cut",
       FormatMol2,
       mol2Head + "2 2\nSMALL\nNO_CHARGES\n" + mol2Atoms + "@<TRIPOS>BOND\n1 1 2 1\n",
       2,
       {"ended after 1 of 2 bonds"}},
      {"MOL2 whole",
       FormatMol2,
       mol2Head + "2 1\nSMALL\nNO_CHARGES\n" + mol2Atoms + "@<TRIPOS>BOND\n1 1 2 1\n",
       2,
       {}},
      {"MDL atoms cut",
       FormatMdl,
       mdlHead + "  3  1  0  0  0  0  0  0  0  0999 V2000\n" + mdlAtoms,
       2,
       {"ended after 2 of 3 atoms"}},
      {"MDL bonds cut",
       FormatMdl,
       mdlHead + "  2  2  0  0  0  0  0  0  0  0999 V2000\n" + mdlAtoms + "  1  2  1  0\n",
       2,
       {"ended after 1 of 2 bonds"}},
      {"MDL whole",
       FormatMdl,
       mdlHead + "  2  1  0  0  0  0  0  0  0  0999 V2000\n" + mdlAtoms + "  1  2  1  0\nM  END\n",
       2,
       {}},
      {"V3000 atoms cut",
       FormatMdl,
       v3000Head + "M  V30 COUNTS 3 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\n"
                   "M  V30 2 C 1.5 0 0 0\n",
       2,
       {"ended after 2 of 3 atoms"}},
      {"V3000 bonds cut",
       FormatMdl,
       v3000Head + "M  V30 COUNTS 2 2 0 0 0\n" + v3000Atoms + "M  V30 BEGIN BOND\nM  V30 1 1 1 2\n",
       2,
       {"ended after 1 of 2 bonds"}},
      {"V3000 whole",
       FormatMdl,
       v3000Head + "M  V30 COUNTS 2 1 0 0 0\n" + v3000Atoms +
           "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n",
       2,
       {}},
  };
  for (const Case& c : cases) {
    LoadRun run;
    // A cut file still counts as loaded, so the shortage appears only in the report.
    ASSERT_TRUE(run.LoadText(c.text, c.code)) << c.what;
    EXPECT_EQ(run.model.AtomCount, c.atoms) << c.what;
    // Comparing the whole list also catches a repeated or additional warning, which a search for
    // the expected text would miss.
    EXPECT_EQ(run.report.Warnings, c.warnings) << c.what;
    EXPECT_TRUE(run.messages.Texts.empty()) << c.what << ": a warning, not a box of its own";
  }
}

// A fixed-column atom line that ends before its z field is whole would put
// an atom at a made-up place: it is left out, and the load says which line
// (the first of them) and how many more, as for PDB records.
TEST(BadInput, FixedColumnAtomLinesCutBeforeTheirZAreLeftOutAndTold) {
  // The z field of this line ends in column 37. The cases below use that edge: 37 characters are a
  // whole atom, 36 lose the last digit of z and are refused, although the rest would still read as
  // a number.
  const std::string alchemy = "    1 C3     0.0000   0.0000   0.0000     0.0000\n";
  const std::string mdl = "    1.5000    0.0000    0.0000 C   0\n";
  const std::string charmm = "    1    1 MET  CA     0.00000   0.00000   0.00000 A    1\n";
  char line[128];
  // The widths add up to the expanded layout: 20 for the two numbers, 2 + 8 + 2 + 8 for the names,
  // then three fields of 20, which puts the end of z at 100. With the line end that is 101
  // characters, within the buffer.
  std::snprintf(line, sizeof line, "%10d%10d  %-8s  %-8s%20.10f%20.10f%20.10f\n", 1, 1, "MET", "CA",
                1.5, 0.0, 0.0);
  const std::string expanded =
      line;  // the layout of more than 99,999 atoms, z ending in column 100
  struct Case {
    const char* what;
    int code;
    std::string text;
    int32_t atoms;
    std::vector<std::string> warnings;
  } cases[] = {
      {"Alchemy cut in z",
       FormatAlchemy,
       "    3 ATOMS,     0 BONDS\n" + alchemy + alchemy.substr(0, 33) + "\n" + alchemy,
       2,
       {"line 3 is cut short; its atom is left out"}},
      {"Alchemy cut twice",
       FormatAlchemy,
       "    3 ATOMS,     0 BONDS\n" + alchemy.substr(0, 20) + "\n" + alchemy +
           alchemy.substr(0, 36),
       1,
       {"line 2 is cut short; its atom is left out (and 1 more)"}},
      {"Alchemy whole",
       FormatAlchemy,
       "    2 ATOMS,     0 BONDS\n" + alchemy + alchemy.substr(0, 37),
       2,
       {}},
      {"MDL cut in z",
       FormatMdl,
       "t\n  program\n\n  2  0  0  0  0  0  0  0  0  0999 V2000\n" + mdl + mdl.substr(0, 25) + "\n",
       1,
       {"line 6 is cut short; its atom is left out"}},
      {"CHARMm cut in z",
       FormatCharmm,
       "* title\n    2\n" + charmm.substr(0, 45) + "\n" + charmm,
       1,
       {"line 3 is cut short; its atom is left out"}},
      {"CHARMm expanded cut in z",
       FormatCharmm,
       "* title\n         2  EXT\n" + expanded + expanded.substr(0, 90) + "\n",
       1,
       {"line 4 is cut short; its atom is left out"}},
      {"CHARMm expanded whole", FormatCharmm, "* title\n         1  EXT\n" + expanded, 1, {}},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.LoadText(c.text, c.code)) << c.what;
    EXPECT_EQ(run.model.AtomCount, c.atoms) << c.what;
    EXPECT_EQ(run.report.Warnings, c.warnings) << c.what;
  }
}

// A stream that gives the first half of a file, then fails with EIO.
struct HalfThenFail {
  std::string data;
  // Moves forward with each read, so the stream's calls continue where the last one stopped,
  // whatever buffer size the C library asks for.
  size_t pos = 0;
};

ssize_t HalfRead(void* cookie, char* buffer, size_t size) {
  auto* s = static_cast<HalfThenFail*>(cookie);
  // Returning 0 here would mean a normal end of file, and the reader would treat the text as
  // merely cut. Returning -1 with errno set makes it a read error.
  if (s->pos == s->data.size()) {
    errno = EIO;
    return -1;
  }
  // A request may be larger than what is left. The rest is then handed over as a short read, and
  // the error comes only with the following call, after all data has been delivered.
  const size_t n = std::min(size, s->data.size() - s->pos);
  std::memcpy(buffer, s->data.data() + s->pos, n);
  s->pos += n;
  return static_cast<ssize_t>(n);
}

TEST(BadInput, AReadErrorInTheMiddleFailsEveryReader) {
  const std::pair<int, const char*> files[] = {
      {FormatPdb, "pdb/1DRF.pdb"},         {FormatXyz, "xyz/1ubq.xyz"},
      {FormatAlchemy, "alchemy/1ubq.alc"}, {FormatCharmm, "charmm/1ubq.crd"},
      {FormatMol2, "mol2/1ubq.mol2"},      {FormatMdl, "mdl/1ubq.mdl"},
  };
  for (const auto& [code, path] : files) {
    const std::string text = ReadFile(CorpusPath(path));
    // The stream keeps a pointer to this object, so it has to outlive the stream. It is declared
    // before the run and is therefore destroyed after it.
    HalfThenFail source{text.substr(0, text.size() / 2)};
    cookie_io_functions_t io{};
    // Only reading is provided. With no close function set, closing the stream leaves the source
    // object alone.
    io.read = HalfRead;
    LoadRun run;
    ASSERT_TRUE(AttachInput(run.input, fopencookie(&source, "r", io))) << path;
    // The reader is called directly on the attached stream, since the full load takes a path and
    // opens the file itself.
    EXPECT_FALSE(RunReader(code, run.input, run.model, run.types, run.messages)) << path;
    // The original error code must survive until here, so that the user can be told the cause; the
    // failure must not be reduced to a cut file, which would count as loaded.
    EXPECT_EQ(run.input.LastIoError, EIO) << path;
    EXPECT_GT(run.model.AtomCount, 0) << path << ": what was read stays";
    // Nothing else closes the input in this test, because the load sequence that normally does so
    // was not used.
    CloseInput(run.input);
  }
}

TEST(DetectFormat, TellsTheFormatsThatShareMol) {
  struct Case {
    std::string path;
    std::optional<int> format;
  } cases[] = {
      {CorpusPath("mdl/culgi_00.mol"), FormatMdl},
      {CorpusPath("mdl/progesterone_v3000.mol"), FormatMdl},
      {CorpusPath("mol2/culgi_00.mol2"), FormatMol2},
      {CorpusPath("mol2/Molecule_comments_header.mol2"), FormatMol2},
      {CorpusPath("alchemy/culgi_00.alc"), FormatAlchemy},
      {CorpusPath("pdb/1ubq.pdb"), std::nullopt},
      {CorpusPath("missing.mol"), std::nullopt},
  };
  for (const Case& c : cases) {
    // The extension is given as .mol for every path, whatever the file is really called, so the
    // content alone has to decide. A PDB file gives nothing, as its format is not among those that
    // share this extension, and so does a file that cannot be opened.
    const InputFormat* format = DetectFormat(c.path, ".mol");
    // A null result becomes an empty optional before the comparison, so finding no format is an
    // expected value like the others and not a null pointer to read from.
    EXPECT_EQ(format ? std::optional<int>(format->Code) : std::nullopt, c.format) << c.path;
  }
}

// A file whose name tells no format is told by its content among every
// format that has a content rule, compressed or not; formats without one
// (XYZ, CHARMm) and unknown content give none.
TEST(DetectFormat, TellsEveryFormatWithAContentRule) {
  test_files::TempDir dir;
  const std::string cif = dir / "1ubq.cif";
  // Makes a CIF file and a compressed PDB file with the gemmi and gzip programs, which must be
  // installed. The second file has no extension, so neither its format nor its compression can be
  // told from its name. If a command fails the test stops here, as the cases below depend on both
  // files.
  ASSERT_EQ(test_files::RunCommand("gemmi convert '" + CorpusPath("pdb/1ubq.pdb") + "' '" + cif +
                                   "' && gzip -c '" + CorpusPath("pdb/1DRF.pdb") + "' > '" +
                                   dir / "packed" + "'")
                .Status,
            0);
  // Begins with the word ATOM as a PDB record does, but continues as a sentence, so a rule that
  // looked at the first word alone would wrongly accept it.
  test_files::WriteFile(dir / "prose", "ATOM and HETATM are record names of PDB files.\n");
  struct Case {
    std::string path;
    std::optional<int> format;
  } cases[] = {
      {CorpusPath("pdb/1ubq.pdb"), FormatPdb},
      {CorpusPath("pdb/00T_ideal_het.pdb"), FormatPdb},
      {CorpusPath("malformed/xl_serial.pdb"), FormatPdb},
      {cif, FormatCif},
      {dir / "packed", FormatPdb},
      {CorpusPath("mdl/forcefield.sdf"), FormatMdl},
      {CorpusPath("mol2/1ubq.mol2"), FormatMol2},
      {CorpusPath("alchemy/dioxin.alc"), FormatAlchemy},
      {CorpusPath("xyz/1ubq.xyz"), std::nullopt},
      {CorpusPath("charmm/1ubq.crd"), std::nullopt},
      {dir / "prose", std::nullopt},
  };
  for (const Case& c : cases) {
    // With no extension given, every format that has a content rule is a candidate. A rule that is
    // too loose can therefore claim a file of another format, which the cases above would show.
    const InputFormat* format = DetectFormat(c.path);
    EXPECT_EQ(format ? std::optional<int>(format->Code) : std::nullopt, c.format) << c.path;
  }
  std::vector<std::string_view> tried;
  for (const InputFormat* format : SniffedFormats({})) tried.push_back(format->Name);
  // Fixes the order as well as the set: rules are tried in this sequence, so a new format with a
  // content rule has to be added here in its place. XYZ and CHARMm are absent because they have no
  // such rule.
  EXPECT_EQ(tried, (std::vector<std::string_view>{"pdb", "alc", "mol2", "mdl", "cif"}));
}

}  // namespace
}  // namespace zelto
