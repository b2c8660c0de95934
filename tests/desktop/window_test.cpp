// The main window on the offscreen platform: start-up, the menu and keys,
// the preview painted through the real Open command, turning by the scroll
// bars, and shut-down writing the settings.
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "app/file_dialogs.h"
#include "app/texts.h"
#include "desktop/painter_canvas.h"
#include "desktop_test_support.h"
#include "scene/preview.h"

namespace zelto {
namespace {

using namespace desktop_testing;

const std::string kLigand = kCorpus + "/pdb/00T_ideal_het.pdb";

TEST_F(DesktopTest, SetUpRunsHiddenWithTheSplashThenTheWindowShows) {
  Build();
  EXPECT_TRUE(app->StartUp());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Name, "dialog502");
  EXPECT_FALSE(seen[0].WindowVisible) << "the splash runs before the window is shown";

  window->show();
  Pump();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Zelto");
  // Large enough for a long status line, from the font.
  const int characters = window->width() / window->fontMetrics().averageCharWidth();
  EXPECT_GE(characters, 100) << window->width();
  EXPECT_GT(window->height(), window->width() / 2);
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  for (ScrollBar which : {ScrollBar::Horizontal, ScrollBar::Vertical}) {
    const QScrollBar& bar = window->Bar(which);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), 50);
  }
  // Nothing loaded: the client area is all black.
  const QImage picture = Picture();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::black));
  EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::black));
  // The view was told the client area's size.
  EXPECT_EQ(app->ClientWidth, window->Client().width());
  EXPECT_EQ(app->ClientHeight, window->Client().height());
}

TEST_F(DesktopTest, MenuHoldsTheLabelsAndSeparatorsInOrder) {
  Start();
  const std::vector<std::pair<QString, QStringList>> expected = {
      {"&File",
       {"&Open Molfile...\tCtrl-F12", "Open &Recent", "Choose &Model or Record...",
        "Load &Cylinder", "Load S&phere", "Load &Material/View data", "Save &ASC file",
        "&Save 3DS file\tShift-F12", "Save &glTF file...", "Save O&BJ file...",
        "Save for &3-D printing...", "-", "E&xit\tCtrl-Q"}},
      {"&Display",
       {"&Sticks", "Sp&acefill", "&Ball and Stick", "Ball and Stick CP&K", "-", "&3-D view",
        "&Depth-sorted preview", "&Reset view\tHome"}},
      {"&Colour",
       {"By &Element", "By &Chain", "By &Residue", "By &Secondary Structure", "By &B-factor",
        "By &pLDDT (AlphaFold)", "By &Hydrophobicity", "&Uniform Colour..."}},
      {"&Select", {"&Select Atoms...", "Show &All Atoms", "-", "Hide &Water"}},
      {"&Options", {"&Ball and Stick", "Ball and Stick &CPK", "-", "&Rendering", "-", "&Display"}},
      {"&Help", {"Index\tF1", "&About..."}},
  };
  const auto& popups = window->Popups();
  ASSERT_EQ(popups.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(popups[i]->title(), expected[i].first);
    QStringList labels;
    for (const QAction* action : popups[i]->actions())
      labels << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(labels, expected[i].second) << expected[i].first.toStdString();
  }
}

TEST_F(DesktopTest, AcceleratorKeysAreBound) {
  Start();
  QStringList keys;
  for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
    keys << shortcut->key().toString();
  keys.sort();
  QStringList expected = {"Ctrl+F12", "F1",       "Shift+F12", "Shift+F1",
                          "Shift+F2", "Shift+F3", "Ctrl+Q"};
  expected.sort();
  EXPECT_EQ(keys, expected);
}

