// The .3DS export driver: the two passes, what lands in the file, and how a
// refusal or a failed write is reported without losing the old file.
#include "scene/export3ds.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <set>

#include "app/output_formats.h"
#include "scene/trivex_direct.h"
#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

// ---- Reading chunks back ----

uint16_t U16(const std::string& b, size_t at) {
  // Low byte first. Without the casts a char of 0x80 or more could be sign-extended and overwrite
  // the high byte. Both at and at + 1 must lie inside the string.
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}

uint32_t U32(const std::string& b, size_t at) {
  // The low word comes first, so the bytes 78 56 34 12 give 0x12345678. The high word is widened
  // before the shift, which keeps its top bit out of a signed int.
  return U16(b, at) | (uint32_t{U16(b, at + 2)} << 16);
}

float F32(const std::string& b, size_t at) {
  const uint32_t bits = U32(b, at);
  float value;
  // Copying the bits avoids the aliasing rules that a pointer cast would break, and since U32 has
  // already put the bytes in order, the result does not depend on the host's byte order.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A chunk header is six bytes, a 16-bit id and a 32-bit length, and the length counts the header
// too. End() is therefore the offset just past the chunk, where its next sibling starts.
struct Chunk {
  uint16_t Id = 0;
  size_t Offset = 0;  // of the header
  uint32_t Length = 0;
  size_t End() const { return Offset + Length; }
};

// Walks the siblings in [begin, end) by jumping from header to header: a chunk at 6 with length 10
// puts the next one at 16. Begin has to be the offset of a header, so callers first skip any fixed
// data of the parent.
std::vector<Chunk> Children(const std::string& b, size_t begin, size_t end) {
  std::vector<Chunk> chunks;
  while (begin + 6 <= end) {
    Chunk c{U16(b, begin), begin, U32(b, begin + 2)};
    // A length under six could keep the walk on the same spot forever, and one past the end would
    // leave the parent. Either ends the walk quietly with the chunks found so far, so damage shows
    // up as missing entries in the tests.
    if (c.Length < 6 || c.End() > end) break;
    chunks.push_back(c);
    begin = c.End();
  }
  return chunks;
}

// One named object of the editor data chunk.
struct NamedObject {
  std::string Name;
  std::vector<Chunk> Parts;  // the chunks after the name
  Chunk Whole;
};

// Chunk offsets count from the start of Bytes, so a Chunk has meaning only together with the Bytes
// of its own scene. Tests that compare two files must pair them accordingly.
struct SceneFile {
  std::string Bytes;
  std::vector<NamedObject> Objects;
  std::vector<Chunk> Editor;  // children of the editor data chunk

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& o : Objects) names.push_back(o.Name);
    return names;
  }
  const NamedObject& Object(const std::string& name) const {
    for (const auto& o : Objects)
      if (o.Name == name) return o;
    // The exception fails the running test and names the missing object, which an empty result
    // would hide.
    throw std::runtime_error("no object " + name);
  }
  // The pointer leads into the given vector and is valid only as long as that vector lives. This
  // is why Points and Material keep their child lists in local variables.
  const Chunk* Find(const std::vector<Chunk>& chunks, uint16_t id) const {
    for (const Chunk& c : chunks)
      if (c.Id == id) return &c;
    return nullptr;
  }
  // Vertices of a mesh object.
  std::vector<std::array<float, 3>> Points(const std::string& name) const {
    // The name must belong to a mesh object, since the mesh chunk and its vertex list are both
    // needed.
    const NamedObject& o = Object(name);
    const Chunk* mesh = Find(o.Parts, 0x4100);
    const std::vector<Chunk> parts = Children(Bytes, mesh->Offset + 6, mesh->End());
    const Chunk* list = Find(parts, 0x4110);
    std::vector<std::array<float, 3>> points;
    const uint16_t count = U16(Bytes, list->Offset + 6);
    for (size_t k = 0; k < count; ++k) {
      // Six bytes of header and two of count come before the vertices, which take three 4-byte
      // floats each. Vertex 2 thus starts at 8 + 24 = 32 bytes into the chunk.
      const size_t at = list->Offset + 8 + 12 * k;
      points.push_back({F32(Bytes, at), F32(Bytes, at + 4), F32(Bytes, at + 8)});
    }
    return points;
  }
  std::string Material(const std::string& name) const {
    const NamedObject& o = Object(name);
    const Chunk* mesh = Find(o.Parts, 0x4100);
    const std::vector<Chunk> parts = Children(Bytes, mesh->Offset + 6, mesh->End());
    const Chunk* faces = Find(parts, 0x4120);
    // The face chunk holds a count, then eight bytes for each face, and only then its own child
    // chunks. With 80 faces the children begin 8 + 640 = 648 bytes in; starting any earlier would
    // read face data as headers.
    const size_t records = faces->Offset + 8 + 8 * size_t{U16(Bytes, faces->Offset + 6)};
    const std::vector<Chunk> groups = Children(Bytes, records, faces->End());
    const Chunk* group = Find(groups, 0x4130);
    // The stored name ends in a zero byte, where the conversion from a C string stops. A mesh
    // without a material group gives an empty string.
    return group ? std::string(Bytes.c_str() + group->Offset + 6) : std::string();
  }
};

