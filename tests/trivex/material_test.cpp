// Material library: what LOADMATERIAL captures from well-formed and damaged
// source files, and the LOADBYTE utility.
#include <sys/stat.h>

#include "trivex_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// Makes an allocation near the size a damaged length claims fail loudly, so
// that a block sized from an unchecked length cannot go unnoticed.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=256";
}
#endif

namespace trivex_test {
namespace {

const Bytes kCopper = filledChunk(0xAFFF, 40, 10);
const Bytes kSilver = filledChunk(0xAFFF, 44, 20);
const Bytes kGold = filledChunk(0xAFFF, 48, 30);
const Bytes kLayout = filledChunk(0x7001, 30, 40);
const Bytes kLayoutTwo = filledChunk(0x7001, 34, 50);
const Bytes kOtherChunk = filledChunk(0x4000, 25, 60);  // an object, skipped

ByteVector cutAt(const Bytes& b, size_t length) {
  return ByteVector(b.data.begin(), b.data.begin() + static_cast<std::ptrdiff_t>(length));
}

// A main chunk whose editor data ends exactly at its last child, followed
// by a layout that belongs to the main chunk, not to the editor data.
ByteVector layoutAfterEditorData() {
  Bytes editor = chunk(0x3D3D, {chunk(0x3D3E, {Bytes().u32(3)}), kCopper});
  return chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), editor, kLayout}).data;
}

// Editor data holding `before`, then one chunk with a bad length, then a
// layout that the walk must never reach.
ByteVector badChildThenLayout(uint32_t badLength) {
  Bytes editor = chunk(0x3D3E, {Bytes().u32(3)});
  editor.append(kCopper).append(rawChunk(0xAFFF, badLength, Bytes().u32(0).u32(0))).append(kLayout);
  return chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), chunk(0x3D3D, {editor})}).data;
}

// Editor data whose length ends inside the material that follows it; the
// material lies inside the main chunk and the file, but not in its parent.
ByteVector childPastItsParent() {
  Bytes editor = chunk(0x3D3E, {Bytes().u32(3)});
  const Bytes inside = rawChunk(0x3D3D, static_cast<uint32_t>(6 + editor.size() + 10), editor);
  return chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), inside, kCopper}).data;
}

// Every enclosing length claims nearly 4 GiB in a file of a few bytes.
ByteVector hugeLengths() {
  Bytes b = rawChunk(0x4D4D, 0xFFFFFFFF);
  b.append(rawChunk(0x3D3D, 0xFFFFFFF0));
  b.append(rawChunk(0xAFFF, 0xFFFFFF00, Bytes().u32(1).u32(2)));
  return b.data;
}

// A sound source file whose main chunk claims `mainLength` instead.
ByteVector mainLengthOf(uint32_t mainLength, std::initializer_list<Bytes> children) {
  Bytes file = sourceFile(children);
  const Bytes length = Bytes().u32(mainLength);
  std::copy(length.data.begin(), length.data.end(), file.data.begin() + 2);
  return file.data;
}

// A file cut `cut` bytes before its end: main and editor data lengths now
// run past it.
ByteVector cutShort(std::initializer_list<Bytes> children, size_t cut) {
  const Bytes file = sourceFile(children);
  return cutAt(file, file.size() - cut);
}

// The main chunk runs past the file; inside it, editor data that ends before
// the file does, then a layout the main chunk holds itself.
ByteVector mainPastTheFileAroundSoundEditorData() {
  Bytes editor = chunk(0x3D3D, {chunk(0x3D3E, {Bytes().u32(3)}), kCopper});
  return rawChunk(0x4D4D, 0xFFFFFFFF, Bytes().append(editor).append(kLayout)).data;
}

struct SourceCase {
  const char* label;
  ByteVector file;
  std::vector<Bytes> captured;  // in table order
};

void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.label;
}

class LoadMaterialTest : public TrivexTest, public ::testing::WithParamInterface<SourceCase> {
 protected:
  // What a table contributes to a written file: the bytes between the
  // header and the cube object.
  ByteVector copiedBy(const MaterialTable* table, int32_t count) {
    const MeshBlocks m = cube();
    const ByteVector file = exportScene(
        [&] { WRITE3DSMESH("Cube01", m.faces.data(), m.vertices.data(), 1, nullptr, 0); }, table,
        count);
    if (file.size() < 32 + 281) return {};
    return ByteVector(file.begin() + 32, file.end() - 281);
  }
};

