// Template blocks, the template line reader, the stage-numbered parsers and
// the bundled template files.
#include "scene/templates.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "scene_test_support.h"

namespace zelto {
namespace {

using test::kTinyCylinderText;
using test::kTinySphereText;
using test::ParseText;

// Feeds template text to the parsers and checks the stage numbers, stored blocks and messages that
// result, then measures the bundled meshes as solids. Replace makes faulty inputs by changing the
// first match in a valid tiny template. ParseText tests the parsers on text in memory, while the
// TemplateLoad tests go through LoadTemplate and real paths and so also see messages and I/O
// results. For the bundled files, ReadMesh turns either kind of store into one Mesh, which
// ExpectClosed and SignedVolume then judge.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // A pattern that no longer occurs is reported here; otherwise a test would go on with the
  // unchanged template and seem to cover its fault.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(TemplateNumbers, CountsAndRealsMustFillTheirText) {
  // Leading blanks are accepted and trailing ones are not. A dollar sign starts a hexadecimal
  // number: $1F is 16 + 15 = 31. Bad text gives 0, the same as a real "0". 70000 is a valid count
  // here; the 16-bit limit shows up in the parser's stages instead.
  struct CountCase {
    const char* text;
    int64_t value;
  } counts[] = {{"42", 42}, {"  42", 42}, {"42 ", 0}, {"+7", 7}, {"-3", -3},       {"$1F", 31},
                {"$", 0},   {"", 0},      {"4x", 0},  {"x", 0},  {"70000", 70000}, {"0", 0}};
  for (const CountCase& c : counts) EXPECT_EQ(ParseCount(c.text), c.value) << '"' << c.text << '"';

  // A digit must come before the point, so ".5" gives 0, and so does an exponent without digits.
  // "1e99" is well formed but beyond the range of a float, and also gives 0.
  struct RealCase {
    const char* text;
    double value;
  } reals[] = {{"1.5", 1.5},       {"  -2.25", -2.25}, {"3", 3.0},    {"1e2", 100.0},
               {"-1.5E-1", -0.15}, {"+4.0", 4.0},      {"1.0 ", 0.0}, {"", 0.0},
               {".5", 0.0},        {"1e", 0.0},        {"1,5", 0.0},  {"1e99", 0.0}};
  for (const RealCase& c : reals) EXPECT_DOUBLE_EQ(ParseReal(c.text), c.value) << c.text;
}

TEST(TemplateParser, ReadsTheTinyTemplates) {
  TemplateStore sphere, cylinder;
  ASSERT_EQ(ParseText(TemplateShape::Sphere, kTinySphereText, sphere), 0);
  ASSERT_EQ(ParseText(TemplateShape::Cylinder, kTinyCylinderText, cylinder), 0);
  EXPECT_TRUE(sphere.Loaded);
  ASSERT_EQ(sphere.Vertices.Count(), 3);
  float x, y, z;
  // The accessors count from 1 and the file counts from 0, so index 2 is the line "Vertex 1".
  // Corner numbers inside a face keep the file's counting, which is why C below is 2.
  ASSERT_TRUE(GetVertex(sphere.Vertices, 2, x, y, z));
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{0, 100, 0}));
  SimpleFace simple;
  ASSERT_TRUE(GetSimpleFace(sphere.Faces, 1, simple));
  EXPECT_EQ(simple.C, 2);
  FullFace full;
  ASSERT_TRUE(GetFullFace(cylinder.Faces, 1, full));
  EXPECT_TRUE(full.AB);
  EXPECT_FALSE(full.BC);
  EXPECT_TRUE(full.CA);
  EXPECT_EQ(full.Smoothing, 2);
  // The packed edge-flag byte uses the .3DS face-flag bit order.
  EXPECT_EQ(cylinder.Faces.Bytes[2 + 6], EdgeAB | EdgeCA);
}

