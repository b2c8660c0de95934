// The glTF and OBJ scenes of corpus molecules read by independent readers:
// the Khronos glTF-Validator, three.js's GLTFLoader, Blender and assimp.
#include "scene_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "scene/colour_schemes.h"
#include "scene/describe.h"
#include "scene/export_graph.h"
#include "scene_test_support.h"
#include "view/loading.h"

namespace zelto {
namespace {

struct Loaded {
  Model model;
  TypeTable types;
  ViewState view;
  DisplayMode Mode = DisplayBallStick;
  bool Ok = false;
  Scene Described(const SceneOptions& options) const {
    return Describe(model, types, StyleOfView(Mode, options, view));
  }
};

// A corpus file as the window shows it after Open: centred, in ball and stick.
std::unique_ptr<Loaded> LoadCorpus(const std::string& path, int code, const SceneOptions&,
                                   DisplayMode mode = DisplayBallStick) {
  auto loaded = std::make_unique<Loaded>();
  InputScanner input;
  CollectingMessages messages;
  PrepareLoad(loaded->model, loaded->view);
  loaded->Ok =
      LoadMolecule(loaded->model, loaded->types, loaded->view, input, messages, code, path).Ok() &&
      loaded->model.CurrentMolecule && loaded->model.AtomCount > 0;
  if (!loaded->Ok) return loaded;
  loaded->Mode = mode;
  return loaded;
}

ExportResult ExportLoaded(const Loaded& loaded, const TemplateStores& templates,
                          const SceneOptions& options, const std::string& path, GraphFormat format,
                          GltfLayout layout) {
  CollectingMessages messages;
  return ExportGraph({path, format, layout, 1.0}, loaded.Described(options), templates, messages);
}

struct CorpusFile {
  std::string Path;  // below the corpus folder
  int Code;
};

// The format code follows from the folder, not from the file's extension. Entries are listed
// without being opened, so the list can hold files that the loader refuses, and callers have to
// check Ok.
std::vector<CorpusFile> LoadableCorpus() {
  const std::vector<std::pair<std::string, int>> folders = {
      {"pdb", FormatPdb}, {"mol2", FormatMol2},       {"mdl", FormatMdl},
      {"xyz", FormatXyz}, {"alchemy", FormatAlchemy}, {"charmm", FormatCharmm},
  };
  std::vector<CorpusFile> files;
  for (const auto& [folder, code] : folders) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(test_files::kCorpus + "/" + folder))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting makes the sequence of files, and so of
    // failures, repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) files.push_back({folder + "/" + name, code});
  }
  return files;
}

TEST(GltfValidator, EveryCorpusMoleculeInBothLayoutsHasNoErrorOrWarning) {
  if (const std::string missing = test::MissingNodeReaders(); !missing.empty()) FAIL() << missing;
  const SceneOptions options;
  const TemplateStores templates = test::BundledTemplates("sphere-162.asc", "cylinder-16.asc");
  test::TempDir dir;
  std::vector<std::string> written;
  for (const CorpusFile& file : LoadableCorpus()) {
    const auto loaded = LoadCorpus(test_files::kCorpus + "/" + file.Path, file.Code, options);
    if (!loaded->Ok) continue;  // the V3000 file the loader refuses
    std::string stem = file.Path;
    for (char& c : stem)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    for (const auto& [suffix, layout] : {std::pair{"-nodes.glb", GltfLayout::NodePerObject},
                                         std::pair{"-instanced.glb", GltfLayout::Instanced}}) {
      const std::string path = dir.File(stem + suffix);
      const ExportResult result =
          ExportLoaded(*loaded, templates, options, path, GraphFormat::Glb, layout);
      ASSERT_TRUE(result.Ok()) << file.Path << ": " << result.Message;
      written.push_back(path);
    }
  }
  // A .gltf whose .bin has a name that must be escaped in its URI.
  const auto ubiquitin = LoadCorpus(test_files::kCorpus + "/pdb/1ubq.pdb", FormatPdb, options);
  ASSERT_TRUE(ubiquitin->Ok);
  const std::string separate = dir.File("ubiquitin #1.gltf");
  ASSERT_TRUE(ExportLoaded(*ubiquitin, templates, options, separate, GraphFormat::Gltf,
                           GltfLayout::NodePerObject)
                  .Ok());
  written.push_back(separate);
  // The one-file .gltf of standard output: its buffer a base64 data: URI.
  const std::string oneFile = dir.File("ubiquitin-one-file.gltf");
  CollectingMessages messages;
  ASSERT_TRUE(ExportGraph({oneFile, GraphFormat::Gltf, GltfLayout::Instanced, 1.0, true},
                          ubiquitin->Described(options), templates, messages)
                  .Ok());
  EXPECT_FALSE(std::filesystem::exists(dir.File("ubiquitin-one-file.bin")));
  written.push_back(oneFile);
  ASSERT_GT(written.size(), 60u);

  const test_files::CommandOutput report = test::RunNodeTool("validate-gltf.mjs", written);
  EXPECT_EQ(report.Status, 0) << report.Text;
  for (const std::string& path : written)
    EXPECT_NE(report.Text.find(path + " errors=0 warnings=0"), std::string::npos)
        << path << "\n"
        << report.Text.substr(0, 4000);
}

