// The option dialogs' set-up, scroll and OK logic, and their layouts.
#include "app/dialogs.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// The flag picks both the pair of stored percentages and the pair of ranges: 30 to 100 and 10 to
// 80 for the plain variant, 10 to 60 and 20 to 100 for Cpk. The thumb is clamped to its range
// while the read-out is made from the raw value. A stored plain atom value of 20 therefore gives a
// thumb at 30 beside the text "20".
TEST(RadiusDialog, SetUpPlacesThumbsAndReadOuts) {
  struct Case {
    bool Cpk;
    int Atom, Bond;  // the stored percentages
    int AtomMin, AtomMax, BondMin, BondMax;
    int AtomThumb, BondThumb;
  };
  const Case cases[] = {
      {false, 80, 33, 30, 100, 10, 80, 80, 33},
      {true, 30, 40, 10, 60, 20, 100, 30, 40},
      // Values outside a bar's range put the thumb at its end; the read-outs
      // still show the values.
      {false, 20, 90, 30, 100, 10, 80, 30, 80},
      {true, 5, 18, 10, 60, 20, 100, 10, 20},
  };
  for (const Case& c : cases) {
    // Fresh options for each row, so the variant that is not under test keeps its defaults.
    SceneOptions options;
    (c.Cpk ? options.AtomBallStickWaal : options.AtomBallStick) = uint8_t(c.Atom);
    (c.Cpk ? options.BondBallStickWaal : options.BondBallStick) = uint8_t(c.Bond);
    RadiusDialogState s = SetUpRadiusDialog(options, c.Cpk);
    EXPECT_EQ(s.Cpk, c.Cpk);
    EXPECT_EQ(s.AtomBar.Min, c.AtomMin);
    EXPECT_EQ(s.AtomBar.Max, c.AtomMax);
    EXPECT_EQ(s.BondBar.Min, c.BondMin);
    EXPECT_EQ(s.BondBar.Max, c.BondMax);
    EXPECT_EQ(s.AtomBar.LineStep, 1);
    EXPECT_EQ(s.AtomBar.PageStep, 10);
    EXPECT_EQ(s.BondBar.PageStep, 10);
    EXPECT_EQ(s.AtomBar.Position, c.AtomThumb);
    EXPECT_EQ(s.BondBar.Position, c.BondThumb);
    EXPECT_EQ(s.AtomReadout, std::to_string(c.Atom));
    EXPECT_EQ(s.BondReadout, std::to_string(c.Bond));
  }
}

// A step is added first and the result is clamped afterwards, so near an end a page moves by less
// than 10: 95 + 10 = 105 stops at 100, and 35 - 10 = 25 stops at 30. A dragged thumb goes through
// the same clamp.
TEST(RadiusDialog, BarsMoveByTheirStepsWithinTheirRange) {
  struct Case {
    int Start;
    ScrollCode Code;
    // Read for ThumbTrack and ThumbPosition only. The other rows pass 0, which would pull the bar
    // down to 30 if it were used, so the EndScroll row staying at 80 shows that it is ignored.
    int Thumb;
    int Expected;
  };
  // The plain atom bar: 30 to 100.
  const Case cases[] = {
      {80, ScrollCode::LineDown, 0, 81},
      {80, ScrollCode::LineUp, 0, 79},
      {80, ScrollCode::PageDown, 0, 90},
      {80, ScrollCode::PageUp, 0, 70},
      {95, ScrollCode::PageDown, 0, 100},
      {35, ScrollCode::PageUp, 0, 30},
      {30, ScrollCode::LineUp, 0, 30},
      {80, ScrollCode::ThumbTrack, 42, 42},
      {80, ScrollCode::ThumbPosition, 64, 64},
      {80, ScrollCode::ThumbTrack, 500, 100},
      {80, ScrollCode::Top, 0, 30},
      {80, ScrollCode::Bottom, 0, 100},
      {80, ScrollCode::EndScroll, 0, 80},
  };
  for (const Case& c : cases) {
    SceneOptions options;
    options.AtomBallStick = uint8_t(c.Start);
    RadiusDialogState s = SetUpRadiusDialog(options, false);
    ScrollRadiusDialog(s, kAtomBar, c.Code, c.Thumb);
    EXPECT_EQ(s.AtomBar.Position, c.Expected) << c.Start << " code " << int(c.Code);
    // After a scroll the read-out follows the clamped position, unlike after set-up, where it may
    // show a value outside the range.
    EXPECT_EQ(s.AtomReadout, std::to_string(c.Expected));
    // The text is the default of BondBallStick, which this test does not set, so a new default has
    // to be changed here too.
    EXPECT_EQ(s.BondReadout, "33");  // the other read-out stays
  }
}

