// Every dialog's controls are large enough for their texts, in the fonts a
// desktop may give them: the default font, the same at 1.5 times its size
// (what 144 dpi gives), and a wide font. The arrangement of the layouts
// stays: every control keeps its place relative to the others.
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "desktop/resource_dialog.h"
#include "desktop_test_support.h"

namespace zelto {
namespace {

using namespace desktop_testing;

QString Plain(QString text) {
  return text.remove(QRegularExpression("&(?!&)"));
}

// What a control needs to show its text whole, measured in its own font.
QSize Needed(const QWidget& widget) {
  const QFontMetrics fm(widget.font());
  if (auto* label = qobject_cast<const QLabel*>(&widget); label && label->pixmap().isNull())
    return QSize(fm.horizontalAdvance(label->text()), fm.height());
  if (auto* box = qobject_cast<const QCheckBox*>(&widget)) return box->sizeHint();
  if (auto* radio = qobject_cast<const QRadioButton*>(&widget)) return radio->sizeHint();
  if (auto* button = qobject_cast<const QPushButton*>(&widget))
    return QSize(fm.horizontalAdvance(Plain(button->text())) + 4, fm.height() + 2);
  if (auto* group = qobject_cast<const QGroupBox*>(&widget))
    return QSize(fm.horizontalAdvance(Plain(group->title())) + 8, 0);
  return QSize();
}

struct FontCase {
  const char* Name;
  std::function<QFont()> Make;
};

class DialogLayoutTest : public DesktopTest, public ::testing::WithParamInterface<FontCase> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    saved_ = QApplication::font();
    QApplication::setFont(GetParam().Make());
  }
  void TearDown() override {
    QApplication::setFont(saved_);
    DesktopTest::TearDown();
  }

 private:
  QFont saved_;
};

TEST_P(DialogLayoutTest, EveryTextFitsItsControlAndTheCaptionItsDialog) {
  for (const int id :
       {kRadiusDialog, kCpkRadiusDialog, kRenderingDialog, kDisplayDialog, kAboutBox, kSplashBox}) {
    const DialogResource& layout = DialogLayout(id);
    ResourceDialog dialog(layout, nullptr);
    SCOPED_TRACE(layout.Caption + " (" + std::to_string(id) + ")");
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
      const QSize needed = Needed(*child);
      if (needed.isEmpty() && needed.width() <= 0) continue;
      EXPECT_GE(child->width(), needed.width())
          << child->metaObject()->className() << " " << Needed(*child).width();
      EXPECT_GE(child->height(), needed.height()) << child->metaObject()->className();
      EXPECT_TRUE(dialog.rect().contains(child->geometry()))
          << child->metaObject()->className() << " lies outside the dialog";
    }
    // The caption, in the bold title font, and room for the title bar's icon
    // and buttons.
    QFont title = dialog.font();
    title.setBold(true);
    const QFontMetrics fm(title);
    EXPECT_GE(dialog.width(), fm.horizontalAdvance(dialog.windowTitle()) + 3 * fm.height());

    // The arrangement: each control where the layout puts it, in the
    // dialog's own units.
    const DialogUnits& du = dialog.Units();
    for (const DialogControl& control : layout.Controls) {
      if (control.Id < 0 || control.Kind == ControlKind::Icon) continue;
      EXPECT_EQ(dialog.Control(control.Id)->geometry(),
                du.Rect(control.X, control.Y, control.Width, control.Height))
          << "control " << control.Id;
    }
  }
}

QFont Scaled(double factor) {
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * factor);
  return font;
}

INSTANTIATE_TEST_SUITE_P(Fonts, DialogLayoutTest,
                         ::testing::Values(FontCase{"Default", [] { return QApplication::font(); }},
                                           FontCase{"AtOneAndAHalf", [] { return Scaled(1.5); }},
                                           FontCase{"Wide",
                                                    [] {
                                                      QFont font("DejaVu Sans Mono");
                                                      font.setPointSizeF(
                                                          QApplication::font().pointSizeF());
                                                      return font;
                                                    }}),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                           return info.param.Name;
                         });

}  // namespace
}  // namespace zelto