SceneFile ReadScene(const std::string& path) {
  SceneFile scene;
  scene.Bytes = test::ReadFile(path);
  const std::string& b = scene.Bytes;
  EXPECT_GE(b.size(), 32u);
  // ASSERT macros work only in functions that return void, so each fatal check here is an EXPECT
  // followed by a return. The caller then gets a scene without objects.
  if (b.size() < 32) return scene;
  EXPECT_EQ(U16(b, 0), 0x4D4D);
  EXPECT_EQ(U32(b, 2), b.size());  // the main chunk is the whole file
  const std::vector<Chunk> top = Children(b, 6, b.size());
  const Chunk* editor = scene.Find(top, 0x3D3D);
  EXPECT_NE(editor, nullptr);
  if (!editor) return scene;
  scene.Editor = Children(b, editor->Offset + 6, editor->End());
  for (const Chunk& c : scene.Editor) {
    // Other chunks, such as the mesh version and the material definitions, stay available through
    // Editor.
    if (c.Id != 0x4000) continue;
    NamedObject o;
    o.Whole = c;
    o.Name = b.c_str() + c.Offset + 6;
    // The parts start after the header, the name and its zero byte: for Atom01 that is 6 + 6 + 1 =
    // 13 bytes into the object.
    o.Parts = Children(b, c.Offset + 6 + o.Name.size() + 1, c.End());
    scene.Objects.push_back(o);
  }
  return scene;
}

// The mean of the vertices, which for the symmetric sphere and cylinder meshes is their centre. An
// empty list divides zero by zero, and EXPECT_NEAR rejects the resulting NaN.
std::array<double, 3> Centroid(const std::vector<std::array<float, 3>>& points) {
  std::array<double, 3> sum{};
  for (const auto& p : points)
    for (int i = 0; i < 3; ++i) sum[i] += p[i];
  for (double& s : sum) s /= static_cast<double>(points.size());
  return sum;
}

// ---- Fixture ----

struct Export3dsFixture : ::testing::Test {
  TestMolecule m;
  TemplateStores templates = test::BundledTemplates();
  Style style = test::BallAndStick(500);
  SceneOptions& options = style.Options;
  MaterialBlock materials;
  CollectingMessages messages;
  TrivexCalls trivex = DirectTrivexCalls();
  test::TempDir dir;

  // C(0,0,0)-C(300,0,0)-O(300,400,0): two bonds, three atoms.
  void MakeSmallMolecule() {
    Atom& a = m.AddAtom(" C  ", 0, 0, 0);
    Atom& b = m.AddAtom(" C  ", 300, 0, 0);
    Atom& c = m.AddAtom(" O  ", 300, 400, 0);
    m.Join(a, b);
    m.Join(b, c);
  }

