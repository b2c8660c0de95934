// What the window tells and takes beyond the menu: the status bar's line
// after each command, a molecule file dropped on the window, and the Open
// dialog's "All files" type reading by name and content.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "app/file_dialogs.h"
#include "desktop/command_line.h"
#include "desktop/file_filters.h"
#include "desktop_test_support.h"

namespace zelto {
namespace {

using namespace desktop_testing;

TEST_F(DesktopTest, TheStatusBarSaysWhatEachCommandDid) {
  Start();
  auto* line = window->findChild<QLabel*>("statusLine");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->text().isEmpty()) << "nothing done yet";

  LoadTemplatesThroughTheMenu();
  EXPECT_EQ(window->StatusLine(), "Sphere template sphere-42.asc loaded (42 vertices, 80 faces)");
  Open(kCorpus + "/pdb/1ubq.pdb", 1);
  EXPECT_EQ(window->StatusLine(), "1ubq.pdb: 650 atoms, 596 bonds (perceived)");
  EXPECT_TRUE(line->isVisible());

  const std::string scene = dir / "1ubq.3ds";
  answers.push_back(ChooseFile(scene));
  window->MenuAction(CmdSave3dsFile)->trigger();
  EXPECT_EQ(window->StatusLine().toStdString(),
            "Saved 1ubq.3ds (" + SizeText(std::filesystem::file_size(scene)) + ")");

  // No box: the line says what was found.
  WriteFile(dir / "notes.3ds", "notes, not a scene\n");
  answers.push_back(ChooseFile(dir / "notes.3ds"));
  window->MenuAction(CmdLoadMaterialData)->trigger();
  EXPECT_TRUE(SeenNamed("messageBox").empty());
  EXPECT_EQ(window->StatusLine(), "No material data found in notes.3ds");

  // A menu item's tip passes over the line without wiping it.
  window->statusBar()->showMessage("Open a molecule file");
  window->statusBar()->clearMessage();
  EXPECT_EQ(line->text(), "No material data found in notes.3ds");
  EXPECT_FALSE(line->isHidden());

  // A cancelled command did nothing and says nothing.
  window->MenuAction(CmdOpenMolfile)->trigger();
  Pump();
  EXPECT_TRUE(window->StatusLine().isEmpty());
}

TEST_F(DesktopTest, ALongStatusLineNeverWidensTheWindow) {
  Start();
  const QSize before = window->size();
  const std::string longName = dir / (std::string(200, 'm') + ".xyz");
  WriteFile(longName, ReadFile(kCorpus + "/xyz/test3d.xyz"));
  Open(longName, 5);
  ASSERT_TRUE(window->StatusLine().startsWith(QString(200, 'm')));
  EXPECT_EQ(window->size(), before);
  EXPECT_LE(window->minimumSizeHint().width(), before.width());
  EXPECT_EQ(window->findChild<QLabel*>("statusLine")->toolTip(), window->StatusLine())
      << "the whole line is in the tip";
}

// Sends a drag over the preview carrying `data`, then, when it was taken,
// the drop; true when the drag was taken.
bool DragAndDrop(QWidget& target, QMimeData& data) {
  const QPoint at(target.width() / 2, target.height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  Pump();
  return drop.isAccepted();
}

TEST_F(DesktopTest, AFileDroppedOnTheWindowOpensWithTheReaderItsNameAndContentSay) {
  Start();
  const std::string mol = dir / "dioxin.mol";  // MOL2 under an extension three formats share
  WriteFile(mol, ReadFile(kCorpus + "/mol2/dioxin.mol2"));
  struct Case {
    std::string What;
    std::function<void(QMimeData&)> Fill;
    bool Taken;
  };
  const std::vector<Case> cases = {
      {"text", [](QMimeData& d) { d.setText("dioxin.mol"); }, false},
      {"a web address", [](QMimeData& d) { d.setUrls({QUrl("https://example.org/1ubq.pdb")}); },
       false},
      {"a file among addresses",
       [&](QMimeData& d) {
         d.setUrls(
             {QUrl("https://example.org/x.pdb"), QUrl::fromLocalFile(QString::fromStdString(mol))});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QMimeData data;
    c.Fill(data);
    EXPECT_EQ(DragAndDrop(window->Client(), data), c.Taken);
  }
  ASSERT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(app->DisplayMode, DisplayBallStick);
  EXPECT_EQ(app->settings.RecentFiles.front(), (RecentFile{mol, FormatMol2}));
  EXPECT_TRUE(window->StatusLine().endsWith(", read as MOL2"))
      << window->StatusLine().toStdString();
  EXPECT_TRUE(SeenNamed("messageBox").empty());

  // A file whose type cannot be told is said so; the molecule shown stays.
  const int32_t atoms = app->model.AtomCount;
  WriteFile(dir / "notes.txt", "not a molecule\n");
  QMimeData notes;
  notes.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "notes.txt"))});
  EXPECT_TRUE(DragAndDrop(window->Client(), notes));
  const auto boxes = SeenNamed("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Open Molfile");
  EXPECT_NE(boxes[0].Text.find("notes.txt cannot be told"), std::string::npos) << boxes[0].Text;
  EXPECT_EQ(app->model.AtomCount, atoms);
}

// A file manager passes the chosen files on the command line: the window
// opens the first as a dropped file and starts a window for each other one.
TEST_F(DesktopTest, FilesOnTheCommandLineOpenOneWindowEach) {
  Start();
  const std::string mol = dir / "dioxin.mol";
  WriteFile(mol, ReadFile(kCorpus + "/mol2/dioxin.mol2"));
  QStringList started;
  OpenCommandLineFiles(*app, {QString::fromStdString(mol), "second.pdb", "third.cif"},
                       [&](const QString& file) { started << file; });
  QCoreApplication::processEvents();
  EXPECT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(app->settings.RecentFiles.front(), (RecentFile{mol, FormatMol2}));
  EXPECT_EQ(started, (QStringList{"second.pdb", "third.cif"}));
  EXPECT_TRUE(SeenNamed("messageBox").empty());

  started.clear();
  const int32_t atoms = app->model.AtomCount;
  OpenCommandLineFiles(*app, {}, [&](const QString& file) { started << file; });
  EXPECT_TRUE(started.isEmpty());
  EXPECT_EQ(app->model.AtomCount, atoms);
}

TEST_F(DesktopTest, AllFilesEndsTheTypeListAndReadsByNameAndContent) {
  Start();
  const QStringList filters = QtNameFilters(MoleculeFilters());
  EXPECT_EQ(filters.back(), "All files (*)");
  const std::string mdl = dir / "alanine.mol";  // MDL under a shared extension
  WriteFile(mdl, ReadFile(kCorpus + "/mdl/alanine.mol"));
  Open(mdl, int(filters.size()));
  EXPECT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(app->settings.RecentFiles.front(), (RecentFile{mdl, FormatMdl}));
  EXPECT_EQ(app->settings.ImportFormatCode, kAllFilesCode);
  EXPECT_TRUE(window->StatusLine().endsWith(", read as MDL Mol"))
      << window->StatusLine().toStdString();
  EXPECT_TRUE(SeenNamed("messageBox").empty());
}

}  // namespace
}  // namespace zelto
