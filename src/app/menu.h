// The main window's command numbers, its menu (resource 101) and its
// accelerators (table 102) as data: the desktop builds its menu bar and key
// bindings from these tables, and the tests check them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "scene/colour_schemes.h"
#include "scene/style.h"

namespace zelto {

enum Command : int {
  CmdOpenMolfile = 101,
  CmdLoadCylinder = 102,
  CmdLoadSphere = 103,
  CmdSaveAscFile = 104,
  CmdSave3dsFile = 105,
  CmdLoadMaterialData = 106,
  CmdSaveGltfFile = 107,
  CmdSaveObjFile = 108,
  CmdSaveForPrinting = 109,  // "Save for 3-D printing...": STL or 3MF
  CmdChoosePart = 110,       // another model or record of the file shown
  CmdExit = 111,
  CmdRecentFiles = 120,     // the File menu's submenu of recent files
  CmdRecentFile1 = 121,     // the newest of them; up to CmdRecentFile1 + 7
  CmdPlotDump = 203,        // no menu item, no key
  CmdNothing = 204,         // no menu item, no key; does nothing
  CmdVectorSelfTest = 205,  // no menu item, no key
  CmdSticks = 301,
  CmdSpacefill = 302,
  CmdBallStick = 303,
  CmdBallStickCpk = 304,
  CmdDepthSortedPreview = 305,  // a check item: the preview's drawing style
  CmdThreeDView = 306,          // a check item: the 3-D view, else the flat preview
  CmdResetView = 307,           // the turn, zoom and pan back to the fitted molecule
  CmdBallStickRadii = 401,
  CmdCpkRadii = 402,
  CmdRenderingOptions = 403,
  CmdDisplayOptions = 404,
  // The Colour menu: the scheme of row k of ColourSchemeRows() is command
  // CmdColourScheme + k (a check item each).
  CmdColourScheme = 601,
  CmdSelectAtoms = 701,   // "Select Atoms...": a selection in a small dialog
  CmdShowAllAtoms = 702,  // the selection forgotten
  CmdHideWater = 703,     // a check item
  CmdAbout = 501,
  CmdHelpIndex = 502,
};

// The Display menu: the command that applies each display mode, in menu order.
struct DisplayModeCommand {
  DisplayMode Mode;
  int Command;
};
const std::vector<DisplayModeCommand>& DisplayModeCommands();
// The command of a display mode, 0 for a number that is no mode.
int CommandOfDisplayMode(int mode);
// The display mode a command applies, DisplayNone for any other command.
int DisplayModeOfCommand(int command);

// The Colour menu's command of a scheme, and the scheme of a command (none
// for a command that is no scheme's).
int CommandOfColourScheme(ColourScheme scheme);
std::optional<ColourScheme> ColourSchemeOfCommand(int command);

// The marker a posted command carries: 1 for the start-up template loads,
// 0 for everything the user does.
constexpr int kUserMarker = 0;
constexpr int kAutomaticMarker = 1;

// One item of a popup. Command 0 is a separator. The label marks its
// mnemonic with '&'; a '\t' separates the shortcut text shown at the right.
struct MenuEntry {
  int Command;
  std::string_view Label;
  bool Checkable = false;  // the item shows a check mark when on
  bool Submenu = false;    // the item opens a submenu the desktop fills
};

struct MenuPopup {
  std::string_view Label;
  std::vector<MenuEntry> Items;
};

// The menu bar, popups and items in display order.
const std::vector<MenuPopup>& MainMenu();

// Every command that has a menu item, in menu order.
std::vector<int> MenuCommands();

enum KeyModifier : uint8_t { NoModifier = 0, ShiftKey = 1, ControlKey = 2 };

// A function key (1 to 12), or a letter key, with modifiers that sends a
// command.
struct Accelerator {
  int FunctionKey;  // 0 for a letter key
  uint8_t Modifiers;
  int Command;
  char Letter = 0;  // the letter key, upper case ('Q')
};

const std::vector<Accelerator>& Accelerators();

// The command a key sends, or 0.
int CommandOfKey(int functionKey, uint8_t modifiers);

}  // namespace zelto
