// The .ASC export: exact text, number formatting, failures that must not
// cost the user a good file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <random>

#include "scene/asc_writer.h"
#include "scene/lights.h"
#include "scene_test_support.h"

namespace zelto {
namespace {

using test::TestMolecule;

// Every line gets a carriage return and line feed, the last one too, so results can be joined
// without a separator and an empty string becomes a blank line. The exports are compared byte for
// byte, so these endings are part of what is tested.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) (text += line) += "\r\n";
  return text;
}

// Colour lines, four spotlights and the camera of a molecule of radius 1000.
const std::string kSceneStart = Lines({
    "Solid background color: Red=0.501961 Green=0.752941 Blue=1.000000",
    "Ambient light color: Red=0.250980 Green=0.250980 Blue=0.250980",
    "",
    "Named object: \"Light01\"",
    "Direct light",
    "Position:  X:-3000.000000 Y:62.500000 Z:21000.000000",
    "Spotlight to:  X:62.500000 Y:62.500000 Z:-1000.000000",
    "Hotspot size: 5 degrees",
    "Falloff size: 30 degrees",
    "Light color: Red=0.752941 Green=0.752941 Blue=0.752941",
    "",
    "Named object: \"Light02\"",
    "Direct light",
    "Position:  X:3000.000000 Y:62.500000 Z:21000.000000",
    "Spotlight to:  X:62.500000 Y:62.500000 Z:-1000.000000",
    "Hotspot size: 5 degrees",
    "Falloff size: 30 degrees",
    "Light color: Red=0.752941 Green=0.752941 Blue=0.752941",
    "",
    "Named object: \"Light03\"",
    "Direct light",
    "Position:  X:0.000000 Y:5000.000000 Z:62.500000",
    "Spotlight to:  X:0.000000 Y:0.000000 Z:0.000000",
    "Hotspot size: 25 degrees",
    "Falloff size: 30 degrees",
    "Light color: Red=0.752941 Green=0.752941 Blue=0.752941",
    "",
    "Named object: \"Light04\"",
    "Direct light",
    "Position:  X:0.000000 Y:-5000.000000 Z:62.500000",
    "Spotlight to:  X:0.000000 Y:0.000000 Z:0.000000",
    "Hotspot size: 25 degrees",
    "Falloff size: 30 degrees",
    "Light color: Red=0.752941 Green=0.752941 Blue=0.752941",
    "",
    "Named object: \"Camera01\"",
    "Camera (88.235291mm)",
    "Position:  X:0.000000 Y:-5000.000000 Z:1000.000000",
    "Target:  X:0.000000 Y:0.000000 Z:0.000000",
    "Bank angle: 0 degrees",
    "Near 0 Far 1000",
});

// Builds the object expected for the tiny sphere template: three vertices and one face. Vertices
// come in as finished text, so the test states the digits itself instead of formatting them a
// second time. All three edges carry the flag 1.
std::string SphereObject(int number, const char* v0, const char* v1, const char* v2,
                         const char* material) {
  // The object opens with the blank line that separates it from what came before, which lets
  // objects be appended straight after kSceneStart or after each other.
  return "\r\nNamed object: \"Sphere" + std::to_string(number) + "\"\r\n" +
         Lines({"Tri-mesh, Vertices: 3     Faces: 1", "Vertex list:"}) + "Vertex: 0:  " + v0 +
         "\r\nVertex: 1:  " + v1 + "\r\nVertex: 2:  " + v2 + "\r\n" +
         Lines({"Face list:", "Face: 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1", "Smoothing:  1"}) +
         "Material:\"" + material + "\"\r\n";
}

// Takes the whole name because cylinder numbers are padded, as in cylind001. Beyond the name it
// differs from a sphere in the hidden edge BC:0 and in smoothing group 2, and the material falls
// back to Copper when a test sets no bond material.
std::string CylinderObject(const char* name, const char* v0, const char* v1, const char* v2,
                           const char* material = "Copper") {
  return std::string("\r\nNamed object: \"") + name + "\"\r\n" +
         Lines({"Tri-mesh, Vertices: 3     Faces: 1", "Vertex list:"}) + "Vertex: 0:  " + v0 +
         "\r\nVertex: 1:  " + v1 + "\r\nVertex: 2:  " + v2 + "\r\n" +
         Lines({"Face list:", "Face: 0:    A:0 B:1 C:2 AB:1 BC:0 CA:1", "Smoothing:  2"}) +
         "Material:\"" + material + "\"\r\n";
}

// Everything an export needs, fresh for each test.
struct AscFixture : ::testing::Test {
  TestMolecule m;
  TemplateStores templates = test::TinyTemplates();
  Style style = test::BallAndStick(1000);
  SceneOptions& options = style.Options;
  CollectingMessages messages;
  test::TempDir dir;

