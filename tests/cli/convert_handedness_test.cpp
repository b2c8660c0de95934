// The scene is the molecule of the file, never its mirror image: for every
// input format the signed volume of four atoms keeps the file's sign (and its
// size, 250 scene units to the Angstrom) in both outputs, and a turn of a
// scroll bar moves the front of the molecule the way the preview shows it.
// The .3ds files are read back by lib3ds (3dsdump); the .asc files by the
// few lines below, which know the text of a vertex line and nothing else.
#include <gtest/gtest.h>

#include <cstdio>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

using Point = std::array<double, 3>;

struct FixtureAtom {
  const char* Element;  // one or two letters, as the formats spell them
  Point Position;       // Angstrom
};

// Four atoms at bonding distance around the first, so that every reader
// and perception keep all four; the fourth lies in front of or behind the
// plane of the other three.
std::array<FixtureAtom, 4> Tetrahedron(double fourthZ) {
  return {{{"C", {0.120, -0.250, 0.310}},
           {"N", {1.580, 0.130, 0.270}},
           {"O", {-0.330, 1.270, 0.450}},
           {"S", {0.210, -0.480, 0.310 + fourthZ}}}};
}

double SignedVolume(const Point& a, const Point& b, const Point& c, const Point& d) {
  const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const Point v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const Point w{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
         u[2] * (v[0] * w[1] - v[1] * w[0]);
}

std::string Printed(const char* format, auto... values) {
  char line[160];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// The same four atoms in each of the six formats.
std::string PdbText(const std::array<FixtureAtom, 4>& atoms) {
  std::string text;
  int serial = 1;
  for (const FixtureAtom& a : atoms)
    text += Printed("ATOM  %5d  %-3s MOL A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                    serial++, a.Element, a.Position[0], a.Position[1], a.Position[2], a.Element);
  return text + "END\n";
}

std::string AlchemyText(const std::array<FixtureAtom, 4>& atoms) {
  std::string text = "    4 ATOMS,     0 BONDS,     0 CHARGES\n";
  int number = 1;
  for (const FixtureAtom& a : atoms)
    text += Printed("%5d %-4s%10.4f%9.4f%9.4f     0.0000\n", number++, a.Element, a.Position[0],
                    a.Position[1], a.Position[2]);
  return text;
}

std::string Mol2Text(const std::array<FixtureAtom, 4>& atoms) {
  std::string text = "@<TRIPOS>MOLECULE\nfour\n 4 0 0 0 0\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n";
  int id = 1;
  for (const FixtureAtom& a : atoms)
    text += Printed("%7d %-4s %10.4f %10.4f %10.4f %s\n", id++, a.Element, a.Position[0],
                    a.Position[1], a.Position[2], a.Element);
  return text + "@<TRIPOS>BOND\n";
}

std::string MdlText(const std::array<FixtureAtom, 4>& atoms) {
  std::string text = "four\n  test  3D\n\n  4  0  0  0  0  0  0  0  0  0999 V2000\n";
  for (const FixtureAtom& a : atoms)
    text += Printed("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.Position[0],
                    a.Position[1], a.Position[2], a.Element);
  return text + "M  END\n";
}

std::string XyzText(const std::array<FixtureAtom, 4>& atoms) {
  std::string text = "4\nfour\n";
  for (const FixtureAtom& a : atoms)
    text += Printed("%s %.4f %.4f %.4f\n", a.Element, a.Position[0], a.Position[1], a.Position[2]);
  return text;
}

std::string CharmmText(const std::array<FixtureAtom, 4>& atoms) {
  std::string text = "* four\n*\n    4\n";
  int number = 1;
  for (const FixtureAtom& a : atoms)
    text += Printed("%5d%5d %-4s %-4s%10.5f%10.5f%10.5f %-4s %-4s%10.5f\n", number++, 1, "MOL",
                    a.Element, a.Position[0], a.Position[1], a.Position[2], "A", "1", 0.0);
  return text;
}

struct Format {
  const char* Extension;
  std::string (*Text)(const std::array<FixtureAtom, 4>&);
};

const Format kFormats[] = {
    {"pdb", PdbText}, {"alc", AlchemyText}, {"mol2", Mol2Text},
    {"mdl", MdlText}, {"xyz", XyzText},     {"crd", CharmmText},
};

// The centre of each sphere object of an .asc file, in file order.
std::vector<Point> SphereCentresAsc(const std::string& path) {
  std::vector<Point> centres;
  std::vector<Point> points;
  bool inSphere = false;
  auto finish = [&] {
    if (inSphere && !points.empty()) {
      Point sum{};
      for (const Point& p : points)
        for (int i = 0; i < 3; ++i) sum[i] += p[i] / double(points.size());
      centres.push_back(sum);
    }
    points.clear();
  };
  for (const std::string& line : Lines(ReadFile(path))) {
    if (line.starts_with("Named object: ")) {
      finish();
      inSphere = line.starts_with("Named object: \"Sphere");
    } else if (inSphere && line.starts_with("Vertex") && !line.starts_with("Vertex list")) {
      Point p{};
      const size_t x = line.find("X:"), y = line.find("Y:"), z = line.find("Z:");
      if (x == std::string::npos || y == std::string::npos || z == std::string::npos) continue;
      p[0] = std::strtod(line.c_str() + x + 2, nullptr);
      p[1] = std::strtod(line.c_str() + y + 2, nullptr);
      p[2] = std::strtod(line.c_str() + z + 2, nullptr);
      points.push_back(p);
    }
  }
  finish();
  return centres;
}

// The centres of Atom01 to Atom04 as lib3ds reads them.
std::vector<Point> AtomCentres3ds(const std::string& path) {
  const std::map<std::string, Mesh3ds> meshes = Meshes3ds(path);
  std::vector<Point> centres;
  for (const char* name : {"Atom01", "Atom02", "Atom03", "Atom04"})
    if (auto found = meshes.find(name); found != meshes.end())
      centres.push_back(found->second.Centre());
  return centres;
}

TEST(Handedness, EveryFormatKeepsTheSignedVolumeOfTheFile) {
  TempDir dir;
  for (const double fourthZ : {1.1, -1.1}) {  // the molecule and its mirror image
    const auto atoms = Tetrahedron(fourthZ);
    const double fileVolume =
        SignedVolume(atoms[0].Position, atoms[1].Position, atoms[2].Position, atoms[3].Position);
    const double sceneVolume = fileVolume * 250.0 * 250.0 * 250.0;
    for (const Format& format : kFormats) {
      const std::string input = dir / (std::string("four.") + format.Extension);
      WriteFile(input, format.Text(atoms));
      struct Output {
        std::string Name;
        std::vector<std::string> Options;
        std::vector<Point> (*Centres)(const std::string&);
      } outputs[] = {
          {"four.3ds", {}, AtomCentres3ds},
          {"turned.3ds", {"--turn", "3,-2"}, AtomCentres3ds},
          {"four.asc", {}, SphereCentresAsc},
      };
      for (const Output& output : outputs) {
        const std::string what = std::string(format.Extension) + " to " + output.Name + " with z " +
                                 std::to_string(fourthZ);
        std::vector<std::string> arguments = output.Options;
        arguments.insert(arguments.end(), {"-q", input, "-o", dir / output.Name});
        const RunResult run = Convert(arguments);
        ASSERT_EQ(run.Status, 0) << what << ": " << run.Err;
        const std::vector<Point> c = output.Centres(dir / output.Name);
        ASSERT_EQ(c.size(), 4u) << what;
        const double volume = SignedVolume(c[0], c[1], c[2], c[3]);
        EXPECT_GT(volume * fileVolume, 0) << what << ": the scene is the mirror image";
        EXPECT_NEAR(volume / sceneVolume, 1.0, 0.02) << what << ": the scene is resized";
      }
    }
  }
}

// Two atoms one behind the other along the file's z axis (the depth axis of
// the unturned preview, pointing away from the viewer): a step down the
// vertical bar brings the front atom up, a step to the right on the
// horizontal bar brings it to the left, in the preview and in the turned
// scene alike (x to the right, z up).
TEST(Handedness, ScrollBarsTurnTheFrontOfTheMoleculeAsThePreviewShows) {
  TempDir dir;
  const std::array<FixtureAtom, 4> atoms = {
      {{"C", {0, 0, -2.0}}, {"C", {0, 0, 2.0}}, {"C", {9.0, 9.0, 0}}, {"C", {-9.0, -9.0, 0}}}};
  struct Turn {
    const char* Steps;  // --turn V,H
    int Axis;           // the scene axis (0: x, to the right; 2: z, up)
    int Sign;           // the way the front atom moves along it
  } turns[] = {{"1,0", 2, 1}, {"-1,0", 2, -1}, {"0,1", 0, -1}, {"0,-1", 0, 1}};
  for (const Format& format : kFormats) {
    const std::string input = dir / (std::string("pair.") + format.Extension);
    WriteFile(input, format.Text(atoms));
    for (const Turn& turn : turns) {
      const std::string output = dir / "pair.3ds";
      const RunResult run = Convert({"-q", "--turn", turn.Steps, input, "-o", output});
      ASSERT_EQ(run.Status, 0) << format.Extension << ": " << run.Err;
      const std::vector<Point> c = AtomCentres3ds(output);
      ASSERT_EQ(c.size(), 4u) << format.Extension;
      const double frontGain = c[0][turn.Axis] - c[1][turn.Axis];
      EXPECT_GT(turn.Sign * frontGain, 100)
          << format.Extension << " --turn " << turn.Steps << ": the front atom went the other way";
    }
  }
}

}  // namespace
}  // namespace zelto