TEST_P(LoadMaterialTest, CapturesFirstMaterialAndLayoutWithinSoundChunksOnly) {
  const SourceCase& c = GetParam();
  const auto source = dir_ / "source.3ds";
  writeFile(source, c.file);
  int32_t count = -99;
  const MaterialTable* table = LOADMATERIAL(source.c_str(), &count);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(count, static_cast<int32_t>(c.captured.size()));

  Bytes expected;
  for (const Bytes& b : c.captured) expected.append(b);
  EXPECT_EQ(copiedBy(table, count), expected.data);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LoadMaterialTest,
    ::testing::Values(
        SourceCase{"material_and_layout",
                   sourceFile({kOtherChunk, kCopper, kLayout}).data,
                   {kCopper, kLayout}},
        SourceCase{"several_materials", sourceFile({kCopper, kSilver, kGold}).data, {kCopper}},
        SourceCase{"layout_first",
                   sourceFile({kLayout, kSilver, kLayoutTwo, kGold, kCopper}).data,
                   {kLayout, kSilver}},
        SourceCase{"neither_kind", sourceFile({kOtherChunk}).data, {}},
        SourceCase{"no_main_chunk", chunk(0x3D3D, {kCopper}).data, {}},
        SourceCase{"empty_file", {}, {}},
        SourceCase{"shorter_than_a_header", {0x4D, 0x4D, 0x20}, {}},
        SourceCase{"main_chunk_of_length_zero", rawChunk(0x4D4D, 0, kCopper).data, {}},
        SourceCase{"child_of_length_zero", badChildThenLayout(0), {kCopper}},
        SourceCase{"child_of_length_five", badChildThenLayout(5), {kCopper}},
        SourceCase{"child_longer_than_what_is_left", badChildThenLayout(1000), {kCopper}},
        SourceCase{"child_past_its_parent", childPastItsParent(), {}},
        SourceCase{"lengths_past_the_file", hugeLengths(), {}},
        SourceCase{"truncated_material_body",
                   cutAt(sourceFile({kCopper}), sourceFile({kCopper}).size() - 10),
                   {}},
        SourceCase{"editor_data_ends_at_its_last_child", layoutAfterEditorData(), {kCopper}},
        SourceCase{"main_length_all_ones",
                   mainLengthOf(0xFFFFFFFF, {kCopper, kLayout}),
                   {kCopper, kLayout}},
        SourceCase{"main_length_one_past_the_file",
                   mainLengthOf(static_cast<uint32_t>(sourceFile({kLayout, kCopper}).size() + 1),
                                {kLayout, kCopper}),
                   {kLayout, kCopper}},
        SourceCase{"cut_inside_a_later_object",
                   cutShort({kCopper, kLayout, kOtherChunk}, 5),
                   {kCopper, kLayout}},
        SourceCase{"cut_inside_the_layout", cutShort({kCopper, kLayout}, 1), {kCopper}},
        SourceCase{"cut_inside_the_first_material_takes_no_later_one",
                   cutShort({kOtherChunk, kSilver}, 3),
                   {}},
        SourceCase{"editor_data_inside_a_main_chunk_past_the_file",
                   mainPastTheFileAroundSoundEditorData(),
                   {kCopper}},
        SourceCase{"main_ends_inside_the_file_before_its_editor_data",
                   mainLengthOf(static_cast<uint32_t>(sourceFile({kCopper}).size() - 1), {kCopper}),
                   {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoadMaterialTest, UnreadableSourcesGiveNullAndMinusTwo) {
  const auto fifo = dir_ / "fifo.3ds";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer would block an ordinary open for good.
  for (const std::string& path :
       {std::string("/nonexistent/none.3ds"), dir_.path().string(), fifo.string()}) {
    SCOPED_TRACE(path);
    int32_t count = 7;
    EXPECT_EQ(LOADMATERIAL(path.c_str(), &count), nullptr);
    EXPECT_EQ(count, -2);
  }
  int32_t count = 7;
  EXPECT_EQ(LOADMATERIAL(nullptr, &count), nullptr);
  EXPECT_EQ(count, -2);
}

TEST_F(LoadMaterialTest, CountAddressMayBeNull) {
  const auto source = dir_ / "source.3ds";
  writeFile(source, sourceFile({kCopper}).data);
  const MaterialTable* table = LOADMATERIAL(source.c_str(), nullptr);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(copiedBy(table, 1), kCopper.data);
}

TEST_F(LoadMaterialTest, LoadingDoesNotDisturbTheFileBeingWritten) {
  const auto source = dir_ / "source.3ds";
  writeFile(source, sourceFile({kCopper}).data);
  const MeshBlocks m = cube();
  const auto mesh = [&] {
    WRITE3DSMESH("Cube01", m.faces.data(), m.vertices.data(), 1, nullptr, 0);
  };
  const auto path = dir_ / "out.3ds";
  OPEN3DSFILE(nullptr);
  mesh();
  ASSERT_EQ(OPEN3DSFILE(path.c_str()), 0);
  WRITE3DSHEADER(nullptr, 0);
  int32_t count = 0;
  EXPECT_NE(LOADMATERIAL(source.c_str(), &count), nullptr);
  mesh();
  EXPECT_EQ(CLOSE3DSFILE(), 1);
  EXPECT_EQ(readFile(path).size(), 32u + 281u);
}

class LoadByteTest : public TrivexTest {};

TEST_F(LoadByteTest, ReadsTheLowSixteenBitsOfTheCountFromTheOffset) {
  const auto path = dir_ / "bytes.bin";
  writeFile(path, {10, 11, 12, 13, 14, 15, 16, 17});
  struct Case {
    int32_t offset;
    uint32_t count;
    std::vector<uint8_t> expected;  // the 4-byte buffer afterwards, initially 0xEE
  };
  for (const Case& c : {Case{2, 3, {12, 13, 14, 0xEE}}, Case{0, 0x10004, {10, 11, 12, 13}},
                        Case{6, 4, {16, 17, 0xEE, 0xEE}}, Case{100, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
                        Case{-4, 4, {0xEE, 0xEE, 0xEE, 0xEE}}}) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> buffer(4, 0xEE);
    EXPECT_EQ(LOADBYTE(path.c_str(), c.offset, c.count, buffer.data()), 1);
    EXPECT_EQ(buffer, c.expected);
  }
}

TEST_F(LoadByteTest, RefusesWhatItCannotOpenOrFill) {
  const auto path = dir_ / "bytes.bin";
  writeFile(path, {1, 2, 3});
  uint8_t buffer[4] = {};
  EXPECT_EQ(LOADBYTE("/nonexistent/bytes.bin", 0, 4, buffer), 0);
  EXPECT_EQ(LOADBYTE(nullptr, 0, 4, buffer), 0);
  EXPECT_EQ(LOADBYTE(path.c_str(), 0, 4, nullptr), 0);
}

}  // namespace
}  // namespace trivex_test
