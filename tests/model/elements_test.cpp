// Type names, element rule and element table.
#include "model/elements.h"

#include <gtest/gtest.h>

#include <gemmi/elem.hpp>
#include <string>

namespace zelto {
namespace {

// The parameter binds only to an array of five chars, so a literal must hold exactly four
// characters plus its terminator; a shorter or longer name does not compile, and the column
// padding stays explicit.
TypeName Name(const char (&s)[5]) {
  return {s[0], s[1], s[2], s[3]};
}

TEST(ElementOfName, FollowsThePdbColumnConvention) {
  struct Case {
    const char name[5];
    int element;
  } cases[] = {
      {" H  ", 1}, {"HE1 ", 2},  {" HE1", 1},   {"2HG1", 1},   {"1DB ", 1}, {"1C  ", 0},
      {" L  ", 1}, {" D  ", 1},  {"LW  ", 103}, {"LR  ", 103}, {"XY  ", 0}, {"C   ", 0},
      {" CA ", 6}, {"CA  ", 20}, {"CL1 ", 17},  {"FE  ", 26},  {" c  ", 0}, {"Cl  ", 0},
      {" N  ", 7}, {" U  ", 92}, {"HG21", 80},  {" X  ", 0},   {"    ", 0}, {" C\\ ", 6},
      {" 1HB", 1}, {" 2DG", 1},  {" 1CA", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ElementOfName(Name(c.name)), c.element) << c.name;
}

TEST(ElementTable, HoldsTheListedRadiiAndColours) {
  EXPECT_EQ(std::string(ElementTable[6].Symbol), "C ");
  EXPECT_EQ(ElementTable[6].BondRadius, 170);
  EXPECT_EQ(ElementTable[32].VdwRadius, 999);
  EXPECT_EQ(ElementTable[0].BondRadius, 170);
  EXPECT_EQ(ElementTable[0].Colour, 12);
  EXPECT_EQ(std::string(ElementTable[103].Symbol), "Lr");
  EXPECT_EQ(ElementTable[86].BondRadius, 475);
  for (const ElementInfo& e : ElementTable) EXPECT_LE(e.Colour, 15);
}

TEST(ElementTable, EachRowIsTheElementGemmiNumbersSo) {
  // A row out of place would give its neighbour's radii and colour; every
  // symbol, as a PDB name gives it, finds its own row.
  for (int e = 1; e < kElementCount; ++e) {
    const ElementInfo& row = ElementTable[size_t(e)];
    const std::string symbol(row.Symbol, row.Symbol[1] == ' ' ? 1 : 2);
    EXPECT_EQ(symbol, gemmi::element_name(static_cast<gemmi::El>(e))) << e;
    const std::string upper = gemmi::element_uppercase_name(static_cast<gemmi::El>(e));
    const TypeName name = upper.size() == 1 ? TypeName{' ', upper[0], ' ', ' '}
                                            : TypeName{upper[0], upper[1], ' ', ' '};
    EXPECT_EQ(ElementOfName(name), e) << upper;
  }
  // Gemmi's elements past the table are none of ours.
  EXPECT_EQ(ElementOfName(Name("RF  ")), 0);
  EXPECT_EQ(ElementOfName(Name("OG  ")), 0);
}

TEST(SpacefillRadius, GrowsForMoleculesWithoutHydrogen) {
  struct Case {
    int element;
    bool hasHydrogen;
    uint16_t radius;
  } cases[] = {{6, false, 468},  {6, true, 387},  {7, false, 375}, {8, false, 350},
               {16, false, 462}, {16, true, 452}, {1, false, 275}, {1, true, 275}};
  for (const Case& c : cases)
    EXPECT_EQ(SpacefillRadius(c.element, c.hasHydrogen), c.radius) << c.element;
}

TEST(TypeTable, StartsWithThePdbNames) {
  TypeTable t;
  EXPECT_EQ(t.TypeCount, 29);
  EXPECT_EQ(TypeIndexOf(t, Name(" N  "), kTypeLimit), 0);
  EXPECT_EQ(TypeIndexOf(t, Name(" C\\ "), kTypeLimit), 4);
  EXPECT_EQ(TypeIndexOf(t, Name(" O6 "), kTypeLimit), 28);
  EXPECT_EQ(t.TypeCount, 29) << "found names are not added again";
}

TEST(TypeTable, AddsNewNamesUntilTheLimit) {
  TypeTable t;
  // The 29 predefined names plus 170 new ones reach index 198, which fills the table up to the PDB
  // limit. The two letters count in base 26, so no name repeats and each call must append.
  for (int i = 0; i < 170; ++i) {
    TypeName n{'Q', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), ' '};
    ASSERT_EQ(TypeIndexOf(t, n, kPdbTypeLimit), 29 + i) << i;
  }
  // A refused name must leave the table unchanged, because the next call expects the same name to
  // get the fresh index 199.
  EXPECT_FALSE(TypeIndexOf(t, Name("ZZZZ"), kPdbTypeLimit)) << "the PDB reader stops at 199";
  EXPECT_EQ(TypeIndexOf(t, Name("ZZZZ"), kTypeLimit), 199);
  EXPECT_FALSE(TypeIndexOf(t, Name("ZZZY"), kTypeLimit));
  EXPECT_EQ(TypeIndexOf(t, Name("ZZZZ"), kTypeLimit), 199) << "known names are still found";
  EXPECT_EQ(t.TypeCount, 200);
}

}  // namespace
}  // namespace zelto