// Each case spoils one spot of a valid template and names the stage that must report it. A shared
// fault gets different numbers where the shapes differ: the cylinder parser checks the three edge
// flags at stages 16 to 18, which moves its smoothing line from 16 to 19.
TEST(TemplateParser, FailsAtTheStageOfTheFaultyStep) {
  struct Case {
    TemplateShape shape;
    const char* from;
    const char* to;
    int stage;
  } cases[] = {
      {TemplateShape::Sphere, "Tri-mesh", "Quad-mesh", 1},
      {TemplateShape::Sphere, "Vertices: 3", "Vertices:3", 2},
      {TemplateShape::Sphere, "Vertices: 3 ", "Vertices: 70000 ", 2},  // beyond 16 bits
      {TemplateShape::Sphere, "Vertices: 3 ", "Vertices: -3 ", 2},
      {TemplateShape::Sphere, "Faces: 1", "Faces:1", 3},
      {TemplateShape::Sphere, "Faces: 1", "Faces: 65536", 3},
      {TemplateShape::Sphere, "Vertex list:", "Vertices:", 6},
      {TemplateShape::Sphere, "Vertex 0:", "Vertex: 0:", 7},
      {TemplateShape::Sphere, "X: 100.000000", "X:100.000000", 8},
      {TemplateShape::Sphere, " Y: 0.000000     Z: 0.000000\r\nVertex 1", " Q\r\nVertex 1", 9},
      {TemplateShape::Sphere, "0.000000     Z: 0.000000\r\nVertex 1", "0.000000 \r\nVertex 1", 10},
      {TemplateShape::Sphere, "Face list:", "Faces:", 11},
      {TemplateShape::Sphere, "Face 0:", "Face: 0:", 12},
      {TemplateShape::Sphere, " A:0", " A0", 13},
      {TemplateShape::Sphere, " A:0", " A:3", 13},  // no vertex 3
      {TemplateShape::Sphere, "B:1", "B:9", 14},
      {TemplateShape::Sphere, "C:2 AB:1", "C:2 XY:1", 15},
      {TemplateShape::Sphere, "Smoothing:  1", "Smooth 1", 16},
      {TemplateShape::Cylinder, "AB:1", "AB1", 16},
      {TemplateShape::Cylinder, "BC:0", "BC0", 17},
      {TemplateShape::Cylinder, "CA:1", "CA1", 18},
      {TemplateShape::Cylinder, "Smoothing:  2", "Smooth 2", 19},
      {TemplateShape::Cylinder, "Smoothing:  2", "Smoothing: 2", 20},
      {TemplateShape::Cylinder, "Smoothing:  2", "Smoothing:  65536", 20},
  };
  for (const Case& c : cases) {
    const char* base = c.shape == TemplateShape::Sphere ? kTinySphereText : kTinyCylinderText;
    TemplateStore store;
    EXPECT_EQ(ParseText(c.shape, Replace(base, c.from, c.to), store), c.stage) << c.to;
    EXPECT_FALSE(store.Loaded) << c.to;
    // A failed parse leaves neither block behind, even when the fault comes after the vertices
    // were read.
    EXPECT_TRUE(store.Vertices.IsNull() && store.Faces.IsNull()) << c.to;
  }
}

TEST(TemplateParser, ToleratesWhatTheLineSearchesSkip) {
  // Line keys ignore case (the field prefix after them does not), extra
  // lines and material lines are skipped, other line ends work too.
  std::string text = Replace(kTinyCylinderText, "Smoothing:  2", "smoothing:  2");
  // Both additional lines sit between the list heading and the first face, where the search for
  // "Face 0:" has to pass over them.
  text = Replace(text, "Face list:\r\n", "Face list:\r\nPage 1\r\nMaterial:\"Red\"\r\n");
  TemplateStore store;
  EXPECT_EQ(ParseText(TemplateShape::Cylinder, text, store), 0);

  for (const char* lineEnd : {"\n", "\r"}) {
    std::string other = kTinySphereText;
    // The search resumes at the same place because the text has become shorter. Each pass removes
    // one pair, so the loop ends.
    for (size_t at = other.find("\r\n"); at != std::string::npos; at = other.find("\r\n", at))
      other.replace(at, 2, lineEnd);
    TemplateStore converted;
    EXPECT_EQ(ParseText(TemplateShape::Sphere, other, converted), 0);
    // The reference is parsed from the original text with its \r\n line ends, so the vertex blocks
    // must match exactly.
    EXPECT_EQ(converted.Vertices.Storage, test::TinyTemplates().Sphere.Vertices.Storage);
  }
}

