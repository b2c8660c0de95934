// Material definitions: their bytes and place in the file, the calls that
// are refused, the writing pass repeating the sizing pass, and the priority
// of a copied material over a definition of the same name.
#include "trivex_test_support.h"

namespace trivex_test {
namespace {

// Whole exported files are compared byte for byte with files assembled here from chunks. An export
// has two passes: OPEN3DSFILE(nullptr) starts one that only counts, OPEN3DSFILE(path) starts the
// one that writes, and CLOSE3DSFILE tells whether the second repeated the first. define() makes
// the library call, definitionChunk() builds the bytes it should produce, and fileOf() places them
// between the header chunks and the cube. The library keeps state between calls, so loops that try
// several sequences reset it first.
struct Definition {
  std::string name;
  uint32_t ambient, diffuse, specular;
  uint16_t shininess;
};

// Gives 1 when the library accepts the definition and 0 when it refuses it.
uint16_t define(const Definition& d) {
  return WRITE3DSMATERIAL(d.name.c_str(), d.ambient, d.diffuse, d.specular, d.shininess);
}

// A material entry as the file must hold it, `name` as written there.
Bytes definitionChunk(const Definition& d, const std::string& name) {
  // The casts keep the low 24 bits and drop the top byte, so 0xFF123456 is stored as 0x12, 0x34,
  // 0x56.
  const auto colour = [](uint16_t id, uint32_t c) {
    return chunk(id, {chunk(0x0011, {Bytes()
                                         .u8(static_cast<uint8_t>(c >> 16))
                                         .u8(static_cast<uint8_t>(c >> 8))
                                         .u8(static_cast<uint8_t>(c))})});
  };
  // The order of the parts matters, as the comparison is of bytes: name, ambient, diffuse,
  // specular, then the shininess as a 16-bit number in a chunk of its own.
  return chunk(0xAFFF, {chunk(0xA000, {Bytes().text(name)}), colour(0xA010, d.ambient),
                        colour(0xA020, d.diffuse), colour(0xA030, d.specular),
                        chunk(0xA040, {chunk(0x0030, {Bytes().u16(d.shininess)})})});
}

// For names of at most 80 characters, which are written uncut.
Bytes definitionChunk(const Definition& d) {
  return definitionChunk(d, d.name);
}

const Definition kRed{"Red Plstc", 0x00400000, 0x00FF0000, 0x00FFFFFF, 60};
const Definition kBlue{"Blue Plstc", 0x00000040, 0x000000FF, 0x00808080, 25};
// Its colours differ from those of copiedEntry(), so the bytes show which of two materials named
// Copper was written.
const Definition kCopperDefined{"Copper", 0x00101010, 0x00202020, 0x00303030, 10};

// The cube names "Red Plstc" whether or not a scene defines it, and the mesh call is still
// expected to return 1. That lets the same object end each scene.
void writeCube() {
  const MeshBlocks m = cube();
  EXPECT_EQ(WRITE3DSMESH("Cube01", m.faces.data(), m.vertices.data(), 1, "Red Plstc", 0), 1);
}

// The whole file: header chunks around `editorChildren` and the cube.
ByteVector fileOf(std::initializer_list<Bytes> editorChildren, const ByteVector& cubeObject) {
  // Inside the editor chunk the order is fixed: the 0x3D3E chunk first, then copied entries and
  // definitions, then the object.
  Bytes editor = chunk(0x3D3E, {Bytes().u32(3)});
  for (const Bytes& c : editorChildren) editor.append(c);
  editor.append(Bytes{cubeObject});
  return chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), chunk(0x3D3D, {editor})}).data;
}

class DefinitionTest : public TrivexTest {
 protected:
  // The object's bytes come from the library itself, so these tests judge what stands around the
  // cube and not how a mesh is encoded.
  ByteVector cubeObject() { return objectBytes(writeCube); }
};

struct LayoutCase {
  const char* label;
  std::vector<Definition> calls;
  std::vector<Bytes> expected;  // the definitions in file order
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the case.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.label;
}

class DefinitionLayoutTest : public DefinitionTest,
                             public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DefinitionLayoutTest, DefinitionsFollowTheHeaderInCallOrder) {
  const LayoutCase& c = GetParam();
  const ByteVector object = cubeObject();
  const ByteVector file = exportScene([&] {
    for (const Definition& d : c.calls) EXPECT_EQ(define(d), 1) << d.name;
    writeCube();
  });
  // Built by hand because fileOf() takes an initializer list, which cannot be made from the vector
  // in the case.
  Bytes editor = chunk(0x3D3E, {Bytes().u32(3)});
  for (const Bytes& b : c.expected) editor.append(b);
  editor.append(Bytes{object});
  const Bytes expected = chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), chunk(0x3D3D, {editor})});
  EXPECT_EQ(file, expected.data);
}

