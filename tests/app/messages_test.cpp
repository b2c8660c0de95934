// File dialogs, filters, directories, the file test, the message boxes and
// the menu and key tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/file_dialogs.h"
#include "app/files.h"
#include "app/menu.h"
#include "app/scripted_platform.h"
#include "app/texts.h"
#include "app_test_support.h"

namespace zelto {
namespace {

using testing_support::CurrentDirectoryGuard;
using testing_support::TempDir;
using testing_support::WriteFile;

// Compares the filter, menu and key tables and the results of the file, directory and dialog
// functions with literal expected values. The dialog tests run on a ScriptedPlatform: a test first
// queues an answer, then calls the dialog function, then looks at the returned value, the name
// buffer, the current directory and the request that was recorded. The current directory belongs
// to the whole process, so the tests that change it hold a CurrentDirectoryGuard. Filters are
// numbered from 1 in the functions, while the tables behind them are indexed from 0.
TEST(Filters, MoleculeFormatsInDialogOrder) {
  struct Case {
    const char* Description;
    const char* Patterns;
    // The code is separate from the position in the list: the second filter has code 3 and the
    // fifth has code 2. Reordering the filters must therefore move the codes along with them.
    int Code;
  };
  const Case expected[] = {
      {"Brookhaven Databank", "*.PDB;*.ENT;*.PDB.GZ;*.ENT.GZ", 1},
      {"Alchemy File Format", "*.ALC;*.MOL;*.ALC.GZ;*.MOL.GZ", 3},
      {"Sybyl MOL2 Format", "*.SYB;*.MOL;*.ML2;*.MOL2;*.SYB.GZ;*.MOL.GZ;*.ML2.GZ;*.MOL2.GZ", 5},
      {"MDL Mol File Format", "*.MDL;*.MOL;*.SDF;*.MDL.GZ;*.MOL.GZ;*.SDF.GZ", 7},
      {"MSC (XMol) XYZ Format", "*.XYZ;*.XYZ.GZ", 2},
      {"CHARMm File Format", "*.CHM;*.CRD;*.COR;*.CHM.GZ;*.CRD.GZ;*.COR.GZ", 4},
      {"mmCIF", "*.CIF;*.MMCIF;*.CIF.GZ;*.MMCIF.GZ", 8},
      // The file's name and content decide the reader.
      {"All files", "*", 0},
  };
  const auto& filters = MoleculeFilters();
  // Stops the test when the sizes differ, because the loop below indexes filters by the length of
  // expected.
  ASSERT_EQ(filters.size(), std::size(expected));
  for (int i = 0; i < int(std::size(expected)); ++i) {
    EXPECT_EQ(filters[i].Description, expected[i].Description);
    EXPECT_EQ(filters[i].Patterns, expected[i].Patterns);
    EXPECT_EQ(MoleculePattern(i + 1), expected[i].Patterns);
    EXPECT_EQ(FormatCodeOfFilter(i + 1), expected[i].Code);
  }
  // "All files" has to stay last: its number is the table size, 8.
  EXPECT_EQ(AllFilesFilter(), int(std::size(expected)));
  // Numbers on either side of the valid range 1 to 8 give 0, the same code as "All files", so a
  // caller can't tell the two apart by the code.
  EXPECT_EQ(FormatCodeOfFilter(0), 0);
  EXPECT_EQ(FormatCodeOfFilter(int(std::size(expected)) + 1), 0);
  EXPECT_EQ(AscFilters().front().Description, "Fichier ASC");
  EXPECT_EQ(AscFilters().front().Patterns, "*.ASC");
  EXPECT_EQ(ThreeDsFilters().front().Description, "Fichier 3DS");
  EXPECT_EQ(ThreeDsFilters().front().Patterns, "*.3DS");
}

TEST(Files, OnlyReadableRegularFilesExist) {
  TempDir dir;
  WriteFile(dir / "file.pdb", "ATOM");
  // A file without content still counts as existing; the test is about opening, not about size.
  WriteFile(dir / "empty.pdb", "");
  // Opening a FIFO for reading waits until some process opens it for writing. Nobody does here, so
  // a FileExists that opened the path without looking at its type first would hang the test run.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The link is judged by its target, so a check of the type has to follow links.
  std::filesystem::create_symlink(dir / "file.pdb", dir / "link.pdb");
  const std::pair<std::string, bool> cases[] = {
      {dir / "file.pdb", true}, {dir / "empty.pdb", true}, {dir / "link.pdb", true},
      {dir.Path(), false},      {dir / "missing", false},  {"", false},
      {dir / "pipe", false},  // opening it for reading would block
  };
  for (const auto& [path, exists] : cases) EXPECT_EQ(FileExists(path), exists) << path;
}

TEST(Directories, ChangeDropsTrailingSlashesAndReportsFailure) {
  CurrentDirectoryGuard cwd;
  TempDir dir;
  std::filesystem::create_directory(dir / "data");
  ASSERT_TRUE(ChangeDirectory(dir / "data/"));
  EXPECT_EQ(CurrentDirectory(), dir / "data");
  ASSERT_TRUE(ChangeDirectory(dir / "data//"));
  EXPECT_EQ(CurrentDirectory(), dir / "data");
  EXPECT_TRUE(ChangeDirectory(""));  // nothing to do
  EXPECT_EQ(CurrentDirectory(), dir / "data");
  // A failed change must leave the process where it was, which the following check of the current
  // directory confirms.
  EXPECT_FALSE(ChangeDirectory(dir / "missing"));
  EXPECT_EQ(CurrentDirectory(), dir / "data");
  WriteFile(dir / "file", "x");
  EXPECT_FALSE(ChangeDirectory(dir / "file"));
  // The root consists of nothing but a trailing slash. Dropping it would leave an empty path,
  // which counts as success without moving, and the process would still be in data.
  ASSERT_TRUE(ChangeDirectory("/"));
  EXPECT_EQ(CurrentDirectory(), "/");
}

// GoogleTest builds a new fixture for each test, so queued answers and recorded requests start
// empty and nothing carries over from one dialog test to the next.
struct DialogTest : ::testing::Test {
  CurrentDirectoryGuard cwd;
  TempDir dir;
  ScriptedPlatform platform;
};

TEST_F(DialogTest, OpenKeepsTheChosenNameAndEntersItsDirectory) {
  std::filesystem::create_directory(dir / "Data");
  WriteFile(dir / "Data/Caffeine.PDB", "");
  platform.OpenAnswers.push_back(FileChoice{dir / "Data/Caffeine.PDB", 1});
  std::string fileName = "*.PDB;*.ENT";
  EXPECT_EQ(OpenFormatDialog(platform, MoleculeFilters(), fileName, 0), 1);
  EXPECT_EQ(fileName, dir / "Data/Caffeine.PDB");  // letter case kept
  EXPECT_EQ(CurrentDirectory(), dir / "Data");
  ASSERT_EQ(platform.OpenRequests.size(), 1u);
  const FileDialogRequest& request = platform.OpenRequests[0];
  EXPECT_EQ(request.InitialFilter, 1);  // 0 means the first filter
  EXPECT_EQ(request.InitialName, "*.PDB;*.ENT");
  // A typed name is opened as typed: no extension is added to it.
  EXPECT_EQ(request.DefaultExtension, "");
  EXPECT_EQ(request.Filters.size(), MoleculeFilters().size());
}

TEST_F(DialogTest, OpenReturnsTheFilterLeftSelected) {
  platform.OpenAnswers.push_back(FileChoice{dir / "x.xyz", 5});
  std::string fileName = "*.XYZ;*.XYZ.GZ";
  EXPECT_EQ(OpenFormatDialog(platform, MoleculeFilters(), fileName, 5), 5);
  EXPECT_EQ(platform.OpenRequests[0].InitialFilter, 5);
}

TEST_F(DialogTest, CancelLeavesBufferAndDirectory) {
  ASSERT_TRUE(ChangeDirectory(dir.Path()));
  std::string fileName = "*.asc";
  EXPECT_EQ(OpenFormatDialog(platform, MoleculeFilters(), fileName, 2), -1);
  EXPECT_FALSE(OpenFileDialog(platform, AscFilters(), fileName));
  EXPECT_FALSE(SaveFileDialog(platform, AscFilters(), "asc", fileName));
  EXPECT_EQ(fileName, "*.asc");
  EXPECT_EQ(CurrentDirectory(), dir.Path());
  // Without filters no dialog is shown at all.
  EXPECT_FALSE(OpenFileDialog(platform, {}, fileName));
  EXPECT_EQ(platform.OpenRequests.size(), 2u);
}

TEST_F(DialogTest, SaveStartsWithTheNameWithoutItsDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"/out/MOL.ASC", "MOL.ASC"}, {"*.asc", "*.asc"}, {"plain.3ds", "plain.3ds"}};
  for (const auto& [buffer, initial] : cases) {
    // One answer is queued for each pass, because a save call without one would count as
    // cancelled.
    platform.SaveAnswers.push_back(FileChoice{dir / "Scene.ASC", 1});
    std::string fileName = buffer;
    ASSERT_TRUE(SaveFileDialog(platform, AscFilters(), "asc", fileName));
    // Only the proposed name loses its directory, so "/out/MOL.ASC" is offered as "MOL.ASC". The
    // buffer itself later receives the full chosen path.
    EXPECT_EQ(platform.SaveRequests.back().InitialName, initial);
    EXPECT_EQ(fileName, dir / "Scene.ASC");
  }
  EXPECT_EQ(CurrentDirectory(), dir.Path());
}

