#include "desktop/resource_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include "desktop/icons.h"
#include "desktop/scroll_actions.h"

namespace zelto {

namespace {

QPixmap IconResource(const std::string& id) {
  // Icons keep their own pixel size, whatever the dialog units say.
  constexpr int kIconPixels = 32;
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
  setFixedSize(units_.X(layout.Width), units_.Y(layout.Height));
  if (parent) move(parent->geometry().topLeft() + QPoint(units_.X(layout.X), units_.Y(layout.Y)));
  // Controls are created in layout order, so a frame or group box lies below
  // the controls listed after it.
  for (const DialogControl& control : layout.Controls) AddControl(control);
}

QWidget* ResourceDialog::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void ResourceDialog::AddControl(const DialogControl& control) {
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
      const QRect at = units_.Rect(control.X, control.Y, control.Width, control.Height);
      label->setGeometry(at.x(), at.y(), 32, 32);
      widget = label;
      break;
    }
  }
  if (control.Kind != ControlKind::Icon)
    widget->setGeometry(units_.Rect(control.X, control.Y, control.Width, control.Height));
  if (control.Id != -1) {
    widget->setObjectName(QString("control%1").arg(control.Id));
    controls_[control.Id] = widget;
  }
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
