// The dialogs on the offscreen platform, opened through their commands: the
// option dialogs laid out after their resources and storing on OK only, the
// file dialogs' type lists, the message boxes, the splash and About boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <regex>

#include "app/file_dialogs.h"
#include "app/files.h"
#include "app/texts.h"
#include "desktop/file_filters.h"
#include "desktop/resource_dialog.h"
#include "desktop_test_support.h"

namespace zelto {
namespace {

using namespace desktop_testing;

const std::string kLigand = kCorpus + "/pdb/00T_ideal_het.pdb";

ResourceDialog& AsResource(QDialog& dialog) {
  return dynamic_cast<ResourceDialog&>(dialog);
}

int PressOk(QDialog& dialog) {
  AsResource(dialog).ControlAs<QPushButton>(kOkButton)->click();
  return dialog.result();
}

int PressCancel(QDialog& dialog) {
  AsResource(dialog).ControlAs<QPushButton>(kCancelButton)->click();
  return dialog.result();
}

TEST_F(DesktopTest, RadiusDialogShowsTheValuesAndStoresTheBarsOnOk) {
  Start();
  Open(kLigand, 1);
  const uint16_t radiusBefore =
      Describe(app->model, app->types, app->CurrentStyle()).Spheres.Radii.front();
  std::string shownAtom, shownBond, movedReadout;
  int atomThumb = 0, bondThumb = 0;
  answers.push_back([&](QDialog& dialog) {
    ResourceDialog& d = AsResource(dialog);
    EXPECT_EQ(d.windowTitle(), "Fixed Ball and Stick");
    auto* atoms = d.ControlAs<QScrollBar>(kAtomBar);
    auto* bonds = d.ControlAs<QScrollBar>(kBondBar);
    atomThumb = atoms->value();
    bondThumb = bonds->value();
    shownAtom = d.ControlAs<QLabel>(kAtomReadout)->text().toStdString();
    shownBond = d.ControlAs<QLabel>(kBondReadout)->text().toStdString();
    EXPECT_EQ(atoms->minimum(), 30);
    EXPECT_EQ(atoms->maximum(), 100);
    atoms->triggerAction(QAbstractSlider::SliderPageStepAdd);
    atoms->triggerAction(QAbstractSlider::SliderSingleStepSub);
    movedReadout = d.ControlAs<QLabel>(kAtomReadout)->text().toStdString();
    return PressOk(dialog);
  });
  window->MenuAction(CmdBallStickRadii)->trigger();
  EXPECT_EQ(atomThumb, 80);
  EXPECT_EQ(bondThumb, 33);
  EXPECT_EQ(shownAtom, "80");
  EXPECT_EQ(shownBond, "33");
  EXPECT_EQ(movedReadout, "89") << "the read-out follows the bar";
  EXPECT_EQ(app->settings.Scene.AtomBallStick, 89);
  EXPECT_EQ(app->settings.Scene.BondBallStick, 33);

  // In ball-and-stick mode the new radius is applied by the posted mode.
  Pump();
  EXPECT_GT(Describe(app->model, app->types, app->CurrentStyle()).Spheres.Radii.front(),
            radiusBefore);
}

struct CpkCase {
  const char* Name;
  int AtomBefore;
  QAbstractSlider::SliderAction AtomAction;
  int BondThumb;
  int AtomStored, BondStored;
};

void PrintTo(const CpkCase& c, std::ostream* out) {
  *out << c.Name;
}

class CpkDialogTest : public DesktopTest, public ::testing::WithParamInterface<CpkCase> {};

TEST_P(CpkDialogTest, StoresTheBondClampedByTheNewAtomValue) {
  const CpkCase& c = GetParam();
  Start();
  app->settings.Scene.AtomBallStickWaal = uint8_t(c.AtomBefore);
  answers.push_back([&](QDialog& dialog) {
    ResourceDialog& d = AsResource(dialog);
    EXPECT_EQ(d.objectName(), "dialog102");
    d.ControlAs<QScrollBar>(kAtomBar)->triggerAction(c.AtomAction);
    auto* bonds = d.ControlAs<QScrollBar>(kBondBar);
    EXPECT_EQ(bonds->minimum(), 20);
    EXPECT_EQ(bonds->maximum(), 100);
    bonds->setSliderDown(true);
    bonds->setSliderPosition(c.BondThumb);
    bonds->setSliderDown(false);
    EXPECT_EQ(d.ControlAs<QLabel>(kBondReadout)->text().toInt(), c.BondThumb);
    return PressOk(dialog);
  });
  window->MenuAction(CmdCpkRadii)->trigger();
  EXPECT_EQ(app->settings.Scene.AtomBallStickWaal, c.AtomStored);
  EXPECT_EQ(app->settings.Scene.BondBallStickWaal, c.BondStored);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, CpkDialogTest,
    ::testing::Values(
        CpkCase{"AtomTwentyCapsTheBondAt35", 20, QAbstractSlider::SliderNoAction, 60, 20, 35},
        CpkCase{"AtomAtItsMinimumGives10And18", 30, QAbstractSlider::SliderToMinimum, 100, 10, 18},
        CpkCase{"BondBelowTwentyIsImpossible", 40, QAbstractSlider::SliderNoAction, 20, 40, 20}),
    [](const ::testing::TestParamInfo<CpkCase>& info) { return info.param.Name; });

TEST_F(DesktopTest, RadiusDialogsAreLaidOutAfterTheirResources) {
  Start();
  for (const int command : {CmdBallStickRadii, CmdCpkRadii}) {
    const bool cpk = command == CmdCpkRadii;
    answers.push_back([cpk](QDialog& dialog) {
      ResourceDialog& d = AsResource(dialog);
      const DialogUnits& du = d.Units();
      EXPECT_EQ(d.size(), QSize(du.X(180), du.Y(106)));
      auto* ok = d.ControlAs<QPushButton>(kOkButton);
      EXPECT_EQ(ok->geometry(), du.Rect(36, 90, 43, 12));
      EXPECT_EQ(ok->isDefault(), !cpk) << "only the plain variant's OK is the default button";
      EXPECT_EQ(d.ControlAs<QScrollBar>(kAtomBar)->geometry(), du.Rect(cpk ? 15 : 14, 34, 74, 9));
      EXPECT_EQ(d.ControlAs<QLabel>(kBondReadout)->geometry(), du.Rect(cpk ? 92 : 91, 66, 16, 8));
      EXPECT_TRUE(d.ControlAs<QLabel>(kBondReadout)->alignment().testFlag(Qt::AlignRight));
      // The texts of the unnumbered labels.
      QStringList texts;
      for (const QLabel* label : d.findChildren<QLabel*>()) texts << label->text();
      EXPECT_TRUE(texts.contains("Please adjust the ball and stick radii:"));
      EXPECT_TRUE(texts.contains(cpk ? "% of CPK radius." : "% of atom radius."));
      return PressCancel(dialog);
    });
    window->MenuAction(command)->trigger();
  }
  EXPECT_EQ(SeenNamed("dialog101").size(), 1u);
  EXPECT_EQ(SeenNamed("dialog102").size(), 1u);
}

TEST_F(DesktopTest, RenderingDialogShowsAndStoresMaterialAndShadows) {
  Start();
  app->settings.Scene.RenderBondMat = BondGold;
  app->settings.Scene.AtomCastShadow = true;
  app->settings.Scene.AtomRecvShadow = false;
  app->settings.Scene.MaterialDefinitions = true;
  app->settings.Scene.BondColoursByAtoms = false;
  bool goldShown = false, castShown = false, recvShown = true, definitionsShown = false,
       byAtomsShown = true;
  answers.push_back([&](QDialog& dialog) {
    ResourceDialog& d = AsResource(dialog);
    EXPECT_EQ(d.windowTitle(), "Rendering options");
    goldShown = d.ControlAs<QRadioButton>(kGoldButton)->isChecked();
    castShown = d.ControlAs<QCheckBox>(kCastShadowBox)->isChecked();
    recvShown = d.ControlAs<QCheckBox>(kRecvShadowBox)->isChecked();
    definitionsShown = d.ControlAs<QCheckBox>(kMaterialDefinitionsBox)->isChecked();
    byAtomsShown = d.ControlAs<QCheckBox>(kBondColoursBox)->isChecked();
    EXPECT_EQ(d.ControlAs<QCheckBox>(kMaterialDefinitionsBox)->text(), "Define material colours");
    EXPECT_EQ(d.ControlAs<QCheckBox>(kBondColoursBox)->text(), "Colour bonds by their atoms");
    d.ControlAs<QCheckBox>(kMaterialDefinitionsBox)->click();
    d.ControlAs<QCheckBox>(kBondColoursBox)->click();
    d.ControlAs<QRadioButton>(kSilverButton)->click();
    d.ControlAs<QCheckBox>(kCastShadowBox)->click();
    d.ControlAs<QCheckBox>(kRecvShadowBox)->click();
    EXPECT_FALSE(d.ControlAs<QRadioButton>(kGoldButton)->isChecked()) << "one material at a time";
    return PressOk(dialog);
  });
  window->MenuAction(CmdRenderingOptions)->trigger();
  EXPECT_TRUE(goldShown);
  EXPECT_TRUE(castShown);
  EXPECT_FALSE(recvShown);
  EXPECT_TRUE(definitionsShown);
  EXPECT_FALSE(byAtomsShown);
  EXPECT_EQ(app->settings.Scene.RenderBondMat, BondSilver);
  EXPECT_FALSE(app->settings.Scene.AtomCastShadow);
  EXPECT_TRUE(app->settings.Scene.AtomRecvShadow);
  EXPECT_FALSE(app->settings.Scene.MaterialDefinitions);
  EXPECT_TRUE(app->settings.Scene.BondColoursByAtoms);
}

TEST_F(DesktopTest, DisplayDialogHidesHydrogensOnOkAndItsCancelStoresNothing) {
  Start();
  Open(kLigand, 1);
  const auto shownDiscs = [&] {
    int count = 0;
    const QImage picture = Picture();
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) count += picture.pixel(x, y) == qRgb(255, 255, 255);
    return count;
  };
  ASSERT_TRUE(app->model.HasHydrogen);
  const int whiteBefore = shownDiscs();
  ASSERT_GT(whiteBefore, 0) << "hydrogens are white discs";

