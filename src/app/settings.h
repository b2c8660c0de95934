// The user's settings, kept between runs in "zelto.ini": the remembered
// directories, the molecule format last chosen, the template and header
// paths, and the scene options. Read once when the main window is set up,
// written once when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/colour_schemes.h"
#include "scene/options.h"

namespace zelto {

// Where the main window was when it last closed: the window's own area
// (without the frame the window manager draws round it) on the desktop. The
// frame is left out because its size is not known before the window shows:
// a place of the frame, given back before the next show, would move the
// window by the frame's height at every start.
struct WindowPlacement {
  bool Known = false;  // false until a window has closed once: sized by its font then
  int Left = 0, Top = 0;
  int Width = 400, Height = 400;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// How many files the File menu's recent list keeps.
constexpr size_t kRecentFileCount = 8;

// A molecule file opened before, with the reader it was read with (a format
// code), so that a ".mol" file read as MOL2 opens as MOL2 again; 0: the
// reader is chosen by the file's content.
struct RecentFile {
  std::string Path;
  int Format = 0;
  friend bool operator==(const RecentFile&, const RecentFile&) = default;
};

struct Settings {
  // Remembered directories of the file dialogs.
  std::string ImportDir;          // molecules
  std::string ImportDirMaterial;  // material/view data (.3DS)
  std::string ImportDirMeshes;    // sphere and cylinder templates
  std::string ExportDir;          // ASC exports
  std::string ExportDir3DS;       // 3DS exports
  std::string ExportDirGltf;      // glTF exports
  std::string ExportDirObj;       // OBJ exports
  std::string ExportDirPrint;     // STL and 3MF solids for printing
  // The Open dialog's type last chosen: the format row's code (FormatCode),
  // kAllFilesCode (file_dialogs.h) for
  // "All files". Stored as the code, so a new row or a
  // new order of the dialog's types keeps the choice.
  int ImportFormatCode = 1;
  std::string CylinderPath, SpherePath, HeaderPath;
  SceneOptions Scene;  // the radius percentages, shadows and bond material

  // Kept in sections of their own, "Window" and "Recent Files".
  WindowPlacement Window;
  bool DepthSortedPreview = true;  // Display > "Depth-sorted preview"
  bool ThreeDView = true;          // Display > "3-D view"; off: the flat preview
  // The "Debugger" boxes of Load Material/View data (the count the library
  // reported); off, the status line says what was copied.
  bool DiagnosticBoxes = false;
  std::vector<RecentFile> RecentFiles;  // newest first, at most kRecentFileCount

  // The Colour and Select menus, in the sections "Colour" and "Selection".
  ColourChoice Colour;    // the scheme (kept by its row's name) and the uniform colour
  std::string Selection;  // "Select Atoms...": empty shows every atom
  std::vector<std::string> RecentSelections;  // the dialog's list, newest first
  bool HideWater = false;                     // "Hide Water"
};

// Puts the file at the top of the recent files, once, and drops the oldest
// beyond kRecentFileCount.
void RememberRecentFile(Settings& settings, const RecentFile& file);
// Takes `path` out of the recent files.
void ForgetRecentFile(Settings& settings, const std::string& path);

// How many selections the Select dialog's list keeps.
constexpr size_t kRecentSelectionCount = 8;
// Puts a selection at the top of that list, once (empty texts are not kept).
void RememberSelection(Settings& settings, const std::string& selection);

// Longest directory and path texts taken from the file. A cut path would
// name another file, so the limit is the system's path length, not a
// buffer size.
constexpr size_t kSettingsTextLimit = 4095;

// $XDG_CONFIG_HOME/zelto/zelto.ini, or ~/.config/zelto/zelto.ini when that
// variable is unset or not an absolute path.
std::string DefaultSettingsPath();

// Fills `settings` from the file (a missing file gives every default).
// Directories that cannot be entered take the current directory of the
// moment of the call, the template directory `templatesDirectory` when
// given (the bundled templates' folder); checking them leaves the process in the last one that
// could be entered. Template and header paths naming no readable file are
// emptied. Numbers are clamped into their ranges. Recent files naming no
// readable file are left out; a window size below kSmallestWindow is taken
// as unknown. An unknown colour scheme is the element scheme, a selection
// that does not parse is left out.
void LoadSettings(Settings& settings, const std::string& file,
                  const std::string& templatesDirectory = {});

// Writes every key, keeping whatever else the file holds. False when the file
// could not be written (the old one is then untouched).
bool SaveSettings(const Settings& settings, const std::string& file);

constexpr int kSmallestWindow = 100;

// lo when v < lo, else hi when v > hi, else v (hi may lie below lo).
int64_t ClampSetting(int64_t value, int64_t lo, int64_t hi);

// The upper bound of BondBallStickWaal: round(atomPercent / 80 x 140), ties
// to even.
int64_t BondBallStickWaalLimit(int64_t atomPercent);

}  // namespace zelto
