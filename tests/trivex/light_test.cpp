// Lights and backgrounds: byte-exact spot and omni lights, colour
// conversion, and the one-background-per-file rule in both passes.
#include "trivex_test_support.h"

namespace trivex_test {
namespace {

Bytes point(const float* p) {
  return Bytes().real(p[0]).real(p[1]).real(p[2]);
}

Bytes colourReals(uint16_t id, float r, float g, float b) {
  return chunk(id, {Bytes().real(r).real(g).real(b)});
}

Bytes realChunk(uint16_t id, float v) {
  return chunk(id, {Bytes().real(v)});
}

struct SpotCase {
  const char* label;
  uint16_t shadowed;
  size_t spotChunk, lightChunk, object;
};

void PrintTo(const SpotCase& c, std::ostream* os) {
  *os << c.label;
}

class SpotlightTest : public TrivexTest, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(SpotlightTest, WritesTheDocumentedChunks) {
  const SpotCase& c = GetParam();
  const float position[3] = {1000.5f, -250.0f, 3.25f};
  const float target[3] = {0.0f, 10.0f, -20.0f};
  const auto call = [&] {
    EXPECT_EQ(WRITE3DSSPOTLIGHT("Spot01", position, target, 0x00C0C0C0, 5, 30, c.shadowed), 1);
  };
  const float grey = 0.7529412f;  // 192 / 255
  Bytes spotBody = point(target);
  spotBody.real(5.0f).real(30.0f).append(realChunk(0x4656, 0.0f));
  if (c.shadowed) spotBody.append(chunk(0x4630));
  spotBody.append(realChunk(0x4658, 1.0f));
  const Bytes spot = chunk(0x4610, {spotBody});
  const Bytes light = chunk(0x4600, {point(position), colourReals(0x0010, grey, grey, grey),
                                     realChunk(0x465B, 1.0f), spot});
  const Bytes object = chunk(0x4000, {Bytes().text("Spot01"), light});
  EXPECT_EQ(spot.size(), c.spotChunk);
  EXPECT_EQ(light.size(), c.lightChunk);
  EXPECT_EQ(object.size(), c.object);

  EXPECT_EQ(countedSize(call), c.object);
  EXPECT_EQ(objectBytes(call), object.data);
}

INSTANTIATE_TEST_SUITE_P(Spot01, SpotlightTest,
                         ::testing::Values(SpotCase{"shadowed", 1, 52, 98, 111},
                                           SpotCase{"unshadowed", 0, 46, 92, 105}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SpotlightTest, ColourComponentsAreTheNearestRealsToAFractionOf255) {
  struct Colour {
    uint32_t value;
    float r, g, b;
  };
  const float origin[3] = {0, 0, 0};
  for (const Colour& c :
       {Colour{0x00FF0000, 1.0f, 0.0f, 0.0f}, Colour{0xFF00FF00, 0.0f, 1.0f, 0.0f},
        Colour{0x000000C0, 0.0f, 0.0f, 0.7529412f},
        Colour{0x00010203, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f}}) {
    SCOPED_TRACE(c.value);
    const auto call = [&] { EXPECT_EQ(WRITE3DSOMNILIGHT("Omni01", origin, c.value), 1); };
    const Bytes object = chunk(
        0x4000,
        {Bytes().text("Omni01"), chunk(0x4600, {point(origin), colourReals(0x0010, c.r, c.g, c.b),
                                                realChunk(0x465B, 1.0f)})});
    EXPECT_EQ(object.size(), 59u);
    EXPECT_EQ(countedSize(call), 59u);
    EXPECT_EQ(objectBytes(call), object.data);
  }
}

TEST_F(SpotlightTest, LightsWithoutRequiredPointsAreRefusedAndNotCounted) {
  const float p[3] = {1, 2, 3};
  OPEN3DSFILE(nullptr);
  EXPECT_EQ(WRITE3DSOMNILIGHT(nullptr, p, 0), 0);
  EXPECT_EQ(WRITE3DSOMNILIGHT("Omni01", nullptr, 0), 0);
  EXPECT_EQ(WRITE3DSSPOTLIGHT(nullptr, p, p, 0, 5, 30, 1), 0);
  EXPECT_EQ(WRITE3DSSPOTLIGHT("Spot01", nullptr, p, 0, 5, 30, 1), 0);
  EXPECT_EQ(WRITE3DSSPOTLIGHT("Spot01", p, nullptr, 0, 5, 30, 1), 0);
  EXPECT_EQ(READMESHSIZE(), 0u);
}

const Bytes kSolidRed = [] {
  Bytes b = chunk(0x1200, {colourReals(0x0010, 1, 0, 0), colourReals(0x0013, 1, 0, 0)});
  return b.append(chunk(0x1201));
}();

Bytes bitmapBackground(const std::string& name) {
  return chunk(0x1100, {Bytes().text(name)}).append(chunk(0x1101));
}

struct BackgroundCase {
  const char* label;
  std::function<void()> calls;
  Bytes expected;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) {
  *os << c.label;
}

class BackgroundTest : public TrivexTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundTest, FileCarriesOnlyTheFirstAcceptedBackground) {
  const BackgroundCase& c = GetParam();
  EXPECT_EQ(countedSize(c.calls), c.expected.size());
  EXPECT_EQ(objectBytes(c.calls), c.expected.data);
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, BackgroundTest,
    ::testing::Values(
        BackgroundCase{"solid", [] { EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1); }, kSolidRed},
        BackgroundCase{"solid_then_bitmap",
                       [] {
                         EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1);
                         EXPECT_EQ(WRITE3DSBITMAP("sky.gif"), 1);
                       },
                       kSolidRed},
        BackgroundCase{"bitmap_then_solid",
                       [] {
                         EXPECT_EQ(WRITE3DSBITMAP("sky.gif"), 1);
                         EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1);
                       },
                       bitmapBackground("sky.gif")},
        BackgroundCase{"null_bitmap_then_solid",
                       [] {
                         EXPECT_EQ(WRITE3DSBITMAP(nullptr), 0);
                         EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1);
                       },
                       kSolidRed},
        BackgroundCase{"null_bitmap_after_solid",
                       [] {
                         EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1);
                         EXPECT_EQ(WRITE3DSBITMAP(nullptr), 1);
                       },
                       kSolidRed},
        BackgroundCase{"long_bitmap_name",
                       [] { EXPECT_EQ(WRITE3DSBITMAP(std::string(90, 'b').c_str()), 1); },
                       bitmapBackground(std::string(80, 'b'))}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace trivex_test
