// The two-pass scheme: results of OPEN3DSFILE and CLOSE3DSFILE, the size
// counter, write failures, and scenes too large for the format's lengths.
#include <tuple>

#include "trivex_test_support.h"

namespace trivex_test {
namespace {

const float kOrigin[3] = {0, 0, 0};

// 59 bytes per call.
void omni() {
  EXPECT_EQ(WRITE3DSOMNILIGHT("Omni01", kOrigin, 0x00FFFFFF), 1);
}

class OpenCloseTest : public TrivexTest {};

TEST_F(OpenCloseTest, NothingCountedMeansNoFile) {
  const auto path = dir_ / "none.3ds";
  struct Case {
    const char* label;
    std::function<void()> before;
  };
  for (const Case& c :
       {Case{"idle", [] {}}, Case{"after_close", [&] { EXPECT_EQ(exportScene(omni).size(), 91u); }},
        Case{"only_refused_calls", [] {
               OPEN3DSFILE(nullptr);
               EXPECT_EQ(WRITE3DSOMNILIGHT(nullptr, kOrigin, 0), 0);
               EXPECT_EQ(WRITE3DSBITMAP(nullptr), 0);
             }}}) {
    SCOPED_TRACE(c.label);
    c.before();
    EXPECT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_NOTHING_COUNTED);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(OpenCloseTest, UncreatablePathsKeepTheCountForAnotherTry) {
  const std::string dir = dir_.path().string() + "/";
  const std::string longest = dir + std::string(TRIVEX_MAX_PATH - dir.size(), 'p');
  ASSERT_EQ(longest.size(), 239u);
  for (const std::string& path :
       {dir_.path().string(), dir + "missing/scene.3ds", std::string(), longest + "p"}) {
    SCOPED_TRACE(path);
    OPEN3DSFILE(nullptr);
    omni();
    EXPECT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_CANNOT_CREATE);
    EXPECT_EQ(READMESHSIZE(), 59u);
    // A path too long to keep is refused rather than cut to another name.
    EXPECT_FALSE(std::filesystem::exists(longest));
    ASSERT_EQ(OPEN3DSFILE(longest.c_str()), TRIVEX_OPEN_OK);
    EXPECT_EQ(WRITE3DSHEADER(nullptr, 0), 1);
    omni();
    EXPECT_EQ(CLOSE3DSFILE(), 1);
    EXPECT_EQ(readFile(longest).size(), 91u);
    std::filesystem::remove(longest);
  }
}

TEST_F(OpenCloseTest, SecondOpenLeavesTheOpenFileAndItsBackgroundAlone) {
  const auto first = dir_ / "first.3ds";
  const auto second = dir_ / "second.3ds";
  OPEN3DSFILE(nullptr);
  EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1);
  ASSERT_EQ(OPEN3DSFILE(first.c_str()), TRIVEX_OPEN_OK);
  WRITE3DSHEADER(nullptr, 0);
  EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1);
  EXPECT_EQ(OPEN3DSFILE(second.c_str()), TRIVEX_OPEN_ALREADY_OPEN);
  EXPECT_FALSE(std::filesystem::exists(second));
  // The refused open must not re-arm the background: still one per file.
  EXPECT_EQ(WRITE3DSCOLOR(0x00FF0000), 1);
  EXPECT_EQ(CLOSE3DSFILE(), 1);
  const ByteVector file = readFile(first);
  EXPECT_EQ(file.size(), 32u + 48u);
  EXPECT_EQ(u32At(file, 2), file.size());
}

TEST_F(OpenCloseTest, CounterHoldsTheSizingTotalUntilClose) {
  OPEN3DSFILE(nullptr);
  omni();
  omni();
  EXPECT_EQ(READMESHSIZE(), 118u);
  EXPECT_EQ(CLOSE3DSFILE(), 1);  // nothing open: nothing changes
  EXPECT_EQ(READMESHSIZE(), 118u);
  const auto path = dir_ / "two.3ds";
  ASSERT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_OK);
  WRITE3DSHEADER(nullptr, 0);
  omni();
  omni();
  EXPECT_EQ(READMESHSIZE(), 118u);  // the writing pass does not count
  EXPECT_EQ(CLOSE3DSFILE(), 1);
  EXPECT_EQ(READMESHSIZE(), 0u);
  EXPECT_EQ(readFile(path).size(), 150u);
}