TEST_F(DesktopTest, KeysReachTheirCommandsUnlessTheItemIsGreyed) {
  Start();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  QTest::keyClick(window.get(), Qt::Key_F12, Qt::ControlModifier);
  Pump();
  ASSERT_EQ(SeenNamed("openDialog").size(), 1u) << "Ctrl+F12 opens a molecule";

  Open(kLigand, 1);
  QTest::keyClick(window.get(), Qt::Key_F1, Qt::ShiftModifier);
  Pump();
  EXPECT_EQ(app->DisplayMode, DisplaySticks) << "Shift+F1 shows sticks";
  QTest::keyClick(window.get(), Qt::Key_F2, Qt::ShiftModifier);
  Pump();
  EXPECT_EQ(app->DisplayMode, DisplaySpacefill) << "Shift+F2 shows spacefill";

  // Without templates both save items are greyed, so Shift+F12 sends nothing
  // (no save dialog).
  QTest::keyClick(window.get(), Qt::Key_F12, Qt::ShiftModifier);
  Pump();
  EXPECT_TRUE(SeenNamed("saveDialog").empty());
}

TEST_F(DesktopTest, ShiftHeldWhileTheFileMenuOpensOffersTemplateReloads) {
  Start();
  LoadTemplatesThroughTheMenu();
  ASSERT_TRUE(app->templates.BothLoaded());
  QMenu* file = window->Popups()[0];

  emit file->aboutToShow();
  EXPECT_FALSE(window->MenuAction(CmdLoadCylinder)->isEnabled());
  EXPECT_FALSE(window->MenuAction(CmdLoadSphere)->isEnabled());

  QTest::keyPress(window.get(), Qt::Key_Shift, Qt::ShiftModifier);
  ASSERT_TRUE(platform->ShiftHeld());
  emit file->aboutToShow();
  EXPECT_TRUE(window->MenuAction(CmdLoadCylinder)->isEnabled());
  EXPECT_TRUE(window->MenuAction(CmdLoadSphere)->isEnabled());
  QTest::keyRelease(window.get(), Qt::Key_Shift, Qt::NoModifier);
  EXPECT_FALSE(platform->ShiftHeld());
}

TEST_F(DesktopTest, SelfTestWritesToStandardOutput) {
  Start();
  ::testing::internal::CaptureStdout();
  app->OnCommand(CmdVectorSelfTest);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.rfind("x:", 0), 0u) << console;
  EXPECT_NE(console.find("\n----\n"), std::string::npos) << console;
}

TEST_F(DesktopTest, ShiftF12SavesThe3dsFileOnceItCan) {
  Start();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  LoadTemplatesThroughTheMenu();
  Open(kLigand, 1);
  ASSERT_TRUE(app->templates.BothLoaded());

  const std::string out = dir / "ligand.3ds";
  answers.push_back(ChooseFile(out));
  QTest::keyClick(window.get(), Qt::Key_F12, Qt::ShiftModifier);
  Pump();
  ASSERT_EQ(SeenNamed("saveDialog").size(), 1u);
  const std::string bytes = ReadFile(out);
  ASSERT_GE(bytes.size(), 6u) << "Shift+F12 writes the .3DS file its menu label names";
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x4D);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x4D);
}

// The disc that a pixel shows is the last one drawn over it: in list order
// in the flat drawing, farthest first in the depth-sorted one, where a disc
// is shaded (its centre then has the shade of its distance from the
// highlight point, within a little rounding). Pixels near any disc's outline
// are left out.
struct DiscCheck {
  int Checked = 0, Wrong = 0;
  std::string FirstWrong;
};

bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// (Made for the fitted scale: the tests that use it keep the window from
// zooming to fill itself.)
DiscCheck CheckDiscs(const QImage& picture, const ZeltoApp& app) {
  struct Disc {
    ScreenPoint Centre;
    int32_t Radius;
    Rgb Colour;
    // The colour the disc has at pixel (x, y): its own, or in the
    // depth-sorted preview its shade there (a pixel is sampled at its
    // centre, half a pixel right of and below its corner).
    QColor At(int x, int y, bool shaded) const {
      Rgb rgb = Colour;
      if (shaded) {
        const double h = Centre.X - kHighlightOffset * Radius,
                     v = Centre.Y - kHighlightOffset * Radius;
        rgb = ShadeAt(ShadingOf(Colour), std::hypot(x + 0.5 - h, y + 0.5 - v), Radius);
      }
      return QColor(rgb.R, rgb.G, rgb.B);
    }
  };
  const bool sorted = app.settings.DepthSortedPreview;
  std::vector<PreviewItem> atoms;
  const Scene scene = Describe(app.model, app.types, app.CurrentStyle());
  for (size_t i = 0; i < scene.Spheres.Count(); ++i)
    atoms.push_back({false,
                     scene.Spheres.Centres[i],
                     {},
                     scene.Spheres.Radii[i],
                     scene.Materials[scene.Spheres.Materials[i]].Diffuse});
  std::vector<uint32_t> order(atoms.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if (sorted) order = DepthOrder(app.view, atoms);

  std::vector<Disc> discs;
  for (const uint32_t i : order) {
    const PreviewItem& atom = atoms[i];
    const int32_t r = ProjectLength(app.view, atom.Radius);
    discs.push_back({Project(app.view, atom.First.X, atom.First.Y, atom.First.Z), r, atom.Colour});
  }
  DiscCheck check;
  for (const Disc& probe : discs) {
    const ScreenPoint p = probe.Centre;
    const Disc* top = nullptr;
    bool ambiguous = false;
    for (const Disc& d : discs) {
      const double distance = std::hypot(p.X - d.Centre.X, p.Y - d.Centre.Y);
      if (std::abs(distance - d.Radius) <= 2.0) ambiguous = true;
      if (distance < d.Radius - 2.0) {
        top = &d;
        ambiguous = false;  // a later disc covers any earlier outline
      }
    }
    if (!top || ambiguous || p.X < 0 || p.Y < 0 || p.X >= picture.width() ||
        p.Y >= picture.height())
      continue;
    ++check.Checked;
    const QColor shown = picture.pixelColor(p.X, p.Y);
    const QColor expected = top->At(p.X, p.Y, sorted);
    if (!Near(shown, expected, sorted ? 3 : 0)) {
      if (!check.Wrong)
        check.FirstWrong = "at " + std::to_string(p.X) + "," + std::to_string(p.Y) + ": " +
                           shown.name().toStdString() + " instead of " +
                           expected.name().toStdString();
      ++check.Wrong;
    }
  }
  return check;
}

TEST_F(DesktopTest, OpenPaintsColouredDiscsWhereTheProjectionPutsThem) {
  Start();
  app->FillsWindow = false;
  Open(kLigand, 1);
  ASSERT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(app->DisplayMode, DisplayBallStick) << "a new molecule shows in ball and stick";

  ASSERT_TRUE(app->settings.DepthSortedPreview) << "the depth-sorted preview is the default";
  const QImage sorted = Picture();
  const DiscCheck sortedCheck = CheckDiscs(sorted, *app);
  EXPECT_GE(sortedCheck.Checked, app->model.AtomCount / 2);
  EXPECT_EQ(sortedCheck.Wrong, 0) << sortedCheck.FirstWrong;

  // Display > Depth-sorted preview off: the flat drawing.
  window->MenuAction(CmdDepthSortedPreview)->trigger();
  ASSERT_FALSE(app->settings.DepthSortedPreview);
  const QImage picture = Picture();
  EXPECT_NE(picture, sorted);
  const DiscCheck check = CheckDiscs(picture, *app);
  EXPECT_GE(check.Checked, app->model.AtomCount / 2);
  EXPECT_EQ(check.Wrong, 0) << check.FirstWrong;

  // More than one element colour is on screen, and the bonds' grey.
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
  EXPECT_TRUE(colours.count(qRgb(200, 200, 200))) << "carbon";
  EXPECT_TRUE(colours.count(qRgb(192, 192, 192))) << "bond lines";
  EXPECT_GE(colours.size(), 4u);

  // The Ball and Stick item is the checked one when the menu opens.
  emit window->Popups()[1]->aboutToShow();
  EXPECT_TRUE(window->MenuAction(CmdBallStick)->isChecked());
  EXPECT_FALSE(window->MenuAction(CmdSpacefill)->isChecked());
}

// Draws the flat preview the way the window did before it could sort by
// depth: onto black, through the same canvas, straight from the preview.
QImage FlatDrawing(const ZeltoApp& app, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  SpriteCache sprites;
  {
    PainterCanvas canvas(painter, sprites);
    DrawPreview(Describe(app.model, app.types, app.CurrentStyle()), app.view, canvas,
                PreviewStyle::Flat);
  }
  painter.end();
  return image;
}

TEST_F(DesktopTest, DepthSortedPreviewOffIsExactlyTheFlatDrawingAndTheChoiceIsSaved) {
  Start();
  app->FillsWindow = false;
  Open(kLigand, 1);
  QAction* item = window->MenuAction(CmdDepthSortedPreview);
  ASSERT_NE(item, nullptr);
  emit window->Popups()[1]->aboutToShow();
  EXPECT_TRUE(item->isCheckable());
  EXPECT_TRUE(item->isChecked());
  const QImage sorted = Picture();

  item->trigger();
  emit window->Popups()[1]->aboutToShow();
  EXPECT_FALSE(item->isChecked());
  const QImage flat = Picture();
  EXPECT_EQ(flat.convertToFormat(QImage::Format_RGB32), FlatDrawing(*app, window->Client().size()))
      << "off, the preview is the flat drawing, pixel for pixel";
  EXPECT_NE(flat, sorted);

  // On again: the nearest disc, drawn last, is lighter towards its upper
  // left than towards its lower right.
  item->trigger();
  const QImage again = Picture();
  EXPECT_EQ(again, sorted);
  std::vector<PreviewItem> atoms;
  const Scene scene = Describe(app->model, app->types, app->CurrentStyle());
  for (size_t i = 0; i < scene.Spheres.Count(); ++i)
    atoms.push_back({false, scene.Spheres.Centres[i], {}, scene.Spheres.Radii[i]});
  const PreviewItem& nearest = atoms[DepthOrder(app->view, atoms).back()];
  const ScreenPoint centre = Project(app->view, nearest.First.X, nearest.First.Y, nearest.First.Z);
  const int d = ProjectLength(app->view, nearest.Radius) / 2;
  ASSERT_GE(d, 2);
  const QColor upperLeft = again.pixelColor(centre.X - d, centre.Y - d);
  const QColor lowerRight = again.pixelColor(centre.X + d, centre.Y + d);
  EXPECT_GT(upperLeft.lightness(), lowerRight.lightness())
      << upperLeft.name().toStdString() << " vs " << lowerRight.name().toStdString();

  // The choice is kept in the settings file.
  item->trigger();
  window->close();
  Pump();
  EXPECT_NE(ReadFile(SettingsFile()).find("DepthSortedPreview=0"), std::string::npos);
}

struct FormatCase {
  const char* Name;
  const char* File;
  int Filter;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.Name;
}

class OpenFormatTest : public DesktopTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OpenFormatTest, EveryFormatLoadsThroughItsTypeAndShows) {
  const FormatCase& c = GetParam();
  Start();
  app->FillsWindow = false;
  Open(kCorpus + "/" + c.File, c.Filter);
  EXPECT_TRUE(SeenNamed("messageBox").empty());
  EXPECT_EQ(app->settings.ImportFormatCode, FormatCodeOfFilter(c.Filter));
  ASSERT_GT(app->model.AtomCount, 0);
  const DiscCheck check = CheckDiscs(Picture(), *app);
  EXPECT_GT(check.Checked, 0);
  EXPECT_EQ(check.Wrong, 0) << check.FirstWrong;
}

