// Set-up, scroll and OK logic of the option dialogs, and their layouts.
#include "app/dialogs.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/settings.h"
#include "base/text.h"
#include "model/selection.h"

namespace zelto {
namespace {

// Carries the option dialogs' values between the scene options and plain state structs. A set-up
// function copies the options into a state, the radius dialog's scroll function changes that state
// as its bars move, and an apply function writes it back on OK. The options are not touched before
// the apply step, so dropping the state is enough to cancel. Bar positions are clamped at set-up,
// on each move and again when applied. The layouts are fixed tables of controls, looked up by
// dialog id.
DialogScrollBar MakeBar(int min, int max, int value) {
  DialogScrollBar bar;
  bar.Min = min;
  bar.Max = max;
  bar.Position = std::clamp(value, min, max);
  return bar;
}

using K = ControlKind;

DialogResource RadiusLayout(bool cpk) {
  // The CPK variant moves the bars, read-outs and labels one unit right and
  // swaps the labels; its OK button is not the default one.
  const int shift = cpk ? 1 : 0;
  return {cpk ? kCpkRadiusDialog : kRadiusDialog,
          cpk ? "Ball and Stick CPK" : "Fixed Ball and Stick",
          18,
          18,
          180,
          106,
          true,
          {
              {K::LeftText, -1, "Please adjust the ball and stick radii:", 9, 7, 136, 11},
              {K::GroupBox, 101, "Atoms:", 9, 24, 161, 24},
              {K::HorizontalScrollBar, kAtomBar, "", 14 + shift, 34, 74, 9},
              {K::RightText, kAtomReadout, "0", 91 + shift, 35, 16, 8},
              cpk ? DialogControl{K::LeftText, -1, "% of CPK radius.", 110, 35, 55, 8}
                  : DialogControl{K::LeftText, -1, "% of std radius.", 109, 35, 51, 8},
              {K::GroupBox, 104, "Bonds:", 9, 55, 161, 24},
              {K::HorizontalScrollBar, kBondBar, "", 14 + shift, 65, 74, 9},
              {K::RightText, kBondReadout, "0", 91 + shift, 66, 16, 8},
              cpk ? DialogControl{K::LeftText, -1, "% of std radius.", 110, 66, 51, 8}
                  : DialogControl{K::LeftText, -1, "% of atom radius.", 109, 66, 56, 8},
              {cpk ? K::PushButton : K::DefaultPushButton, kOkButton, "OK", 36, 90, 43, 12},
              {K::PushButton, kCancelButton, "Cancel", 100, 90, 43, 12},
          }};
}

// The three bond materials are radio buttons, whereas the shadow, colour and instancing options
// are independent check boxes.
DialogResource RenderingLayout() {
  return {
      kRenderingDialog,
      "Rendering options",
      19,
      32,
      140,
      166,
      true,
      {
          {K::BlackRectangle, -1, "", 54, 16, 1, 16},
          {K::GroupBox, 202, "&Render bond in", 7, 4, 125, 34},
          {K::AutoRadioButton, kCopperButton, "&copper", 14, 16, 38, 10},
          {K::AutoRadioButton, kSilverButton, "&silver", 14, 25, 38, 10},
          {K::AutoRadioButton, kGoldButton, "gold", 67, 16, 28, 10},
          {K::GroupBox, 201, "&Shadows options", 7, 45, 125, 37},
          {K::AutoCheckBox, kCastShadowBox, "Atoms cast shadows", 10, 58, 118, 10},
          {K::AutoCheckBox, kRecvShadowBox, "Atoms receive shadows", 10, 68, 118, 10},
          {K::GroupBox, 203, "C&olours", 7, 86, 125, 37},
          {K::AutoCheckBox, kMaterialDefinitionsBox, "Define material colours", 10, 99, 118, 10},
          {K::AutoCheckBox, kBondColoursBox, "Colour bonds by their atoms", 10, 109, 118, 10},
          {K::AutoCheckBox, kInstancingBox, "&Instancing (glTF)", 10, 127, 118, 10},
          {K::DefaultPushButton, kOkButton, "OK", 29, 143, 36, 14},
          {K::PushButton, kCancelButton, "Cancel", 74, 144, 36, 12},
      }};
}

DialogResource DisplayLayout() {
  return {kDisplayDialog,
          "Display options",
          18,
          18,
          119,
          80,
          true,
          {
              {K::AutoCheckBox, kShowHydrogensBox, "Display Hydrogen atoms", 10, 16, 99, 10},
              {K::AutoCheckBox, kShowUnbondedBox, "Display non-bonded atoms", 10, 33, 99, 10},
              {K::DefaultPushButton, kOkButton, "OK", 19, 58, 36, 14},
              {K::PushButton, kCancelButton, "Cancel", 64, 59, 36, 12},
          }};
}

// The About box; the splash box shows the same content with a line of thanks
// in place of the button.
DialogResource AboutLayout(bool splash) {
  // Both boxes come from one table so that their texts cannot drift apart. The splash variant
  // differs in its id, its position, the flag after the size and the last control.
  return {
      splash ? kSplashBox : kAboutBox,
      "About Zelto",
      splash ? 73 : 57,
      splash ? 53 : 15,
      205,
      180,
      !splash,
      {
          {K::WhiteFrame, -1, "", 5, 5, 195, 42},
          {K::Icon, -1, "103", 12, 12, 20, 20},
          {K::CentredText, -1, "Zelto 0.00.1", 40, 13, 125, 10},
          {K::CentredText, -1, "Turns molecule files into 3-D Studio scenes.", 10, 52, 185, 10},
          {K::LeftText, -1, "program:", 12, 68, 50, 8},
          {K::LeftText, -1, "the Zelto developers", 65, 68, 130, 8},
          {K::LeftText, -1, "3DS output:", 12, 80, 50, 8},
          {K::LeftText, -1, "the Trivex library", 65, 80, 130, 8},
          {K::BlackRectangle, -1, "", 52, 96, 100, 2},
          {K::CentredText, -1, "This program was written using", 5, 104, 195, 8},
          {K::CentredText, -1, "C++20, CMake, GoogleTest and Qt 6", 5, 116, 195, 8},
          {K::Icon, -1, "107", 72, 128, 20, 20},
          {K::Icon, -1, "106", 112, 128, 20, 20},
          {K::BlackRectangle, -1, "", 52, 154, 100, 2},
          splash ? DialogControl{K::CentredText, -1, "Thank you for using Zelto.", 5, 162, 195, 10}
                 : DialogControl{K::DefaultPushButton, kOkButton, "OK", 79, 162, 36, 12},
      }};
}

}  // namespace

// The new position is worked out in a local and clamped once at the end, so a step or thumb value
// may overshoot freely. On a bar from 30 to 100, a thumb value of 120 ends at 100 and one of 5 at
// 30.
void MoveDialogScrollBar(DialogScrollBar& bar, ScrollCode code, int thumb) {
  int position = bar.Position;
  switch (code) {
    case ScrollCode::LineUp:
      position -= bar.LineStep;
      break;
    case ScrollCode::LineDown:
      position += bar.LineStep;
      break;
    case ScrollCode::PageUp:
      position -= bar.PageStep;
      break;
    case ScrollCode::PageDown:
      position += bar.PageStep;
      break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
      position = thumb;
      break;
    case ScrollCode::Top:
      position = bar.Min;
      break;
    case ScrollCode::Bottom:
      position = bar.Max;
      break;
    case ScrollCode::EndScroll:
      // The end of a scroll carries no movement of its own, so the position set by the codes
      // before it stays.
      return;
  }
  bar.Position = std::clamp(position, bar.Min, bar.Max);
}

// Each variant reads its own pair of options and has its own ranges: atoms 30 to 100 and bonds 10
// to 80 normally, atoms 10 to 60 and bonds 20 to 100 for CPK. ApplyRadiusDialog repeats these
// limits, so a change to a range must be made in both places.
RadiusDialogState SetUpRadiusDialog(const SceneOptions& options, bool cpk) {
  RadiusDialogState state;
  state.Cpk = cpk;
  const int atom = cpk ? options.AtomBallStickWaal : options.AtomBallStick;
  const int bond = cpk ? options.BondBallStickWaal : options.BondBallStick;
  state.AtomBar = cpk ? MakeBar(10, 60, atom) : MakeBar(30, 100, atom);
  state.BondBar = cpk ? MakeBar(20, 100, bond) : MakeBar(10, 80, bond);
  state.AtomReadout = std::to_string(atom);
  state.BondReadout = std::to_string(bond);
  return state;
}

// The read-out is rebuilt from the bar after the move, so it shows the clamped position and not
// the raw thumb value. A bar id that is neither of the two changes nothing.
void ScrollRadiusDialog(RadiusDialogState& state, int bar, ScrollCode code, int thumb) {
  if (bar == kAtomBar) {
    MoveDialogScrollBar(state.AtomBar, code, thumb);
    state.AtomReadout = std::to_string(state.AtomBar.Position);
  } else if (bar == kBondBar) {
    MoveDialogScrollBar(state.BondBar, code, thumb);
    state.BondReadout = std::to_string(state.BondBar.Position);
  }
}

// Writes back the pair of options that belongs to the state's variant and leaves the other pair as
// it was. The limits keep the values well inside uint8_t, so the casts lose nothing.
void ApplyRadiusDialog(const RadiusDialogState& state, SceneOptions& options) {
  const int atom = state.AtomBar.Position, bond = state.BondBar.Position;
  if (!state.Cpk) {
    options.AtomBallStick = uint8_t(ClampSetting(atom, 30, 100));
    options.BondBallStick = uint8_t(ClampSetting(bond, 10, 80));
    return;
  }
  // The atom radius has to be stored before the bond radius, because the bond's upper limit is
  // computed from the new atom value. The stored bond value can therefore be lower than the bar's
  // position, whose own range is fixed at 20 to 100.
  options.AtomBallStickWaal = uint8_t(ClampSetting(atom, 10, 60));
  options.BondBallStickWaal =
      uint8_t(ClampSetting(bond, 20, BondBallStickWaalLimit(options.AtomBallStickWaal)));
}

RenderingDialogState SetUpRenderingDialog(const SceneOptions& options) {
  RenderingDialogState state;
  // The material number indexes the radio buttons. A number beyond them selects none, instead of
  // writing past the end of the array.
  if (options.RenderBondMat < state.BondMaterial.size())
    state.BondMaterial[options.RenderBondMat] = true;
  state.CastShadow = options.AtomCastShadow;
  state.RecvShadow = options.AtomRecvShadow;
  state.MaterialDefinitions = options.MaterialDefinitions;
  state.BondColoursByAtoms = options.BondColoursByAtoms;
  state.Instancing = options.Instancing;
  return state;
}

void ApplyRenderingDialog(const RenderingDialogState& state, SceneOptions& options) {
  options.AtomCastShadow = state.CastShadow;
  options.AtomRecvShadow = state.RecvShadow;
  options.MaterialDefinitions = state.MaterialDefinitions;
  options.BondColoursByAtoms = state.BondColoursByAtoms;
  options.Instancing = state.Instancing;
  // Copper is the result when no button is set. Should several be set, the last one wins, since
  // the loop does not stop at the first.
  uint8_t material = BondCopper;
  for (size_t i = 0; i < state.BondMaterial.size(); ++i)
    if (state.BondMaterial[i]) material = uint8_t(i);
  options.RenderBondMat = material;
}

// The options store what is hidden and the boxes show what is displayed, so the values are
// inverted here and inverted back in ApplyDisplayDialog. Changing one side alone would flip the
// setting each time OK is pressed.
DisplayDialogState SetUpDisplayDialog(const SceneOptions& options) {
  return DisplayDialogState{!options.HideHydrogens, !options.HideUnbonded};
}

void ApplyDisplayDialog(const DisplayDialogState& state, SceneOptions& options) {
  options.HideHydrogens = !state.ShowHydrogens;
  options.HideUnbonded = !state.ShowUnbonded;
}

PrintDialogState SetUpPrintDialog(const PrintOptions& options) {
  PrintDialogState state;
  state.BySize = options.LongestSideMm.has_value();
  state.MmPerAngstrom = options.MmPerAngstrom.value_or(kDefaultMmPerAngstrom);
  if (options.LongestSideMm) state.LongestSideMm = *options.LongestSideMm;
  state.MinThicknessMm = options.MinThicknessMm;
  state.KeepUnbonded = options.KeepUnbonded;
  state.DetailMm = options.DetailMm;
  state.MaxTriangles = options.MaxTriangles;
  return state;
}

void ApplyPrintDialog(const PrintDialogState& state, PrintOptions& options) {
  const PrintLimits& l = kPrintLimits;
  // A value that is no number keeps the option as it was.
  const auto clamp = [](double value, double lo, double hi, double old) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : old;
  };
  // A scale left as it was shown stays the default one, which prints a
  // small molecule 40 mm long.
  const double shown = options.MmPerAngstrom.value_or(kDefaultMmPerAngstrom);
  const double scale = clamp(state.MmPerAngstrom, l.MinScale, l.MaxScale, shown);
  if (options.MmPerAngstrom || scale != shown) options.MmPerAngstrom = scale;
  if (state.BySize)
    options.LongestSideMm = clamp(state.LongestSideMm, l.MinSideMm, l.MaxSideMm,
                                  options.LongestSideMm.value_or(l.MinSideMm));
  else
    options.LongestSideMm.reset();
  options.MinThicknessMm = clamp(state.MinThicknessMm, 0, l.MaxThicknessMm, options.MinThicknessMm);
  options.KeepUnbonded = state.KeepUnbonded;
  options.DetailMm = clamp(state.DetailMm, l.MinDetailMm, l.MaxDetailMm, options.DetailMm);
  options.MaxTriangles = std::clamp(state.MaxTriangles, l.MinTriangles, l.MaxTriangles);
}

