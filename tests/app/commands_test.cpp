// The main window's logic driven through the scripted platform: start-up
// and the version check, menu enabling, every command and its edge cases,
// paint, size, scroll and shut-down. The real libtrivex.so is bound by path,
// molecules come from the corpus, templates and settings live in a scratch
// directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "app/application.h"
#include "app/file_dialogs.h"
#include "app/files.h"
#include "app/ini.h"
#include "app/scripted_platform.h"
#include "app/texts.h"
#include "app/trivex_binding.h"
#include "app_test_support.h"
#include "support/programs.h"
#include "view/loading.h"

namespace zelto {
namespace {

using testing_support::CurrentDirectoryGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kCorpus = ZELTO_SOURCE_ROOT "/tests/data/corpus/";

// A four-vertex "sphere" and a three-sided "cylinder" in the template
// grammar: small, but real templates.
const char* kSphereTemplate =
    "Named object: \"Sphere\"\n"
    "Tri-mesh, Vertices: 4     Faces: 4\n"
    "Vertex list:\n"
    "Vertex 0:  X: 100.000000     Y: 0.000000     Z: 0.000000\n"
    "Vertex 1:  X: -50.000000     Y: 86.602540     Z: 0.000000\n"
    "Vertex 2:  X: -50.000000     Y: -86.602540     Z: 0.000000\n"
    "Vertex 3:  X: 0.000000     Y: 0.000000     Z: 100.000000\n"
    "Face list:\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\nSmoothing:  1\n"
    "Face 1:    A:0 B:1 C:3 AB:1 BC:1 CA:1\nSmoothing:  1\n"
    "Face 2:    A:1 B:2 C:3 AB:1 BC:1 CA:1\nSmoothing:  1\n"
    "Face 3:    A:2 B:0 C:3 AB:1 BC:1 CA:1\nSmoothing:  1\n";

const char* kCylinderTemplate =
    "Named object: \"Cylinder\"\n"
    "Tri-mesh, Vertices: 6     Faces: 2\n"
    "Vertex list:\n"
    "Vertex 0:  X: 0.000000     Y: 20.000000     Z: 0.000000\n"
    "Vertex 1:  X: 0.000000     Y: -10.000000     Z: 17.320508\n"
    "Vertex 2:  X: 0.000000     Y: -10.000000     Z: -17.320508\n"
    "Vertex 3:  X: 100.000000     Y: 20.000000     Z: 0.000000\n"
    "Vertex 4:  X: 100.000000     Y: -10.000000     Z: 17.320508\n"
    "Vertex 5:  X: 100.000000     Y: -10.000000     Z: -17.320508\n"
    "Face list:\n"
    "Face 0:    A:0 B:1 C:4 AB:1 BC:1 CA:0\nSmoothing:  1\n"
    "Face 1:    A:0 B:4 C:3 AB:0 BC:1 CA:1\nSmoothing:  1\n";

const TrivexCalls& RealTrivex() {
  static const TrivexBinding binding = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  return binding.Calls;
}

// Counts what the preview draws.
struct CountingCanvas : Canvas {
  int Lines = 0, Ellipses = 0;
  void SetSolidPen(int32_t, Rgb) override {}
  void SetBlackPen() override {}
  void SetSolidBrush(Rgb) override {}
  void Line(ScreenPoint, ScreenPoint) override { ++Lines; }
  void Ellipse(int32_t, int32_t, int32_t, int32_t) override { ++Ellipses; }
};

struct AppTest : ::testing::Test {
  CurrentDirectoryGuard cwd;
  TempDir dir;
  ScriptedPlatform platform;
  std::string settingsFile = dir / "config/zelto/zelto.ini";
  std::string meshes = dir / "meshes";
  std::string sphere = meshes + "/Sphere.asc", cylinder = meshes + "/Cylinder.asc";
  std::unique_ptr<ZeltoApp> app;

  void SetUp() override {
    ASSERT_TRUE(RealTrivex().GETVERSIONNUMBER) << "libtrivex.so not bound";
    std::filesystem::create_directories(meshes);
    WriteFile(sphere, kSphereTemplate);
    WriteFile(cylinder, kCylinderTemplate);
    ASSERT_TRUE(ChangeDirectory(dir.Path()));
    app = MakeApp(RealTrivex());
  }

  std::unique_ptr<ZeltoApp> MakeApp(const TrivexCalls& trivex) {
    return std::make_unique<ZeltoApp>(
        platform, trivex, AppPaths{settingsFile, ZELTO_SOURCE_ROOT "/docs/help/index.html"});
  }

  void WriteSettings(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path());
    WriteFile(settingsFile, text);
  }

  // Start-up with both templates remembered, the posted loads run.
  void StartWithTemplates() {
    WriteSettings("[Default]\nCylinder ASCFile=" + cylinder + "\nSphere ASCFile=" + sphere + "\n");
    ASSERT_TRUE(app->StartUp());
    RunPosted(platform, *app);
    ASSERT_TRUE(app->templates.BothLoaded());
  }

