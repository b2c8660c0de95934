// Takes the README's pictures: the real main window, platform and
// application, a protein opened through the Open command (the file dialog
// answered with the given file), turned a little by the scroll bars, in the
// 3-D view (OpenGL; the depth-sorted preview where there is none), grabbed
// into a PNG; with a prefix, also the File
// menu and each dialog as the user sees them (PREFIX-file-menu.png,
// PREFIX-open.png, PREFIX-radius.png, ...). Run it
// under a display, e.g. xvfb-run; QT_FONT_DPI sets the dpi.
//
//   zelto_window_screenshot OUT.png MOLECULE.pdb [PREFIX]
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/application.h"
#include "app/trivex_binding.h"
#include "desktop/main_window.h"
#include "desktop/option_dialogs.h"
#include "desktop/qt_platform.h"

namespace {

// The picture names of the dialogs, by object name.
const std::map<QString, QString> kDialogNames = {
    {"openDialog", "open"},     {"dialog101", "radius"},  {"dialog102", "cpk-radius"},
    {"dialog103", "rendering"}, {"dialog104", "display"}, {"dialog501", "about"},
    {"messageBox", "message"},  {"printDialog", "print"}, {"partDialog", "model"},
};

bool Shoot(QWidget& widget, const QString& path) {
  widget.show();
  if (!QTest::qWaitForWindowExposed(&widget)) return false;
  QTest::qWait(150);
  const bool saved = widget.grab().save(path);
  if (!saved) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.png MOLECULE.pdb [PREFIX]\n", argv[0]);
    return 2;
  }
  QApplication qt(argc, argv);
  // Absolute, as the Open command changes the current directory.
  const std::string out = std::filesystem::absolute(argv[1]).string(),
                    molecule = std::filesystem::absolute(argv[2]).string();
  const QString prefix =
      argc == 4 ? QString::fromStdString(std::filesystem::absolute(argv[3]).string()) : QString();

  const zelto::TrivexBinding trivex = zelto::BindTrivexFile(TRIVEX_LIBRARY_PATH);
  if (!trivex.Ok()) {
    std::fprintf(stderr, "%s\n", trivex.Error.c_str());
    return 1;
  }
  // Settings of its own, so the picture does not depend on the user's.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / "zelto-window-screenshot";
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);

  zelto::MainWindow window;
  zelto::QtPlatform platform(window);
  int failures = 0;
  bool shooting = false;
  platform.RunModal = [&](QDialog& dialog) {
    const auto name = kDialogNames.find(dialog.objectName());
    if (shooting && !prefix.isEmpty() && name != kDialogNames.end())
      failures += !Shoot(dialog, prefix + "-" + name->second + ".png");
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      files->selectNameFilter(files->nameFilters().front());
      files->selectFile(QString::fromStdString(molecule));
      static_cast<QDialog*>(files)->accept();
    } else {
      dialog.reject();  // the splash box and the dialogs once taken
    }
    return dialog.result();
  };
  zelto::ZeltoApp app(platform, trivex.Calls, {(scratch / "zelto.ini").string(), ""});
  window.Attach(&app);
  app.StartUp();
  window.show();
  window.resize(760, 600);
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  shooting = true;
  window.MenuAction(zelto::CmdOpenMolfile)->trigger();
  QTest::qWait(200);
  window.Bar(zelto::ScrollBar::Horizontal).triggerAction(QAbstractSlider::SliderSingleStepAdd);
  window.Bar(zelto::ScrollBar::Vertical).triggerAction(QAbstractSlider::SliderSingleStepSub);
  QTest::qWait(300);
  const bool saved = window.grab().save(QString::fromStdString(out));
  if (!prefix.isEmpty()) {
    // The File menu as it drops down under its title.
    QMenu& file = *window.Popups().front();
    file.popup(window.menuBar()->mapToGlobal(QPoint(0, window.menuBar()->height())));
    if (!QTest::qWaitForWindowExposed(&file)) return 1;
    QTest::qWait(150);
    failures += !file.grab().save(prefix + "-file-menu.png");
    file.hide();
    for (const int command :
         {zelto::CmdBallStickRadii, zelto::CmdCpkRadii, zelto::CmdRenderingOptions,
          zelto::CmdDisplayOptions, zelto::CmdAbout})
      window.MenuAction(command)->trigger();
    zelto::PrintDialogState print;
    zelto::RunPrintDialog(&window, print, platform.RunModal);
    zelto::PartDialogState part{false, 20, 1};
    zelto::RunPartDialog(&window, part, platform.RunModal);
    // The box a failed material load shows.
    platform.ShowMessageBox("Load Material/View data",
                            "No material data could be read from notes.3ds.");
  }
  window.Attach(nullptr);
  std::filesystem::remove_all(scratch);
  if (!saved || app.model.AtomCount == 0 || failures) {
    std::fprintf(stderr, "no picture: %d atoms, %d dialogs not taken\n", app.model.AtomCount,
                 failures);
    return 1;
  }
  return 0;
}
