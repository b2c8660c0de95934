// The STL and 3MF writers, read back by hand and by real readers (admesh,
// assimp, unzip), and their behaviour when the target cannot be written.
#include <Model/COM/NMR_DLLInterfaces.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <regex>

#include "print/print_export.h"
#include "print/stl_writer.h"
#include "print/threemf_writer.h"
#include "print/zip_writer.h"
#include "print_test_support.h"

namespace zelto::test {
namespace {

// Water-like: an oxygen and two hydrogens, bonded, in ball and stick.
void MakeSmallMolecule(ShownMolecule& molecule) {
  Atom& o = molecule.AddAtom(" O  ", 0, 0, 0);
  Atom& h1 = molecule.AddAtom(" H  ", 1.5, 0.4, 0);
  Atom& h2 = molecule.AddAtom(" H  ", -0.5, 1.4, 0.3);
  molecule.Join(o, h1);
  molecule.Join(o, h2);
  molecule.Show(DisplayBallStick);
}

uint32_t LittleWord(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

float LittleFloat(const std::string& bytes, size_t at) {
  const uint32_t bits = LittleWord(bytes, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

class Writers : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSmallMolecule(molecule);
    PrintOptions print;
    print.DetailMm = 0.2;
    result = molecule.Build(print, mesh, /*colours=*/true);
    ASSERT_TRUE(result.Ok()) << result.Message;
  }
  ShownMolecule molecule;
  SolidMesh mesh;
  SolidResult result;
  TempDir dir;
};

TEST_F(Writers, StlHoldsEveryTriangleWithItsOutwardNormal) {
  ASSERT_TRUE(WriteStl(dir / "w.stl", mesh).Ok());
  const std::string bytes = ReadFile(dir / "w.stl");
  ASSERT_EQ(bytes.size(), 84 + 50 * mesh.Triangles.size());
  EXPECT_NE(bytes.compare(0, 5, "solid"), 0) << "a binary STL must not read as ASCII";
  EXPECT_EQ(LittleWord(bytes, 80), mesh.Triangles.size());
  for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
    const size_t at = 84 + 50 * t;
    float normal[3], corner[3][3];
    for (int i = 0; i < 3; ++i) normal[i] = LittleFloat(bytes, at + 4 * i);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 3; ++i) {
        corner[c][i] = LittleFloat(bytes, at + 12 + 12 * c + 4 * i);
        ASSERT_EQ(corner[c][i], mesh.Vertices[mesh.Triangles[t][c]][i]);
      }
    // The normal agrees with the winding: the right-hand rule.
    float u[3], v[3];
    for (int i = 0; i < 3; ++i)
      u[i] = corner[1][i] - corner[0][i], v[i] = corner[2][i] - corner[0][i];
    const float cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                            u[0] * v[1] - u[1] * v[0]};
    EXPECT_GE(normal[0] * cross[0] + normal[1] * cross[1] + normal[2] * cross[2], 0) << t;
    EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1, 1e-4);
  }
  ExpectClosedShell(RunAdmesh(dir / "w.stl"));
}

// What the 3MF Consortium's own library reads back from a package.
struct ThreeMfRead {
  bool Read = false;
  std::string Error;
  DWORD Unit = 0, Warnings = 0;
  size_t Objects = 0;
  std::vector<std::array<float, 3>> Vertices;
  std::vector<std::array<uint32_t, 3>> Triangles;
  std::vector<Rgb> TriangleColours;
  bool ManifoldAndOriented = false;
};