TEST(MessageBoxes, DebugBoxesAndTheAlert) {
  ScriptedPlatform platform;
  platform.DebugMessage("");
  platform.DebugMessage(kLoadFailedText);
  platform.DebugNumber(-32768);
  platform.DebugNumber(2);
  platform.AlertMessage(VersionAlertText(0x00010001, 0x00010002), kVersionAlertCaption);
  const std::vector<ShownBox> expected = {
      {"Debugger", "[Empty]", false},
      {"Debugger", "Probleme", false},
      {"Debugger", "-32768", false},
      {"Debugger", "2", false},
      {"Trivex library version",
       "The Trivex library (libtrivex.so) is version 1.1, but this version of Zelto needs "
       "version 1.2. Install the libtrivex.so that came with this program.",
       true},
  };
  EXPECT_EQ(platform.Boxes, expected);
  EXPECT_EQ(kMaterialFailedText, "Load Default Failed");
}

TEST(Menu, ResourceHoldsTheLabelsInOrder) {
  const std::vector<std::pair<std::string, std::vector<MenuEntry>>> expected = {
      {"&File",
       {{101, "&Open Molfile...\tCtrl-F12"},
        {120, "Open &Recent"},
        {110, "Choose &Model or Record..."},
        {102, "Load &Cylinder"},
        {103, "Load S&phere"},
        {106, "Load &Material/View data"},
        {104, "Save &ASC file"},
        {105, "&Save 3DS file\tShift-F12"},
        {107, "Save &glTF file..."},
        {108, "Save O&BJ file..."},
        {109, "Save for &3-D printing..."},
        {0, ""},
        {111, "E&xit\tCtrl-Q"}}},
      {"&Display",
       {{301, "&Sticks"},
        {302, "Sp&acefill"},
        {303, "&Ball and Stick"},
        {304, "Ball and Stick CP&K"},
        {0, ""},
        {306, "&3-D view"},
        {305, "&Depth-sorted preview"},
        {307, "&Reset view\tHome"}}},
      {"&Colour",
       {{601, "By &Element"},
        {602, "By &Chain"},
        {603, "By &Residue"},
        {604, "By &Secondary Structure"},
        {605, "By &B-factor"},
        {606, "By &pLDDT (AlphaFold)"},
        {607, "By &Hydrophobicity"},
        {608, "&Uniform Colour..."}}},
      {"&Select",
       {{701, "&Select Atoms..."}, {702, "Show &All Atoms"}, {0, ""}, {703, "Hide &Water"}}},
      {"&Options",
       {{401, "&Ball and Stick"},
        {402, "Ball and Stick &CPK"},
        {0, ""},
        {403, "&Rendering"},
        {0, ""},
        {404, "&Display"}}},
      {"&Help", {{502, "Index\tF1"}, {501, "&About..."}}},
  };
  const auto& menu = MainMenu();
  ASSERT_EQ(menu.size(), expected.size());
  for (size_t p = 0; p < menu.size(); ++p) {
    EXPECT_EQ(menu[p].Label, expected[p].first);
    ASSERT_EQ(menu[p].Items.size(), expected[p].second.size()) << menu[p].Label;
    for (size_t i = 0; i < menu[p].Items.size(); ++i) {
      EXPECT_EQ(menu[p].Items[i].Command, expected[p].second[i].Command);
      EXPECT_EQ(menu[p].Items[i].Label, expected[p].second[i].Label);
    }
  }
}

TEST(Menu, AcceleratorsSendTheirCommands) {
  const std::tuple<int, uint8_t, int> cases[] = {
      {12, ControlKey, CmdOpenMolfile},
      {1, NoModifier, CmdHelpIndex},
      {12, ShiftKey, CmdSave3dsFile},  // as the label "Shift-F12" of Save 3DS file says
      {1, ShiftKey, CmdSticks},
      {2, ShiftKey, CmdSpacefill},
      {3, ShiftKey, CmdBallStick},
      {4, ShiftKey, 0},
      {12, NoModifier, 0},
      {12, ShiftKey | ControlKey, 0},
      {0, ControlKey, 0},  // no function key
  };
  for (auto [key, modifiers, command] : cases)
    EXPECT_EQ(CommandOfKey(key, modifiers), command) << "F" << key << " mod " << int(modifiers);
  EXPECT_EQ(Accelerators().size(), 7u);
  // Ctrl+Q closes the window, as in every program here.
  const Accelerator& quit = Accelerators().back();
  EXPECT_EQ(quit.Letter, 'Q');
  EXPECT_EQ(quit.Modifiers, ControlKey);
  EXPECT_EQ(quit.Command, CmdExit);
}

}  // namespace
}  // namespace zelto
