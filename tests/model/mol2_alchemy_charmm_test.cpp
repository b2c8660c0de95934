// The MOL2, Alchemy and CHARMm card readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "load_test_support.h"

namespace zelto {
namespace {

using testing::LoadRun;
using testing::TempFile;

// Feeds small texts to the MOL2, Alchemy and CHARMm readers and checks the atoms, types, bonds and
// messages that come out. Helper functions put together the text of each format, LoadRun runs the
// reader on it, and the tests look at the resulting model. The type name functions are also tested
// alone, since the column in which a name starts decides its element. The formats part ways on a
// full type table: MOL2 and Alchemy atoms fall back to nitrogen, while a CHARMm read fails.
std::string Name(const TypeName& n) {
  return std::string(n.data(), 4);
}

// Goes through the list from the front, where the newest bond stands, so the flags come out in the
// reverse order of the bond lines in the file.
std::vector<uint8_t> BondFlags(const LoadRun& run) {
  std::vector<uint8_t> out;
  if (run.model.CurrentMolecule) {
    for (const Bond& b : run.model.CurrentMolecule->BondList) out.push_back(b.Flags);
  }
  return out;
}

void FillTypeTable(TypeTable& types, int limit) {
  // The loop watches TypeCount and not i, because a name already in the table adds nothing. The
  // names run ZZAA to ZZAZ, then ZZBA and so on.
  for (int i = 0; types.TypeCount < limit; ++i) {
    TypeIndexOf(types, TypeName{'Z', 'Z', char('A' + i / 26), char('A' + i % 26)}, limit);
  }
}

TEST(Mol2TypeName, SybylTypes) {
  struct Case {
    std::string type, name;
    int element;
  } cases[] = {
      {"C.3", " C3 ", 6},   {"C.ar", " C  ", 6},
      {"N.am", " N  ", 7},  {"N.pl3", " N3 ", 7},
      {"O.co2", " Oco", 8}, {"N.4", " N4 ", 7},
      {"N.4+", " N4 ", 7},  {"S.o2", " So2", 16},
      {"Cl", "CL  ", 17},   {"Du", "DU  ", 0},
      {"H", " H  ", 1},     {"Co.oh", "COoh", 27},
      {"C.", " C  ", 6},    {"oh", "oH  ", 0},
      {"c3", "c3  ", 0},    {std::string(""), std::string(" \0  ", 4), 0},
  };
  // A one-letter element goes into the second column after a blank, a two-letter one starts in the
  // first. The endings ar and am are dropped, and pl3 keeps just its digit, while co2 and o2 stay
  // whole. The second letter is raised to a capital but the first is left as it is, so oh becomes
  // oH and matches no element.
  for (const Case& c : cases) {
    EXPECT_EQ(Name(Mol2TypeName(c.type)), c.name) << c.type;
    EXPECT_EQ(ElementOfName(Mol2TypeName(c.type)), c.element) << c.type;
  }
}

// The atom and bond texts must end with a newline, or the next section header would run on from
// their last line. SMALL and NO_CHARGES fill the two lines that the reader skips after the counts.
std::string Mol2(const std::string& counts, const std::string& atoms, const std::string& bonds) {
  return "@<TRIPOS>MOLECULE\nname\n" + counts + "\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n" + atoms +
         "@<TRIPOS>BOND\n" + bonds;
}

TEST(Mol2Reader, AtomLinesAndBondTypes) {
  LoadRun run;
  const std::string atoms =
      "      1 C1          1.0000    2.0000    3.0000 C.ar    1 LIG  0.0\n"
      "      2 C2 0 0 0 C.3\n"
      "      3 C3 0 0 1 Cl\n"
      "      4 C4 0 0 0 H\n"
      "      5 C5 0 0 0 N.pl3\n";
  const std::string bonds =
      "1 1 2 ar\n2 1 3 AR\n3 1 4 am\n4 1 5 Am\n5 2 3 2\n6 2 4 1\n"
      "7 2 5 3\n8 3 4 du\n9 3 5 un\n10 4 5 1x\n";
  ASSERT_TRUE(run.ReadText(Mol2(" 5 10 0 0 0", atoms, bonds), FormatMol2));
  ASSERT_EQ(run.Atoms().size(), 5u);
  const Atom& a = run.AtomAt(0);
  EXPECT_EQ(a.Number, 1u);
  EXPECT_EQ(run.TypeOf(0), " C  ");
  EXPECT_EQ((std::vector<int32_t>{a.X, a.Y, a.Z}), (std::vector<int32_t>{250, 500, 750}));
  EXPECT_EQ(run.ElementOf(2), 17);
  EXPECT_EQ(run.ElementOf(4), 7);
  EXPECT_EQ(BondFlags(run),
            (std::vector<uint8_t>{OrderSingle, OrderSingle, OrderDouble, OrderAromatic,
                                  OrderAromatic, OrderAromatic, OrderAromatic}))
      << "3, du and un make no bond";
}

TEST(Mol2Reader, SectionsAndCounts) {
  const std::string twoAtoms = "1 A 0 0 0 C.3\n2 B 1.5 0 0 C.3\n";
  struct Case {
    const char* what;
    std::string text;
    size_t atoms;
    uint32_t bonds;
  } cases[] = {
      {"atoms before any MOLECULE section", "@<TRIPOS>ATOM\n" + twoAtoms, 0, 0},
      {"the two lines after the counts are skipped whatever they hold",
       "@<TRIPOS>MOLECULE\nname\n2 0\n@<TRIPOS>ATOM\n" + twoAtoms, 0, 0},
      {"comments and blank lines",
       "# made by hand\n\n#\t@<TRIPOS>ATOM\n" + Mol2("2 1", twoAtoms, "1 1 2 1\n"), 2, 1},
      {"only the first molecule; the second one's sections are passed over",
       Mol2("2 1", twoAtoms, "1 1 2 1\n") + Mol2("1 1", "1 A 5 5 5 O.3\n", "1 1 2 2\n"), 2, 1},
      {"a short file ends the section", Mol2("2 9", twoAtoms, "1 1 2 1\n"), 2, 1},
      {"a count above 16 bits", "@<TRIPOS>MOLECULE\nname\n70000\n\n\n@<TRIPOS>ATOM\n" + twoAtoms, 2,
       0},
      // The section's next line is taken for the third atom, which it
      // cannot place: left out, and said as a line cut short.
      {"the count, not the next section, ends the atoms", Mol2("3 1", twoAtoms, "1 1 2 1\n"), 2, 0},
      {"no counts", Mol2("", twoAtoms, "1 1 2 1\n"), 0, 0},
      {"atom lines missing their coordinates are left out", Mol2("2 1", "1\n2 B\n", "1 1 2 1\n"), 0,
       0},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.ReadText(c.text, FormatMol2)) << c.what;
    EXPECT_EQ(run.Atoms().size(), c.atoms) << c.what;
    EXPECT_EQ(run.model.BondCount, c.bonds) << c.what;
  }
}

// A file of several MOLECULE sections: the chosen one is read with its own
// bonds (each molecule numbers its atoms from 1), the molecules are
// counted, and without a choice a warning says how many were left out.
TEST(Mol2Reader, ChoosesAMoleculeAndCountsThem) {
  const std::string text =
      "# a library of three\n" + Mol2("2 1", "1 C1 1.0 0 0 C.3\n2 O1 2.0 0 0 O.3\n", "1 1 2 1\n") +
      Mol2("3 2", "1 N1 5.0 0 0 N.3\n2 C1 6.5 0 0 C.3\n3 S1 8.0 0 0 S.3\n", "1 1 2 1\n2 2 3 2\n") +
      Mol2("1 0", "1 P1 9.0 0 0 P.3\n", "");
  struct Case {
    int record;
    bool chosen;
    bool ok;
    std::vector<int> elements;
    std::vector<int32_t> xs;
    uint32_t bonds;
  } cases[] = {
      {1, false, true, {6, 8}, {250, 500}, 1},
      {1, true, true, {6, 8}, {250, 500}, 1},
      {2, true, true, {7, 6, 16}, {1250, 1625, 2000}, 2},
      {3, true, true, {15}, {2250}, 0},
      {4, true, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    LoadRun run;
    run.model.Choice.Record = c.record;
    run.model.Choice.Chosen = c.chosen;
    ResetModel(run.model);
    TempFile file(text);
    ASSERT_TRUE(OpenInput(run.input, file.Path()));
    LoadReport report;
    EXPECT_EQ(RunReader(FormatMol2, run.input, run.model, run.types, run.messages, report), c.ok)
        << c.record;
    CloseInput(run.input);
    std::vector<int> elements;
    std::vector<int32_t> xs;
    for (size_t i = 0; i < run.Atoms().size(); ++i) {
      elements.push_back(run.ElementOf(i));
      xs.push_back(run.AtomAt(i).X);
    }
    EXPECT_EQ(elements, c.elements) << c.record;
    EXPECT_EQ(xs, c.xs) << c.record;
    EXPECT_EQ(run.model.BondCount, c.bonds) << c.record;
    EXPECT_EQ(run.model.Parts.Records, 3) << c.record;
    // Which of how many is the programs' to say (Parts), not a doubt.
    EXPECT_EQ(report.Warnings, std::vector<std::string>{}) << c.record;
    EXPECT_EQ(run.messages.Texts,
              c.ok ? std::vector<std::string>{}
                   : std::vector<std::string>{"there is no record 4: the file holds 3 records"})
        << c.record;
  }
  // Two molecules: the first is read, and both are counted.
  LoadRun two;
  ASSERT_TRUE(two.LoadText(
      Mol2("1 0", "1 C1 0 0 0 C.3\n", "") + Mol2("1 0", "1 O1 0 0 0 O.3\n", ""), FormatMol2));
  EXPECT_EQ(two.model.Parts.Records, 2);
  EXPECT_EQ(two.Atoms().size(), 1u);
}

TEST(Mol2Reader, FortyThousandAtomsAreRead) {
  std::string atoms;
  for (int i = 1; i <= 40000; ++i)
    atoms += std::to_string(i) + " H " + std::to_string(i) + " 0 0 H\n";
  LoadRun run;
  // 40000 lies above 32767, so a signed 16-bit atom count or atom number would fail here.
  ASSERT_TRUE(run.ReadText(Mol2("40000 1", atoms, "1 39999 40000 1\n"), FormatMol2));
  EXPECT_EQ(run.model.AtomCount, 40000);
  ASSERT_EQ(run.model.BondCount, 1u);
  // Atom numbers start at 1 and list positions at 0, so atom 39999 stands at 39998.
  EXPECT_EQ(run.IndexOf(run.model.CurrentMolecule->BondList.front().First), 39998u);
}

TEST(Mol2Reader, FullTypeTableGivesNitrogen) {
  LoadRun run;
  FillTypeTable(run.types, kTypeLimit);
  // Fe is not in the full table and cannot be added, so its atom is kept as nitrogen without a
  // message. The name for C.ar is already there and is still found.
  ASSERT_TRUE(run.ReadText(Mol2("2 0", "1 A 0 0 0 Fe\n2 B 0 0 0 C.ar\n", ""), FormatMol2));
  EXPECT_EQ(run.TypeOf(0), " N  ");
  EXPECT_EQ(run.TypeOf(1), " C  ");
  EXPECT_TRUE(run.messages.Texts.empty());
}

TEST(AlchemyTypeName, AliasesAndColumnEight) {
  struct Case {
    std::string type, name;
    int element;
  } cases[] = {
      {"CAR ", " C  ", 6},  {"car ", " C  ", 6}, {"NPL3", " N3 ", 7},  {"SO2 ", " S2 ", 16},
      {"NAR ", " N  ", 7},  {"NAM ", " N  ", 7}, {"CA  ", "CA  ", 20}, {"CL  ", "CL  ", 17},
      {"C3  ", " C3 ", 6},  {"c3  ", " C3 ", 6}, {"H   ", " H  ", 1},  {"N3+ ", " N3+", 7},
      {"NA  ", "NA  ", 11},
  };
  // CAR, NAR and NAM shrink to the bare element, but CA and NA keep both letters and stay calcium
  // and sodium, so an alias has to match as a whole.
  for (const Case& c : cases) {
    LoadRun run;
    InputScanner& in = run.input;
    const std::string line = "    1 " + c.type + "  0.0000   0.0000   0.0000";
    // AlchemyTypeName works on the scanner's current line, so the text, its closing NUL and the
    // length are put there by hand in place of a read.
    std::memcpy(in.LineBuffer.data(), line.c_str(), line.size() + 1);
    in.LineLength = line.size();
    EXPECT_EQ(Name(AlchemyTypeName(in)), c.name) << c.type;
    EXPECT_EQ(ElementOfName(AlchemyTypeName(in)), c.element) << c.type;
  }
}

// The type is padded to four characters so that a short one does not shift the coordinates out of
// their columns.
std::string AlchemyAtom(int number, const std::string& type, double x, double y, double z) {
  char line[128];
  std::snprintf(line, sizeof line, "%5d %-4s%10.4f%9.4f%9.4f     0.0000\n", number, type.c_str(), x,
                y, z);
  return line;
}

std::string AlchemyHeader(int atoms, int bonds) {
  char line[64];
  std::snprintf(line, sizeof line, "%5d ATOMS, %5d BONDS,     0 CHARGES\n", atoms, bonds);
  return line;
}

TEST(AlchemyReader, AtomsAndBondKinds) {
  const std::string text = AlchemyHeader(3, 6) + AlchemyAtom(1, "C3", 27.34, -1.2345, 2.614) +
                           AlchemyAtom(2, "O2", 0, 0, 0) + AlchemyAtom(3, "CL", 1, 1, 1) +
                           "    1     1     2  DOUBLE\n    2     1     3  SINGLE\n"
                           "    3     2     3  AROMATIC\n    4     3     1  TRIPLE\n"
                           "    5     1     2  double\n    6     1     3  QUAD\n";
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatAlchemy));
  ASSERT_EQ(run.Atoms().size(), 3u);
  const Atom& c = run.AtomAt(0);
  EXPECT_EQ(c.Number, 1u);
  // The fraction is dropped toward zero after scaling: 2.614 times 250 is 653.5 and gives 653, and
  // -1.234 times 250 is -308.5 and gives -308.
  EXPECT_EQ(c.X, 6835);
  EXPECT_EQ(c.Y, -308);  // -1.234 in the seven columns
  EXPECT_EQ(c.Z, 653);
  EXPECT_EQ(run.TypeOf(0), " C3 ");
  EXPECT_EQ(run.ElementOf(2), 17);
  // Six bond lines give four bonds: lower-case double and the unknown QUAD make none, whereas MOL2
  // bond types match in either case.
  EXPECT_EQ(BondFlags(run),
            (std::vector<uint8_t>{OrderTriple, OrderAromatic, OrderSingle, OrderDouble}));
}

