// The text helpers every layer uses: ASCII case whatever the locale, caseless
// comparisons, trimming by a chosen set of characters.
#include "base/text.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(Text, LetterCaseIsAsciiOnly) {
  // Bytes of UTF-8 letters and the Latin-1 capital A with grave stay as
  // they are, as they would not under a Latin-1 locale's tolower.
  EXPECT_EQ(LowerCase(std::string_view("MOL2 \xC3\x84 \xC0 .GZ")), "mol2 \xC3\x84 \xC0 .gz");
  EXPECT_EQ(UpperCase(std::string_view("cpk-radius \xE4")), "CPK-RADIUS \xE4");
  EXPECT_EQ(LowerCase('Q'), 'q');
  EXPECT_EQ(UpperCase('['), '[');
}

TEST(Text, CaselessComparisons) {
  struct Case {
    std::string_view text, part;
    bool equal, starts, ends;
  } cases[] = {
      {".GLTF", ".gltf", true, true, true},
      {"scene.GlTf", ".gltf", false, false, true},
      {"Named object:", "named", false, true, false},
      {"abc", "abcd", false, false, false},
      {"", "", true, true, true},
      {"x.gltf ", ".gltf", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.part));
    EXPECT_EQ(EqualIgnoringCase(c.text, c.part), c.equal);
    EXPECT_EQ(StartsWithIgnoringCase(c.text, c.part), c.starts);
    EXPECT_EQ(EndsWithIgnoringCase(c.text, c.part), c.ends);
  }
}

TEST(Text, TrimTakesTheChosenCharactersFromBothEnds) {
  EXPECT_EQ(Trim(" \t key = value \r"), "key = value");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  // A fixed-column field loses its spaces and keeps a tab, as the PDB
  // reader's columns always have.
  EXPECT_EQ(Trim("  CA\t ", " "), "CA\t");
  EXPECT_EQ(Trim("x"), "x");
}

}  // namespace
}  // namespace zelto
