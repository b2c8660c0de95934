// Dialog units to pixels, the way dialog resources are scaled: a horizontal
// unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height, so a dialog keeps its proportions with any font.
#pragma once

#include <QFont>
#include <QRect>

namespace zelto {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}
  int X(int units) const;
  int Y(int units) const;
  // A control's rectangle from its resource position and size.
  QRect Rect(int x, int y, int width, int height) const;

  int BaseX() const { return baseX_; }
  int BaseY() const { return baseY_; }

 private:
  int baseX_;
  int baseY_;
};

}  // namespace zelto
