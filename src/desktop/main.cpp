// zelto: the desktop program. Binds the Trivex library, builds the main
// window and its platform, runs the application's start-up and the event
// loop.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/application.h"
#include "app/trivex_binding.h"
#include "base/live_temporaries.h"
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
  const int result = qt.exec();
  window.Attach(nullptr);
  return result;
}
