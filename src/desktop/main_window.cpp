#include "desktop/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "app/menu.h"
#include "desktop/icons.h"
#include "desktop/molecule_view.h"
#include "desktop/painter_canvas.h"
#include "desktop/scroll_actions.h"

namespace zelto {

namespace {
std::optional<TurnKey> TurnKeyOf(int key);
}  // namespace

// The client area: black, sized by the layout; it shows the 3-D view (a
// child over all of it) or paints the flat preview, and takes the mouse and
// the keys for both.
class ClientArea : public QWidget {
 public:
  explicit ClientArea(MainWindow& window) : QWidget(&window), window_(window) {
    setObjectName("clientArea");
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // pointing at an atom says what it is
    if (!MoleculeView::Supported()) return;
    view_ = new MoleculeView(this);
    view_->SetSource({[this]() -> const ViewState* {
                        return window_.Ready() && window_.app_->ShowModel ? &window_.app_->view
                                                                          : nullptr;
                      },
                      [this]() -> const ViewInstances& { return window_.app_->Instances(); },
                      [this] { return window_.app_->InstancesGeneration(); }});
    view_->hide();
  }

  // Null where the display has no OpenGL windows.
  MoleculeView* View() { return view_; }

  // The 3-D view is shown when chosen and its OpenGL works; otherwise the
  // flat preview is painted.
  bool ShowsView() const {
    return view_ && window_.Ready() && window_.app_->settings.ThreeDView && view_->Working();
  }
  void Refresh() {
    if (view_) {
      view_->setVisible(ShowsView());
      if (view_->isVisible()) view_->update();
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!window_.app_ || (ShowsView() && view_->isVisible())) return;
    QPainter painter(this);
    PainterCanvas canvas(painter, sprites_);
    window_.app_->OnPaint(canvas);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (view_) view_->setGeometry(rect());
    if (window_.app_) window_.app_->OnSize(width(), height());
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (!window_.Ready()) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Home) return window_.app_->OnCommand(CmdResetView);
    const std::optional<TurnKey> key = TurnKeyOf(event->key());
    if (!key) return QWidget::keyPressEvent(event);
    window_.app_->OnTurnKey(*key, event->modifiers().testFlag(Qt::ShiftModifier));
  }

  void wheelEvent(QWheelEvent* event) override {
    if (!window_.Ready()) return QWidget::wheelEvent(event);
    const QPoint angle = event->angleDelta();
    const QPoint at = event->position().toPoint();
    window_.app_->OnWheel(angle.y() != 0 ? angle.y() : angle.x(), at.x(), at.y());
  }

  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);
    if (!window_.Ready()) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
      window_.app_->OnPointAt(at.x(), at.y());
      window_.app_->OnDragStart(at.x(), at.y(), DragKind::Turn);
    } else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
      window_.app_->OnDragStart(at.x(), at.y(), DragKind::Pan);
    } else {
      QWidget::mousePressEvent(event);
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!window_.Ready()) return QWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
      window_.app_->OnDragMove(at.x(), at.y());
    else
      window_.app_->OnPointAt(at.x(), at.y());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!window_.Ready()) return QWidget::mouseReleaseEvent(event);
    window_.app_->OnDragEnd();
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (!window_.Ready() || event->button() != Qt::LeftButton)
      return QWidget::mouseDoubleClickEvent(event);
    const QPoint at = event->position().toPoint();
    window_.app_->OnDoubleClick(at.x(), at.y());
  }

 private:
  MainWindow& window_;
  SpriteCache sprites_;
  MoleculeView* view_ = nullptr;
};

namespace {

std::optional<TurnKey> TurnKeyOf(int key) {
  switch (key) {
    case Qt::Key_Left:
      return TurnKey::Left;
    case Qt::Key_Right:
      return TurnKey::Right;
    case Qt::Key_Up:
      return TurnKey::Up;
    case Qt::Key_Down:
      return TurnKey::Down;
    case Qt::Key_PageUp:
      return TurnKey::PageUp;
    case Qt::Key_PageDown:
      return TurnKey::PageDown;
    default:
      return std::nullopt;
  }
}

QScrollBar* MakeBar(Qt::Orientation orientation, QWidget* parent, const char* name) {
  auto* bar = new KeyedScrollBar(orientation, parent);
  bar->setObjectName(name);
  bar->setRange(kScrollMin, kScrollMax);
  // Qt moves the thumb by these steps before the view decides; keeping them
  // equal to the view's steps keeps the proposal close to the outcome.
  bar->setSingleStep(5);
  bar->setPageStep(10);
  bar->setValue(kScrollStart);
  // A bar takes the keyboard when clicked or tabbed to (KeyedScrollBar); its
  // keys then move it through the same logic as the mouse.
  return bar;
}

// The first local file among dropped URLs; empty when none is one.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
  return {};
}

