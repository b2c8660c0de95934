// The PDB reader: records, atom names and element columns, CONECT bonds.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "load_test_support.h"

namespace zelto {
namespace {

using testing::CorpusPath;
using testing::LoadRun;
using testing::ReadFile;

// A coordinate record in the standard columns; `element` fills 77-78.
std::string AtomLine(int serial, const std::string& name, double x, double y, double z,
                     const std::string& element = "", const std::string& record = "ATOM",
                     const std::string& residue = "ALA") {
  char line[128];
  std::snprintf(line, sizeof line,
                "%-6s%5d %-4.4s %-4.4sA   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s",
                record.c_str(), serial, name.c_str(), residue.c_str(), x, y, z, element.c_str());
  return std::string(line) + "\n";
}

// Writes the first serial in columns 7-11 and the partners in fields of five from column 12 on.
// Five-digit serials leave no blank between fields, so 40000 with partner 99999 reads
// CONECT4000099999 and can be split by column alone.
std::string Conect(int a, std::initializer_list<int> partners) {
  char field[16];
  std::snprintf(field, sizeof field, "CONECT%5d", a);
  std::string line = field;
  for (int p : partners) {
    std::snprintf(field, sizeof field, "%5d", p);
    line += field;
  }
  return line + "\n";
}

TEST(PdbReader, TypeNamesFromAtomNameAndElementColumn) {
  struct Case {
    std::string name, element, residue, type;
    int elementNumber;
  } cases[] = {
      {" CA ", "", "ALA", " CA ", 6},
      {"CA  ", "", "CA", "CA  ", 20},   // element in column 13: calcium
      {"CA  ", "", "ALA", " C  ", 6},   // but an amino acid has no calcium
      {"1HB ", "", "ALA", "1HB ", 1},   // numbered hydrogen
      {"C1  ", "", "ALA", " C  ", 6},   // digit 1-9 in column 14: one-letter element
      {"C0  ", "", "LIG", " C  ", 6},   // not the digit 0: no element, then the first letter
      {"ca  ", "", "CA", "CA  ", 20},   // names are upper-cased
      {"HG  ", "", "HG", "HG  ", 80},   // mercury
      {"HG21", "", "ALA", " H  ", 1},   // a residue without mercury
      {"HG21", "", "LIG", " H  ", 1},   // four characters from an H: a hydrogen's name
      {"HG21", " H", "HG", " H  ", 1},  // the element column corrects it
      {"HE21", " H", "ALA", " H  ", 1},
      {"HO5'", " h", "ALA", " H  ", 1},  // any letter case
      {"HN19", " H", "LIG", " H  ", 1},
      {"CA  ", "C ", "CA", "CA  ", 20},  // not right-justified: not an element column
      {"CA  ", " X", "CA", "CA  ", 20},  // no known symbol
      {"CA  ", "1C", "CA", "CA  ", 20},
      {"CL1 ", "CL", "LIG", "CL1 ", 17},  // both agree: the name stays
      {" CA ", " C", "ALA", " CA ", 6},
      {"CA  ", "CA", "ALA", "CA  ", 20},  // the column decides, whatever the residue
      {" FE ", "FE", "HEM", "FE  ", 26},  // two-letter symbol: both letters, then blanks
      {" FE ", "Fe", "HEM", "FE  ", 26},
      {"HG  ", "HG", "HG", "HG  ", 80},
      {"DG21", " D", "ALA", " D  ", 1},  // deuterium is hydrogen
      {"HG21", " d", "ALA", " D  ", 1},
      {" D1 ", " D", "ALA", " D1 ", 1},  // the name already says hydrogen
      {"XX1 ", "", "LIG", "XX1 ", 0},    // the name names no element
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(
        run.ReadText(AtomLine(1, c.name, 0, 0, 0, c.element, "ATOM", c.residue), FormatPdb));
    ASSERT_EQ(run.Atoms().size(), 1u) << c.name;
    EXPECT_EQ(run.TypeOf(0), c.type) << c.name << "|" << c.element << "|" << c.residue;
    EXPECT_EQ(run.ElementOf(0), c.elementNumber) << c.name << "|" << c.element << "|" << c.residue;
  }
}

// Without element symbols, the residue tells what a name means: the layout
// Amber, CHARMM and other simulation tools write puts every name in column
// 13, where the columns alone would read most protein atoms as nothing or
// as a metal.
TEST(PdbReader, NamesWithoutElementSymbolsAreReadInTheirResidues) {
  struct Case {
    std::string name, residue;
    int element;
    bool byResidue;  // the columns alone would say otherwise
  } cases[] = {
      {"N   ", "ALA", 7, true},   {"CA  ", "ALA", 6, true},   {"CA  ", "HSD", 6, true},
      {"CD  ", "ILE", 6, true},   {"NE  ", "ARG", 7, true},   {"SG  ", "CYS", 16, true},
      {"HB1 ", "ALA", 1, true},   {"1HB ", "ALA", 1, false},  {"OXT ", "ALA", 8, true},
      {"HN  ", "NALA", 1, true},  {"HG21", "CILE", 1, true},  {" CA ", "ALA", 6, false},
      {"O   ", "HOH", 8, true},   {"H1  ", "WAT", 1, false},  {"OH2 ", "TIP3", 8, true},
      {"P   ", "DA", 15, true},   {"OP1 ", "DA5", 8, true},   {"H5''", "RA", 1, false},
      {"SE  ", "MSE", 34, false},  // selenomethionine keeps its selenium
      {"CA  ", "CA", 20, false},  {" CA ", "CA", 20, true},   {"NA  ", "NA", 11, false},
      {"Na+ ", "Na+", 11, false}, {"ZN  ", "ZN2", 30, false}, {"SOD ", "SOD", 11, true},
      {"POT ", "POT", 19, true},  {"CLA ", "CLA", 17, false}, {"C12 ", "LIG", 6, false},
      {"CL1 ", "LIG", 17, false}, {"OAB ", "LIG", 8, true},   {"HG12", "LIG", 1, true},
      {"HG  ", "HG", 80, false},  {"FE  ", "HEM", 26, false}, {"NA  ", "HEM", 11, false},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.LoadText(AtomLine(1, c.name, 0, 0, 0, "", "HETATM", c.residue), FormatPdb));
    ASSERT_EQ(run.Atoms().size(), 1u) << c.name;
    EXPECT_EQ(run.ElementOf(0), c.element) << c.name << " in " << c.residue;
    EXPECT_EQ(run.report.Warnings.size(), c.byResidue ? 1u : 0u) << c.name << " in " << c.residue;
  }
}

// 1UBQ with its names from column 13 and no element symbols, as an MD
// program writes it: the same elements and bonds as the archive file, and
// one warning that says the elements were inferred.
TEST(PdbReader, ALeftJustifiedFileWithoutSymbolsReadsAsTheArchiveFile) {
  std::string rewritten;
  std::istringstream lines(ReadFile(CorpusPath("pdb/1ubq.pdb")));
  int records = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("ATOM") || line.starts_with("HETATM")) {
      std::string name = line.substr(12, 4);
      name.erase(0, name.find_first_not_of(' '));
      name.resize(4, ' ');
      line.replace(12, 4, name);
      line.resize(76);  // no element symbol, no charge
      ++records;
    }
    rewritten += line + "\n";
  }
  ASSERT_EQ(records, 650);
  LoadRun archive, amber;
  ASSERT_TRUE(archive.LoadFile(CorpusPath("pdb/1ubq.pdb"), FormatPdb));
  ASSERT_TRUE(amber.LoadText(rewritten, FormatPdb));
  ASSERT_EQ(amber.Atoms().size(), archive.Atoms().size());
  int differing = 0;
  for (size_t i = 0; i < archive.Atoms().size(); ++i)
    differing += amber.ElementOf(i) != archive.ElementOf(i);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(amber.report.Bonds, archive.report.Bonds);
  EXPECT_EQ(amber.report.Bonds, 596u);
  EXPECT_TRUE(archive.report.Warnings.empty());
  ASSERT_EQ(amber.report.Warnings.size(), 1u);
  EXPECT_EQ(amber.report.Warnings[0],
            "the elements of 650 atoms were inferred from the atom and residue names, as the "
            "file gives no element symbols (columns 77-78) and the names are not in their "
            "columns (the first on line 1)");
}

