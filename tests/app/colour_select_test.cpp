// The Colour and Select menus driven through the scripted platform: each
// scheme's check item and status line, the uniform colour's dialog, the
// selection dialog that refuses a text until it can be shown, hidden water,
// a remembered selection that takes no atom of the next molecule, and the
// settings that keep them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/application.h"
#include "app/ini.h"
#include "app/scripted_platform.h"
#include "app/trivex_binding.h"
#include "app_test_support.h"

namespace zelto {
namespace {

using testing_support::CurrentDirectoryGuard;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kMixed = ZELTO_SOURCE_ROOT "/tests/data/schemes/mixed.pdb";

const TrivexCalls& RealTrivex() {
  static const TrivexBinding binding = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  return binding.Calls;
}

struct ColourSelectTest : ::testing::Test {
  CurrentDirectoryGuard cwd;
  TempDir dir;
  ScriptedPlatform platform;
  std::string settingsFile = dir / "zelto.ini";
  std::unique_ptr<ZeltoApp> app;

  void SetUp() override {
    ASSERT_TRUE(RealTrivex().GETVERSIONNUMBER) << "libtrivex.so not bound";
    app = std::make_unique<ZeltoApp>(platform, RealTrivex(), AppPaths{settingsFile, ""});
  }

  void Open(const std::string& path) {
    app->OpenDroppedFile(path);
    RunPosted(platform, *app);
  }