// In the Cpk variant the stored bond value has an upper bound of round(atom / 80 x 140). Atom 10
// gives 17.5, rounded up to 18, which is below the bond bar's own minimum of 20; set-up then shows
// such a value with the thumb at 20 and the read-out "18". Atom 60 gives 105, so a bond of 100
// passes unchanged.
TEST(RadiusDialog, OkStoresClampedPositions) {
  struct Case {
    bool Cpk;
    int StartAtom;
    int AtomThumb, BondThumb;  // where the user leaves the bars
    int Atom, Bond;            // what is stored
  };
  const Case cases[] = {
      {false, 80, 80, 33, 80, 33},                                // OK without changes
      {false, 80, 100, 10, 100, 10}, {true, 20, 20, 60, 20, 35},  // round(20 / 80 x 140) = 35
      {true, 30, 10, 100, 10, 18},  // the bound follows the new atom value
      {true, 30, 10, 20, 10, 18},   // whatever the bond bar shows
      {true, 60, 60, 100, 60, 100},
  };
  for (const Case& c : cases) {
    SceneOptions options;
    (c.Cpk ? options.AtomBallStickWaal : options.AtomBallStick) = uint8_t(c.StartAtom);
    // The starting atom value matters for the bound: computed from the old 30 it would be 53, and
    // the rows that move the atom bar to 10 would store 53 and 20 instead of 18.
    RadiusDialogState s = SetUpRadiusDialog(options, c.Cpk);
    ScrollRadiusDialog(s, kAtomBar, ScrollCode::ThumbPosition, c.AtomThumb);
    ScrollRadiusDialog(s, kBondBar, ScrollCode::ThumbPosition, c.BondThumb);
    // A copy taken before OK, so the check at the end compares with the values as they were,
    // whatever the defaults are.
    SceneOptions before = options;
    ApplyRadiusDialog(s, options);
    EXPECT_EQ(c.Cpk ? options.AtomBallStickWaal : options.AtomBallStick, c.Atom);
    EXPECT_EQ(c.Cpk ? options.BondBallStickWaal : options.BondBallStick, c.Bond);
    // The other variant's values are not touched.
    EXPECT_EQ(c.Cpk ? options.AtomBallStick : options.AtomBallStickWaal,
              c.Cpk ? before.AtomBallStick : before.AtomBallStickWaal);
  }
}

// Goes from options to dialog state and back. The two shadow flags start with opposite values and
// are then both flipped, so swapping them in either direction would fail.
TEST(RenderingDialog, RadioButtonsShadowAndColourBoxes) {
  SceneOptions options;
  options.RenderBondMat = BondGold;
  options.AtomCastShadow = true;
  options.AtomRecvShadow = false;
  options.MaterialDefinitions = true;
  options.BondColoursByAtoms = false;
  RenderingDialogState s = SetUpRenderingDialog(options);
  // The index of the pressed button is the material's value, here 2 for gold. The outer
  // parentheses are needed because the preprocessor would otherwise split the macro's arguments at
  // the commas inside the braces.
  EXPECT_EQ(s.BondMaterial, (std::array<bool, 3>{false, false, true}));
  EXPECT_TRUE(s.CastShadow);
  EXPECT_FALSE(s.RecvShadow);
  EXPECT_TRUE(s.MaterialDefinitions);
  EXPECT_FALSE(s.BondColoursByAtoms);

  // Not set above, so this checks the default.
  EXPECT_FALSE(s.Instancing);

  s.BondMaterial = {false, true, false};  // "&silver"
  s.CastShadow = false;
  s.RecvShadow = true;
  s.MaterialDefinitions = false;
  s.BondColoursByAtoms = true;
  s.Instancing = true;
  ApplyRenderingDialog(s, options);
  EXPECT_EQ(options.RenderBondMat, BondSilver);
  EXPECT_FALSE(options.AtomCastShadow);
  EXPECT_TRUE(options.AtomRecvShadow);
  EXPECT_FALSE(options.MaterialDefinitions);
  EXPECT_TRUE(options.BondColoursByAtoms);
  // Reading the options into a new state shows that the values were stored and not just left in s.
  EXPECT_FALSE(SetUpRenderingDialog(options).MaterialDefinitions);
  EXPECT_TRUE(SetUpRenderingDialog(options).BondColoursByAtoms);
  EXPECT_TRUE(options.Instancing);
  EXPECT_TRUE(SetUpRenderingDialog(options).Instancing);

  // Button states that a working radio group does not produce. The highest pressed button wins,
  // and with none pressed the material becomes 0. That row follows one that stored 1, so the 0
  // must really have been written.
  const std::pair<std::array<bool, 3>, int> choices[] = {
      {{true, false, true}, 2}, {{true, true, false}, 1}, {{false, false, false}, 0}};
  for (const auto& [buttons, material] : choices) {
    s.BondMaterial = buttons;
    ApplyRenderingDialog(s, options);
    EXPECT_EQ(options.RenderBondMat, material);
  }
}