INSTANTIATE_TEST_SUITE_P(Corpus, OpenFormatTest,
                         ::testing::Values(FormatCase{"Pdb", "pdb/1ubq.pdb", 1},
                                           FormatCase{"Alchemy", "alchemy/dioxin.alc", 2},
                                           FormatCase{"Mol2", "mol2/dioxin.mol2", 3},
                                           FormatCase{"Mdl", "mdl/alanine.mol", 4},
                                           FormatCase{"Xyz", "xyz/forcefield_first3.xyz", 5},
                                           FormatCase{"Charmm", "charmm/00T_ideal_het.crd", 6}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return info.param.Name;
                         });

// A cut-short file shows one box with its warning, captioned by the command,
// and the molecule it holds all the same.
TEST_F(DesktopTest, ACutShortFileIsToldInOneBoxAndStillShown) {
  const std::string path = dir / "cut.xyz";
  WriteFile(path, "5\ncut short\nC 0 0 0\nO 1.2 0 0\nN 0 1.3 0\n");
  Start();
  app->FillsWindow = false;
  Open(path, 5);
  const std::vector<SeenDialog> boxes = SeenNamed("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Open Molfile");
  EXPECT_EQ(boxes[0].Text, "cut.xyz: ended after 3 of 5 atoms");
  EXPECT_EQ(app->model.AtomCount, 3);
  const DiscCheck check = CheckDiscs(Picture(), *app);
  EXPECT_GT(check.Checked, 0);
  EXPECT_EQ(check.Wrong, 0) << check.FirstWrong;
  // Turning it asks nothing more.
  window->MenuAction(CmdSticks)->trigger();
  Pump();
  EXPECT_EQ(SeenNamed("messageBox").size(), 1u);
}

