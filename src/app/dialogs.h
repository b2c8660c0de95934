// The option dialogs as plain states: what each dialog shows when it opens,
// how its scroll bars move while it is open, and what OK stores. The desktop
// shows and edits these states; the tests drive them directly.
//
// The dialog layouts are data too (DialogResource): control kinds, numbers,
// texts, positions and sizes in dialog units.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/elements.h"
#include "model/model.h"
#include "print/print_options.h"
#include "scene/options.h"
#include "view/view.h"

namespace zelto {

// Control numbers.
constexpr int kOkButton = 1, kCancelButton = 2;
constexpr int kAtomBar = 102, kAtomReadout = 103;
constexpr int kBondBar = 105, kBondReadout = 106;
constexpr int kCopperButton = 101, kSilverButton = 102, kGoldButton = 103;
constexpr int kCastShadowBox = 104, kRecvShadowBox = 105;
constexpr int kMaterialDefinitionsBox = 106, kBondColoursBox = 107, kInstancingBox = 108;
constexpr int kShowHydrogensBox = 101, kShowUnbondedBox = 102;

// A dialog's horizontal scroll bar: its range, steps and thumb position.
struct DialogScrollBar {
  int Min = 0, Max = 100;
  int LineStep = 1, PageStep = 10;
  int Position = 0;
};

// Moves the bar as the scroll action asks, always within its range: line
// and page steps, the thumb position while dragging and when released, the
// two ends. EndScroll leaves it where it is.
void MoveDialogScrollBar(DialogScrollBar& bar, ScrollCode code, int thumb);

// "Fixed Ball and Stick" (resource 101) or "Ball and Stick CPK" (102).
struct RadiusDialogState {
  bool Cpk = false;
  DialogScrollBar AtomBar;  // control 102
  DialogScrollBar BondBar;  // control 105
  std::string AtomReadout;  // control 103
  std::string BondReadout;  // control 106
};

// Ranges, steps and thumbs from the current percentages; the read-outs show
// the percentages themselves.
RadiusDialogState SetUpRadiusDialog(const SceneOptions& options, bool cpk);
// A scroll action on bar 102 or 105; its read-out follows the new position.
void ScrollRadiusDialog(RadiusDialogState& state, int bar, ScrollCode code, int thumb);
// OK: the bar positions, clamped into the percentages' ranges.
void ApplyRadiusDialog(const RadiusDialogState& state, SceneOptions& options);

// "Rendering options" (resource 103).
struct RenderingDialogState {
  std::array<bool, 3> BondMaterial{};  // radio buttons 101 copper, 102 silver, 103 gold
  bool CastShadow = false;             // check box 104
  bool RecvShadow = false;             // check box 105
  bool MaterialDefinitions = true;     // check box 106 "Define material colours"
  bool BondColoursByAtoms = false;     // check box 107 "Colour bonds by their atoms"
  bool Instancing = false;             // check box 108: glTF instancing
};

RenderingDialogState SetUpRenderingDialog(const SceneOptions& options);
// OK: the highest checked radio button wins; none checked gives copper.
void ApplyRenderingDialog(const RenderingDialogState& state, SceneOptions& options);

// "Display options" (resource 104). The boxes say what is shown, the options
// what is hidden.
struct DisplayDialogState {
  bool ShowHydrogens = true;  // check box 101 "Display Hydrogen atoms"
  bool ShowUnbonded = true;   // check box 102 "Display non-bonded atoms"
};

DisplayDialogState SetUpDisplayDialog(const SceneOptions& options);
void ApplyDisplayDialog(const DisplayDialogState& state, SceneOptions& options);

// "Save for 3-D printing": the size of the print and what printing may
// change, shown after the file is chosen. OK writes the file.
struct PrintDialogState {
  bool BySize = false;  // "Longest side" sizes the print, else "Scale"
  double MmPerAngstrom = 1.0;
  double LongestSideMm = 100;
  double MinThicknessMm = 1.5;
  bool KeepUnbonded = false;
  double DetailMm = 0.1;
  uint64_t MaxTriangles = 1'000'000;
};

PrintDialogState SetUpPrintDialog(const PrintOptions& options);
// OK: every value brought into its range (kPrintLimits).
void ApplyPrintDialog(const PrintDialogState& state, PrintOptions& options);
// The print dialog's fields, as the print's messages name them.
PrintOptionNames PrintDialogNames();

// "Choose Model or Record": which of the file's models (or records) to
// show, 1 to Count.
struct PartDialogState {
  bool Records = false;  // the file has records (SD, MOL2), not models (PDB, mmCIF)
  int Count = 1;
  int Chosen = 1;
};

// "Select Atoms": a selection typed, or taken from the ones used before.
struct SelectionDialogState {
  std::string Text;                 // the field
  std::vector<std::string> Recent;  // the list it drops down, newest first
  std::string Words;                // the language's words, shown under the field
  std::string Problem;              // why the last text was not taken; empty when none
  // OK: true takes the text and closes the dialog; false leaves it open
  // with Problem saying why.
  std::function<bool(SelectionDialogState&)> Check;
};

// What the dialog opens with: the current selection and the recent ones.
SelectionDialogState SetUpSelectionDialog(const std::string& selection,
                                          const std::vector<std::string>& recent);
// The test of OK: the text parses and, with a molecule shown, leaves an
// atom of it to show (with water hidden when `hideWater`).
bool CheckSelection(SelectionDialogState& state, const Model& model, const TypeTable& types,
                    bool hideWater);

// Dialog layouts.
enum class ControlKind {
  LeftText,
  RightText,
  CentredText,
  GroupBox,
  HorizontalScrollBar,
  DefaultPushButton,
  PushButton,
  AutoRadioButton,
  AutoCheckBox,
  BlackRectangle,  // a line or a separator
  WhiteFrame,
  Icon,  // the text names the icon resource: "103"
};

struct DialogControl {
  ControlKind Kind;
  int Id;  // -1: not numbered
  std::string Text;
  int X, Y, Width, Height;  // dialog units
};

struct DialogResource {
  int Id;
  std::string Caption;
  int X, Y, Width, Height;  // dialog units
  bool SystemMenu = true;
  std::vector<DialogControl> Controls;
};

constexpr int kRadiusDialog = 101, kCpkRadiusDialog = 102, kRenderingDialog = 103,
              kDisplayDialog = 104, kAboutBox = 501, kSplashBox = 502;

// The layout of dialog resource 101, 102, 103, 104, 501 or 502.
const DialogResource& DialogLayout(int id);

// How long the splash box stays up, in milliseconds.
constexpr int kSplashMilliseconds = 2000;

}  // namespace zelto
