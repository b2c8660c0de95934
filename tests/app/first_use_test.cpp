// What a new user meets in the window's logic, driven through the scripted
// platform: the turn after opening a file, the bundled templates at the
// first start, the names and titles the save dialogs suggest, choosing
// another model or record, the print dialog and File > Exit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "app/application.h"
#include "app/dialogs.h"
#include "app/files.h"
#include "app/scripted_platform.h"
#include "app/trivex_binding.h"
#include "app_test_support.h"

namespace zelto {
namespace {

using testing_support::CurrentDirectoryGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kCorpus = ZELTO_SOURCE_ROOT "/tests/data/corpus/";
const std::string kTemplates = ZELTO_SOURCE_ROOT "/data/templates";
const std::string kNmr = kCorpus + "pdb/WIN_nmr_neopetrosiamide.pdb";

const TrivexCalls& RealTrivex() {
  static const TrivexBinding binding = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  return binding.Calls;
}

// The angle in degrees of a rotation matrix: its trace is 1 + 2 cos(angle).
double TurnedDegrees(const Matrix3& r) {
  const double cosine = std::clamp((r[0][0] + r[1][1] + r[2][2] - 1) / 2, -1.0, 1.0);
  return std::acos(cosine) * 180 / std::numbers::pi;
}

struct FirstUseTest : ::testing::Test {
  CurrentDirectoryGuard cwd;
  TempDir dir;
  ScriptedPlatform platform;
  std::string settingsFile = dir / "config/zelto.ini";
  std::unique_ptr<ZeltoApp> app;

  void SetUp() override {
    ASSERT_TRUE(RealTrivex().GETVERSIONNUMBER) << "libtrivex.so not bound";
    ASSERT_TRUE(ChangeDirectory(dir.Path()));
    app =
        std::make_unique<ZeltoApp>(platform, RealTrivex(), AppPaths{settingsFile, "", kTemplates});
  }

  void Start() {
    ASSERT_TRUE(app->StartUp());
    RunPosted(platform, *app);
  }

  void Open(const std::string& path, int filter) {
    platform.OpenAnswers.push_back(FileChoice{path, filter});
    app->OnCommand(CmdOpenMolfile);
    RunPosted(platform, *app);
  }

