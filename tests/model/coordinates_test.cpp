// Coordinates that are no numbers or lie far beyond any molecule: every
// reader leaves such an atom out and says so, naming where it was.
#include <gtest/gtest.h>

#include <string>

#include "load_test_support.h"

namespace zelto {
namespace {

using testing::LoadRun;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Three atoms each, the second with its x written as BAD (padded on the left to the field's
// width in the fixed-column formats); `where` names that atom in the warning.
struct Layout {
  const char* Name;
  int Code;
  std::string Text;
  int Width;  // of the x field, 0 for blank-separated words
  std::string Where;
};

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {"xyz", FormatXyz, "3\ncomment\nC 0 0 0\nO BAD 0 0\nN 1.4 0 0\n", 0, "line 4"},
      {"mol2", FormatMol2,
       "@<TRIPOS>MOLECULE\nm\n3 0\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n"
       "1 C1 0.0 0.0 0.0 C.3\n2 O1 BAD 0.0 0.0 O.3\n3 N1 1.4 0.0 0.0 N.3\n",
       0, "line 9"},
      {"pdb", FormatPdb,
       "ATOM      1  C   ALA A   1       0.000   0.000   0.000  1.00  0.00           C\n"
       "ATOM      2  O   ALA A   1    BAD   0.000   0.000  1.00  0.00           O\n"
       "ATOM      3  N   ALA A   1       1.400   0.000   0.000  1.00  0.00           N\n",
       8, "line 2"},
      {"sdf-v2000", FormatMdl,
       "m\n  prog\n\n  3  0  0  0  0  0  0  0  0  0999 V2000\n"
       "    0.0000    0.0000    0.0000 C   0  0\nBAD    0.0000    0.0000 O   0  0\n"
       "    1.4000    0.0000    0.0000 N   0  0\nM  END\n",
       10, "line 6"},
      {"sdf-v3000", FormatMdl,
       "m\n  prog\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\n"
       "M  V30 COUNTS 3 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 O BAD 0 0 0\n"
       "M  V30 3 N 1.4 0 0 0\nM  V30 END ATOM\nM  V30 END CTAB\nM  END\n",
       0, "line 9"},
      {"alchemy", FormatAlchemy,
       "    3 ATOMS,     0 BONDS,     0 CHARGES\n"
       "    1 C3      0.0000   0.0000   0.0000     0.0000\n"
       "    2 O2  BAD   0.0000   0.0000     0.0000\n"
       "    3 N3      1.4000   0.0000   0.0000     0.0000\n",
       10, "line 3"},
      {"charmm", FormatCharmm,
       "* title\n*\n    3\n"
       "    1    1 ALA  C      0.00000   0.00000   0.00000 A    1      0.00000\n"
       "    2    1 ALA  O   BAD   0.00000   0.00000 A    1      0.00000\n"
       "    3    1 ALA  N      1.40000   0.00000   0.00000 A    1      0.00000\n",
       10, "line 5"},
      {"mmcif", FormatCif,
       "data_x\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
       "_atom_site.label_atom_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
       "_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
       "ATOM 1 C C ALA A 1 0.000 0.000 0.000\nATOM 2 O O ALA A 1 BAD 0.000 0.000\n"
       "ATOM 3 N N ALA A 1 1.400 0.000 0.000\n",
       0, "atom 2 (_atom_site.id)"},
  };
  return layouts;
}

std::string WithX(const Layout& layout, const std::string& x) {
  std::string field = x;
  if (layout.Width > 0)
    field = std::string(size_t(std::max<int>(0, layout.Width - int(x.size()))), ' ') + x;
  return Replaced(layout.Text, "BAD", field);
}

TEST(Coordinates, AnAtomWhoseCoordinateIsNoNumberIsLeftOutWithAWarningNamingIt) {
  // What each format can hold in the field: the fixed-column ones hold
  // nothing longer than their field.
  const std::vector<std::string> words = {"nan", "-nan", "NaN", "inf", "-inf", "Infinity", "1e400"};
  const std::vector<std::string> freeOnly = {"1e7", "-2000000", "****", "?", "."};
  for (const Layout& layout : Layouts()) {
    std::vector<std::string> bad = words;
    if (layout.Width == 0) bad.insert(bad.end(), freeOnly.begin(), freeOnly.end());
    for (const std::string& x : bad) {
      // A PDB number with an exponent is out of its columns and no number
      // between blanks either: the load fails naming its line (pdb_test.cpp).
      if (layout.Code == FormatPdb && x == "1e400") continue;
      SCOPED_TRACE(std::string(layout.Name) + " x=" + x);
      LoadRun run;
      ASSERT_TRUE(run.LoadText(WithX(layout, x), layout.Code)) << run.messages.Texts.size();
      ASSERT_EQ(run.Atoms().size(), 2u);
      EXPECT_EQ(run.ElementOf(0), 6);
      EXPECT_EQ(run.ElementOf(1), 7);
      EXPECT_EQ(run.AtomAt(1).X - run.AtomAt(0).X, 350);  // the third atom keeps its place
      ASSERT_EQ(run.report.Warnings.size(), 1u);
      EXPECT_EQ(run.report.Warnings[0],
                layout.Where +
                    " has a coordinate that is not a number within 1,000,000 Angstrom of the "
                    "origin; its atom is left out");
    }
  }
}

TEST(Coordinates, NumbersUpToTheLimitAreAtomsWithoutAWord) {
  for (const Layout& layout : Layouts()) {
    const std::string x = layout.Width == 0 ? "-999999.5" : "-99.000";
    SCOPED_TRACE(std::string(layout.Name) + " x=" + x);
    LoadRun run;
    ASSERT_TRUE(run.LoadText(WithX(layout, x), layout.Code));
    EXPECT_EQ(run.Atoms().size(), 3u);
    EXPECT_TRUE(run.report.Warnings.empty()) << run.report.Warnings.front();
  }
}

// Two such atoms are told once, by the first.
TEST(Coordinates, SeveralAreToldByTheFirst) {
  LoadRun run;
  ASSERT_TRUE(run.LoadText("4\n\nC 0 0 0\nO nan 0 0\nN 0 inf 0\nC 0 0 1\n", FormatXyz));
  EXPECT_EQ(run.Atoms().size(), 2u);
  ASSERT_EQ(run.report.Warnings.size(), 1u);
  EXPECT_EQ(run.report.Warnings[0],
            "line 4 has a coordinate that is not a number within 1,000,000 Angstrom of the "
            "origin; its atom is left out (and 1 more)");
}

}  // namespace
}  // namespace zelto
