#include "desktop/painter_canvas.h"

#include <QRadialGradient>
#include <algorithm>

namespace zelto {

namespace {

QColor ToQColor(Rgb colour) {
  return QColor(colour.R, colour.G, colour.B);
}

uint64_t Key(int kind, int size, Rgb colour) {
  return (uint64_t(kind) << 56) | (uint64_t(uint32_t(size)) << 24) | (uint64_t(colour.R) << 16) |
         (uint64_t(colour.G) << 8) | colour.B;
}

QImage Transparent(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QPen LinePen(int32_t width, Rgb colour, Qt::PenCapStyle cap) {
  QPen pen(ToQColor(colour));
  pen.setWidth(std::max<int32_t>(width, 0));
  pen.setCapStyle(cap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// The outlined disc of the box, the right and bottom edges excluded.
void DrawDisc(QPainter& painter, int left, int top, int right, int bottom) {
  painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

// The shading as a brush for the disc in the box: a radial gradient centred
// on the highlight point.
QBrush ShadingBrush(const DiscShading& shading, int left, int top, int right, int bottom) {
  const double radius = (right - left) / 2.0;
  const QPointF centre((left + right) / 2.0, (top + bottom) / 2.0);
  const QPointF highlight = centre - QPointF(radius, radius) * kHighlightOffset;
  QRadialGradient gradient(highlight, kShadeReach * radius);
  gradient.setColorAt(0, ToQColor(shading.Highlight));
  gradient.setColorAt(kBaseStop, ToQColor(shading.Base));
  gradient.setColorAt(1, ToQColor(shading.Shadow));
  return QBrush(gradient);
}

constexpr size_t kMostSprites = 512;

}  // namespace

const QImage* SpriteCache::Find(uint64_t key) {
  const auto found = sprites_.find(key);
  return found == sprites_.end() ? nullptr : &found->second;
}

const QImage& SpriteCache::Keep(uint64_t key, QImage image) {
  if (sprites_.size() >= kMostSprites) sprites_.clear();
  return sprites_.emplace(key, std::move(image)).first->second;
}

const QImage& SpriteCache::Disc(int size, Rgb fill) {
  const uint64_t key = Key(1, size, fill);
  if (const QImage* sprite = Find(key)) return *sprite;
  QImage image = Transparent(size + 3);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(ToQColor(fill));
  DrawDisc(painter, 1, 1, size + 1, size + 1);
  painter.end();
  return Keep(key, std::move(image));
}

size_t SpriteCache::ShadedKeyHash::operator()(const ShadedKey& key) const {
  const auto rgb = [](Rgb c) { return (uint64_t(c.R) << 16) | (uint64_t(c.G) << 8) | c.B; };
  const uint64_t mixed = (uint64_t(key.Size) << 48) ^ (rgb(key.Shading.Base) << 24) ^
                         rgb(key.Shading.Highlight) ^ (rgb(key.Shading.Shadow) << 36);
  return std::hash<uint64_t>()(mixed);
}

const QImage& SpriteCache::ShadedDisc(int size, const DiscShading& shading) {
  const ShadedKey key{size, shading};
  if (const auto found = shaded_.find(key); found != shaded_.end()) return found->second;
  if (shaded_.size() >= kMostSprites) shaded_.clear();
  QImage image = Transparent(size + 3);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(ShadingBrush(shading, 1, 1, size + 1, size + 1));
  DrawDisc(painter, 1, 1, size + 1, size + 1);
  painter.end();
  return shaded_.emplace(key, std::move(image)).first->second;
}

const QImage& SpriteCache::LineEnd(int width, Rgb colour) {
  const uint64_t key = Key(2, width, colour);
  if (const QImage* sprite = Find(key)) return *sprite;
  const int offset = LineEndOffset(width);
  QImage image = Transparent(2 * offset + 1);
  QPainter painter(&image);
  painter.setPen(LinePen(width, colour, Qt::RoundCap));
  // A line of no length draws nothing; one of a thousandth of a pixel draws
  // its two round ends, which is the round end of any line ending here.
  painter.drawLine(QPointF(offset, offset), QPointF(offset + 0.001, offset));
  painter.end();
  return Keep(key, std::move(image));
}

PainterCanvas::PainterCanvas(QPainter& painter, SpriteCache& sprites)
    : painter_(painter), sprites_(sprites) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
}

PainterCanvas::~PainterCanvas() {
  Flush();
}

void PainterCanvas::SetSolidPen(int32_t width, Rgb colour) {
  width = std::max<int32_t>(width, 0);
  if (penSelected_ && width == penWidth_ && colour == penColour_) return;
  Flush();
  penSelected_ = true;
  penWidth_ = width;
  penColour_ = colour;
  // Lines up to a pixel wide have no ends to round.
  roundEnds_ = width > 1 && width <= SpriteCache::kLargest;
  pen_ = LinePen(width, colour, roundEnds_ ? Qt::FlatCap : Qt::RoundCap);
  painter_.setPen(pen_);
}

void PainterCanvas::SetBlackPen() {
  SetSolidPen(0, Rgb{0, 0, 0});
}

void PainterCanvas::SetSolidBrush(Rgb colour) {
  brush_ = colour;
}

void PainterCanvas::Line(ScreenPoint from, ScreenPoint to) {
  lines_.emplace_back(from.X, from.Y, to.X, to.Y);
  if (roundEnds_) {
    ends_.emplace_back(from.X, from.Y);
    ends_.emplace_back(to.X, to.Y);
  }
}

void PainterCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Flush();
  const int size = right - left;
  if (size <= 0) return;
  if (size > SpriteCache::kLargest || bottom - top != size) {
    painter_.setBrush(ToQColor(brush_));
    DrawDisc(painter_, left, top, right, bottom);
    return;
  }
  painter_.drawImage(left - 1, top - 1, sprites_.Disc(size, brush_));
}

void PainterCanvas::ShadedDisc(int32_t left, int32_t top, int32_t right, int32_t bottom,
                               const DiscShading& shading) {
  Flush();
  const int size = right - left;
  if (size <= 0) return;
  if (size > SpriteCache::kLargest || bottom - top != size) {
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setBrush(ShadingBrush(shading, left, top, right, bottom));
    DrawDisc(painter_, left, top, right, bottom);
    painter_.setPen(pen_);
    return;
  }
  painter_.drawImage(left - 1, top - 1, sprites_.ShadedDisc(size, shading));
}

void PainterCanvas::Flush() {
  if (!lines_.empty()) {
    painter_.drawLines(lines_.data(), int(lines_.size()));
    lines_.clear();
  }
  if (!ends_.empty()) {
    const QImage& end = sprites_.LineEnd(penWidth_, penColour_);
    const int offset = SpriteCache::LineEndOffset(penWidth_);
    for (const QPoint& at : ends_) painter_.drawImage(at.x() - offset, at.y() - offset, end);
    ends_.clear();
  }
}

}  // namespace zelto
