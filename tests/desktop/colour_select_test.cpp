// The Colour and Select menus in the window: the menus the tables make, the
// selection dialog that keeps a text it cannot show open with the fault in
// words, and the status line saying how many atoms are shown.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "desktop_test_support.h"

namespace zelto {
namespace {

using namespace desktop_testing;

const std::string kMixed = ZELTO_SOURCE_ROOT "/tests/data/schemes/mixed.pdb";

// Types `text` into the selection dialog and presses Select.
void TypeAndSelect(QDialog& dialog, const std::string& text) {
  auto* selection = dialog.findChild<QComboBox*>("selection");
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(selection, nullptr);
  ASSERT_NE(buttons, nullptr);
  selection->setEditText(QString::fromStdString(text));
  buttons->button(QDialogButtonBox::Ok)->click();
}

TEST_F(DesktopTest, TheColourAndSelectMenusHoldTheirRows) {
  Start();
  QStringList titles;
  for (QMenu* popup : window->Popups()) titles << popup->title();
  EXPECT_TRUE(titles.contains("&Colour")) << titles.join(",").toStdString();
  EXPECT_TRUE(titles.contains("&Select"));
  for (const ColourSchemeRow& row : ColourSchemeRows()) {
    QAction* item = window->MenuAction(CommandOfColourScheme(row.Scheme));
    ASSERT_NE(item, nullptr) << row.Name;
    EXPECT_TRUE(item->isCheckable()) << row.Name;
  }
  ASSERT_NE(window->MenuAction(CmdSelectAtoms), nullptr);
  EXPECT_TRUE(window->MenuAction(CmdHideWater)->isCheckable());
}

TEST_F(DesktopTest, TheSelectionDialogSaysWhatIsWrongAndStaysOpen) {
  Start();
  Open(kMixed, 1);
  QString problemSeen, wordsSeen;
  bool stayedOpen = false;
  answers.push_back([&](QDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "selectionDialog");
    auto* problem = dialog.findChild<QLabel*>("selectionProblem");
    auto* words = dialog.findChild<QLabel*>("selectionWords");
    EXPECT_NE(problem, nullptr);
    EXPECT_NE(words, nullptr);
    if (!problem || !words) return Cancel(dialog);
    wordsSeen = words->text();
    TypeAndSelect(dialog, "protein and chan A");
    problemSeen = problem->text();
    stayedOpen = dialog.result() != QDialog::Accepted && !problem->isHidden();
    TypeAndSelect(dialog, "protein and chain A");
    return dialog.result();
  });
  window->MenuAction(CmdSelectAtoms)->trigger();
  Pump();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(problemSeen,
            "Selection \"protein and chan A\": column 13: \"chan\" is not a selection word (did "
            "you mean \"chain\"?)");
  EXPECT_TRUE(wordsSeen.contains("within")) << wordsSeen.toStdString();
  EXPECT_EQ(app->settings.Selection, "protein and chain A");
  EXPECT_EQ(window->StatusLine(), "Selection \"protein and chain A\": 12 of 23 atoms shown");

  // The dialog opens again with the selection and its list.
  QString opened;
  int listed = 0;
  answers.push_back([&](QDialog& dialog) {
    auto* selection = dialog.findChild<QComboBox*>("selection");
    if (!selection) return Cancel(dialog);
    opened = selection->currentText();
    listed = selection->count();
    return Cancel(dialog);
  });
  window->MenuAction(CmdSelectAtoms)->trigger();
  Pump();
  EXPECT_EQ(opened, "protein and chain A");
  EXPECT_EQ(listed, 1);
}

TEST_F(DesktopTest, HideWaterIsCheckedAndTheStatusLineCountsTheAtoms) {
  Start();
  Open(kMixed, 1);
  window->MenuAction(CmdHideWater)->trigger();
  Pump();
  EXPECT_EQ(window->StatusLine(), "Water hidden: 19 of 23 atoms shown");
  for (QMenu* popup : window->Popups()) emit popup->aboutToShow();
  EXPECT_TRUE(window->MenuAction(CmdHideWater)->isChecked());
}

}  // namespace
}  // namespace zelto