// 83 characters, of which the file must keep the 80 n's and lose "cut".
const std::string kLongName = std::string(80, 'n') + "cut";
// Must stay below kLongName, since namespace-scope objects of one source file are initialised in
// the order they are defined.
const Definition kLong{kLongName, 1, 2, 3, 4};
const Definition kHighBytes{"Grey", 0xFF123456, 0xAB000000, 0x7F00FF00, 0};
// 100 is the highest shininess accepted; 101 is among the refused calls below.
const Definition kShiniest{"Chrome", 0x00C0C0C0, 0x00E0E0E0, 0x00FFFFFF, 100};

// The labels become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, DefinitionLayoutTest,
    ::testing::Values(LayoutCase{"one", {kRed}, {definitionChunk(kRed)}},
                      LayoutCase{"two_in_call_order",
                                 {kBlue, kRed},
                                 {definitionChunk(kBlue), definitionChunk(kRed)}},
                      LayoutCase{"name_cut_at_80_characters",
                                 {kLong},
                                 {definitionChunk(kLong, std::string(80, 'n'))}},
                      LayoutCase{"colour_high_byte_ignored",
                                 {kHighBytes},
                                 {definitionChunk(Definition{"Grey", 0x123456, 0, 0x00FF00, 0})}},
                      LayoutCase{"full_shininess", {kShiniest}, {definitionChunk(kShiniest)}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DefinitionTest, RefusedCallsWriteAndCountNothing) {
  struct Case {
    const char* label;
    std::function<uint16_t()> call;
    bool afterTheObjects;
  };
  const std::string longRed = "Red Plstc" + std::string(80, 'x');
  for (const Case& c : {
           Case{"null_name", [] { return WRITE3DSMATERIAL(nullptr, 1, 2, 3, 4); }, false},
           Case{"empty_name", [] { return WRITE3DSMATERIAL("", 1, 2, 3, 4); }, false},
           Case{"shininess_over_100", [] { return WRITE3DSMATERIAL("Blue", 1, 2, 3, 101); }, false},
           Case{"name_defined_before", [] { return WRITE3DSMATERIAL("Red Plstc", 9, 9, 9, 9); },
                false},
           Case{"after_an_object", [] { return define(kBlue); }, true},
       }) {
    // Each case wraps one refused call in the same valid scene. If the refusal left any trace, the
    // file would differ from one holding just kRed and the cube, or the two passes would disagree.
    SCOPED_TRACE(c.label);
    const ByteVector file = exportScene([&] {
      EXPECT_EQ(define(kRed), 1);
      // The call is made after kRed, so that the repeated name has something to clash with, and
      // before the cube, so that the object is not the reason for the refusal.
      if (!c.afterTheObjects) {
        EXPECT_EQ(c.call(), 0);
      }
      writeCube();
      if (c.afterTheObjects) {
        EXPECT_EQ(c.call(), 0);
      }
    });
    EXPECT_EQ(file, fileOf({definitionChunk(kRed)}, cubeObject()));
  }
}

TEST_F(DefinitionTest, ManyDefinitionsKeepTheirOrderAndEachNameOnce) {
  // Enough names to grow the record several times and to fill the output
  // buffer more than once.
  std::vector<Definition> many;
  for (uint32_t i = 0; i < 20000; ++i) {
    // i % 101 stays within the accepted 0 to 100, and the largest colour, 19999 * 13 = 259987,
    // fits in 24 bits, so no call is refused for its values.
    many.push_back({"Mat" + std::to_string(i), i, i * 7, i * 13, static_cast<uint16_t>(i % 101)});
  }
  const ByteVector file = exportScene([&] {
    for (const Definition& d : many) ASSERT_EQ(define(d), 1) << d.name;
    // Retries 21 names, from Mat0 to Mat19940, so the search is tested across the whole record. It
    // has to happen before the cube, after which any definition would be refused anyway.
    for (size_t i = 0; i < many.size(); i += 997) EXPECT_EQ(define(many[i]), 0) << many[i].name;
    writeCube();
  });
  Bytes editor = chunk(0x3D3E, {Bytes().u32(3)});
  for (const Definition& d : many) editor.append(definitionChunk(d));
  editor.append(Bytes{cubeObject()});
  EXPECT_EQ(file, chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), chunk(0x3D3D, {editor})}).data);
}

