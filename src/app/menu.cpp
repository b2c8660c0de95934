// Menu resource 101 and accelerator table 102.
#include "app/menu.h"

#include <string>

#include "app/application.h"

namespace zelto {

namespace {

// One check item per colour scheme, in the rows' order.
std::vector<MenuEntry> ColourItems() {
  std::vector<MenuEntry> items;
  for (const ColourSchemeRow& row : ColourSchemeRows())
    items.push_back({CommandOfColourScheme(row.Scheme), row.MenuText, true});
  return items;
}

}  // namespace

int CommandOfColourScheme(ColourScheme scheme) {
  const auto& rows = ColourSchemeRows();
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].Scheme == scheme) return CmdColourScheme + int(k);
  return 0;
}

std::optional<ColourScheme> ColourSchemeOfCommand(int command) {
  const auto& rows = ColourSchemeRows();
  const int k = command - CmdColourScheme;
  if (k < 0 || k >= int(rows.size())) return std::nullopt;
  return rows[size_t(k)].Scheme;
}

const std::vector<MenuPopup>& MainMenu() {
  // The export items come from the export commands' rows, in their order;
  // their labels live here for the menu's views of them.
  static const std::vector<std::string> exportLabels = [] {
    std::vector<std::string> labels;
    for (const ExportCommand& row : ExportCommands()) labels.push_back(ExportMenuLabel(row));
    return labels;
  }();
  static const std::vector<MenuPopup> menu = [] {
    std::vector<MenuEntry> file = {
        {CmdOpenMolfile, "&Open Molfile...\tCtrl-F12"},
        {CmdRecentFiles, "Open &Recent", false, true},
        {CmdChoosePart, "Choose &Model or Record..."},
        {CmdLoadCylinder, "Load &Cylinder"},
        {CmdLoadSphere, "Load S&phere"},
        {CmdLoadMaterialData, "Load &Material/View data"},
    };
    for (size_t i = 0; i < ExportCommands().size(); ++i)
      file.push_back({ExportCommands()[i].Command, exportLabels[i]});
    file.push_back({0, ""});
    file.push_back({CmdExit, "E&xit\tCtrl-Q"});
    return std::vector<MenuPopup>{
        {"&File", std::move(file)},
        {"&Display",
         {
             {CmdSticks, "&Sticks", true},
             {CmdSpacefill, "Sp&acefill", true},
             {CmdBallStick, "&Ball and Stick", true},
             {CmdBallStickCpk, "Ball and Stick CP&K", true},
             {0, ""},
             {CmdThreeDView, "&3-D view", true},
             {CmdDepthSortedPreview, "&Depth-sorted preview", true},
             {CmdResetView, "&Reset view\tHome"},
         }},
        {"&Colour", ColourItems()},
        {"&Select",
         {
             {CmdSelectAtoms, "&Select Atoms..."},
             {CmdShowAllAtoms, "Show &All Atoms"},
             {0, ""},
             {CmdHideWater, "Hide &Water", true},
         }},
        {"&Options",
         {
             {CmdBallStickRadii, "&Ball and Stick"},
             {CmdCpkRadii, "Ball and Stick &CPK"},
             {0, ""},
             {CmdRenderingOptions, "&Rendering"},
             {0, ""},
             {CmdDisplayOptions, "&Display"},
         }},
        {"&Help",
         {
             {CmdHelpIndex, "Index\tF1"},
             {CmdAbout, "&About..."},
         }},
    };
  }();
  return menu;
}

// Both lookups below read this one table, so a mode and its command cannot disagree between the
// two directions.
const std::vector<DisplayModeCommand>& DisplayModeCommands() {
  static const std::vector<DisplayModeCommand> commands = {
      {DisplaySticks, CmdSticks},
      {DisplaySpacefill, CmdSpacefill},
      {DisplayBallStick, CmdBallStick},
      {DisplayBallStickCpk, CmdBallStickCpk},
  };
  return commands;
}

int CommandOfDisplayMode(int mode) {
  for (const DisplayModeCommand& row : DisplayModeCommands())
    if (row.Mode == mode) return row.Command;
  return 0;
}

int DisplayModeOfCommand(int command) {
  for (const DisplayModeCommand& row : DisplayModeCommands())
    if (row.Command == command) return row.Mode;
  return DisplayNone;
}

// Separators are skipped by their command 0; the recent-files entry is included although it opens
// a submenu.
std::vector<int> MenuCommands() {
  std::vector<int> commands;
  for (const MenuPopup& popup : MainMenu())
    for (const MenuEntry& item : popup.Items)
      if (item.Command != 0) commands.push_back(item.Command);
  return commands;
}

const std::vector<Accelerator>& Accelerators() {
  // Shift+F12 saves the 3DS file, as the label of that item says.
  static const std::vector<Accelerator> keys = {
      {12, ControlKey, CmdOpenMolfile}, {1, NoModifier, CmdHelpIndex},
      {12, ShiftKey, CmdSave3dsFile},   {1, ShiftKey, CmdSticks},
      {2, ShiftKey, CmdSpacefill},      {3, ShiftKey, CmdBallStick},
      {0, ControlKey, CmdExit, 'Q'},
  };
  return keys;
}

int CommandOfKey(int functionKey, uint8_t modifiers) {
  for (const Accelerator& key : Accelerators())
    if (key.Letter == 0 && key.FunctionKey == functionKey && key.Modifiers == modifiers)
      return key.Command;
  return 0;
}

}  // namespace zelto