TEST(AlchemyReader, CountsAndShortFiles) {
  struct Case {
    std::string text;
    bool ok;
    size_t atoms;
  } cases[] = {
      {"", false, 0},
      {AlchemyHeader(0, 0), false, 0},
      {"   -2 ATOMS\n", false, 0},
      {"ATOMS\n", false, 0},
      {AlchemyHeader(5, 2) + AlchemyAtom(1, "C3", 0, 0, 0), true, 1},
  };
  // A count that is missing, zero or negative fails the read. A header that promises 5 atoms
  // before a single atom line does not: that atom is kept.
  for (const Case& c : cases) {
    LoadRun run;
    EXPECT_EQ(run.ReadText(c.text, FormatAlchemy), c.ok) << c.text;
    EXPECT_EQ(run.Atoms().size(), c.atoms) << c.text;
  }
}

TEST(AlchemyReader, FullTypeTableGivesNitrogen) {
  LoadRun run;
  FillTypeTable(run.types, kTypeLimit);
  ASSERT_TRUE(run.ReadText(AlchemyHeader(1, 0) + AlchemyAtom(1, "FE", 0, 0, 0), FormatAlchemy));
  EXPECT_EQ(run.TypeOf(0), " N  ");
  EXPECT_TRUE(run.messages.Texts.empty());
}