// A record with occupancy 0.50 and B-factor 12.25, its three coordinates
// given as text (each "%8.3f" in the standard columns).
std::string PlacedLine(int serial, const std::string& coordinates) {
  return "ATOM  " + std::to_string(100000 + serial).substr(1) + "  CA  ALA A   1    " +
         coordinates + "  0.50 12.25           C\n";
}

// Coordinates moved out of their 8.3 columns are read between the blanks,
// with a warning naming the first such line, and never ten times too small;
// numbers that run together are refused, naming the line.
TEST(PdbReader, CoordinatesOutOfTheirColumnsAreReadBetweenBlanksOrRefused) {
  const std::string fitting = "  11.104  -6.134 116.504";
  struct Case {
    const char* what;
    std::string coordinates;  // from column 31 on
    int32_t x, y, z;          // model units
  } cases[] = {
      {"one column right", " " + fitting, 2776, -1533, 29126},
      {"two columns right", "  " + fitting, 2776, -1533, 29126},
      {"one column left", fitting.substr(1), 2776, -1533, 29126},
      {"two columns left", fitting.substr(2), 2776, -1533, 29126},
      {"a wide x pushes y and z", "-1234.567  -6.134 116.504", -308641, -1533, 29126},
      {"two decimals", "   11.10   -6.13  116.50", 2775, -1532, 29125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun run;
    ASSERT_TRUE(run.ReadText(PlacedLine(1, fitting) + PlacedLine(2, c.coordinates), FormatPdb));
    ASSERT_EQ(run.Atoms().size(), 2u);
    EXPECT_EQ(run.AtomAt(0).X, 2776);
    const Atom& moved = run.AtomAt(1);
    EXPECT_EQ(moved.X, c.x);
    EXPECT_EQ(moved.Y, c.y);
    EXPECT_EQ(moved.Z, c.z);
    EXPECT_FLOAT_EQ(moved.Occupancy, 0.5f);
    EXPECT_FLOAT_EQ(moved.BFactor, 12.25f);
    LoadRun load;
    ASSERT_TRUE(load.LoadText(
        PlacedLine(1, fitting) + PlacedLine(2, c.coordinates) + PlacedLine(3, c.coordinates),
        FormatPdb));
    EXPECT_EQ(load.report.Warnings,
              std::vector<std::string>{
                  "line 2 has its coordinates out of their columns (the decimal points belong in "
                  "columns 35, 43 and 51); they were read between the blanks (and 1 more)"});
  }
  // The fixed columns read as before, four decimals included.
  for (const std::string& coordinates : {fitting, std::string("-11.1041  6.1340116.5040")}) {
    LoadRun run, load;
    ASSERT_TRUE(run.ReadText(PlacedLine(1, coordinates), FormatPdb));
    EXPECT_EQ(run.AtomAt(0).X, coordinates[0] == '-' ? -2776 : 2776);
    EXPECT_EQ(run.AtomAt(0).Y, coordinates[0] == '-' ? 1533 : -1533);
    ASSERT_TRUE(load.LoadText(PlacedLine(1, coordinates), FormatPdb));
    EXPECT_TRUE(load.report.Warnings.empty()) << load.report.Warnings[0];
  }
  for (const std::string& glued :
       {std::string("-1234.567-1234.567-1234.567"), std::string(" 11.104x  -6.134 116.504")}) {
    LoadRun run;
    EXPECT_FALSE(run.LoadText(PlacedLine(1, fitting) + PlacedLine(2, glued), FormatPdb)) << glued;
    ASSERT_FALSE(run.messages.Texts.empty()) << glued;
    EXPECT_EQ(run.messages.Texts[0],
              "line 2: the coordinates are out of their columns (the decimal points belong in "
              "columns 35, 43 and 51) and are not three numbers between blanks");
  }
}

// The cuts follow from the columns: 50 characters end inside z (47-54), 20 end before x, 40 end
// two characters into y, and 54 keep z whole, which is enough for an atom even with no occupancy
// or element. A file gives one warning, which names the first cut line and counts the rest.
TEST(PdbReader, RecordsCutBeforeTheirCoordinatesAreLeftOutAndTold) {
  const std::string whole = AtomLine(1, " N  ", 1, 2, 3), second = AtomLine(2, " CA ", 2, 2, 3);
  struct Case {
    const char* what;
    std::string text;
    size_t atoms;
    std::vector<std::string> warnings;
  } cases[] = {
      {"complete records", whole + second, 2, {}},
      {"cut inside z",
       whole + second.substr(0, 50) + "\n",
       1,
       {"line 2 is cut short; its atom is left out"}},
      {"cut before x, and at the end of the file",
       second.substr(0, 20) + "\n" + whole + second.substr(0, 40),
       1,
       {"line 1 is cut short; its atom is left out (and 1 more)"}},
      {"z ends the record", whole.substr(0, 54) + "\n", 1, {}},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.LoadText(c.text, FormatPdb)) << c.what;
    EXPECT_EQ(run.Atoms().size(), c.atoms) << c.what;
    // Comparing the whole list also proves that complete records raise no warning.
    EXPECT_EQ(run.report.Warnings, c.warnings) << c.what;
  }
}