// What the loader's molecule shows: atoms with spheres that are not hidden,
// and the bonds the walk keeps.
struct Shown {
  long Atoms = 0, Bonds = 0;
};

Shown ShownObjects(const Model& model, const SceneOptions& options) {
  Shown shown;
  for (const Atom& atom : model.CurrentMolecule->AtomList)
    if (!(options.HideHydrogens && (atom.Flags & IsHydrogen))) ++shown.Atoms;
  for (const Bond& bond : model.CurrentMolecule->BondList) {
    const Atom& a = *bond.First;
    const Atom& b = *bond.Second;
    if (options.HideHydrogens && ((a.Flags | b.Flags) & IsHydrogen)) continue;
    if (a.X != b.X || a.Y != b.Y || a.Z != b.Z) ++shown.Bonds;
  }
  return shown;
}

using Point = std::array<double, 3>;

// Reads numbers three at a time, whatever the line breaks, and stops at the first incomplete
// triple or non-number. A damaged file therefore gives fewer points, which the size checks of the
// caller catch.
std::vector<Point> ReadPoints(const std::string& path) {
  std::vector<Point> points;
  std::istringstream in(test::ReadFile(path));
  for (Point p; in >> p[0] >> p[1] >> p[2];) points.push_back(p);
  return points;
}