// The options store what to hide and the dialog shows what to display, so set-up and OK must both
// negate the flag. Negating in only one of them would turn the setting round each time the dialog
// is confirmed.
TEST(DisplayDialog, BoxesShowWhatIsDisplayed) {
  SceneOptions options;
  DisplayDialogState s = SetUpDisplayDialog(options);
  EXPECT_TRUE(s.ShowHydrogens);
  EXPECT_TRUE(s.ShowUnbonded);
  s.ShowHydrogens = false;  // "Display Hydrogen atoms" unchecked
  ApplyDisplayDialog(s, options);
  EXPECT_TRUE(options.HideHydrogens);
  EXPECT_FALSE(options.HideUnbonded);
  // Replaces the edited state, so the checks below depend on the options alone.
  s = SetUpDisplayDialog(options);
  EXPECT_FALSE(s.ShowHydrogens);
  EXPECT_TRUE(s.ShowUnbonded);
}

// Returns the first control whose whole text matches, including any "&" marker, or null if there
// is none. The pointer refers into the dialog's own Controls and is valid only as long as they
// are.
const DialogControl* Find(const DialogResource& dialog, const std::string& text) {
  for (const DialogControl& control : dialog.Controls)
    if (control.Text == text) return &control;
  return nullptr;
}

TEST(DialogLayouts, ResourcesCarryTheirTextsAndPlaces) {
  const DialogResource& plain = DialogLayout(kRadiusDialog);
  const DialogResource& cpk = DialogLayout(kCpkRadiusDialog);
  EXPECT_EQ(plain.Caption, "Fixed Ball and Stick");
  EXPECT_EQ(cpk.Caption, "Ball and Stick CPK") << "titled as its Options item";
  EXPECT_EQ(plain.Width, 180);
  EXPECT_EQ(plain.Height, 106);
  ASSERT_NE(Find(plain, "% of atom radius."), nullptr);
  EXPECT_EQ(Find(plain, "% of std radius.")->X, 109);
  ASSERT_NE(Find(cpk, "% of CPK radius."), nullptr);
  EXPECT_EQ(Find(cpk, "% of CPK radius.")->Width, 55);
  EXPECT_EQ(Find(cpk, "% of std radius.")->Y, 66);  // the bond label in the CPK variant
  EXPECT_EQ(Find(plain, "OK")->Kind, ControlKind::DefaultPushButton);
  EXPECT_EQ(Find(cpk, "OK")->Kind, ControlKind::PushButton);

  const DialogResource& rendering = DialogLayout(kRenderingDialog);
  EXPECT_EQ(rendering.Caption, "Rendering options");
  EXPECT_EQ(Find(rendering, "gold")->Id, kGoldButton);
  EXPECT_EQ(Find(rendering, "Atoms receive shadows")->Id, kRecvShadowBox);
  EXPECT_EQ(Find(rendering, "&Instancing (glTF)")->Id, kInstancingBox);
  // The box sits between the shadow boxes and the buttons, inside the dialog.
  EXPECT_GT(Find(rendering, "&Instancing (glTF)")->Y, Find(rendering, "Atoms receive shadows")->Y);
  EXPECT_LT(Find(rendering, "&Instancing (glTF)")->Y + 10, Find(rendering, "OK")->Y);
  EXPECT_LE(Find(rendering, "OK")->Y + 14, rendering.Height);

  const DialogResource& display = DialogLayout(kDisplayDialog);
  EXPECT_EQ(display.Caption, "Display options");
  EXPECT_EQ(Find(display, "Display non-bonded atoms")->Id, kShowUnbondedBox);

  const DialogResource& about = DialogLayout(kAboutBox);
  const DialogResource& splash = DialogLayout(kSplashBox);
  EXPECT_EQ(about.Caption, "About Zelto");
  ASSERT_NE(Find(about, "Zelto 0.00.1"), nullptr);
  ASSERT_NE(Find(about, "OK"), nullptr);
  EXPECT_EQ(Find(about, "OK")->X, 79);
  EXPECT_EQ(Find(splash, "OK"), nullptr);  // the splash box has no button
  EXPECT_FALSE(splash.SystemMenu);
  EXPECT_EQ(splash.X, 73);
}

}  // namespace
}  // namespace zelto