  ExportResult Export(const std::string& path) {
    const Scene scene = test::SceneOf(m, style);
    return Export3ds({path, scene, templates, options, materials, trivex, messages});
  }

  // Runs after each test that uses this fixture directly, refused and failed exports included. A
  // size left above zero would mean that an export ended without clearing the count of its sizing
  // pass.
  void TearDown() override { EXPECT_EQ(READMESHSIZE(), 0u) << "library left counting"; }
};

TEST_F(Export3dsFixture, WithoutMaterialDefinitionsTheObjectsFollowTheMeshVersion) {
  MakeSmallMolecule();
  const std::string defined = dir.File("defined.3ds"), plain = dir.File("plain.3ds");
  ASSERT_TRUE(Export(defined).Ok());
  // Nothing else changes between the two exports, so any difference in the files comes from this
  // option.
  options.MaterialDefinitions = false;
  ASSERT_TRUE(Export(plain).Ok());
  const SceneFile scene = ReadScene(plain);
  ASSERT_GE(scene.Editor.size(), 2u);
  EXPECT_EQ(scene.Editor[0].Id, 0x3D3E);
  EXPECT_EQ(scene.Editor[1].Id, 0x4000);
  // The definitions are all that differs: the objects are the same bytes.
  const SceneFile withDefinitions = ReadScene(defined);
  ASSERT_EQ(withDefinitions.Objects.size(), scene.Objects.size());
  for (size_t i = 0; i < scene.Objects.size(); ++i) {
    // The definitions shift the offsets of the objects, so each range is cut from its own file by
    // its own offset.
    const Chunk a = scene.Objects[i].Whole, b = withDefinitions.Objects[i].Whole;
    EXPECT_EQ(scene.Bytes.substr(a.Offset, a.Length),
              withDefinitions.Bytes.substr(b.Offset, b.Length))
        << scene.Objects[i].Name;
  }
}

TEST_F(Export3dsFixture, SpotlightsThenBondsNewestFirstThenAtoms) {
  MakeSmallMolecule();
  const std::string path = dir.File("small.3ds");
  ASSERT_TRUE(Export(path).Ok());
  const SceneFile scene = ReadScene(path);
  EXPECT_EQ(scene.Names(),
            (std::vector<std::string>{"Spot01", "Spot02", "Spot03", "Spot04", "Bond01", "Bond02",
                                      "Atom01", "Atom02", "Atom03"}));
  // No material file: between the mesh version and the first light only
  // the definitions of the materials the objects name, in the order the
  // objects first name them.
  ASSERT_GE(scene.Editor.size(), 5u);
  EXPECT_EQ(scene.Editor[0].Id, 0x3D3E);
  // Bonds are written before atoms, which puts Copper first. The two carbons share one material
  // and so one definition, leaving three entries at positions 1 to 3 and the first light at 4.
  const std::vector<std::string> used{"Copper", "Black Plstc", "Red Plstc"};
  for (size_t i = 0; i < used.size(); ++i) {
    const Chunk& entry = scene.Editor[1 + i];
    ASSERT_EQ(entry.Id, 0xAFFF) << i;
    const std::vector<Chunk> parts = Children(scene.Bytes, entry.Offset + 6, entry.End());
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].Id, 0xA000);
    EXPECT_EQ(std::string(scene.Bytes.c_str() + parts[0].Offset + 6), used[i]);
  }
  EXPECT_EQ(scene.Editor[4].Id, 0x4000);

  // Instances are placed, not template copies: each sphere is centred on its
  // atom in scene axes with radius 120; Bond01 is the newest bond (C-O).
  const std::array<std::array<double, 3>, 3> centres{{{0, 0, 0}, {300, 0, 0}, {300, 0, -400}}};
  for (int i = 0; i < 3; ++i) {
    const auto points = scene.Points("Atom0" + std::to_string(i + 1));
    ASSERT_EQ(points.size(), 42u);
    const auto c = Centroid(points);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], centres[i][k], 1e-3);
    // One vertex is measured for the radius; the centroid check above has already fixed the
    // centre.
    EXPECT_NEAR(std::hypot(points[0][0] - c[0], points[0][1] - c[1], points[0][2] - c[2]), 120,
                1e-3);
  }
  // The midpoint of the C-O bond between (300, 0, 0) and (300, 0, -400). The C-C bond would give X
  // = 150 and Z = 0, so this also proves the newest-first order.
  const auto bond = Centroid(scene.Points("Bond01"));
  EXPECT_NEAR(bond[0], 300, 1e-3);
  EXPECT_NEAR(bond[2], -200, 1.0);
  EXPECT_EQ(scene.Material("Atom03"), "Red Plstc");
  EXPECT_EQ(scene.Material("Bond01"), "Copper");
  // One beep for the export as a whole, although it goes through the scene twice.
  EXPECT_EQ(messages.Beeps, 1);
}

