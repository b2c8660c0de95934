// The sprite-based canvas must paint what plain QPainter calls paint: outlined
// discs pixel for pixel, round-capped wide lines, in drawing order.
#include "desktop/painter_canvas.h"

#include <QImage>
#include <QPainter>
#include <random>

#include "desktop_test_support.h"

namespace zelto {
namespace {

using namespace desktop_testing;

// The preview's operations as direct QPainter calls, the way a GDI device
// context does them: a round-capped solid pen, a black outline, one filled
// ellipse per disc.
class DirectCanvas : public Canvas {
 public:
  explicit DirectCanvas(QPainter& painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
  }
  void SetSolidPen(int32_t width, Rgb colour) override {
    QPen pen(QColor(colour.R, colour.G, colour.B));
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter_.setPen(pen);
  }
  void SetBlackPen() override { painter_.setPen(QPen(Qt::black, 0)); }
  void SetSolidBrush(Rgb colour) override {
    painter_.setBrush(QColor(colour.R, colour.G, colour.B));
  }
  void Line(ScreenPoint from, ScreenPoint to) override {
    painter_.drawLine(from.X, from.Y, to.X, to.Y);
  }
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    painter_.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  }

 private:
  QPainter& painter_;
};

// A drawing like a preview's: lines of one width, then overlapping discs of a
// few sizes and colours.
void DrawScene(Canvas& canvas, int lineWidth, int discSize, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> at(-20, 220);
  const Rgb grey{192, 192, 192};
  for (int i = 0; i < 60; ++i) {
    canvas.SetSolidPen(lineWidth, grey);
    canvas.Line({at(rng), at(rng)}, {at(rng), at(rng)});
  }
  for (int i = 0; i < 60; ++i) {
    canvas.SetSolidBrush(SceneMaterials[size_t(i % kAtomMaterialCount)].Diffuse);
    canvas.SetBlackPen();
    const int x = at(rng), y = at(rng), size = discSize + i % 3 * 2;
    canvas.Ellipse(x, y, x + size, y + size);
  }
}

QImage Paint(int lineWidth, int discSize, uint32_t seed, bool sprites, SpriteCache& cache) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  if (sprites) {
    PainterCanvas canvas(painter, cache);
    DrawScene(canvas, lineWidth, discSize, seed);
  } else {
    DirectCanvas canvas(painter);
    DrawScene(canvas, lineWidth, discSize, seed);
  }
  painter.end();
  return image;
}

// Pixels that differ between the two drawings.
int DifferentPixels(const QImage& a, const QImage& b) {
  int different = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) different += a.pixel(x, y) != b.pixel(x, y);
  return different;
}

int LitPixels(const QImage& image) {
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) lit += image.pixel(x, y) != qRgb(0, 0, 0);
  return lit;
}

struct PaintCase {
  int LineWidth, DiscSize;
};

void PrintTo(const PaintCase& c, std::ostream* out) {
  *out << "line width " << c.LineWidth << ", disc " << c.DiscSize;
}

class PainterCanvasTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(PainterCanvasTest, PaintsWhatDirectQPainterCallsPaint) {
  Qt();
  const PaintCase c = GetParam();
  SpriteCache cache;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const QImage direct = Paint(c.LineWidth, c.DiscSize, seed, false, cache);
    const QImage sprites = Paint(c.LineWidth, c.DiscSize, seed, true, cache);
    const int different = DifferentPixels(direct, sprites);
    if (c.LineWidth <= 1) {
      EXPECT_EQ(different, 0) << "seed " << seed << ": discs and thin lines are exact";
    } else {
      // A slanted wide line stroked with flat ends may differ from the
      // round-ended stroke by a stray pixel on its edges, nowhere else.
      EXPECT_LT(different, LitPixels(direct) / 100) << "seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PainterCanvasTest,
                         ::testing::Values(PaintCase{0, 4}, PaintCase{1, 9}, PaintCase{2, 12},
                                           PaintCase{3, 20}, PaintCase{4, 31}, PaintCase{7, 60},
                                           PaintCase{12, 120}));

TEST(PainterCanvas, RoundEndsOfAxisAlignedLinesAreExact) {
  Qt();
  SpriteCache cache;
  for (const int width : {2, 3, 4, 7, 12}) {
    QImage direct(60, 60, QImage::Format_RGB32), sprites(60, 60, QImage::Format_RGB32);
    direct.fill(Qt::black);
    sprites.fill(Qt::black);
    {
      QPainter painter(&direct);
      DirectCanvas canvas(painter);
      canvas.SetSolidPen(width, kPreviewGrey);
      canvas.Line({10, 12}, {45, 12});
      canvas.Line({30, 20}, {30, 50});
    }
    {
      QPainter painter(&sprites);
      PainterCanvas canvas(painter, cache);
      canvas.SetSolidPen(width, kPreviewGrey);
      canvas.Line({10, 12}, {45, 12});
      canvas.Line({30, 20}, {30, 50});
    }
    EXPECT_EQ(DifferentPixels(direct, sprites), 0) << "width " << width;
  }
}

}  // namespace
}  // namespace zelto
