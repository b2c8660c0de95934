// The XYZ and MDL Mol readers, and the carbon-bond rescaling of MDL files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "load_test_support.h"

namespace zelto {
namespace {

using testing::LoadRun;

// Checks how XYZ and MDL Mol text turns into atoms, types and bonds. Each test hands a text and
// its format to LoadRun and then looks at the model and type table it filled; the MDL texts come
// mostly from Mdl, which lays out lists of atoms and bonds in the fixed columns of the format.
// Expected positions are in model units, 250 to the Angstrom. The last MDL tests cover the
// rescaling that brings a carbon single bond to 1.54 A, and which files it applies to.
std::string Name(const TypeName& n) {
  return std::string(n.data(), 4);
}

TEST(SymbolTypeName, OneAndTwoLetterSymbols) {
  struct Case {
    // A single letter goes to the second place of the name and two letters fill the first two. The
    // second letter is raised to upper case but the first is kept, so "cl" becomes "cL" and names
    // no element. The name for an empty text needs its explicit length of 4, since a plain literal
    // would end at the NUL.
    std::string text, name;
  } cases[] = {
      {"C", " C  "},
      {"Cl", "CL  "},
      {"cl", "cL  "},
      {"  C", " C  "},
      {"C   0  0", " C  "},
      {"Cl  0  0", "CL  "},
      {"H", " H  "},
      {"FE", "FE  "},
      {std::string(""), std::string(" \0  ", 4)},  // no symbol: no element
  };
  for (const Case& c : cases) EXPECT_EQ(Name(SymbolTypeName(c.text)), c.name) << c.text;
  EXPECT_EQ(ElementOfName(SymbolTypeName("cl")), 0);
  EXPECT_EQ(ElementOfName(SymbolTypeName("Cl")), 17);
  EXPECT_EQ(ElementOfName(SymbolTypeName("")), 0);
}

TEST(XyzReader, AtomsNumberedFromZeroWithZKeepingItsSign) {
  LoadRun run;
  ASSERT_TRUE(
      run.ReadText("3\ncomment\tline\n"
                   "C 1.0 2.0 -3.0\n"
                   "  O   0.0039  -0.0039   1.2345  extra fields\n"
                   "Cl 1e30 -1e30 nan\n",
                   FormatXyz));
  // The chlorine stands nowhere: it is left out (coordinates_test.cpp).
  ASSERT_EQ(run.Atoms().size(), 2u);
  struct Expected {
    uint32_t number;
    int32_t x, y, z;
    int element;
  } expected[] = {{0, 250, 500, -750, 6}, {1, 0, 0, 308, 8}};
  for (size_t i = 0; i < 2; ++i) {
    const Atom& a = run.AtomAt(i);
    EXPECT_EQ(a.Number, expected[i].number);
    EXPECT_EQ(a.X, expected[i].x) << i;
    EXPECT_EQ(a.Y, expected[i].y) << i;
    EXPECT_EQ(a.Z, expected[i].z) << i;
    EXPECT_EQ(run.ElementOf(i), expected[i].element) << i;
  }
  EXPECT_EQ(run.model.BondCount, 0u);
}

// The first word of the line must be a whole number above zero; "two" and "2.0" both fail. Success
// hangs on that count and not on the atoms found: a count of 5 with two atoms gives two, and a
// file that stops after the comment loads with none.
TEST(XyzReader, CountLine) {
  struct Case {
    std::string text;
    bool ok;
    size_t atoms;
  } cases[] = {
      {"", false, 0},
      {"0\n\n", false, 0},
      {"-2\n\nC 0 0 0\n", false, 0},
      {"two\n\nC 0 0 0\n", false, 0},
      {"2.0\n\nC 0 0 0\nC 1 0 0\n", false, 0},
      {"  2 atoms\n\nC 0 0 0\nC 1 0 0\n", true, 2},
      {"2\n\nC 0 0 0\nC 1 0 0\n2\n\nC 0 0 0\nC 1 0 0\n", true, 2},  // the first frame only
      {"5\n\nC 0 0 0\nC 1 0 0\n", true, 2},                         // a short file ends the atoms
      {"1\ncomment", true, 0},
  };
  for (const Case& c : cases) {
    LoadRun run;
    EXPECT_EQ(run.ReadText(c.text, FormatXyz), c.ok) << c.text;
    EXPECT_EQ(run.Atoms().size(), c.atoms) << c.text;
  }
}

TEST(XyzReader, TabsAreNotSeparators) {
  LoadRun run;
  ASSERT_TRUE(run.ReadText("1\n\nC\t1.0 2.0 3.0 4.0\n", FormatXyz));
  EXPECT_EQ(run.TypeOf(0), "C\t  ");
  EXPECT_EQ(run.ElementOf(0), 0);
  EXPECT_EQ(run.AtomAt(0).X, 500) << "the word 'C<tab>1.0' took the symbol's place";
}

// 40000 is more than a signed 16-bit count can hold. The last atom lies at 79998 A, or 79998 x 250
// = 39999 x 500 units.
TEST(XyzReader, FortyThousandAtomsAreCounted) {
  std::string text = "40000\nbig\n";
  for (int i = 0; i < 40000; ++i) text += "H " + std::to_string(i * 2) + " 0 0\n";
  LoadRun run;
  ASSERT_TRUE(run.ReadText(text, FormatXyz));
  ASSERT_EQ(run.model.AtomCount, 40000);
  EXPECT_EQ(run.model.CurrentMolecule->AtomList.back().Number, 39999u);
  EXPECT_EQ(run.model.CurrentMolecule->AtomList.back().X, 39999 * 500);
}

TEST(XyzReader, FullTypeTableGivesNitrogen) {
  LoadRun run;
  // The loop watches TypeCount and not i because the table starts with names in it, " C  " among
  // them. The made-up names run ZZAA, ZZAB and so on, each one new.
  for (int i = 0; run.types.TypeCount < kTypeLimit; ++i) {
    TypeIndexOf(run.types, TypeName{'Z', 'Z', char('A' + i / 26), char('A' + i % 26)}, kTypeLimit);
  }
  ASSERT_TRUE(run.ReadText("2\n\nHe 0 0 0\nC 1 0 0\n", FormatXyz));
  // Helium finds no free place and falls back to nitrogen without a message, while carbon, already
  // in the table, is still found.
  EXPECT_EQ(run.TypeOf(0), " N  ");
  EXPECT_EQ(run.TypeOf(1), " C  ");
  EXPECT_TRUE(run.messages.Texts.empty());
}

// An MDL record: three header lines, the counts line, atoms and bonds.
struct MdlAtom {
  double x, y, z;
  std::string symbol;
};
// Atom numbers count from one. The values are written as given, so a test can name an atom that
// does not exist or an unusual type.
struct MdlBond {
  int a, b, type;
};

std::string Mdl(const std::vector<MdlAtom>& atoms, const std::vector<MdlBond>& bonds,
                const std::string& programLine = "  program") {
  char line[128];
  std::string text = "title\n" + programLine + "\n\n";
  // Each count has three columns, so up to 999 atoms or bonds keep the layout; a larger number
  // would shift the fields behind it.
  std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(),
                bonds.size());
  text += line;
  for (const MdlAtom& a : atoms) {
    // The coordinates are ten columns each with no blank guaranteed between them, so they can be
    // told apart only by column.
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                  a.x, a.y, a.z, a.symbol.c_str());
    text += line;
  }
  for (const MdlBond& b : bonds) {
    std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", b.a, b.b, b.type);
    text += line;
  }
  return text + "M  END\n$$$$\n";
}

