// The molecule is read only once it is loaded: every output row's writer
// takes the described scene and nothing it could change the molecule
// through (checked when this file compiles), and writing every row in every
// display mode leaves each atom, bond, name and type as the load left them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>

#include "app/output_formats.h"
#include "app/trivex_binding.h"
#include "model/formats.h"
#include "scene/describe.h"
#include "scene/export_request.h"
#include "scene/preview.h"
#include "support/test_files.h"
#include "view/loading.h"

namespace zelto {
namespace {

// The writers' entry points: a row's writer takes the request, whose scene
// is const and names its molecule through a pointer to const; the scene is
// described from a const molecule, and the preview draws a const scene.
static_assert(std::is_same_v<SceneWriter, ExportResult (*)(const SceneExportRequest&)>);
static_assert(std::is_same_v<decltype(SceneExportRequest::scene), const Scene&>);
static_assert(std::is_same_v<decltype(Scene::Source), const Model*>);
static_assert(std::is_same_v<decltype(Scene::Types), const TypeTable*>);
static_assert(
    std::is_same_v<decltype(Describe), Scene(const Model&, const TypeTable&, const Style&)>);
static_assert(std::is_same_v<decltype(DrawPreview),
                             void(const Scene&, const ViewState&, Canvas&, PreviewStyle)>);

// Every fact of the molecule and its types, in one text: two equal texts
// are the same molecule.
std::string Fingerprint(const Model& model, const TypeTable& types) {
  std::ostringstream out;
  out << model.AtomCount << ' ' << model.BondCount << ' ' << model.HasHydrogen << ' '
      << model.BoxValid << ' ' << model.ModelBox.MinX << ' ' << model.ModelBox.MinY << ' '
      << model.ModelBox.MinZ << ' ' << model.ModelBox.MaxX << ' ' << model.ModelBox.MaxY << ' '
      << model.ModelBox.MaxZ << ' ' << model.Parts.Models << ' ' << model.Parts.Records << ' '
      << model.Residues.size() << ' ' << model.StructureRanges.size() << '\n';
  for (const Atom& a : model.CurrentMolecule->AtomList)
    out << a.X << ' ' << a.Y << ' ' << a.Z << ' ' << a.Number << ' ' << int(a.TypeIndex) << ' '
        << int(a.Flags) << ' ' << a.Copy << ' ' << a.InsertionCode << ' ' << a.AtomName << ' '
        << a.ResidueName << ' ' << a.Chain << ' ' << a.ResidueNumber << ' ' << a.BFactor << ' '
        << a.Occupancy << ' ' << a.Index << '\n';
  for (const Bond& b : model.CurrentMolecule->BondList)
    out << b.First->Index << '-' << b.Second->Index << ' ' << int(b.Flags) << '\n';
  for (const std::string& text : model.Names.Texts) out << text << '|';
  out << '\n';
  for (const TypeName& name : types.Names) out << std::string_view(name.data(), name.size());
  return out.str();
}

TemplateStores BundledTemplates() {
  TemplateStores stores;
  CollectingMessages messages;
  const std::string dir = std::string(ZELTO_SOURCE_ROOT) + "/data/templates/";
  EXPECT_TRUE(
      LoadTemplate(stores.Sphere, TemplateShape::Sphere, dir + "sphere-42.asc", messages).Ok());
  EXPECT_TRUE(
      LoadTemplate(stores.Cylinder, TemplateShape::Cylinder, dir + "cylinder-8.asc", messages)
          .Ok());
  return stores;
}

// Counts what the preview draws.
struct CountingCanvas : Canvas {
  int Shapes = 0;
  void SetSolidPen(int32_t, Rgb) override {}
  void SetBlackPen() override {}
  void SetSolidBrush(Rgb) override {}
  void Line(ScreenPoint, ScreenPoint) override { ++Shapes; }
  void Ellipse(int32_t, int32_t, int32_t, int32_t) override { ++Shapes; }
};

TEST(ReadOnlyModel, WritingEveryOutputInEveryModeLeavesTheMoleculeAsLoaded) {
  // A ligand with hydrogens and bonds; the .asc row once left its fixed
  // radii in every atom and bond it wrote.
  const std::string path =
      std::string(ZELTO_SOURCE_ROOT) + "/tests/data/corpus/pdb/00T_ideal_het.pdb";
  Model model;
  TypeTable types;
  ViewState view;
  InputScanner scanner;
  CollectingMessages messages;
  PrepareLoad(model, view);
  ASSERT_TRUE(LoadMolecule(model, types, view, scanner, messages,
                           InputFormatOfExtension(".pdb")->Code, path)
                  .Ok());
  ASSERT_TRUE(model.HasHydrogen);
  ASSERT_GT(model.BondCount, 0u);
  const std::string loaded = Fingerprint(model, types);

  const TemplateStores templates = BundledTemplates();
  static const TrivexBinding trivex = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  ASSERT_TRUE(trivex.Ok()) << trivex.Error;
  const MaterialBlock materials;
  test_files::TempDir dir;
  for (const DisplayMode mode :
       {DisplaySticks, DisplaySpacefill, DisplayBallStick, DisplayBallStickCpk}) {
    for (const bool halves : {false, true}) {
      SceneOptions options;
      options.BondColoursByAtoms = halves;
      options.HideHydrogens = halves;
      options.Print.LongestSideMm = 20.0;  // a small print is quick to make
      const Style style = StyleOfView(mode, options, view);
      CountingCanvas canvas;
      DrawPreview(Describe(model, types, style), view, canvas, PreviewStyle::DepthSorted);
      EXPECT_GT(canvas.Shapes, 0);
      for (const OutputFormat& format : OutputFormats()) {
        SCOPED_TRACE(std::string(format.Name) + " mode " + std::to_string(int(mode)) +
                     (halves ? " halves" : ""));
        const Scene scene = Describe(
            model, types, StyleForOutput(style, {format.Supports.Turn, format.Supports.Mode}));
        const std::string out = dir.Path() + "/out" + std::string(format.Extensions.front());
        const ExportResult result =
            format.Write({out, scene, templates, options, materials, trivex.Calls, messages});
        EXPECT_TRUE(result.Ok()) << result.Message;
        EXPECT_EQ(Fingerprint(model, types), loaded);
      }
    }
  }
}

}  // namespace
}  // namespace zelto
