// zelto: the desktop program. Binds the Trivex library, builds the main
// window and its platform, runs the application's start-up, opens the files
// named on the command line and runs the event loop.
//
//   zelto [FILE...]
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "app/application.h"
#include "app/trivex_binding.h"
#include "base/live_temporaries.h"
#include "desktop/command_line.h"
#include "desktop/main_window.h"
#include "desktop/qt_platform.h"

int main(int argc, char** argv) {
  zelto::RemoveTemporariesOnSignals();
  QApplication qt(argc, argv);
  QApplication::setApplicationName("Zelto");

  const std::string executableDirectory = zelto::ExecutableDirectory();
  const zelto::TrivexBinding trivex = zelto::BindTrivex(executableDirectory);
  if (!trivex.Ok()) {
    std::fprintf(stderr, "zelto: %s\n", trivex.Error.c_str());
    QMessageBox::critical(nullptr, "Zelto", QString::fromStdString(trivex.Error));
    return 1;
  }

  zelto::MainWindow window;
  zelto::QtPlatform platform(window);
  zelto::ZeltoApp app(platform, trivex.Calls, zelto::DefaultAppPaths(executableDirectory));
  window.Attach(&app);
  // The set-up runs while the window is still hidden; after a failed version
  // check it has posted the close, which the event loop then carries out.
  app.StartUp();
  window.show();
  // Files named on the command line (a file manager's "Open With") open
  // once the window shows, after what the start-up posted.
  QStringList files = QApplication::arguments();
  files.removeFirst();
  QTimer::singleShot(
      0, &window, [&app, files] { zelto::OpenCommandLineFiles(app, files, zelto::StartWindowOn); });
  const int result = qt.exec();
  window.Attach(nullptr);
  return result;
}