  // Open through the menu command with the dialog answering `path`.
  void Open(const std::string& path, int filter, bool runPosted = true) {
    platform.OpenAnswers.push_back(FileChoice{path, filter});
    app->OnCommand(CmdOpenMolfile);
    if (runPosted) RunPosted(platform, *app);
  }
};

TEST_F(AppTest, StartUpReadsSettingsCentresTheBarsAndPostsTheTemplateLoads) {
  WriteSettings("[Variable]\nAtomBallStick=55\n[Default]\nCylinder ASCFile=" + cylinder +
                "\nSphere ASCFile=" + sphere + "\n");
  platform.ScrollPositions = {10, 90};
  ASSERT_TRUE(app->StartUp());
  EXPECT_EQ(app->settings.Scene.AtomBallStick, 55);
  EXPECT_EQ(platform.ScrollPositions, (std::array<double, 2>{50, 50}));
  EXPECT_TRUE(platform.Boxes.empty());
  EXPECT_EQ(platform.SplashBoxes, 1);
  const std::vector<PostedCommand> expected = {{CmdLoadCylinder, kAutomaticMarker, false},
                                               {CmdLoadSphere, kAutomaticMarker, false}};
  EXPECT_EQ(platform.Posted, expected);
  // The posted loads run after set-up, silently: no dialog.
  EXPECT_FALSE(app->templates.Cylinder.Loaded);
  RunPosted(platform, *app);
  EXPECT_TRUE(app->templates.BothLoaded());
  EXPECT_TRUE(platform.OpenRequests.empty());
  EXPECT_TRUE(platform.Boxes.empty());
}

TEST_F(AppTest, ADeletedTemplateIsNotLoadedAndItsPathIsWrittenBackEmpty) {
  WriteSettings("[Default]\nCylinder ASCFile=" + dir / "deleted.asc" +
                "\nSphere ASCFile=" + sphere + "\n");
  ASSERT_TRUE(app->StartUp());
  EXPECT_EQ(platform.Posted,
            (std::vector<PostedCommand>{{CmdLoadSphere, kAutomaticMarker, false}}));
  RunPosted(platform, *app);
  EXPECT_FALSE(app->templates.Cylinder.Loaded);
  EXPECT_TRUE(app->templates.Sphere.Loaded);
  ASSERT_TRUE(app->OnClose());
  IniDocument ini = LoadIni(settingsFile);
  EXPECT_EQ(GetProfileString(ini, "Default", "Cylinder ASCFile", "<none>", 4095), "");
  EXPECT_EQ(GetProfileString(ini, "Default", "Sphere ASCFile", "<none>", 4095), sphere);
  EXPECT_FALSE(app->templates.Sphere.Loaded);  // released at shut-down
}

uint32_t g_fakeVersion = 0;
uint32_t FakeVersion() {
  return g_fakeVersion;
}

TEST_F(AppTest, AWrongLibraryVersionAlertsAndClosesWritingTheSettings) {
  const uint32_t versions[] = {0x00010001, 0x00010003, 0x00020002,
                               0x00000002, 0x00010000, 0x00120002};
  for (uint32_t version : versions) {
    ScriptedPlatform fresh;
    TrivexCalls trivex = RealTrivex();
    trivex.GETVERSIONNUMBER = &FakeVersion;
    g_fakeVersion = version;
    std::filesystem::remove(settingsFile);
    WriteSettings("[Default]\nSphere ASCFile=" + sphere + "\n");
    ZeltoApp wrong(fresh, trivex, AppPaths{settingsFile, ""});
    EXPECT_FALSE(wrong.StartUp()) << std::hex << version;
    // The box names the library and both versions.
    const std::vector<ShownBox> alert = {
        {"Trivex library version", VersionAlertText(version, 0x00010002), true}};
    EXPECT_NE(alert[0].Text.find("(libtrivex.so) is version " + VersionText(version) +
                                 ", but this version of Zelto needs version 1.2"),
              std::string::npos);
    EXPECT_EQ(fresh.Boxes, alert);
    EXPECT_EQ(fresh.SplashBoxes, 0);
    EXPECT_EQ(fresh.Posted, (std::vector<PostedCommand>{{0, 0, true}}));  // only the close
    std::filesystem::remove(settingsFile);
    EXPECT_TRUE(RunPosted(fresh, wrong));
    EXPECT_FALSE(wrong.templates.Sphere.Loaded);
    EXPECT_EQ(GetProfileString(LoadIni(settingsFile), "Default", "Sphere ASCFile", "", 4095),
              sphere);
  }
}

TEST_F(AppTest, MenuEnablingFollowsTemplatesMoleculeAndShift) {
  // Saving for printing needs a molecule but no template.
  struct Case {
    bool Sphere, Cylinder, Molecule, Shift;
    bool Load102, Load103, Save;
  };
  const Case cases[] = {
      {false, false, false, false, true, true, false},
      {true, true, false, false, false, false, false},  // no molecule: saves greyed
      {true, true, false, true, true, true, false},     // Shift enables the template items
      {true, true, true, false, false, false, true},
      {true, false, true, false, true, false, false},
      {false, true, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    ScriptedPlatform fresh;
    ZeltoApp menu(fresh, RealTrivex(), AppPaths{settingsFile, ""});
    if (c.Sphere) LoadTemplate(menu.templates.Sphere, TemplateShape::Sphere, sphere, fresh);
    if (c.Cylinder) LoadTemplate(menu.templates.Cylinder, TemplateShape::Cylinder, cylinder, fresh);
    if (c.Molecule) {
      fresh.OpenAnswers.push_back(FileChoice{kCorpus + "xyz/test3d.xyz", 5});
      menu.OnCommand(CmdOpenMolfile);
      RunPosted(fresh, menu);
      ASSERT_GT(menu.model.AtomCount, 0);
    }
    fresh.Shift = c.Shift;
    fresh.MenuEnabled.clear();
    menu.OnInitMenu();
    EXPECT_EQ(fresh.MenuEnabled[CmdLoadCylinder], c.Load102);
    EXPECT_EQ(fresh.MenuEnabled[CmdLoadSphere], c.Load103);
    EXPECT_EQ(fresh.MenuEnabled[CmdSaveAscFile], c.Save);
    EXPECT_EQ(fresh.MenuEnabled[CmdSave3dsFile], c.Save);
    EXPECT_EQ(fresh.MenuEnabled[CmdSaveForPrinting], c.Molecule);
    for (int command : {101, 106, 301, 302, 303, 304, 401, 402, 403, 404, 501, 502})
      EXPECT_TRUE(fresh.MenuEnabled[command]) << command;
  }
}

TEST_F(AppTest, CheckMarksFollowTheDisplayMode) {
  // The depth-sorted preview's mark is not a display mode's.
  const auto modeMarks = [this] {
    std::map<int, bool> marks = platform.MenuChecked;
    marks.erase(CmdDepthSortedPreview);
    marks.erase(CmdThreeDView);
    // Nor are the Colour and Select menus' marks.
    std::erase_if(marks, [](const auto& mark) {
      return ColourSchemeOfCommand(mark.first) || mark.first == CmdHideWater;
    });
    return marks;
  };
  app->OnInitMenu();
  EXPECT_TRUE(modeMarks().empty());  // no mode yet: marks left alone
  Open(kCorpus + "xyz/test3d.xyz", 5);
  app->OnCommand(CmdSpacefill);
  app->OnInitMenu();
  EXPECT_EQ(modeMarks(),
            (std::map<int, bool>{{301, false}, {302, true}, {303, false}, {304, false}}));
  // Opening a molecule in Spacefill shows it in Ball and Stick.
  Open(kCorpus + "xyz/test3d.xyz", 5);
  EXPECT_EQ(app->DisplayMode, DisplayBallStick);
  app->OnInitMenu();
  EXPECT_TRUE(platform.MenuChecked[303]);
  EXPECT_FALSE(platform.MenuChecked[302]);
}

// How far the shown atoms reach from the window's origin, in pixels,
// across and up and down.
std::pair<double, double> AtomsReach(ZeltoApp& app) {
  double across = 0, upDown = 0;
  const double scale = app.view.Scale * app.view.Zoom;
  for (const ViewSphere& s : app.Instances().Spheres) {
    const ViewPoint p = ProjectExactly(app.view, s.X, s.Y, s.Z);
    across = std::max(across, std::abs(p.X - app.view.OriginX) + s.Radius * scale);
    upDown = std::max(upDown, std::abs(p.Y - app.view.OriginY) + s.Radius * scale);
  }
  return {across, upDown};
}

// Whether the molecule reaches one of the window's edges at the fill's
// margin without passing either.
::testing::AssertionResult FillsTheWindow(ZeltoApp& app) {
  const auto [across, upDown] = AtomsReach(app);
  const double halfWidth = app.view.ViewWidth / 2.0 - 2, halfHeight = app.view.ViewHeight / 2.0;
  const bool inside =
      across <= kFillMargin * halfWidth + 1e-6 && upDown <= kFillMargin * halfHeight + 1e-6;
  const bool reaches = std::abs(across - kFillMargin * halfWidth) < 1e-6 ||
                       std::abs(upDown - kFillMargin * halfHeight) < 1e-6;
  if (inside && reaches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "reaches " << across << " of " << halfWidth << " across and " << upDown << " of "
         << halfHeight << " up and down";
}

TEST_F(AppTest, AnOpenedMoleculeFillsTheWindowAndResetViewFillsItAgain) {
  app->OnSize(700, 500);
  Open(kCorpus + "pdb/1ubq.pdb", 1);
  ASSERT_EQ(app->DisplayMode, DisplayBallStick);
  EXPECT_GT(app->view.Zoom, 1.2) << "the bounding sphere's fit leaves a protein small";
  EXPECT_TRUE(FillsTheWindow(*app));

  // Zoomed out and turned, Reset View fills the window in the turn it
  // resets to.
  app->OnWheel(-240, 350, 250);
  app->OnScroll(ScrollBar::Horizontal, ScrollCode::PageDown, 0);
  EXPECT_FALSE(FillsTheWindow(*app));
  app->OnCommand(CmdResetView);
  EXPECT_TRUE(FillsTheWindow(*app));

  // Another mode keeps the camera where the user has it.
  app->OnWheel(120, 350, 250);
  const double zoom = app->view.Zoom;
  app->OnCommand(CmdSpacefill);
  EXPECT_EQ(app->view.Zoom, zoom);

  // Off, an opened molecule keeps the fitted scale.
  auto fitted = MakeApp(RealTrivex());
  fitted->FillsWindow = false;
  fitted->OnSize(700, 500);
  platform.OpenAnswers.push_back(FileChoice{kCorpus + "pdb/1ubq.pdb", 1});
  fitted->OnCommand(CmdOpenMolfile);
  RunPosted(platform, *fitted);
  EXPECT_EQ(fitted->view.Zoom, 1);
}

TEST_F(AppTest, OpenWithEachFilterLoadsWithItsFormat) {
  struct Case {
    int Filter;
    const char* File;
    int Code;
    const char* Pattern;
  };
  const Case cases[] = {
      {1, "pdb/1ubq.pdb", FormatPdb, "*.PDB;*.ENT;*.PDB.GZ;*.ENT.GZ"},
      {2, "alchemy/1ubq.alc", FormatAlchemy, "*.ALC;*.MOL;*.ALC.GZ;*.MOL.GZ"},
      {3, "mol2/1ubq.mol2", FormatMol2,
       "*.SYB;*.MOL;*.ML2;*.MOL2;*.SYB.GZ;*.MOL.GZ;*.ML2.GZ;*.MOL2.GZ"},
      {4, "mdl/1ubq.mdl", FormatMdl, "*.MDL;*.MOL;*.SDF;*.MDL.GZ;*.MOL.GZ;*.SDF.GZ"},
      {5, "xyz/1ubq.xyz", FormatXyz, "*.XYZ;*.XYZ.GZ"},
      {6, "charmm/1ubq.crd", FormatCharmm, "*.CHM;*.CRD;*.COR;*.CHM.GZ;*.CRD.GZ;*.COR.GZ"},
  };
  for (const Case& c : cases) {
    const std::string path = kCorpus + c.File;
    // What the format's own reader makes of the file.
    Model expected;
    TypeTable types;
    ViewState view;
    InputScanner input;
    CollectingMessages messages;
    ASSERT_TRUE(LoadMolecule(expected, types, view, input, messages, c.Code, path).Ok()) << c.File;

    platform.Posted.clear();
    Open(path, c.Filter, false);
    EXPECT_EQ(platform.Posted, (std::vector<PostedCommand>{{CmdBallStick, kUserMarker, false}}));
    RunPosted(platform, *app);
    EXPECT_TRUE(platform.DebugTexts().empty()) << c.File;
    EXPECT_EQ(app->model.AtomCount, expected.AtomCount) << c.File;
    EXPECT_EQ(app->model.BondCount, expected.BondCount) << c.File;
    EXPECT_EQ(app->settings.ImportFormatCode, c.Code);
    EXPECT_EQ(app->settings.ImportDir,
              std::filesystem::canonical(std::filesystem::path(path).parent_path()).string());
    EXPECT_EQ(app->DisplayMode, DisplayBallStick);
    EXPECT_TRUE(app->ShowModel);
    EXPECT_EQ(Describe(app->model, app->types, app->CurrentStyle()).Spheres.Radii.front(),
              120);  // ball and stick
    EXPECT_EQ(app->view.ChangeFlags, 0);

    // The next Open starts on this format, in this directory.
    platform.OpenAnswers.push_back(std::nullopt);
    app->OnCommand(CmdOpenMolfile);
    const FileDialogRequest& next = platform.OpenRequests.back();
    EXPECT_EQ(next.InitialFilter, c.Filter);
    EXPECT_EQ(next.InitialName, c.Pattern);
    EXPECT_EQ(next.DefaultExtension, "") << "a typed name is opened as typed";
    EXPECT_EQ(next.InitialDirectory, app->settings.ImportDir);
  }
}

TEST_F(AppTest, ACancelledOpenChangesNothing) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  const int atoms = app->model.AtomCount;
  platform.Posted.clear();
  platform.OpenAnswers.push_back(std::nullopt);
  app->OnCommand(CmdOpenMolfile);
  EXPECT_EQ(app->model.AtomCount, atoms);
  EXPECT_EQ(app->settings.ImportFormatCode, FormatXyz);
  EXPECT_TRUE(platform.Posted.empty());
}

TEST_F(AppTest, AFailedLoadShowsProblemeAndTheIoResult) {
  struct Case {
    std::string Path;
    int Filter;
    std::vector<std::string> Texts;
  };
  const Case cases[] = {
      {dir / "missing.pdb", 1, {"Probleme", "2"}},       // ENOENT
      {kCorpus + "pdb/1ubq.pdb", 5, {"Probleme", "0"}},  // an XYZ read of a PDB file
      {dir.Path(), 1, {"Probleme", "21"}},               // EISDIR
  };
  for (const Case& c : cases) {
    platform.Boxes.clear();
    Open(c.Path, c.Filter, false);
    EXPECT_EQ(platform.DebugTexts(), c.Texts) << c.Path;
    EXPECT_TRUE(app->ShowModel);
    EXPECT_EQ(platform.Queue.back(), (PostedCommand{CmdBallStick, kUserMarker, false}));
    RunPosted(platform, *app);
    EXPECT_EQ(app->DisplayMode, DisplayBallStick);
    EXPECT_EQ(app->settings.ImportFormatCode,
              FormatCodeOfFilter(c.Filter));  // the choice is kept all the same
  }
}

// A load's warnings are told once per load, in one box with a line each,
// from Open and Open Recent alike; a whole file shows no box.
TEST_F(AppTest, ALoadsWarningsAreToldInOneBoxPerLoad) {
  const std::string atom =
      "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  0.00           N\n";
  const std::string second =
      "ATOM      2  CA  MET A   1      26.266  25.413   2.842  1.00  0.00           C\n";
  WriteFile(dir / "cut.pdb", atom + second.substr(0, 40) + "\n" + second.substr(0, 50) + "\n");
  WriteFile(dir / "cut.xyz", "4\ncut short\nC 0 0 0\nO 1.2 0 0\n");
  WriteFile(dir / "whole.xyz", "2\nwhole\nC 0 0 0\nO 1.2 0 0\n");
  struct Case {
    std::string File;
    int Filter;
    std::vector<ShownBox> Boxes;
  };
  const Case cases[] = {
      {"cut.pdb",
       1,
       {{"Open Molfile", "cut.pdb: line 2 is cut short; its atom is left out (and 1 more)"}}},
      {"cut.xyz", 5, {{"Open Molfile", "cut.xyz: ended after 2 of 4 atoms"}}},
      {"whole.xyz", 5, {}},
      {"cut.xyz", 5, {{"Open Molfile", "cut.xyz: ended after 2 of 4 atoms"}}},  // again: again
  };
  for (const Case& c : cases) {
    platform.Boxes.clear();
    Open(dir / c.File, c.Filter);
    EXPECT_EQ(platform.Boxes, c.Boxes) << c.File;
    ASSERT_NE(app->model.CurrentMolecule, nullptr) << c.File;
    EXPECT_EQ(app->DisplayMode, DisplayBallStick)
        << c.File << ": the molecule is shown all the same";
    // Showing it again in another mode tells nothing more.
    platform.Boxes.clear();
    app->OnCommand(CmdSticks);
    app->OnCommand(CmdBallStick);
    EXPECT_TRUE(platform.Boxes.empty()) << c.File;
  }
  // Open Recent reloads the file and tells its warnings again, once.
  ASSERT_FALSE(app->settings.RecentFiles.empty());
  ASSERT_EQ(app->settings.RecentFiles.front().Path, dir / "cut.xyz");
  platform.Boxes.clear();
  app->OnCommand(CmdRecentFile1);
  RunPosted(platform, *app);
  EXPECT_EQ(platform.Boxes,
            (std::vector<ShownBox>{{"Open Molfile", "cut.xyz: ended after 2 of 4 atoms"}}));
}

TEST_F(AppTest, RadiusDialogsReapplyTheDisplayMode) {
  struct Case {
    bool Cpk;
    int Mode;  // 0: right after an Open, before its posted mode ran
    bool Ok;
    std::vector<int> Posts;
  };
  const Case cases[] = {
      {false, 3, true, {303}},     {false, 1, true, {}},   {false, 4, true, {}},
      {true, 4, true, {304, 304}}, {true, 1, true, {301}}, {true, 2, true, {302}},
      {true, 3, true, {303}},      {true, 0, true, {}},    {false, 3, false, {}},
      {true, 4, false, {}},
  };
  for (const Case& c : cases) {
    Open(kCorpus + "xyz/test3d.xyz", 5, c.Mode != 0);
    platform.Queue.clear();
    if (c.Mode) app->OnCommand(300 + c.Mode);
    ASSERT_EQ(app->DisplayMode, c.Mode);
    const SceneOptions before = app->settings.Scene;
    platform.RadiusAnswers.push_back([&](RadiusDialogState& state) {
      ScrollRadiusDialog(state, kAtomBar, ScrollCode::ThumbPosition, c.Cpk ? 20 : 60);
      ScrollRadiusDialog(state, kBondBar, ScrollCode::ThumbPosition, 60);
      return c.Ok;
    });
    app->OnCommand(c.Cpk ? CmdCpkRadii : CmdBallStickRadii);
    std::vector<int> posts;
    for (const PostedCommand& post : platform.Queue) posts.push_back(post.Command);
    EXPECT_EQ(posts, c.Posts) << "cpk " << c.Cpk << " mode " << c.Mode << " ok " << c.Ok;
    const SceneOptions& after = app->settings.Scene;
    if (!c.Ok) {
      EXPECT_EQ(after.AtomBallStick, before.AtomBallStick);
      EXPECT_EQ(after.BondBallStickWaal, before.BondBallStickWaal);
    } else if (c.Cpk) {
      EXPECT_EQ(after.AtomBallStickWaal, 20);
      EXPECT_EQ(after.BondBallStickWaal, 35);
    } else {
      EXPECT_EQ(after.AtomBallStick, 60);
      EXPECT_EQ(after.BondBallStick, 60);
    }
    // The dialog opened on the stored values.
    const RadiusDialogState& shown = platform.RadiusShown.back();
    EXPECT_EQ(shown.AtomBar.Position, c.Cpk ? before.AtomBallStickWaal : before.AtomBallStick);
    RunPosted(platform, *app);
    app->settings.Scene = SceneOptions{};
  }
}

TEST_F(AppTest, ConfirmedBallAndStickRadiiReachTheAtoms) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  platform.RadiusAnswers.push_back([](RadiusDialogState& state) {
    ScrollRadiusDialog(state, kAtomBar, ScrollCode::ThumbPosition, 60);
    return true;
  });
  app->OnCommand(CmdBallStickRadii);
  RunPosted(platform, *app);
  EXPECT_EQ(Describe(app->model, app->types, app->CurrentStyle()).Spheres.Radii.front(),
            90);  // round(1.5 x 60)
}

TEST_F(AppTest, DisplayOptionsRepaintWhicheverButtonEndsThem) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  const int repaints = platform.Repaints;
  platform.DisplayAnswers.push_back([](DisplayDialogState& state) {
    state.ShowHydrogens = false;
    return false;  // Cancel
  });
  app->OnCommand(CmdDisplayOptions);
  EXPECT_EQ(platform.Repaints, repaints + 1);
  EXPECT_FALSE(app->settings.Scene.HideHydrogens);