  // As the .asc row describes its scene: following neither mode nor turn.
  ExportResult Export(const std::string& path) {
    const Scene scene = test::SceneOf(m, style, {false, false});
    return ExportAsc({path, scene, templates, options, MaterialBlock{}, TrivexCalls{}, messages});
  }
};

TEST_F(AscFixture, OneAtomScene) {
  m.AddAtom(" O  ", 250, 500, 750);
  const std::string path = dir.File("one.asc");
  ASSERT_TRUE(Export(path).Ok());
  // The sphere template is scaled by 1.2f in single precision before it is
  // moved: 100 x 1.2f rounds to 120.0000076 and lands on 370, 870 and -380.
  EXPECT_EQ(test::ReadFile(path),
            kSceneStart + SphereObject(1, "X: 370.000000     Y: 750.000000     Z: -500.000000",
                                       "X: 250.000000     Y: 870.000000     Z: -500.000000",
                                       "X: 250.000000     Y: 750.000000     Z: -380.000000",
                                       "Red Plstc"));
  EXPECT_EQ(messages.Beeps, 1);
}

TEST_F(AscFixture, ThreeBondChain) {
  Atom& a1 = m.AddAtom(" C  ", 0, 0, 0);
  Atom& a2 = m.AddAtom(" C  ", 250, 0, 0);
  Atom& a3 = m.AddAtom(" C  ", 250, 250, 0);
  Atom& a4 = m.AddAtom(" O  ", 250, 250, 250);
  m.Join(a1, a2);
  m.Join(a2, a3);
  m.Join(a3, a4);
  const std::string path = dir.File("chain.asc");
  ASSERT_TRUE(Export(path).Ok());
  // The newest bond (a3-a4, along model z, so along scene y) is cylind001.
  const std::string expected =
      kSceneStart +
      CylinderObject("cylind001", "X: 250.000000     Y: 0.000000     Z: -290.000000",
                     "X: 250.000000     Y: 250.000000     Z: -290.000000",
                     "X: 210.000000     Y: 0.000000     Z: -250.000000") +
      CylinderObject("cylind002", "X: 250.000000     Y: -40.000000     Z: 0.000000",
                     "X: 250.000000     Y: -40.000000     Z: -250.000000",
                     "X: 210.000000     Y: 0.000000     Z: 0.000000") +
      CylinderObject("cylind003", "X: 0.000000     Y: 40.000000     Z: 0.000000",
                     "X: 250.000000     Y: 40.000000     Z: 0.000000",
                     "X: 0.000000     Y: 0.000000     Z: 40.000000") +
      SphereObject(1, "X: 120.000008     Y: 0.000000     Z: 0.000000",
                   "X: 0.000000     Y: 120.000008     Z: 0.000000",
                   "X: 0.000000     Y: 0.000000     Z: 120.000008", "Black Plstc") +
      SphereObject(2, "X: 370.000000     Y: 0.000000     Z: 0.000000",
                   "X: 250.000000     Y: 120.000008     Z: 0.000000",
                   "X: 250.000000     Y: 0.000000     Z: 120.000008", "Black Plstc") +
      SphereObject(3, "X: 370.000000     Y: 0.000000     Z: -250.000000",
                   "X: 250.000000     Y: 120.000008     Z: -250.000000",
                   "X: 250.000000     Y: 0.000000     Z: -130.000000", "Black Plstc") +
      SphereObject(4, "X: 370.000000     Y: 250.000000     Z: -250.000000",
                   "X: 250.000000     Y: 370.000000     Z: -250.000000",
                   "X: 250.000000     Y: 250.000000     Z: -130.000000", "Red Plstc");
  EXPECT_EQ(test::ReadFile(path), expected);

  // A second export starts again at Light01, cylind001 and Sphere1.
  ASSERT_TRUE(Export(path).Ok());
  EXPECT_EQ(test::ReadFile(path), expected);
}

TEST_F(AscFixture, AppliesFixedBallAndStickAndTheChosenBondMaterial) {
  Atom& a = m.AddAtom(" C  ", 0, 0, 0);
  Atom& b = m.AddAtom(" C  ", 300, 0, 0);
  m.Join(a, b);
  style.Mode = DisplaySpacefill;
  style.Rotation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};  // turned a quarter: the .asc is not
  options.RenderBondMat = BondSilver;
  ASSERT_TRUE(Export(dir.File("s.asc")).Ok());
  const std::string text = test::ReadFile(dir.File("s.asc"));
  EXPECT_EQ(test::CountOccurrences(text, "Material:\"Silver\""), 1u);
  EXPECT_NE(text.find("Named object: \"cylind001\""), std::string::npos);
  // The spheres are 120 units and unturned: the first lies along +x from (0, 0, 0).
  EXPECT_NE(text.find("Vertex: 0:  X: 120.000008     Y: 0.000000     Z: 0.000000"),
            std::string::npos);
  // The window's own scene is still spacefill: the export changed nothing.
  const Scene shown = test::SceneOf(m, style);
  EXPECT_EQ(shown.Cylinders.Count(), 0u);
  EXPECT_EQ(shown.Spheres.Radii[0], SpacefillRadius(kCarbon, false));
}

