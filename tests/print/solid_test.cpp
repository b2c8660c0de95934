// The printable solid from small hand-made molecules: its shape against the
// exact volumes, sizing, thickening, loose atoms and pieces, the turn and
// handedness, the triangle budget and every refusal.
#include <sys/resource.h>

#include <cmath>
#include <optional>
#include <set>

#include "base/export_result.h"
#include "print/format_number.h"
#include "print/level_set.h"
#include "print/stl_writer.h"
#include "print_test_support.h"

namespace zelto::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

double MeshVolume(const SolidMesh& mesh) {
  double six = 0;
  for (const auto& t : mesh.Triangles) {
    const auto& a = mesh.Vertices[t[0]];
    const auto& b = mesh.Vertices[t[1]];
    const auto& c = mesh.Vertices[t[2]];
    six += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
           double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
           double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
  }
  return six / 6;
}

// The centre of the triangles of one colour.
std::array<double, 3> ColourCentre(const SolidMesh& mesh, uint16_t colour) {
  std::array<double, 3> sum{};
  size_t count = 0;
  for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
    if (mesh.TriangleColours[t] != colour) continue;
    for (uint32_t v : mesh.Triangles[t])
      for (int i = 0; i < 3; ++i) sum[i] += mesh.Vertices[v][i];
    count += 3;
  }
  EXPECT_GT(count, 0u) << "no triangle of colour " << colour;
  for (double& s : sum) s /= std::max<size_t>(count, 1);
  return sum;
}

void ExpectAdmeshClosed(const SolidMesh& mesh) {
  TempDir dir;
  ASSERT_TRUE(WriteStl(dir / "s.stl", mesh).Ok());
  ExpectClosedShell(RunAdmesh(dir / "s.stl"));
}

bool HasNote(const SolidResult& result, const std::string& part) {
  for (const std::string& note : result.Report.Notes)
    if (note.find(part) != std::string::npos) return true;
  return false;
}

// The solid's volume against the exact one: a lone atom is a ball, a bond
// in sticks mode a capsule (its round ends are the atoms' joints).
struct ShapeCase {
  const char* Name;
  int Mode;
  bool Bonded;
};

class SolidShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SolidShape, VolumeAndSizeMatchTheExactShape) {
  const ShapeCase c = GetParam();
  ShownMolecule molecule;
  Atom& a = molecule.AddAtom(" C  ", 0, 0, 0);
  if (c.Bonded) {
    Atom& b = molecule.AddAtom(" C  ", 1.6, 0, 0);
    molecule.Join(a, b);
  }
  molecule.Show(c.Mode);
  PrintOptions print;
  print.MmPerAngstrom = 5;  // large against the 0.1 mm voxels
  print.MinThicknessMm = 0;
  print.KeepUnbonded = true;
  SolidMesh mesh;
  const SolidResult result = molecule.Build(print, mesh);
  ASSERT_TRUE(result.Ok()) << result.Message;
  EXPECT_FALSE(result.Report.Coarsened);