// Both exports use the same counters and the same library, so equal bytes show that neither
// carries anything over, such as object numbers, into the next export.
TEST_F(Export3dsFixture, RepeatedExportsAreByteIdentical) {
  MakeSmallMolecule();
  ASSERT_TRUE(Export(dir.File("a.3ds")).Ok());
  ASSERT_TRUE(Export(dir.File("b.3ds")).Ok());
  EXPECT_EQ(test::ReadFile(dir.File("a.3ds")), test::ReadFile(dir.File("b.3ds")));
}

TEST_F(Export3dsFixture, NamesGrowPastTwoDigits) {
  for (int i = 0; i < 150; ++i) m.AddAtom(" C  ", i * 400, 0, 0);
  ASSERT_TRUE(Export(dir.File("many.3ds")).Ok());
  const auto names = ReadScene(dir.File("many.3ds")).Names();
  ASSERT_EQ(names.size(), 154u);
  EXPECT_EQ(names[4], "Atom01");
  EXPECT_EQ(names[12], "Atom09");
  EXPECT_EQ(names[13], "Atom10");
  EXPECT_EQ(names[103], "Atom100");
  EXPECT_EQ(names.back(), "Atom150");
}

TEST_F(Export3dsFixture, BondMaterialAndShadowChunksFollowTheOptions) {
  MakeSmallMolecule();
  // The shadow chunks record what is switched off: 0x4012 appears when casting is off and 0x4017
  // when receiving is off, in that order. With both on there is neither, as in the last case.
  struct Case {
    uint8_t bondMaterial;
    bool cast, receive;
    const char* material;
    std::vector<uint16_t> shadowChunks;
  } cases[] = {
      {BondCopper, true, false, "Copper", {0x4017}},
      {BondSilver, false, false, "Silver", {0x4012, 0x4017}},
      {BondGold, false, true, "Gold (light)", {0x4012}},
      {BondGold, true, true, "Gold (light)", {}},
  };
  for (const Case& c : cases) {
    // Options outlive the loop pass, so each case sets all three values and inherits none from the
    // case before.
    options.RenderBondMat = c.bondMaterial;
    options.AtomCastShadow = c.cast;
    options.AtomRecvShadow = c.receive;
    ASSERT_TRUE(Export(dir.File("m.3ds")).Ok());
    const SceneFile scene = ReadScene(dir.File("m.3ds"));
    EXPECT_EQ(scene.Material("Bond02"), c.material);
    // The options are named after atoms but apply to bonds as well, so one object of each kind is
    // checked.
    for (const char* name : {"Bond01", "Atom01"}) {
      std::vector<uint16_t> shadows;
      // Everything beside the mesh chunk is collected, so an unexpected extra chunk fails the
      // comparison too.
      for (const Chunk& part : scene.Object(name).Parts)
        if (part.Id != 0x4100) shadows.push_back(part.Id);
      EXPECT_EQ(shadows, c.shadowChunks) << name << " " << c.material;
    }
  }
}

