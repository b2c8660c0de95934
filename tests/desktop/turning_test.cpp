// Turning the molecule on the offscreen platform in every way a user can:
// the scroll bars' context menu, the keyboard on the preview and on a
// focused bar, the wheel and dragging over the preview. Each must move the
// bars through their logic, so a later click continues from where the bar
// really is.
#include "app/turning.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "app/command_report.h"
#include "app/dialogs.h"
#include "desktop/resource_dialog.h"
#include "desktop_test_support.h"

namespace zelto {
namespace {

using namespace desktop_testing;

const std::string kLigand = kCorpus + "/pdb/00T_ideal_het.pdb";

double TurnOf(const ZeltoApp& app, ScrollBar bar) {
  return bar == ScrollBar::Vertical ? app.view.VerticalTurn : app.view.HorizontalTurn;
}

// The bar, the logic's position and the turn value all agree.
void ExpectBarAt(const MainWindow& window, const QtPlatform& platform, const ZeltoApp& app,
                 ScrollBar which, int position) {
  auto& bar = const_cast<MainWindow&>(window).Bar(which);
  EXPECT_EQ(bar.value(), position);
  EXPECT_EQ(bar.sliderPosition(), position);
  EXPECT_EQ(platform.ScrollPosition(which), position);
  EXPECT_NEAR(TurnOf(app, which), position / 50.0 - 1.0, 1e-12);
}

TEST_F(DesktopTest, ScrollHereFromTheBarsMenuTurnsAndTheNextClickContinuesFromThere) {
  Start();
  Open(kLigand, 1);
  for (ScrollBar which : {ScrollBar::Horizontal, ScrollBar::Vertical}) {
    QScrollBar& bar = window->Bar(which);
    const QImage before = Picture();
    // Three quarters along the bar.
    const QPoint at = which == ScrollBar::Horizontal
                          ? QPoint(bar.width() * 3 / 4, bar.height() / 2)
                          : QPoint(bar.width() / 2, bar.height() * 3 / 4);
    ASSERT_TRUE(ChooseFromContextMenu(bar, at, "Scroll here"));
    const int there = bar.value();
    ASSERT_GT(there, 55) << "the menu moved the thumb";
    ExpectBarAt(*window, *platform, *app, which, there);
    EXPECT_NE(Picture(), before) << "the molecule turned with the thumb";

    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ExpectBarAt(*window, *platform, *app, which, there + 5 > 100 ? there + 5 - 100 : there + 5);
  }
}

TEST_F(DesktopTest, ScrollHereInTheRadiusDialogMovesTheReadoutAndTheStoredValue) {
  Start();
  std::string readout;
  int position = 0;
  answers.push_back([&](QDialog& dialog) {
    auto& d = dynamic_cast<ResourceDialog&>(dialog);
    auto* atoms = d.ControlAs<QScrollBar>(kAtomBar);
    dialog.show();
    EXPECT_TRUE(ChooseFromContextMenu(*atoms, QPoint(atoms->width() * 3 / 4, atoms->height() / 2),
                                      "Scroll here"));
    position = atoms->value();
    readout = d.ControlAs<QLabel>(kAtomReadout)->text().toStdString();
    // An arrow step afterwards continues from the new position.
    atoms->triggerAction(QAbstractSlider::SliderSingleStepSub);
    position -= 1;
    d.ControlAs<QPushButton>(kOkButton)->click();
    return dialog.result();
  });
  window->MenuAction(CmdBallStickRadii)->trigger();
  ASSERT_NE(position, 0);
  EXPECT_NE(position + 1, 80) << "the menu moved the thumb";
  EXPECT_EQ(readout, std::to_string(position + 1)) << "the read-out follows the menu's move";
  EXPECT_EQ(app->settings.Scene.AtomBallStick, position) << "OK stores where the bar is";
}

struct KeyCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  ScrollBar Bar;
  int Expected;  // from 50
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.Name;
}

class TurnKeyTest : public DesktopTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TurnKeyTest, KeysOnThePreviewStepTheirBar) {
  const KeyCase& c = GetParam();
  Start();
  Open(kLigand, 1);
  ASSERT_EQ(QApplication::focusWidget(), &window->Client()) << "the preview has the keyboard";
  const QImage before = Picture();
  QTest::keyClick(&window->Client(), c.Key, c.Modifiers);
  ExpectBarAt(*window, *platform, *app, c.Bar, c.Expected);
  const ScrollBar other =
      c.Bar == ScrollBar::Vertical ? ScrollBar::Horizontal : ScrollBar::Vertical;
  ExpectBarAt(*window, *platform, *app, other, 50);
  EXPECT_NE(Picture(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TurnKeyTest,
    ::testing::Values(
        KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, ScrollBar::Horizontal, 45},
        KeyCase{"Right", Qt::Key_Right, Qt::NoModifier, ScrollBar::Horizontal, 55},
        KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, ScrollBar::Vertical, 45},
        KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, ScrollBar::Vertical, 55},
        KeyCase{"PageUp", Qt::Key_PageUp, Qt::NoModifier, ScrollBar::Vertical, 40},
        KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, ScrollBar::Vertical, 60},
        KeyCase{"ShiftPageUp", Qt::Key_PageUp, Qt::ShiftModifier, ScrollBar::Horizontal, 40},
        KeyCase{"ShiftPageDown", Qt::Key_PageDown, Qt::ShiftModifier, ScrollBar::Horizontal, 60}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.Name; });