  double exact = 0, length = 0;
  if (c.Mode == DisplaySticks) {
    const double r = molecule.Described().Cylinders.Radii.front() / 250.0 * 5;
    length = 8;
    exact = kPi * r * r * length + 4.0 / 3 * kPi * r * r * r;
    EXPECT_NEAR(result.Report.SizeMm[0], length + 2 * r, 0.1);
    EXPECT_NEAR(result.Report.SizeMm[1], 2 * r, 0.1);
  } else {
    const double r = molecule.Described().Spheres.Radii.front() / 250.0 * 5;
    exact = 4.0 / 3 * kPi * r * r * r;
    for (double side : result.Report.SizeMm) EXPECT_NEAR(side, 2 * r, 0.1);
  }
  EXPECT_NEAR(MeshVolume(mesh), exact, 0.02 * exact);
  ExpectAdmeshClosed(mesh);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SolidShape,
                         ::testing::Values(ShapeCase{"Ball", DisplaySpacefill, false},
                                           ShapeCase{"Capsule", DisplaySticks, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Default print options with one change.
template <typename Change>
PrintOptions With(Change change) {
  PrintOptions print;
  change(print);
  return print;
}

// A bent chain of three carbons and an oxygen.
void MakeChain(ShownMolecule& molecule) {
  Atom& a = molecule.AddAtom(" C  ", 0, 0, 0);
  Atom& b = molecule.AddAtom(" C  ", 1.5, 0, 0);
  Atom& c = molecule.AddAtom(" C  ", 2.0, 1.4, 0);
  Atom& d = molecule.AddAtom(" O  ", 3.4, 1.6, 0.5);
  molecule.Join(a, b);
  molecule.Join(b, c);
  molecule.Join(c, d);
}

TEST(SolidSizing, ScaleAndLongestSideSetThePrintedSize) {
  ShownMolecule molecule;
  MakeChain(molecule);
  molecule.Show(DisplaySpacefill);
  PrintOptions print;
  print.MmPerAngstrom = 1;
  print.DetailMm = 0.2;
  SolidMesh one, two, sized;
  const SolidResult once = molecule.Build(print, one);
  ASSERT_TRUE(once.Ok()) << once.Message;
  print.MmPerAngstrom = 2;
  ASSERT_TRUE(molecule.Build(print, two).Ok());
  print.LongestSideMm = 60;
  const SolidResult toSize = molecule.Build(print, sized);
  ASSERT_TRUE(toSize.Ok()) << toSize.Message;

  EXPECT_NEAR(MeshVolume(two) / MeshVolume(one), 8, 0.3);
  const auto& s = toSize.Report.SizeMm;
  EXPECT_NEAR(std::max({s[0], s[1], s[2]}), 60, 0.4);
  EXPECT_TRUE(HasNote(toSize, "mm per Angstrom"));
  // Standing on the plate, centred over the origin.
  float lowest = HUGE_VALF;
  for (const auto& v : sized.Vertices) lowest = std::min(lowest, v[2]);
  EXPECT_NEAR(lowest, 0, 0.4);
  const auto& natural = once.Report.SizeMm;
  EXPECT_NEAR(toSize.Report.MmPerAngstrom * std::max({natural[0], natural[1], natural[2]}), 60,
              0.5);
}

// A small molecule at the default scale would be a few millimetres of
// thickened tubes: it prints 40 mm long in ball and stick, with a note,
// unless a scale or a size is given.
TEST(SolidSizing, SmallMoleculesPrintFortyMillimetresLongUnlessAScaleIsGiven) {
  struct Case {
    const char* Name;
    int Atoms;  // carbons 1.5 A apart along x
    std::optional<double> Scale, Side;
    bool Small;
    double Longest;  // mm; 0: the length at 1 mm per Angstrom
  } cases[] = {
      {"small, defaults", 4, std::nullopt, std::nullopt, true, 40},
      {"small, its scale given", 4, 1.0, std::nullopt, false, 0},
      {"small, a size given", 4, std::nullopt, 30.0, false, 30},
      {"over 20 mm at the default scale", 15, std::nullopt, std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ShownMolecule molecule;
    for (int i = 0; i < c.Atoms; ++i) {
      molecule.AddAtom(" C  ", 1.5 * i, 0, 0);
      if (i > 0) molecule.Join(molecule.AtomAt(i - 1), molecule.AtomAt(i));
    }
    molecule.Show(DisplayBallStick);
    PrintOptions print;
    print.DetailMm = 0.2;
    print.MmPerAngstrom = c.Scale;
    print.LongestSideMm = c.Side;
    SolidMesh mesh;
    const SolidResult result = molecule.Build(print, mesh);
    ASSERT_TRUE(result.Ok()) << result.Message;
    const double longest = result.Report.SizeMm[0];
    // Ball and stick: 1.5 A a bond, and the end atoms' balls thickened to
    // the 1.5 mm minimum at 1 mm per Angstrom.
    const double natural = 1.5 * (c.Atoms - 1) + 1.5;
    EXPECT_NEAR(longest, c.Longest ? c.Longest : natural, 0.02 * longest);
    EXPECT_EQ(HasNote(result, "A small molecule: printed 40 mm long"), c.Small);
    if (c.Small) {
      EXPECT_TRUE(HasNote(result, "not " + FormatMm(natural) + " mm at 1 mm per Angstrom"));
      EXPECT_FALSE(HasNote(result, "Thickened")) << "40 mm long, nothing is too thin";
    }
    if (c.Scale) {
      EXPECT_EQ(result.Report.MmPerAngstrom, *c.Scale);
    }
    ExpectAdmeshClosed(mesh);
  }
}

TEST(SolidSizing, ThinBondsAreThickenedAndAtomsNeverThinnerThanTheirBonds) {
  ShownMolecule molecule;
  MakeChain(molecule);
  molecule.Show(DisplayBallStick);
  PrintOptions print;
  print.MmPerAngstrom = 1;
  print.DetailMm = 0.1;
  print.MinThicknessMm = 1.2;
  SolidMesh mesh;
  const SolidResult result = molecule.Build(print, mesh);
  ASSERT_TRUE(result.Ok()) << result.Message;
  // Ball and stick at 1 mm per Angstrom: bonds and balls are thinner than
  // 1.2 mm, so all three bonds and all four atoms grow.
  EXPECT_EQ(result.Report.ThickenedBonds, 3u);
  EXPECT_EQ(result.Report.ThickenedAtoms, 4u);
  EXPECT_TRUE(HasNote(result, "--min-thickness"));
  // Everything is 1.2 mm thick: across the chain's plane (model z, the
  // print's y) it measures the oxygen's 0.5 mm lift plus 1.2 mm, and its
  // height (model y) 1.6 mm plus 1.2 mm.
  EXPECT_NEAR(result.Report.SizeMm[1], 0.5 + 1.2, 0.1);
  EXPECT_NEAR(result.Report.SizeMm[2], 1.6 + 1.2, 0.1);
  ExpectAdmeshClosed(mesh);

  print.MinThicknessMm = 0;
  const SolidResult thin = molecule.Build(print, mesh);
  ASSERT_TRUE(thin.Ok()) << thin.Message;
  EXPECT_EQ(thin.Report.ThickenedBonds, 0u);
  EXPECT_FALSE(HasNote(thin, "--min-thickness"));
}

// Lone atoms fall off a print and are left out unless kept; every piece
// with bonds is printed, joined to the others by struts into one part or
// printed as a part of its own.
TEST(SolidPieces, EveryPieceIsPrintedJoinedOrApartAndLoneAtomsLeftOutUnlessKept) {
  struct Case {
    bool KeepUnbonded;
    PrintParts Parts;
    uint32_t LeftOut, Pieces, Struts, AdmeshParts;
    const char* Note;
  } cases[] = {
      {false, PrintParts::Joined, 1, 2, 1, 1, "Joined 2 pieces that do not touch with 1 strut"},
      {false, PrintParts::Separate, 1, 2, 0, 2,
       "Printed 2 pieces that do not touch as separate parts"},
      {true, PrintParts::Joined, 0, 3, 2, 1, "Joined 3 pieces that do not touch with 2 struts"},
      {true, PrintParts::Separate, 0, 3, 0, 3,
       "Printed 3 pieces that do not touch as separate parts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Note);
    ShownMolecule molecule;
    MakeChain(molecule);
    molecule.AddAtom(" O  ", 20, 0, 0);  // a water oxygen far away
    Atom& far1 = molecule.AddAtom(" C  ", 0, 20, 0);
    Atom& far2 = molecule.AddAtom(" C  ", 1.5, 20, 0);
    molecule.Join(far1, far2);  // a piece of its own
    molecule.Show(DisplayBallStick);
    PrintOptions print;
    print.MmPerAngstrom = 1;
    print.DetailMm = 0.2;
    print.KeepUnbonded = c.KeepUnbonded;
    print.Parts = c.Parts;
    SolidMesh mesh;
    const SolidResult result = molecule.Build(print, mesh);
    ASSERT_TRUE(result.Ok()) << result.Message;
    EXPECT_EQ(result.Report.LeftOutAtoms, c.LeftOut);
    EXPECT_EQ(HasNote(result, "1 unbonded atom,"), c.LeftOut == 1);
    EXPECT_EQ(result.Report.Pieces, c.Pieces);
    EXPECT_EQ(result.Report.Struts, c.Struts);
    EXPECT_EQ(result.Report.Parts, c.AdmeshParts);
    EXPECT_TRUE(HasNote(result, c.Note));
    EXPECT_GT(result.Report.SizeMm[2], 20) << "the far pair (model y) is printed";
    EXPECT_EQ(result.Report.SizeMm[0] > 20, c.KeepUnbonded) << "the lone oxygen along x";
    TempDir dir;
    ASSERT_TRUE(WriteStl(dir / "p.stl", mesh).Ok());
    const AdmeshReport admesh = RunAdmesh(dir / "p.stl");
    EXPECT_EQ(admesh.Figure("Number of parts"), c.AdmeshParts) << admesh.Text;
    if (c.AdmeshParts == 1) ExpectClosedShell(admesh);
  }
}

// A water molecule bonded to nothing else falls off a print as a lone atom
// does; a file of water alone is the molecule, and prints.
TEST(SolidPieces, WaterIsLeftOutBesideAMoleculeAndPrintedAlone) {
  for (bool solute : {true, false}) {
    SCOPED_TRACE(solute ? "beside a chain" : "water alone");
    ShownMolecule molecule;
    if (solute) MakeChain(molecule);
    for (int w = 0; w < 2; ++w) {
      Atom& o = molecule.AddAtom(" O  ", 8 + 4 * w, 0, 0);
      Atom& h1 = molecule.AddAtom(" H  ", 8.96 + 4 * w, 0, 0);
      Atom& h2 = molecule.AddAtom(" H  ", 7.76 + 4 * w, 0.93, 0);
      for (Atom* atom : {&o, &h1, &h2}) atom->ResidueName = NameId(molecule.model, "HOH");
      molecule.Join(o, h1);
      molecule.Join(o, h2);
    }
    molecule.Show(DisplayBallStick);
    PrintOptions print;
    print.MmPerAngstrom = 2;
    print.DetailMm = 0.2;
    SolidMesh mesh;
    const SolidResult result = molecule.Build(print, mesh);
    ASSERT_TRUE(result.Ok()) << result.Message;
    EXPECT_EQ(result.Report.LeftOutWater, solute ? 6u : 0u);
    EXPECT_EQ(HasNote(result, "Left out 6 atoms of water molecules bonded to nothing else"),
              solute);
    EXPECT_EQ(result.Report.Pieces, solute ? 1u : 2u);
    // The chain reaches 3.4 A along x, the waters from 7.76 to 12.96 A.
    EXPECT_EQ(result.Report.SizeMm[0] > 10, !solute) << result.Report.SizeMm[0];
  }
}

// The print of what is kept has the longest side asked for and stands
// centred on the plate, wherever its pieces lie, and the colours move
// with it.
TEST(SolidPieces, ThePrintHasTheSizeAskedForAndStandsOnThePlate) {
  struct Case {
    const char* Name;
    std::optional<double> LongestSide;
    double LooseX, LooseY;  // where the loose pair lies, Angstrom
  };
  for (const Case& c : {Case{"scale, loose piece below", std::nullopt, 0, -15},
                        Case{"size, loose piece aside", 40.0, 25, 0},
                        Case{"size, loose piece above", 40.0, 0, 18}}) {
    ShownMolecule molecule;
    MakeChain(molecule);
    Atom& far1 = molecule.AddAtom(" N  ", c.LooseX, c.LooseY, 0);
    Atom& far2 = molecule.AddAtom(" N  ", c.LooseX + 1.5, c.LooseY, 0);
    molecule.Join(far1, far2);
    molecule.Show(DisplayBallStick);
    PrintOptions print;
    print.DetailMm = 0.2;
    print.LongestSideMm = c.LongestSide;
    print.Parts = PrintParts::Separate;  // no strut between the colours
    SolidMesh mesh;
    const SolidResult result = molecule.Build(print, mesh, /*colours=*/true);
    ASSERT_TRUE(result.Ok()) << c.Name << ": " << result.Message;
    EXPECT_EQ(result.Report.Pieces, 2u) << c.Name;
    std::array<float, 3> low{HUGE_VALF, HUGE_VALF, HUGE_VALF},
        high{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (const auto& v : mesh.Vertices)
      for (int i = 0; i < 3; ++i)
        low[i] = std::min(low[i], v[i]), high[i] = std::max(high[i], v[i]);
    EXPECT_NEAR(low[2], 0, 1e-3) << c.Name << ": stands on the plate";
    EXPECT_NEAR(low[0] + high[0], 0, 1e-3) << c.Name << ": centred in x";
    EXPECT_NEAR(low[1] + high[1], 0, 1e-3) << c.Name << ": centred in y";
    const double longest = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    EXPECT_NEAR(
        longest,
        std::max({result.Report.SizeMm[0], result.Report.SizeMm[1], result.Report.SizeMm[2]}),
        1e-3);
    if (c.LongestSide) {
      EXPECT_NEAR(longest, *c.LongestSide, 0.01 * *c.LongestSide) << c.Name;
    }
    // The colours moved with the solid: the oxygen's triangles lie as far
    // from the carbons' as the oxygen from the carbons' centre (2.55 A).
    ASSERT_EQ(mesh.TriangleColours.size(), mesh.Triangles.size());
    const auto carbons = ColourCentre(mesh, molecule.ColourOf(molecule.AtomAt(0)));
    const auto oxygen = ColourCentre(mesh, molecule.ColourOf(molecule.AtomAt(3)));
    const double apart =
        std::hypot(oxygen[0] - carbons[0], oxygen[1] - carbons[1], oxygen[2] - carbons[2]);
    EXPECT_NEAR(apart, 2.55 * result.Report.MmPerAngstrom,
                0.35 * 2.55 * result.Report.MmPerAngstrom)
        << c.Name;
  }
}

// Atoms of four colours on the model axes: the print keeps their places
// as the 3DS scene has them (x, z, -y of the turned model), never mirrored.
TEST(SolidPlacement, TheTurnAppliesAndTheHandIsKept) {
  const Matrix3 quarterTurn = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};  // about z, proper
  for (const Matrix3& rotation : {Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, quarterTurn}) {
    ShownMolecule molecule;
    Atom& centre = molecule.AddAtom(" C  ", 0, 0, 0);
    Atom& onX = molecule.AddAtom(" O  ", 3, 0, 0);
    Atom& onY = molecule.AddAtom(" N  ", 0, 3, 0);
    Atom& onZ = molecule.AddAtom(" S  ", 0, 0, 3);
    for (Atom* end : {&onX, &onY, &onZ}) molecule.Join(centre, *end);
    molecule.Show(DisplayBallStickCpk);
    molecule.view.Rotation = rotation;
    PrintOptions print;
    print.DetailMm = 0.15;
    SolidMesh mesh;
    const SolidResult result = molecule.Build(print, mesh, /*colours=*/true);
    ASSERT_TRUE(result.Ok()) << result.Message;
    const auto origin = ColourCentre(mesh, molecule.ColourOf(centre));
    for (Atom* end : {&onX, &onY, &onZ}) {
      std::array<double, 3> turned{};
      for (int i = 0; i < 3; ++i)
        turned[i] = rotation[i][0] * end->X + rotation[i][1] * end->Y + rotation[i][2] * end->Z;
      const std::array<double, 3> scene{turned[0], turned[2], -turned[1]};
      const auto at = ColourCentre(mesh, molecule.ColourOf(*end));
      double dot = 0, length = 0;
      for (int i = 0; i < 3; ++i) {
        dot += (at[i] - origin[i]) * scene[i];
        length += scene[i] * scene[i];
      }
      // The atom's triangles sit along its direction from the centre.
      double offset = 0;
      for (int i = 0; i < 3; ++i) offset += std::pow(at[i] - origin[i], 2);
      EXPECT_GT(dot / std::sqrt(length * offset), 0.95)
          << "atom colour " << molecule.ColourOf(*end);
    }
  }
}

TEST(SolidPlacement, HiddenHydrogensAreNotPrinted) {
  for (bool hide : {false, true}) {
    ShownMolecule molecule;
    Atom& o = molecule.AddAtom(" O  ", 0, 0, 0);
    Atom& c = molecule.AddAtom(" C  ", 1.4, 0, 0);
    Atom& h = molecule.AddAtom(" H  ", -0.6, 0.8, 0);
    molecule.Join(o, c);
    molecule.Join(o, h);
    molecule.scene.HideHydrogens = hide;
    molecule.Show(DisplayBallStickCpk);
    PrintOptions print;
    print.DetailMm = 0.15;
    SolidMesh mesh;
    ASSERT_TRUE(molecule.Build(print, mesh, true).Ok());
    const std::set<uint16_t> colours(mesh.TriangleColours.begin(), mesh.TriangleColours.end());
    EXPECT_EQ(colours.count(molecule.ColourOf(h)), hide ? 0u : 1u) << "hidden " << hide;
    EXPECT_EQ(colours.count(molecule.ColourOf(c)), 1u);
  }
}

TEST(SolidBudget, TheDetailIsCoarsenedToMeetTheTriangleBudget) {
  ShownMolecule molecule;
  MakeChain(molecule);
  molecule.Show(DisplaySpacefill);
  PrintOptions print;
  print.MmPerAngstrom = 5;
  print.MaxTriangles = 20000;
  SolidMesh mesh;
  const SolidResult result = molecule.Build(print, mesh);
  ASSERT_TRUE(result.Ok()) << result.Message;
  EXPECT_LE(mesh.Triangles.size(), 20000u);
  EXPECT_GT(mesh.Triangles.size(), 20000u / 4) << "coarsened further than needed";
  EXPECT_TRUE(result.Report.Coarsened);
  EXPECT_GT(result.Report.DetailMm, print.DetailMm);
  EXPECT_TRUE(HasNote(result, "--max-triangles"));
  ExpectAdmeshClosed(mesh);
}

struct RefusalCase {
  const char* Name;
  PrintOptions Print;
  SolidStatus Status;
  const char* Says;  // part of the message, naming the option
};

class SolidRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SolidRefusal, IsToldAndLeavesTheMeshEmpty) {
  const RefusalCase c = GetParam();
  ShownMolecule molecule;
  MakeChain(molecule);
  molecule.Show(DisplayBallStick);
  SolidMesh mesh;
  mesh.Triangles.push_back({0, 1, 2});  // stale contents must go
  const SolidResult result = molecule.Build(c.Print, mesh);
  EXPECT_EQ(result.Status, c.Status) << result.Message;
  EXPECT_NE(result.Message.find(c.Says), std::string::npos) << result.Message;
  EXPECT_TRUE(mesh.Triangles.empty());
  EXPECT_TRUE(mesh.Vertices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SolidRefusal,
    ::testing::Values(
        RefusalCase{"OverOneMetre", With([](PrintOptions& p) { p.MmPerAngstrom = 400; }),
                    SolidStatus::TooLarge, "--print-scale"},
        RefusalCase{"SizeOverOneMetre", With([](PrintOptions& p) { p.LongestSideMm = 1500; }),
                    SolidStatus::BadOption, "--print-size"},
        RefusalCase{"SizeBelowThickness", With([](PrintOptions& p) { p.LongestSideMm = 1; }),
                    SolidStatus::BadOption, "--min-thickness"},
        RefusalCase{"BudgetAtCoarsest", With([](PrintOptions& p) { p.MaxTriangles = 50; }),
                    SolidStatus::TooManyTriangles, "--max-triangles"},
        RefusalCase{"Memory", With([](PrintOptions& p) {
                      p.MmPerAngstrom = 50;
                      p.DetailMm = 0.001;
                      p.MaxTriangles = 4'000'000'000;
                    }),
                    SolidStatus::OutOfMemory, "MB of memory"},
        RefusalCase{"NegativeScale", With([](PrintOptions& p) { p.MmPerAngstrom = -1; }),
                    SolidStatus::BadOption, "--print-scale"},
        RefusalCase{"ZeroDetail", With([](PrintOptions& p) { p.DetailMm = 0; }),
                    SolidStatus::BadOption, "--print-detail"},
        RefusalCase{"NanThickness", With([](PrintOptions& p) { p.MinThicknessMm = std::nan(""); }),
                    SolidStatus::BadOption, "--min-thickness"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SolidRefusal, AnEmptySceneIsRefused) {
  struct Empty {
    const char* Name;
    bool Molecule;
    int Mode;  // 0: line bonds only, as after a load
    bool HideUnbondedAtom;
    const char* Says;
  };
  for (const Empty& e :
       {Empty{"no molecule", false, 0, false, kNothingToExportText},
        Empty{"line bonds only", true, 0, false, kNothingToExportText},
        Empty{"only an unbonded atom", true, DisplaySpacefill, true, "Nothing to print"}}) {
    ShownMolecule molecule;
    if (e.Molecule && e.HideUnbondedAtom) {
      molecule.AddAtom(" O  ", 0, 0, 0);
    } else if (e.Molecule) {
      MakeChain(molecule);
    }
    if (e.Molecule) molecule.Show(e.Mode);
    SolidMesh mesh;
    const SolidResult result = molecule.Build(PrintOptions{}, mesh);
    EXPECT_EQ(result.Status, SolidStatus::EmptyScene) << e.Name;
    EXPECT_NE(result.Message.find(e.Says), std::string::npos) << result.Message;
    if (e.HideUnbondedAtom) {
      EXPECT_NE(result.Message.find("--keep-unbonded"), std::string::npos);
    }
  }
}

// The largest memory the process has held so far, in bytes.
double PeakBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024.0;
}

// A print that will be refused is refused from a pass that gathers
// nothing: neither the size over 1 m nor the items over the memory limit
// take the memory (or the time) gathering them would. Almost three million
// carbons in rows along x, bonded along each row: 224 by 209 by 209 A.
TEST(SolidRefusal, ALargePrintIsRefusedBeforeItsItemsAreGathered) {
  ShownMolecule molecule;
  constexpr int kRow = 150, kRows = 140;
  for (int z = 0; z < kRows; ++z)
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kRow; ++x) {
        Atom& atom = molecule.AddAtom(" C  ", 1.5 * x, 1.5 * y, 1.5 * z);
        if (x > 0) molecule.Join(molecule.model.CurrentMolecule->AtomList.end()[-2], atom);
      }
  molecule.Show(DisplayBallStick);
  const double items = double(kRow * kRows * kRows) + double((kRow - 1) * kRows * kRows);
  struct Case {
    const char* Name;
    double Scale;
    SolidStatus Status;
    std::string Says;
  } cases[] = {
      {"over 1 m", 10, SolidStatus::TooLarge, "The print would be at least 22"},
      {"over the memory limit", 1, SolidStatus::OutOfMemory,
       "its " + FormatCount(uint64_t(items)) + " atoms and bonds are too many"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PrintOptions print;
    print.MmPerAngstrom = c.Scale;
    SolidMesh mesh;
    // The described scene is the save's, held before the print begins.
    const Scene scene = molecule.Described();
    const double before = PeakBytes();
    const SolidResult result = BuildSolid(scene, print, false, mesh);
    EXPECT_EQ(result.Status, c.Status) << result.Message;
    EXPECT_NE(result.Message.find(c.Says), std::string::npos) << result.Message;
    // Gathering the items would hold more than a hundred bytes each.
    EXPECT_LT(PeakBytes() - before, 16 * items) << "the items were gathered";
  }
}

TEST(SolidFigures, NumbersReadAsTheMessagesShowThem) {
  const std::pair<uint64_t, const char*> counts[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {65536, "65,536"}, {1234567, "1,234,567"}};
  for (const auto& [n, text] : counts) EXPECT_EQ(FormatCount(n), text);
  const std::pair<double, const char*> lengths[] = {
      {1.5, "1.5"}, {2.0, "2"}, {0.1, "0.1"}, {12.3456, "12.35"}, {1000, "1000"}, {-0.001, "0"}};
  for (const auto& [mm, text] : lengths) EXPECT_EQ(FormatMm(mm), text);
  SolidReport report;
  report.SizeMm = {42.04, 38.5, 7};
  SolidMesh mesh;
  mesh.Triangles.resize(1234);
  EXPECT_EQ(DescribeSolid(report, mesh), "42 x 38.5 x 7 mm, 1,234 triangles");
}

// The mesher module is found where the build put it; a missing file, a file
// that is no library and a library without the entry each leave the mesher
// unbound with a reason that names the place and what failed there.
TEST(MesherModule, BindsTheBuiltModuleAndSaysWhyOthersFail) {
  TempDir dir;
  test_files::WriteFile(dir / "text.so", "not a library\n");
  struct Case {
    std::string Path;
    bool Binds;
    std::string Reason;  // part of `why`
  } cases[] = {
      {ZELTO_TEST_MESHER_PATH, true, ""},
      {dir / "missing.so", false, "looked for: " + dir / "missing.so"},
      {dir / "text.so", false, dir / "text.so: "},
      {ZELTO_TEST_TRIVEX_PATH, false, std::string(" has no export ") + kMesherEntryName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    std::string why;
    const MesherEntry entry = BindMesher({c.Path}, why);
    EXPECT_EQ(entry != nullptr, c.Binds);
    if (c.Binds) {
      // The entry meshes: one sphere of radius 2 mm.
      const std::vector<Capsule> sphere{{{0, 0, 0}, {0, 0, 0}, 2.0, 0, 0}};
      RawMesh mesh;
      ASSERT_TRUE(entry(&sphere, 0.25, 0, 2, &mesh));
      EXPECT_GT(mesh.Triangles.size(), 100u);
    } else {
      EXPECT_NE(why.find(kMesherModuleName), std::string::npos) << why;
      EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace zelto::test