  platform.DisplayAnswers.push_back([](DisplayDialogState& state) {
    state.ShowHydrogens = false;
    return true;
  });
  app->OnCommand(CmdDisplayOptions);
  EXPECT_EQ(platform.Repaints, repaints + 2);
  EXPECT_TRUE(app->settings.Scene.HideHydrogens);
  EXPECT_FALSE(app->settings.Scene.HideUnbonded);
  EXPECT_EQ(app->view.ChangeFlags, 0);
}

TEST_F(AppTest, RenderingOptionsAreStoredOnlyOnOk) {
  platform.RenderingAnswers.push_back([](RenderingDialogState& state) {
    state.BondMaterial = {false, false, true};
    state.CastShadow = false;
    return false;
  });
  app->OnCommand(CmdRenderingOptions);
  EXPECT_EQ(app->settings.Scene.RenderBondMat, BondCopper);
  EXPECT_TRUE(app->settings.Scene.AtomCastShadow);
  platform.RenderingAnswers.push_back([](RenderingDialogState& state) {
    state.BondMaterial = {false, false, true};
    state.CastShadow = false;
    state.RecvShadow = true;
    return true;
  });
  app->OnCommand(CmdRenderingOptions);
  EXPECT_EQ(app->settings.Scene.RenderBondMat, BondGold);
  EXPECT_FALSE(app->settings.Scene.AtomCastShadow);
  EXPECT_TRUE(app->settings.Scene.AtomRecvShadow);
  EXPECT_TRUE(platform.Posted.empty());
}

TEST_F(AppTest, ColouringBondsByTheirAtomsRepaintsThePreview) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  const int repaints = platform.Repaints;
  platform.RenderingAnswers.push_back([](RenderingDialogState& state) {
    state.BondColoursByAtoms = true;
    return true;
  });
  app->OnCommand(CmdRenderingOptions);
  EXPECT_TRUE(app->settings.Scene.BondColoursByAtoms);
  EXPECT_EQ(platform.Repaints, repaints + 1);
  platform.RenderingAnswers.push_back([](RenderingDialogState&) { return false; });
  app->OnCommand(CmdRenderingOptions);
  EXPECT_EQ(platform.Repaints, repaints + 1) << "Cancel changes nothing to repaint";
}

TEST_F(AppTest, SavesWithoutBothTemplatesOnlyBeep) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  LoadTemplate(app->templates.Sphere, TemplateShape::Sphere, sphere, platform);
  const int beeps = platform.Beeps;
  app->OnCommand(CmdSaveAscFile);
  app->OnCommand(CmdSave3dsFile);
  EXPECT_EQ(platform.Beeps, beeps + 2);
  EXPECT_TRUE(platform.SaveRequests.empty());
}