ThreeMfRead ReadWithLib3mf(const std::string& path) {
  using namespace NMR;
  ThreeMfRead read;
  PLib3MFModel* model = nullptr;
  PLib3MFModelReader* reader = nullptr;
  if (lib3mf_createmodel(&model) != LIB3MF_OK) return read;
  lib3mf_model_queryreader(model, "3mf", &reader);
  lib3mf_reader_setstrictmodeactive(reader, true);
  if (lib3mf_reader_readfromfileutf8(reader, path.c_str()) != LIB3MF_OK) {
    DWORD code = 0;
    LPCSTR message = nullptr;
    lib3mf_getlasterror(reader, &code, &message);
    read.Error = message ? message : "unreadable";
  } else {
    read.Read = true;
    lib3mf_reader_getwarningcount(reader, &read.Warnings);
    lib3mf_model_getunit(model, &read.Unit);
    PLib3MFModelResourceIterator* objects = nullptr;
    lib3mf_model_getmeshobjects(model, &objects);
    BOOL more = false;
    while (lib3mf_resourceiterator_movenext(objects, &more) == LIB3MF_OK && more) {
      ++read.Objects;
      PLib3MFModelResource* object = nullptr;
      lib3mf_resourceiterator_getcurrent(objects, &object);
      DWORD vertexCount = 0, triangleCount = 0;
      lib3mf_meshobject_getvertexcount(object, &vertexCount);
      lib3mf_meshobject_gettrianglecount(object, &triangleCount);
      std::vector<MODELMESHVERTEX> vertices(vertexCount);
      std::vector<MODELMESHTRIANGLE> triangles(triangleCount);
      lib3mf_meshobject_getvertices(object, vertices.data(), vertexCount, nullptr);
      lib3mf_meshobject_gettriangleindices(object, triangles.data(), triangleCount, nullptr);
      for (const auto& v : vertices)
        read.Vertices.push_back({v.m_fPosition[0], v.m_fPosition[1], v.m_fPosition[2]});
      for (const auto& t : triangles)
        read.Triangles.push_back({t.m_nIndices[0], t.m_nIndices[1], t.m_nIndices[2]});
      BOOL manifold = false;
      lib3mf_meshobject_ismanifoldandoriented(object, &manifold);
      read.ManifoldAndOriented = manifold;
      PLib3MFPropertyHandler* properties = nullptr;
      lib3mf_meshobject_createpropertyhandler(object, &properties);
      for (DWORD t = 0; t < triangleCount; ++t) {
        DWORD group = 0, index = 0;
        PLib3MFModelBaseMaterial* materials = nullptr;
        Rgb rgb;
        BYTE alpha = 0;
        if (lib3mf_propertyhandler_getbasematerial(properties, t, &group, &index) == LIB3MF_OK &&
            lib3mf_model_getbasematerialbyid(model, group, &materials) == LIB3MF_OK) {
          lib3mf_basematerial_getdisplaycolor(materials, index, &rgb.R, &rgb.G, &rgb.B, &alpha);
          lib3mf_release(materials);
        }
        read.TriangleColours.push_back(rgb);
      }
      lib3mf_release(properties);
      lib3mf_release(object);
    }
    lib3mf_release(objects);
  }
  lib3mf_release(reader);
  lib3mf_release(model);
  return read;
}

TEST_F(Writers, ThreeMfReadsBackInMillimetresWithEveryTriangleInItsAtomsColour) {
  ASSERT_TRUE(Write3mf(dir / "w.3mf", mesh).Ok());
  const ThreeMfRead read = ReadWithLib3mf(dir / "w.3mf");
  ASSERT_TRUE(read.Read) << read.Error;
  EXPECT_EQ(read.Warnings, 0u);
  EXPECT_EQ(read.Unit, DWORD(NMR::MODELUNIT_MILLIMETER));
  EXPECT_EQ(read.Objects, 1u);
  EXPECT_TRUE(read.ManifoldAndOriented);
  EXPECT_EQ(read.Vertices, mesh.Vertices);
  EXPECT_EQ(read.Triangles, mesh.Triangles);
  ASSERT_EQ(read.TriangleColours.size(), mesh.Triangles.size());
  for (size_t t = 0; t < mesh.Triangles.size(); ++t)
    ASSERT_EQ(read.TriangleColours[t], MaterialOf(mesh, mesh.TriangleColours[t]).Diffuse) << t;
  // Both elements of the molecule are there: oxygen and hydrogen.
  const Rgb oxygen = MaterialOf(mesh, molecule.ColourOf(molecule.AtomAt(0))).Diffuse;
  const Rgb hydrogen = MaterialOf(mesh, molecule.ColourOf(molecule.AtomAt(1))).Diffuse;
  ASSERT_NE(oxygen, hydrogen);
  for (const Rgb& element : {oxygen, hydrogen})
    EXPECT_NE(std::find(read.TriangleColours.begin(), read.TriangleColours.end(), element),
              read.TriangleColours.end());
}