TEST_F(Export3dsFixture, TheViewTurnsTheMoleculeButNotTheLights) {
  MakeSmallMolecule();
  ASSERT_TRUE(Export(dir.File("plain.3ds")).Ok());
  style.Rotation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};  // a quarter turn in the screen plane
  ASSERT_TRUE(Export(dir.File("turned.3ds")).Ok());
  const SceneFile plain = ReadScene(dir.File("plain.3ds"));
  const SceneFile turned = ReadScene(dir.File("turned.3ds"));
  for (const char* light : {"Spot01", "Spot04"}) {
    const Chunk a = plain.Object(light).Whole, b = turned.Object(light).Whole;
    EXPECT_EQ(plain.Bytes.substr(a.Offset, a.Length), turned.Bytes.substr(b.Offset, b.Length));
  }
  // Atom02 at model (300, 0, 0) turns to (0, -300, 0): scene (0, 0, 300).
  const auto c = Centroid(turned.Points("Atom02"));
  EXPECT_NEAR(c[0], 0, 1e-3);
  EXPECT_NEAR(c[1], 0, 1e-3);
  EXPECT_NEAR(c[2], 300, 1e-3);
}

// A scene of lights alone is refused by every writer, which touches no file
// and leaves no temporary; a scene with one object is written. The .asc
// export gives every atom its fixed sphere, so sticks mode of atoms without
// bonds is a scene there and nowhere else.
TEST_F(Export3dsFixture, EveryWriterRefusesASceneOfLightsAlone) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, bool>> atoms;  // type, and whether bonded to the next
    DisplayMode mode;
    bool hideHydrogens, hideUnbonded;
    std::set<std::string> writtenBy;  // the rows that write it
  } cases[] = {
      {"a hidden hydrogen", {{" H  ", false}}, DisplayBallStick, true, false, {}},
      {"hidden hydrogens and their bond",
       {{" H  ", true}, {" H  ", false}},
       DisplaySticks,
       true,
       false,
       {}},
      {"sticks of atoms without bonds",
       {{" C  ", false}, {" O  ", false}},
       DisplaySticks,
       false,
       false,
       {"asc"}},
      {"hidden unbonded atoms", {{" C  ", false}}, DisplaySpacefill, false, true, {}},
      {"sticks of a bond",
       {{" C  ", true}, {" O  ", false}},
       DisplaySticks,
       false,
       false,
       {"3ds", "asc", "glb", "gltf", "obj", "stl", "3mf"}},
  };
  for (const Case& c : cases) {
    for (const OutputFormat& row : OutputFormats()) {
      SCOPED_TRACE(std::string(c.what) + " as " + std::string(row.Name));
      TestMolecule molecule;
      for (size_t i = 0; i < c.atoms.size(); ++i)
        molecule.AddAtom(c.atoms[i].first, int32_t(i) * 400, 0, 0);
      for (size_t i = 0; i + 1 < c.atoms.size(); ++i)
        if (c.atoms[i].second) molecule.Join(molecule.AtomAt(i), molecule.AtomAt(i + 1));
      for (size_t i = 0; i < c.atoms.size(); ++i)  // as perception marks them
        if (!c.atoms[i].second && (i == 0 || !c.atoms[i - 1].second))
          molecule.AtomAt(i).Flags |= Unbonded;
      style = test::BallAndStick(500);
      style.Mode = c.mode;
      options.HideHydrogens = c.hideHydrogens;
      options.HideUnbonded = c.hideUnbonded;

      test::TempDir folder;
      const std::string target = folder.File("scene" + std::string(row.Extensions.front()));
      test::WriteFile(target, "good old file");
      const Scene scene = test::SceneOf(molecule, style, {row.Supports.Turn, row.Supports.Mode});
      const ExportResult result =
          row.Write({target, scene, templates, options, materials, trivex, messages});
      if (c.writtenBy.contains(std::string(row.Name))) {
        EXPECT_TRUE(result.Ok()) << result.Message;
        EXPECT_TRUE(test::ReadFile(target) != "good old file");
        continue;
      }
      EXPECT_EQ(result.Status, ExportStatus::EmptyScene);
      EXPECT_EQ(result.Message, "nothing to export: the scene shows no atom and no bond");
      EXPECT_TRUE(test::ReadFile(target) == "good old file") << "the target was touched";
      EXPECT_EQ(folder.Entries(),
                std::vector<std::string>{"scene" + std::string(row.Extensions.front())});
    }
  }
}

