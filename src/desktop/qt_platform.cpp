#include "desktop/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QUrl>
#include <cstdio>

#include "desktop/file_dialogs.h"
#include "desktop/option_dialogs.h"
#include "desktop/resource_dialog.h"

namespace zelto {

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message box at least as wide as its caption needs in the title bar (a
// box that only says "0" would otherwise cut "Debugger" down to "."), and,
// while its owner is not on the screen yet, centred on the screen rather
// than on the hidden owner.
class CaptionedMessageBox : public QMessageBox {
 public:
  CaptionedMessageBox(const QString& caption, const QString& text, QWidget* owner)
      : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner) {
    setObjectName("messageBox");
    QFont title = font();
    title.setBold(true);
    const QFontMetrics fm(title);
    // The caption beside the title bar's icon and buttons, with a margin
    // for window managers that draw them wide.
    const int width = fm.horizontalAdvance(caption) + 5 * fm.height();
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
      grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QWidget* owner = parentWidget();
    if (owner && owner->isVisible()) return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      const QSize outer = frameGeometry().size();
      move(area.x() + (area.width() - outer.width()) / 2,
           area.y() + (area.height() - outer.height()) / 2);
    }
  }
};

}  // namespace

QtPlatform::QtPlatform(MainWindow& window) : window_(window) {}

QtPlatform::~QtPlatform() {
  while (waitDepth_ > 0) SetWaitCursor(false);
}

void QtPlatform::Beep() {
  QApplication::beep();
}

double QtPlatform::ScrollPosition(ScrollBar bar) const {
  return window_.ScrollPosition(bar);
}

void QtPlatform::SetScrollPosition(ScrollBar bar, double position) {
  window_.SetScrollPosition(bar, position);
}

void QtPlatform::SetWaitCursor(bool waiting) {
  if (waiting) {
    if (waitDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (waitDepth_ > 0) {
    if (--waitDepth_ == 0) QApplication::restoreOverrideCursor();
  }
}

void QtPlatform::InvalidateAll() {
  window_.Repaint();
}

void QtPlatform::ShowBox(const QString& caption, const QString& text) {
  // The wait cursor must not hide that the box wants an answer.
  if (waitDepth_ > 0) QApplication::setOverrideCursor(Qt::ArrowCursor);
  CaptionedMessageBox box(caption, text, &window_);
  RunModal(box);
  if (waitDepth_ > 0) QApplication::restoreOverrideCursor();
}

void QtPlatform::ShowMessageBox(std::string_view caption, std::string_view text) {
  ShowBox(ToQString(caption), ToQString(text));
}

void QtPlatform::AlertMessage(std::string_view text, std::string_view caption) {
  QApplication::beep();
  ShowBox(ToQString(caption), ToQString(text));
}

std::optional<FileChoice> QtPlatform::OpenFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(&window_, request, FileDialogKind::Open, RunModal);
}

std::optional<FileChoice> QtPlatform::SaveFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(&window_, request, FileDialogKind::Save, RunModal);
}

void QtPlatform::PostCommand(int command, int marker) {
  window_.PostCommand(command, marker);
}

void QtPlatform::PostClose() {
  window_.PostClose();
}

void QtPlatform::SetMenuItemEnabled(int command, bool enabled) {
  if (QAction* action = window_.MenuAction(command)) action->setEnabled(enabled);
}

void QtPlatform::SetMenuItemChecked(int command, bool checked) {
  if (QAction* action = window_.MenuAction(command)) action->setChecked(checked);
}

bool QtPlatform::ShiftHeld() const {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool QtPlatform::RunRadiusDialog(RadiusDialogState& state) {
  return zelto::RunRadiusDialog(&window_, state, RunModal);
}

bool QtPlatform::RunRenderingDialog(RenderingDialogState& state) {
  return zelto::RunRenderingDialog(&window_, state, RunModal);
}

bool QtPlatform::RunDisplayDialog(DisplayDialogState& state) {
  return zelto::RunDisplayDialog(&window_, state, RunModal);
}

bool QtPlatform::RunPrintDialog(PrintDialogState& state) {
  return zelto::RunPrintDialog(&window_, state, RunModal);
}

bool QtPlatform::RunPartDialog(PartDialogState& state) {
  return zelto::RunPartDialog(&window_, state, RunModal);
}

bool QtPlatform::RunSelectionDialog(SelectionDialogState& state) {
  return zelto::RunSelectionDialog(&window_, state, RunModal);
}

std::optional<Rgb> QtPlatform::RunColourDialog(Rgb initial, std::string_view title) {
  return zelto::RunColourDialog(&window_, initial,
                                QString::fromUtf8(title.data(), qsizetype(title.size())), RunModal);
}

void QtPlatform::RunAboutBox() {
  ResourceDialog about(DialogLayout(kAboutBox), &window_);
  RunModal(about);
}

void QtPlatform::RunSplashBox() {
  SplashBox splash(&window_);
  RunModal(splash);
}

void QtPlatform::OpenHelp(const std::string& indexPath) {
  const QString path = QString::fromStdString(indexPath);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    ShowBox("Help", "The help could not be opened in a web browser.\nIt is the file " + path);
}

void QtPlatform::CommandResult(const CommandReport& report) {
  window_.ShowStatus(QString::fromStdString(StatusText(report)));
}

void QtPlatform::ShowPointed(std::string_view text) {
  // Pointing at nothing leaves what the last command said.
  if (!text.empty()) window_.ShowStatus(ToQString(text));
}

void QtPlatform::ConsoleLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace zelto