// Atoms are numbered from one here, not from zero as in XYZ. None of them is a plain carbon, as
// "c" and "Cl" do not count, so no rescaling disturbs the positions: -1.2345 x 250 = -308.6 is cut
// to -308. Of the six bonds listed, five are kept.
TEST(MdlReader, AtomsBondsAndOrders) {
  LoadRun run;
  ASSERT_TRUE(run.ReadText(Mdl({{-1.2345, 2.0, 3.0, "N"},
                                {0, 0, 0, "O"},
                                {1, 1, 1, "Cl"},
                                {2, 2, 2, "S"},
                                {3, 3, 3, "c"}},
                               {{1, 2, 1}, {2, 3, 2}, {3, 4, 3}, {4, 5, 4}, {1, 5, 8}, {1, 9, 1}}),
                           FormatMdl));
  ASSERT_EQ(run.Atoms().size(), 5u);
  const Atom& n = run.AtomAt(0);
  EXPECT_EQ(n.Number, 1u);
  EXPECT_EQ(n.X, -308);
  EXPECT_EQ(n.Y, 500);
  EXPECT_EQ(n.Z, 750);
  EXPECT_EQ(run.AtomAt(4).Number, 5u);
  EXPECT_EQ(run.ElementOf(2), 17);
  EXPECT_EQ(run.ElementOf(4), 0) << "a lower-case symbol names no element";
  std::vector<uint8_t> orders;
  for (const Bond& b : run.model.CurrentMolecule->BondList) orders.push_back(b.Flags);
  EXPECT_EQ(orders, (std::vector<uint8_t>{OrderSingle, OrderAromatic, OrderTriple, OrderDouble,
                                          OrderSingle}))
      << "type 8 is single; atom 9 does not exist";
}