TEST_F(Export3dsFixture, RefusalsNeverTouchTheTarget) {
  const std::string target = dir.File("keep.3ds");
  test::WriteFile(target, "good old file");
  // The fixture's molecule is still empty here, so this export has to come before
  // MakeSmallMolecule.
  EXPECT_EQ(Export(target).Status, ExportStatus::NoMolecule);
  MakeSmallMolecule();
  TemplateStores none;
  // Swapping takes the templates away for one export, and the second swap brings them back. Each
  // refusal below thus has a single cause; a missing template could otherwise be reported in place
  // of the missing library.
  std::swap(templates, none);
  EXPECT_EQ(Export(target).Status, ExportStatus::TemplatesMissing);
  std::swap(templates, none);
  // A default TrivexCalls has no library function bound.
  TrivexCalls unbound;
  std::swap(trivex, unbound);
  EXPECT_EQ(Export(target).Status, ExportStatus::LibraryRefused);
  std::swap(trivex, unbound);
  EXPECT_EQ(test::ReadFile(target), "good old file");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.3ds"});
}

TEST_F(Export3dsFixture, PathsAndFoldersThatCannotBeWritten) {
  MakeSmallMolecule();
  // The folder "none" does not exist, and the export is expected to report that, not to create it.
  EXPECT_EQ(Export(dir.File("none/x.3ds")).Status, ExportStatus::CannotCreate);

  // The library takes a path of limited length; neither a long file name
  // nor a folder deeper than that limit keeps a scene from being written.
  const std::string longName = dir.File(std::string(240, 'n') + ".3ds");
  ASSERT_TRUE(Export(longName).Ok());
  EXPECT_TRUE(std::filesystem::exists(longName));
  std::string deep = dir.Path();
  // Each pass adds 41 characters and one level, so create_directory always finds the parent in
  // place. The path ends up at least twice as long as the library accepts, while each single name
  // stays short.
  while (deep.size() < 2 * TRIVEX_MAX_PATH) {
    deep += "/" + std::string(40, 'd');
    std::filesystem::create_directory(deep);
  }
  const ExportResult inDeepFolder = Export(deep + "/x.3ds");
  EXPECT_TRUE(inDeepFolder.Ok()) << inDeepFolder.Message;
  // These are the two bytes of the main chunk id, proof that a .3DS scene was written and not just
  // an empty file.
  EXPECT_EQ(test::ReadFile(deep + "/x.3ds").substr(0, 2), std::string("\x4d\x4d", 2));
  EXPECT_EQ(test_files::FolderEntries(deep), std::vector<std::string>{"x.3ds"});

  // A folder already has the target's name, and the file inside it means it cannot be replaced as
  // an empty one might be. The loop below checks that the failed export leaves no temporary
  // behind.
  std::filesystem::create_directory(dir.File("taken.3ds"));
  test::WriteFile(dir.File("taken.3ds/inside"), "x");
  EXPECT_EQ(Export(dir.File("taken.3ds")).Status, ExportStatus::CannotCreate);
  for (const auto& entry : dir.Entries()) EXPECT_EQ(entry.find(".zelto-"), std::string::npos);
}

TEST_F(Export3dsFixture, AFullDiskKeepsTheOldFile) {
  for (int i = 0; i < 100; ++i) m.AddAtom(" C  ", i * 400, 0, 0);
  const std::string target = dir.File("full.3ds");
  test::WriteFile(target, "good old file");
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 8192;
  setrlimit(RLIMIT_FSIZE, &limit);
  const ExportResult result = Export(target);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result.Status, ExportStatus::WriteFailed);
  EXPECT_EQ(test::ReadFile(target), "good old file");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"full.3ds"});
}

// ---- The protocol, seen through a recording library ----