TEST_F(DesktopTest, AScrollStepTurnsThePicture) {
  Start();
  app->FillsWindow = false;
  Open(kLigand, 1);
  const QImage before = Picture();
  window->Bar(ScrollBar::Horizontal).triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(window->Bar(ScrollBar::Horizontal).value(), 55);
  EXPECT_NEAR(app->view.HorizontalTurn, 0.1, 1e-12);
  const QImage after = Picture();
  EXPECT_NE(before, after);
  // The turned picture still shows every atom where the projection puts it.
  const DiscCheck check = CheckDiscs(after, *app);
  EXPECT_GT(check.Checked, 0);
  EXPECT_EQ(check.Wrong, 0) << check.FirstWrong;
}

struct ScrollCase {
  const char* Name;
  int Start;
  QAbstractSlider::SliderAction Action;
  int Expected;
};

void PrintTo(const ScrollCase& c, std::ostream* out) {
  *out << c.Name;
}

class ScrollBarTest : public DesktopTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollBarTest, TheViewDecidesWhereTheBarGoes) {
  const ScrollCase& c = GetParam();
  Start();
  for (ScrollBar which : {ScrollBar::Horizontal, ScrollBar::Vertical}) {
    platform->SetScrollPosition(which, c.Start);
    QScrollBar& bar = window->Bar(which);
    bar.triggerAction(c.Action);
    EXPECT_EQ(bar.value(), c.Expected);
    EXPECT_EQ(bar.sliderPosition(), c.Expected);
    EXPECT_EQ(platform->ScrollPosition(which), c.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ScrollBarTest,
    ::testing::Values(
        ScrollCase{"LineDownWrapsPastTheEnd", 100, QAbstractSlider::SliderSingleStepAdd, 5},
        ScrollCase{"LineUpWrapsPastTheStart", 0, QAbstractSlider::SliderSingleStepSub, 95},
        ScrollCase{"PageDownWraps", 95, QAbstractSlider::SliderPageStepAdd, 5},
        ScrollCase{"PageUp", 50, QAbstractSlider::SliderPageStepSub, 40},
        ScrollCase{"LeftEdgeOrHomeGoesToTheStart", 50, QAbstractSlider::SliderToMinimum, 0},
        ScrollCase{"RightEdgeOrEndGoesToTheEnd", 30, QAbstractSlider::SliderToMaximum, 100}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.Name; });

TEST_F(DesktopTest, TheWheelOverABarTurnsAsTheBarMoves) {
  Start();
  Open(kLigand, 1);
  QScrollBar& bar = window->Bar(ScrollBar::Horizontal);
  const QPointF centre(bar.width() / 2.0, bar.height() / 2.0);
  QWheelEvent wheel(centre, bar.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&bar, &wheel);
  // One notch towards the user is one line step down the bar, as over the
  // view.
  EXPECT_EQ(bar.value(), 55);
  EXPECT_EQ(platform->ScrollPosition(ScrollBar::Horizontal), bar.value());
  EXPECT_NEAR(app->view.HorizontalTurn, bar.value() / 50.0 - 1.0, 1e-12);
}

TEST_F(DesktopTest, DraggingTheThumbTurnsToItsPosition) {
  Start();
  Open(kLigand, 1);
  QScrollBar& bar = window->Bar(ScrollBar::Vertical);
  bar.setSliderDown(true);
  bar.setSliderPosition(80);
  EXPECT_EQ(platform->ScrollPosition(ScrollBar::Vertical), 80);
  EXPECT_NEAR(app->view.VerticalTurn, 0.6, 1e-12);
  bar.setSliderDown(false);
  EXPECT_EQ(bar.value(), 80);
}

TEST_F(DesktopTest, ClosingWritesTheSettingsOnce) {
  Start();
  app->settings.Scene.AtomBallStick = 55;
  ASSERT_FALSE(std::filesystem::exists(SettingsFile()));
  window->close();
  Pump();
  const std::string text = ReadFile(SettingsFile());
  EXPECT_NE(text.find("AtomBallStick=55"), std::string::npos) << text;
  EXPECT_NE(text.find("[Directory]"), std::string::npos) << text;

  std::filesystem::remove(SettingsFile());
  window->close();
  EXPECT_FALSE(std::filesystem::exists(SettingsFile())) << "shut-down runs once";
}

uint32_t WrongVersion() {
  return 0x00010001;  // the version before material definitions
}

TEST_F(DesktopTest, WrongLibraryVersionAlertsWhileHiddenThenClosesAndSaves) {
  TrivexCalls calls = Trivex().Calls;
  calls.GETVERSIONNUMBER = WrongVersion;
  Build(calls);
  EXPECT_FALSE(app->StartUp());
  ASSERT_EQ(seen.size(), 1u) << "no splash after the alert";
  EXPECT_EQ(seen[0].Name, "messageBox");
  EXPECT_EQ(seen[0].Caption, "Trivex library version");
  EXPECT_EQ(seen[0].Text, VersionAlertText(0x00010001, 0x00010002));
  EXPECT_FALSE(seen[0].WindowVisible);

  window->show();
  Pump();
  EXPECT_FALSE(window->isVisible()) << "the posted close ran in the event loop";
  EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
}

TEST_F(DesktopTest, PostedCommandsRunAfterTheHandlerInPostingOrder) {
  Start();
  Open(kLigand, 1);
  // Posted in this order, the last one wins; nothing runs before the pump.
  platform->PostCommand(CmdSpacefill, kUserMarker);
  platform->PostCommand(CmdSticks, kUserMarker);
  EXPECT_EQ(app->DisplayMode, DisplayBallStick);
  Pump();
  EXPECT_EQ(app->DisplayMode, DisplaySticks);
}

TEST_F(DesktopTest, OpenRecentListsTheFilesAndOpensOne) {
  Start();
  app->FillsWindow = false;
  QMenu* recent = window->findChild<QMenu*>("menu120");
  ASSERT_NE(recent, nullptr);
  emit window->Popups()[0]->aboutToShow();
  EXPECT_FALSE(window->MenuAction(CmdRecentFiles)->isEnabled()) << "nothing opened yet";

  const std::string ubiquitin = std::filesystem::canonical(kCorpus + "/pdb/1ubq.pdb");
  Open(ubiquitin, 1);
  const int32_t atoms = app->model.AtomCount;
  Open(kLigand, 1);
  ASSERT_NE(app->model.AtomCount, atoms);
  emit window->Popups()[0]->aboutToShow();
  EXPECT_TRUE(window->MenuAction(CmdRecentFiles)->isEnabled());
  emit recent->aboutToShow();
  QStringList labels;
  for (const QAction* action : recent->actions()) labels << action->text();
  EXPECT_EQ(labels, (QStringList{"&1 00T_ideal_het.pdb", "&2 1ubq.pdb"}));
  EXPECT_EQ(recent->actions()[1]->toolTip(), QString::fromStdString(ubiquitin));

  recent->actions()[1]->trigger();
  Pump();
  EXPECT_EQ(app->model.AtomCount, atoms);
  EXPECT_EQ(CheckDiscs(Picture(), *app).Wrong, 0);
  emit recent->aboutToShow();
  EXPECT_EQ(recent->actions()[0]->text(), "&1 1ubq.pdb") << "the opened file is the newest";

  // The list is in the settings file for the next start.
  window->close();
  Pump();
  EXPECT_NE(ReadFile(SettingsFile()).find("[Recent Files]\nFile1=" + ubiquitin), std::string::npos);
}

TEST_F(DesktopTest, TheWindowOpensWhereAndAsLargeAsItClosed) {
  Start();
  window->resize(520, 450);
  window->move(60, 70);
  Pump();
  const QRect inner = window->geometry();
  ASSERT_NE(window->frameGeometry(), inner) << "the offscreen platform draws a frame";
  window->close();
  Pump();
  // The window's own area is kept, not its frame, whose size is not known
  // at the next start before the window shows.
  const std::string text = ReadFile(SettingsFile());
  EXPECT_NE(text.find("Left=" + std::to_string(inner.x()) + "\nTop=" + std::to_string(inner.y()) +
                      "\nWidth=520\nHeight=450"),
            std::string::npos)
      << text;

  // Three more starts with the same settings file: the window does not
  // creep.
  for (int start = 0; start < 3; ++start) {
    window->Attach(nullptr);
    app.reset();
    platform.reset();
    window.reset();
    Start();
    EXPECT_EQ(window->geometry(), inner) << "start " << start;
    window->close();
    Pump();
  }
}

// A remembered size as large as the screen (or larger, at a larger scale)
// leaves the frame and the status bar on the screen.
TEST_F(DesktopTest, AWindowAsLargeAsTheScreenKeepsItsFrameOnIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  WriteFile(SettingsFile(), "[Window]\nLeft=" + std::to_string(screen.x()) +
                                "\nTop=" + std::to_string(screen.y()) +
                                "\nWidth=" + std::to_string(screen.width() * 3 / 2) +
                                "\nHeight=" + std::to_string(screen.height()) + "\n");
  Start();
  EXPECT_TRUE(screen.contains(window->frameGeometry()))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height();
  const QWidget* status = window->statusBar();
  const QRect statusOnScreen(status->mapToGlobal(QPoint(0, 0)), status->size());
  EXPECT_TRUE(screen.contains(statusOnScreen));
}

TEST_F(DesktopTest, APlaceOffTheScreenIsBroughtBackOntoIt) {
  WriteFile(SettingsFile(), "[Window]\nLeft=-5000\nTop=90000\nWidth=300\nHeight=250\n");
  Start();
  EXPECT_EQ(window->size(), QSize(300, 250));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window->geometry().center()))
      << window->geometry().x() << "," << window->geometry().y();
}

}  // namespace
}  // namespace zelto