TEST(PdbReader, DeuteriumIsTypedAsHydrogenEverywhere) {
  // A deuterated methyl carbon: the atom names alone would not say so.
  const std::string text = AtomLine(1, " CG2", 0, 0, 0, " C") +
                           AtomLine(2, "DG21", 1.09, 0, 0, " D") +
                           AtomLine(3, "DG22", -0.36, 1.03, 0, " D");
  LoadRun run;
  // The text has no CONECT records, so the bonds checked below must come from perception, which
  // LoadText runs after reading.
  ASSERT_TRUE(run.LoadText(text, FormatPdb));
  ASSERT_EQ(run.Atoms().size(), 3u);
  EXPECT_TRUE(run.model.HasHydrogen);
  for (size_t i : {1, 2}) {
    EXPECT_EQ(run.ElementOf(i), 1) << i;
    EXPECT_TRUE(run.AtomAt(i).Flags & IsHydrogen) << i;
  }
  // Both deuteriums lie about 1.09 A from the carbon but 1.78 A from each other, too far for a
  // bond between two hydrogens, so there is no third bond.
  ASSERT_EQ(run.model.CurrentMolecule->BondList.size(), 2u);
  for (const Bond& b : run.model.CurrentMolecule->BondList)
    EXPECT_TRUE(b.Flags & HydrogenEnd) << "a perceived bond to a hydrogen says so";
}

