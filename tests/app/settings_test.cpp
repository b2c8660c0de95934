// The settings file: defaults, clamps, directory and path checks, the
// written keys and the round trip of every setting.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/file_dialogs.h"
#include "app/files.h"
#include "app/ini.h"
#include "app_test_support.h"
#include "model/formats.h"

namespace zelto {
namespace {

using testing_support::CurrentDirectoryGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Writes settings files into a temporary directory, loads them with LoadSettings and compares the
// fields, then saves with SaveSettings and reads the result back. Loading enters the stored
// directories to test them, so the current directory is both an input, as the fallback for a bad
// entry, and something that loading changes. Each fixture test therefore begins in a known
// directory, start. Directories and files named in the settings have to exist before loading, or
// they are replaced or dropped.
struct SettingsTest : ::testing::Test {
  CurrentDirectoryGuard cwd;
  TempDir dir;
  // Members are initialised in the order they are declared, so file and start must stay below dir,
  // from which they are built.
  std::string file = dir / "zelto.ini";
  std::string start = dir / "start";  // the current directory at start-up

  void SetUp() override {
    std::filesystem::create_directory(start);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs from a wrong
    // start directory.
    ASSERT_TRUE(ChangeDirectory(start));
  }
  // Replaces the whole file with the text and loads it into a new Settings, so each call is
  // independent of the one before. The process may be in another directory afterwards.
  Settings Load(const std::string& text) {
    WriteFile(file, text);
    Settings settings;
    LoadSettings(settings, file);
    return settings;
  }
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndSavingWritesEveryKey) {
  Settings settings;
  settings.ImportFormatCode = FormatMol2;
  settings.ImportDir = "stale";
  LoadSettings(settings, file);
  EXPECT_EQ(settings.Scene.AtomBallStick, 80);
  EXPECT_EQ(settings.Scene.BondBallStick, 33);
  EXPECT_EQ(settings.Scene.AtomBallStickWaal, 30);
  EXPECT_EQ(settings.Scene.BondBallStickWaal, 40);
  EXPECT_EQ(settings.ImportFormatCode, FormatPdb);
  EXPECT_TRUE(settings.Scene.AtomCastShadow);
  EXPECT_FALSE(settings.Scene.AtomRecvShadow);
  EXPECT_EQ(settings.Scene.RenderBondMat, 0);
  EXPECT_TRUE(settings.Scene.MaterialDefinitions);
  EXPECT_FALSE(settings.Scene.BondColoursByAtoms);
  for (const std::string* directory :
       {&settings.ImportDir, &settings.ImportDirMaterial, &settings.ImportDirMeshes,
        &settings.ExportDir, &settings.ExportDir3DS, &settings.ExportDirGltf,
        &settings.ExportDirObj, &settings.ExportDirPrint})
    EXPECT_EQ(*directory, start);
  EXPECT_EQ(settings.CylinderPath, "");
  EXPECT_FALSE(settings.Window.Known) << "the first start takes its size from the font";
  EXPECT_TRUE(settings.DepthSortedPreview);
  EXPECT_TRUE(settings.RecentFiles.empty());
  EXPECT_EQ(settings.Colour, ColourChoice{});
  EXPECT_EQ(settings.Selection, "");
  EXPECT_FALSE(settings.HideWater);

  ASSERT_TRUE(SaveSettings(settings, file));
  const std::string d = start;
  EXPECT_EQ(
      ReadFile(file),
      "[Directory]\nImportDir=" + d + "\nImportDirMaterial=" + d + "\nImportDirMeshes=" + d +
          "\nExportDir=" + d + "\nExportDir3DS=" + d + "\nExportDirGltf=" + d +
          "\nExportDirObj=" + d + "\nExportDirPrint=" + d +
          "\n\n[Format]\nImportFormatCode=1\n\n[Variable]\nBondBallStick=33\nAtomBallStick=80\n"
          "BondBallStickWaal=40\nAtomBallStickWaal=30\nAtomCastShadow=1\nAtomRecvShadow=0\n"
          "RenderBondMat=0\nMaterialDefinitions=1\nBondColoursByAtoms=0\nInstancing=0\n\n[Default]"
          "\nCylinder ASCFile=\nSphere ASCFile=\n"
          "Header 3DSFile=\n\n[Print]\nScale=0\nLongestSide=0\nMinThickness=1.5\n"
          "KeepUnbonded=0\nDetail=0.1\nMaxTriangles=1000000\n\n[Window]\nDepthSortedPreview=1\n"
          "DiagnosticBoxes=0\nThreeDView=1\n\n[Colour]\nScheme=element\nUniform=#FFFFFF\n\n"
          "[Selection]\nText=\nHideWater=0\n");
}

TEST_F(SettingsTest, NumbersAreClampedIntoTheirRanges) {
  struct Case {
    const char* Lines;
    int AtomBallStick, BondBallStick, AtomWaal, BondWaal, RenderBondMat;
  };
  const Case cases[] = {
      {"[Variable]\nAtomBallStick=150\nBondBallStick=5\n", 100, 10, 30, 40, 0},
      {"[Variable]\nAtomBallStick=-3\nBondBallStick=99\n", 30, 80, 30, 40, 0},
      {"[Variable]\nRenderBondMat=7\n", 80, 33, 30, 40, 2},
      {"[Variable]\nRenderBondMat=1\n", 80, 33, 30, 40, 1},
      {"[Variable]\nAtomBallStickWaal=20\nBondBallStickWaal=60\n", 80, 33, 20, 35, 0},
      {"[Variable]\nAtomBallStickWaal=5\nBondBallStickWaal=60\n", 80, 33, 10, 18, 0},
      // With the upper bound 18 below the lower 20: below 20 gives 20.
      {"[Variable]\nAtomBallStickWaal=10\nBondBallStickWaal=19\n", 80, 33, 10, 20, 0},
      {"[Variable]\nAtomBallStickWaal=70\nBondBallStickWaal=200\n", 80, 33, 60, 105, 0},
      {"[Variable]\nAtomBallStick=junk\n", 30, 33, 30, 40, 0},  // not a number reads 0
  };
  for (const Case& c : cases) {
    Settings s = Load(c.Lines);
    EXPECT_EQ(s.Scene.AtomBallStick, c.AtomBallStick) << c.Lines;
    EXPECT_EQ(s.Scene.BondBallStick, c.BondBallStick) << c.Lines;
    EXPECT_EQ(s.Scene.AtomBallStickWaal, c.AtomWaal) << c.Lines;
    EXPECT_EQ(s.Scene.BondBallStickWaal, c.BondWaal) << c.Lines;
    EXPECT_EQ(s.Scene.RenderBondMat, c.RenderBondMat) << c.Lines;
  }
}

// The Open dialog's last type is kept as its format's code, so that a new
// type in the list does not move the choice to another format. A file of an
// older version kept the type's position (ImportFormat, from 1), which reads
// as that position's format.
TEST_F(SettingsTest, TheLastOpenTypeIsKeptAsItsFormatCode) {
  struct Case {
    const char* Lines;
    int Code;
  };
  const Case cases[] = {
      {"", FormatPdb},
      {"[Format]\nImportFormatCode=3\n", FormatAlchemy},
      {"[Format]\nImportFormatCode=8\n", FormatCif},
      {"[Format]\nImportFormatCode=0\n", kAllFilesCode},
      {"[Format]\nImportFormatCode=6\n", FormatPdb},  // no format has code 6
      {"[Format]\nImportFormatCode=-4\n", FormatPdb},
      {"[Format]\nImportFormatCode=junk\n", kAllFilesCode},  // not a number reads 0
      // The dialog's order: PDB, Alchemy, MOL2, MDL, XYZ, CHARMm, mmCIF, All files.
      {"[Format]\nImportFormat=1\n", FormatPdb},
      {"[Format]\nImportFormat=2\n", FormatAlchemy},
      {"[Format]\nImportFormat=5\n", FormatXyz},
      {"[Format]\nImportFormat=7\n", FormatCif},
      {"[Format]\nImportFormat=8\n", kAllFilesCode},
      {"[Format]\nImportFormat=9\n", kAllFilesCode},
      {"[Format]\nImportFormat=0\n", FormatPdb},
      {"[Format]\nImportFormat=5\nImportFormatCode=4\n", FormatCharmm},  // the code wins
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.Lines).ImportFormatCode, c.Code) << c.Lines;

