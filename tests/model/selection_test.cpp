// The selection language on a fixture of every residue kind: each word and
// operator with its counted answer, the parse errors with their columns, and
// "within" against the distance of every pair.
#include "model/selection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "load_test_support.h"
#include "model/formats.h"
#include "model/residues.h"

namespace zelto {
namespace {

using testing::LoadRun;

std::string Fixture() {
  return std::string(ZELTO_SOURCE_ROOT) + "/tests/data/schemes/mixed.pdb";
}

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run.LoadFile(Fixture(), FormatPdb)); }

  // The serial numbers of the atoms `text` selects.
  std::vector<uint32_t> Serials(const std::string& text) {
    const ParsedSelection parsed = ParseSelection(text);
    EXPECT_TRUE(parsed.Ok()) << text << ": " << (parsed.Error ? parsed.Error->Message : "");
    const std::vector<uint8_t> flags = SelectAtoms(run.model, run.types, parsed.Value);
    EXPECT_EQ(flags.size(), 23u);
    std::vector<uint32_t> serials;
    for (size_t i = 0; i < flags.size(); ++i)
      if (flags[i]) serials.push_back(run.AtomAt(i).Number);
    return serials;
  }

  LoadRun run;
};

std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> serials;
  for (uint32_t s = first; s <= last; ++s) serials.push_back(s);
  return serials;
}

std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

TEST_F(SelectionTest, EveryKeywordSelectsItsAtoms) {
  const auto protein = Range(1, 12), nucleic = Range(13, 15), haem = Range(16, 18),
             water = Range(20, 23);
  struct Case {
    const char* text;
    std::vector<uint32_t> serials;
  } cases[] = {
      {"all", Range(1, 23)}, {"protein", protein}, {"nucleic", nucleic}, {"polymer", Range(1, 15)},
      {"water", water},      {"ion", {19}},        {"ligand", haem},     {"hydrogen", {5, 22, 23}},
      {"PROTEIN", protein},  {"Water", water},
  };
  for (const Case& c : cases) EXPECT_EQ(Serials(c.text), c.serials) << c.text;
}

TEST_F(SelectionTest, EveryPropertyMatchesItsValues) {
  struct Case {
    const char* text;
    std::vector<uint32_t> serials;
  } cases[] = {
      {"chain A", Join(Range(1, 12), Range(16, 19))},
      {"chain B", Range(13, 15)},
      {"chain A B", Join(Range(1, 15), Range(16, 19))},
      {"chain a", {}},  // chain ids keep their letter case
      {"chain W", Range(20, 23)},
      {"resname HEM", Range(16, 18)},
      {"resname hem", Range(16, 18)},
      {"resname HOH ZN", Range(19, 23)},
      {"resname DA", Range(13, 15)},
      {"resi 1-2", Range(1, 12)},
      {"resi 2", Range(6, 12)},  // a number without a code takes every insertion code
      {"resi 2A", Range(10, 12)},
      {"resi 2a", Range(10, 12)},
      {"resi -1", Range(13, 15)},
      {"resi -5--1", Range(13, 15)},
      {"resi 100:300", Range(16, 20)},
      {"resi 1 300", Join(Range(1, 5), {20})},
      {"resi 0", {}},
      {"name CA", {2, 7, 11}},
      {"name ca", {2, 7, 11}},
      {"name O5'", {14}},
      {"name \"O5'\"", {14}},
      {"name H1 H2", {22, 23}},
      {"element C", {2, 3, 7, 8, 11, 15, 18}},
      {"element C N", {1, 2, 3, 6, 7, 8, 10, 11, 15, 17, 18}},
      {"element Fe", {16}},
      {"element FE zn", {16, 19}},
      {"element P", {13}},
      {"element H", {5, 22, 23}},
  };
  for (const Case& c : cases) EXPECT_EQ(Serials(c.text), c.serials) << c.text;
}

