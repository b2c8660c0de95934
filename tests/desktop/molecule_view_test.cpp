// The 3-D view drawn by OpenGL (Mesa's llvmpipe) on the offscreen platform
// under a virtual X server (scripts/with-virtual-display runs these tests):
// a frame read back shows each atom's colour where the projection puts it,
// black elsewhere, and the turn and the zoom change it as they should.
#include "desktop/molecule_view.h"

#include <QOpenGLContext>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <map>

#include "desktop_test_support.h"
#include "scene/materials.h"

namespace zelto {
namespace {

using namespace desktop_testing;

const std::string kLigand = kCorpus + "/pdb/00T_ideal_het.pdb";

class MoleculeViewTest : public DesktopTest {
 protected:
  void StartWithTheView(const std::string& molecule) {
    Start();
    app->settings.ThreeDView = true;
    window->resize(640, 560);
    Open(molecule, 1);
    window->Repaint();
    Pump();
  }
  QImage Frame() { return View().grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
  MoleculeView& View() {
    EXPECT_NE(window->View(), nullptr) << "no OpenGL windows on this display";
    return *window->View();
  }
};

// The element colour nearest to a shaded pixel's hue: the pixel divided by
// its brightest channel against each colour so divided.
const Rgb* NearestColour(QColor pixel, const std::vector<Rgb>& colours) {
  const auto normalised = [](double r, double g, double b) {
    const double top = std::max({r, g, b, 1.0});
    return std::array<double, 3>{r / top, g / top, b / top};
  };
  const auto p = normalised(pixel.red(), pixel.green(), pixel.blue());
  const Rgb* best = nullptr;
  double bestDistance = 1e9;
  for (const Rgb& c : colours) {
    const auto q = normalised(c.R, c.G, c.B);
    const double d = std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
    if (d < bestDistance) {
      bestDistance = d;
      best = &c;
    }
  }
  return best;
}

struct FrameCheck {
  int Checked = 0, Wrong = 0;
  std::string FirstWrong;
};

// Whether a bond that does not end at the sphere's centre covers the window
// point (x, y) on the screen, and so may lie in front of it.
bool UnderAnotherBond(const ViewInstances& instances, const ViewState& view, const ViewSphere& s,
                      double x, double y) {
  for (const ViewCylinder& c : instances.Cylinders) {
    const bool ownBond = c.FirstAtom == s.Atom || c.SecondAtom == s.Atom;
    if (ownBond) continue;
    const ViewPoint a = ProjectExactly(view, c.X1, c.Y1, c.Z1);
    const ViewPoint b = ProjectExactly(view, c.X2, c.Y2, c.Z2);
    const double dx = b.X - a.X, dy = b.Y - a.Y, length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / length2, 0.0, 1.0) : 0.0;
    const double r = view.Scale * view.Zoom * c.Radius;
    if (std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy)) <= r + 1.5) return true;
  }
  return false;
}

// At the centre of every atom that no other sphere or bond covers there,
// the frame shows that atom's element colour, lit.
FrameCheck CheckAtoms(const QImage& frame, ZeltoApp& app) {
  const ViewInstances& instances = app.Instances();
  const auto rig = ViewLightRig(instances.ModelRadius, instances.LargestRadius);
  FrameCheck check;
  for (const ViewSphere& s : instances.Spheres) {
    const ViewPoint at = ProjectExactly(app.view, s.X, s.Y, s.Z);
    const int x = int(std::floor(at.X)), y = int(std::floor(at.Y));
    if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) continue;
    if (PickSphere(instances, app.view, x + 0.5, y + 0.5) != &s) continue;
    if (UnderAnotherBond(instances, app.view, s, x + 0.5, y + 0.5)) continue;
    ++check.Checked;
    // The pixel's centre is at most 0.71 pixels from the disc's: its
    // normal there, lit as the shaders light it.
    const double r = app.view.Scale * app.view.Zoom * s.Radius;
    const double ox = (x + 0.5 - at.X) / r, oy = (y + 0.5 - at.Y) / r;
    const Rgb expected =
        ShadeInView(instances.Materials[s.Material],
                    {ox, oy, -std::sqrt(std::max(0.0, 1 - ox * ox - oy * oy))}, rig);
    const QColor shown = frame.pixelColor(x, y);
    const bool near = std::abs(shown.red() - expected.R) <= 6 &&
                      std::abs(shown.green() - expected.G) <= 6 &&
                      std::abs(shown.blue() - expected.B) <= 6;
    if (!near) {
      if (!check.Wrong)
        check.FirstWrong = "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                           shown.name().toStdString() + " instead of " +
                           QColor(expected.R, expected.G, expected.B).name().toStdString();
      ++check.Wrong;
    }
  }
  return check;
}