std::string CharmmAtom(int number, const std::string& name, double x, double y, double z) {
  char line[128];
  std::snprintf(line, sizeof line, "%5d%5d %-4s %-4s%10.5f%10.5f%10.5f %-4s %-4s%10.5f\n", number,
                1, "MET", name.c_str(), x, y, z, "A", "1", 0.0);
  return line;
}

TEST(CharmmReader, TitlesCountAndAtoms) {
  const std::string text = "* title\n* more\n*\n    3\n" + CharmmAtom(1, "CA", -2.419, 27.34, 1.0) +
                           CharmmAtom(2, "CL1", 0, 0, 0) + CharmmAtom(3, "HT1", 0, 0, 0);
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatCharmm));
  ASSERT_EQ(run.Atoms().size(), 3u);
  const Atom& a = run.AtomAt(0);
  EXPECT_EQ(a.Number, 1u);
  EXPECT_EQ(a.X, -604);
  EXPECT_EQ(a.Y, 6835);
  EXPECT_EQ(a.Z, 250);
  // The left-justified name is moved one column to the right, so CA is read as a carbon name and
  // not as calcium, which would start in the first column.
  EXPECT_EQ(run.TypeOf(0), " CA ");
  EXPECT_EQ(run.TypeOf(1), " CL1");
  EXPECT_EQ(run.ElementOf(1), 6) << "left-justified names lose the element column";
  EXPECT_EQ(run.ElementOf(2), 1);
  EXPECT_EQ(run.AtomAt(2).Number, 3u);
}