// As in XYZ, no atom count means failure, but a file shorter than its counts loads what is there:
// one atom of two, or one atom with none of its five bonds.
TEST(MdlReader, CountsLine) {
  struct Case {
    std::string text;
    bool ok;
    size_t atoms;
  } cases[] = {
      {"", false, 0},
      {"a\nb\nc\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\n", false, 0},
      {"a\nb\nc\nxyz\n", false, 0},
      {"a\nb\nc\n  2  0\n    0.0000    0.0000    0.0000 C   0\n", true, 1},  // short file
      {"a\nb\nc\n  1  5\n    0.0000    0.0000    0.0000 C   0\n", true, 1},
  };
  for (const Case& c : cases) {
    LoadRun run;
    EXPECT_EQ(run.ReadText(c.text, FormatMdl), c.ok) << c.text;
    EXPECT_EQ(run.Atoms().size(), c.atoms) << c.text;
  }
}

// Flattens the atoms in list order to x, y, z, x, y, z, so the expected values read in groups of
// three.
std::vector<int32_t> Positions(const LoadRun& run) {
  std::vector<int32_t> out;
  for (const Atom* a : run.Atoms()) out.insert(out.end(), {a->X, a->Y, a->Z});
  return out;
}

// The factor is 385 units, which is 1.54 A, over the length of the last usable carbon single bond,
// and applies to every atom, carbon or not. In the first case the bond is 250 long, so the oxygen
// at 500, 125 moves to 770, 192. A bond of length zero would give no finite factor, so the one
// listed before it counts. All atoms lie at z = 0, which makes each case a drawing.
TEST(MdlReader, RescalesToTheLastListedCarbonSingleBond) {
  struct Case {
    const char* what;
    std::vector<MdlAtom> atoms;
    std::vector<MdlBond> bonds;
    std::vector<int32_t> positions;
  } cases[] = {
      {"a 1.00 A carbon bond grows by 1.54",
       {{0, 0, 0, "C"}, {1, 0, 0, "C"}, {2, 0.5, 0, "O"}},
       {{1, 2, 1}, {2, 3, 1}},
       {0, 0, 0, 385, 0, 0, 770, 192, 0}},  // 125 x 1.54 = 192.5: ties go to even
      {"only a double carbon bond: unchanged",
       {{0, 0, 0, "C"}, {1, 0, 0, "C"}},
       {{1, 2, 2}},
       {0, 0, 0, 250, 0, 0}},
      {"the bond listed last sets the scale",
       {{0, 0, 0, "C"}, {1, 0, 0, "C"}, {0, 2, 0, "C"}},
       {{1, 2, 1}, {1, 3, 1}},
       {0, 0, 0, 192, 0, 0, 0, 385, 0}},  // 250 x 385/500 = 192.5, to even
      {"carbons at one position are passed over",
       {{0, 0, 0, "C"}, {1, 0, 0, "C"}, {0, 0, 0, "C"}},
       {{1, 2, 1}, {1, 3, 1}},
       {0, 0, 0, 385, 0, 0, 0, 0, 0}},
      {"chlorine is no plain carbon",
       {{0, 0, 0, "C"}, {1, 0, 0, "Cl"}},
       {{1, 2, 1}},
       {0, 0, 0, 250, 0, 0}},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.ReadText(Mdl(c.atoms, c.bonds), FormatMdl)) << c.what;
    EXPECT_EQ(Positions(run), c.positions) << c.what;
    const Box& box = run.model.ModelBox;
    // Starts at the lowest value so that the first atom replaces it, whatever its sign.
    int32_t maxX = INT32_MIN;
    for (const Atom* a : run.Atoms()) maxX = std::max(maxX, a->X);
    EXPECT_EQ(box.MaxX, maxX) << c.what << ": the box scales with the atoms";
  }
}