int LitPixels(const QImage& frame) {
  int lit = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) lit += qGray(frame.pixel(x, y)) > 8;
  return lit;
}

TEST_F(MoleculeViewTest, AFrameShowsEveryAtomInItsColourWhereTheProjectionPutsIt) {
  StartWithTheView(kLigand);
  ASSERT_NE(window->View(), nullptr) << "no OpenGL windows on this display";
  ASSERT_TRUE(View().Working()) << View().Problem().toStdString();
  ASSERT_TRUE(View().isVisible());
  const QImage frame = Frame();
  ASSERT_EQ(frame.size(), window->Client().size());
  const FrameCheck check = CheckAtoms(frame, *app);
  EXPECT_GE(check.Checked, app->model.AtomCount / 2);
  EXPECT_EQ(check.Wrong, 0) << check.FirstWrong;
  EXPECT_EQ(frame.pixelColor(2, 2), QColor(Qt::black));
  EXPECT_GT(LitPixels(frame), 1000);

  // A sphere is lit from the upper left: lighter there than at its lower
  // right.
  const ViewSphere& s = app->Instances().Spheres.front();
  const ViewPoint at = ProjectExactly(app->view, s.X, s.Y, s.Z);
  const double r = app->view.Scale * app->view.Zoom * s.Radius;
  ASSERT_GT(r, 6);
  if (PickSphere(app->Instances(), app->view, at.X - r / 3, at.Y - r / 3) == &s &&
      PickSphere(app->Instances(), app->view, at.X + r / 2, at.Y + r / 2) == &s) {
    EXPECT_GT(frame.pixelColor(int(at.X - r / 3), int(at.Y - r / 3)).lightness(),
              frame.pixelColor(int(at.X + r / 2), int(at.Y + r / 2)).lightness());
  }
}

TEST_F(MoleculeViewTest, BondsAreDrawnBetweenTheirAtomsInTheBondMetal) {
  StartWithTheView(kLigand);
  ASSERT_NE(window->View(), nullptr) << "no OpenGL windows on this display";
  ASSERT_TRUE(View().Working()) << View().Problem().toStdString();
  window->MenuAction(CmdSticks)->trigger();
  Pump();
  const QImage frame = Frame();
  const ViewInstances& instances = app->Instances();
  ASSERT_TRUE(instances.Spheres.empty());
  ASSERT_FALSE(instances.Cylinders.empty());
  // The middle of each bond that lies across the screen shows the copper
  // hue (by default every bond is one cylinder of the bond metal).
  const Rgb copper = BondSceneMaterial(BondCopper).Diffuse;
  const std::vector<Rgb> candidates = {copper, Rgb{40, 40, 40}, Rgb{255, 255, 255}};
  int checked = 0, wrong = 0;
  for (const ViewCylinder& c : instances.Cylinders) {
    const ViewPoint a = ProjectExactly(app->view, c.X1, c.Y1, c.Z1);
    const ViewPoint b = ProjectExactly(app->view, c.X2, c.Y2, c.Z2);
    if (std::hypot(b.X - a.X, b.Y - a.Y) < 10) continue;
    const QColor pixel = frame.pixelColor(int((a.X + b.X) / 2), int((a.Y + b.Y) / 2));
    ++checked;
    const Rgb* seen = NearestColour(pixel, candidates);
    wrong += !(seen && *seen == copper);
  }
  EXPECT_GT(checked, 5);
  EXPECT_LE(wrong, checked / 10);
}