TEST(TemplateParser, FieldValuesAsTheGrammarReadsThem) {
  // One store serves both parses; the second replaces the sphere with a cylinder.
  TemplateStore store;
  // Trailing blanks after the Z number make it no number at all.
  ASSERT_EQ(ParseText(TemplateShape::Sphere,
                      Replace(kTinySphereText, "Z: 100.000000", "Z: 100.0  "), store),
            0);
  float x, y, z;
  GetVertex(store.Vertices, 3, x, y, z);
  // The bad number turns into 0 while the parse still reports success, so an unreadable value is
  // no failed stage.
  EXPECT_EQ(z, 0.0f);

  // Only the value 1 makes an edge visible.
  ASSERT_EQ(ParseText(TemplateShape::Cylinder, Replace(kTinyCylinderText, "AB:1", "AB:2"), store),
            0);
  FullFace face;
  GetFullFace(store.Faces, 1, face);
  // The 2 is accepted as a value and simply leaves the edge hidden. CA, still 1, shows that the
  // other flags are unaffected.
  EXPECT_FALSE(face.AB);
  EXPECT_TRUE(face.CA);
}

TEST(TemplateParser, EmptyListsAndSecondObjects) {
  TemplateStore store;
  EXPECT_EQ(ParseText(TemplateShape::Sphere,
                      "Tri-mesh, Vertices: 0     Faces: 0\nVertex list:\nFace list:\n", store),
            0);
  // Loaded means that a parse succeeded, not that there is anything in the lists.
  EXPECT_TRUE(store.Loaded);
  EXPECT_EQ(store.Vertices.Count(), 0);
  EXPECT_EQ(store.Faces.Count(), 0);

  // Only the first mesh object of a file is read.
  const std::string two = std::string(kTinySphereText) +
                          Replace(Replace(kTinySphereText, "X: 100.0", "X: 7.0"), "Tiny", "Other");
  ASSERT_EQ(ParseText(TemplateShape::Sphere, two, store), 0);
  float x, y, z;
  GetVertex(store.Vertices, 1, x, y, z);
  // The second object starts with X 7, so 100 shows that it neither replaced the first object nor
  // was added in front of it.
  EXPECT_EQ(x, 100.0f);
}

TEST(TemplateReader, LongLinesAndTheEndOfFileMark) {
  TemplateReader reader;
  reader.OpenText(std::string(300, 'a') + "\r\nsecond\x1Athird\r\n");
  // A line gives at most 256 characters. The long line does not disturb what follows, since the
  // next search still finds "second", and ignores case in doing so.
  EXPECT_EQ(reader.Line(), std::string(256, 'a'));
  EXPECT_TRUE(reader.SeekLineStart("SECOND"));
  EXPECT_FALSE(reader.SeekLineStart("third"));  // nothing after Ctrl-Z is read
  std::string field;
  reader.OpenText("Alpha: one two\r\n");
  // Takes the text between the prefix and the end mark and moves past both.
  EXPECT_TRUE(reader.TakeField("Alpha: ", " ", field));
  EXPECT_EQ(field, "one");
  // A failed call leaves the position where it was, as the next call still gets "two".
  EXPECT_FALSE(reader.TakeField("alpha", " ", field));  // prefixes match case exactly
  // With no prefix and no end mark, the field is the rest of the line.
  EXPECT_TRUE(reader.TakeField(nullptr, nullptr, field));
  EXPECT_EQ(field, "two");
  EXPECT_FALSE(reader.SeekLineStart(""));
}

class TemplateLoad : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Collects over all loads of one test, so a test either counts on the earlier texts or clears
  // them first.
  CollectingMessages messages;
};