// A plain scan over the list. For an empty list it returns 1e300, which lies beyond any tolerance
// and so counts as unmatched.
double NearestDistance(const Point& p, const std::vector<Point>& points) {
  double best = 1e300;
  for (const Point& q : points)
    best = std::min(best, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
  return best;
}

struct ThreeCase {
  const char* path;
  int code;
  bool hideHydrogens;
  // A lower bound, compared with the number of atom colours the reader reports.
  long minimumColours;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ThreeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ThreeCase& c, std::ostream* out) {
  *out << c.path << (c.hideHydrogens ? " without hydrogens" : "");
}

class ThreeJsReads : public ::testing::TestWithParam<ThreeCase> {};

TEST_P(ThreeJsReads, ShownAtomsAndBondsAtTheirPlacesInTheirColours) {
  if (const std::string missing = test::MissingNodeReaders(); !missing.empty()) FAIL() << missing;
  const ThreeCase c = GetParam();
  SceneOptions options;
  options.HideHydrogens = c.hideHydrogens;
  const std::string source = test_files::kCorpus + "/" + c.path;
  const auto loaded = LoadCorpus(source, c.code, options);
  ASSERT_TRUE(loaded->Ok) << c.path;
  // Turned, as a user turns the preview before saving.
  loaded->view.VerticalTurn = 0.3;
  loaded->view.HorizontalTurn = -0.2;
  // The flags name the two turns just set and go in before UpdateView; the exports below then use
  // the turned view.
  loaded->view.ChangeFlags |= VerticalTurnChanged | HorizontalTurnChanged;
  UpdateView(loaded->view);
  const Shown shown = ShownObjects(loaded->model, options);
  // With no atoms shown, the comparisons below could pass on zero against zero.
  ASSERT_GT(shown.Atoms, 0);
  const TemplateStores templates = test::BundledTemplates();
  test::TempDir dir;

  // One file of atom centres per export, in loop order. Entry 0 belongs to nodes.glb and is the
  // reference for the others, so that layout has to stay first.
  std::vector<std::string> centres;
  for (const auto& [name, format, layout] :
       {std::tuple{"nodes.glb", GraphFormat::Glb, GltfLayout::NodePerObject},
        std::tuple{"instanced.glb", GraphFormat::Glb, GltfLayout::Instanced},
        std::tuple{"nodes.gltf", GraphFormat::Gltf, GltfLayout::NodePerObject}}) {
    const std::string path = dir.File(name);
    ASSERT_TRUE(ExportLoaded(*loaded, templates, options, path, format, layout).Ok());
    centres.push_back(dir.File(std::string(name) + ".centres"));
    std::vector<std::string> arguments{path, "--centres", centres.back()};
    // Gives the tool the original coordinates to fit against; the "fit" line is read for PDB cases
    // alone.
    if (c.code == FormatPdb) arguments.insert(arguments.end(), {"--pdb", source});
    const test_files::CommandOutput run = test::RunNodeTool("inspect-gltf.mjs", arguments);
    ASSERT_EQ(run.Status, 0) << run.Text;
    const auto lines = test::KeyedLines(run.Text);
    EXPECT_EQ(test::KeyedNumber(lines, "atoms"), shown.Atoms) << name;
    EXPECT_EQ(test::KeyedNumber(lines, "bonds"), shown.Bonds) << name;
    EXPECT_GE(test::KeyedNumber(lines, "atom-colours"), c.minimumColours) << name;
    EXPECT_EQ(test::KeyedNumber(lines, "lights"), 4) << name;
    EXPECT_EQ(test::KeyedNumber(lines, "cameras"), 1) << name;
    // Of the five molecules, 1ubq and 1DRF get here, each with nodes.glb and nodes.gltf. 1LCD
    // hides its hydrogens, and the other two are not PDB files.
    if (c.code == FormatPdb && !c.hideHydrogens && layout == GltfLayout::NodePerObject) {
      // The least-squares map from the file's coordinates onto the centres
      // is a proper rotation at one unit per Angstrom: never a mirror image.
      const std::vector<double> fit = test::KeyedReals(lines, "fit");
      ASSERT_EQ(fit.size(), 5u) << run.Text;
      // The determinant is near -1 for a mirror image and grows with the cube of the scale: a
      // scale of 1.01 gives about 1.03, well outside the tolerance.
      EXPECT_NEAR(fit[0], 1.0, 1e-3) << "determinant, " << name;
      EXPECT_LT(fit[1], 1e-3) << "departure from orthogonal, " << name;
      EXPECT_LT(fit[2], 0.005) << "spread in Angstrom, " << name;
      // A fit over a few matched atoms could look perfect, so the match has to cover each shown
      // atom.
      EXPECT_EQ(fit[3], double(shown.Atoms)) << "atoms matched by number";
    }
  }
  // The other layouts place every atom where the node layout does (the node
  // layout's text rounds to 0.0001).
  const std::vector<Point> nodes = ReadPoints(centres[0]);
  ASSERT_EQ(long(nodes.size()), shown.Atoms);
  for (size_t other = 1; other < centres.size(); ++other) {
    const std::vector<Point> points = ReadPoints(centres[other]);
    ASSERT_EQ(points.size(), nodes.size()) << centres[other];
    size_t unmatched = 0;
    // Adds 1 for each point with no node centre within 2e-4, twice the rounding step. Looking for
    // the nearest one lets the files list their atoms in different orders.
    for (const Point& p : points) unmatched += NearestDistance(p, nodes) > 2e-4;
    EXPECT_EQ(unmatched, 0u) << centres[other];
  }
}

INSTANTIATE_TEST_SUITE_P(Molecules, ThreeJsReads,
                         ::testing::Values(ThreeCase{"pdb/1ubq.pdb", FormatPdb, false, 4},
                                           ThreeCase{"pdb/1LCD.pdb", FormatPdb, true, 4},
                                           ThreeCase{"pdb/1DRF.pdb", FormatPdb, false, 4},
                                           ThreeCase{"mdl/progesterone.sdf", FormatMdl, true, 2},
                                           ThreeCase{"mol2/dioxin.mol2", FormatMol2, false, 3}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique. The hidden-hydrogen 1LCD case becomes
                           // "pdb_1LCD_pdb_noH".
                           std::string name = info.param.path;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + (info.param.hideHydrogens ? "_noH" : "");
                         });

// Blender is large: installed in CI, or with scripts/install-deps --with-blender.
std::string BlenderMissing() {
  // Its glTF importer needs numpy in Blender's own Python.
  const test_files::CommandOutput probe = test_files::RunCommand(
      "command -v blender >/dev/null && blender -b --factory-startup --python-expr "
      "'import numpy; print(\"numpy-\" + \"present\")'");
  // The probe script joins this word from two parts, so an error message that quotes the script
  // does not contain it. Only a print that ran after a successful import does.
  if (probe.Text.find("numpy-present") != std::string::npos) return {};
  return "Blender (with python3-numpy) is not installed: run scripts/install-deps test "
         "--with-blender to check the import in Blender";
}

TEST(BlenderImports, OneMeshObjectPerAtomAndBondInSeveralColours) {
  if (const std::string missing = BlenderMissing(); !missing.empty()) {
    // Any value of CI counts, even an empty one, since getenv then returns a non-null pointer. The
    // import check cannot drop out unnoticed there.
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  const SceneOptions options;
  const auto loaded = LoadCorpus(test_files::kCorpus + "/pdb/1ubq.pdb", FormatPdb, options);
  ASSERT_TRUE(loaded->Ok);
  const Shown shown = ShownObjects(loaded->model, options);
  const TemplateStores templates = test::BundledTemplates();
  test::TempDir dir;
  const std::string path = dir.File("1ubq.glb");
  ASSERT_TRUE(
      ExportLoaded(*loaded, templates, options, path, GraphFormat::Glb, GltfLayout::NodePerObject)
          .Ok());
  // Factory startup keeps the user's own settings out of the result. Blender leaves what follows
  // "--" to the script, which takes the scene path from there.
  const test_files::CommandOutput run = test_files::RunCommand(
      "blender -b --factory-startup --python " +
      test::Quoted(ZELTO_SOURCE_ROOT "/tools/blender-inspect.py") + " -- " + test::Quoted(path));
  ASSERT_EQ(run.Status, 0) << run.Text;
  const auto lines = test::KeyedLines(run.Text);
  EXPECT_EQ(test::KeyedNumber(lines, "atom-objects"), shown.Atoms) << run.Text;
  EXPECT_EQ(test::KeyedNumber(lines, "bond-objects"), shown.Bonds);
  // The total equals the sum of both kinds, so an additional mesh object of neither kind fails as
  // well.
  EXPECT_EQ(test::KeyedNumber(lines, "mesh-objects"), shown.Atoms + shown.Bonds);
  EXPECT_GE(test::KeyedNumber(lines, "materials"), 5);  // four elements and the bond metal
  EXPECT_EQ(test::KeyedNumber(lines, "lights"), 4);
  EXPECT_EQ(test::KeyedNumber(lines, "cameras"), 1);
}

// The extras every atom node should carry, from the columns of a PDB file:
// "key=value" pairs in the order of their keys, joined by "|".
std::vector<std::string> ExtrasOfPdbColumns(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(test::ReadFile(path));
  auto trimmed = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  auto number = [](const std::string& text) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", std::stod(text));
    return std::string(out);
  };
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
    std::string element = trimmed(line.substr(76, 2));
    for (size_t i = 1; i < element.size(); ++i) element[i] = char(std::tolower(element[i]));
    std::string extras = "atom_name=" + trimmed(line.substr(12, 4)) +
                         "|b_factor=" + number(line.substr(60, 6)) +
                         "|chain=" + trimmed(line.substr(21, 1)) + "|element=" + element;
    if (line[26] != ' ') extras += "|insertion_code=" + line.substr(26, 1);
    extras += "|occupancy=" + number(line.substr(54, 6)) +
              "|residue_name=" + trimmed(line.substr(17, 3)) +
              "|residue_number=" + trimmed(line.substr(22, 4)) +
              "|serial=" + trimmed(line.substr(6, 5));
    lines.push_back(extras);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> SortedLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(test::ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Each atom node carries what the file says of its atom as extras, which
// three.js hands on as userData and Blender as custom properties.
TEST(GltfExtras, EveryAtomNodeCarriesWhatTheFileSaysOfIt) {
  if (const std::string missing = test::MissingNodeReaders(); !missing.empty()) FAIL() << missing;
  const SceneOptions options;
  const std::string source = ZELTO_SOURCE_ROOT "/tests/data/schemes/mixed.pdb";
  const auto loaded = LoadCorpus(source, FormatPdb, options);
  ASSERT_TRUE(loaded->Ok);
  const TemplateStores templates = test::BundledTemplates();
  test::TempDir dir;
  const std::string path = dir.File("mixed.glb");
  ASSERT_TRUE(
      ExportLoaded(*loaded, templates, options, path, GraphFormat::Glb, GltfLayout::NodePerObject)
          .Ok());
  const std::vector<std::string> expected = ExtrasOfPdbColumns(source);
  ASSERT_EQ(expected.size(), 23u);
  EXPECT_NE(std::find(expected.begin(), expected.end(),
                      "atom_name=N|b_factor=28|chain=A|element=N|insertion_code=A|occupancy=1|"
                      "residue_name=SER|residue_number=2|serial=10"),
            expected.end());

  const test_files::CommandOutput three =
      test::RunNodeTool("inspect-gltf.mjs", {path, "--extras", dir.File("three.txt")});
  ASSERT_EQ(three.Status, 0) << three.Text;
  EXPECT_EQ(SortedLines(dir.File("three.txt")), expected);

  // Atoms of a format without archive data carry their number and element.
  const auto xyz = LoadCorpus(test_files::kCorpus + "/xyz/test2d.xyz", FormatXyz, options);
  ASSERT_TRUE(xyz->Ok);
  const std::string plain = dir.File("test2d.glb");
  ASSERT_TRUE(
      ExportLoaded(*xyz, templates, options, plain, GraphFormat::Glb, GltfLayout::NodePerObject)
          .Ok());
  ASSERT_EQ(test::RunNodeTool("inspect-gltf.mjs", {plain, "--extras", dir.File("xyz.txt")}).Status,
            0);
  const std::vector<std::string> lines = SortedLines(dir.File("xyz.txt"));
  ASSERT_EQ(lines.size(), size_t(xyz->model.AtomCount));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "element=C|serial=1"), lines.end());
  for (const std::string& line : lines) EXPECT_EQ(line.find("residue"), std::string::npos) << line;

  if (const std::string missing = BlenderMissing(); !missing.empty()) {
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  const test_files::CommandOutput blender = test_files::RunCommand(
      "blender -b --factory-startup --python " +
      test::Quoted(ZELTO_SOURCE_ROOT "/tools/blender-inspect.py") + " -- " + test::Quoted(path) +
      " --extras " + test::Quoted(dir.File("blender.txt")));
  ASSERT_EQ(blender.Status, 0) << blender.Text;
  EXPECT_EQ(SortedLines(dir.File("blender.txt")), expected);
}

// The serial numbers of a PDB file's atoms, in file order.
std::vector<long> SerialsOfPdb(const std::string& path) {
  std::vector<long> serials;
  std::istringstream in(test::ReadFile(path));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0)
      serials.push_back(std::stol(line.substr(6, 5)));
  return serials;
}

// "serial rrggbb" lines a reader wrote, by serial.
std::map<long, Rgb> ColoursBySerial(const std::string& path) {
  std::map<long, Rgb> colours;
  std::istringstream in(test::ReadFile(path));
  long serial = 0;
  std::string hex;
  while (in >> serial >> hex) {
    const unsigned long rgb = std::stoul(hex, nullptr, 16);
    colours[serial] = Rgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
  }
  return colours;
}

// A reader shows each atom in the colour of its scene material, to within
// the rounding of a linear colour back to sRGB bytes.
void ExpectAtomColours(const std::map<long, Rgb>& seen, const std::map<long, Rgb>& expected,
                       const std::string& what) {
  ASSERT_EQ(seen.size(), expected.size()) << what;
  for (const auto& [serial, colour] : expected) {
    const auto at = seen.find(serial);
    ASSERT_NE(at, seen.end()) << what << ": atom " << serial;
    EXPECT_LE(std::abs(at->second.R - colour.R), 1) << what << ": atom " << serial;
    EXPECT_LE(std::abs(at->second.G - colour.G), 1) << what << ": atom " << serial;
    EXPECT_LE(std::abs(at->second.B - colour.B), 1) << what << ": atom " << serial;
  }
}

// Every colour scheme's scene as the glTF export describes it (the element
// scheme in Jmol's colours): the validator finds nothing to say, and
// three.js and Blender show each atom in its scheme's colour.
TEST(GltfSchemes, EverySchemeIsValidAndReadersShowItsColours) {
  if (const std::string missing = test::MissingNodeReaders(); !missing.empty()) FAIL() << missing;
  const SceneOptions options;
  const std::string source = ZELTO_SOURCE_ROOT "/tests/data/schemes/mixed.pdb";
  const auto loaded = LoadCorpus(source, FormatPdb, options);
  ASSERT_TRUE(loaded->Ok);
  const std::vector<long> serials = SerialsOfPdb(source);
  ASSERT_EQ(serials.size(), size_t(loaded->model.AtomCount));
  const TemplateStores templates = test::BundledTemplates();
  test::TempDir dir;
  struct Written {
    std::string Scheme, Path;
    std::map<long, Rgb> Expected;
  };
  std::vector<Written> written;
  std::vector<std::string> paths;
  for (const ColourSchemeRow& row : ColourSchemeRows()) {
    Style style = StyleOfView(DisplayBallStick, options, loaded->view);
    style.Colour.Scheme = row.Scheme;
    style.Colour.Uniform = {0x12, 0x80, 0xC0};
    style.ClassicElementMaterials = false;
    const Scene scene = Describe(loaded->model, loaded->types, style);
    Written w{std::string(row.Name), dir.File(std::string(row.Name) + ".glb"), {}};
    CollectingMessages messages;
    ASSERT_TRUE(ExportGraph({w.Path, GraphFormat::Glb, GltfLayout::NodePerObject, 1.0}, scene,
                            templates, messages)
                    .Ok())
        << row.Name;
    for (size_t i = 0; i < serials.size(); ++i)
      w.Expected[serials[i]] = scene.Materials[scene.AtomMaterials[i]].Diffuse;
    paths.push_back(w.Path);
    written.push_back(std::move(w));
  }
  // The bfactor gradient's many levels in the instanced layout too.
  {
    Style style = StyleOfView(DisplayBallStick, options, loaded->view);
    style.Colour.Scheme = ColourScheme::BFactor;
    style.ClassicElementMaterials = false;
    CollectingMessages messages;
    paths.push_back(dir.File("bfactor-instanced.glb"));
    ASSERT_TRUE(ExportGraph({paths.back(), GraphFormat::Glb, GltfLayout::Instanced, 1.0},
                            Describe(loaded->model, loaded->types, style), templates, messages)
                    .Ok());
  }
  const test_files::CommandOutput report = test::RunNodeTool("validate-gltf.mjs", paths);
  EXPECT_EQ(report.Status, 0) << report.Text;
  for (const std::string& path : paths)
    EXPECT_NE(report.Text.find(path + " errors=0 warnings=0"), std::string::npos)
        << path << "\n"
        << report.Text.substr(0, 4000);

  for (const Written& w : written) {
    const std::string out = dir.File(w.Scheme + ".three");
    const test_files::CommandOutput three =
        test::RunNodeTool("inspect-gltf.mjs", {w.Path, "--atom-colours", out});
    ASSERT_EQ(three.Status, 0) << three.Text;
    ExpectAtomColours(ColoursBySerial(out), w.Expected, "three.js, " + w.Scheme);
  }

  if (const std::string missing = BlenderMissing(); !missing.empty()) {
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  for (const Written& w : written) {
    const std::string out = dir.File(w.Scheme + ".blender");
    const test_files::CommandOutput blender = test_files::RunCommand(
        "blender -b --factory-startup --python " +
        test::Quoted(ZELTO_SOURCE_ROOT "/tools/blender-inspect.py") + " -- " +
        test::Quoted(w.Path) + " --atom-colours " + test::Quoted(out));
    ASSERT_EQ(blender.Status, 0) << blender.Text;
    ExpectAtomColours(ColoursBySerial(out), w.Expected, "Blender, " + w.Scheme);
  }
}

// Reads the number behind the first occurrence of the label, skipping spaces: "Meshes:   12" gives
// 12. It returns -1 if the label is absent or no digit follows, a value no object count can equal.
// At the end of the text, text[at] is the null character and also gives -1.
long NumberAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  at += label.size();
  while (at < text.size() && text[at] == ' ') ++at;
  return std::isdigit(static_cast<unsigned char>(text[at])) ? std::stol(text.substr(at)) : -1;
}

TEST(AssimpReadsObj, EveryObjectWithItsMaterials) {
  struct Case {
    const char* path;
    int code;
    bool hideHydrogens;
  };
  for (const Case c :
       {Case{"pdb/1ubq.pdb", FormatPdb, false}, Case{"mdl/progesterone.sdf", FormatMdl, true}}) {
    SceneOptions options;
    options.HideHydrogens = c.hideHydrogens;
    const auto loaded = LoadCorpus(test_files::kCorpus + "/" + c.path, c.code, options);
    ASSERT_TRUE(loaded->Ok);
    const Shown shown = ShownObjects(loaded->model, options);
    const TemplateStores templates = test::BundledTemplates();
    test::TempDir dir;
    const std::string path = dir.File("scene.obj");
    ASSERT_TRUE(
        ExportLoaded(*loaded, templates, options, path, GraphFormat::Obj, GltfLayout::NodePerObject)
            .Ok());
    const test_files::CommandOutput info =
        test_files::RunCommand("assimp info " + test::Quoted(path));
    ASSERT_EQ(info.Status, 0) << info.Text;
    // Atoms and bonds each have to arrive as a mesh of their own; merged objects would lower the
    // count.
    EXPECT_EQ(NumberAfter(info.Text, "Meshes:"), shown.Atoms + shown.Bonds) << c.path;
    // The materials in use, and assimp's own default.
    const std::string mtl = test::ReadFile(dir.File("scene.mtl"));
    // An MTL file opens each material with "newmtl", so this counts the materials written.
    const long materials = long(test::CountOccurrences(mtl, "newmtl "));
    EXPECT_GE(materials, 3) << c.path;
    EXPECT_GE(NumberAfter(info.Text, "Materials:"), materials) << info.Text.substr(0, 800);
    // The closing bracket belongs to the search, so the bare name may still occur in assimp's
    // listing.
    EXPECT_EQ(info.Text.find("DefaultMaterial)"), std::string::npos);
  }
}

}  // namespace
}  // namespace zelto
