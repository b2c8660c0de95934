// The user's settings, kept between runs in "zelto.ini": the remembered
// directories, the molecule format last chosen, the template and header
// paths, and the scene options. Read once when the main window is set up,
// written once when it closes.
#pragma once

#include <cstdint>
#include <string>

#include "scene/options.h"

namespace zelto {

struct Settings {
  // Remembered directories of the file dialogs.
  std::string ImportDir;          // molecules
  std::string ImportDirMaterial;  // material/view data (.3DS)
  std::string ImportDirMeshes;    // sphere and cylinder templates
  std::string ExportDir;          // ASC exports
  std::string ExportDir3DS;       // 3DS exports
  uint8_t ImportFormat = 1;       // Open dialog filter index, 1 to 6
  std::string CylinderPath, SpherePath, HeaderPath;
  SceneOptions Scene;  // the radius percentages, shadows and bond material
};

// Longest directory and path texts taken from the file. A cut path would
// name another file, so the limit is the system's path length, not a
// buffer size.
constexpr size_t kSettingsTextLimit = 4095;

// $XDG_CONFIG_HOME/zelto/zelto.ini, or ~/.config/zelto/zelto.ini when that
// variable is unset or not an absolute path.
std::string DefaultSettingsPath();

// Fills `settings` from the file (a missing file gives every default).
// Directories that cannot be entered take the current directory of the
// moment of the call; checking them leaves the process in the last one that
// could be entered. Template and header paths naming no readable file are
// emptied. Numbers are clamped into their ranges.
void LoadSettings(Settings& settings, const std::string& file);

// Writes every key, keeping whatever else the file holds. False when the file
// could not be written (the old one is then untouched).
bool SaveSettings(const Settings& settings, const std::string& file);

// lo when v < lo, else hi when v > hi, else v (hi may lie below lo).
int64_t ClampSetting(int64_t value, int64_t lo, int64_t hi);

// The upper bound of BondBallStickWaal: round(atomPercent / 80 x 140), ties
// to even.
int64_t BondBallStickWaalLimit(int64_t atomPercent);

}  // namespace zelto