TEST_F(TemplateLoad, ReportsStageThenIoResultAndDropsTheOldTemplate) {
  const std::string good = dir.File("good.asc"), bad = dir.File("bad.asc");
  test::WriteFile(good, kTinySphereText);
  test::WriteFile(bad, Replace(kTinySphereText, "X: 100.000000", "X:100.000000"));
  TemplateStore store;
  ASSERT_TRUE(LoadTemplate(store, TemplateShape::Sphere, good, messages).Ok());
  const TemplateLoadResult failed = LoadTemplate(store, TemplateShape::Sphere, bad, messages);
  EXPECT_EQ(failed.Status, TemplateLoadStatus::ParseFailed);
  EXPECT_EQ(failed.Stage, 8);
  // The stage comes first, then the I/O result, which is 0 because the file itself could be read.
  EXPECT_EQ(messages.Texts, (std::vector<std::string>{"8", "0"}));
  EXPECT_FALSE(store.Loaded);

  // Fills the store again, so that the checks below show the failed open emptying it rather than
  // finding it empty.
  ASSERT_TRUE(LoadTemplate(store, TemplateShape::Sphere, good, messages).Ok());
  const TemplateLoadResult missing =
      LoadTemplate(store, TemplateShape::Sphere, dir.File("none.asc"), messages);
  EXPECT_EQ(missing.Status, TemplateLoadStatus::CannotOpen);
  EXPECT_EQ(messages.Texts.size(), 2u);  // an unopenable file shows nothing
  EXPECT_FALSE(store.Loaded);
  EXPECT_TRUE(store.Vertices.IsNull());
}

// A face naming a vertex past the list stays refused, and the refusal says
// which face and which number, for each corner of either shape.
TEST_F(TemplateLoad, AFaceNamingAMissingVertexIsToldByFaceAndNumber) {
  // The tiny templates with a second face, "A:2 B:1 C:0".
  auto twoFaces = [](TemplateShape shape) {
    const bool sphere = shape == TemplateShape::Sphere;
    // The face count has to rise to 2, or the parser would not look for the appended face.
    return Replace(sphere ? kTinySphereText : kTinyCylinderText, "Faces: 1", "Faces: 2") +
           "Face 1:    A:2 B:1 C:0 AB:1 BC:1 CA:1\r\nSmoothing:  1\r\n";
  };
  struct Case {
    TemplateShape shape;
    // Only the first match changes. "A:0" therefore alters face 0, while "C:0" reaches face 1 in
    // the sphere text, where face 0 has C:2 and BC:1. In the cylinder text the same pattern would
    // hit "BC:0" first.
    const char *from, *to;
    int stage;
    std::string problem;
  } cases[] = {
      {TemplateShape::Sphere, "A:0", "A:3", 13,
       "face 0 names vertex 3, but the template has 3 vertices (0 to 2)"},
      {TemplateShape::Sphere, "B:1", "B:65535", 14,
       "face 0 names vertex 65535, but the template has 3 vertices (0 to 2)"},
      {TemplateShape::Cylinder, "C:2", "C:7", 15,
       "face 0 names vertex 7, but the template has 3 vertices (0 to 2)"},
      {TemplateShape::Sphere, "C:0", "C:4", 15,
       "face 1 names vertex 4, but the template has 3 vertices (0 to 2)"},
      {TemplateShape::Cylinder, "A:2", "A:2", 0, ""},  // both faces whole
      {TemplateShape::Sphere, " A:0", " A0", 13, ""},  // no field: the stage says it
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("case.asc");
    test::WriteFile(path, Replace(twoFaces(c.shape), c.from, c.to));
    // The fixture keeps its messages from case to case, and the comparison below expects those of
    // a single load.
    messages.Texts.clear();
    TemplateStore store;
    const TemplateLoadResult result = LoadTemplate(store, c.shape, path, messages);
    EXPECT_EQ(result.Stage, c.stage) << c.to;
    EXPECT_EQ(result.Problem, c.problem) << c.to;
    EXPECT_EQ(store.Loaded, c.stage == 0) << c.to;
    // Expected texts: none on success, the stage and "0" on any failure, and the sentence in
    // addition when a corner names a missing vertex. A:3 thus gives "13", "0" and the sentence,
    // while A0 gives just the first two.
    std::vector<std::string> shown;
    if (c.stage != 0) shown = {std::to_string(c.stage), "0"};
    if (!c.problem.empty()) shown.push_back("The template is refused: " + c.problem);
    EXPECT_EQ(messages.Texts, shown) << c.to;
  }
}