  // Cancel after unchecking: nothing stored.
  answers.push_back([](QDialog& dialog) {
    AsResource(dialog).ControlAs<QCheckBox>(kShowHydrogensBox)->click();
    return PressCancel(dialog);
  });
  window->MenuAction(CmdDisplayOptions)->trigger();
  EXPECT_FALSE(app->settings.Scene.HideHydrogens);

  bool hydrogensShown = false, unbondedShown = false;
  answers.push_back([&](QDialog& dialog) {
    ResourceDialog& d = AsResource(dialog);
    hydrogensShown = d.ControlAs<QCheckBox>(kShowHydrogensBox)->isChecked();
    unbondedShown = d.ControlAs<QCheckBox>(kShowUnbondedBox)->isChecked();
    d.ControlAs<QCheckBox>(kShowHydrogensBox)->click();
    return PressOk(dialog);
  });
  window->MenuAction(CmdDisplayOptions)->trigger();
  Pump();
  EXPECT_TRUE(hydrogensShown);
  EXPECT_TRUE(unbondedShown);
  EXPECT_TRUE(app->settings.Scene.HideHydrogens);
  EXPECT_FALSE(app->settings.Scene.HideUnbonded);
  EXPECT_EQ(shownDiscs(), 0) << "hidden hydrogens leave the preview";
}

TEST_F(DesktopTest, OpenDialogOffersEveryFormatAndStartsOnTheLastOne) {
  Start();
  QStringList shownFilters;
  QString startFilter;
  const auto look = [&](QDialog& dialog) {
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    shownFilters = files.nameFilters();
    startFilter = files.selectedNameFilter();
    EXPECT_TRUE(files.testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
    return Cancel(dialog);
  };
  answers.push_back(look);
  window->MenuAction(CmdOpenMolfile)->trigger();
  const char* descriptions[] = {"Brookhaven Databank",
                                "Alchemy File Format",
                                "Sybyl MOL2 Format",
                                "MDL Mol File Format",
                                "MSC (XMol) XYZ Format",
                                "CHARMm File Format",
                                "mmCIF",
                                "All files"};
  ASSERT_EQ(shownFilters.size(), int(std::size(descriptions)));
  for (int i = 0; i < int(std::size(descriptions)); ++i)
    EXPECT_TRUE(shownFilters[i].startsWith(descriptions[i])) << i;
  EXPECT_EQ(FilterIndexOf(shownFilters, startFilter), 1);

  Open(kCorpus + "/xyz/test3d.xyz", 5);
  ASSERT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(app->settings.ImportFormatCode, FormatXyz);
  answers.push_back(look);
  window->MenuAction(CmdOpenMolfile)->trigger();
  EXPECT_EQ(FilterIndexOf(shownFilters, startFilter), 5) << "the next Open starts on the XYZ type";
}

TEST_F(DesktopTest, ChosenFileNameIsKeptExactlyAsChosen) {
  Start();
  const std::string upper = dir / "Ligand.PDB";
  std::filesystem::copy_file(kLigand, upper);
  Open(upper, 1);
  EXPECT_EQ(app->FileName, upper);
  EXPECT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(std::filesystem::path(app->settings.ImportDir), std::filesystem::path(dir.Path()));
  EXPECT_TRUE(SeenNamed("messageBox").empty());
}

TEST_F(DesktopTest, FailedLoadShowsProblemeThenTheNumber) {
  Start();
  const std::string broken = dir / "broken.xyz";
  WriteFile(broken, "no atom count here\n");
  Open(broken, 5);
  const auto boxes = SeenNamed("messageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Caption, "Debugger");
  EXPECT_EQ(boxes[0].Text, "Probleme");
  EXPECT_EQ(boxes[1].Caption, "Debugger");
  EXPECT_EQ(boxes[1].Text, std::to_string(app->input.LastIoError));
  EXPECT_TRUE(app->ShowModel) << "the window stays usable";
}

TEST_F(DesktopTest, EmptyDebugTextShowsEmpty) {
  Start();
  platform->DebugMessage("");
  platform->DebugNumber(-7);
  const auto boxes = SeenNamed("messageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "[Empty]");
  EXPECT_EQ(boxes[1].Text, "-7");
  EXPECT_EQ(boxes[1].Caption, "Debugger");
}

TEST_F(DesktopTest, ExportsBothFormatsThroughTheMenu) {
  Start();
  LoadTemplatesThroughTheMenu();
  Open(kLigand, 1);

  // Opening the File menu enables both saves now.
  emit window->Popups()[0]->aboutToShow();
  ASSERT_TRUE(window->MenuAction(CmdSaveAscFile)->isEnabled());
  ASSERT_TRUE(window->MenuAction(CmdSave3dsFile)->isEnabled());
  EXPECT_FALSE(window->MenuAction(CmdLoadSphere)->isEnabled()) << "loaded, Shift not held";

  const std::string asc = dir / "ligand.asc";
  answers.push_back([&](QDialog& dialog) {
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(files.defaultSuffix(), "asc");
    return ChooseFile(asc)(dialog);
  });
  window->MenuAction(CmdSaveAscFile)->trigger();
  EXPECT_NE(ReadFile(asc).find("Named object"), std::string::npos);

  const std::string threeDs = dir / "ligand";  // the dialog adds the extension
  answers.push_back(ChooseFile(threeDs));
  window->MenuAction(CmdSave3dsFile)->trigger();
  EXPECT_GT(std::filesystem::file_size(threeDs + ".3ds"), 1000u);
  EXPECT_TRUE(SeenNamed("messageBox").empty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

// The type a user picks in the dialog's type list, as the list's own
// activation tells it.
void PickType(QFileDialog& files, int index) {
  auto* types = files.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  types->setCurrentIndex(index);
  emit types->activated(index);
  emit types->textActivated(types->itemText(index));
}

QString NameField(QFileDialog& files) {
  auto* name = files.findChild<QLineEdit*>("fileNameEdit");
  return name ? name->text() : QString("(no name field)");
}

// "Save for 3-D printing..." needs a molecule but no template; its dialog
// offers STL and 3MF, and the type picked decides the extension of the name.
TEST_F(DesktopTest, SavesForPrintingThroughTheMenuWithoutTemplates) {
  Start();
  Open(kLigand, 1);
  ASSERT_FALSE(app->templates.BothLoaded());
  emit window->Popups()[0]->aboutToShow();
  ASSERT_TRUE(window->MenuAction(CmdSaveForPrinting)->isEnabled());
  EXPECT_FALSE(window->MenuAction(CmdSave3dsFile)->isEnabled()) << "no templates loaded";

  struct Case {
    const char* Typed;
    int Type;  // 0: left at STL; 1: 3MF picked after typing
    const char* NameAfterPicking;
    const char* Written;
  };
  const Case cases[] = {
      {"ligand", 0, "ligand", "ligand.stl"},
      {"ligand2.stl", 1, "ligand2.3mf", "ligand2.3mf"},
      {"ligand3", 1, "ligand3", "ligand3.3mf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    answers.push_back([&](QDialog& dialog) {
      auto& files = dynamic_cast<QFileDialog&>(dialog);
      EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(files.nameFilters().size(), 2);
      EXPECT_EQ(files.defaultSuffix(), "stl");
      files.selectFile(QString::fromStdString(dir / c.Typed));
      if (c.Type) PickType(files, c.Type);
      EXPECT_EQ(NameField(files), c.NameAfterPicking);
      EXPECT_EQ(files.defaultSuffix(), c.Type ? "3mf" : "stl");
      static_cast<QDialog&>(files).accept();
      return files.result();
    });
    answers.push_back(Accept);  // the print options as they are
    window->MenuAction(CmdSaveForPrinting)->trigger();
    Pump();
    const std::string bytes = ReadFile(dir / c.Written);
    ASSERT_GT(bytes.size(), 84u);
    if (std::string(c.Written).ends_with(".3mf")) {
      EXPECT_EQ(bytes.substr(0, 2), "PK");
    } else {
      EXPECT_NE(bytes.substr(0, 2), "PK");
    }
    // The status line tells the printed size and the triangles.
    const std::string status = window->StatusLine().toStdString();
    EXPECT_TRUE(std::regex_search(
        status, std::regex("^Saved " + std::string(c.Written) +
                           R"(: [0-9.]+ x [0-9.]+ x [0-9.]+ mm, [0-9,]+ triangles \()")))
        << status;
  }
  EXPECT_TRUE(SeenNamed("messageBox").empty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST(FileFilters, PatternsMatchEitherCase) {
  const QString filter = QtNameFilter({"Brookhaven Databank", "*.PDB;*.ENT"});
  EXPECT_EQ(filter, "Brookhaven Databank (*.[pP][dD][bB] *.[eE][nN][tT])");
  const QRegularExpression extract(R"(\((.*)\))");
  const QStringList globs = extract.match(filter).captured(1).split(' ');
  const auto matches = [&](const QString& name) {
    for (const QString& glob : globs)
      if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob))
              .match(name)
              .hasMatch())
        return true;
    return false;
  };
  for (const char* name : {"1DRF.pdb", "1drf.PDB", "x.Pdb", "pdb1abc.ent"})
    EXPECT_TRUE(matches(name)) << name;
  for (const char* name : {"1drf.pdbx", "model.xyz", "pdb"}) EXPECT_FALSE(matches(name)) << name;
  EXPECT_EQ(CaselessGlob("*.3DS"), "*.3[dD][sS]");
  const QStringList molecules = QtNameFilters(MoleculeFilters());
  EXPECT_EQ(FilterIndexOf(molecules, molecules[4]), 5);
  EXPECT_EQ(FilterIndexOf(molecules, "MSC (XMol) XYZ Format"), 5) << "patterns hidden";
  EXPECT_EQ(FilterIndexOf(molecules, "nothing"), 1);
}

TEST(FileFilters, EveryCorpusFileIsListedUnderItsFormat) {
  // A filter's dialog lists the names its globs match, whatever their case.
  // The globs are in the last parentheses ("MSC (XMol) XYZ Format (...)").
  const QStringList filters = QtNameFilters(MoleculeFilters());
  const QRegularExpression extract(R"(\(([^()]*)\)$)");
  const auto lists = [&](int filter, const QString& name) {
    for (const QString& glob : extract.match(filters[filter - 1]).captured(1).split(' '))
      if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob))
              .match(name)
              .hasMatch())
        return true;
    return false;
  };
  const std::pair<const char*, int> folders[] = {{"pdb", 1}, {"alchemy", 2}, {"mol2", 3},
                                                 {"mdl", 4}, {"xyz", 5},     {"charmm", 6}};
  for (const auto& [folder, filter] : folders) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus + "/" + folder)) {
      const QString name = QString::fromStdString(entry.path().filename().string());
      EXPECT_TRUE(lists(filter, name)) << name.toStdString() << " hidden by filter " << filter;
      EXPECT_TRUE(lists(filter, name.toUpper())) << name.toUpper().toStdString();
      ++files;
    }
    EXPECT_GT(files, 0) << folder;
  }
  // Compressed files too, and nothing of another kind.
  for (const char* name : {"1ubq.pdb.gz", "x.ENT.GZ"}) EXPECT_TRUE(lists(1, name)) << name;
  EXPECT_TRUE(lists(3, "ethanol.mol2.gz"));
  EXPECT_TRUE(lists(6, "x.cor"));
  for (const char* name : {"1ubq.pdb.bz2", "scene.3ds", "notes.txt"})
    for (int filter = 1; filter <= 6; ++filter) EXPECT_FALSE(lists(filter, name)) << name;
}