TEST_F(SelectionTest, OperatorsCombineWithNotTightestThenAndThenOr) {
  struct Case {
    const char* text;
    std::vector<uint32_t> serials;
  } cases[] = {
      {"not water", Range(1, 19)},
      {"not not water", Range(20, 23)},
      {"protein and chain A", Range(1, 12)},
      {"protein and not resname GLY", {1, 2, 3, 4, 5, 10, 11, 12}},
      {"protein or water", Join(Range(1, 12), Range(20, 23))},
      {"not (protein or water)", Range(13, 19)},
      {"not protein or water", Range(13, 23)},
      {"water or protein and resname GLY", Join(Range(6, 9), Range(20, 23))},
      {"(water or protein) and resname GLY", Range(6, 9)},
      {"chain A and (ion or ligand)", Range(16, 19)},
      {"((ligand))", Range(16, 18)},
      {"ligand or ion and chain W", Range(16, 18)},
      {"element O and not water and not nucleic", {4, 9, 12}},
      {"protein AND chain A OR ion", Join(Range(1, 12), {19})},
  };
  for (const Case& c : cases) EXPECT_EQ(Serials(c.text), c.serials) << c.text;
}

TEST_F(SelectionTest, WithinTakesTheAtomsUpToTheDistanceTheirOwnIncluded) {
  struct Case {
    const char* text;
    std::vector<uint32_t> serials;
  } cases[] = {
      // The water O 4 A from the iron, the alanine H at 4.47 A and N at 4.9 A,
      // the glycine N at exactly 5 A from C1A; the alanine CA at 5.1 A is not.
      {"within 5 of ligand", {1, 5, 6, 16, 17, 18, 20}},
      {"within 4.95 of ligand", {1, 5, 16, 17, 18, 20}},
      {"within 5 of ligand and not ligand", {1, 5, 6, 20}},
      {"within 5 of ligand and protein", {1, 5, 6}},
      {"within 10 of ion", {16, 19}},  // the iron at 10 A; the haem N at 10.2 A is not
      {"within 0.5 of resname ZN", {19}},
      {"within 3 of chain Z", {}},
      // The nucleotide is 18.8 A from the serine OG, the water of HOH 301 38 A.
      {"not within 15 of protein", {13, 14, 15, 21, 22, 23}},
  };
  for (const Case& c : cases) EXPECT_EQ(Serials(c.text), c.serials) << c.text;
}

TEST_F(SelectionTest, AValueSpeltLikeAWordIsWrittenInQuotes) {
  const ParsedSelection parsed = ParseSelection("resname \"ALL\" or chain 'and'");
  ASSERT_TRUE(parsed.Ok());
  EXPECT_EQ(CountSelected(SelectAtoms(run.model, run.types, parsed.Value)), 0u);
}

TEST_F(SelectionTest, FilterAtomsJoinsTheSelectionAndHiddenWater) {
  struct Case {
    const char* selection;
    bool hideWater;
    size_t shown;  // 23: every atom (no flags at all)
    const char* error;
  } cases[] = {
      {"", false, 23, ""},
      {"   ", false, 23, ""},
      {"", true, 19, ""},
      {"protein", false, 12, ""},
      {"not protein", true, 7, ""},
      {"within 5 of ligand", true, 6, ""},
      {"chain Z", false, 0, "the selection \"chain Z\" matches no atom"},
      {"chain Z", true, 0, "the selection \"chain Z\" matches no atom"},
      {"chain W", true, 0, "the selection \"chain W\" matches no atom once water is hidden"},
      {"protein and", false, 0,
       "selection \"protein and\": column 12: a selection is missing after \"and\""},
  };
  for (const Case& c : cases) {
    const AtomFilter filter = FilterAtoms(run.model, run.types, c.selection, c.hideWater);
    EXPECT_EQ(filter.Error, c.error) << c.selection;
    if (!filter.Ok()) continue;
    size_t shown = 0;
    for (size_t i = 0; i < 23; ++i) shown += filter.Takes(i);
    EXPECT_EQ(shown, c.shown) << c.selection << " " << c.hideWater;
    EXPECT_EQ(filter.Shown.empty(), c.shown == 23 && !c.hideWater) << c.selection;
  }
}