TEST_F(AppTest, SavesWriteBothFormatsAndRememberTheirDirectories) {
  StartWithTemplates();
  Open(kCorpus + "pdb/1ubq.pdb", 1);
  std::filesystem::create_directories(dir / "out/asc");
  std::filesystem::create_directories(dir / "out/3ds");

  platform.SaveAnswers.push_back(FileChoice{dir / "out/asc/Ubiquitin.ASC", 1});
  app->OnCommand(CmdSaveAscFile);
  platform.SaveAnswers.push_back(FileChoice{dir / "out/3ds/Ubiquitin.3DS", 1});
  app->OnCommand(CmdSave3dsFile);

  ASSERT_EQ(platform.SaveRequests.size(), 2u);
  // Each dialog suggests the molecule's name with its type's extension and
  // is titled by its type.
  EXPECT_EQ(platform.SaveRequests[0].InitialName, "1ubq.asc");
  EXPECT_EQ(platform.SaveRequests[0].Title, "Save ASC file");
  EXPECT_EQ(platform.SaveRequests[0].DefaultExtension, "asc");
  EXPECT_EQ(platform.SaveRequests[0].Filters.front().Patterns, "*.ASC");
  EXPECT_EQ(platform.SaveRequests[1].InitialName, "1ubq.3ds");
  EXPECT_EQ(platform.SaveRequests[1].Title, "Save 3DS file");
  EXPECT_EQ(platform.SaveRequests[1].DefaultExtension, "3ds");
  EXPECT_TRUE(platform.Boxes.empty());
  EXPECT_EQ(app->settings.ExportDir, dir / "out/asc");
  EXPECT_EQ(app->settings.ExportDir3DS, dir / "out/3ds");
  EXPECT_TRUE(app->ShowModel);
  EXPECT_EQ(platform.WaitCursorDepth, 0);

  const std::string asc = ReadFile(dir / "out/asc/Ubiquitin.ASC");
  EXPECT_NE(asc.find("Named object: \"Sphere1\""), std::string::npos);
  const std::string threeDs = ReadFile(dir / "out/3ds/Ubiquitin.3DS");
  ASSERT_GE(threeDs.size(), 6u);
  EXPECT_EQ(threeDs.substr(0, 2), std::string("\x4D\x4D"));

  // The next save dialog starts in the remembered directory.
  ASSERT_TRUE(ChangeDirectory(dir.Path()));
  platform.SaveAnswers.push_back(std::nullopt);
  app->OnCommand(CmdSave3dsFile);
  EXPECT_EQ(platform.SaveRequests.back().InitialDirectory, dir / "out/3ds");
}

TEST_F(AppTest, GltfAndObjSavesWriteTheirFilesInTheLayoutTheOptionsSay) {
  StartWithTemplates();
  Open(kCorpus + "pdb/1ubq.pdb", 1);
  std::filesystem::create_directories(dir / "out/gltf");
  std::filesystem::create_directories(dir / "out/obj");
  struct Case {
    int command;
    std::string answer;
    bool instancing;
    const char* defaultExtension;
    std::string Settings::*directory;
    std::vector<std::string> files;
    const char* inside;  // in the main file
  };
  const Case cases[] = {
      {CmdSaveGltfFile,
       "out/gltf/ubq.glb",
       false,
       "glb",
       &Settings::ExportDirGltf,
       {"ubq.glb"},
       "\"name\":\"Atom1 N "},
      {CmdSaveGltfFile,
       "out/gltf/ubq-i.glb",
       true,
       "glb",
       &Settings::ExportDirGltf,
       {"ubq-i.glb", "ubq.glb"},
       "EXT_mesh_gpu_instancing"},
      {CmdSaveGltfFile,
       "out/gltf/ubq.gltf",
       false,
       "glb",
       &Settings::ExportDirGltf,
       {"ubq-i.glb", "ubq.bin", "ubq.glb", "ubq.gltf"},
       "\"uri\":\"ubq.bin\""},
      {CmdSaveObjFile,
       "out/obj/ubq.obj",
       false,
       "obj",
       &Settings::ExportDirObj,
       {"ubq.mtl", "ubq.obj"},
       "\ng Atom1_N_"},
  };
  for (const Case& c : cases) {
    app->settings.Scene.Instancing = c.instancing;
    platform.SaveAnswers.push_back(FileChoice{dir / c.answer, 1});
    app->OnCommand(c.command);
    ASSERT_FALSE(platform.SaveRequests.empty());
    EXPECT_EQ(platform.SaveRequests.back().DefaultExtension, c.defaultExtension);
    EXPECT_TRUE(platform.Boxes.empty()) << platform.Boxes.front().Text;
    const std::filesystem::path written = dir / c.answer;
    EXPECT_EQ(app->settings.*c.directory, written.parent_path().string());
    EXPECT_EQ(test_files::FolderEntries(written.parent_path().string()), c.files) << c.answer;
    EXPECT_NE(ReadFile(written.string()).find(c.inside), std::string::npos) << c.answer;
  }
  // The glTF dialog offers both glTF files, the .glb first.
  platform.SaveAnswers.push_back(std::nullopt);
  app->OnCommand(CmdSaveGltfFile);
  ASSERT_EQ(platform.SaveRequests.back().Filters.size(), 2u);
  EXPECT_EQ(platform.SaveRequests.back().Filters[0].Patterns, "*.glb");
  EXPECT_EQ(platform.SaveRequests.back().Filters[1].Patterns, "*.gltf");
  EXPECT_EQ(platform.SaveRequests.back().InitialDirectory, dir / "out/gltf");
}

// The converter writes every output row through the window's command that
// offers it as a type of its save dialog.
TEST(ExportRows, EveryOutputRowHasACommandThatOffersIt) {
  EXPECT_EQ(OutputRowWithoutCommand(), nullptr);
  for (const OutputFormat& format : OutputFormats()) {
    const ExportCommand* row = ExportCommandFor(format);
    ASSERT_NE(row, nullptr) << format.Name;
    EXPECT_EQ(&FormatOfChoice(*row, "scene" + std::string(format.Extensions.front()), 1), &format);
    EXPECT_EQ(&FormatOfChoice(*row, "scene", FilterOfFormat(*row, format)), &format);
  }
}

// Two carbons and an oxygen, bonded when read, and a sodium far away.
const char* kChainWithLooseAtom = "4\nchain\nC 0 0 0\nC 1.5 0 0\nO 2.0 1.4 0\nNa 10 0 0\n";

// The triangles a "29.9 x 28.7 x 33 mm, 807,408 triangles" text counts;
// -1 when the text does not read so.
int64_t TrianglesOfFigures(const std::string& figures) {
  static const std::regex shape(R"(^[0-9.]+ x [0-9.]+ x [0-9.]+ mm, ([0-9,]+) triangles$)");
  std::smatch match;
  if (!std::regex_match(figures, match, shape)) return -1;
  std::string digits = match[1].str();
  std::erase(digits, ',');
  return std::stoll(digits);
}