// Coordinates become units of 1/250 A: the value in thousandths is divided by 4 and the fraction
// dropped. A record is skipped as having no position if x, y and z are all 9999; one real
// coordinate is enough to keep it.
TEST(PdbReader, CoordinatesSerialsAndSkippedRecords) {
  LoadRun run;
  const std::string text = "HEADER    TEST\n" + AtomLine(7, " N  ", 1.0, -2.004, 3.0) +
                           AtomLine(99999, " C  ", 12.345, 0.003, -0.007, "", "HETATM") +
                           AtomLine(3, " QA ", 1, 1, 1) +           // pseudo-atom
                           AtomLine(4, " O  ", 9999, 9999, 9999) +  // no position
                           AtomLine(5, " O  ", 9999, 9999, 1) +     // two of three: read
                           "atom      6  C   ALA A   1       1.000   1.000   1.000\n"  // lower case
                           "TER\n" +
                           AtomLine(8, " S  ", 0, 0, 0);
  ASSERT_TRUE(run.ReadText(text, FormatPdb));
  // Serials 7, 99999, 5 and 8 remain, in file order. The last one stands after TER, which
  // therefore does not end the reading.
  ASSERT_EQ(run.Atoms().size(), 4u);
  EXPECT_EQ(run.model.AtomCount, 4);
  const Atom& n = run.AtomAt(0);
  EXPECT_EQ(n.Number, 7u);
  EXPECT_EQ(n.X, 250);
  EXPECT_EQ(n.Y, -501) << "-2004 thousandths div 4, toward zero";
  EXPECT_EQ(n.Z, 750) << "z keeps its sign";
  const Atom& c = run.AtomAt(1);
  EXPECT_EQ(c.Number, 99999u);
  EXPECT_EQ(c.X, 3086);
  EXPECT_EQ(c.Y, 0);
  EXPECT_EQ(c.Z, -1) << "-7 thousandths div 4, toward zero";
  EXPECT_EQ(run.AtomAt(2).Number, 5u);
  EXPECT_EQ(run.AtomAt(3).Number, 8u);
}

