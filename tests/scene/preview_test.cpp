// The preview drawing, through a canvas that records every call.
#include "scene/preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/display.h"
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
    Calls.push_back("ellipse " + std::to_string(left) + "," + std::to_string(top) + " " +
                    std::to_string(right) + "," + std::to_string(bottom));
  }

 private:
  static std::string Colour(Rgb c) {
    return std::to_string(c.R) + "/" + std::to_string(c.G) + "/" + std::to_string(c.B);
  }
  static std::string Point(ScreenPoint p) {
    return std::to_string(p.X) + "," + std::to_string(p.Y);
  }
};

ViewState ScaledView(double scale) {
  ViewState view = test::IdentityView();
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
  DisplayState display;
  SceneOptions options;
  OutputSwitches switches;
  RecordingCanvas canvas;

  void SetUp() override {
    Atom& c = m.AddAtom(" C  ", 0, 0, 0);
    Atom& o = m.AddAtom(" O  ", 1000, 500, 0);
    Atom& h = m.AddAtom(" H  ", -1000, 0, 40);
    m.Join(c, o);
    m.Join(c, h);
    PrepareLoadedDisplay(m.model, m.types);
    ApplyDisplayMode(m.model, m.types, display, options, DisplayBallStick);
  }
};

TEST_F(Preview, BondsAsGreyLinesThenAtomsAsOutlinedDiscs) {
  switches.SinkAsc = switches.Sink3ds = true;
  DrawPreview(m.model, options, ScaledView(0.05), switches, canvas);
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
  EXPECT_TRUE(switches.SinkScreen);
  EXPECT_FALSE(switches.SinkAsc);
  EXPECT_FALSE(switches.Sink3ds);
}

TEST_F(Preview, BondsColouredByTheirAtomsDrawTwoLinesInTheAtomColours) {
  options.BondColoursByAtoms = true;
  DrawPreview(m.model, options, ScaledView(0.05), switches, canvas);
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

TEST_F(Preview, ThinPensOverridesAndUnknownColours) {
  m.BondAt(0).ColourOverride = 3;  // the line stays grey
  m.AtomAt(0).Colour = 20;         // outside the table: grey disc
  DrawPreview(m.model, options, ScaledView(0.01), switches, canvas);
  EXPECT_EQ(canvas.Calls[0], "pen 0 192/192/192");  // 0.4 rounds to the thinnest pen
  EXPECT_EQ(canvas.Calls[4], "brush 192/192/192");
  EXPECT_EQ(canvas.Calls[6], "ellipse 199,99 201,101");
}

TEST_F(Preview, ModesAndHiddenHydrogens) {
  ApplyDisplayMode(m.model, m.types, display, options, DisplaySpacefill);
  DrawPreview(m.model, options, ScaledView(0.05), switches, canvas);
  for (const auto& call : canvas.Calls) EXPECT_EQ(call.find("line"), std::string::npos);

  canvas.Calls.clear();
  ApplyDisplayMode(m.model, m.types, display, options, DisplaySticks);
  DrawPreview(m.model, options, ScaledView(0.05), switches, canvas);
  EXPECT_EQ(canvas.Calls.size(), 4u);
  for (const auto& call : canvas.Calls) EXPECT_EQ(call.find("ellipse"), std::string::npos);

  canvas.Calls.clear();
  ApplyDisplayMode(m.model, m.types, display, options, DisplayBallStick);
  options.HideHydrogens = true;
  DrawPreview(m.model, options, ScaledView(0.05), switches, canvas);
  EXPECT_EQ(test::CountOccurrences(::testing::PrintToString(canvas.Calls), "line"), 1u);
  EXPECT_EQ(test::CountOccurrences(::testing::PrintToString(canvas.Calls), "ellipse"), 2u);
}

TEST(PreviewColours, TableAndFallback) {
  EXPECT_EQ(PreviewColour(0), (Rgb{200, 200, 200}));
  EXPECT_EQ(PreviewColour(7), (Rgb{0, 0, 255}));
  EXPECT_EQ(PreviewColour(15), (Rgb{34, 139, 34}));
  EXPECT_EQ(PreviewColour(16), (Rgb{192, 192, 192}));
}

TEST(PreviewWithoutMolecule, DrawsNothing) {
  Model model;
  OutputSwitches switches;
  RecordingCanvas canvas;
  DrawPreview(model, SceneOptions{}, ScaledView(1), switches, canvas);
  EXPECT_TRUE(canvas.Calls.empty());
  EXPECT_FALSE(switches.SinkScreen);
}

}  // namespace
}  // namespace zelto