// CHARMm card files write numbered hydrogens after the name's blank:
// " 1HB" is a hydrogen as "1HB " is in a PDB file.
TEST(CharmmReader, NumberedHydrogenNamesAreHydrogens) {
  const std::string text = "*\n    4\n" + CharmmAtom(1, "1HB", 0, 0, 0) +
                           CharmmAtom(2, "2HG", 1, 0, 0) + CharmmAtom(3, "3HD2", 2, 0, 0) +
                           CharmmAtom(4, "1CB", 3, 0, 0);
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatCharmm));
  ASSERT_EQ(run.Atoms().size(), 4u);
  for (size_t i : {0, 1, 2}) {
    EXPECT_EQ(run.ElementOf(i), 1) << run.TypeOf(i);
    EXPECT_TRUE(run.AtomAt(i).Flags & IsHydrogen) << run.TypeOf(i);
  }
  EXPECT_EQ(run.ElementOf(3), 0) << "a digit before another letter names no element";
  EXPECT_TRUE(run.model.HasHydrogen);
}

TEST(CharmmReader, Counts) {
  struct Case {
    std::string text;
    bool ok;
    size_t atoms;
  } cases[] = {
      {"", false, 0},
      {"* only a title\n", false, 0},
      {"*\n    0\n", false, 0},
      {"*\n   -1\n" + CharmmAtom(1, "CA", 0, 0, 0), true, 0},
      {"    2\n" + CharmmAtom(1, "CA", 0, 0, 0), true, 1},  // no title; a short file
  };
  // A count of 0 fails, yet -1 succeeds and leaves the atom line unread. Title lines are optional,
  // and a file that ends before its count is reached keeps the atoms it has.
  for (const Case& c : cases) {
    LoadRun run;
    EXPECT_EQ(run.ReadText(c.text, FormatCharmm), c.ok) << c.text;
    EXPECT_EQ(run.Atoms().size(), c.atoms) << c.text;
  }
}

TEST(CharmmReader, FullTypeTableFailsTheRead) {
  LoadRun run;
  FillTypeTable(run.types, kTypeLimit);
  const std::string text = "*\n    3\n" + CharmmAtom(1, "CA", 0, 0, 0) +
                           CharmmAtom(2, "FE", 0, 0, 0) + CharmmAtom(3, "CA", 0, 0, 0);
  EXPECT_FALSE(run.ReadText(text, FormatCharmm));
  // The third atom has the same type as the first, which the table holds, so its absence shows
  // that the read stops at the refused atom and does not just skip it.
  ASSERT_EQ(run.Atoms().size(), 1u) << "atoms before the refusal stay";
  EXPECT_EQ(run.model.AtomCount, 1);
  EXPECT_EQ(run.messages.Texts, std::vector<std::string>{"Too many new atom types"});
}

}  // namespace
}  // namespace zelto