TEST_F(OpenCloseTest, NewSizingPassFinishesAFileLeftOpen) {
  const auto path = dir_ / "left.3ds";
  OPEN3DSFILE(nullptr);
  omni();
  ASSERT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_OK);
  WRITE3DSHEADER(nullptr, 0);
  omni();
  EXPECT_EQ(OPEN3DSFILE(nullptr), TRIVEX_OPEN_OK);
  EXPECT_EQ(readFile(path).size(), 91u);
  EXPECT_EQ(READMESHSIZE(), 0u);
  EXPECT_EQ(OPEN3DSFILE((dir_ / "other.3ds").c_str()), TRIVEX_OPEN_NOTHING_COUNTED);
}

TEST_F(OpenCloseTest, VersionIsOnePointTwo) {
  EXPECT_EQ(GETVERSIONNUMBER(), 0x00010002u);
}

TEST_F(OpenCloseTest, FailedWritesAreReportedByClose) {
  // /dev/full accepts the open and fails every write, as a full disk does.
  const MeshBlocks m = cube();
  struct Case {
    const char* label;
    int meshes;  // enough to pass the output buffer, or not
  };
  for (const Case& c : {Case{"fails_at_close", 1}, Case{"fails_while_writing", 5000}}) {
    SCOPED_TRACE(c.label);
    const auto scene = [&] {
      for (int i = 0; i < c.meshes; ++i) {
        EXPECT_EQ(WRITE3DSMESH("Cube01", m.faces.data(), m.vertices.data(), 1, "Copper", 0), 1);
      }
    };
    OPEN3DSFILE(nullptr);
    scene();
    ASSERT_EQ(OPEN3DSFILE("/dev/full"), TRIVEX_OPEN_OK);
    EXPECT_EQ(WRITE3DSHEADER(nullptr, 0), 1);
    scene();
    EXPECT_EQ(CLOSE3DSFILE(), 0);
    // The failure belongs to that file only.
    EXPECT_EQ(exportScene(scene).size(), 32u + 320u * c.meshes);
  }
}

// Brings the counter of a sizing pass to exactly `target` bytes with large
// vertex-only meshes and a final omni light whose name fixes the rest.
class FormatLimitTest : public TrivexTest {
 protected:
  static constexpr uint64_t kLargestLength = 0xFFFFFFFFu;

  // `definitions` come first in the pass and are not part of `target`.
  void countUpTo(
      uint64_t target, const std::function<void()>& definitions = [] {}) {
    ByteVector points = vertexBlock(std::vector<std::array<float, 3>>(65535, {1, 2, 3}));
    const ByteVector noFaces = simpleFaceBlock({});
    // A nameless mesh of v vertices and no faces is 21 + 12 v bytes.
    const auto mesh = [&](uint16_t v) {
      points[0] = static_cast<uint8_t>(v);
      points[1] = static_cast<uint8_t>(v >> 8);
      EXPECT_EQ(WRITE3DSMESH("", noFaces.data(), points.data(), 1, nullptr, 0), 1);
      return 21 + 12 * uint64_t{v};
    };
    OPEN3DSFILE(nullptr);
    definitions();
    uint64_t counted = 0;
    while (target - counted > 21 + 12 * 65535 + 200) counted += mesh(65535);
    const uint64_t rest = target - counted;
    ASSERT_GE(rest, 53u + 33u);
    counted += mesh(static_cast<uint16_t>((rest - 53 - 21) / 12));
    // An omni light is 52 + n bytes for a name of n - 1 characters.
    const std::string name(target - counted - 53, 'o');
    EXPECT_EQ(WRITE3DSOMNILIGHT(name.c_str(), kOrigin, 0), 1);
    counted += 53 + name.size();
    ASSERT_EQ(counted, target);
  }