// Reading ends at the first record that begins with END, be it END, ENDMDL or ENDROOT. In the
// first case this also drops the CONECT record after the models, hence no bond; in the second the
// CONECT stands before END and counts.
TEST(PdbReader, ReadsOnlyTheFirstModelAndStopsAtEnd) {
  struct Case {
    std::string text;
    size_t atoms;
    uint32_t bonds;
  } cases[] = {
      {"MODEL 1\n" + AtomLine(1, " C  ", 0, 0, 0) + AtomLine(2, " C  ", 1.5, 0, 0) +
           "ENDMDL\nMODEL 2\n" + AtomLine(1, " C  ", 0, 0, 0) + "ENDMDL\n" + Conect(1, {2}),
       2, 0},
      {AtomLine(1, " C  ", 0, 0, 0) + AtomLine(2, " C  ", 1.5, 0, 0) + Conect(1, {2}) + "END\n" +
           AtomLine(3, " C  ", 3, 0, 0),
       2, 1},
      {AtomLine(1, " C  ", 0, 0, 0) + "ENDROOT\n" + AtomLine(2, " C  ", 3, 0, 0), 1, 0},
      {"REMARK nothing here\nEND\n", 0, 0},
  };
  for (const Case& c : cases) {
    LoadRun run;
    // ReadText does not perceive bonds: the two carbons 1.5 A apart in the first case stay
    // unbonded. It also succeeds on a file without atoms.
    ASSERT_TRUE(run.ReadText(c.text, FormatPdb));
    EXPECT_EQ(run.Atoms().size(), c.atoms) << c.text;
    EXPECT_EQ(run.model.BondCount, c.bonds) << c.text;
  }
}

// A bond given by the positions of its atoms in the atom list, counted from 0, so that
// expectations need no pointers.
struct BondSeen {
  size_t first, second;
  uint8_t flags;
};

// Keeps the order of the bond list, in which the newest bond comes first.
std::vector<BondSeen> BondsOf(const LoadRun& run) {
  std::vector<BondSeen> out;
  // A run that has read no atoms may have no molecule to look into.
  if (!run.model.CurrentMolecule) return out;
  for (const Bond& b : run.model.CurrentMolecule->BondList)
    out.push_back({run.IndexOf(b.First), run.IndexOf(b.Second), b.Flags});
  return out;
}

// A bond is made from the record of its lower serial. Files often list a bond under both atoms,
// and counting both would turn each single bond into a double one. Repeats under the lower serial
// raise the order, up to triple. Serials with no atom, here 0, -1 and 9, give nothing.
TEST(PdbReader, ConectRecordsGiveBondsAndOrders) {
  std::string atoms;
  // Serial i sits at position i - 1, so Conect(5, {3, 7}) is expected as the bond 4-6, with
  // partner 3 ignored as the lower one.
  for (int i = 1; i <= 8; ++i) atoms += AtomLine(i, " C  ", i, 0, 0);
  struct Case {
    std::string conect;
    std::vector<std::tuple<size_t, size_t, uint8_t>> bonds;  // newest first
  } cases[] = {
      {Conect(1, {2}), {{0, 1, OrderSingle}}},
      {Conect(1, {2, 2}), {{0, 1, OrderDouble}}},
      {Conect(1, {2, 2}) + Conect(1, {2}), {{0, 1, OrderTriple}}},
      {Conect(1, {2, 2, 2, 2}), {{0, 1, OrderTriple}}},  // a fourth time stays triple
      {Conect(2, {1}), {}},                              // lower partners add nothing
      {Conect(1, {2}) + Conect(2, {1}), {{0, 1, OrderSingle}}},
      {Conect(5, {3, 7}), {{4, 6, OrderSingle}}},
      {Conect(1, {2, 3, 4, 5}),
       {{0, 4, OrderSingle}, {0, 3, OrderSingle}, {0, 2, OrderSingle}, {0, 1, OrderSingle}}},
      {Conect(1, {2}) + Conect(3, {4}) + Conect(1, {2}),
       {{2, 3, OrderSingle}, {0, 1, OrderDouble}}},  // an older bond is upgraded in place
      {Conect(0, {1}) + Conect(-1, {2}) + Conect(1, {9}), {}},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.ReadText(atoms + c.conect, FormatPdb));
    const auto bonds = BondsOf(run);
    // The sizes must match before the loop indexes both lists with one counter.
    ASSERT_EQ(bonds.size(), c.bonds.size()) << c.conect;
    for (size_t i = 0; i < bonds.size(); ++i) {
      EXPECT_EQ(bonds[i].first, std::get<0>(c.bonds[i])) << c.conect;
      EXPECT_EQ(bonds[i].second, std::get<1>(c.bonds[i])) << c.conect;
      EXPECT_EQ(bonds[i].flags, std::get<2>(c.bonds[i])) << c.conect;
    }
  }
}

