// Translation of Qt's scroll-bar actions into the view's scroll codes.
//
// The view decides where a bar goes (it turns the bars into dials that wrap
// from 100 to 0), so the window hands every action over instead of letting
// Qt move the bar on its own.
#pragma once

#include <QScrollBar>
#include <optional>

#include "view/view.h"

namespace zelto {

// The scroll code of a QAbstractSlider::SliderAction value; empty for
// SliderNoAction and anything unknown.
std::optional<ScrollCode> ScrollCodeForAction(int sliderAction);

// A scroll bar whose keys step it the way its arrows do: Left and Up are a
// step towards the start, Right and Down towards the end, Page Up and Page
// Down page steps, Home and End the two ends. (Qt's own horizontal bar steps
// the other way on the arrow keys.) Every key is a scroll action, so it goes
// through the bar's logic like a click. One notch of the wheel is one line
// step, as over the view (Qt's own bar moves by several lines), and a bar
// that has the keyboard says so with a frame in the highlight colour.
class KeyedScrollBar : public QScrollBar {
 public:
  KeyedScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int wheelRest_ = 0;  // eighths of a degree not yet a whole notch
};

}  // namespace zelto