TEST_F(TemplateLoad, DevicesAndFoldersAreNoTemplates) {
  TemplateStore store;
  // /dev/zero opens without trouble but never ends, so reading it until the end of the file would
  // not finish. Both paths must be turned away as CannotOpen, with an I/O result other than 0.
  for (const std::string& path : {std::string("/dev/zero"), dir.Path()}) {
    const TemplateLoadResult result = LoadTemplate(store, TemplateShape::Sphere, path, messages);
    EXPECT_EQ(result.Status, TemplateLoadStatus::CannotOpen) << path;
    EXPECT_NE(result.IoResult, 0) << path;
  }
}

TEST(TemplateParser, CountsUpToSixteenBitsFit) {
  // More vertices and faces than a 64 KiB block would hold.
  constexpr int kVertices = 7000, kFaces = 12000;
  std::string text = "Tri-mesh, Vertices: " + std::to_string(kVertices) +
                     "     Faces: " + std::to_string(kFaces) + "\nVertex list:\n";
  for (int k = 0; k < kVertices; ++k)
    text += "Vertex " + std::to_string(k) + ":  X: " + std::to_string(k) + ".5     Y: 0     Z: 1\n";
  text += "Face list:\n";
  // The remainder keeps corner A within the list: face 7000 starts again at vertex 0.
  for (int k = 0; k < kFaces; ++k)
    text += "Face " + std::to_string(k) + ":    A:" + std::to_string(k % kVertices) +
            " B:1 C:6999 AB:1 BC:1 CA:1\nSmoothing:  1\n";
  TemplateStore store;
  ASSERT_EQ(ParseText(TemplateShape::Sphere, text, store), 0);
  EXPECT_EQ(store.Vertices.Count(), kVertices);
  EXPECT_EQ(store.Faces.Count(), kFaces);
  float x, y, z;
  GetVertex(store.Vertices, kVertices, x, y, z);
  // Index 7000 is the last vertex, "Vertex 6999", and 6999.5 has an exact float value, so plain
  // equality works.
  EXPECT_EQ(x, 6999.5f);
  SimpleFace face;
  GetSimpleFace(store.Faces, kFaces, face);
  // The last face is number 11999, and 11999 % 7000 = 4999.
  EXPECT_EQ(face.A, (kFaces - 1) % kVertices);
}

TEST_F(TemplateLoad, SameFileTwiceGivesIdenticalBlocks) {
  TemplateStore first, second;
  const std::string path = test::BundledTemplatePath("cylinder-16.asc");
  ASSERT_TRUE(LoadTemplate(first, TemplateShape::Cylinder, path, messages).Ok());
  ASSERT_TRUE(LoadTemplate(second, TemplateShape::Cylinder, path, messages).Ok());
  // Compares the stored blocks whole, so a difference in any byte fails, not just one in a
  // coordinate or corner.
  EXPECT_EQ(first.Vertices.Storage, second.Vertices.Storage);
  EXPECT_EQ(first.Faces.Bytes, second.Faces.Bytes);
}

TEST(VertexBlocks, LayoutAndCopies) {
  VertexList list = NewVertexList(2);
  ASSERT_FALSE(list.IsNull());
  EXPECT_TRUE(SetVertex(list, 2, 1.5f, -2.0f, 3.0f));
  // Valid indices run from 1 to the count. With two vertices, 3 and 0 are both refused by
  // returning false.
  EXPECT_FALSE(SetVertex(list, 3, 0, 0, 0));
  EXPECT_FALSE(SetVertex(list, 0, 0, 0, 0));
  // The block the library reads: u16 count, then the packed floats.
  const auto* block = static_cast<const unsigned char*>(list.Block());
  // The count is stored low byte first.
  EXPECT_EQ(block[0] | (block[1] << 8), 2);
  float y;
  // Skips the count (2 bytes), the first vertex (three floats, 12 bytes) and the second one's X (4
  // bytes) to reach its Y at byte 18. That offset is no multiple of 4, hence memcpy instead of a
  // float pointer.
  std::memcpy(&y, block + 2 + 12 + 4, sizeof y);
  EXPECT_EQ(y, -2.0f);

  VertexList copy = CopyVertexList(list);
  EXPECT_EQ(copy.Storage, list.Storage);
  VertexList other = NewVertexList(3);
  // The target is not resized: two vertices do not go into a list of three.
  EXPECT_FALSE(CopyVerticesInto(list, other));  // counts differ
  EXPECT_TRUE(CopyVerticesInto(list, copy));
  VertexList null;
  EXPECT_FALSE(CopyVerticesInto(null, copy));
  // Copying a null list gives another null list, not an empty one with a count of 0.
  EXPECT_TRUE(CopyVertexList(null).IsNull());
  FreeVertexList(copy);
  EXPECT_TRUE(copy.IsNull());
  EXPECT_EQ(copy.Block(), nullptr);
}