// "Save for 3-D printing..." needs no template: it offers STL and 3MF, and
// writes the one the name's extension says, else the type left selected.
TEST_F(AppTest, SaveForPrintingWritesTheTypeTheNameOrTheDialogSays) {
  WriteFile(dir / "chain.xyz", kChainWithLooseAtom);
  Open(dir / "chain.xyz", 5);
  ASSERT_FALSE(app->templates.BothLoaded());
  std::filesystem::create_directories(dir / "prints");
  const int beeps = platform.Beeps;
  struct Case {
    std::string Answer;
    int Filter;
    std::string Written;  // the file the save leaves
    bool Stl;
  };
  const Case cases[] = {
      {"prints/a.stl", 1, "prints/a.stl", true},
      {"prints/b.3mf", 1, "prints/b.3mf", false},  // the name wins over the type
      {"prints/c", 2, "prints/c", false},
      {"prints/d", 1, "prints/d", true},
      {"prints/e.STL", 2, "prints/e.STL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    platform.Reports.clear();
    platform.SaveAnswers.push_back(FileChoice{dir / c.Answer, c.Filter});
    platform.PrintAnswers.push_back([](PrintDialogState&) { return true; });
    app->OnCommand(CmdSaveForPrinting);
    ASSERT_EQ(platform.Reports.size(), 1u);
    const CommandReport& report = platform.Reports[0];
    ASSERT_TRUE(report.Ok()) << report.Message;
    EXPECT_TRUE(platform.Boxes.empty()) << platform.Boxes.front().Text;
    const std::string bytes = ReadFile(dir / c.Written);
    const int64_t triangles = TrianglesOfFigures(report.Figures);
    ASSERT_GT(triangles, 0) << report.Figures;
    if (c.Stl) {
      EXPECT_EQ(int64_t(bytes.size()), 84 + 50 * triangles);
    } else {
      EXPECT_EQ(bytes.substr(0, 2), "PK") << "a 3MF file is a ZIP package";
    }
    EXPECT_TRUE(std::any_of(report.Notes.begin(), report.Notes.end(), [](const std::string& n) {
      return n.find("Left out 1 unbonded atom") != std::string::npos;
    })) << "the notes say what the print changed";
    // The status line: the printed size and triangles, the file's size,
    // then what printing changed.
    const std::string name = std::filesystem::path(dir / c.Written).filename();
    std::string status = "Saved " + name + ": " + report.Figures + " (" +
                         SizeText(std::filesystem::file_size(dir / c.Written)) + ")";
    for (const std::string& note : report.Notes) status += "; " + note;
    EXPECT_EQ(StatusText(report), status);
  }
  const FileDialogRequest& request = platform.SaveRequests.back();
  ASSERT_EQ(request.Filters.size(), 2u);
  EXPECT_EQ(request.Filters[0].Patterns, "*.stl");
  EXPECT_EQ(request.Filters[1].Patterns, "*.3mf");
  EXPECT_EQ(request.DefaultExtension, "stl");
  EXPECT_EQ(request.InitialName, "chain.stl");
  EXPECT_EQ(request.Title, "Save for 3-D printing");
  EXPECT_EQ(app->settings.ExportDirPrint, dir / "prints");
  EXPECT_EQ(platform.Beeps, beeps) << "no template is needed";
  EXPECT_EQ(platform.WaitCursorDepth, 0);
  EXPECT_TRUE(app->ShowModel);
}

// A print that cannot be made is said in a box naming what changes it, and
// leaves the file that was there as it was.
TEST_F(AppTest, APrintThatCannotBeMadeIsRefusedAndTouchesNoFile) {
  struct Case {
    const char* What;
    const char* Molecule;  // XYZ text
    double Scale;
    bool KeepUnbonded;
    const char* Says;
  };
  const Case cases[] = {
      {"over 1 m", kChainWithLooseAtom, 100, true, "\"Scale\""},
      {"nothing bonded", "2\nfar apart\nNa 0 0 0\nNa 9 0 0\n", 1, false, "\"Keep unbonded atoms\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFile(dir / "m.xyz", c.Molecule);
    Open(dir / "m.xyz", 5);
    WriteFile(dir / "kept.stl", "an older print");
    const std::vector<std::string> before = test_files::FolderEntries(dir.Path());
    platform.Boxes.clear();
    platform.Reports.clear();
    platform.SaveAnswers.push_back(FileChoice{dir / "kept.stl", 1});
    // The refusal names the print dialog's field, which the user can set.
    platform.PrintAnswers.push_back([&c](PrintDialogState& print) {
      print.MmPerAngstrom = c.Scale;
      print.KeepUnbonded = c.KeepUnbonded;
      return true;
    });
    app->OnCommand(CmdSaveForPrinting);
    ASSERT_EQ(platform.Boxes.size(), 1u);
    EXPECT_EQ(platform.Boxes[0].Caption, "Save for 3-D printing");
    EXPECT_NE(platform.Boxes[0].Text.find(c.Says), std::string::npos) << platform.Boxes[0].Text;
    ASSERT_EQ(platform.Reports.size(), 1u);
    EXPECT_EQ(platform.Reports[0].Status, CommandStatus::Failed);
    EXPECT_EQ(platform.Reports[0].Message, platform.Boxes[0].Text);
    EXPECT_TRUE(platform.Reports[0].Figures.empty());
    EXPECT_EQ(ReadFile(dir / "kept.stl"), "an older print");
    EXPECT_EQ(test_files::FolderEntries(dir.Path()), before) << "no temporary is left";
    EXPECT_TRUE(app->ShowModel);
  }
}

TEST_F(AppTest, AnExportThatCannotWriteSaysWhatAndWhere) {
  StartWithTemplates();
  Open(kCorpus + "xyz/test3d.xyz", 5);
  const std::string target = dir / "no-such-dir/scene.3ds";
  platform.SaveAnswers.push_back(FileChoice{target, 1});
  app->OnCommand(CmdSave3dsFile);
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0].Caption, "Save 3DS file");
  EXPECT_NE(platform.Boxes[0].Text.find(target), std::string::npos) << platform.Boxes[0].Text;
  EXPECT_TRUE(app->ShowModel);
}

// Sticks mode of atoms without bonds shows nothing: each save of such a
// scene says so in a box captioned by its command and writes no file; the
// .ASC export, which gives every atom its fixed sphere, still writes it.
TEST_F(AppTest, ASaveOfAnEmptySceneSaysNothingToExportAndWritesNothing) {
  StartWithTemplates();
  WriteFile(dir / "apart.xyz", "2\ntwo atoms far apart\nC 0 0 0\nO 9 0 0\n");
  Open(dir / "apart.xyz", 5);
  app->OnCommand(CmdSticks);
  ASSERT_EQ(app->model.BondCount, 0u);
  struct Case {
    int Command;
    const char* File;
    const char* Caption;  // empty: written
  };
  const Case cases[] = {
      {CmdSave3dsFile, "empty.3ds", "Save 3DS file"},
      {CmdSaveGltfFile, "empty.glb", "Save glTF file"},
      {CmdSaveObjFile, "empty.obj", "Save OBJ file"},
      {CmdSaveAscFile, "spheres.asc", ""},
  };
  for (const Case& c : cases) {
    platform.Boxes.clear();
    platform.Reports.clear();
    platform.SaveAnswers.push_back(FileChoice{dir / c.File, 1});
    app->OnCommand(c.Command);
    ASSERT_FALSE(platform.Reports.empty()) << c.File;
    const CommandReport& report = platform.Reports.back();
    if (*c.Caption == '\0') {
      EXPECT_TRUE(report.Ok()) << c.File;
      EXPECT_TRUE(platform.Boxes.empty()) << c.File;
      EXPECT_TRUE(std::filesystem::exists(dir / c.File)) << c.File;
      continue;
    }
    EXPECT_EQ(platform.Boxes,
              (std::vector<ShownBox>{
                  {c.Caption, "nothing to export: the scene shows no atom and no bond"}}))
        << c.File;
    EXPECT_EQ(report.Status, CommandStatus::Failed) << c.File;
    EXPECT_EQ(report.Message, "nothing to export: the scene shows no atom and no bond");
    EXPECT_FALSE(std::filesystem::exists(dir / c.File)) << c.File;
  }
  EXPECT_EQ(test_files::FolderEntries(dir.Path()),
            (std::vector<std::string>{"apart.xyz", "config", "meshes", "spheres.asc"}))
      << "no temporary is left";
}

TEST_F(AppTest, MaterialDataIsKeptForLaterExports) {
  StartWithTemplates();
  Open(kCorpus + "xyz/test3d.xyz", 5);
  platform.SaveAnswers.push_back(FileChoice{dir / "scene.3ds", 1});
  app->OnCommand(CmdSave3dsFile);

  platform.OpenAnswers.push_back(FileChoice{dir / "scene.3ds", 1});
  app->OnCommand(CmdLoadMaterialData);
  EXPECT_EQ(platform.OpenRequests.back().InitialName, "*.3ds");
  EXPECT_EQ(platform.OpenRequests.back().DefaultExtension, "");
  ASSERT_NE(app->materials.CurrentMaterials, nullptr);
  EXPECT_TRUE(platform.Boxes.empty()) << "the status line says what was copied";
  EXPECT_EQ(app->settings.ImportDirMaterial, dir.Path());

  platform.Boxes.clear();
  platform.OpenAnswers.push_back(FileChoice{dir / "vanished.3ds", 1});
  app->OnCommand(CmdLoadMaterialData);
  const std::vector<ShownBox> failed = {
      {"Load Material/View data",
       "No material data could be read from vanished.3ds.\nFile: " + dir / "vanished.3ds", false}};
  EXPECT_EQ(platform.Boxes, failed);
  EXPECT_EQ(app->materials.CurrentMaterials, nullptr);
  EXPECT_EQ(app->materials.MaterialCount, 0);

  // With the diagnostic boxes asked for, the library's count and failure
  // word are shown as "Debugger" boxes.
  app->settings.DiagnosticBoxes = true;
  platform.Boxes.clear();
  platform.OpenAnswers.push_back(FileChoice{dir / "scene.3ds", 1});
  app->OnCommand(CmdLoadMaterialData);
  ASSERT_NE(app->materials.CurrentMaterials, nullptr);
  EXPECT_EQ(platform.DebugTexts(),
            std::vector<std::string>{std::to_string(app->materials.MaterialCount)});
  platform.Boxes.clear();
  platform.OpenAnswers.push_back(FileChoice{dir / "vanished.3ds", 1});
  app->OnCommand(CmdLoadMaterialData);
  EXPECT_EQ(platform.DebugTexts(), std::vector<std::string>{"Load Default Failed"});
}

TEST_F(AppTest, TemplateMenuCommandsAlwaysAskAndCancelLeavesNone) {
  StartWithTemplates();
  platform.OpenAnswers.push_back(std::nullopt);
  app->OnCommand(CmdLoadSphere);  // from the menu: a dialog, even with a remembered path
  ASSERT_EQ(platform.OpenRequests.size(), 1u);
  EXPECT_EQ(platform.OpenRequests[0].InitialName, "*.asc");
  EXPECT_EQ(platform.OpenRequests[0].DefaultExtension, "");
  EXPECT_EQ(platform.OpenRequests[0].InitialDirectory, dir.Path());  // ImportDirMeshes
  EXPECT_FALSE(app->templates.Sphere.Loaded);                        // the old one is gone
  EXPECT_EQ(app->settings.SpherePath, sphere);

  std::filesystem::create_directories(dir / "other");
  const std::string moved = dir / "other/Sphere Two.ASC";
  std::filesystem::copy_file(sphere, moved);
  platform.OpenAnswers.push_back(FileChoice{moved, 1});
  app->OnCommand(CmdLoadSphere);
  EXPECT_TRUE(app->templates.Sphere.Loaded);
  EXPECT_EQ(app->settings.SpherePath, moved);
  EXPECT_EQ(app->settings.ImportDirMeshes, dir / "other");
}

TEST_F(AppTest, ABrokenTemplateReportsItsStage) {
  WriteFile(dir / "broken.asc", "Tri-mesh, Vertices: 4     Faces: 4\nVertex list:\n");
  platform.OpenAnswers.push_back(FileChoice{dir / "broken.asc", 1});
  app->OnCommand(CmdLoadCylinder);
  EXPECT_FALSE(app->templates.Cylinder.Loaded);
  EXPECT_EQ(platform.DebugTexts(), (std::vector<std::string>{"7", "0"}));
}