TEST_F(DefinitionTest, AfterABackgroundTheDefinitionsAreOver) {
  const auto scene = [] {
    EXPECT_EQ(WRITE3DSCOLOR(0x00102030), 1);
    EXPECT_EQ(define(kRed), 0);
    writeCube();
  };
  const ByteVector file = exportScene(scene);
  // The refused definition must leave the file equal to that of a scene which never tried it.
  EXPECT_EQ(file, exportScene([] {
              WRITE3DSCOLOR(0x00102030);
              writeCube();
            }));
  EXPECT_EQ(u32At(file, 2), file.size());
}

TEST_F(DefinitionTest, DefinitionsAloneAreNothingToWriteAndNotPartOfTheMeshSize) {
  const auto path = dir_ / "only.3ds";
  OPEN3DSFILE(nullptr);
  EXPECT_EQ(define(kRed), 1);
  EXPECT_EQ(READMESHSIZE(), 0u);
  // A definition alone does not count as content: the open is turned down and no file is created.
  EXPECT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_NOTHING_COUNTED);
  EXPECT_FALSE(std::filesystem::exists(path));
  const uint32_t cubeBytes = countedSize(writeCube);
  // Starts a new counting pass, so the definition is made again before the cube and the size is
  // compared with that of the cube alone.
  OPEN3DSFILE(nullptr);
  EXPECT_EQ(define(kRed), 1);
  writeCube();
  EXPECT_EQ(READMESHSIZE(), cubeBytes);
}

TEST_F(DefinitionTest, WritingPassMustRepeatTheSizingPass) {
  // In the writing pass the header comes before the definitions. It is called here directly
  // because this test drives both passes itself, without exportScene().
  const auto header = [] { EXPECT_EQ(WRITE3DSHEADER(nullptr, 0), 1); };
  struct Case {
    const char* label;
    std::function<void()> sizing;
    std::function<void()> writing;  // after OPEN3DSFILE(path)
    // The result expected from CLOSE3DSFILE: 1 when the writing calls matched the sizing calls, 0
    // when they did not.
    uint16_t closed;
  };
  for (const Case& c : {
           Case{"same_calls",
                [] {
                  define(kRed);
                  define(kBlue);
                  writeCube();
                },
                [&] {
                  header();
                  EXPECT_EQ(define(kRed), 1);
                  define(kBlue);
                  writeCube();
                },
                1},
           Case{"other_name",
                [] {
                  define(kRed);
                  writeCube();
                },
                [&] {
                  header();
                  // The sizing pass recorded kRed first, so another name in its place is refused
                  // at the call itself.
                  EXPECT_EQ(define(kBlue), 0);
                  writeCube();
                },
                0},
           Case{"other_order",
                [] {
                  define(kRed);
                  define(kBlue);
                  writeCube();
                },
                [&] {
                  header();
                  // Both names were counted, but in the other order, and that alone must make the
                  // close report 0.
                  define(kBlue);
                  define(kRed);
                  writeCube();
                },
                0},
           Case{"left_out",
                [] {
                  define(kRed);
                  writeCube();
                },
                [&] {
                  header();
                  // No call is refused here. The missing definition can only be noticed when the
                  // file is closed.
                  writeCube();
                },
                0},
           Case{"one_more", [] { writeCube(); },
                [&] {
                  header();
                  // Nothing was recorded in the sizing pass, so there is no place for this
                  // definition.
                  EXPECT_EQ(define(kRed), 0);
                  writeCube();
                },
                0},
           Case{"before_the_header",
                [] {
                  define(kRed);
                  writeCube();
                },
                [&] {
                  // The same definition was counted, yet it is refused as long as the header has
                  // not been written.
                  EXPECT_EQ(define(kRed), 0);
                  header();
                  writeCube();
                },
                0},
           Case{"abandoned_pass_forgotten",
                [] {
                  define(kRed);
                  // Starting the sizing pass again drops kRed from the record, so writing the cube
                  // alone is a full repeat and closes with 1.
                  OPEN3DSFILE(nullptr);
                  writeCube();
                },
                [&] {
                  header();
                  writeCube();
                },
                1},
       }) {
    SCOPED_TRACE(c.label);
    // Clears what the previous case left behind, as several of them end in a failed export.
    resetLibrary();
    const auto path = dir_ / "scene.3ds";
    OPEN3DSFILE(nullptr);
    c.sizing();
    // A fatal check, because the writing calls make no sense without an open file.
    ASSERT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_OK);
    c.writing();
    EXPECT_EQ(CLOSE3DSFILE(), c.closed);
    // The next export starts afresh.
    EXPECT_EQ(exportScene([] {
                define(kBlue);
                writeCube();
              }),
              fileOf({definitionChunk(kBlue)}, cubeObject()));
  }
}