  Settings saved = Load("[Format]\nImportFormat=5\n");
  ASSERT_TRUE(SaveSettings(saved, file));
  const IniDocument ini = LoadIni(file);
  EXPECT_EQ(GetProfileInt(ini, "Format", "ImportFormatCode", -1), FormatXyz);
  EXPECT_EQ(Load(ReadFile(file)).ImportFormatCode, FormatXyz);
}

TEST_F(SettingsTest, ClampedValuesAreWrittenBackClamped) {
  Settings s = Load(
      "[Variable]\nAtomBallStickWaal=20\nBondBallStickWaal=60\nAtomCastShadow=2\n"
      "AtomRecvShadow=1\n");
  // The value 2 is not taken as true, and it doesn't bring back the default either, which would be
  // true.
  EXPECT_FALSE(s.Scene.AtomCastShadow);
  EXPECT_TRUE(s.Scene.AtomRecvShadow);
  ASSERT_TRUE(SaveSettings(s, file));
  // Reads the file as plain keys and not through LoadSettings, which would clamp again and so hide
  // a value written out of range.
  IniDocument ini = LoadIni(file);
  EXPECT_EQ(GetProfileString(ini, "Variable", "BondBallStickWaal", "", 10), "35");
  EXPECT_EQ(GetProfileString(ini, "Variable", "AtomCastShadow", "", 10), "0");
  EXPECT_EQ(GetProfileString(ini, "Variable", "AtomRecvShadow", "", 10), "1");
}

TEST(SettingsClamp, UpperBoundOfTheCpkBondRoundsTiesToEven) {
  // The limit is 1.75 times the atom value. The halves show the rounding: 17.5 gives 18, 52.5
  // gives 52 and 87.5 gives 88. Rounding halves up would give 53 for an atom value of 30.
  const std::pair<int, int> cases[] = {{10, 18}, {20, 35}, {30, 52}, {50, 88}, {60, 105}};
  for (auto [atom, bound] : cases) EXPECT_EQ(BondBallStickWaalLimit(atom), bound) << atom;
  // The lower bound is tested first, so it wins when the bounds cross, as with 20 and 18: 5 and 19
  // give 20, and 25 gives 18. std::clamp can't stand in here, because its behaviour is undefined
  // when the lower bound is above the upper one.
  EXPECT_EQ(ClampSetting(5, 20, 18), 20);
  EXPECT_EQ(ClampSetting(19, 20, 18), 20);
  EXPECT_EQ(ClampSetting(25, 20, 18), 18);
}

TEST_F(SettingsTest, DirectoriesThatCannotBeEnteredTakeTheStartDirectory) {
  // The directory removed is named but never created, so entering it fails.
  const std::string kept = dir / "kept", removed = dir / "removed", other = dir / "other";
  std::filesystem::create_directory(kept);
  std::filesystem::create_directory(other);
  Settings s = Load("[Directory]\nImportDir=" + kept + "/\nImportDirMaterial=" + removed +
                    "\nImportDirMeshes=" + other + "\nExportDir=" + kept + "\nExportDir3DS=\n");
  // The text is kept as it was written, with its slash, although entering the directory drops it.
  EXPECT_EQ(s.ImportDir, kept + "/");
  EXPECT_EQ(s.ImportDirMaterial, start);
  EXPECT_EQ(s.ImportDirMeshes, other);
  EXPECT_EQ(s.ExportDir, kept);
  // An empty entry takes the start directory too, although ChangeDirectory accepts an empty path
  // as success. The fallback must be noted before the checks begin, since they move the process.
  EXPECT_EQ(s.ExportDir3DS, start);
  // The checks leave the process in the last directory that could be entered.
  EXPECT_EQ(CurrentDirectory(), kept);
  // The file is corrected when the settings are written.
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_EQ(GetProfileString(LoadIni(file), "Directory", "ImportDirMaterial", "", 4095), start);
}

TEST_F(SettingsTest, PathsNamingNoReadableFileAreEmptied) {
  // The file for missing is never written, so only cylinder passes the file test.
  const std::string cylinder = dir / "cyl.asc", missing = dir / "gone.asc";
  WriteFile(cylinder, "Tri-mesh, Vertices: 0     Faces: 0\n");
  Settings s = Load("[Default]\nCylinder ASCFile=" + cylinder + "\nSphere ASCFile=" + missing +
                    "\nHeader 3DSFile=" + dir.Path() + "\n");
  EXPECT_EQ(s.CylinderPath, cylinder);
  EXPECT_EQ(s.SpherePath, "");
  EXPECT_EQ(s.HeaderPath, "");  // a directory is not a file
}

TEST_F(SettingsTest, EveryKeyRoundTrips) {
  const std::string d1 = dir / "one", d2 = dir / "two words", d3 = dir / "three";
  for (const std::string& d : {d1, d2, d3}) std::filesystem::create_directory(d);
  const std::string cylinder = d2 + "/Cyl 16.asc", sphere = d1 + "/Sphere.ASC",
                    header = d3 + "/Head.3DS";
  for (const std::string& f : {cylinder, sphere, header}) WriteFile(f, "x");

  Settings saved;
  saved.ImportDir = d1;
  saved.ImportDirMaterial = d2;
  saved.ImportDirMeshes = d3;
  saved.ExportDir = d2;
  saved.ExportDir3DS = d1;
  saved.ExportDirGltf = d3;
  saved.ExportDirObj = d2;
  saved.ExportDirPrint = d1;
  saved.Scene.Instancing = true;
  saved.ImportFormatCode = FormatCharmm;
  saved.CylinderPath = cylinder;
  saved.SpherePath = sphere;
  saved.HeaderPath = header;
  saved.Scene.AtomBallStick = 99;
  saved.Scene.BondBallStick = 11;
  saved.Scene.AtomBallStickWaal = 59;
  saved.Scene.BondBallStickWaal = 101;
  saved.Scene.AtomCastShadow = false;
  saved.Scene.AtomRecvShadow = true;
  saved.Scene.RenderBondMat = 2;
  saved.Scene.MaterialDefinitions = false;  // both away from their defaults
  saved.Scene.BondColoursByAtoms = true;
  saved.Scene.HideHydrogens = true;  // not stored: false again at the next start
  saved.Scene.HideUnbonded = true;
  ASSERT_TRUE(SaveSettings(saved, file));

  Settings loaded;
  loaded.Scene.HideHydrogens = false;
  LoadSettings(loaded, file);
  EXPECT_EQ(loaded.ImportDir, d1);
  EXPECT_EQ(loaded.ImportDirMaterial, d2);
  EXPECT_EQ(loaded.ImportDirMeshes, d3);
  EXPECT_EQ(loaded.ExportDir, d2);
  EXPECT_EQ(loaded.ExportDir3DS, d1);
  EXPECT_EQ(loaded.ExportDirGltf, d3);
  EXPECT_EQ(loaded.ExportDirObj, d2);
  EXPECT_EQ(loaded.ExportDirPrint, d1);
  EXPECT_TRUE(loaded.Scene.Instancing);
  EXPECT_EQ(loaded.ImportFormatCode, FormatCharmm);
  EXPECT_EQ(loaded.CylinderPath, cylinder);
  EXPECT_EQ(loaded.SpherePath, sphere);
  EXPECT_EQ(loaded.HeaderPath, header);
  EXPECT_EQ(loaded.Scene.AtomBallStick, 99);
  EXPECT_EQ(loaded.Scene.BondBallStick, 11);
  EXPECT_EQ(loaded.Scene.AtomBallStickWaal, 59);
  EXPECT_EQ(loaded.Scene.BondBallStickWaal, 101);
  EXPECT_FALSE(loaded.Scene.AtomCastShadow);
  EXPECT_TRUE(loaded.Scene.AtomRecvShadow);
  EXPECT_EQ(loaded.Scene.RenderBondMat, 2);
  EXPECT_FALSE(loaded.Scene.MaterialDefinitions);
  EXPECT_TRUE(loaded.Scene.BondColoursByAtoms);
  EXPECT_FALSE(loaded.Scene.HideHydrogens);
}

TEST_F(SettingsTest, LongPathsAreKeptWhole) {
  std::string deep = dir.Path();
  while (deep.size() < 300) deep += "/a-rather-long-directory-name";
  // The path is at least 300 characters long but made of names of 28, because common file systems
  // limit a single name to 255. A buffer of 256 bytes would cut it off.
  std::filesystem::create_directories(deep);
  const std::string sphere = deep + "/sphere.asc";
  WriteFile(sphere, "x");
  Settings s =
      Load("[Directory]\nImportDir=" + deep + "\n[Default]\nSphere ASCFile=" + sphere + "\n");
  EXPECT_EQ(s.ImportDir, deep);
  EXPECT_EQ(s.SpherePath, sphere);
}

TEST_F(SettingsTest, SavingKeepsWhatElseTheFileHolds) {
  // The file holds a comment, a key and a section that the settings don't know. Saving has to
  // change the known keys in place and leave these where they are.
  WriteFile(file, "; my notes\n[Variable]\nAtomBallStick=40\nMine=keep\n[Other]\nx=1\n");
  Settings s;
  LoadSettings(s, file);
  // A value other than the loaded 40 shows that the existing key was really updated.
  s.Scene.AtomBallStick = 45;
  ASSERT_TRUE(SaveSettings(s, file));
  IniDocument ini = LoadIni(file);
  EXPECT_EQ(ini.Lines.front(), "; my notes");
  EXPECT_EQ(GetProfileString(ini, "Variable", "Mine", "", 10), "keep");
  EXPECT_EQ(GetProfileString(ini, "Other", "x", "", 10), "1");
  EXPECT_EQ(GetProfileInt(ini, "Variable", "AtomBallStick", 0), 45);
}

TEST_F(SettingsTest, WindowPlacementAndPreviewStyleRoundTrip) {
  struct Case {
    const char* Name;
    std::string Text;
    // An empty WindowPlacement is one whose Known is false. The position and size are accepted
    // together or not at all: a width of 20 also discards the valid Left and Top, while a negative
    // Left alone is allowed.
    WindowPlacement Expected;
    bool DepthSorted;
  };
  // The width 99999999 is cut to 1 << 15, which is 32768, and the placement stays known. A
  // DepthSortedPreview of 2 reads as false although the default is true.
  const Case cases[] = {
      {"absent", "", WindowPlacement{}, true},
      {"kept", "[Window]\nLeft=-30\nTop=40\nWidth=640\nHeight=480\nDepthSortedPreview=0\n",
       WindowPlacement{true, -30, 40, 640, 480}, false},
      {"too small is unknown", "[Window]\nLeft=5\nTop=5\nWidth=20\nHeight=480\n", WindowPlacement{},
       true},
      {"no position is unknown", "[Window]\nWidth=640\nHeight=480\n", WindowPlacement{}, true},
      {"huge is bounded", "[Window]\nLeft=0\nTop=0\nWidth=99999999\nHeight=500\n",
       WindowPlacement{true, 0, 0, 1 << 15, 500}, true},
      {"not a boolean", "[Window]\nDepthSortedPreview=2\n", WindowPlacement{}, false},
  };
  for (const Case& c : cases) {
    const Settings loaded = Load(c.Text);
    EXPECT_EQ(loaded.Window, c.Expected) << c.Name;
    EXPECT_EQ(loaded.DepthSortedPreview, c.DepthSorted) << c.Name;
    // What is saved reads back the same.
    std::filesystem::remove(file);
    // The file was removed first because saving keeps lines it doesn't own. Without that, entries
    // from the text of this case could remain and be read back in place of what was saved.
    ASSERT_TRUE(SaveSettings(loaded, file));
    Settings again;
    LoadSettings(again, file);
    EXPECT_EQ(again.Window, loaded.Window) << c.Name;
    EXPECT_EQ(again.DepthSortedPreview, loaded.DepthSortedPreview) << c.Name;
  }
}

TEST_F(SettingsTest, RecentFilesAreNewestFirstOnceEachAndAtMostEight) {
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) {
    paths.push_back(dir / ("m" + std::to_string(i) + ".pdb"));
    // The files must really exist, since loading leaves out entries whose file is gone.
    WriteFile(paths.back(), "ATOM\n");
  }
  Settings s;
  for (const std::string& path : paths) RememberRecentFile(s, RecentFile{path, 1});
  // Entries are matched by path alone, so the second call moves m5 up instead of adding it twice.
  // The list is then m5, m9, m8, m7, m6, m4, m3, m2.
  RememberRecentFile(s, RecentFile{paths[5], 5});  // again: to the top, with its new reader
  ASSERT_EQ(s.RecentFiles.size(), kRecentFileCount);
  EXPECT_EQ(s.RecentFiles[0], (RecentFile{paths[5], 5}));
  EXPECT_EQ(s.RecentFiles[1].Path, paths[9]);
  EXPECT_EQ(s.RecentFiles[7].Path, paths[2]) << "the two oldest fell off";

