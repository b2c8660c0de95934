// File header: main and editor data lengths around the counted objects, and
// the captured chunks copied in front of them.
#include "trivex_test_support.h"

namespace trivex_test {
namespace {

const Bytes kMaterial120 = filledChunk(0xAFFF, 120, 1);
const Bytes kLayout60 = filledChunk(0x7001, 60, 2);

void writeCube() {
  const MeshBlocks m = cube();
  EXPECT_EQ(WRITE3DSMESH("Cube01", m.faces.data(), m.vertices.data(), 1, "Copper", 0), 1);
}

// The cube's object chunk as the library writes it (its bytes are checked
// in the mesh tests): a writing pass without a header holds only that.
Bytes cubeObject() {
  ScratchDir dir;
  const auto path = dir / "cube.3ds";
  OPEN3DSFILE(nullptr);
  writeCube();
  EXPECT_EQ(OPEN3DSFILE(path.c_str()), 0);
  writeCube();
  CLOSE3DSFILE();
  Bytes b;
  b.data = readFile(path);
  EXPECT_EQ(b.size(), 320u);
  return b;
}

struct HeaderCase {
  const char* label;
  bool loadTable;
  int32_t count;
  std::vector<Bytes> copied;  // expected, in file order
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.label;
}

class HeaderTest : public TrivexTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, EnclosingLengthsCountObjectsHeaderAndCopiedChunks) {
  const HeaderCase& c = GetParam();
  const MaterialTable* table = nullptr;
  if (c.loadTable) {
    const auto source = dir_ / "materials.3ds";
    writeFile(source, sourceFile({kMaterial120, kLayout60}).data);
    int32_t loaded = 0;
    table = LOADMATERIAL(source.c_str(), &loaded);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(loaded, 2);
  }
  const ByteVector file = exportScene(writeCube, table, c.count);

  size_t copiedBytes = 0;
  Bytes editor = chunk(0x3D3E, {Bytes().u32(3)});
  for (const Bytes& b : c.copied) {
    editor.append(b);
    copiedBytes += b.size();
  }
  editor.append(cubeObject());
  const Bytes expected = chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), chunk(0x3D3D, {editor})});

  const uint32_t s = 320;
  EXPECT_EQ(file.size(), s + copiedBytes + 32);
  EXPECT_EQ(u32At(file, 2), s + copiedBytes + 32);
  EXPECT_EQ(u32At(file, 18), s + copiedBytes + 16);
  EXPECT_EQ(file, expected.data);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HeaderTest,
    ::testing::Values(HeaderCase{"no_table", false, 0, {}},
                      HeaderCase{"no_table_negative_count", false, -2, {}},
                      HeaderCase{"no_table_count_two", false, 2, {}},
                      HeaderCase{"both_entries", true, 2, {kMaterial120, kLayout60}},
                      HeaderCase{"first_entry_only", true, 1, {kMaterial120}},
                      HeaderCase{"count_four_of_two_used", true, 4, {kMaterial120, kLayout60}},
                      HeaderCase{"count_five_copies_nothing", true, 5, {}},
                      HeaderCase{"count_zero", true, 0, {}},
                      HeaderCase{"negative_count", true, -1, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HeaderTest, WorkedExampleOfTheFileHeader) {
  const ByteVector file = exportScene(writeCube);
  EXPECT_EQ(file.size(), 352u);
  EXPECT_EQ(u16At(file, 0), 0x4D4D);
  EXPECT_EQ(u32At(file, 2), 352u);
  EXPECT_EQ(u16At(file, 16), 0x3D3D);
  EXPECT_EQ(u32At(file, 18), 336u);
}

TEST_F(HeaderTest, TableLengthsOf120And60GiveSPlus212AndSPlus196) {
  const auto source = dir_ / "materials.3ds";
  writeFile(source, sourceFile({kMaterial120, kLayout60}).data);
  int32_t count = 0;
  const MaterialTable* table = LOADMATERIAL(source.c_str(), &count);
  const ByteVector file = exportScene(writeCube, table, count);
  EXPECT_EQ(u32At(file, 2), 320u + 212u);
  EXPECT_EQ(u32At(file, 18), 320u + 196u);
  // The copied blocks follow the 10-byte mesh version chunk at offset 22.
  EXPECT_EQ(ByteVector(file.begin() + 32, file.begin() + 152), kMaterial120.data);
  EXPECT_EQ(ByteVector(file.begin() + 152, file.begin() + 212), kLayout60.data);
}

TEST_F(HeaderTest, HeaderOutsideTheWritingPassWritesAndCountsNothing) {
  EXPECT_EQ(WRITE3DSHEADER(nullptr, 0), 0);  // idle
  OPEN3DSFILE(nullptr);
  writeCube();
  EXPECT_EQ(WRITE3DSHEADER(nullptr, 0), 0);  // sizing
  EXPECT_EQ(READMESHSIZE(), 320u);
}

TEST_F(HeaderTest, ReleasedTableIsNeverReadAgain) {
  // The program keeps only the latest table; an older address points at
  // freed memory and must not be copied from.
  const auto first = dir_ / "first.3ds";
  const auto second = dir_ / "second.3ds";
  writeFile(first, sourceFile({kMaterial120}).data);
  writeFile(second, sourceFile({kLayout60}).data);
  int32_t count = 0;
  const MaterialTable* old = LOADMATERIAL(first.c_str(), &count);
  ASSERT_EQ(count, 1);
  ASSERT_NE(LOADMATERIAL(second.c_str(), &count), nullptr);
  const ByteVector file = exportScene(writeCube, old, 1);
  EXPECT_EQ(file.size(), 352u);
}

TEST_F(HeaderTest, OnlyTheLatestOfManyTablesIsCopied) {
  // Blocks of one size are handed out again and again by the allocator, so
  // an address of an earlier load may well be that of a later table.
  const auto source = dir_ / "materials.3ds";
  std::vector<const MaterialTable*> tables;
  for (uint8_t seed = 1; seed <= 8; ++seed) {
    writeFile(source, sourceFile({filledChunk(0xAFFF, 60, seed)}).data);
    int32_t count = 0;
    tables.push_back(LOADMATERIAL(source.c_str(), &count));
    ASSERT_EQ(count, 1);
    if (seed % 3 == 0) {  // a failed load between two tables
      EXPECT_EQ(LOADMATERIAL("/nonexistent/none.3ds", &count), nullptr);
      writeFile(source, sourceFile({filledChunk(0xAFFF, 60, seed)}).data);
      tables.back() = LOADMATERIAL(source.c_str(), &count);
    }
  }
  const Bytes latest = filledChunk(0xAFFF, 60, 8);
  for (size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(i);
    const ByteVector file = exportScene(writeCube, tables[i], 1);
    const bool isLatest = i + 1 == tables.size();
    ASSERT_EQ(file.size(), 352u + (isLatest ? latest.size() : 0));
    if (isLatest) {
      EXPECT_EQ(ByteVector(file.begin() + 32, file.begin() + 92), latest.data);
    }
  }
}

}  // namespace
}  // namespace trivex_test