  std::string LastStatus() const {
    return platform.Reports.empty() ? "" : StatusText(platform.Reports.back());
  }
};

TEST_F(ColourSelectTest, EachSchemeIsCheckedAndSaidInTheStatusLine) {
  Open(kMixed);
  struct Case {
    ColourScheme scheme;
    const char* status;
  } cases[] = {
      {ColourScheme::Chain, "Colour scheme: chain"},
      {ColourScheme::Residue, "Colour scheme: residue"},
      {ColourScheme::BFactor, "Colour scheme: bfactor"},
      {ColourScheme::Plddt, "Colour scheme: plddt"},
      {ColourScheme::Hydrophobicity, "Colour scheme: hydrophobicity"},
      {ColourScheme::Element, "Colour scheme: element"},
  };
  for (const Case& c : cases) {
    app->OnCommand(CommandOfColourScheme(c.scheme));
    EXPECT_EQ(app->settings.Colour.Scheme, c.scheme);
    EXPECT_EQ(LastStatus(), c.status);
    app->OnInitMenu();
    for (const ColourSchemeRow& row : ColourSchemeRows())
      EXPECT_EQ(platform.MenuChecked[CommandOfColourScheme(row.Scheme)], row.Scheme == c.scheme)
          << row.Name << " after " << c.status;
  }
  EXPECT_TRUE(platform.ColourAsked.empty());
}

TEST_F(ColourSelectTest, UniformAsksForItsColourAndACancelChangesNothing) {
  Open(kMixed);
  app->settings.Colour.Uniform = {10, 20, 30};
  platform.ColourAnswers.push_back(std::nullopt);
  app->OnCommand(CommandOfColourScheme(ColourScheme::Uniform));
  EXPECT_EQ(app->settings.Colour.Scheme, ColourScheme::Element);
  ASSERT_EQ(platform.ColourAsked.size(), 1u);
  EXPECT_EQ(platform.ColourAsked[0], (Rgb{10, 20, 30}));
  EXPECT_EQ(platform.Reports.back().Status, CommandStatus::Cancelled);

  platform.ColourAnswers.push_back(Rgb{255, 165, 0});
  app->OnCommand(CommandOfColourScheme(ColourScheme::Uniform));
  EXPECT_EQ(app->settings.Colour.Scheme, ColourScheme::Uniform);
  EXPECT_EQ(app->settings.Colour.Uniform, (Rgb{255, 165, 0}));
  EXPECT_EQ(LastStatus(), "Colour scheme: uniform #FFA500");
}

TEST_F(ColourSelectTest, AFileWithoutTheDataIsSaidWhenColoured) {
  Open(ZELTO_SOURCE_ROOT "/tests/data/corpus/xyz/test2d.xyz");
  app->OnCommand(CommandOfColourScheme(ColourScheme::Chain));
  EXPECT_EQ(LastStatus(),
            "Colour scheme: chain; the file names no chains: every atom is of one chain");
}

TEST_F(ColourSelectTest, TheSelectionDialogRefusesATextUntilItCanBeShown) {
  Open(kMixed);
  platform.SelectionAnswers.push_back([](SelectionDialogState& s) {
    s.Text = "protein and";
    return true;
  });
  platform.SelectionAnswers.push_back([](SelectionDialogState& s) {
    s.Text = "chain Z";
    return true;
  });
  platform.SelectionAnswers.push_back([](SelectionDialogState& s) {
    s.Text = "  protein  ";
    return true;
  });
  app->OnCommand(CmdSelectAtoms);
  ASSERT_EQ(platform.SelectionShown.size(), 3u);
  EXPECT_EQ(platform.SelectionShown[0].Text, "");
  EXPECT_NE(platform.SelectionShown[0].Words.find("within"), std::string::npos);
  EXPECT_EQ(platform.SelectionShown[1].Problem,
            "Selection \"protein and\": column 12: a selection is missing after \"and\"");
  EXPECT_EQ(platform.SelectionShown[2].Problem, "The selection \"chain Z\" matches no atom");
  EXPECT_EQ(app->settings.Selection, "protein");
  EXPECT_EQ(app->settings.RecentSelections, std::vector<std::string>{"protein"});
  EXPECT_EQ(LastStatus(), "Selection \"protein\": 12 of 23 atoms shown");
  app->OnInitMenu();
  EXPECT_TRUE(platform.MenuEnabled[CmdShowAllAtoms]);

  // The next dialog opens with it, and a cancel keeps it.
  app->OnCommand(CmdSelectAtoms);
  EXPECT_EQ(platform.SelectionShown.back().Text, "protein");
  EXPECT_EQ(platform.SelectionShown.back().Recent, std::vector<std::string>{"protein"});
  EXPECT_EQ(app->settings.Selection, "protein");

  app->OnCommand(CmdShowAllAtoms);
  EXPECT_EQ(app->settings.Selection, "");
  EXPECT_EQ(LastStatus(), "All 23 atoms shown");
  app->OnInitMenu();
  EXPECT_FALSE(platform.MenuEnabled[CmdShowAllAtoms]);
}

TEST_F(ColourSelectTest, HideWaterIsACheckItemThatMustLeaveAnAtom) {
  Open(kMixed);
  app->OnCommand(CmdHideWater);
  EXPECT_TRUE(app->settings.HideWater);
  EXPECT_EQ(LastStatus(), "Water hidden: 19 of 23 atoms shown");
  app->OnInitMenu();
  EXPECT_TRUE(platform.MenuChecked[CmdHideWater]);
  app->OnCommand(CmdHideWater);
  EXPECT_FALSE(app->settings.HideWater);
  EXPECT_EQ(LastStatus(), "All 23 atoms shown");

  // With the waters selected, hiding them would leave nothing: a box says so.
  app->settings.Selection = "water";
  app->OnCommand(CmdHideWater);
  EXPECT_FALSE(app->settings.HideWater);
  ASSERT_FALSE(platform.Boxes.empty());
  EXPECT_EQ(platform.Boxes.back().Text,
            "The selection \"water\" matches no atom once water is hidden.");
}

TEST_F(ColourSelectTest, ARememberedSelectionThatTakesNoAtomIsLetGoAtTheLoad) {
  app->settings.Selection = "resname HEM";
  Open(kMixed);
  EXPECT_EQ(app->settings.Selection, "resname HEM");
  const std::string loaded = StatusText(platform.Reports.front());
  EXPECT_TRUE(loaded.starts_with("mixed.pdb: 23 atoms, ")) << loaded;
  EXPECT_TRUE(loaded.ends_with("; 3 of 23 atoms shown")) << loaded;
  Open(ZELTO_SOURCE_ROOT "/tests/data/corpus/xyz/test2d.xyz");
  EXPECT_EQ(app->settings.Selection, "");
  EXPECT_NE(StatusText(platform.Reports.back())
                .find("the selection \"resname HEM\" matches no atom of this molecule: every "
                      "atom is shown"),
            std::string::npos)
      << StatusText(platform.Reports.back());
}

TEST_F(ColourSelectTest, TheSettingsKeepSchemeColourAndSelections) {
  app->settings.Colour = {ColourScheme::Hydrophobicity, std::nullopt, Rgb{1, 2, 3}};
  app->settings.Selection = "protein and chain A";
  app->settings.HideWater = true;
  for (const char* text : {"ligand", "not water", "protein and chain A"})
    RememberSelection(app->settings, text);
  ASSERT_TRUE(SaveSettings(app->settings, settingsFile));
  Settings read;
  LoadSettings(read, settingsFile);
  EXPECT_EQ(read.Colour, app->settings.Colour);
  EXPECT_EQ(read.Selection, "protein and chain A");
  EXPECT_TRUE(read.HideWater);
  EXPECT_EQ(read.RecentSelections,
            (std::vector<std::string>{"protein and chain A", "not water", "ligand"}));
  const IniDocument ini = LoadIni(settingsFile);
  EXPECT_EQ(GetProfileString(ini, "Colour", "Scheme", "", 64), "hydrophobicity");
  EXPECT_EQ(GetProfileString(ini, "Colour", "Uniform", "", 64), "#010203");

  // A damaged file: an unknown scheme is the element scheme, a selection
  // that does not parse is left out, a bad colour is white.
  WriteFile(settingsFile,
            "[Colour]\nScheme=rainbow\nUniform=#12\n[Selection]\nText=protein and\n"
            "Recent1=(water\nRecent2=ion\n");
  LoadSettings(read, settingsFile);
  EXPECT_EQ(read.Colour, ColourChoice{});
  EXPECT_EQ(read.Selection, "");
  EXPECT_EQ(read.RecentSelections, std::vector<std::string>{"ion"});
}

}  // namespace
}  // namespace zelto