  ASSERT_TRUE(SaveSettings(s, file));
  std::filesystem::remove(paths[9]);
  Settings loaded;
  LoadSettings(loaded, file);
  ASSERT_EQ(loaded.RecentFiles.size(), kRecentFileCount - 1) << "a removed file is left out";
  EXPECT_EQ(loaded.RecentFiles[0], (RecentFile{paths[5], 5}));
  // With m9 gone, m8 moves up and leaves no gap in the list.
  EXPECT_EQ(loaded.RecentFiles[1].Path, paths[8]);

  // A shorter list leaves no old entry in the file.
  loaded.RecentFiles.resize(2);
  // The file still holds the entries of the longer list, so saving has to delete those beyond the
  // second.
  ASSERT_TRUE(SaveSettings(loaded, file));
  Settings shorter;
  LoadSettings(shorter, file);
  EXPECT_EQ(shorter.RecentFiles, loaded.RecentFiles);
  // The path alone is enough to forget an entry; the reader stored with it is not asked for.
  ForgetRecentFile(shorter, paths[5]);
  ASSERT_EQ(shorter.RecentFiles.size(), 1u);
  EXPECT_EQ(shorter.RecentFiles[0].Path, paths[8]);
}

TEST(SettingsLocation, FollowsXdgConfigHome) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copies the values before the first setenv, because the pointers from getenv may no longer be
  // valid after the environment changes. Later the pointers serve only to tell whether a variable
  // was set.
  std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";

  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-config", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/tmp/xdg-config/zelto/zelto.ini");
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/someone", 1);
  // A relative XDG_CONFIG_HOME is ignored as if it were not set, and the path is built from HOME.
  EXPECT_EQ(DefaultSettingsPath(), "/home/someone/.config/zelto/zelto.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultSettingsPath(), "/home/someone/.config/zelto/zelto.ini");

  // Puts the environment back for later tests in the same process. XDG_CONFIG_HOME is already
  // unset here, so it needs no else branch, unlike HOME, which still holds the test's value.
  if (savedXdg) ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  if (savedHome)
    ::setenv("HOME", home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace zelto
