/*
 * Paints the molecule picture and the tool badges with QPainter onto transparent pixmaps of the
 * requested size. The molecule is laid out on a 32-unit grid and scaled, and ProgramIcon collects
 * it at four sizes. Both badges come from one helper that takes the colour and text.
 */
#include "desktop/icons.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace zelto {

QPixmap MoleculePixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // At size 64, s is 2 and the centre lands at (32, 34).
  const double s = size / 32.0;
  const QPointF centre(16 * s, 17 * s), oxygen(7 * s, 8 * s), hydrogen(26 * s, 9 * s),
      nitrogen(22 * s, 27 * s);
  p.setPen(QPen(QColor(192, 192, 192), 3 * s, Qt::SolidLine, Qt::RoundCap));
  // The lines go first so that the discs cover their ends; the centre disc is drawn last, over all
  // three.
  for (const QPointF& end : {oxygen, hydrogen, nitrogen}) p.drawLine(centre, end);
  p.setPen(QPen(Qt::black, std::max(1.0, s)));
  const auto disc = [&](QPointF at, double radius, QColor colour) {
    p.setBrush(colour);
    p.drawEllipse(at, radius * s, radius * s);
  };
  disc(oxygen, 5, QColor(240, 0, 0));
  disc(hydrogen, 4, QColor(255, 255, 255));
  disc(nitrogen, 5, QColor(143, 143, 255));
  disc(centre, 6.5, QColor(200, 200, 200));
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64}) icon.addPixmap(MoleculePixmap(size));
  return icon;
}

namespace {

QPixmap Badge(int size, QColor background, const QString& text) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
  QFont font;
  font.setBold(true);
  // At size 32 the text is 12 pixels high; below 15 the minimum of 6 applies.
  font.setPixelSize(std::max(6, size * 2 / 5));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
  return pixmap;
}

}  // namespace

QPixmap CompilerBadge(int size) {
  return Badge(size, QColor(0, 89, 156), "C++");
}
QPixmap ToolkitBadge(int size) {
  return Badge(size, QColor(65, 205, 82), "Qt");
}

}  // namespace zelto