  const MaterialTable* loadTableOf180Bytes(int32_t& count) {
    const auto source = dir_ / "materials.3ds";
    writeFile(source, sourceFile({filledChunk(0xAFFF, 120, 1), filledChunk(0x7001, 60, 2)}).data);
    return LOADMATERIAL(source.c_str(), &count);
  }
};

TEST_F(FormatLimitTest, ScenesWhoseFileWouldPass4GiBAreRefusedUncreated) {
  struct Case {
    const char* label;
    bool withTable;
    uint64_t counted;
    uint16_t result;
  };
  for (const Case& c : {
           Case{"largest_file", false, kLargestLength - 32, TRIVEX_OPEN_OK},
           Case{"one_byte_more", false, kLargestLength - 31, TRIVEX_OPEN_TOO_LARGE},
           Case{"largest_file_with_materials", true, kLargestLength - 32 - 180, TRIVEX_OPEN_OK},
           Case{"materials_push_it_over", true, kLargestLength - 31 - 180, TRIVEX_OPEN_TOO_LARGE},
       }) {
    SCOPED_TRACE(c.label);
    resetLibrary();
    int32_t count = 0;
    if (c.withTable) {
      ASSERT_NE(loadTableOf180Bytes(count), nullptr);
    }
    countUpTo(c.counted);
    EXPECT_EQ(READMESHSIZE(), c.counted);
    const auto path = dir_ / "huge.3ds";
    EXPECT_EQ(OPEN3DSFILE(path.c_str()), c.result);
    EXPECT_EQ(std::filesystem::exists(path), c.result == TRIVEX_OPEN_OK);
    EXPECT_EQ(CLOSE3DSFILE(), 1);
    std::filesystem::remove(path);
  }
}

TEST_F(FormatLimitTest, MaterialDefinitionsCountTowardsTheLimit) {
  const auto define = [] { EXPECT_EQ(WRITE3DSMATERIAL("Red", 1, 2, 3, 4), 1); };
  // A definition's size, from a small export with and without it.
  const size_t plain = exportScene(omni).size();
  const size_t defined = exportScene([&] {
                           define();
                           omni();
                         }).size();
  ASSERT_GT(defined, plain);
  const uint64_t definition = defined - plain;
  for (const auto& [label, counted, result] : {
           std::tuple{"largest_file", kLargestLength - 32 - definition, TRIVEX_OPEN_OK},
           std::tuple{"one_byte_more", kLargestLength - 31 - definition, TRIVEX_OPEN_TOO_LARGE},
       }) {
    SCOPED_TRACE(label);
    resetLibrary();
    countUpTo(counted, define);
    const auto path = dir_ / "huge.3ds";
    EXPECT_EQ(OPEN3DSFILE(path.c_str()), result);
    EXPECT_EQ(std::filesystem::exists(path), result == TRIVEX_OPEN_OK);
    EXPECT_EQ(CLOSE3DSFILE(), 1);
    std::filesystem::remove(path);
  }
}

TEST_F(FormatLimitTest, CounterSaturatesInsteadOfWrapping) {
  // Wrapping would leave a small total and a file whose lengths lie.
  countUpTo(kLargestLength - 10);
  omni();
  EXPECT_EQ(READMESHSIZE(), 0xFFFFFFFFu);
  for (int i = 0; i < 100000; ++i) omni();
  EXPECT_EQ(READMESHSIZE(), 0xFFFFFFFFu);
  const auto path = dir_ / "huge.3ds";
  EXPECT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_TOO_LARGE);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FormatLimitTest, TableLoadedAfterOpeningCannotOverflowTheHeader) {
  countUpTo(kLargestLength - 32);
  const auto path = dir_ / "huge.3ds";
  ASSERT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_OK);
  int32_t count = 0;
  const MaterialTable* table = loadTableOf180Bytes(count);
  EXPECT_EQ(WRITE3DSHEADER(table, count), 0);
  omni();
  EXPECT_EQ(CLOSE3DSFILE(), 0);
  EXPECT_EQ(readFile(path).size(), 0u);
}

}  // namespace
}  // namespace trivex_test