// A 3D Studio material entry naming itself `name`, with copper colours.
Bytes copiedEntry(const std::string& name) {
  const auto colour = [](uint16_t id, uint8_t r, uint8_t g, uint8_t b) {
    return chunk(id, {chunk(0x0011, {Bytes().u8(r).u8(g).u8(b)})});
  };
  // Has neither a specular colour nor a shininess, unlike a definition, so a copied entry cannot
  // be mistaken for a defined one.
  return chunk(0xAFFF, {chunk(0xA000, {Bytes().text(name)}), colour(0xA010, 200, 100, 50),
                        colour(0xA020, 210, 110, 60)});
}

// Stands first in the source file, so a header count of 1 copies this entry and leaves the
// material out.
const Bytes kLayout = filledChunk(0x7001, 30, 40);
// Holds an ambient colour but no 0xA000 chunk, so there is no name for a definition to clash with.
const Bytes kNamelessEntry =
    chunk(0xAFFF, {chunk(0xA010, {chunk(0x0011, {Bytes().u8(1).u8(2).u8(3)})})});

struct PriorityCase {
  const char* label;
  Bytes sourceMaterial;  // the material entry of the source file
  // 2 copies the layout and the material, 1 only the layout.
  int32_t headerCount;   // -1: no table given to the header
  Definition copper;     // the definition that may be skipped
  bool copiedWins;
};

TEST_F(DefinitionTest, CopiedMaterialHasPriorityOverADefinitionOfItsName) {
  const std::string longName = std::string(80, 'c') + "tail";
  // Both long names begin with the same 80 c's and differ only after them. Names are compared as
  // cut, so the two count as the same material.
  const Definition longCopper{longName + "-other-tail", 5, 6, 7, 8};
  for (const PriorityCase& c : {
           PriorityCase{"same_name", copiedEntry("Copper"), 2, kCopperDefined, true},
           PriorityCase{"same_name_cut_at_80", copiedEntry(longName), 2, longCopper, true},
           PriorityCase{"other_name", copiedEntry("Bronze"), 2, kCopperDefined, false},
           PriorityCase{"case_differs", copiedEntry("copper"), 2, kCopperDefined, false},
           PriorityCase{"material_not_copied", copiedEntry("Copper"), 1, kCopperDefined, false},
           PriorityCase{"no_table", copiedEntry("Copper"), -1, kCopperDefined, false},
           PriorityCase{"entry_without_a_name", kNamelessEntry, 2, kCopperDefined, false},
       }) {
    SCOPED_TRACE(c.label);
    resetLibrary();
    const auto source = dir_ / "materials.3ds";
    writeFile(source, sourceFile({kLayout, c.sourceMaterial}).data);
    int32_t count = 0;
    const MaterialTable* table = LOADMATERIAL(source.c_str(), &count);
    // The table lists both entries in each case; how many are copied is decided by the count given
    // to the header.
    ASSERT_EQ(count, 2);
    const ByteVector file = exportScene(
        [&] {
          // Returns 1 even where the copied material wins: the definition is skipped in the file,
          // not refused, so the caller sees no difference.
          EXPECT_EQ(define(c.copper), 1);
          EXPECT_EQ(define(kRed), 1);
          writeCube();
        },
        c.headerCount < 0 ? nullptr : table, c.headerCount < 0 ? 0 : c.headerCount);

    // For the short names substr(0, 80) changes nothing.
    const Bytes copper = definitionChunk(c.copper, c.copper.name.substr(0, 80));
    const Bytes red = definitionChunk(kRed);
    ByteVector expected;
    switch (c.headerCount) {
      case 2:
        // Copied entries precede the definitions. When the copied material wins, only the
        // definition of its name drops out, and kRed still follows.
        expected = c.copiedWins ? fileOf({kLayout, c.sourceMaterial, red}, cubeObject())
                                : fileOf({kLayout, c.sourceMaterial, copper, red}, cubeObject());
        break;
      case 1:
        // The material was not copied, so its name is free and the definition is written.
        expected = fileOf({kLayout, copper, red}, cubeObject());
        break;
      // Covers -1, where the header got no table and nothing was copied.
      default:
        expected = fileOf({copper, red}, cubeObject());
    }
    EXPECT_EQ(file, expected);
  }
}

}  // namespace
}  // namespace trivex_test
