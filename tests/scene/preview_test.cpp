// The preview drawing, through a canvas that records every call.
#include "scene/preview.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scene/describe.h"
#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

class RecordingCanvas : public Canvas {
 public:
  std::vector<std::string> Calls;

  void SetSolidPen(int32_t width, Rgb c) override {
    Calls.push_back("pen " + std::to_string(width) + " " + Colour(c));
  }
  void SetBlackPen() override { Calls.push_back("black pen"); }
  void SetSolidBrush(Rgb c) override { Calls.push_back("brush " + Colour(c)); }
  void Line(ScreenPoint a, ScreenPoint b) override {
    Calls.push_back("line " + Point(a) + " " + Point(b));
  }
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    Calls.push_back("ellipse " + Box(left, top, right, bottom));
  }
  void ShadedDisc(int32_t left, int32_t top, int32_t right, int32_t bottom,
                  const DiscShading& shading) override {
    Calls.push_back("shaded " + Box(left, top, right, bottom) + " " + Colour(shading.Base) + " " +
                    Colour(shading.Highlight) + " " + Colour(shading.Shadow));
  }

 private:
  static std::string Colour(Rgb c) {
    return std::to_string(c.R) + "/" + std::to_string(c.G) + "/" + std::to_string(c.B);
  }
  static std::string Box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(right) + "," +
           std::to_string(bottom);
  }
  static std::string Point(ScreenPoint p) {
    return std::to_string(p.X) + "," + std::to_string(p.Y);
  }
};

// The identity view, or with `flipped` turned half round the vertical axis
// (x and depth reversed).
ViewState ScaledView(double scale, bool flipped = false) {
  ViewState view = test::IdentityView();
  if (flipped) view.Rotation[0][0] = view.Rotation[2][2] = -1;
  view.Scale = scale;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) view.Projection[i][j] = scale * view.Rotation[i][j];
  view.OriginX = 200;
  view.OriginY = 100;
  return view;
}

// C at the origin bonded to an O at (1000, 500, 0) and to an H at (-1000, 0, 40).
struct Preview : ::testing::Test {
  TestMolecule m;
  Style style = test::BallAndStick();
  SceneOptions& options = style.Options;
  RecordingCanvas canvas;

  void SetUp() override {
    Atom& c = m.AddAtom(" C  ", 0, 0, 0);
    Atom& o = m.AddAtom(" O  ", 1000, 500, 0);
    Atom& h = m.AddAtom(" H  ", -1000, 0, 40);
    m.Join(c, o);
    m.Join(c, h);
  }

  void Draw(const ViewState& view, PreviewStyle drawing = PreviewStyle::Flat) {
    style.Rotation = view.Rotation;
    DrawPreview(test::SceneOf(m, style), view, canvas, drawing);
  }
};

TEST_F(Preview, BondsAsGreyLinesThenAtomsAsOutlinedDiscs) {
  Draw(ScaledView(0.05));
  EXPECT_EQ(canvas.Calls, (std::vector<std::string>{
                              "pen 2 192/192/192",  // radius 40 at 0.05
                              "line 200,100 150,100",
                              "pen 2 192/192/192",
                              "line 200,100 250,125",
                              "brush 200/200/200",  // carbon
                              "black pen",
                              "ellipse 194,94 206,106",  // radius 120 at 0.05 is 6
                              "brush 240/0/0",
                              "black pen",
                              "ellipse 244,119 256,131",
                              "brush 255/255/255",
                              "black pen",
                              "ellipse 144,94 156,106",
                          }));
}

TEST_F(Preview, BondsColouredByTheirAtomsDrawTwoLinesInTheAtomColours) {
  options.BondColoursByAtoms = true;
  Draw(ScaledView(0.05));
  EXPECT_EQ(std::vector<std::string>(canvas.Calls.begin(), canvas.Calls.begin() + 8),
            (std::vector<std::string>{
                "pen 2 200/200/200",  // the carbon half of C-H
                "line 200,100 175,100",
                "pen 2 255/255/255",
                "line 175,100 150,100",
                "pen 2 200/200/200",  // the carbon half of C-O
                "line 200,100 225,112",
                "pen 2 240/0/0",
                "line 225,112 250,125",
            }));
}

