// The main window "Zelto": the black client area that shows the preview,
// the two scroll bars that turn the molecule, the menu bar and the keys of
// the accelerator table, the status bar that says what the last command
// did, and the window's own command queue. A molecule file dropped on the
// window is opened.
//
// The window decides nothing itself: every command, menu opening, paint,
// size change, scroll action and the close go to the application.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <map>
#include <vector>

#include "app/application.h"
#include "view/view.h"

namespace zelto {

class ClientArea;
class MoleculeView;

class MainWindow : public QMainWindow {
 public:
  MainWindow();
  ~MainWindow() override;

  // Until an application is attached, the window reports nothing.
  void Attach(ZeltoApp* app) { app_ = app; }

  // The position the command logic last gave the bar; Qt's own notion of
  // the thumb is only a proposal until the logic has moved the bar.
  double ScrollPosition(ScrollBar bar) const;
  void SetScrollPosition(ScrollBar bar, double position);
  // What the bar shows of its position: the nearest whole unit.
  int ShownPosition(ScrollBar bar) const;
  QScrollBar& Bar(ScrollBar bar);
  QWidget& Client();
  // The 3-D view over the client area (hidden when the flat preview shows);
  // null where the display has no OpenGL windows.
  MoleculeView* View();

  // The menu item of a command, or null for commands without one.
  QAction* MenuAction(int command) const;
  // The popups of the menu bar, in order.
  const std::vector<QMenu*>& Popups() const { return popups_; }

  // Runs the command once the current handler has returned, after every
  // command posted before it.
  void PostCommand(int command, int marker);
  void PostClose();

  // A key of the accelerator table, as if pressed: the menu is evaluated
  // first, and a key whose menu item is greyed sends nothing.
  void PressAccelerator(int command);

  void Repaint();

  // The status bar's line: what the last command did; empty clears it.
  void ShowStatus(const QString& text);
  QString StatusLine() const;

  // An application is attached and the window is not closed.
  bool Ready() const { return app_ && !closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenu();
  void BuildAccelerators();
  void FillRecentFiles(QMenu& menu);
  // The window's position and size into the settings, before they are written.
  void RememberPlacement();
  // The size of a first start, from the font.
  QSize FirstSize() const;
  // The frame round the window's own area, or an allowance for one while
  // the window manager has not told it.
  QMargins FrameMargins() const;
  // Places the window's own area at `inner`, moved and shrunk so that the
  // window and its frame are on the screen.
  void FitOnScreen(QRect inner);
  void HookScrollBar(ScrollBar bar);
  void Scroll(ScrollBar bar, ScrollCode code);

  ZeltoApp* app_ = nullptr;
  ClientArea* clientArea_ = nullptr;
  QScrollBar* horizontal_ = nullptr;
  QScrollBar* vertical_ = nullptr;
  QLabel* status_ = nullptr;
  double positions_[2] = {kScrollStart, kScrollStart};
  std::map<int, QAction*> actions_;
  std::vector<QMenu*> popups_;
  bool closed_ = false;
  bool placed_ = false;

  friend class ClientArea;
};

}  // namespace zelto