TEST_F(DesktopTest, AFocusedBarTakesTheArrowKeysThroughTheBarLogic) {
  Start();
  Open(kLigand, 1);
  QScrollBar& bar = window->Bar(ScrollBar::Horizontal);
  EXPECT_NE(bar.focusPolicy() & Qt::TabFocus, 0) << "the bar can take the keyboard";
  platform->SetScrollPosition(ScrollBar::Horizontal, 98);
  bar.setFocus();
  QTest::keyClick(&bar, Qt::Key_Right);
  // A line step of the window's bar is 5 and wraps past the end like a dial.
  ExpectBarAt(*window, *platform, *app, ScrollBar::Horizontal, 3);
  QTest::keyClick(&bar, Qt::Key_Left);
  QTest::keyClick(&bar, Qt::Key_Left);
  ExpectBarAt(*window, *platform, *app, ScrollBar::Horizontal, 93);

  QScrollBar& vertical = window->Bar(ScrollBar::Vertical);
  vertical.setFocus();
  QTest::keyClick(&vertical, Qt::Key_Down);
  QTest::keyClick(&vertical, Qt::Key_PageDown);
  ExpectBarAt(*window, *platform, *app, ScrollBar::Vertical, 65);
  QTest::keyClick(&vertical, Qt::Key_Up);
  ExpectBarAt(*window, *platform, *app, ScrollBar::Vertical, 60);
}

void Wheel(QWidget& widget, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF centre(widget.width() / 2.0, widget.height() / 2.0);
  QWheelEvent wheel(centre, widget.mapToGlobal(centre), QPoint(), angle, Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &wheel);
}

TEST_F(DesktopTest, TheWheelOverTheViewZoomsAboutThePointer) {
  Start();
  Open(kLigand, 1);
  QWidget& client = window->Client();
  const double scale = app->view.Scale;
  const double filled = app->view.Zoom;  // the molecule filling the window
  const QImage before = Picture();
  const Atom& atom = app->model.CurrentMolecule->AtomList.front();
  const ViewPoint was = ProjectExactly(app->view, atom.X, atom.Y, atom.Z);
  Wheel(client, QPoint(0, 120));
  EXPECT_DOUBLE_EQ(app->view.Zoom, filled * kZoomPerNotch);
  EXPECT_EQ(app->view.Scale, scale) << "the fit stays; the zoom is on top";
  // Every point moves away from the pointer (the middle here) by the
  // zoom's factor, so the point under the pointer stays.
  const QPoint pointer = QPointF(client.width() / 2.0, client.height() / 2.0).toPoint();
  const double cx = pointer.x(), cy = pointer.y();
  const ViewPoint now = ProjectExactly(app->view, atom.X, atom.Y, atom.Z);
  EXPECT_NEAR(now.X - cx, kZoomPerNotch * (was.X - cx), 1e-6);
  EXPECT_NEAR(now.Y - cy, kZoomPerNotch * (was.Y - cy), 1e-6);
  EXPECT_NE(Picture(), before);
  // The bars do not move: zooming is no turn.
  ExpectBarAt(*window, *platform, *app, ScrollBar::Vertical, 50);
  Wheel(client, QPoint(0, -120));
  EXPECT_DOUBLE_EQ(app->view.Zoom, filled);
}