TEST_F(Preview, ThinPensAndTheMaterialsColours) {
  options.RenderBondMat = BondGold;  // a metal bond is grey whatever the metal
  Draw(ScaledView(0.01));
  EXPECT_EQ(canvas.Calls[0], "pen 0 192/192/192");  // 0.4 rounds to the thinnest pen
  EXPECT_EQ(canvas.Calls[4], "brush 200/200/200");  // the carbon material's diffuse colour
  EXPECT_EQ(canvas.Calls[6], "ellipse 199,99 201,101");
  // A disc takes its material's colour from the scene's table.
  canvas.Calls.clear();
  style.Rotation = ScaledView(0.01).Rotation;
  Scene scene = test::SceneOf(m, style);
  scene.Materials[scene.Spheres.Materials[0]].Diffuse = Rgb{1, 2, 3};
  DrawPreview(scene, ScaledView(0.01), canvas);
  EXPECT_EQ(canvas.Calls[4], "brush 1/2/3");
}

TEST_F(Preview, ModesAndHiddenHydrogens) {
  style.Mode = DisplaySpacefill;
  Draw(ScaledView(0.05));
  for (const auto& call : canvas.Calls) EXPECT_EQ(call.find("line"), std::string::npos);

  canvas.Calls.clear();
  style.Mode = DisplaySticks;
  Draw(ScaledView(0.05));
  EXPECT_EQ(canvas.Calls.size(), 4u);
  for (const auto& call : canvas.Calls) EXPECT_EQ(call.find("ellipse"), std::string::npos);

  canvas.Calls.clear();
  style.Mode = DisplayBallStick;
  options.HideHydrogens = true;
  Draw(ScaledView(0.05));
  EXPECT_EQ(test::CountOccurrences(::testing::PrintToString(canvas.Calls), "line"), 1u);
  EXPECT_EQ(test::CountOccurrences(::testing::PrintToString(canvas.Calls), "ellipse"), 2u);
}

TEST_F(Preview, DepthSortedDrawsFarthestFirstWithBondsBehindTheirAtomsAndShadedDiscs) {
  // The hydrogen lies 40 units deeper than the carbon and the oxygen.
  Draw(ScaledView(0.05), PreviewStyle::DepthSorted);
  EXPECT_EQ(canvas.Calls, (std::vector<std::string>{
                              "pen 2 192/192/192",
                              "line 200,100 150,100",  // C-H, as deep as the hydrogen
                              "shaded 144,94 156,106 255/255/255 255/255/255 140/140/140",
                              "pen 2 192/192/192",
                              "line 200,100 250,125",  // C-O
                              "shaded 194,94 206,106 200/200/200 233/233/233 110/110/110",
                              "shaded 244,119 256,131 240/0/0 249/153/153 132/0/0",
                          }));

  // Turned half round, the hydrogen is nearest: both bonds lie behind the
  // carbon, and the hydrogen is drawn last.
  canvas.Calls.clear();
  Draw(ScaledView(0.05, true), PreviewStyle::DepthSorted);
  ASSERT_EQ(canvas.Calls.size(), 7u);
  EXPECT_EQ(canvas.Calls[1], "line 200,100 250,100");                            // C-H
  EXPECT_EQ(canvas.Calls[3], "line 200,100 150,125");                            // C-O
  EXPECT_EQ(canvas.Calls[4].rfind("shaded 194,94", 0), 0u) << canvas.Calls[4];   // C
  EXPECT_EQ(canvas.Calls[5].rfind("shaded 144,119", 0), 0u) << canvas.Calls[5];  // O
  EXPECT_EQ(canvas.Calls[6].rfind("shaded 244,94", 0), 0u) << canvas.Calls[6];   // H
}