// ---- The bundled templates ----

struct Mesh {
  std::vector<std::array<double, 3>> vertices;
  std::vector<FullFace> faces;
};

// Brings sphere and cylinder stores into one form for the checks below. The accessors count from
// 1, so the loops include Count(). Appending in that order makes the vertices zero-based, which is
// how the face corners number them.
Mesh ReadMesh(const TemplateStore& store) {
  Mesh mesh;
  for (uint32_t k = 1; k <= store.Vertices.Count(); ++k) {
    float x, y, z;
    GetVertex(store.Vertices, k, x, y, z);
    mesh.vertices.push_back({x, y, z});
  }
  for (uint32_t k = 1; k <= store.Faces.Count(); ++k) {
    FullFace face;
    if (store.Faces.FullFaces) {
      GetFullFace(store.Faces, k, face);
    } else {
      SimpleFace simple;
      GetSimpleFace(store.Faces, k, simple);
      // A simple face has no smoothing group or edge flags of its own, so it gets group 1 and
      // three visible edges.
      face = {simple.A, simple.B, simple.C, 1, true, true, true};
    }
    mesh.faces.push_back(face);
  }
  return mesh;
}

// Signed volume of a closed mesh: positive when every face turns outwards.
double SignedVolume(const Mesh& mesh) {
  // Adds up the tetrahedra between the origin and each face, a sixth of the determinant of the
  // corners. The tiny sphere's face gives 1000000 / 6, about 166667, and swapping two of its
  // corners would make that negative. For a closed mesh the sum does not depend on where the
  // origin lies, which matters for cylinders that start at X 0.
  double volume = 0;
  for (const FullFace& f : mesh.faces) {
    const auto& a = mesh.vertices[f.A];
    const auto& b = mesh.vertices[f.B];
    const auto& c = mesh.vertices[f.C];
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0])) /
              6;
  }
  return volume;
}

// Every undirected edge belongs to exactly two faces, once in each direction.
void ExpectClosed(const Mesh& mesh, const std::string& name) {
  // Counts each edge by direction, from p to q. Two neighbours that turn the same way cross their
  // shared edge in opposite directions.
  std::map<std::pair<int, int>, int> directed;
  for (const FullFace& f : mesh.faces)
    for (auto [p, q] : {std::pair{f.A, f.B}, std::pair{f.B, f.C}, std::pair{f.C, f.A}})
      ++directed[{p, q}];
  for (const auto& [edge, count] : directed) {
    // A count of 2 means that a face is doubled or turned the wrong way. A missing reverse edge
    // below means a hole.
    EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << name;
  }
}

