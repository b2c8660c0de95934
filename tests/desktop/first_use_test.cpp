// The window as a new user meets it, offscreen: a file name typed without
// an extension, the print and model dialogs, the bars' keys, wheel and
// focus mark, File > Exit.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include "app/file_dialogs.h"
#include "desktop/option_dialogs.h"
#include "desktop_test_support.h"

namespace zelto {
namespace {

using namespace desktop_testing;

const std::string kLigand = kCorpus + "/pdb/00T_ideal_het.pdb";

// Types `name` into the open dialog's name field and presses OK, as a user
// does.
Answer TypeName(const std::string& name, int filter) {
  return [name, filter](QDialog& dialog) {
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    files.selectNameFilter(files.nameFilters().at(filter - 1));
    auto* field = files.findChild<QLineEdit*>("fileNameEdit");
    EXPECT_NE(field, nullptr);
    if (field) field->setText(QString::fromStdString(name));
    static_cast<QDialog&>(files).accept();
    return files.result();
  };
}

TEST_F(DesktopTest, ANameTypedWithoutAnExtensionOpensThatFile) {
  Start();
  std::filesystem::copy_file(kLigand, dir / "il2");
  for (int filter : {1, AllFilesFilter()}) {
    SCOPED_TRACE(filter);
    answers.push_back([&, filter](QDialog& dialog) {
      dynamic_cast<QFileDialog&>(dialog).setDirectory(QString::fromStdString(dir.Path()));
      return TypeName("il2", filter)(dialog);
    });
    window->MenuAction(CmdOpenMolfile)->trigger();
    Pump();
    EXPECT_TRUE(SeenNamed("messageBox").empty());
    EXPECT_GT(app->model.AtomCount, 0);
    EXPECT_EQ(app->MoleculeFile, dir / "il2");
    EXPECT_TRUE(window->StatusLine().startsWith("il2: ")) << window->StatusLine().toStdString();
  }
}

TEST_F(DesktopTest, ThePrintDialogShowsAndEditsThePrintOptions) {
  Build();
  PrintDialogState state;
  state.MinThicknessMm = 1.5;
  const bool ok = RunPrintDialog(window.get(), state, [](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Save for 3-D printing");
    auto* side = dialog.findChild<QDoubleSpinBox*>("longestSide");
    auto* scale = dialog.findChild<QDoubleSpinBox*>("scale");
    auto* bySize = dialog.findChild<QRadioButton*>("bySize");
    auto* thickness = dialog.findChild<QDoubleSpinBox*>("minThickness");
    auto* triangles = dialog.findChild<QSpinBox*>("maxTriangles");
    EXPECT_TRUE(side && scale && bySize && thickness && triangles);
    if (!side || !scale || !bySize || !thickness || !triangles) return Cancel(dialog);
    EXPECT_DOUBLE_EQ(thickness->value(), 1.5);
    EXPECT_FALSE(side->isEnabled()) << "the scale sizes the print at first";
    bySize->setChecked(true);
    EXPECT_TRUE(side->isEnabled());
    EXPECT_FALSE(scale->isEnabled());
    side->setValue(5000);  // beyond 1 m: the field stops at its limit
    EXPECT_DOUBLE_EQ(side->value(), 1000);
    side->setValue(75);
    thickness->setValue(2);
    triangles->setValue(250'000);
    return Accept(dialog);
  });
  ASSERT_TRUE(ok);
  EXPECT_TRUE(state.BySize);
  EXPECT_DOUBLE_EQ(state.LongestSideMm, 75);
  EXPECT_DOUBLE_EQ(state.MinThicknessMm, 2);
  EXPECT_EQ(state.MaxTriangles, 250'000u);

  PrintDialogState untouched;
  EXPECT_FALSE(RunPrintDialog(window.get(), untouched, Cancel));
}

TEST_F(DesktopTest, TheModelDialogOffersEveryModelOfTheFile) {
  Start();
  Open(kCorpus + "/pdb/WIN_nmr_neopetrosiamide.pdb", 1);
  emit window->Popups()[0]->aboutToShow();
  ASSERT_TRUE(window->MenuAction(CmdChoosePart)->isEnabled());
  answers.push_back([](QDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "partDialog");
    auto* number = dialog.findChild<QSpinBox*>("part");
    EXPECT_NE(number, nullptr);
    if (!number) return Cancel(dialog);
    EXPECT_EQ(number->maximum(), 24);
    EXPECT_EQ(number->suffix(), " of 24");
    number->setValue(7);
    return Accept(dialog);
  });
  window->MenuAction(CmdChoosePart)->trigger();
  Pump();
  EXPECT_EQ(app->model.Choice.Model, 7);
  EXPECT_TRUE(window->StatusLine().endsWith("model 7 of 24 is shown"))
      << window->StatusLine().toStdString();
}

TEST_F(DesktopTest, HomeAndEndOnAFocusedBarTurnToItsEndsAndTheBarShowsItsFocus) {
  Start();
  Open(kLigand, 1);
  QScrollBar& bar = window->Bar(ScrollBar::Horizontal);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Client().setFocus();
  const QImage unfocused = bar.grab().toImage();
  bar.setFocus();
  ASSERT_TRUE(bar.hasFocus());
  const QImage focused = bar.grab().toImage();
  EXPECT_NE(focused, unfocused) << "a focused bar looks different";

  QTest::keyClick(&bar, Qt::Key_Home);
  EXPECT_EQ(bar.value(), 0);
  EXPECT_NEAR(app->view.HorizontalTurn, -1.0, 1e-12);
  QTest::keyClick(&bar, Qt::Key_End);
  EXPECT_EQ(bar.value(), 100);
  EXPECT_NEAR(app->view.HorizontalTurn, 1.0, 1e-12);
}

TEST_F(DesktopTest, FileExitClosesTheWindowAndKeepsTheSettings) {
  Start();
  window->MenuAction(CmdExit)->trigger();
  Pump();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
}

}  // namespace
}  // namespace zelto