// Every command that reads or writes a file hands its outcome to the
// platform as a report, in the order the commands ran, cancelled ones too.
TEST_F(AppTest, FileCommandsReportTheirOutcomeToThePlatform) {
  StartWithTemplates();
  WriteFile(dir / "broken.asc", "Tri-mesh, Vertices: 4     Faces: 4\nVertex list:\n");
  struct Case {
    std::string What;
    int Command;
    std::optional<FileChoice> Answer;  // the dialog's answer; none: cancelled
    CommandStatus Status;
    int Stage = 0, IoError = 0;
    std::string Message;  // a part of the report's message
  };
  const std::string molecule = kCorpus + "xyz/test3d.xyz";
  const std::string unwritable = dir / "no-such-dir/scene.3ds";
  const std::vector<Case> cases = {
      {"open", CmdOpenMolfile, FileChoice{molecule, 5}, CommandStatus::Done, 0, 0, ""},
      {"open a missing file", CmdOpenMolfile, FileChoice{dir / "missing.pdb", 1},
       CommandStatus::Failed, 0, ENOENT, "Probleme"},
      {"cancelled open", CmdOpenMolfile, std::nullopt, CommandStatus::Cancelled, 0, 0, ""},
      {"broken template", CmdLoadCylinder, FileChoice{dir / "broken.asc", 1}, CommandStatus::Failed,
       7, 0, ""},
      {"template", CmdLoadCylinder, FileChoice{cylinder, 1}, CommandStatus::Done, 0, 0, ""},
      {"reopen", CmdOpenMolfile, FileChoice{molecule, 5}, CommandStatus::Done, 0, 0, ""},
      {"unwritable export", CmdSave3dsFile, FileChoice{unwritable, 1}, CommandStatus::Failed, 0, 0,
       unwritable},
      {"3ds export", CmdSave3dsFile, FileChoice{dir / "scene.3ds", 1}, CommandStatus::Done, 0, 0,
       ""},
      {"asc export", CmdSaveAscFile, FileChoice{dir / "scene.asc", 1}, CommandStatus::Done, 0, 0,
       ""},
      {"cancelled export", CmdSaveAscFile, std::nullopt, CommandStatus::Cancelled, 0, 0, ""},
      {"materials", CmdLoadMaterialData, FileChoice{dir / "scene.3ds", 1}, CommandStatus::Done, 0,
       0, ""},
      {"missing materials", CmdLoadMaterialData, FileChoice{dir / "vanished.3ds", 1},
       CommandStatus::Failed, 0, 0, "Load Default Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    platform.Reports.clear();
    const bool saving = c.Command == CmdSave3dsFile || c.Command == CmdSaveAscFile;
    (saving ? platform.SaveAnswers : platform.OpenAnswers).push_back(c.Answer);
    app->OnCommand(c.Command);
    RunPosted(platform, *app);
    ASSERT_EQ(platform.Reports.size(), 1u);
    const CommandReport& report = platform.Reports[0];
    EXPECT_EQ(report.Command, c.Command);
    EXPECT_EQ(report.Status, c.Status);
    if (c.Status == CommandStatus::Cancelled) continue;
    EXPECT_EQ(report.Path, c.Answer->Path);
    EXPECT_EQ(report.Stage, c.Stage);
    EXPECT_EQ(report.IoError, c.IoError);
    EXPECT_NE(report.Message.find(c.Message), std::string::npos) << report.Message;
    EXPECT_EQ(report.Message.empty(), c.Message.empty()) << report.Message;
    if (c.Command == CmdOpenMolfile || saving) {
      // The counts are those of the model the command left.
      EXPECT_EQ(report.Atoms, app->model.AtomCount);
      EXPECT_EQ(report.Bonds, app->model.BondCount);
    }
    if (c.Command == CmdOpenMolfile && report.Ok()) {
      EXPECT_GT(report.Atoms, 0);
      EXPECT_TRUE(report.BondsPerceived);  // an XYZ file lists no bonds
    }
    EXPECT_TRUE(c.Command != CmdLoadMaterialData ||
                report.Materials == app->materials.MaterialCount)
        << report.Materials;
  }
}

// A file of several models or records opens its first, and the load's
// report says which of how many is shown; a file of one says nothing.
TEST_F(AppTest, OpeningAFileOfSeveralPartsSaysWhichIsShown) {
  StartWithTemplates();
  WriteFile(dir / "two.mol2",
            "@<TRIPOS>MOLECULE\na\n1 0\n\n\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n"
            "@<TRIPOS>MOLECULE\nb\n1 0\n\n\n@<TRIPOS>ATOM\n1 O 0 0 0 O.3\n");
  // Lines of a file that begin with `start`.
  const auto count = [](const std::string& path, const std::string& start) {
    std::istringstream text(ReadFile(path));
    int n = 0;
    for (std::string line; std::getline(text, line);) n += line.starts_with(start);
    return std::to_string(n);
  };
  const std::string nmr = kCorpus + "pdb/WIN_nmr_neopetrosiamide.pdb";
  const std::string sdf = kCorpus + "mdl/forcefield.sdf";
  struct Case {
    std::string path;
    int filter;
    std::vector<std::string> notes;
  } cases[] = {
      {nmr, 1, {"model 1 of " + count(nmr, "MODEL") + " is shown"}},
      {sdf, 4, {"record 1 of " + count(sdf, "$$$$") + " is shown"}},
      {dir / "two.mol2", 3, {"record 1 of 2 is shown"}},
      {kCorpus + "pdb/1ubq.pdb", 1, {}},
      {kCorpus + "mdl/alanine.mol", 4, {}},
  };
  for (const Case& c : cases) {
    platform.Reports.clear();
    Open(c.path, c.filter);
    ASSERT_FALSE(platform.Reports.empty()) << c.path;
    const CommandReport& report = platform.Reports.front();
    ASSERT_TRUE(report.Ok()) << c.path;
    EXPECT_EQ(report.Notes, c.notes) << c.path;
    // The first part is the one shown.
    EXPECT_EQ(app->model.Choice.Model, 1);
    EXPECT_EQ(app->model.Choice.Record, 1);
  }
}

TEST_F(AppTest, ScrollTurnsTheMoleculeAndRepaints) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  const Matrix3 before = app->view.Rotation;
  const int repaints = platform.Repaints;
  app->OnScroll(ScrollBar::Vertical, ScrollCode::LineDown, 0);
  EXPECT_EQ(platform.ScrollPositions[1], 55);
  EXPECT_NE(app->view.Rotation, before);
  EXPECT_EQ(platform.Repaints, repaints + 1);
  app->OnScroll(ScrollBar::Horizontal, ScrollCode::ThumbTrack, 50);  // where it is: nothing
  EXPECT_EQ(platform.Repaints, repaints + 1);
}

TEST_F(AppTest, PaintDrawsThePreviewOnlyOnceAMoleculeWasOpened) {
  CountingCanvas empty;
  app->OnPaint(empty);
  EXPECT_EQ(empty.Ellipses + empty.Lines, 0);

  Open(kCorpus + "xyz/test3d.xyz", 5);
  CountingCanvas canvas;
  app->OnPaint(canvas);
  EXPECT_EQ(canvas.Ellipses, app->model.AtomCount);
  EXPECT_GT(canvas.Lines, 0);

  app->OnCommand(CmdSticks);
  CountingCanvas sticks;
  app->OnPaint(sticks);
  EXPECT_EQ(sticks.Ellipses, 0);
  EXPECT_EQ(uint32_t(sticks.Lines), app->model.BondCount);

  app->OnSize(5, 300);  // too small to draw into
  CountingCanvas tiny;
  app->OnPaint(tiny);
  EXPECT_EQ(tiny.Lines, 0);
}

TEST_F(AppTest, SizeRefitsTheMolecule) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  const double scale = app->view.Scale;
  const int repaints = platform.Repaints;
  app->OnSize(796, 800);
  EXPECT_EQ(app->view.ViewWidth, 800);
  EXPECT_EQ(app->view.OriginX, 400);
  EXPECT_EQ(app->view.OriginY, 400);
  EXPECT_DOUBLE_EQ(app->view.Scale, scale * 2);
  EXPECT_EQ(platform.Repaints, repaints + 1);
}

TEST_F(AppTest, HelpOpensTheIndexPage) {
  app->OnCommand(CmdHelpIndex);
  ASSERT_EQ(platform.HelpOpened.size(), 1u);
  EXPECT_TRUE(FileExists(platform.HelpOpened[0]));
  EXPECT_EQ(std::filesystem::path(platform.HelpOpened[0]).filename().string(), "index.html");

  ZeltoApp noHelp(platform, RealTrivex(), AppPaths{settingsFile, dir / "none/index.html"});
  noHelp.OnCommand(CmdHelpIndex);
  EXPECT_EQ(platform.HelpOpened.size(), 1u);
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0].Caption, "Help");
}

// A program of the build tree finds the source tree's help and templates
// through the zelto-build-tree file beside it (this test's own); a program
// elsewhere, without the file, finds none: no build path is compiled in.
TEST(AppPathsTest, TheBuildTreeFindsTheSourceHelp) {
  AppPaths paths = DefaultAppPaths(ExecutableDirectory());
  EXPECT_EQ(
      paths.HelpIndex,
      std::filesystem::path(ZELTO_SOURCE_ROOT "/docs/help/index.html").lexically_normal().string());
  EXPECT_EQ(paths.TemplateDir,
            std::filesystem::path(ZELTO_SOURCE_ROOT "/data/templates").lexically_normal().string());
  EXPECT_EQ(std::filesystem::path(paths.SettingsFile).filename().string(), "zelto.ini");
  const AppPaths elsewhere = DefaultAppPaths("/nonexistent/bin");
  EXPECT_EQ(elsewhere.HelpIndex, "");
  EXPECT_EQ(elsewhere.TemplateDir, "");
}