TEST(BundledTemplates, SpheresAreClosedOutwardIcospheresOfRadius100) {
  // Each finer sphere has four times the faces, and a closed triangle mesh of this kind has half
  // as many vertices as faces, plus 2: 80 / 2 + 2 = 42.
  for (auto [file, vertices, faces] :
       {std::tuple{"sphere-42.asc", 42, 80}, std::tuple{"sphere-162.asc", 162, 320},
        std::tuple{"sphere-642.asc", 642, 1280}}) {
    CollectingMessages messages;
    TemplateStore store;
    ASSERT_TRUE(
        LoadTemplate(store, TemplateShape::Sphere, test::BundledTemplatePath(file), messages).Ok())
        << file;
    const Mesh mesh = ReadMesh(store);
    EXPECT_EQ(mesh.vertices.size(), size_t(vertices)) << file;
    EXPECT_EQ(mesh.faces.size(), size_t(faces)) << file;
    for (const auto& v : mesh.vertices)
      EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 100.0, 1e-4) << file;
    ExpectClosed(mesh, file);
    // The volume of a ball of radius 100, since 100 cubed is 1e6.
    const double ball = 4.0 / 3.0 * M_PI * 1e6;
    // The flat faces lie inside the ball, so the mesh must stay below its volume. The positive
    // lower bound also fails a mesh whose faces turn inwards.
    EXPECT_GT(SignedVolume(mesh), 0.8 * ball) << file;
    EXPECT_LT(SignedVolume(mesh), ball) << file;
  }
}

TEST(BundledTemplates, CylindersAreClosedWithOutlineEdgesAndSmoothingGroups) {
  for (auto [file, sides] : {std::pair{"cylinder-8.asc", 8}, std::pair{"cylinder-16.asc", 16},
                             std::pair{"cylinder-32.asc", 32}}) {
    CollectingMessages messages;
    TemplateStore store;
    ASSERT_TRUE(
        LoadTemplate(store, TemplateShape::Cylinder, test::BundledTemplatePath(file), messages)
            .Ok())
        << file;
    const Mesh mesh = ReadMesh(store);
    // Each side takes two triangles on the wall and one in each cap, so 8 sides make 32 faces.
    EXPECT_EQ(mesh.faces.size(), size_t(4 * sides)) << file;
    for (const auto& v : mesh.vertices) {
      const double across = std::hypot(v[1], v[2]);
      const bool onEnd = std::fabs(v[0]) < 1e-6 || std::fabs(v[0] - 100) < 1e-6;
      EXPECT_TRUE(onEnd) << file;
      // Distance from the X axis: 20 on a rim, 0 at the centre of a cap.
      EXPECT_TRUE(std::fabs(across - 20) < 1e-5 || across < 1e-6) << file;  // rim or cap centre
    }
    ExpectClosed(mesh, file);
    const double solid = M_PI * 400 * 100;
    // A prism with 8 sides fills about 0.9003 of the round cylinder, so the coarsest template
    // passes this bound by very little.
    EXPECT_GT(SignedVolume(mesh), 0.9 * solid) << file;
    EXPECT_LT(SignedVolume(mesh), solid) << file;

    // Visible edges are the two rims and the side lines: 3 per side.
    std::set<std::pair<int, int>> visible;
    std::set<int> groups;
    for (const FullFace& f : mesh.faces) {
      // Stores the smaller corner number first, so an edge flagged by both of its faces enters the
      // set once.
      auto add = [&](int p, int q) { visible.insert({std::min(p, q), std::max(p, q)}); };
      if (f.AB) add(f.A, f.B);
      if (f.BC) add(f.B, f.C);
      if (f.CA) add(f.C, f.A);
      groups.insert(f.Smoothing);
    }
    // With 8 sides that is 24 edges: 8 on each rim and 8 along the wall.
    EXPECT_EQ(visible.size(), size_t(3 * sides)) << file;
    for (const auto& [p, q] : visible) {
      const auto &a = mesh.vertices[p], &b = mesh.vertices[q];
      // No visible edge crosses a side diagonally or runs to a cap centre.
      const bool alongAxis = std::hypot(a[1] - b[1], a[2] - b[2]) < 1e-6;
      // Equal X values put both corners on the same end. The second test tells a rim corner, 20
      // from the axis, from a cap centre at 0.
      const bool onOneRim = std::fabs(a[0] - b[0]) < 1e-6 && std::hypot(a[1], a[2]) > 1;
      EXPECT_TRUE(alongAxis || onOneRim) << file;
    }
    // Compares the whole set, so a missing group fails as much as an additional one.
    EXPECT_EQ(groups, (std::set<int>{1, 2, 3})) << file;
  }
}

}  // namespace
}  // namespace zelto
