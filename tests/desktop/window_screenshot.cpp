// Takes the README's picture of the window: the real main window, platform
// and application, a protein opened through the Open command (the file
// dialog answered with the given file), turned a little by the scroll bars,
// grabbed into a PNG. Run it under a display, e.g. xvfb-run.
//
//   zelto_window_screenshot OUT.png MOLECULE.pdb
#include <QApplication>
#include <QFileDialog>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/application.h"
#include "app/trivex_binding.h"
#include "desktop/main_window.h"
#include "desktop/qt_platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT.png MOLECULE.pdb\n", argv[0]);
    return 2;
  }
  QApplication qt(argc, argv);
  const std::string out = argv[1], molecule = std::filesystem::absolute(argv[2]).string();

  const zelto::TrivexBinding trivex = zelto::BindTrivexFile(TRIVEX_LIBRARY_PATH);
  if (!trivex.Ok()) {
    std::fprintf(stderr, "%s\n", trivex.Error.c_str());
    return 1;
  }
  // Settings of its own, so the picture does not depend on the user's.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / "zelto-window-screenshot";
  std::filesystem::create_directories(scratch);

  zelto::MainWindow window;
  zelto::QtPlatform platform(window);
  platform.RunModal = [&](QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      files->selectNameFilter(files->nameFilters().front());
      files->selectFile(QString::fromStdString(molecule));
      static_cast<QDialog*>(files)->accept();
    } else {
      dialog.reject();  // the splash box
    }
    return dialog.result();
  };
  zelto::ZeltoApp app(platform, trivex.Calls, {(scratch / "zelto.ini").string(), ""});
  window.Attach(&app);
  app.StartUp();
  window.show();
  window.resize(520, 520);
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  window.MenuAction(zelto::CmdOpenMolfile)->trigger();
  QTest::qWait(200);
  window.Bar(zelto::ScrollBar::Horizontal).triggerAction(QAbstractSlider::SliderSingleStepAdd);
  window.Bar(zelto::ScrollBar::Vertical).triggerAction(QAbstractSlider::SliderSingleStepSub);
  QTest::qWait(300);
  const bool saved = window.grab().save(QString::fromStdString(out));
  window.Attach(nullptr);
  std::filesystem::remove_all(scratch);
  if (!saved || app.model.AtomCount == 0) {
    std::fprintf(stderr, "no picture: %d atoms\n", app.model.AtomCount);
    return 1;
  }
  return 0;
}