TEST_F(DesktopTest, DraggingInTheViewTurnsWithTheFrontFollowingAndTheBarsFollowTheTurn) {
  Start();
  Open(kLigand, 1);
  QWidget& client = window->Client();
  const QPoint start(100, 100);
  const QImage before = Picture();
  const double filled = app->view.Zoom;
  // The atom nearest the viewer, on the screen before the drag.
  const Atom* front = nullptr;
  for (const Atom& atom : app->model.CurrentMolecule->AtomList)
    if (!front || ProjectExactly(app->view, atom.X, atom.Y, atom.Z).Depth <
                      ProjectExactly(app->view, front->X, front->Y, front->Z).Depth)
      front = &atom;
  const ViewPoint was = ProjectExactly(app->view, front->X, front->Y, front->Z);

  QTest::mousePress(&client, Qt::LeftButton, Qt::NoModifier, start);
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)),
                   client.mapToGlobal(QPointF(start + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&client, &move);
  QTest::mouseRelease(&client, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 0));
  // 30 pixels to the right: the front atom moved right, and the horizontal
  // bar stands where that turn is.
  const ViewPoint now = ProjectExactly(app->view, front->X, front->Y, front->Z);
  EXPECT_GT(now.X, was.X);
  const double units = 30 * kDragDegreesPerPixel / kDegreesPerScrollUnit;
  EXPECT_DOUBLE_EQ(platform->ScrollPosition(ScrollBar::Horizontal), 50 - units);
  EXPECT_NEAR(app->view.HorizontalTurn, (50 - units) / 50 - 1, 1e-12);
  EXPECT_EQ(window->Bar(ScrollBar::Horizontal).value(), std::lround(50 - units));
  EXPECT_NE(Picture(), before);

  // An arrow click now turns one step from there.
  window->Bar(ScrollBar::Horizontal).triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_DOUBLE_EQ(platform->ScrollPosition(ScrollBar::Horizontal), 55 - units);

  // The right button moves the picture and turns nothing.
  const double h = platform->ScrollPosition(ScrollBar::Horizontal);
  QTest::mousePress(&client, Qt::RightButton, Qt::NoModifier, start);
  QMouseEvent pan(QEvent::MouseMove, QPointF(start + QPoint(-7, 11)),
                  client.mapToGlobal(QPointF(start + QPoint(-7, 11))), Qt::NoButton,
                  Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(&client, &pan);
  QTest::mouseRelease(&client, Qt::RightButton, Qt::NoModifier, start + QPoint(-7, 11));
  EXPECT_EQ(platform->ScrollPosition(ScrollBar::Horizontal), h);
  EXPECT_DOUBLE_EQ(app->view.PanX, -7);
  EXPECT_DOUBLE_EQ(app->view.PanY, 11);

  // Home: the molecule unturned and filling the window again.
  QTest::keyClick(&client, Qt::Key_Home);
  EXPECT_EQ(platform->ScrollPosition(ScrollBar::Horizontal), 50);
  EXPECT_DOUBLE_EQ(app->view.PanX, 0);
  EXPECT_DOUBLE_EQ(app->view.Zoom, filled);
  EXPECT_EQ(Picture(), before);
}

TEST_F(DesktopTest, PointingAtAnAtomSaysWhatItIsAndADoubleClickCentresOnIt) {
  Start();
  Open(kCorpus + "/pdb/1ubq.pdb", 1);
  QWidget& client = window->Client();
  // The atom nearest the viewer is under its own centre.
  const Atom* front = nullptr;
  for (const Atom& atom : app->model.CurrentMolecule->AtomList)
    if (!front || ProjectExactly(app->view, atom.X, atom.Y, atom.Z).Depth <
                      ProjectExactly(app->view, front->X, front->Y, front->Z).Depth)
      front = &atom;
  const ViewPoint at = ProjectExactly(app->view, front->X, front->Y, front->Z);
  const QPoint pixel(int(std::lround(at.X)), int(std::lround(at.Y)));
  QMouseEvent hover(QEvent::MouseMove, QPointF(pixel), client.mapToGlobal(QPointF(pixel)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&client, &hover);
  const std::string said = window->StatusLine().toStdString();
  EXPECT_EQ(said, AtomDescription(app->model, app->types, *front));
  EXPECT_NE(said.find(", B-factor "), std::string::npos) << said;
  EXPECT_NE(said.find(" chain A"), std::string::npos) << said;

  QTest::mouseDClick(&client, Qt::LeftButton, Qt::NoModifier, pixel);
  const ViewPoint centred = ProjectExactly(app->view, front->X, front->Y, front->Z);
  EXPECT_NEAR(centred.X, app->view.OriginX, 1e-6);
  EXPECT_NEAR(centred.Y, app->view.OriginY, 1e-6);
}

TEST_F(DesktopTest, TabReachesTheRadiusBarsAndTheArrowKeysMoveThem) {
  Start();
  std::string readout;
  answers.push_back([&](QDialog& dialog) {
    auto& d = dynamic_cast<ResourceDialog&>(dialog);
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* atoms = d.ControlAs<QScrollBar>(kAtomBar);
    auto* bonds = d.ControlAs<QScrollBar>(kBondBar);
    // Tab goes round the dialog's controls until the bond bar has it.
    for (int i = 0; i < 10 && dialog.focusWidget() != bonds; ++i)
      QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), bonds);
    QTest::keyClick(bonds, Qt::Key_Right);
    QTest::keyClick(bonds, Qt::Key_Right);
    readout = d.ControlAs<QLabel>(kBondReadout)->text().toStdString();
    atoms->setFocus();
    QTest::keyClick(atoms, Qt::Key_PageDown);
    d.ControlAs<QPushButton>(kOkButton)->click();
    return dialog.result();
  });
  window->MenuAction(CmdBallStickRadii)->trigger();
  EXPECT_EQ(readout, "35");
  EXPECT_EQ(app->settings.Scene.BondBallStick, 35);
  EXPECT_EQ(app->settings.Scene.AtomBallStick, 90);
}

}  // namespace
}  // namespace zelto