struct Recording {
  std::vector<std::string> Calls;
  // The defaults describe a library that accepts everything: zero means success for opening, while
  // for the header and the close zero means failure.
  uint16_t OpenResult = 0;
  uint16_t HeaderResult = 1;
  uint16_t CloseResult = 1;
  std::string OpenedPath;
  // A null table and a count of -99 show that the header was never requested.
  const MaterialTable* Table = nullptr;
  int32_t Count = -99;
};
// The library calls are plain function pointers without a context argument, so the fakes find
// their log through this global. It is set only while a ProtocolFixture test runs.
Recording* recording = nullptr;

uint16_t FakeOpen(const char* path) {
  // A null path starts the sizing pass, which counts and writes nothing; a real path starts the
  // writing pass. OpenResult applies only to the second.
  if (!path) {
    recording->Calls.push_back("open sizing");
    return 0;
  }
  recording->Calls.push_back("open path");
  recording->OpenedPath = path;
  // The export moves the finished temporary over the target, so an accepted open must leave a real
  // file. A refused one creates nothing.
  if (recording->OpenResult == 0) test::WriteFile(path, "written");
  return recording->OpenResult;
}
uint16_t FakeHeader(const MaterialTable* table, int32_t count) {
  recording->Calls.push_back("header");
  // The pointer is kept for comparison and never followed, so a test may pass the address of
  // something else.
  recording->Table = table;
  recording->Count = count;
  return recording->HeaderResult;
}
uint16_t FakeMesh(const char* name, const void* faces, const void* vertices, uint16_t simple,
                  const char* material, uint16_t shadow) {
  // Faces and vertices each start with a 16-bit count, low byte first. Logging the counts shows
  // which template was passed without storing the mesh.
  auto count = [](const void* block) {
    const auto* b = static_cast<const unsigned char*>(block);
    return std::to_string(b[0] | (b[1] << 8));
  };
  recording->Calls.push_back(std::string("mesh ") + name + " f" + count(faces) + " v" +
                             count(vertices) + " s" + std::to_string(simple) + " " + material +
                             " " + std::to_string(shadow));
  return 1;
}
uint16_t FakeSpot(const char* name, const float* p, const float*, uint32_t colour, uint16_t hot,
                  uint16_t fall, uint16_t shadowed) {
  // Only the second coordinate of the position is logged, and the target point not at all, so the
  // log does not cover them. std::to_string prints six decimals, as in 31.250000.
  recording->Calls.push_back(std::string("spot ") + name + " " + std::to_string(p[1]) + " " +
                             std::to_string(colour) + " " + std::to_string(hot) + "/" +
                             std::to_string(fall) + " " + std::to_string(shadowed));
  return 1;
}
uint16_t FakeClose() {
  recording->Calls.push_back("close");
  return recording->CloseResult;
}

struct ProtocolFixture : Export3dsFixture {
  Recording log;
  void SetUp() override {
    recording = &log;
    // Starts from an empty set, so none of the real library's functions remains bound beside the
    // five fakes.
    trivex = TrivexCalls{};
    trivex.OPEN3DSFILE = FakeOpen;
    trivex.WRITE3DSHEADER = FakeHeader;
    trivex.WRITE3DSMESH = FakeMesh;
    trivex.WRITE3DSSPOTLIGHT = FakeSpot;
    trivex.CLOSE3DSFILE = FakeClose;
    MakeSmallMolecule();
  }
  // Replaces the base class check of the mesh size, since the real library takes no part in these
  // tests.
  void TearDown() override { recording = nullptr; }
};