TEST_F(AppTest, PlotDumpWritesTheCylinderEdgesHere) {
  StartWithTemplates();
  ASSERT_TRUE(ChangeDirectory(dir.Path()));
  app->OnCommand(CmdPlotDump);
  const std::string plot = ReadFile(dir / "test.plt");
  // Two faces with two visible edges each: four pen-up, pen-down pairs.
  EXPECT_EQ(std::count(plot.begin(), plot.end(), '\n'), 8);
  EXPECT_EQ(plot.substr(0, 3), "pu ");

  std::filesystem::remove(dir / "test.plt");
  std::filesystem::create_directory(dir / "test.plt");  // cannot be replaced by a file
  app->OnCommand(CmdPlotDump);
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0].Caption, "Plot dump");
  EXPECT_NE(platform.Boxes[0].Text.find(dir / "test.plt"), std::string::npos);
}

TEST_F(AppTest, VectorSelfTestTurnsItsVertexOnEachRun) {
  app->OnCommand(CmdVectorSelfTest);
  ASSERT_EQ(platform.Console.size(), 10u);
  EXPECT_EQ(platform.Console[0], "x:   1.00000000000000E+00");
  EXPECT_EQ(platform.Console[1], "y:   0.00000000000000E+00");
  EXPECT_EQ(platform.Console[3].front(), '(');
  EXPECT_EQ(platform.Console[6], "----");
  // DirectionRotation((0,1,1)) takes the x axis onto (0, 1, 1) / sqrt 2.
  EXPECT_EQ(platform.Console[7], "x:   0.00000000000000E+00");
  const std::vector<std::string> afterFirst(platform.Console.begin() + 7, platform.Console.end());
  app->OnCommand(CmdVectorSelfTest);
  ASSERT_EQ(platform.Console.size(), 20u);
  // The second run starts where the first ended.
  EXPECT_EQ(std::vector<std::string>(platform.Console.begin() + 10, platform.Console.begin() + 13),
            afterFirst);
}

TEST_F(AppTest, OtherCommandsDoNothing) {
  for (int command : {204, 0, 100, 999}) app->OnCommand(command);
  app->OnCommand(CmdAbout);
  EXPECT_EQ(platform.AboutBoxes, 1);
  EXPECT_TRUE(platform.Posted.empty());
  EXPECT_TRUE(platform.Boxes.empty());
  EXPECT_EQ(platform.Repaints, 0);
  EXPECT_EQ(platform.Beeps, 0);
}

TEST_F(AppTest, ShutDownWritesWhatTheRunChanged) {
  StartWithTemplates();
  Open(kCorpus + "xyz/test3d.xyz", 5);
  app->settings.Scene.RenderBondMat = BondSilver;
  platform.PostClose();
  EXPECT_TRUE(RunPosted(platform, *app));
  EXPECT_FALSE(app->templates.Sphere.Loaded);
  EXPECT_FALSE(app->templates.Cylinder.Loaded);
  IniDocument ini = LoadIni(settingsFile);
  EXPECT_EQ(GetProfileInt(ini, "Format", "ImportFormatCode", -1), FormatXyz);
  EXPECT_EQ(GetProfileInt(ini, "Variable", "RenderBondMat", 0), 1);
  EXPECT_EQ(GetProfileString(ini, "Directory", "ImportDir", "", 4095),
            std::filesystem::canonical(kCorpus + "xyz").string());
  EXPECT_EQ(GetProfileString(ini, "Directory", "ImportDirMeshes", "", 4095), dir.Path());
}

TEST_F(AppTest, OpenedFilesBecomeRecentFilesThatOpenWithTheirReader) {
  const std::string mol = dir / "dioxin.mol";  // a MOL2 file under a shared extension
  WriteFile(mol, ReadFile(kCorpus + "mol2/dioxin.mol2"));
  Open(kCorpus + "xyz/test3d.xyz", 5);
  Open(mol, 3);
  ASSERT_EQ(app->settings.RecentFiles.size(), 2u);
  EXPECT_EQ(app->settings.RecentFiles[0], (RecentFile{mol, FormatMol2}));
  EXPECT_EQ(app->settings.RecentFiles[1].Format, FormatXyz);

  // The menu offers the list once there is one.
  platform.MenuEnabled.clear();
  app->OnInitMenu();
  EXPECT_TRUE(platform.MenuEnabled[CmdRecentFiles]);

  // The older one, again: loaded with its reader, and now the newest.
  app->OnCommand(CmdRecentFile1 + 1);
  RunPosted(platform, *app);
  EXPECT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(app->DisplayMode, DisplayBallStick);
  EXPECT_EQ(app->settings.RecentFiles[0].Path, kCorpus + "xyz/test3d.xyz");
  // The .mol file reads as MOL2 again, not by its extension.
  app->OnCommand(CmdRecentFile1 + 1);
  RunPosted(platform, *app);
  EXPECT_TRUE(platform.Boxes.empty());
  EXPECT_EQ(app->settings.RecentFiles[0], (RecentFile{mol, FormatMol2}));

  // A file that is gone is said so and leaves the list; the model stays.
  const int32_t atoms = app->model.AtomCount;
  std::filesystem::remove(mol);
  app->OnCommand(CmdRecentFile1);
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_NE(platform.Boxes[0].Text.find(mol), std::string::npos) << platform.Boxes[0].Text;
  ASSERT_FALSE(platform.Reports.empty());
  EXPECT_EQ(StatusText(platform.Reports.back()), platform.Boxes[0].Text) << "the status line too";
  EXPECT_EQ(app->model.AtomCount, atoms);
  ASSERT_EQ(app->settings.RecentFiles.size(), 1u);
  // A slot past the list does nothing.
  app->OnCommand(CmdRecentFile1 + 5);
  EXPECT_EQ(platform.Boxes.size(), 1u);
}

TEST_F(AppTest, AFailedLoadIsNotARecentFile) {
  const std::string broken = dir / "broken.xyz";
  WriteFile(broken, "not a count\n");
  Open(broken, 5);
  EXPECT_TRUE(app->settings.RecentFiles.empty());
  platform.MenuEnabled.clear();
  app->OnInitMenu();
  EXPECT_FALSE(platform.MenuEnabled[CmdRecentFiles]);
}

TEST_F(AppTest, TheDepthSortedPreviewItemTogglesAndRepaints) {
  ASSERT_TRUE(app->settings.DepthSortedPreview);
  const int repaints = platform.Repaints;
  app->OnCommand(CmdDepthSortedPreview);
  EXPECT_FALSE(app->settings.DepthSortedPreview);
  EXPECT_EQ(platform.Repaints, repaints + 1);
  app->OnInitMenu();
  EXPECT_FALSE(platform.MenuChecked[CmdDepthSortedPreview]);
  app->OnCommand(CmdDepthSortedPreview);
  app->OnInitMenu();
  EXPECT_TRUE(platform.MenuChecked[CmdDepthSortedPreview]);
}

// The chunks of a small .3DS file: a 6-byte header (id, whole length) and
// the body.
std::string Chunk(uint16_t id, const std::string& body) {
  const uint32_t length = uint32_t(body.size() + 6);
  std::string bytes = {char(id & 0xFF), char(id >> 8)};
  for (int shift = 0; shift < 32; shift += 8) bytes += char((length >> shift) & 0xFF);
  return bytes + body;
}

// A .3DS file whose editor data holds the given chunks.
std::string ThreeDsWith(const std::string& editorChildren) {
  return Chunk(0x4D4D, Chunk(0x0002, std::string(4, '\3')) + Chunk(0x3D3D, editorChildren));
}

const std::string kMaterialEntry = Chunk(0xAFFF, Chunk(0xA000, std::string("Red") + '\0'));
const std::string kViewportLayout = Chunk(0x7001, Chunk(0x7011, std::string(16, '\0')));

