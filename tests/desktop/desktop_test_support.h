// Helpers of the desktop tests: one offscreen QApplication for the whole
// run, the real Trivex library bound by path, and a fixture that builds the
// real main window, Qt platform and application, answering every modal
// dialog from a queue instead of a user.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/trivex_binding.h"
#include "desktop/main_window.h"
#include "desktop/qt_platform.h"
#include "support/test_files.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace zelto::desktop_testing {

using zelto::test_files::kCorpus;
using zelto::test_files::ReadFile;
using zelto::test_files::TempDir;
using zelto::test_files::WriteFile;

// The application object must exist before any widget; the tests never show
// anything on a real screen.
inline QApplication& Qt() {
  static int argc = 1;
  static char name[] = "desktop_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The 3-D view's tests choose a platform with OpenGL windows (xcb).
    if (!qEnvironmentVariableIsSet("ZELTO_TEST_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    else
      qputenv("QT_QPA_PLATFORM", qgetenv("ZELTO_TEST_PLATFORM"));
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Runs everything posted so far, and whatever that posts in turn.
inline void Pump() {
  for (int round = 0; round < 20; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

inline const TrivexBinding& Trivex() {
  static const TrivexBinding binding = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  return binding;
}

// A dialog as the runner saw it when it was to be run.
struct SeenDialog {
  std::string Name;     // object name: "messageBox", "openDialog", "dialog401"...
  std::string Caption;  // window title
  std::string Text;     // a message box's text
  bool WindowVisible = false;
};

using Answer = std::function<int(QDialog&)>;

// Chooses `path` with type `filter` (1-based) in an open or save dialog.
inline Answer ChooseFile(const std::string& path, int filter = 1) {
  return [path, filter](QDialog& dialog) {
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    files.selectNameFilter(files.nameFilters().at(filter - 1));
    files.selectFile(QString::fromStdString(path));
    static_cast<QDialog&>(files).accept();  // QFileDialog::accept, which checks the name
    return files.result();
  };
}

// Opens the widget's own context menu at `at` (widget coordinates) as a
// right click does, and chooses the item labelled `item` with the keyboard.
// False when the menu did not show or holds no such item.
inline bool ChooseFromContextMenu(QWidget& widget, QPoint at, const QString& item) {
  bool chosen = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions()) {
      if (action->text() == item) {
        menu->setActiveAction(action);
        chosen = true;
        break;
      }
    }
    QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
  QApplication::sendEvent(&widget, &event);
  return chosen;
}

inline int Cancel(QDialog& dialog) {
  dialog.reject();
  return dialog.result();
}

// Ends a dialog with OK as it stands.
inline int Accept(QDialog& dialog) {
  dialog.accept();
  return dialog.result();
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qt();
    ASSERT_TRUE(Trivex().Ok()) << Trivex().Error;
  }

  void TearDown() override {
    if (window) window->Attach(nullptr);
    app.reset();
    platform.reset();
    window.reset();
    Pump();
  }

  std::string SettingsFile() const { return dir / "zelto.ini"; }

  // The window, its platform and the application, not yet started.
  void Build(const TrivexCalls& calls = Trivex().Calls) {
    window = std::make_unique<MainWindow>();
    platform = std::make_unique<QtPlatform>(*window);
    platform->RunModal = [this](QDialog& dialog) { return Run(dialog); };
    app = std::make_unique<ZeltoApp>(*platform, calls, AppPaths{SettingsFile(), ""});
    window->Attach(app.get());
  }

  // Built, started up (the splash box is answered at once) and shown.
  // The flat preview shows, whose pictures the tests compute exactly; the
  // 3-D view has tests of its own under a display with OpenGL.
  void Start(const TrivexCalls& calls = Trivex().Calls) {
    Build(calls);
    app->StartUp();
    app->settings.ThreeDView = false;
    window->show();
    Pump();
  }

  // Opens a molecule through the menu's Open command and the real file
  // dialog, and lets the posted display mode run.
  void Open(const std::string& path, int filter) {
    answers.push_back(ChooseFile(path, filter));
    window->MenuAction(CmdOpenMolfile)->trigger();
    Pump();
  }

  // Loads the small bundled cylinder and sphere through their menu commands
  // and the real file dialog.
  void LoadTemplatesThroughTheMenu() {
    const std::string templates = ZELTO_SOURCE_ROOT "/data/templates/";
    answers.push_back(ChooseFile(templates + "cylinder-8.asc"));
    window->MenuAction(CmdLoadCylinder)->trigger();
    answers.push_back(ChooseFile(templates + "sphere-42.asc"));
    window->MenuAction(CmdLoadSphere)->trigger();
  }

  QImage Picture() { return window->Client().grab().toImage(); }

  std::vector<SeenDialog> SeenNamed(const std::string& name) const {
    std::vector<SeenDialog> found;
    for (const SeenDialog& d : seen)
      if (d.Name == name) found.push_back(d);
    return found;
  }

  TempDir dir;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<QtPlatform> platform;
  std::unique_ptr<ZeltoApp> app;
  std::deque<Answer> answers;  // taken in order; none left: the dialog is cancelled
  std::vector<SeenDialog> seen;

 private:
  int Run(QDialog& dialog) {
    SeenDialog d{dialog.objectName().toStdString(), dialog.windowTitle().toStdString(), "",
                 window && window->isVisible()};
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) d.Text = box->text().toStdString();
    seen.push_back(d);
    // The splash box takes no answer: it simply ends.
    if (d.Name == "dialog502" || answers.empty()) return Cancel(dialog);
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer(dialog);
  }

  // The programs change the current directory; later tests start where this one did.
  test_files::CurrentDirectoryGuard cwd_;
};

}  // namespace zelto::desktop_testing