TEST_F(AscFixture, RefusalsLeaveTheTargetAlone) {
  const std::string target = dir.File("keep.asc");
  // Stands for an earlier export. A refusal that came after the target had been emptied would lose
  // this text.
  test::WriteFile(target, "good old file");
  // No molecule.
  EXPECT_EQ(Export(target).Status, ExportStatus::NoMolecule);
  // With an atom present the first refusal no longer applies, so the next one can only come from
  // the released template.
  m.AddAtom(" C  ", 0, 0, 0);
  // A template missing.
  ReleaseTemplate(templates.Cylinder);
  EXPECT_EQ(Export(target).Status, ExportStatus::TemplatesMissing);
  EXPECT_EQ(test::ReadFile(target), "good old file");
  // The folder must hold nothing but the target, so a refused export leaves no temporary file
  // behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.asc"});
  EXPECT_EQ(messages.Beeps, 0);
}

TEST_F(AscFixture, CreateAndRenameFailuresAreReported) {
  m.AddAtom(" C  ", 0, 0, 0);
  // The parent folders do not exist and are not created on the way, so opening the output fails.
  const ExportResult missing = Export(dir.File("no/such/folder/x.asc"));
  EXPECT_EQ(missing.Status, ExportStatus::CannotCreate);
  EXPECT_NE(missing.Message.find("x.asc"), std::string::npos);

  // A folder in the target's place is refused before anything is written.
  std::filesystem::create_directory(dir.File("taken.asc"));
  // A file inside makes the folder non-empty, and the last check uses it to show that the folder's
  // contents were left alone.
  test::WriteFile(dir.File("taken.asc/inside"), "x");
  const ExportResult folder = Export(dir.File("taken.asc"));
  EXPECT_EQ(folder.Status, ExportStatus::CannotCreate);
  // This is the system's English text for EISDIR, so the message has to carry the system's reason
  // and not just the status.
  EXPECT_NE(folder.Message.find("Is a directory"), std::string::npos) << folder.Message;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken.asc"});
  EXPECT_EQ(test::ReadFile(dir.File("taken.asc/inside")), "x");
}