TEST(FilterAtoms, AMoleculeOfWaterAloneCannotHideIt) {
  LoadRun run;
  ASSERT_TRUE(
      run.LoadText("HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00"
                   "           O\n",
                   FormatPdb));
  EXPECT_EQ(FilterAtoms(run.model, run.types, "", true).Error,
            "every atom is water, and water is hidden");
  EXPECT_TRUE(FilterAtoms(Model(), run.types, "protein", true).Ok());
}

TEST(ParseSelection, FaultsNameTheColumnTheyAreAt) {
  struct Case {
    const char* text;
    size_t column;
    const char* message;
  } cases[] = {
      {"", 1, "the selection is empty"},
      {"   ", 1, "the selection is empty"},
      {"protein and", 12, "a selection is missing after \"and\""},
      {"protein or ", 12, "a selection is missing after \"or\""},
      {"and water", 1, "a selection is missing before \"and\""},
      {"not", 4, "a selection is missing after \"not\""},
      {"not or water", 5, "a selection is missing after \"not\""},
      {"chan A", 1, "\"chan\" is not a selection word (did you mean \"chain\"?)"},
      {"protein and wter", 13, "\"wter\" is not a selection word (did you mean \"water\"?)"},
      {"zzzzzz", 1, "\"zzzzzz\" is not a selection word"},
      {"protein water", 9, "\"water\" needs \"and\" or \"or\" before it"},
      {"chain A protein", 9, "\"protein\" needs \"and\" or \"or\" before it"},
      {"(protein", 1, "this \"(\" is not closed"},
      {"water and (protein or (ion)", 11, "this \"(\" is not closed"},
      {"protein)", 8, "\")\" has no \"(\" before it"},
      {")", 1, "\")\" has no \"(\" before it"},
      {"()", 2, "a selection is missing after \"(\""},
      {"(protein ion)", 10, "\"ion\" needs \"and\" or \"or\" before it"},
      {"element C Xx", 11, "\"Xx\" is not an element symbol"},
      {"element", 8, "\"element\" needs at least one element symbol"},
      {"chain", 6, "\"chain\" needs at least one chain id"},
      {"chain and water", 7, "\"chain\" needs at least one chain id"},
      {"resname", 8, "\"resname\" needs at least one residue name"},
      {"name", 5, "\"name\" needs at least one atom name"},
      {"resi", 5, "\"resi\" needs at least one residue number or range"},
      {"resi 40-10", 6, "\"40-10\" is not a residue number or range (10, -3, 52A, 10-40)"},
      {"resi ten", 6, "\"ten\" is not a residue number or range (10, -3, 52A, 10-40)"},
      {"resi 99999999999", 6,
       "\"99999999999\" is not a residue number or range (10, -3, 52A, 10-40)"},
      {"within x of ligand", 8, "\"within\" needs a distance in Angstrom next, not \"x\""},
      {"within", 7, "\"within\" needs a distance in Angstrom next"},
      {"within nan of ligand", 8, "\"within\" needs a distance in Angstrom next, not \"nan\""},
      {"within 0 of ligand", 8,
       "the distance of \"within\" is above 0 and at most 10000 Angstrom, not \"0\""},
      {"within 20000 of ligand", 8,
       "the distance of \"within\" is above 0 and at most 10000 Angstrom, not \"20000\""},
      {"within 5 ligand", 10, "\"within 5\" needs \"of\" next"},
      {"within 5 of", 12, "a selection is missing after \"of\""},
      {"of ligand", 1, "\"of\" follows \"within\" and its distance"},
      {"name 'CA", 6, "the quote is not closed"},
      {"\"ALL\"", 1, "a quoted value needs a property before it, as in resname \"ALL\""},
      // Columns count characters: the two-byte letter is one column.
      {"chain \xC3\xA9 and foo", 13, "\"foo\" is not a selection word"},
  };
  for (const Case& c : cases) {
    const ParsedSelection parsed = ParseSelection(c.text);
    ASSERT_FALSE(parsed.Ok()) << c.text;
    EXPECT_EQ(parsed.Error->Column, c.column) << c.text;
    EXPECT_EQ(parsed.Error->Message, c.message) << c.text;
    EXPECT_TRUE(parsed.Value.Steps.empty()) << c.text;
  }
}

