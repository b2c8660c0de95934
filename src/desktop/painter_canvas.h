// The preview's drawing surface over a QPainter: solid pens and brushes,
// lines and outlined discs in device pixels, without antialiasing.
//
// A repaint draws thousands of discs of a handful of sizes and colours, and
// QPainter's own ellipse filling costs microseconds a disc, so each kind of
// disc is rendered once into a small sprite (by the same QPainter calls, at
// an integer offset, so its pixels are those a direct call would give) and
// then copied. Wide lines are stroked with flat ends and get their round
// ends from sprites of a zero-length round-capped line: the union of the
// two is the round-capped line. Lines of one pen are stroked in batches; as
// they share one colour, their order does not show.
#pragma once

#include <QImage>
#include <QLine>
#include <QPainter>
#include <unordered_map>
#include <vector>

#include "scene/preview.h"

namespace zelto {

// Rendered discs and line ends, kept between repaints.
class SpriteCache {
 public:
  // An outlined disc in the box (0, 0)-(size, size), the right and bottom
  // edges excluded; drawn at (x - 1, y - 1) it covers the box at (x, y).
  const QImage& Disc(int size, Rgb fill);
  // The same disc filled with the shading instead of one colour.
  const QImage& ShadedDisc(int size, const DiscShading& shading);
  // The round end of a line of the given width at (width + 2, width + 2),
  // drawn at the end point minus that offset.
  const QImage& LineEnd(int width, Rgb colour);
  static int LineEndOffset(int width) { return width + 2; }

  // Larger discs and wider lines are drawn directly: they are few, and
  // their sprites would be large.
  static constexpr int kLargest = 96;

 private:
  const QImage* Find(uint64_t key);
  const QImage& Keep(uint64_t key, QImage image);

  struct ShadedKey {
    int Size;
    DiscShading Shading;
    friend bool operator==(const ShadedKey&, const ShadedKey&) = default;
  };
  struct ShadedKeyHash {
    size_t operator()(const ShadedKey& key) const;
  };

  std::unordered_map<uint64_t, QImage> sprites_;
  std::unordered_map<ShadedKey, QImage, ShadedKeyHash> shaded_;
};

class PainterCanvas : public Canvas {
 public:
  PainterCanvas(QPainter& painter, SpriteCache& sprites);
  ~PainterCanvas() override;

  void SetSolidPen(int32_t width, Rgb colour) override;
  void SetBlackPen() override;
  void SetSolidBrush(Rgb colour) override;
  void Line(ScreenPoint from, ScreenPoint to) override;
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void ShadedDisc(int32_t left, int32_t top, int32_t right, int32_t bottom,
                  const DiscShading& shading) override;

  // Draws the lines and line ends still waiting in the batch.
  void Flush();

 private:
  QPainter& painter_;
  SpriteCache& sprites_;
  QPen pen_;
  int32_t penWidth_ = 0;
  Rgb penColour_{};
  bool penSelected_ = false;
  Rgb brush_{255, 255, 255};
  bool roundEnds_ = false;  // the pen's line ends come from sprites
  std::vector<QLine> lines_;
  std::vector<QPoint> ends_;
};

}  // namespace zelto