TEST_F(ProtocolFixture, BothPassesMakeTheSameCalls) {
  int dummy = 0;
  // Any non-null address will do, because the table is only passed through to FakeHeader.
  materials.CurrentMaterials = reinterpret_cast<const MaterialTable*>(&dummy);
  materials.MaterialCount = 2;
  const std::string target = dir.File("p.3ds");
  ASSERT_TRUE(Export(target).Ok());
  // One list serves for both passes, so the object names must start again at 01 in the second. If
  // the passes differed, the size counted in the first would not fit what the second writes.
  const std::vector<std::string> pass = {
      "spot Spot01 31.250000 12632256 5/30 1",  // R/16 with R = 500
      "spot Spot02 31.250000 12632256 5/30 1",     "spot Spot03 2500.000000 12632256 25/30 1",
      "spot Spot04 -2500.000000 12632256 25/30 1", "mesh Bond01 f32 v18 s0 Copper 2",
      "mesh Bond02 f32 v18 s0 Copper 2",           "mesh Atom01 f80 v42 s1 Black Plstc 2",
      "mesh Atom02 f80 v42 s1 Black Plstc 2",      "mesh Atom03 f80 v42 s1 Red Plstc 2",
  };
  std::vector<std::string> expected = {"open sizing"};
  expected.insert(expected.end(), pass.begin(), pass.end());
  expected.push_back("open path");
  // The header belongs to the writing pass alone, after the file is opened and before the first
  // object.
  expected.push_back("header");
  expected.insert(expected.end(), pass.begin(), pass.end());
  expected.push_back("close");
  EXPECT_EQ(log.Calls, expected);
  EXPECT_EQ(log.Table, materials.CurrentMaterials);
  EXPECT_EQ(log.Count, 2);
  // The library wrote a temporary beside the target, which then took its place.
  EXPECT_EQ(log.OpenedPath.rfind(dir.Path() + "/", 0), 0u);
  EXPECT_LE(log.OpenedPath.size(), size_t{TRIVEX_MAX_PATH});
  EXPECT_EQ(test::ReadFile(target), "written");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"p.3ds"});
}

TEST_F(ProtocolFixture, LibraryRefusalsAreReported) {
  // The three results the fake library will give, and the status the export must make of them.
  struct Case {
    uint16_t open, header, close;
    ExportStatus status;
  } cases[] = {
      {TRIVEX_OPEN_NOTHING_COUNTED, 1, 1, ExportStatus::LibraryRefused},
      {TRIVEX_OPEN_ALREADY_OPEN, 1, 1, ExportStatus::LibraryRefused},
      {TRIVEX_OPEN_CANNOT_CREATE, 1, 1, ExportStatus::CannotCreate},
      {TRIVEX_OPEN_TOO_LARGE, 1, 1, ExportStatus::SceneTooLarge},
      {0, 0, 1, ExportStatus::LibraryRefused},  // the header was refused
      {0, 1, 0, ExportStatus::WriteFailed},     // a write or the close failed
  };
  const std::string target = dir.File("keep.3ds");
  for (const Case& c : cases) {
    test::WriteFile(target, "good old file");
    // Assigning over the log clears it in place, so the global pointer stays valid. The results
    // have to be set afterwards or this would erase them.
    log = Recording{};
    log.OpenResult = c.open;
    log.HeaderResult = c.header;
    log.CloseResult = c.close;
    const ExportResult result = Export(target);
    EXPECT_EQ(result.Status, c.status) << c.open << c.header << c.close;
    EXPECT_FALSE(result.Message.empty());
    EXPECT_EQ(test::ReadFile(target), "good old file");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.3ds"});
    // Once the file is open, a refused header must still be followed by a close, or the library
    // would stay open for the next export.
    if (c.open == 0 && c.header == 0) {
      EXPECT_EQ(log.Calls.back(), "close");
    }
  }
}

TEST_F(ProtocolFixture, MoreThan65535AtomsKeepTheirNamesApart) {
  for (int i = 0; i < 65537; ++i) m.AddAtom(" C  ", (i % 256) * 400, (i / 256) * 400, 0);
  ASSERT_TRUE(Export(dir.File("c.3ds")).Ok());
  std::set<std::string> names;
  size_t meshes = 0;
  for (const std::string& call : log.Calls)
    if (call.rfind("mesh Atom", 0) == 0) {
      ++meshes;
      names.insert(call.substr(5, call.find(' ', 5) - 5));
    }
  EXPECT_EQ(meshes, 2u * 65540);  // both passes
  EXPECT_EQ(names.size(), 65540u);
  EXPECT_TRUE(names.count("Atom65540"));
}

}  // namespace
}  // namespace zelto