// The diffuse colour assimp gives the first mesh of a 3MF file: assimp 5.2
// takes one material per object, the object's default, and ignores the
// triangles' own.
std::optional<Rgb> AssimpMeshColour(const std::string& path, const std::string& dump) {
  const CommandOutput run = RunCommand("assimp dump '" + path + "' '" + dump + "' -x");
  EXPECT_EQ(run.Status, 0) << run.Text;
  const std::string xml = ReadFile(dump);
  std::smatch index;
  if (!std::regex_search(xml, index, std::regex(R"re(<Mesh [^>]*material_index="([0-9]+)")re")))
    return std::nullopt;
  const std::regex diffuse(
      R"(\$clr\.diffuse[^>]*>\s*([0-9.eE+-]+)\s+([0-9.eE+-]+)\s+([0-9.eE+-]+))");
  auto it = std::sregex_iterator(xml.begin(), xml.end(), diffuse);
  for (unsigned long i = 0; it != std::sregex_iterator() && i < std::stoul(index[1]); ++i) ++it;
  if (it == std::sregex_iterator()) return std::nullopt;
  auto channel = [&](int i) { return uint8_t(std::lround(std::stod((*it)[i]) * 255)); };
  return Rgb{channel(1), channel(2), channel(3)};
}

TEST_F(Writers, AssimpReadsTheThreeMfWithItsMaterialColour) {
  ASSERT_TRUE(Write3mf(dir / "w.3mf", mesh).Ok());
  const CommandOutput info = RunCommand("assimp info '" + (dir / "w.3mf") + "'");
  ASSERT_EQ(info.Status, 0) << info.Text;
  std::smatch faces;
  ASSERT_TRUE(std::regex_search(info.Text, faces, std::regex(R"(Faces:\s*([0-9]+))"))) << info.Text;
  EXPECT_EQ(std::stoul(faces[1]), mesh.Triangles.size()) << info.Text;
  // The colour of most of the surface, not of whichever triangle is first.
  std::map<uint16_t, size_t> count;
  for (uint16_t colour : mesh.TriangleColours) ++count[colour];
  const auto most = std::max_element(count.begin(), count.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_EQ(AssimpMeshColour(dir / "w.3mf", dir / "w.assxml"),
            MaterialOf(mesh, most->first).Diffuse);
}

// A tetrahedron with one hydrogen face first and three carbon faces:
// assimp shows it in carbon's colour.
TEST(ThreeMf, TheObjectTakesTheColourOfMostOfItsSurface) {
  const std::vector<Material> materials = {
      MaterialOf(AtomSceneMaterial(ElementTable[kHydrogen].Colour)),
      MaterialOf(AtomSceneMaterial(ElementTable[kCarbon].Colour))};
  const MaterialId hydrogen = 0, carbon = 1;
  ASSERT_NE(materials[hydrogen].Diffuse, materials[carbon].Diffuse);
  for (const std::vector<MaterialId>& colours :
       {std::vector<MaterialId>{hydrogen, carbon, carbon, carbon},
        std::vector<MaterialId>{carbon, hydrogen, hydrogen, hydrogen}}) {
    SolidMesh mesh;
    mesh.Vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    mesh.Triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    mesh.TriangleColours = colours;
    mesh.Materials = materials;
    TempDir dir;
    ASSERT_TRUE(Write3mf(dir / "t.3mf", mesh).Ok());
    EXPECT_EQ(AssimpMeshColour(dir / "t.3mf", dir / "t.assxml"),
              MaterialOf(mesh, colours[1]).Diffuse);
    const ThreeMfRead read = ReadWithLib3mf(dir / "t.3mf");
    ASSERT_TRUE(read.Read) << read.Error;
    ASSERT_EQ(read.TriangleColours.size(), 4u);
    for (size_t t = 0; t < 4; ++t)
      EXPECT_EQ(read.TriangleColours[t], MaterialOf(mesh, colours[t]).Diffuse) << t;
  }
}

// A mesh of many pieces of the model (a strip of triangles along a helix,
// in two colours): the package holds one ordinary deflated entry that
// unzip and lib3mf read back whole, whatever the number of threads.
TEST(ThreeMf, ALargeModelIsDeflatedInPiecesIntoOneEntry) {
  SolidMesh mesh;
  constexpr uint32_t kCount = 150'000;  // more than two pieces of 65,536
  for (uint32_t i = 0; i < kCount; ++i)
    mesh.Vertices.push_back(
        {float(10 * std::cos(i * 0.1)), float(10 * std::sin(i * 0.1)), float(i * 0.001)});
  mesh.Materials = {MaterialOf(AtomSceneMaterial(ElementTable[kCarbon].Colour)),
                    MaterialOf(AtomSceneMaterial(ElementTable[8].Colour))};
  const MaterialId carbon = 0, oxygen = 1;
  for (uint32_t i = 0; i + 2 < kCount; ++i) {
    mesh.Triangles.push_back({i, i + 1, i + 2});
    mesh.TriangleColours.push_back(i % 3 ? carbon : oxygen);
  }
  TempDir dir;
  ASSERT_TRUE(Write3mf(dir / "many.3mf", mesh).Ok());
  const CommandOutput test = RunCommand("unzip -t '" + (dir / "many.3mf") + "'");
  EXPECT_EQ(test.Status, 0) << test.Text;
  EXPECT_NE(test.Text.find("No errors detected"), std::string::npos) << test.Text;
  const CommandOutput model = RunCommand("unzip -p '" + (dir / "many.3mf") + "' 3D/3dmodel.model");
  ASSERT_EQ(model.Status, 0);
  EXPECT_TRUE(model.Text == ThreeMfModel(mesh)) << "the model part differs from the whole text";
  const ThreeMfRead read = ReadWithLib3mf(dir / "many.3mf");
  ASSERT_TRUE(read.Read) << read.Error;
  EXPECT_EQ(read.Vertices, mesh.Vertices);
  EXPECT_EQ(read.Triangles, mesh.Triangles);
  ASSERT_EQ(read.TriangleColours.size(), mesh.Triangles.size());
  for (size_t t = 0; t < mesh.Triangles.size(); t += 997)
    EXPECT_EQ(read.TriangleColours[t], MaterialOf(mesh, mesh.TriangleColours[t]).Diffuse) << t;
  // The same bytes on one thread.
  ::setenv("ZELTO_THREADS", "1", 1);
  const bool written = Write3mf(dir / "one.3mf", mesh).Ok();
  ::unsetenv("ZELTO_THREADS");
  ASSERT_TRUE(written);
  EXPECT_TRUE(ReadFile(dir / "one.3mf") == ReadFile(dir / "many.3mf"));
}

// Entries in pieces of every shape (none, empty ones between, pieces longer
// than deflate's reach, text that repeats across a piece's start, bytes that
// do not pack, pieces made on the threads): unzip tests the archive's
// checksums and reads each entry back as its pieces joined, and the archive
// is the same on one thread.
TEST(Zip, AnEntryInPiecesReadsBackAsThePiecesJoined) {
  std::string noise(300'000, '\0');
  uint32_t state = 12345;
  for (char& c : noise) c = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
  std::string text;
  while (text.size() < 100'000)
    text += "     <vertex x=\"" + std::to_string(text.size()) + "\"/>\n";
  const std::vector<ZipEntry> entries = {
      {"none", {}},
      {"empty", {""}},
      {"gaps", {"", "a", "", "bc", ""}},
      {"repeats", {text, text, text.substr(0, 5000), text}},
      {"noise", {noise.substr(0, 70'000), noise.substr(70'000, 1), noise.substr(70'001)}},
      {"made", {}, 40, [&](size_t i) { return i % 7 ? text.substr(i * 1000, 40'000) : ""; }},
  };
  TempDir dir;
  auto write = [&](const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && WriteZip(out, entries);
    return out && std::fclose(out) == 0 && written;
  };
  ASSERT_TRUE(write(dir / "pieces.zip"));
  const CommandOutput test = RunCommand("unzip -t '" + (dir / "pieces.zip") + "'");
  EXPECT_EQ(test.Status, 0) << test.Text;
  EXPECT_NE(test.Text.find("No errors detected"), std::string::npos) << test.Text;
  for (const ZipEntry& entry : entries) {
    std::string joined;
    for (const std::string& piece : entry.Pieces) joined += piece;
    for (size_t i = 0; entry.Make && i < entry.Made; ++i) joined += entry.Make(i);
    const CommandOutput read = RunCommand("unzip -p '" + (dir / "pieces.zip") + "' " + entry.Name);
    EXPECT_EQ(read.Status, 0) << entry.Name;
    EXPECT_TRUE(read.Text == joined)
        << entry.Name << ": " << read.Text.size() << " bytes read, " << joined.size() << " written";
  }
  ::setenv("ZELTO_THREADS", "1", 1);
  const bool written = write(dir / "one.zip");
  ::unsetenv("ZELTO_THREADS");
  ASSERT_TRUE(written);
  EXPECT_TRUE(ReadFile(dir / "one.zip") == ReadFile(dir / "pieces.zip"));
}

TEST_F(Writers, AMissingFolderIsToldAndLeavesNothingBehind) {
  const std::string folder = dir / "missing";
  for (const auto& [name, write] :
       std::vector<std::pair<std::string, ExportResult (*)(const std::string&, const SolidMesh&)>>{
           {"x.stl", &WriteStl}, {"x.3mf", &Write3mf}}) {
    const ExportResult written = write(folder + "/" + name, mesh);
    EXPECT_FALSE(written.Ok()) << name;
    EXPECT_NE(written.Message.find(name), std::string::npos) << written.Message;
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(Writers, ReplacingAFileKeepsItWholeUntilTheNewOneIsWritten) {
  for (const auto& [name, write] :
       std::vector<std::pair<std::string, ExportResult (*)(const std::string&, const SolidMesh&)>>{
           {"r.stl", &WriteStl}, {"r.3mf", &Write3mf}}) {
    test_files::WriteFile(dir / name, "old contents");
    ASSERT_TRUE(write(dir / name, mesh).Ok()) << name;
    EXPECT_NE(ReadFile(dir / name), "old contents");
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"r.3mf", "r.stl"}));
}

}  // namespace
}  // namespace zelto::test

namespace zelto::test {
namespace {

TEST(PrintExport, WritesEitherFormatAndReportsTheFiguresOrWritesNothing) {
  struct Case {
    const char* Name;
    PrintFormat Format;
    bool Molecule;
  };
  for (const Case& c :
       {Case{"s.stl", PrintFormat::Stl, true}, Case{"t.3mf", PrintFormat::ThreeMf, true},
        Case{"e.stl", PrintFormat::Stl, false}, Case{"e.3mf", PrintFormat::ThreeMf, false}}) {
    ShownMolecule molecule;
    if (c.Molecule) MakeSmallMolecule(molecule);
    TempDir dir;
    PrintOptions print;
    print.DetailMm = 0.2;
    const ExportResult result =
        ExportPrintable(dir / c.Name, c.Format, molecule.Described(), print);
    if (!c.Molecule) {
      EXPECT_EQ(result.Status, ExportStatus::NoMolecule) << c.Name;
      EXPECT_EQ(result.Message, kNothingToExportText);
      EXPECT_TRUE(result.Figures.empty());
      EXPECT_TRUE(dir.Entries().empty()) << c.Name;
      continue;
    }
    ASSERT_TRUE(result.Ok()) << result.Message;
    SolidMesh mesh;
    const SolidResult solid = molecule.Build(print, mesh);
    EXPECT_EQ(result.Figures, DescribeSolid(solid.Report, mesh)) << c.Name;
    EXPECT_EQ(result.Changes, solid.Report.Notes);
    const std::string bytes = ReadFile(dir / c.Name);
    if (c.Format == PrintFormat::Stl)
      EXPECT_EQ(bytes.size(), 84 + 50 * mesh.Triangles.size());
    else
      EXPECT_EQ(bytes.compare(0, 2, "PK"), 0) << "a 3MF file is a ZIP package";
  }
}

}  // namespace
}  // namespace zelto::test