// Cut to 16 bits, 99999 would become 34463 and 70000 would become 4464. Both are below 40000, so
// the first record would count its partners as lower ones and make no bond.
TEST(PdbReader, ConectSerialsAbove16Bits) {
  const std::string text = AtomLine(40000, " C  ", 0, 0, 0) + AtomLine(99999, " C  ", 1.5, 0, 0) +
                           AtomLine(70000, " C  ", 3, 0, 0) + Conect(40000, {99999, 70000}) +
                           Conect(70000, {99999});
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatPdb));
  const auto bonds = BondsOf(run);
  ASSERT_EQ(bonds.size(), 3u);
  // Newest first: 70000-99999 was made last, and before it 40000-70000. The atoms stand in the
  // order 40000, 99999, 70000, so these are positions 2-1 and 0-2.
  EXPECT_EQ(bonds[0].first, 2u);
  EXPECT_EQ(bonds[0].second, 1u);
  EXPECT_EQ(bonds[1].first, 0u);
  EXPECT_EQ(bonds[1].second, 2u);
}

TEST(PdbReader, RepeatedConectUpgradesTheBondOfEquallyNumberedAtoms) {
  // Two atoms share serial 1; the bond joins the one the atom walk finds,
  // and the repeated record upgrades that bond rather than making another.
  const std::string text = AtomLine(1, " C  ", 0, 0, 0) + AtomLine(1, " C  ", 5, 0, 0) +
                           AtomLine(2, " C  ", 6, 0, 0) + Conect(1, {2}) + Conect(1, {2});
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatPdb));
  const auto bonds = BondsOf(run);
  ASSERT_EQ(bonds.size(), 1u);
  // Position 1 is the later of the two atoms with serial 1.
  EXPECT_EQ(bonds[0].first, 1u);
  EXPECT_EQ(bonds[0].second, 2u);
  EXPECT_EQ(bonds[0].flags, OrderDouble);
}

TEST(PdbReader, ConectNamingAtomsNotYetReadMakesNoBond) {
  const std::string text = Conect(1, {2}) + AtomLine(1, " C  ", 0, 0, 0) +
                           AtomLine(2, " C  ", 1.5, 0, 0) + Conect(1, {2});
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatPdb));
  const auto bonds = BondsOf(run);
  ASSERT_EQ(bonds.size(), 1u);
  // A single bond shows that the first CONECT was dropped and not held back until its atoms came:
  // otherwise the second would have raised the order to double.
  EXPECT_EQ(bonds[0].flags, OrderSingle);
}

// A coordinate record of residue `residue` (columns 23-26), with an
// alternate location in column 17 and an insertion code in column 27.
std::string AlternateLine(int serial, const std::string& name, char location, int residue,
                          char insertion, double x) {
  // Starts from a standard record and overwrites columns in place, with indexes one below the
  // column numbers. The residue must fit four characters, or the columns after it would shift.
  std::string line = AtomLine(serial, name, x, 0, 0, " C");
  line[16] = location;
  char number[8];
  std::snprintf(number, sizeof number, "%4d", residue);
  line.replace(22, 4, number);
  line[26] = insertion;
  return line;
}