TEST(ParseSelection, NestingIsBoundedAndLongChainsStayFlat) {
  const std::string deep = std::string(300, '(') + "all" + std::string(300, ')');
  const ParsedSelection tooDeep = ParseSelection(deep);
  ASSERT_FALSE(tooDeep.Ok());
  EXPECT_EQ(tooDeep.Error->Column, size_t(kMaxSelectionDepth) + 1);
  EXPECT_EQ(tooDeep.Error->Message, "the selection nests deeper than 200 levels");

  std::string nots;
  for (int i = 0; i < 300; ++i) nots += "not ";
  EXPECT_FALSE(ParseSelection(nots + "water").Ok());

  // Ten thousand terms joined by "and" need no nesting at all.
  std::string chain = "water";
  for (int i = 0; i < 10000; ++i) chain += " and not protein";
  LoadRun run;
  ASSERT_TRUE(run.LoadFile(Fixture(), FormatPdb));
  const ParsedSelection parsed = ParseSelection(chain);
  ASSERT_TRUE(parsed.Ok());
  EXPECT_EQ(CountSelected(SelectAtoms(run.model, run.types, parsed.Value)), 4u);
}

TEST(ParseSelection, MessagesQuoteTheSelection) {
  const ParsedSelection parsed = ParseSelection("protein and");
  ASSERT_FALSE(parsed.Ok());
  EXPECT_EQ(SelectionErrorText("protein and", *parsed.Error),
            "selection \"protein and\": column 12: a selection is missing after \"and\"");
  EXPECT_EQ(SelectionMatchesNothingText("chain Z"), "the selection \"chain Z\" matches no atom");
}

TEST(SelectAtoms, WithoutAMoleculeSelectsNothing) {
  Model model;
  TypeTable types;
  EXPECT_TRUE(SelectAtoms(model, types, ParseSelection("all").Value).empty());
}

// "within" through its grid against every pair measured, on random atoms in
// clusters far apart (which widens the grid's cells) and at negative
// coordinates.
TEST(SelectAtoms, WithinAgreesWithMeasuringEveryPair) {
  std::mt19937 random(22);
  Model model;
  TypeTable types;
  CollectingMessages messages;
  std::uniform_int_distribution<int32_t> near(-3000, 3000), cluster(0, 3);
  const int32_t centres[4] = {-2'000'000, 0, 5000, 900'000'000};
  for (int i = 0; i < 3000; ++i) {
    Atom* atom = NewAtom(model, messages);
    ASSERT_NE(atom, nullptr);
    const int32_t centre = centres[cluster(random)];
    atom->X = centre + near(random);
    atom->Y = near(random);
    atom->Z = -centre / 2 + near(random);
    atom->Number = uint32_t(i + 1);
    // Every seventh atom is a water: the atoms "within" measures from.
    atom->ResidueName = NameId(model, i % 7 == 0 ? "HOH" : "ALA");
    atom->AtomName = NameId(model, "O");
    FinishAtomOfElement(model, *atom, 8);
  }
  const auto& atoms = model.CurrentMolecule->AtomList;
  for (double distance : {0.004, 1.0, 2.5, 7.0, 40.0}) {
    const ParsedSelection parsed =
        ParseSelection("within " + std::to_string(distance) + " of water");
    ASSERT_TRUE(parsed.Ok());
    const std::vector<uint8_t> flags = SelectAtoms(model, types, parsed.Value);
    const double reach = std::stod(std::to_string(distance)) * kUnitsPerAngstrom;
    size_t selected = 0;
    for (size_t i = 0; i < atoms.size(); ++i) {
      bool expected = false;
      for (size_t j = 0; j < atoms.size() && !expected; j += 7) {
        const double dx = double(atoms[i].X) - atoms[j].X, dy = double(atoms[i].Y) - atoms[j].Y,
                     dz = double(atoms[i].Z) - atoms[j].Z;
        expected = dx * dx + dy * dy + dz * dz <= reach * reach;
      }
      EXPECT_EQ(flags[i], expected ? 1 : 0) << "atom " << i << " within " << distance;
      selected += expected;
    }
    EXPECT_GT(selected, atoms.size() / 7) << distance;
  }
}