TEST_F(MoleculeViewTest, TurningAndZoomingChangeTheFrameAsTheyShould) {
  StartWithTheView(kLigand);
  ASSERT_NE(window->View(), nullptr) << "no OpenGL windows on this display";
  ASSERT_TRUE(View().Working()) << View().Problem().toStdString();
  const QImage before = Frame();
  const int litBefore = LitPixels(before);

  window->Bar(ScrollBar::Horizontal).triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Pump();
  const QImage turned = Frame();
  EXPECT_NE(turned, before);
  const FrameCheck check = CheckAtoms(turned, *app);
  EXPECT_GT(check.Checked, 0);
  EXPECT_EQ(check.Wrong, 0) << check.FirstWrong;

  // Two notches out of the filled window: everything 1.44 times as small,
  // so some 1 / 2.07 of the lit area.
  window->Bar(ScrollBar::Horizontal).triggerAction(QAbstractSlider::SliderSingleStepSub);
  app->OnWheel(-240, window->Client().width() / 2, window->Client().height() / 2);
  Pump();
  const QImage zoomed = Frame();
  const double ratio = double(LitPixels(zoomed)) / litBefore;
  EXPECT_NEAR(ratio, 1 / (1.44 * 1.44), 0.06);
  const FrameCheck zoomedCheck = CheckAtoms(zoomed, *app);
  EXPECT_GT(zoomedCheck.Checked, 0);
  EXPECT_EQ(zoomedCheck.Wrong, 0) << zoomedCheck.FirstWrong;

  // Off, the flat preview is painted instead.
  window->MenuAction(CmdThreeDView)->trigger();
  Pump();
  EXPECT_FALSE(View().isVisible());
}

// A view of hand-made records: a mesh of a red and a white triangle in
// front of the left half of a white sphere, on a camera with no turn.
TEST(MoleculeViewMeshes, AMeshIsDrawnInItsMaterialLitAndHidesWhatIsBehindIt) {
  ViewState view;
  ResetView(view);
  SetViewSize(view, 200, 200);
  view.Scale = 0.1;  // 25 pixels an angstrom
  view.ChangeFlags = 0;
  UpdateView(view);
  ViewInstances records;
  records.Materials = {Material{"white", {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, 0},
                       Material{"red", {0, 0, 0}, {255, 0, 0}, {0, 0, 0}, 0}};
  records.ModelRadius = 600;
  records.Spheres = {{0, 0, 0, 500, 0, 0}};
  records.LargestRadius = 500;
  // Nearer than the sphere's front (depth -500), facing the viewer: x from
  // -900 to 0, y from -900 to 900, the red triangle right of the diagonal
  // from (-900, -900) to (0, 900).
  ViewMesh mesh;
  mesh.Positions = {-900, -900, -800, 0, -900, -800, 0, 900, -800, -900, 900, -800};
  mesh.Normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
  mesh.Indices = {0, 1, 2, 0, 2, 3};
  mesh.TriangleMaterials = {1, 0};
  records.Meshes = {mesh};

  if (!MoleculeView::Supported()) GTEST_SKIP() << "no OpenGL windows on this display";
  MoleculeView widget(nullptr);
  widget.resize(view.ViewWidth, view.ViewHeight);
  widget.SetSource({[&]() -> const ViewState* { return &view; },
                    [&]() -> const ViewInstances& { return records; }, [] { return uint64_t{1}; }});
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  ASSERT_TRUE(widget.Working()) << widget.Problem().toStdString();
  const QImage frame = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  const auto rig = ViewLightRig(records.ModelRadius, records.LargestRadius);
  const Rgb red = ShadeInView(records.Materials[1], {0, 0, -1}, rig);
  const Rgb white = ShadeInView(records.Materials[0], {0, 0, -1}, rig);
  const auto near = [](QColor c, Rgb e) {
    return std::abs(c.red() - e.R) <= 3 && std::abs(c.green() - e.G) <= 3 &&
           std::abs(c.blue() - e.B) <= 3;
  };
  const int ox = view.OriginX, oy = view.OriginY;
  const int across = int(0.1 * 500);  // the sphere's radius in pixels
  // The mesh's pixels, over the sphere's left half and beyond it.
  for (const QPoint p :
       {QPoint(ox - 10, oy), QPoint(ox - across - 10, oy - 60), QPoint(ox - 5, oy + across / 2)})
    EXPECT_PRED2(near, frame.pixelColor(p), red) << p.x() << "," << p.y();
  EXPECT_PRED2(near, frame.pixelColor(ox - 80, oy + 60), white) << "the second triangle";
  // The sphere's right half, facing the viewer at its centre line.
  EXPECT_PRED2(near, frame.pixelColor(ox + 1, oy), white);
  EXPECT_EQ(frame.pixelColor(ox + across + 20, oy), QColor(Qt::black));
}

}  // namespace
}  // namespace zelto