// Records are alternates of one atom if name, residue number and insertion code agree and a
// location is given. The first in the file wins, whatever its letter: B is kept if it precedes A.
TEST(PdbReader, OnlyTheFirstAlternateLocationOfAnAtomIsKept) {
  struct Case {
    const char* what;
    std::string records;
    std::vector<uint32_t> kept;  // serials, in file order
  } cases[] = {
      {"A before B",
       AlternateLine(1, " N  ", ' ', 1, ' ', 0) + AlternateLine(2, " CA ", 'A', 1, ' ', 1) +
           AlternateLine(3, " CA ", 'B', 1, ' ', 1.2) + AlternateLine(4, " CB ", 'A', 1, ' ', 2) +
           AlternateLine(5, " CB ", 'B', 1, ' ', 2.2) + AlternateLine(6, " C  ", ' ', 1, ' ', 3),
       {1, 2, 4, 6}},
      {"whichever comes first",
       AlternateLine(1, " CA ", 'B', 1, ' ', 1) + AlternateLine(2, " CA ", 'A', 1, ' ', 1.2),
       {1}},
      {"digits mark locations too",
       AlternateLine(1, " CA ", '1', 1, ' ', 1) + AlternateLine(2, " CA ", '2', 1, ' ', 1.2),
       {1}},
      {"another residue, chain place or insertion code is another atom",
       AlternateLine(1, " CA ", 'A', 1, ' ', 1) + AlternateLine(2, " CA ", 'B', 2, ' ', 5) +
           AlternateLine(3, " CA ", 'B', 1, 'A', 9) + AlternateLine(4, " CB ", 'B', 1, ' ', 12),
       {1, 2, 3, 4}},
      {"records without a location are all kept",
       AlternateLine(1, " CA ", ' ', 1, ' ', 1) + AlternateLine(2, " CA ", ' ', 1, ' ', 5),
       {1, 2}},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.ReadText(c.records, FormatPdb)) << c.what;
    std::vector<uint32_t> serials;
    for (const Atom* a : run.Atoms()) serials.push_back(a->Number);
    EXPECT_EQ(serials, c.kept) << c.what;
    EXPECT_EQ(run.model.AtomCount, int32_t(c.kept.size())) << c.what;
  }
}

// The B conformer, serial 3, is not stored, so the CONECT records that name it find no atom and
// one bond is left.
TEST(PdbReader, ConformersAreNeitherBondedByConectNorByPerception) {
  // Two conformers of a side chain 0.4 A apart: all four atoms would be
  // within bonding distance of each other.
  const std::string text = AlternateLine(1, " CA ", ' ', 1, ' ', 0) +
                           AlternateLine(2, " CB ", 'A', 1, ' ', 1.5) +
                           AlternateLine(3, " CB ", 'B', 1, ' ', 1.9) + Conect(1, {2, 3}) +
                           Conect(2, {1}) + Conect(3, {1});
  LoadRun run;
  ASSERT_TRUE(run.LoadText(text, FormatPdb));
  ASSERT_EQ(run.Atoms().size(), 2u);
  const auto bonds = BondsOf(run);
  ASSERT_EQ(bonds.size(), 1u);
  // Either atom may be the first end of the bond, so the ends are compared in sorted order.
  EXPECT_EQ(std::min(bonds[0].first, bonds[0].second), 0u);
  EXPECT_EQ(std::max(bonds[0].first, bonds[0].second), 1u);
}

TEST(PdbReader, FullTypeTableLeavesNewNamesOut) {
  LoadRun run;
  // Fill the table to the PDB reader's limit of 199 names.
  for (int i = 0; run.types.TypeCount < kPdbTypeLimit; ++i) {
    ASSERT_TRUE(TypeIndexOf(run.types, TypeName{'Z', 'Z', char('A' + i / 26), char('A' + i % 26)},
                            kTypeLimit));
  }
  const std::string text = AtomLine(1, " CA ", 0, 0, 0) + AtomLine(2, " XX ", 1.5, 0, 0) +
                           AtomLine(3, " CA ", 3, 0, 0) + AtomLine(4, " YY ", 4.5, 0, 0) +
                           Conect(1, {2, 3});
  ASSERT_TRUE(run.ReadText(text, FormatPdb));
  // " CA " is in the table before the fill, so atoms 1 and 3 still find their type. " XX " and "
  // YY " would need new entries, and their atoms are left out.
  ASSERT_EQ(run.Atoms().size(), 2u);
  EXPECT_EQ(run.AtomAt(0).Number, 1u);
  EXPECT_EQ(run.AtomAt(1).Number, 3u);
  EXPECT_EQ(run.model.AtomCount, 2);
  EXPECT_EQ(run.types.TypeCount, kPdbTypeLimit);
  // Two atoms are left out, but the file raises the message once.
  EXPECT_EQ(run.messages.Texts, std::vector<std::string>{"Too many new atom types"});
  EXPECT_EQ(run.model.BondCount, 1u) << "the left-out atom 2 takes no bond";
}

}  // namespace
}  // namespace zelto
