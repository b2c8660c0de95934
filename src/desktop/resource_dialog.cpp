#include "desktop/resource_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "desktop/icons.h"
#include "desktop/scroll_actions.h"

namespace zelto {

namespace {

constexpr int kIconPixels = 32;

QPixmap IconResource(const std::string& id) {
  if (id == "106") return ToolkitBadge(kIconPixels);
  if (id == "107") return CompilerBadge(kIconPixels);
  return MoleculePixmap(kIconPixels);
}

QFrame* FilledFrame(QWidget* parent, QColor fill, bool outlined) {
  auto* frame = new QFrame(parent);
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, fill);
  palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
  frame->setPalette(palette);
  if (outlined) frame->setFrameShape(QFrame::Box);
  return frame;
}

Qt::WindowFlags DialogFlags(bool systemMenu) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

}  // namespace

ResourceDialog::ResourceDialog(const DialogResource& layout, QWidget* parent)
    : QDialog(parent, DialogFlags(layout.SystemMenu)), units_(font()) {
  setObjectName(QString("dialog%1").arg(layout.Id));
  setWindowTitle(QString::fromStdString(layout.Caption));
  // Controls are created in layout order, so a frame or group box lies below
  // the controls listed after it.
  std::vector<std::pair<const DialogControl*, QWidget*>> made;
  for (const DialogControl& control : layout.Controls)
    made.emplace_back(&control, AddControl(control));

  units_ = FittingUnits(layout, made);
  setFixedSize(units_.X(layout.Width), units_.Y(layout.Height));
  if (parent) move(parent->geometry().topLeft() + QPoint(units_.X(layout.X), units_.Y(layout.Y)));
  for (const auto& [control, widget] : made) {
    const QRect at = units_.Rect(control->X, control->Y, control->Width, control->Height);
    // Icons keep their own pixel size, whatever the dialog units say.
    if (control->Kind == ControlKind::Icon)
      widget->setGeometry(at.x(), at.y(), kIconPixels, kIconPixels);
    else
      widget->setGeometry(at);
  }
}

namespace {

QString WithoutMnemonic(QString text) {
  return text.remove(QRegularExpression("&(?!&)"));
}

// The pixels a control needs to show its text whole; empty for controls
// without text.
QSize TextSize(const DialogControl& control, const QWidget& widget) {
  const QFontMetrics fm(widget.font());
  const QString text = WithoutMnemonic(QString::fromStdString(control.Text));
  switch (control.Kind) {
    case ControlKind::LeftText:
    case ControlKind::RightText:
    case ControlKind::CentredText:
      return QSize(fm.horizontalAdvance(QString::fromStdString(control.Text)), fm.height());
    case ControlKind::AutoCheckBox:
    case ControlKind::AutoRadioButton:
      return widget.sizeHint();  // the indicator, the gap and the text
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
      // The text and the button's frame; Qt's sizeHint adds a minimum width
      // the layouts' small buttons were never meant to have.
      const int frame = widget.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget);
      return QSize(fm.horizontalAdvance(text) + frame, fm.height() + 2);
    }
    case ControlKind::GroupBox:
      // The title, with the frame's indent before and after it.
      return QSize(fm.horizontalAdvance(text) + 2 * fm.averageCharWidth(), 0);
    default:
      return QSize();
  }
}

// The smallest base for which `units` dialog units are at least `pixels`
// pixels, also after both corners of a rectangle are rounded.
int BaseFor(int pixels, int units, int divisor) {
  if (units <= 0 || pixels <= 0) return 1;
  return ((pixels + 1) * divisor + units - 1) / units;
}

}  // namespace

DialogUnits ResourceDialog::FittingUnits(
    const DialogResource& layout,
    const std::vector<std::pair<const DialogControl*, QWidget*>>& made) const {
  const DialogUnits fromFont(font());
  int baseX = fromFont.BaseX(), baseY = fromFont.BaseY();
  for (const auto& [control, widget] : made) {
    const QSize needed = TextSize(*control, *widget);
    baseX = std::max(baseX, BaseFor(needed.width(), control->Width, 4));
    baseY = std::max(baseY, BaseFor(needed.height(), control->Height, 8));
  }
  // The caption in the title bar's bold font, beside the title bar's icon
  // and buttons.
  QFont title = font();
  title.setBold(true);
  const QFontMetrics fm(title);
  const int caption = fm.horizontalAdvance(windowTitle()) + 3 * fm.height();
  baseX = std::max(baseX, BaseFor(caption, layout.Width, 4));
  return DialogUnits(baseX, baseY);
}

QWidget* ResourceDialog::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

QWidget* ResourceDialog::AddControl(const DialogControl& control) {
  const QString text = QString::fromStdString(control.Text);
  QWidget* widget = nullptr;
  switch (control.Kind) {
    case ControlKind::LeftText:
    case ControlKind::RightText:
    case ControlKind::CentredText: {
      auto* label = new QLabel(text, this);
      const Qt::Alignment horizontal = control.Kind == ControlKind::LeftText    ? Qt::AlignLeft
                                       : control.Kind == ControlKind::RightText ? Qt::AlignRight
                                                                                : Qt::AlignHCenter;
      label->setAlignment(horizontal | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::GroupBox:
      widget = new QGroupBox(text, this);
      break;
    case ControlKind::HorizontalScrollBar:
      widget = new KeyedScrollBar(Qt::Horizontal, this);
      break;
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, this);
      button->setDefault(control.Kind == ControlKind::DefaultPushButton);
      if (control.Id == kOkButton) connect(button, &QPushButton::clicked, this, &QDialog::accept);
      if (control.Id == kCancelButton)
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
      widget = button;
      break;
    }
    case ControlKind::AutoRadioButton:
      widget = new QRadioButton(text, this);
      break;
    case ControlKind::AutoCheckBox:
      widget = new QCheckBox(text, this);
      break;
    case ControlKind::BlackRectangle:
      widget = FilledFrame(this, Qt::black, false);
      break;
    case ControlKind::WhiteFrame:
      widget = FilledFrame(this, Qt::white, true);
      break;
    case ControlKind::Icon: {
      auto* label = new QLabel(this);
      label->setPixmap(IconResource(control.Text));
      widget = label;
      break;
    }
  }
  if (control.Id != -1) {
    widget->setObjectName(QString("control%1").arg(control.Id));
    controls_[control.Id] = widget;
  }
  return widget;
}

SplashBox::SplashBox(QWidget* parent, int milliseconds)
    : ResourceDialog(DialogLayout(kSplashBox), parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(milliseconds);
  connect(&timer_, &QTimer::timeout, this, &QDialog::reject);
}

void SplashBox::showEvent(QShowEvent* event) {
  ResourceDialog::showEvent(event);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
  }
  timer_.start();
}

}  // namespace zelto
