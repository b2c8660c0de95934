// Loads the built library by path and binds all thirteen exports by name, the
// way the program does at start, then drives one export through them.
#include <dlfcn.h>

#include "trivex_test_support.h"

namespace trivex_test {
namespace {

const char* const kExports[] = {
    "OPEN3DSFILE",       "WRITE3DSHEADER", "WRITE3DSMATERIAL", "WRITE3DSMESH", "WRITE3DSOMNILIGHT",
    "WRITE3DSSPOTLIGHT", "WRITE3DSCOLOR",  "WRITE3DSBITMAP",   "CLOSE3DSFILE", "READMESHSIZE",
    "LOADBYTE",          "LOADMATERIAL",   "GETVERSIONNUMBER"};

class LoadByNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(TRIVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (library_ != nullptr) {
      EXPECT_EQ(dlclose(library_), 0);
    }
  }
  template <typename F>
  F bind(const char* name) {
    return reinterpret_cast<F>(dlsym(library_, name));
  }
  void* library_ = nullptr;
};

TEST_F(LoadByNameTest, EveryExportIsFoundByItsName) {
  for (const char* name : kExports) EXPECT_NE(dlsym(library_, name), nullptr) << name;
  const auto version = bind<GETVERSIONNUMBER_t>("GETVERSIONNUMBER");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version() >> 16, 1u);
  EXPECT_EQ(version() & 0xFFFFu, 2u);
}

TEST_F(LoadByNameTest, BoundExportsWriteACompleteFile) {
  const auto open = bind<OPEN3DSFILE_t>("OPEN3DSFILE");
  const auto header = bind<WRITE3DSHEADER_t>("WRITE3DSHEADER");
  const auto material = bind<WRITE3DSMATERIAL_t>("WRITE3DSMATERIAL");
  const auto spot = bind<WRITE3DSSPOTLIGHT_t>("WRITE3DSSPOTLIGHT");
  const auto close = bind<CLOSE3DSFILE_t>("CLOSE3DSFILE");
  const auto size = bind<READMESHSIZE_t>("READMESHSIZE");
  const auto load = bind<LOADMATERIAL_t>("LOADMATERIAL");
  ASSERT_TRUE(open && header && material && spot && close && size && load);

  ScratchDir dir;
  const auto source = dir / "materials.3ds";
  writeFile(source, sourceFile({filledChunk(0xAFFF, 40, 3)}).data);
  int32_t count = 0;
  const MaterialTable* table = load(source.c_str(), &count);
  ASSERT_EQ(count, 1);

  const float position[3] = {500, 500, 500};
  const float target[3] = {0, 0, 0};
  const auto path = dir / "spot.3ds";
  ASSERT_EQ(open(nullptr), 0);
  EXPECT_EQ(material("Red Plstc", 0x00400000, 0x00FF0000, 0x00FFFFFF, 50), 1);
  spot("Spot01", position, target, 0x00C0C0C0, 5, 30, 1);
  EXPECT_EQ(size(), 111u);
  ASSERT_EQ(open(path.c_str()), 0);
  EXPECT_EQ(header(table, count), 1);
  EXPECT_EQ(material("Red Plstc", 0x00400000, 0x00FF0000, 0x00FFFFFF, 50), 1);
  spot("Spot01", position, target, 0x00C0C0C0, 5, 30, 1);
  EXPECT_EQ(close(), 1);
  const ByteVector file = readFile(path);
  // Header, the copied chunk, the definition, then the spotlight.
  ASSERT_GT(file.size(), 32u + 40u + 6u);
  EXPECT_EQ(u16At(file, 32 + 40), 0xAFFF);
  const uint32_t definition = u32At(file, 32 + 40 + 2);
  EXPECT_EQ(file.size(), 32u + 40u + definition + 111u);
  EXPECT_EQ(u32At(file, 2), file.size());
}

}  // namespace
}  // namespace trivex_test