TEST(Splash, ClosesItselfAfterItsTime) {
  Qt();
  SplashBox splash(nullptr, 50);
  EXPECT_EQ(SplashBox(nullptr).Timer().interval(), 2000);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(splash.exec(), QDialog::Rejected);
  EXPECT_GE(clock.elapsed(), 40);
  EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowSystemMenuHint));
}

TEST(Splash, EscapeEndsItAtOnceAndItIsCentred) {
  Qt();
  SplashBox splash(nullptr, 60000);
  QPoint shownAt;
  QTimer::singleShot(0, &splash, [&] {
    shownAt = splash.frameGeometry().topLeft();
    QTest::keyClick(&splash, Qt::Key_Escape);
  });
  QElapsedTimer clock;
  clock.start();
  splash.exec();
  EXPECT_LT(clock.elapsed(), 30000);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize outer = splash.frameGeometry().size();
  EXPECT_EQ(shownAt,
            QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
}

TEST_F(DesktopTest, AboutBoxComesFromItsResource) {
  Start();
  QStringList texts;
  answers.push_back([&](QDialog& dialog) {
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    return PressOk(dialog);
  });
  window->MenuAction(CmdAbout)->trigger();
  const auto about = SeenNamed("dialog501");
  ASSERT_EQ(about.size(), 1u);
  EXPECT_EQ(about[0].Caption, "About Zelto");
  EXPECT_TRUE(texts.contains("Zelto 0.00.1"));
  EXPECT_TRUE(texts.contains("program:"));
  EXPECT_TRUE(texts.contains("3DS output:"));
}

// What a box needs to show its caption whole in a title bar: the caption in
// the bold title font, beside the title bar's icon and buttons.
int CaptionWidth(const QWidget& box) {
  QFont title = box.font();
  title.setBold(true);
  const QFontMetrics fm(title);
  return fm.horizontalAdvance(box.windowTitle()) + 3 * fm.height();
}

TEST_F(DesktopTest, MessageBoxesAreWideEnoughForTheirCaption) {
  Start();
  struct Case {
    std::function<void()> Show;
    std::string Caption;
  };
  const Case cases[] = {
      {[&] { platform->DebugNumber(0); }, "Debugger"},
      {[&] { platform->DebugMessage(""); }, "Debugger"},
      {[&] { platform->ShowMessageBox("Save 3DS file", "x"); }, "Save 3DS file"},
  };
  for (const Case& c : cases) {
    int width = 0, needed = 0;
    answers.push_back([&](QDialog& dialog) {
      dialog.show();
      width = dialog.width();
      needed = CaptionWidth(dialog);
      return Cancel(dialog);
    });
    c.Show();
    EXPECT_GE(width, needed) << c.Caption;
    EXPECT_GT(needed, 0);
  }
}

TEST_F(DesktopTest, TheLibraryAlertIsCentredOnTheScreenWhileTheWindowIsHidden) {
  TrivexCalls calls = Trivex().Calls;
  calls.GETVERSIONNUMBER = [] { return uint32_t(0x00020001); };
  Build(calls);
  QRect frame;
  int width = 0, needed = 0;
  answers.push_back([&](QDialog& dialog) {
    dialog.show();
    frame = dialog.frameGeometry();
    width = dialog.width();
    needed = CaptionWidth(dialog);
    return Cancel(dialog);
  });
  EXPECT_FALSE(app->StartUp());
  ASSERT_EQ(SeenNamed("messageBox").size(), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << frame.x();
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1) << frame.y();
  EXPECT_GE(width, needed);
}

TEST_F(DesktopTest, TheTemplateDialogsAreTitledByTheirShape) {
  Start();
  LoadTemplatesThroughTheMenu();
  const std::vector<SeenDialog> opened = SeenNamed("openDialog");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].Caption, "Load Cylinder Template");
  EXPECT_EQ(opened[1].Caption, "Load Sphere Template");
  EXPECT_TRUE(app->templates.BothLoaded());
}

}  // namespace
}  // namespace zelto