TEST_F(Preview, DepthSortedShowsWhatTheFlatDrawingShows) {
  // The same items in both styles, for every mode and display option.
  for (DisplayMode mode :
       {DisplaySticks, DisplaySpacefill, DisplayBallStick, DisplayBallStickCpk}) {
    for (bool hide : {false, true}) {
      style.Mode = mode;
      options.HideHydrogens = hide;
      canvas.Calls.clear();
      Draw(ScaledView(0.05));
      std::multiset<std::string> flat;
      for (const std::string& call : canvas.Calls)
        if (call.rfind("line", 0) == 0 || call.rfind("ellipse", 0) == 0)
          flat.insert(call.substr(call.find(' ')));
      canvas.Calls.clear();
      Draw(ScaledView(0.05), PreviewStyle::DepthSorted);
      std::multiset<std::string> sorted;
      for (const std::string& call : canvas.Calls) {
        if (call.rfind("line", 0) == 0) sorted.insert(call.substr(call.find(' ')));
        if (call.rfind("shaded", 0) == 0) {
          // The box, without the two colours.
          const size_t box = call.find(' ');
          const size_t end = call.find(' ', call.find(' ', box + 1) + 1);
          sorted.insert(call.substr(box, end - box));
        }
      }
      EXPECT_EQ(sorted, flat) << "mode " << mode << (hide ? ", hydrogens hidden" : "");
    }
  }
}

TEST(PreviewDepth, OrderIsFarthestFirstBondsBeforeAtomsOfTheirDepthThenEmissionOrder) {
  ViewState view = test::IdentityView();
  view.Projection = view.Rotation;  // depth is z
  const auto atom = [](int32_t z) { return PreviewItem{false, {0, 0, z}, {0, 0, z}, 10}; };
  const auto bond = [](int32_t z1, int32_t z2) {
    return PreviewItem{true, {0, 0, z1}, {0, 0, z2}, 10};
  };
  struct Case {
    const char* Name;
    std::vector<PreviewItem> Items;
    std::vector<uint32_t> Expected;
  };
  const Case cases[] = {
      {"atoms by depth", {atom(0), atom(50), atom(-20)}, {1, 0, 2}},
      {"equal depths keep their order", {atom(5), atom(5), atom(5)}, {0, 1, 2}},
      {"a bond as deep as its farther end, before that atom",
       {atom(10), atom(-10), bond(10, -10)},
       {2, 0, 1}},
      {"a near bond after farther atoms", {bond(-5, -8), atom(30)}, {1, 0}},
      {"negative and positive depths", {atom(-100000), atom(100000), atom(1)}, {1, 2, 0}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DepthOrder(view, c.Items), c.Expected) << c.Name;
}

TEST(PreviewShading, FromTheHighlightThroughTheBaseToTheShadow) {
  const DiscShading red = ShadingOf(Rgb{200, 0, 0});
  EXPECT_EQ(red.Base, (Rgb{200, 0, 0}));
  EXPECT_EQ(red.Highlight, (Rgb{233, 153, 153}));
  EXPECT_EQ(red.Shadow, (Rgb{110, 0, 0}));
  const double reach = kShadeReach * 10;  // for a disc of radius 10
  struct Case {
    double Distance;
    Rgb Expected;
  };
  const Case cases[] = {
      {0, red.Highlight},
      {reach * 0.25, {217, 77, 77}},  // half way, rounded
      {reach * kBaseStop, red.Base},
      {reach * 0.75, {155, 0, 0}},
      {reach, red.Shadow},
      {reach * 5, red.Shadow},
  };
  for (const Case& c : cases) EXPECT_EQ(ShadeAt(red, c.Distance, 10), c.Expected) << c.Distance;
  EXPECT_EQ(ShadeAt(red, 3, 0), red.Base) << "a disc without radius";
  // White still reads as a ball: its shadow side is grey.
  EXPECT_EQ(ShadingOf(Rgb{255, 255, 255}).Shadow, (Rgb{140, 140, 140}));
}

TEST(PreviewWithoutMolecule, DrawsNothing) {
  const Model model;
  const TypeTable types;
  RecordingCanvas canvas;
  DrawPreview(Describe(model, types, test::BallAndStick()), ScaledView(1), canvas);
  EXPECT_TRUE(canvas.Calls.empty());
}

}  // namespace
}  // namespace zelto
