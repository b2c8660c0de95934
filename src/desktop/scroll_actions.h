// Translation of Qt's scroll-bar actions into the view's scroll codes.
//
// The view decides where a bar goes (it turns the bars into dials that wrap
// from 100 to 0), so the window hands every action over instead of letting
// Qt move the bar on its own.
#pragma once

#include <optional>

#include "view/view.h"

namespace zelto {

// The scroll code of a QAbstractSlider::SliderAction value; empty for
// SliderNoAction and anything unknown.
std::optional<ScrollCode> ScrollCodeForAction(int sliderAction);

}  // namespace zelto
