// A modal dialog built from one of the program's dialog layouts: every
// control of the layout at its place, dialog units scaled by the dialog's
// font. OK (control 1) accepts, Cancel (control 2) and Escape reject.
#pragma once

#include <QDialog>
#include <QTimer>
#include <map>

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
  void AddControl(const DialogControl& control);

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
