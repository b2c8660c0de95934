// The converter's preview image: the software canvas draws what the window's
// preview draws, and the PNG writer's files read back with libpng.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/png.h"
#include "cli/raster_canvas.h"
#include "cli_test_support.h"
#include "png_reader.h"

namespace zelto {
namespace {

using namespace cli_testing;
using cli::RasterCanvas;

TEST(PngTest, WrittenImagesReadBackPixelForPixel) {
  TempDir dir;
  // The smallest image, one wider than tall, and one large enough for several
  // IDAT chunks.
  for (const auto& [width, height] :
       std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {300, 200}, {700, 600}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7 + i / 1000) & 0xFF);
    const std::string path = dir / "image.png";
    ASSERT_TRUE(cli::WritePng(path, width, height, rgb).Ok());
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.Ok) << png.Error;
    EXPECT_EQ(png.Width, width);
    EXPECT_EQ(png.Height, height);
    EXPECT_EQ(png.Rgb, rgb);
  }
}

// A preview is mostly background: compressed, its file is far smaller than
// its pixels (stored blocks would make it larger).
TEST(PngTest, APreviewIsCompressed) {
  TempDir dir;
  struct Case {
    const char* Size;
    const char* Name;  // the extension in any letter case
  } cases[] = {{"800x800", "preview.png"}, {"64x48", "Preview.PNG"}, {"100x100", "p.Png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult run = Convert({kExamples + "/ethanol.mol2", "-o", dir / "scene.3ds",
                                   "--preview", dir / c.Name, "--size", c.Size});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const DecodedPng png = ReadPng(dir / c.Name);
    ASSERT_TRUE(png.Ok) << png.Error;
    EXPECT_LT(std::filesystem::file_size(dir / c.Name), png.Rgb.size() / 4);
  }
}

TEST(PngTest, AnImageOfTheWrongSizeIsRefused) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(cli::EncodePng(4, 4, std::vector<uint8_t>(47), &error).empty());
  EXPECT_NE(error, "");
  const ExportResult written = cli::WritePng(dir / "p.png", 0, 0, {});
  EXPECT_EQ(written.Status, ExportStatus::WriteFailed);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(PngTest, ACorruptedByteIsCaughtByTheReader) {
  TempDir dir;
  std::vector<uint8_t> rgb(30 * 20 * 3, 0x80);
  std::vector<uint8_t> bytes = cli::EncodePng(30, 20, rgb);
  bytes[bytes.size() / 2] ^= 0x01;  // inside the image data: its chunk CRC no longer holds
  WriteFile(dir / "bad.png", std::string(bytes.begin(), bytes.end()));
  EXPECT_FALSE(ReadPng(dir / "bad.png").Ok);
}

constexpr Rgb kRed{240, 0, 0};
constexpr Rgb kBlack{0, 0, 0};

TEST(RasterCanvasTest, DiscsAreFilledWithTheBrushAndOutlinedInBlack) {
  RasterCanvas canvas(40, 40, Rgb{9, 9, 9});
  canvas.SetSolidBrush(kRed);
  canvas.SetBlackPen();
  canvas.Ellipse(10, 10, 30, 30);  // centre (20, 20), radius 10
  EXPECT_EQ(canvas.Pixel(19, 19), kRed);
  EXPECT_EQ(canvas.Pixel(11, 19), kRed);
  EXPECT_EQ(canvas.Pixel(10, 19), kBlack);  // the left edge
  EXPECT_EQ(canvas.Pixel(29, 20), kBlack);  // the right edge, inside the box
  EXPECT_EQ(canvas.Pixel(30, 20), (Rgb{9, 9, 9}));
  EXPECT_EQ(canvas.Pixel(19, 10), kBlack);
  EXPECT_EQ(canvas.Pixel(11, 11), (Rgb{9, 9, 9}));  // a corner of the box, outside the disc
  // A disc of no size draws nothing.
  RasterCanvas empty(5, 5);
  empty.SetSolidBrush(kRed);
  empty.Ellipse(2, 2, 2, 2);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(empty.Pixel(x, y), kBlack);
}

TEST(RasterCanvasTest, WidePensDrawBandsWithRoundEnds) {
  const Rgb grey{192, 192, 192};
  RasterCanvas canvas(60, 60);
  canvas.SetSolidPen(6, grey);
  canvas.Line({10, 30}, {50, 30});  // a band from x 10 to 50: rows 27 to 32, as the window's pen
  EXPECT_EQ(canvas.Pixel(30, 30), grey);
  EXPECT_EQ(canvas.Pixel(30, 27), grey);
  EXPECT_EQ(canvas.Pixel(30, 32), grey);
  EXPECT_EQ(canvas.Pixel(30, 33), kBlack);
  EXPECT_EQ(canvas.Pixel(30, 26), kBlack);
  EXPECT_EQ(canvas.Pixel(8, 30), grey);    // the round end reaches past the end point
  EXPECT_EQ(canvas.Pixel(8, 27), kBlack);  // but not into the corners
  EXPECT_EQ(canvas.Pixel(5, 30), kBlack);
  // Only the pixels near the segment: nothing else in its rows or columns.
  EXPECT_EQ(canvas.Pixel(0, 30), kBlack);
  EXPECT_EQ(canvas.Pixel(59, 30), kBlack);

  // A diagonal band covers its centre line and keeps its width across it.
  RasterCanvas diagonal(60, 60);
  diagonal.SetSolidPen(4, grey);
  diagonal.Line({10, 10}, {50, 50});
  for (int i = 10; i <= 50; ++i) EXPECT_EQ(diagonal.Pixel(i, i), grey) << i;
  EXPECT_EQ(diagonal.Pixel(30, 27), kBlack);
  EXPECT_EQ(diagonal.Pixel(50, 10), kBlack);
}