  bool MenuEnabled(int command) {
    app->OnInitMenu();
    return platform.MenuEnabled[command];
  }
};

// Opening a file starts the turn again from none, and the bars with it: the
// next arrow click is one step, a drag turns by its length.
TEST_F(FirstUseTest, AfterOpeningAFileTheNextStepTurnsOneStep) {
  Start();
  Open(kCorpus + "pdb/1ubq.pdb", 1);
  app->OnScroll(ScrollBar::Horizontal, ScrollCode::ThumbPosition, 20);
  app->OnScroll(ScrollBar::Vertical, ScrollCode::ThumbPosition, 85);
  ASSERT_GT(TurnedDegrees(app->view.Rotation), 100);

  struct Case {
    const char* What;
    std::function<void()> Gesture;
    double Degrees;
  };
  const Case cases[] = {
      {"an arrow click", [&] { app->OnScroll(ScrollBar::Horizontal, ScrollCode::LineDown, 0); },
       18},
      {"a page click", [&] { app->OnScroll(ScrollBar::Vertical, ScrollCode::PageUp, 0); }, 36},
      {"a 60-pixel drag",
       [&] {
         app->OnDragStart(100, 100);
         app->OnDragMove(160, 100);
         app->OnDragEnd();
       },
       60 * kDragDegreesPerPixel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    app->OnScroll(ScrollBar::Horizontal, ScrollCode::ThumbPosition, 20);
    Open(kCorpus + "pdb/00T_ideal_het.pdb", 1);
    EXPECT_EQ(platform.ScrollPositions, (std::array<double, 2>{kScrollStart, kScrollStart}));
    EXPECT_NEAR(TurnedDegrees(app->view.Rotation), 0, 1e-9);
    c.Gesture();
    EXPECT_NEAR(TurnedDegrees(app->view.Rotation), c.Degrees, 1e-6);
  }
}

TEST_F(FirstUseTest, TheFirstStartLoadsTheBundledTemplatesAndSavesAtOnce) {
  Start();
  ASSERT_TRUE(app->templates.BothLoaded());
  EXPECT_EQ(app->settings.SpherePath, kTemplates + "/sphere-162.asc");
  EXPECT_EQ(app->settings.CylinderPath, kTemplates + "/cylinder-16.asc");
  EXPECT_TRUE(platform.OpenRequests.empty()) << "no dialog";
  Open(kCorpus + "pdb/00T_ideal_het.pdb", 1);
  for (int save : {CmdSaveAscFile, CmdSave3dsFile, CmdSaveGltfFile, CmdSaveObjFile})
    EXPECT_TRUE(MenuEnabled(save)) << save;

  platform.SaveAnswers.push_back(FileChoice{dir / "ligand.3ds", 1});
  app->OnCommand(CmdSave3dsFile);
  ASSERT_FALSE(platform.Reports.empty());
  EXPECT_TRUE(platform.Reports.back().Ok()) << platform.Reports.back().Message;
  EXPECT_GT(ReadFile(dir / "ligand.3ds").size(), 1000u);

  // The template dialogs open in the templates' folder until the user
  // chooses another.
  platform.OpenAnswers.push_back(std::nullopt);
  app->OnCommand(CmdLoadSphere);
  ASSERT_EQ(platform.OpenRequests.size(), 2u);
  EXPECT_EQ(platform.OpenRequests.back().InitialDirectory, kTemplates);
}

TEST_F(FirstUseTest, TheUsersOwnTemplatesAndFolderStay) {
  std::filesystem::create_directories(dir / "meshes");
  std::filesystem::copy_file(kTemplates + "/sphere-42.asc", dir / "meshes/mine.asc");
  std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path());
  WriteFile(settingsFile, "[Directory]\nImportDirMeshes=" + dir / "meshes" +
                              "\n[Default]\nSphere ASCFile=" + dir / "meshes/mine.asc" + "\n");
  Start();
  ASSERT_TRUE(app->templates.BothLoaded());
  EXPECT_EQ(app->settings.SpherePath, dir / "meshes/mine.asc");
  EXPECT_EQ(app->templates.Sphere.Vertices.Count(), 42);
  EXPECT_EQ(app->settings.CylinderPath, kTemplates + "/cylinder-16.asc") << "none chosen";
  EXPECT_EQ(app->settings.ImportDirMeshes, dir / "meshes");
}

TEST_F(FirstUseTest, SaveDialogsSuggestTheMoleculesNameAndAreTitledByTheirType) {
  Start();
  std::filesystem::create_directories(dir / "in");
  {
    const std::string plain = ReadFile(kCorpus + "pdb/00T_ideal_het.pdb");
    gzFile packed = gzopen((dir / "in/ligand.pdb.gz").c_str(), "wb");
    ASSERT_NE(packed, nullptr);
    ASSERT_EQ(gzwrite(packed, plain.data(), unsigned(plain.size())), int(plain.size()));
    ASSERT_EQ(gzclose(packed), Z_OK);
  }
  Open(dir / "in/ligand.pdb.gz", 1);
  ASSERT_GT(app->model.AtomCount, 0);
  struct Case {
    int Command;
    const char* Name;
    const char* Title;
  };
  const Case cases[] = {
      {CmdSaveAscFile, "ligand.asc", "Save ASC file"},
      {CmdSave3dsFile, "ligand.3ds", "Save 3DS file"},
      {CmdSaveGltfFile, "ligand.glb", "Save glTF file"},
      {CmdSaveObjFile, "ligand.obj", "Save OBJ file"},
      {CmdSaveForPrinting, "ligand.stl", "Save for 3-D printing"},
  };
  for (const Case& c : cases) {
    platform.SaveAnswers.push_back(std::nullopt);
    app->OnCommand(c.Command);
    ASSERT_FALSE(platform.SaveRequests.empty());
    EXPECT_EQ(platform.SaveRequests.back().InitialName, c.Name);
    EXPECT_EQ(platform.SaveRequests.back().Title, c.Title);
  }
}

TEST_F(FirstUseTest, AnotherModelOrRecordIsChosenAndTheNextFileShowsItsFirst) {
  Start();
  Open(kCorpus + "pdb/1ubq.pdb", 1);
  EXPECT_FALSE(MenuEnabled(CmdChoosePart)) << "a file of one model";

  Open(kNmr, 1);
  ASSERT_TRUE(MenuEnabled(CmdChoosePart));
  const int32_t firstAtoms = app->model.AtomCount;
  platform.Reports.clear();
  platform.PartAnswers.push_back([](PartDialogState& part) {
    part.Chosen = 3;
    return true;
  });
  app->OnCommand(CmdChoosePart);
  RunPosted(platform, *app);
  ASSERT_EQ(platform.PartShown.size(), 1u);
  EXPECT_FALSE(platform.PartShown[0].Records);
  EXPECT_EQ(platform.PartShown[0].Count, 24);
  EXPECT_EQ(platform.PartShown[0].Chosen, 1);
  ASSERT_FALSE(platform.Reports.empty());
  EXPECT_EQ(platform.Reports.front().Notes, std::vector<std::string>{"model 3 of 24 is shown"});
  EXPECT_EQ(app->model.AtomCount, firstAtoms);
  EXPECT_EQ(app->DisplayMode, DisplayBallStick);

  // Cancelled: the model shown stays.
  app->OnCommand(CmdChoosePart);
  EXPECT_EQ(app->model.Choice.Model, 3);
  EXPECT_EQ(platform.PartShown.back().Chosen, 3);

  // Records of an SD file; then a new file opens at its first part.
  Open(kCorpus + "mdl/forcefield.sdf", 4);
  platform.PartAnswers.push_back([](PartDialogState& part) {
    part.Chosen = 2;
    return true;
  });
  platform.Reports.clear();
  app->OnCommand(CmdChoosePart);
  RunPosted(platform, *app);
  EXPECT_TRUE(platform.PartShown.back().Records);
  ASSERT_FALSE(platform.Reports.empty());
  EXPECT_NE(platform.Reports.front().Notes.at(0).find("record 2 of"), std::string::npos);
  Open(kNmr, 1);
  EXPECT_EQ(app->model.Choice.Model, 1);
  EXPECT_EQ(app->model.Choice.Record, 1);
}

const char* kChain = "4\nchain\nC 0 0 0\nC 1.5 0 0\nO 2.0 1.4 0\nNa 10 0 0\n";

TEST_F(FirstUseTest, ThePrintDialogSizesThePrintAndItsWordsNameItsFields) {
  Start();
  WriteFile(dir / "chain.xyz", kChain);
  Open(dir / "chain.xyz", 5);

  // Cancelling the print dialog writes nothing.
  platform.SaveAnswers.push_back(FileChoice{dir / "chain.stl", 1});
  app->OnCommand(CmdSaveForPrinting);
  EXPECT_FALSE(std::filesystem::exists(dir / "chain.stl"));
  EXPECT_EQ(platform.Reports.back().Status, CommandStatus::Cancelled);

  platform.SaveAnswers.push_back(FileChoice{dir / "chain.stl", 1});
  platform.PrintAnswers.push_back([](PrintDialogState& print) {
    EXPECT_FALSE(print.BySize);
    EXPECT_DOUBLE_EQ(print.MinThicknessMm, 1.5);
    print.BySize = true;
    print.LongestSideMm = 10;
    print.MinThicknessMm = 2.5;
    return true;
  });
  app->OnCommand(CmdSaveForPrinting);
  const CommandReport& report = platform.Reports.back();
  ASSERT_TRUE(report.Ok()) << report.Message;
  EXPECT_TRUE(std::filesystem::exists(dir / "chain.stl"));
  // The longest side of the print is the one asked for, and the notes name
  // the dialog's fields, not the converter's options.
  EXPECT_EQ(report.Figures.rfind("10 x ", 0), 0u) << report.Figures;
  std::string notes;
  for (const std::string& note : report.Notes) notes += note + "\n";
  EXPECT_NE(notes.find("(\"Minimum thickness\")"), std::string::npos) << notes;
  EXPECT_NE(notes.find("(\"Keep unbonded atoms\" keeps them)"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("--"), std::string::npos) << notes;

  // The next print dialog shows the choice again, and so does the next start.
  platform.SaveAnswers.push_back(std::nullopt);
  app->OnCommand(CmdSaveForPrinting);
  ASSERT_TRUE(app->OnClose());
  Settings again;
  LoadSettings(again, settingsFile);
  ASSERT_TRUE(again.Scene.Print.LongestSideMm.has_value());
  EXPECT_DOUBLE_EQ(*again.Scene.Print.LongestSideMm, 10);
  EXPECT_DOUBLE_EQ(again.Scene.Print.MinThicknessMm, 2.5);
  EXPECT_EQ(SetUpPrintDialog(again.Scene.Print).BySize, true);
}

TEST(PrintDialogState, OkBringsEveryValueIntoItsRange) {
  struct Case {
    const char* What;
    PrintDialogState State;
    std::optional<double> Scale;  // empty: left as shown, the default
    double MinThickness, Detail;
    std::optional<double> Side;
    uint64_t Triangles;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"as given", {false, 2, 50, 1, true, 0.2, 5000}, 2, 1, 0.2, std::nullopt, 5000},
      {"by size", {true, 2, 50, 1, false, 0.2, 5000}, 2, 1, 0.2, 50, 5000},
      {"too large",
       {true, 1e9, 1e9, 1e9, false, 1e9, 1'000'000'000},
       100,
       20,
       5,
       1000,
       100'000'000},
      {"too small", {true, 0, 0, -1, false, 0, 0}, 0.01, 0, 0.01, 1, 4},
      {"no numbers",
       {false, nan, nan, nan, false, nan, 7},
       std::nullopt,
       1.5,
       0.1,
       std::nullopt,
       7},
      {"the scale shown",
       {false, 1, 50, 1, false, 0.2, 5000},
       std::nullopt,
       1,
       0.2,
       std::nullopt,
       5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    PrintOptions options;
    ApplyPrintDialog(c.State, options);
    EXPECT_EQ(options.MmPerAngstrom, c.Scale);
    EXPECT_DOUBLE_EQ(options.MinThicknessMm, c.MinThickness);
    EXPECT_DOUBLE_EQ(options.DetailMm, c.Detail);
    EXPECT_EQ(options.LongestSideMm, c.Side);
    EXPECT_EQ(options.MaxTriangles, c.Triangles);
    EXPECT_EQ(options.KeepUnbonded, c.State.KeepUnbonded);
  }
}

TEST_F(FirstUseTest, ExitClosesTheWindowAfterTheCommand) {
  Start();
  app->OnCommand(CmdExit);
  EXPECT_EQ(platform.Posted.back(), (PostedCommand{0, 0, true}));
  EXPECT_TRUE(RunPosted(platform, *app));
  EXPECT_TRUE(std::filesystem::exists(settingsFile)) << "the settings were written";
}

}  // namespace
}  // namespace zelto