// A molecule large enough for "within" to measure in pieces on several
// threads gives every atom the answer of measuring it against every water.
TEST(SelectAtoms, WithinOnManyThreadsAgreesWithMeasuring) {
  std::mt19937 random(7);
  Model model;
  TypeTable types;
  CollectingMessages messages;
  std::uniform_int_distribution<int32_t> coordinate(0, 60 * kUnitsPerAngstrom);
  for (int i = 0; i < 200'000; ++i) {
    Atom* atom = NewAtom(model, messages);
    ASSERT_NE(atom, nullptr);
    atom->X = coordinate(random), atom->Y = coordinate(random), atom->Z = coordinate(random);
    atom->AtomName = NameId(model, "O");
    atom->ResidueName = NameId(model, i % 97 == 0 ? "HOH" : "GLY");
    FinishAtomOfElement(model, *atom, 8);
  }
  const ParsedSelection parsed = ParseSelection("within 2.5 of water");
  ASSERT_TRUE(parsed.Ok());
  const std::vector<uint8_t> flags = SelectAtoms(model, types, parsed.Value);
  const auto& atoms = model.CurrentMolecule->AtomList;
  const double reach = 2.5 * kUnitsPerAngstrom;
  std::uniform_int_distribution<size_t> pick(0, atoms.size() - 1);
  size_t near = 0;
  for (int sample = 0; sample < 2000; ++sample) {
    const size_t i = pick(random);
    bool expected = false;
    for (size_t j = 0; j < atoms.size() && !expected; j += 97) {
      const double dx = double(atoms[i].X) - atoms[j].X, dy = double(atoms[i].Y) - atoms[j].Y,
                   dz = double(atoms[i].Z) - atoms[j].Z;
      expected = dx * dx + dy * dy + dz * dz <= reach * reach;
    }
    EXPECT_EQ(flags[i], expected ? 1 : 0) << "atom " << i;
    near += expected;
  }
  EXPECT_GT(near, 20u);
}

TEST(ResidueKinds, ComeFromTheResidueName) {
  struct Case {
    const char* name;
    ResidueKind kind;
  } cases[] = {
      {"ALA", ResidueKind::AminoAcid}, {"GLY", ResidueKind::AminoAcid},
      {"MSE", ResidueKind::AminoAcid}, {"DA", ResidueKind::Nucleotide},
      {"U", ResidueKind::Nucleotide},  {"PSU", ResidueKind::Nucleotide},
      {"HOH", ResidueKind::Water},     {"WAT", ResidueKind::Water},
      {"DOD", ResidueKind::Water},     {"TIP3", ResidueKind::Water},
      {"SOL", ResidueKind::Water},     {"HEM", ResidueKind::Other},
      {"ZN", ResidueKind::Other},      {"", ResidueKind::Other},
      {"ala", ResidueKind::Other},  // archive names are upper case
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfResidueName(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace zelto