// The reader has to convert the words themselves, not doubles made from them, or 32.26 would end
// at 8064. Fractions are still cut: 100.123 x 250 = 25030.75 gives 25030.
TEST(XyzReader, CoordinatesWithThreeDecimalsConvertExactly) {
  LoadRun run;
  ASSERT_TRUE(run.ReadText("2\n\nC 32.26 -32.26 0.004\nO 1.001 -0.003 100.123\n", FormatXyz));
  ASSERT_EQ(run.Atoms().size(), 2u);
  EXPECT_EQ(Positions(run), (std::vector<int32_t>{8065, -8065, 1, 250, 0, 25030}));
}

// A file counts as a drawing when its code is 2D, in either case, or when every z is 0, even if
// the code says 3D. Otherwise the coordinates are taken as real distances and stay as they are.
TEST(MdlReader, OnlyTwoDimensionalDrawingsAreRescaled) {
  // A 1.00 A carbon bond that a drawing would stretch to 1.54 A.
  const std::vector<MdlBond> bond = {{1, 2, 1}};
  const std::vector<MdlAtom> flat = {{0, 0, 0, "C"}, {1, 0, 0, "C"}};
  // z = 0.5 is 125 units, enough to keep the atoms from looking flat, so that the code alone
  // decides.
  const std::vector<MdlAtom> solid = {{0, 0, 0.5, "C"}, {1, 0, 0.5, "C"}};
  struct Case {
    const char* what;
    std::vector<MdlAtom> atoms;
    std::string programLine;  // the dimension code is in columns 21-22
    int32_t secondX, secondZ;
  } cases[] = {
      {"3-D coordinates keep their Angstrom", solid, "  -OEChem-12012012033D", 250, 125},
      {"3-D without a code", solid, "  program", 250, 125},
      // 125 x 1.54 = 192.5, a tie that goes to even
      {"a drawing that says so", solid, "  Ketcher 02131813502D 1   1.00000", 385, 192},
      {"the code in lower case", solid, "  Ketcher 02131813502d", 385, 192},
      {"every atom at z = 0", flat, "  -OEChem-12012012033D", 385, 0},
      {"a short program line", flat, "", 385, 0},
  };
  for (const Case& c : cases) {
    LoadRun run;
    ASSERT_TRUE(run.ReadText(Mdl(c.atoms, bond, c.programLine), FormatMdl)) << c.what;
    ASSERT_EQ(run.Atoms().size(), 2u) << c.what;
    // The first atom has x = 0 and cannot show a change of scale in x, so the second is checked.
    EXPECT_EQ(run.AtomAt(1).X, c.secondX) << c.what;
    EXPECT_EQ(run.AtomAt(1).Z, c.secondZ) << c.what;
  }
}

}  // namespace
}  // namespace zelto