PrintOptionNames PrintDialogNames() {
  PrintOptionNames names;
  names.Scale = "\"Scale\"";
  names.Size = "\"Longest side\"";
  names.MinThickness = "\"Minimum thickness\"";
  names.KeepUnbonded = "\"Keep unbonded atoms\"";
  names.Detail = "\"Detail\"";
  names.MaxTriangles = "\"Most triangles\"";
  return names;
}

const DialogResource& DialogLayout(int id) {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and callers need not copy the layout.
  static const std::map<int, DialogResource> layouts = {
      {kRadiusDialog, RadiusLayout(false)},  {kCpkRadiusDialog, RadiusLayout(true)},
      {kRenderingDialog, RenderingLayout()}, {kDisplayDialog, DisplayLayout()},
      {kAboutBox, AboutLayout(false)},       {kSplashBox, AboutLayout(true)},
  };
  // An id without a layout gets the About box, so the caller receives a usable resource for any
  // number. That entry must stay in the table, because at() throws when its key is missing.
  auto found = layouts.find(id);
  return found != layouts.end() ? found->second : layouts.at(kAboutBox);
}

SelectionDialogState SetUpSelectionDialog(const std::string& selection,
                                          const std::vector<std::string>& recent) {
  SelectionDialogState state;
  state.Text = selection;
  state.Recent = recent;
  std::string words;
  for (const SelectionWord& word : SelectionWords())
    words.append(words.empty() ? "" : ", ").append(word.Word);
  state.Words = "Words: " + words +
                ", parentheses; e.g. protein and chain A, not water, "
                "within 5 of ligand.";
  return state;
}

bool CheckSelection(SelectionDialogState& state, const Model& model, const TypeTable& types,
                    bool hideWater) {
  const AtomFilter filter = FilterAtoms(model, types, state.Text, hideWater);
  state.Problem = filter.Error;
  if (!state.Problem.empty()) state.Problem[0] = UpperCase(state.Problem[0]);
  return filter.Ok();
}

}  // namespace zelto