// What each command did, said in words for the window's status bar.
TEST_F(AppTest, EveryFileCommandSaysWhatItDidInWords) {
  StartWithTemplates();
  const std::string templates = ZELTO_SOURCE_ROOT "/data/templates/";
  WriteFile(dir / "broken.asc", "Tri-mesh, Vertices: 4     Faces: 4\nVertex list:\n");
  std::string badFace = kSphereTemplate;
  badFace.replace(badFace.rfind("A:2 B:0 C:3"), 11, "A:2 B:0 C:9");
  WriteFile(dir / "badface.asc", badFace);
  WriteFile(dir / "studio.3ds", ThreeDsWith(kMaterialEntry + kViewportLayout));
  WriteFile(dir / "paint.3ds", ThreeDsWith(kMaterialEntry));
  WriteFile(dir / "view.3ds", ThreeDsWith(Chunk(0x3D3E, "abcd") + kViewportLayout));
  WriteFile(dir / "notes.3ds", "These are notes, not a scene.\n");
  // A coordinate record cut short before its z field is left out, with a warning.
  WriteFile(dir / "cut.pdb",
            "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67           N\n"
            "ATOM      2  CA  MET A   1      26.266  25.413\n");
  struct Case {
    std::string What;
    int Command;
    std::optional<FileChoice> Answer;  // none: the dialog is cancelled
    std::string Expected;              // the status text; "Saved": that and the file's size
  };
  const std::vector<Case> cases = {
      {"protein", CmdOpenMolfile, FileChoice{kCorpus + "pdb/1ubq.pdb", 1},
       "1ubq.pdb: 650 atoms, 596 bonds (perceived)"},
      {"sphere", CmdLoadSphere, FileChoice{templates + "sphere-162.asc", 1},
       "Sphere template sphere-162.asc loaded (162 vertices, 320 faces)"},
      {"cylinder", CmdLoadCylinder, FileChoice{cylinder, 1},
       "Cylinder template Cylinder.asc loaded (6 vertices, 2 faces)"},
      {"3ds", CmdSave3dsFile, FileChoice{dir / "1ubq.3ds", 1}, "Saved"},
      {"glTF", CmdSaveGltfFile, FileChoice{dir / "1ubq.glb", 1}, "Saved"},
      {"materials and view", CmdLoadMaterialData, FileChoice{dir / "studio.3ds", 1},
       "Material data: 1 material and 1 viewport copied from studio.3ds"},
      {"material only", CmdLoadMaterialData, FileChoice{dir / "paint.3ds", 1},
       "Material data: 1 material copied from paint.3ds"},
      {"viewport only", CmdLoadMaterialData, FileChoice{dir / "view.3ds", 1},
       "Material data: 1 viewport copied from view.3ds"},
      {"no material data", CmdLoadMaterialData, FileChoice{dir / "notes.3ds", 1},
       "No material data found in notes.3ds"},
      {"missing materials", CmdLoadMaterialData, FileChoice{dir / "vanished.3ds", 1},
       "No material data could be read from vanished.3ds"},
      {"one of several models", CmdOpenMolfile,
       FileChoice{kCorpus + "pdb/WIN_nmr_neopetrosiamide.pdb", 1},
       "WIN_nmr_neopetrosiamide.pdb: 392 atoms, 401 bonds (perceived); model 1 of 24 is shown"},
      {"missing molecule", CmdOpenMolfile, FileChoice{dir / "missing.pdb", 1},
       "missing.pdb could not be read: No such file or directory"},
      {"cut record", CmdOpenMolfile, FileChoice{dir / "cut.pdb", 1},
       "cut.pdb: 1 atom, 0 bonds; line 2 is cut short; its atom is left out"},
      {"broken template", CmdLoadCylinder, FileChoice{dir / "broken.asc", 1},
       "Cylinder template broken.asc not loaded: its mesh is not readable (stage 7)"},
      {"face past the vertices", CmdLoadSphere, FileChoice{dir / "badface.asc", 1},
       "Sphere template badface.asc not loaded: face 3 names vertex 9, but the template has 4 "
       "vertices (0 to 3)"},
      {"cancelled", CmdOpenMolfile, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    platform.Reports.clear();
    (ExportCommandOf(c.Command) ? platform.SaveAnswers : platform.OpenAnswers).push_back(c.Answer);
    app->OnCommand(c.Command);
    RunPosted(platform, *app);
    ASSERT_EQ(platform.Reports.size(), 1u);
    const std::string text = StatusText(platform.Reports[0]);
    if (c.Expected != "Saved") {
      EXPECT_EQ(text, c.Expected);
      continue;
    }
    const std::string name = std::filesystem::path(c.Answer->Path).filename();
    EXPECT_EQ(text,
              "Saved " + name + " (" + SizeText(std::filesystem::file_size(c.Answer->Path)) + ")");
    if (c.Command == CmdSave3dsFile) {
      EXPECT_TRUE(text.ends_with(" MB)")) << "1UBQ with the 162-vertex sphere is megabytes";
    }
  }
}

TEST(SizeText, BytesThenOneDecimalOfThousands) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 bytes"},        {1, "1 byte"},         {999, "999 bytes"},        {1000, "1.0 kB"},
      {1049, "1.0 kB"},      {1050, "1.1 kB"},      {999949, "999.9 kB"},      {999950, "1.0 MB"},
      {5'000'000, "5.0 MB"}, {5'049'999, "5.0 MB"}, {4'294'967'295, "4.3 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

// Under "All files" the file's name and content decide the reader, as in the
// converter; every other type still decides it itself.
TEST_F(AppTest, AllFilesReadsEachFileAsItsNameAndContentSay) {
  WriteFile(dir / "dioxin.mol", ReadFile(kCorpus + "mol2/dioxin.mol2"));
  WriteFile(dir / "alanine.mol", ReadFile(kCorpus + "mdl/alanine.mol"));
  WriteFile(dir / "ligand.dat", ReadFile(kCorpus + "pdb/00T_ideal_het.pdb"));
  ASSERT_EQ(
      test_files::RunCommand("gzip -c '" + kCorpus + "pdb/1ubq.pdb' > '" + dir / "1ubq.pdb.gz'")
          .Status,
      0);
  struct Case {
    std::string Path;
    FormatCode Code;
    std::string Title;
  };
  const std::vector<Case> cases = {
      {dir / "dioxin.mol", FormatMol2, "MOL2"},
      {dir / "alanine.mol", FormatMdl, "MDL Mol"},
      {dir / "1ubq.pdb.gz", FormatPdb, "PDB"},
      {dir / "ligand.dat", FormatPdb, "PDB"},  // by its content alone
      {kCorpus + "xyz/test3d.xyz", FormatXyz, "XYZ"},
      {kCorpus + "charmm/1ubq.crd", FormatCharmm, "CHARMm card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    platform.Reports.clear();
    Open(c.Path, AllFilesFilter());
    ASSERT_FALSE(platform.Reports.empty());
    const CommandReport& report = platform.Reports[0];
    EXPECT_TRUE(report.Ok());
    EXPECT_EQ(report.ReadAs, c.Title);
    EXPECT_GT(app->model.AtomCount, 0);
    EXPECT_TRUE(platform.Boxes.empty());
    EXPECT_EQ(app->settings.RecentFiles.front(), (RecentFile{c.Path, c.Code}));
    EXPECT_NE(StatusText(report).find(", read as " + c.Title), std::string::npos)
        << StatusText(report);
  }
  EXPECT_EQ(app->settings.ImportFormatCode, kAllFilesCode) << "the next Open starts there";

  // A chosen type is the reader, whatever the name or content: an XYZ file
  // read as PDB holds no atom records.
  platform.Reports.clear();
  Open(kCorpus + "xyz/test3d.xyz", 1);
  ASSERT_FALSE(platform.Reports.empty());
  EXPECT_TRUE(platform.Reports[0].ReadAs.empty());
  EXPECT_EQ(app->model.AtomCount, 0);
  EXPECT_EQ(StatusText(platform.Reports[0]), "test3d.xyz: no atoms were read");
}

TEST_F(AppTest, AllFilesSaysWhyWhenNeitherNameNorContentTellsAndKeepsTheMolecule) {
  Open(kCorpus + "xyz/test3d.xyz", 5);
  const int32_t atoms = app->model.AtomCount;
  ASSERT_GT(atoms, 0);
  WriteFile(dir / "notes.dat", "a molecule of no known kind\n");
  WriteFile(dir / "plain.mol", "a molecule of no known kind\n");
  WriteFile(dir / "README", "nothing here\n");
  const std::string tried = "its content is none of PDB, Alchemy, MOL2, MDL Mol or mmCIF";
  const std::pair<std::string, std::string> cases[] = {
      {dir / "notes.dat", "unknown input format \".dat\": " + tried},
      {dir / "plain.mol", "cannot tell whether this .mol file is Alchemy, MOL2 or MDL Mol"},
      {dir / "README", "unknown input format: the name has no extension, and " + tried},
  };
  for (const auto& [path, why] : cases) {
    SCOPED_TRACE(path);
    platform.Boxes.clear();
    platform.Reports.clear();
    Open(path, AllFilesFilter());
    ASSERT_EQ(platform.Boxes.size(), 1u);
    EXPECT_EQ(platform.Boxes[0].Caption, "Open Molfile");
    const std::string name = std::filesystem::path(path).filename();
    EXPECT_EQ(platform.Boxes[0].Text, "The type of " + name + " cannot be told: " + why +
                                          ".\nChoose its type in the Open dialog's list of types.");
    ASSERT_EQ(platform.Reports.size(), 1u);
    EXPECT_EQ(platform.Reports[0].Status, CommandStatus::Failed);
    EXPECT_EQ(StatusText(platform.Reports[0]),
              "The type of " + name + " cannot be told: " + why + ".");
    EXPECT_EQ(app->model.AtomCount, atoms) << "the molecule shown stays";
    EXPECT_EQ(app->settings.RecentFiles.front().Path, kCorpus + "xyz/test3d.xyz");
  }
}

TEST_F(AppTest, ADroppedFileOpensWithTheReaderItsNameAndContentSay) {
  WriteFile(dir / "dioxin.mol", ReadFile(kCorpus + "mol2/dioxin.mol2"));
  const int type = app->settings.ImportFormatCode;
  app->OpenDroppedFile(dir / "dioxin.mol");
  RunPosted(platform, *app);
  EXPECT_GT(app->model.AtomCount, 0);
  EXPECT_EQ(app->DisplayMode, DisplayBallStick) << "shown as Open shows it";
  EXPECT_EQ(app->settings.RecentFiles.front(), (RecentFile{dir / "dioxin.mol", FormatMol2}));
  EXPECT_EQ(app->settings.ImportFormatCode, type) << "the Open dialog's type is the user's choice";
  ASSERT_EQ(platform.Reports.size(), 1u);
  EXPECT_EQ(platform.Reports[0].ReadAs, "MOL2");
}

// The File menu lists every export row, in the table's order, so a new
// output appears by its row alone.
TEST(ExportMenu, EveryExportRowHasItsFileMenuItem) {
  const MenuPopup& file = MainMenu().front();
  std::vector<std::pair<int, std::string>> items;
  for (const MenuEntry& item : file.Items)
    if (ExportCommandOf(item.Command)) items.emplace_back(item.Command, std::string(item.Label));
  const auto& rows = ExportCommands();
  ASSERT_EQ(items.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(items[i].first, rows[i].Command);
    EXPECT_EQ(items[i].second, ExportMenuLabel(rows[i]));
  }
  ExportCommand plain{
      CmdSaveObjFile, {&ObjOutput()}, "Save for printing", "*.stl", &Settings::ExportDir};
  EXPECT_EQ(ExportMenuLabel(plain), "Save for printing...") << "a dialog follows";
  plain.Caption = "Export...";
  EXPECT_EQ(ExportMenuLabel(plain), "Export...");
  plain.MenuLabel = "&Export\tF9";
  EXPECT_EQ(ExportMenuLabel(plain), "&Export\tF9");
}

}  // namespace
}  // namespace zelto