// A pen of width w fills exactly w rows across a line along a row and w
// columns across a line along a column, w / 2 of them above (left of) the
// line, as the window's pen does; even widths used to fill one more.
TEST(RasterCanvasTest, APenFillsAsManyRowsAsItIsWide) {
  const Rgb grey{192, 192, 192};
  for (int32_t width = 1; width <= 9; ++width) {
    RasterCanvas canvas(80, 80);
    canvas.SetSolidPen(width, grey);
    canvas.Line({10, 20}, {70, 20});  // along row 20
    canvas.Line({40, 35}, {40, 75});  // along column 40
    std::vector<int> rows, columns;
    for (int y = 0; y < 30; ++y)
      if (canvas.Pixel(40, y) == grey) rows.push_back(y);
    for (int x = 0; x < 80; ++x)
      if (canvas.Pixel(x, 55) == grey) columns.push_back(x);
    ASSERT_EQ(rows.size(), size_t(width)) << "width " << width;
    ASSERT_EQ(columns.size(), size_t(width)) << "width " << width;
    EXPECT_EQ(rows.front(), 20 - width / 2) << "width " << width;
    EXPECT_EQ(columns.front(), 40 - width / 2) << "width " << width;
    EXPECT_EQ(rows.back() - rows.front(), width - 1) << "width " << width << ": rows in one band";
    EXPECT_EQ(columns.back() - columns.front(), width - 1) << "width " << width;
  }
}

TEST(RasterCanvasTest, ThinLinesAreOnePixelAndConnected) {
  const Rgb white{255, 255, 255};
  for (int32_t width : {0, 1}) {
    RasterCanvas canvas(50, 50);
    canvas.SetSolidPen(width, white);
    canvas.Line({5, 20}, {45, 20});
    EXPECT_EQ(canvas.Pixel(25, 20), white);
    EXPECT_EQ(canvas.Pixel(25, 19), kBlack);
    EXPECT_EQ(canvas.Pixel(25, 21), kBlack);
    canvas.Line({3, 3}, {13, 43});  // steep: every row between the ends has a pixel
    for (int y = 3; y <= 43; ++y) {
      bool found = false;
      for (int x = 0; x < 50; ++x) found |= canvas.Pixel(x, y) == white;
      EXPECT_TRUE(found) << y;
    }
  }
}

TEST(RasterCanvasTest, ShapesFarOutsideTheImageAreClipped) {
  RasterCanvas canvas(20, 20);
  canvas.SetSolidPen(30000, Rgb{1, 2, 3});
  canvas.Line({-2000000000, -2000000000}, {2000000000, 2000000000});
  EXPECT_EQ(canvas.Pixel(10, 10), (Rgb{1, 2, 3}));
  canvas.SetSolidBrush(Rgb{4, 5, 6});
  canvas.SetBlackPen();
  canvas.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_EQ(canvas.Pixel(10, 10), (Rgb{4, 5, 6}));
}

bool Contains(const DecodedPng& png, std::array<uint8_t, 3> colour) {
  for (uint32_t y = 0; y < png.Height; ++y)
    for (uint32_t x = 0; x < png.Width; ++x)
      if (png.At(x, y) == colour) return true;
  return false;
}

TEST(PreviewTest, ThePreviewShowsTheWrittenSceneAtTheAskedSize) {
  TempDir dir;
  const std::string ethanol = kExamples + "/ethanol.mol2";
  struct Case {
    std::vector<std::string> Options;
    uint32_t Width, Height;
    bool Discs, Lines;
  };
  const std::vector<Case> cases = {
      {{}, 400, 400, true, true},
      {{"--size", "320x240"}, 320, 240, true, true},
      {{"--mode", "sticks"}, 400, 400, false, true},
      {{"--mode", "spacefill", "--size", "64X48"}, 64, 48, true, false},
      {{"--hide-hydrogens", "--mode", "sticks"}, 400, 400, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    std::vector<std::string> args{ethanol, "-o", dir / "scene.3ds", "--preview",
                                  dir / "preview.png"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const RunResult run = Convert(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const DecodedPng png = ReadPng(dir / "preview.png");
    ASSERT_TRUE(png.Ok) << png.Error;
    EXPECT_EQ(png.Width, c.Width);
    EXPECT_EQ(png.Height, c.Height);
    EXPECT_EQ(png.At(0, 0), (std::array<uint8_t, 3>{0, 0, 0}));  // the black background
    EXPECT_EQ(Contains(png, {240, 0, 0}), c.Discs);              // the oxygen
    EXPECT_EQ(Contains(png, {255, 255, 255}), c.Discs);          // the hydrogens
    EXPECT_EQ(Contains(png, {192, 192, 192}), c.Lines);          // the bonds
  }
}

TEST(PreviewTest, TheTurnTurnsThePreview) {
  TempDir dir;
  const std::string helix = kExamples + "/alanine-helix.pdb";
  ASSERT_EQ(Convert({helix, "-o", dir / "a.3ds", "--preview", dir / "a.png"}).Status, 0);
  ASSERT_EQ(
      Convert({helix, "-o", dir / "b.3ds", "--preview", dir / "b.png", "--turn", "0,5"}).Status, 0);
  const DecodedPng a = ReadPng(dir / "a.png"), b = ReadPng(dir / "b.png");
  ASSERT_TRUE(a.Ok && b.Ok);
  EXPECT_NE(a.Rgb, b.Rgb);
}

}  // namespace
}  // namespace zelto
