// A modal dialog built from one of the program's dialog layouts: every
// control of the layout at its place, dialog units scaled by the dialog's
// font. OK (control 1) accepts, Cancel (control 2) and Escape reject.
//
// The layouts were drawn for a narrow font; in a wider one (or a larger one
// at a higher dpi) a text would be cut. So the units grow until every
// control holds its text whole and the dialog its caption: the arrangement
// stays, only its scale follows the font.
#pragma once

#include <QDialog>
#include <QTimer>
#include <map>
#include <utility>
#include <vector>

#include "app/dialogs.h"
#include "desktop/dialog_units.h"

namespace zelto {

class ResourceDialog : public QDialog {
 public:
  ResourceDialog(const DialogResource& layout, QWidget* parent);

  // The control with the layout's number, or null; unnumbered controls have
  // none. Each numbered control is also named "control<number>".
  QWidget* Control(int id) const;
  template <class W>
  W* ControlAs(int id) const {
    return qobject_cast<W*>(Control(id));
  }
  const DialogUnits& Units() const { return units_; }

 private:
  QWidget* AddControl(const DialogControl& control);
  // The smallest units, no smaller than the font's, in which every control
  // and the caption fit.
  DialogUnits FittingUnits(
      const DialogResource& layout,
      const std::vector<std::pair<const DialogControl*, QWidget*>>& made) const;

  DialogUnits units_;
  std::map<int, QWidget*> controls_;
};

// The start-up box: centred on the screen, it closes itself after the given
// time; Escape closes it sooner.
class SplashBox : public ResourceDialog {
 public:
  explicit SplashBox(QWidget* parent, int milliseconds = kSplashMilliseconds);
  const QTimer& Timer() const { return timer_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTimer timer_;
};

}  // namespace zelto