// Makes every write past `bytes` fail as on a full disk.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so the object should live only around the export under
  // test. It changes the soft limit alone, because an unprivileged process that lowers its hard
  // limit cannot raise it again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. Ignoring it turns an oversized write into an ordinary
    // error, and it has to be ignored before the limit drops.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit first and the signal handler second, so there is no moment when a write
  // could hit the low limit with the default action in force.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(AscFixture, AFullDiskKeepsTheOldFile) {
  // The three vertex lines of one sphere take more than 100 bytes, so 200 atoms need over 20000
  // bytes and pass the limit of 4096 in the middle of the scene.
  for (int i = 0; i < 200; ++i) m.AddAtom(" C  ", i * 100, 0, 0);
  const std::string target = dir.File("full.asc");
  test::WriteFile(target, "good old file");
  ExportResult result;
  {
    // The inner scope lifts the limit before the checks run, because a test report going to a file
    // would be subject to it as well.
    FileSizeLimit limit(4096);
    result = Export(target);
  }
  // Creating the output worked here and writing it did not, which callers can tell apart from
  // CannotCreate.
  EXPECT_EQ(result.Status, ExportStatus::WriteFailed);
  EXPECT_NE(result.Message.find("full.asc"), std::string::npos);
  EXPECT_EQ(test::ReadFile(target), "good old file");
  // The half-written output has to be removed after the failure, not just left unused.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"full.asc"});
}

TEST_F(AscFixture, ReplacingKeepsLinksAndPermissions) {
  namespace fs = std::filesystem;
  m.AddAtom(" C  ", 0, 0, 0);
  fs::create_directory(dir.File("scenes"));
  const std::string real = dir.File("scenes/real.asc"), link = dir.File("link.asc");
  test::WriteFile(real, "old scene");
  // Read and write for the owner and read for the group is set explicitly, so a replacement that
  // simply took default permissions would usually differ.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, link);

  // The export is given the link and must follow it to the real file. Renaming a finished file
  // onto the link's own path would turn the link into a plain file and leave the old scene in
  // place.
  ASSERT_TRUE(Export(link).Ok());
  EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
  EXPECT_NE(test::ReadFile(real).find("Named object"), std::string::npos) << "its file is replaced";
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.asc", "scenes"}));
}

TEST_F(AscFixture, EmptyTemplatesWriteEmptyLists) {
  m.AddAtom(" C  ", 0, 0, 0);
  // Replaces the sphere template by one that parses correctly but holds no vertices and no faces.
  // That counts as present, unlike a released template, so the export succeeds.
  test::ParseText(TemplateShape::Sphere,
                  "Tri-mesh, Vertices: 0     Faces: 0\nVertex list:\nFace list:\n",
                  templates.Sphere);
  ASSERT_TRUE(Export(dir.File("e.asc")).Ok());
  const std::string text = test::ReadFile(dir.File("e.asc"));
  const std::string tail =
      "\r\nNamed object: \"Sphere1\"\r\n" +
      Lines({"Tri-mesh, Vertices: 0     Faces: 0", "Vertex list:", "Face list:"});
  // Guards the subtraction below: the sizes are unsigned, so a text shorter than the tail would
  // wrap to a huge offset and make substr throw.
  ASSERT_GE(text.size(), tail.size());
  // With no face there is no smoothing and no material line, so the file ends right after the
  // heading of the face list.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(LightRig, FollowsTheMoleculeRadius) {
  struct Case {
    int64_t r;
    // The expected multiples of r: r/16, 21r, 3r and 5r. For r = 17 they are 1.0625, 357, 51 and
    // 85.
    float sixteenth, far, three, five;
  } cases[] = {
      {0, 0, 0, 0, 0},  // a single atom: everything at the origin
      {17, 1.0625f, 357, 51, 85},
      {1000, 62.5f, 21000, 3000, 5000},
      {1000000000, 62500000, 21e9f, 3e9f, 5e9f},  // products wider than 32 bits
  };
  for (const Case& c : cases) {
    // The first two lights are mirror images far above the molecule, the last two sit on opposite
    // sides at 5r and aim at the origin.
    const auto rig = SpotlightRig(c.r);
    EXPECT_EQ(rig[0].Position, (Point3f{-c.three, c.sixteenth, c.far})) << c.r;
    EXPECT_EQ(rig[1].Position, (Point3f{c.three, c.sixteenth, c.far})) << c.r;
    EXPECT_EQ(rig[1].Target, (Point3f{c.sixteenth, c.sixteenth, -static_cast<float>(c.r)}));
    EXPECT_EQ(rig[2].Position, (Point3f{0, c.five, c.sixteenth})) << c.r;
    EXPECT_EQ(rig[3].Position, (Point3f{0, -c.five, c.sixteenth})) << c.r;
    EXPECT_EQ(rig[3].Target, (Point3f{0, 0, 0}));
    EXPECT_EQ(rig[0].Hotspot, 5);
    EXPECT_EQ(rig[2].Hotspot, 25);
    EXPECT_EQ(rig[3].Falloff, 30);
    const SceneCamera camera = CameraRig(c.r);
    EXPECT_EQ(camera.Position, (Point3f{0, -c.five, static_cast<float>(c.r)})) << c.r;
    EXPECT_EQ(camera.Bank, 0);
  }
}