QKeySequence KeyOf(const Accelerator& key) {
  QKeyCombination combination(key.Letter ? Qt::Key(Qt::Key_A + (key.Letter - 'A'))
                                         : Qt::Key(Qt::Key_F1 + key.FunctionKey - 1));
  Qt::KeyboardModifiers modifiers;
  if (key.Modifiers & ShiftKey) modifiers |= Qt::ShiftModifier;
  if (key.Modifiers & ControlKey) modifiers |= Qt::ControlModifier;
  return QKeySequence(QKeyCombination(modifiers, combination.key()));
}

}  // namespace

MainWindow::MainWindow() {
  setObjectName("mainWindow");
  // A sizing frame and a minimize box, but no maximize box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle("Zelto");
  setWindowIcon(ProgramIcon());

  auto* frame = new QWidget(this);
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  clientArea_ = new ClientArea(*this);
  horizontal_ = MakeBar(Qt::Horizontal, frame, "horizontalBar");
  vertical_ = MakeBar(Qt::Vertical, frame, "verticalBar");
  grid->addWidget(clientArea_, 0, 0);
  grid->addWidget(vertical_, 0, 1);
  grid->addWidget(horizontal_, 1, 0);
  setCentralWidget(frame);
  HookScrollBar(ScrollBar::Horizontal);
  HookScrollBar(ScrollBar::Vertical);

  BuildMenu();
  BuildAccelerators();
  // A plain label rather than the bar's own message, so that the menu items'
  // tips pass over it without wiping it; it never widens the window.
  status_ = new QLabel(this);
  status_->setObjectName("statusLine");
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addWidget(status_, 1);
  setAcceptDrops(true);
  resize(FirstSize());
  // The preview has the keyboard from the start, so the arrow keys turn.
  clientArea_->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() = default;

double MainWindow::ScrollPosition(ScrollBar bar) const {
  return positions_[bar == ScrollBar::Vertical ? 1 : 0];
}

void MainWindow::SetScrollPosition(ScrollBar bar, double position) {
  positions_[bar == ScrollBar::Vertical ? 1 : 0] = position;
  QScrollBar& widget = Bar(bar);
  // The bar shows the turn to its nearest whole unit. Inside an action Qt
  // commits the slider position once the action is handled; outside one
  // the value moves the bar at once.
  const int shown = ShownPosition(bar);
  widget.setSliderPosition(shown);
  widget.setValue(shown);
}

int MainWindow::ShownPosition(ScrollBar bar) const {
  return int(std::lround(ScrollPosition(bar)));
}

MoleculeView* MainWindow::View() {
  return clientArea_->View();
}

QScrollBar& MainWindow::Bar(ScrollBar bar) {
  return bar == ScrollBar::Vertical ? *vertical_ : *horizontal_;
}

QWidget& MainWindow::Client() {
  return *clientArea_;
}

QAction* MainWindow::MenuAction(int command) const {
  const auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::PostCommand(int command, int marker) {
  QMetaObject::invokeMethod(
      this,
      [this, command, marker] {
        if (app_ && !closed_) app_->OnCommand(command, marker);
      },
      Qt::QueuedConnection);
}

void MainWindow::PostClose() {
  QMetaObject::invokeMethod(
      this, [this] { close(); }, Qt::QueuedConnection);
}

void MainWindow::PressAccelerator(int command) {
  if (!app_ || closed_) return;
  app_->OnInitMenu();
  if (const QAction* action = MenuAction(command); action && !action->isEnabled()) return;
  app_->OnCommand(command, kUserMarker);
}

void MainWindow::Repaint() {
  clientArea_->Refresh();
}

void MainWindow::ShowStatus(const QString& text) {
  status_->setText(text);
  // A line cut by a narrow window is whole in its tip.
  status_->setToolTip(text);
}

QString MainWindow::StatusLine() const {
  return status_->text();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (Ready() && !DroppedFile(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (!Ready() || path.isEmpty()) return event->ignore();
  event->acceptProposedAction();
  // The drag ends first: the load may show boxes, which must not hold the
  // program the file came from.
  const std::string file = path.toStdString();
  QMetaObject::invokeMethod(
      this,
      [this, file] {
        if (Ready()) app_->OpenDroppedFile(file);
      },
      Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    // A settings file that cannot be written costs only the remembered
    // values; the window closes all the same.
    RememberPlacement();
    if (app_ && !app_->OnClose())
      std::fprintf(stderr, "zelto: the settings could not be written to %s\n",
                   app_->paths.SettingsFile.c_str());
  }
  event->accept();
}

void MainWindow::BuildMenu() {
  for (const MenuPopup& popup : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.Label.data(), popup.Label.size()));
    popups_.push_back(menu);
    // The enabling and the check marks are the command logic's, evaluated
    // each time a menu is about to open.
    connect(menu, &QMenu::aboutToShow, this, [this] {
      if (app_ && !closed_) app_->OnInitMenu();
    });
    for (const MenuEntry& item : popup.Items) {
      if (item.Command == 0) {
        menu->addSeparator();
        continue;
      }
      const QString label = QString::fromUtf8(item.Label.data(), item.Label.size());
      if (item.Submenu) {
        QMenu* submenu = menu->addMenu(label);
        submenu->setObjectName(QString("menu%1").arg(item.Command));
        actions_[item.Command] = submenu->menuAction();
        connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { FillRecentFiles(*submenu); });
        continue;
      }
      // Qt shows the text after the tab as the item's shortcut column.
      QAction* action = menu->addAction(label);
      action->setCheckable(item.Checkable);
      const int command = item.Command;
      connect(action, &QAction::triggered, this, [this, command] {
        if (app_ && !closed_) app_->OnCommand(command, kUserMarker);
      });
      actions_[command] = action;
    }
  }
}

void MainWindow::FillRecentFiles(QMenu& menu) {
  menu.clear();
  if (!Ready()) return;
  const auto& files = app_->settings.RecentFiles;
  for (size_t i = 0; i < files.size() && i < kRecentFileCount; ++i) {
    const QString path = QString::fromStdString(files[i].Path);
    // "&1 1ubq.pdb", the whole path as the tip and in the status bar.
    QAction* action = menu.addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    action->setToolTip(path);
    action->setStatusTip(path);
    const int command = CmdRecentFile1 + int(i);
    connect(action, &QAction::triggered, this, [this, command] {
      if (Ready()) app_->OnCommand(command, kUserMarker);
    });
  }
}

QSize MainWindow::FirstSize() const {
  // Wide enough for a status line of some 110 characters, in the proportion
  // of a screen.
  const int width = std::max(640, 110 * fontMetrics().averageCharWidth());
  return QSize(width, width * 3 / 4);
}

QMargins MainWindow::FrameMargins() const {
  const QRect frame = frameGeometry(), inner = geometry();
  QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                   frame.right() - inner.right(), frame.bottom() - inner.bottom());
  // Before the window manager has framed the window its frame is not known:
  // a title bar and thin borders are allowed for.
  if (margins.isNull()) {
    const int title = std::max(fontMetrics().height() + 8,
                               style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    margins = QMargins(4, title, 4, 4);
  }
  return margins;
}

void MainWindow::FitOnScreen(QRect inner) {
  const QScreen* screen = QGuiApplication::screenAt(inner.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    // The frame, title bar and all, stays on the screen, not only the
    // window's own area.
    const QRect area = screen->availableGeometry().marginsRemoved(FrameMargins());
    inner.setSize(inner.size().boundedTo(area.size()));
    inner.moveLeft(std::clamp(inner.left(), area.left(), area.right() - inner.width() + 1));
    inner.moveTop(std::clamp(inner.top(), area.top(), area.bottom() - inner.height() + 1));
  }
  setGeometry(inner);
}

void MainWindow::showEvent(QShowEvent* event) {
  // The first show puts the window where it was when it last closed (its
  // own area, which does not depend on the frame), kept on the screen it
  // lands on with its frame.
  if (!placed_ && Ready()) {
    placed_ = true;
    const WindowPlacement& w = app_->settings.Window;
    if (w.Known)
      FitOnScreen(QRect(w.Left, w.Top, w.Width, w.Height));
    else
      FitOnScreen(QRect(geometry().topLeft(), FirstSize()));
  }
  QMainWindow::showEvent(event);
}

void MainWindow::RememberPlacement() {
  // A window that never showed has no place to remember.
  if (!app_ || !placed_) return;
  WindowPlacement& w = app_->settings.Window;
  const QRect inner = geometry();
  w.Known = true;
  w.Left = inner.x();
  w.Top = inner.y();
  w.Width = inner.width();
  w.Height = inner.height();
}

void MainWindow::BuildAccelerators() {
  for (const Accelerator& key : Accelerators()) {
    auto* shortcut = new QShortcut(KeyOf(key), this);
    shortcut->setContext(Qt::WindowShortcut);
    const int command = key.Command;
    connect(shortcut, &QShortcut::activated, this, [this, command] { PressAccelerator(command); });
  }
}

void MainWindow::HookScrollBar(ScrollBar which) {
  QScrollBar& bar = Bar(which);
  connect(&bar, &QScrollBar::actionTriggered, this, [this, which](int action) {
    if (const auto code = ScrollCodeForAction(action)) Scroll(which, *code);
    // Whatever Qt proposed, the bar shows what the logic decided (an action
    // the view ignores leaves the bar where it was).
    Bar(which).setSliderPosition(ShownPosition(which));
  });
  connect(&bar, &QScrollBar::sliderReleased, this, [this, which] {
    Scroll(which, ScrollCode::ThumbPosition);
    Bar(which).setValue(ShownPosition(which));
  });
  // Qt also sets a bar's value without an action (its context menu's
  // "Scroll here"); such a value is a thumb position for the logic too, and
  // the bar then shows what the logic made of it.
  connect(&bar, &QScrollBar::valueChanged, this, [this, which](int value) {
    if (value == ShownPosition(which)) return;
    if (app_ && !closed_) app_->OnScroll(which, ScrollCode::ThumbPosition, value);
    SetScrollPosition(which, ScrollPosition(which));
  });
}

void MainWindow::Scroll(ScrollBar bar, ScrollCode code) {
  if (app_ && !closed_) app_->OnScroll(bar, code, Bar(bar).sliderPosition());
}

}  // namespace zelto