// The six-decimal text of printf, with the padding of "%10.6f" removed.
std::string PrintfText(double value) {
  // The largest double has 309 digits before the point, so with sign, point and six decimals it
  // needs 317 characters.
  char text[400];
  std::snprintf(text, sizeof text, "%10.6f", value);
  const char* start = text;
  while (*start == ' ') ++start;
  return start;
}

TEST(AscNumbers, MatchPrintfOnALargeRandomSet) {
  // The fixed seed gives the same generator sequence on each run, so a mismatch can be reproduced
  // with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_real_distribution<float> ordinary(-100000.0f, 100000.0f);
  char text[kMaxNumberText];
  // Hand-picked edge cases. Negative values that round to nothing keep their sign as in printf:
  // -1e-7 becomes -0.000000. At the other end, -3.4e38 needs 39 digits before the point.
  std::vector<float> values = {0.0f,  -0.0f,    0.5f,         0.0078125f,     -0.0078125f,
                               1e-7f, -1e-7f,   5e-7f,        -4.9999997e-7f, 123456789.0f,
                               1e20f, -3.4e38f, 0.000000501f, 62.5f,          120.00000762939453f};
  for (int i = 0; i < 300000; ++i) {
    // Random bit patterns reach tiny and huge exponents that an even spread over a range would
    // almost never hit. Patterns for infinity and NaN are dropped below.
    uint32_t pattern = bits(random);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    values.push_back(ordinary(random));
  }
  // Values on the rounding ties of six decimals, where printf goes to even.
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<float>(i) / 128.0f);
  // The multiples of 1/128 are exact in binary, so their ties are real: 0.0078125 becomes
  // 0.007812, while 0.0234375 becomes 0.023438.
  for (float value : values) {
    // The string is bounded by what FormatNumber returns, so the buffer needs no terminating zero.
    const std::string got(text, FormatNumber(text, value));
    ASSERT_EQ(got, PrintfText(value)) << std::hexfloat << value;
  }
  std::uniform_real_distribution<double> colour(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    // The first 256 values are the byte channels of a colour, for example 128/255, which prints as
    // 0.501961 in the background line. The rest are random doubles that no float need match.
    const double value = i < 256 ? i / 255.0 : colour(random);
    ASSERT_EQ(std::string(text, FormatNumber(text, value)), PrintfText(value)) << value;
  }
}

TEST(AscWriterOutput, WriteErrorsAreKept) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  AscWriter writer(full);
  writer.AscBackground(kAscBackgroundColour);
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(writer.Error(), ENOSPC);
  std::fclose(full);
}

}  // namespace
}  // namespace zelto
