// Reading and writing the settings in their fixed order.
#include "app/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/file_dialogs.h"
#include "app/files.h"
#include "app/ini.h"
#include "base/text.h"
#include "model/formats.h"
#include "model/selection.h"
#include "print/print_options.h"
#include "scene/palettes.h"
#include "view/view.h"

namespace zelto {
namespace {

constexpr const char* kDirectory = "Directory";
constexpr const char* kVariable = "Variable";
constexpr const char* kFormat = "Format";
constexpr const char* kDefault = "Default";
constexpr const char* kWindow = "Window";
constexpr const char* kRecent = "Recent Files";
constexpr const char* kPrint = "Print";
constexpr const char* kColour = "Colour";
constexpr const char* kSelection = "Selection";

// Loading keeps the file's order, newest first, and each path once.
void RememberRecentFileLast(Settings& settings, const RecentFile& file) {
  auto& files = settings.RecentFiles;
  const auto same = [&](const RecentFile& f) { return f.Path == file.Path; };
  if (std::none_of(files.begin(), files.end(), same)) files.push_back(file);
}

// Keys count from 1: index 0 with "File" gives "File1".
std::string RecentKey(const char* name, size_t index) {
  return name + std::to_string(index + 1);
}

void LoadWindow(const IniDocument& ini, Settings& settings) {
  WindowPlacement& w = settings.Window;
  constexpr int32_t kAbsent = INT32_MIN;
  const int32_t left = GetProfileInt(ini, kWindow, "Left", kAbsent);
  const int32_t top = GetProfileInt(ini, kWindow, "Top", kAbsent);
  const int32_t width = GetProfileInt(ini, kWindow, "Width", kAbsent);
  const int32_t height = GetProfileInt(ini, kWindow, "Height", kAbsent);
  w = WindowPlacement{};
  if (left != kAbsent && top != kAbsent && width >= kSmallestWindow && height >= kSmallestWindow) {
    w.Known = true;
    w.Left = left;
    w.Top = top;
    // Larger than any screen is a damaged file, not a window.
    w.Width = int(std::min<int32_t>(width, 1 << 15));
    w.Height = int(std::min<int32_t>(height, 1 << 15));
  }
  settings.DepthSortedPreview = ReadBoolSetting(ini, kWindow, "DepthSortedPreview", true);
  settings.DiagnosticBoxes = ReadBoolSetting(ini, kWindow, "DiagnosticBoxes", false);
  settings.ThreeDView = ReadBoolSetting(ini, kWindow, "ThreeDView", true);
}

void SaveWindow(IniDocument& ini, const Settings& settings) {
  const WindowPlacement& w = settings.Window;
  if (w.Known) {
    WriteIntSetting(ini, kWindow, "Left", w.Left);
    WriteIntSetting(ini, kWindow, "Top", w.Top);
    WriteIntSetting(ini, kWindow, "Width", w.Width);
    WriteIntSetting(ini, kWindow, "Height", w.Height);
  }
  WriteBoolSetting(ini, kWindow, "DepthSortedPreview", settings.DepthSortedPreview);
  WriteBoolSetting(ini, kWindow, "DiagnosticBoxes", settings.DiagnosticBoxes);
  WriteBoolSetting(ini, kWindow, "ThreeDView", settings.ThreeDView);
}

// A real setting: `fallback` when absent or not a number, else clamped.
double ReadRealSetting(const IniDocument& ini, const char* key, double fallback, double lo,
                       double hi) {
  const std::string text = GetProfileString(ini, kPrint, key, "", 64);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || !std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

// The shortest text that reads back as the same number ("0.1").
void WriteRealSetting(IniDocument& ini, const char* key, double value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  WriteProfileString(ini, kPrint, key, std::string_view(text, size_t(written.ptr - text)));
}

void LoadPrint(const IniDocument& ini, PrintOptions& print) {
  const PrintOptions defaults;
  const PrintLimits& l = kPrintLimits;
  // No scale, or 0: the default one (a small molecule prints 40 mm long).
  print.MmPerAngstrom.reset();
  if (const double scale = ReadRealSetting(ini, "Scale", 0, 0, l.MaxScale); scale > 0)
    print.MmPerAngstrom = std::max(scale, l.MinScale);
  print.LongestSideMm.reset();
  if (const double side = ReadRealSetting(ini, "LongestSide", 0, 0, l.MaxSideMm); side > 0)
    print.LongestSideMm = std::max(side, l.MinSideMm);
  print.MinThicknessMm =
      ReadRealSetting(ini, "MinThickness", defaults.MinThicknessMm, 0, l.MaxThicknessMm);
  print.KeepUnbonded = ReadBoolSetting(ini, kPrint, "KeepUnbonded", defaults.KeepUnbonded);
  print.DetailMm = ReadRealSetting(ini, "Detail", defaults.DetailMm, l.MinDetailMm, l.MaxDetailMm);
  print.MaxTriangles = uint64_t(ReadRealSetting(ini, "MaxTriangles", double(defaults.MaxTriangles),
                                                double(l.MinTriangles), double(l.MaxTriangles)));
}

void SavePrint(IniDocument& ini, const PrintOptions& print) {
  WriteRealSetting(ini, "Scale", print.MmPerAngstrom.value_or(0));
  WriteRealSetting(ini, "LongestSide", print.LongestSideMm.value_or(0));
  WriteRealSetting(ini, "MinThickness", print.MinThicknessMm);
  WriteBoolSetting(ini, kPrint, "KeepUnbonded", print.KeepUnbonded);
  WriteRealSetting(ini, "Detail", print.DetailMm);
  WriteIntSetting(ini, kPrint, "MaxTriangles", int64_t(print.MaxTriangles));
}

void LoadRecentFiles(const IniDocument& ini, Settings& settings) {
  settings.RecentFiles.clear();
  for (size_t i = 0; i < kRecentFileCount; ++i) {
    RecentFile file;
    file.Path = GetProfileString(ini, kRecent, RecentKey("File", i), "", kSettingsTextLimit);
    file.Format = GetProfileInt(ini, kRecent, RecentKey("Format", i), 0);
    // An unusable entry is skipped without ending the loop: if File1 is gone, File2 becomes the
    // first of the list, and the next save numbers it 1.
    if (!file.Path.empty() && FileExists(file.Path)) RememberRecentFileLast(settings, file);
  }
}

void SaveRecentFiles(IniDocument& ini, const Settings& settings) {
  for (size_t i = 0; i < kRecentFileCount; ++i) {
    const std::string file = RecentKey("File", i), format = RecentKey("Format", i);
    // Slots past the end of the list are blanked just where an old name exists, so a short list
    // adds no empty keys.
    if (i < settings.RecentFiles.size()) {
      WriteProfileString(ini, kRecent, file, settings.RecentFiles[i].Path);
      WriteIntSetting(ini, kRecent, format, settings.RecentFiles[i].Format);
    } else if (!GetProfileString(ini, kRecent, file, "", kSettingsTextLimit).empty()) {
      // A shorter list leaves no old name behind.
      WriteProfileString(ini, kRecent, file, "");
      WriteIntSetting(ini, kRecent, format, 0);
    }
  }
}

std::string ColourText(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.R, colour.G, colour.B);
  return text;
}

void LoadColours(const IniDocument& ini, Settings& settings) {
  const ColourSchemeRow* row = ColourSchemeNamed(GetProfileString(ini, kColour, "Scheme", "", 64));
  settings.Colour = ColourChoice{};
  if (row) settings.Colour.Scheme = row->Scheme;
  if (const auto uniform = ColourOfText(GetProfileString(ini, kColour, "Uniform", "", 64)))
    settings.Colour.Uniform = *uniform;
}

void SaveColours(IniDocument& ini, const Settings& settings) {
  WriteProfileString(ini, kColour, "Scheme", RowOfScheme(settings.Colour.Scheme).Name);
  WriteProfileString(ini, kColour, "Uniform", ColourText(settings.Colour.Uniform));
}

// A selection that does not parse (a damaged file) would make every
// molecule fail; it is left out.
std::string ParsedOrEmpty(std::string text) {
  return ParseSelection(text).Ok() ? text : std::string();
}

void LoadSelections(const IniDocument& ini, Settings& settings) {
  settings.Selection =
      ParsedOrEmpty(GetProfileString(ini, kSelection, "Text", "", kSettingsTextLimit));
  settings.HideWater = ReadBoolSetting(ini, kSelection, "HideWater", false);
  settings.RecentSelections.clear();
  for (size_t i = 0; i < kRecentSelectionCount; ++i) {
    const std::string text = ParsedOrEmpty(
        GetProfileString(ini, kSelection, RecentKey("Recent", i), "", kSettingsTextLimit));
    auto& recent = settings.RecentSelections;
    if (!text.empty() && std::find(recent.begin(), recent.end(), text) == recent.end())
      recent.push_back(text);
  }
}

void SaveSelections(IniDocument& ini, const Settings& settings) {
  WriteProfileString(ini, kSelection, "Text", settings.Selection);
  WriteBoolSetting(ini, kSelection, "HideWater", settings.HideWater);
  for (size_t i = 0; i < kRecentSelectionCount; ++i) {
    const std::string key = RecentKey("Recent", i);
    if (i < settings.RecentSelections.size())
      WriteProfileString(ini, kSelection, key, settings.RecentSelections[i]);
    else if (!GetProfileString(ini, kSelection, key, "", kSettingsTextLimit).empty())
      WriteProfileString(ini, kSelection, key, "");
  }
}

struct DirectoryKey {
  const char* Key;
  std::string Settings::*Field;
};

// Read and written in this order; the order decides which directory the
// process is left in after reading.
constexpr std::array<DirectoryKey, 8> kDirectoryKeys = {{
    {"ImportDir", &Settings::ImportDir},
    {"ImportDirMaterial", &Settings::ImportDirMaterial},
    {"ImportDirMeshes", &Settings::ImportDirMeshes},
    {"ExportDir", &Settings::ExportDir},
    {"ExportDir3DS", &Settings::ExportDir3DS},
    {"ExportDirGltf", &Settings::ExportDirGltf},
    {"ExportDirObj", &Settings::ExportDirObj},
    {"ExportDirPrint", &Settings::ExportDirPrint},
}};

struct PathKey {
  const char* Key;
  std::string Settings::*Field;
};

constexpr std::array<PathKey, 3> kPathKeys = {{
    {"Cylinder ASCFile", &Settings::CylinderPath},
    {"Sphere ASCFile", &Settings::SpherePath},
    {"Header 3DSFile", &Settings::HeaderPath},
}};

// The result is narrowed to eight bits after clamping, so both bounds must lie within 0 to 255.
// The fallback is clamped too. An AtomBallStick of 250, with bounds 30 and 100, is read as 100.
uint8_t ReadClamped(const IniDocument& ini, const char* section, const char* key, int fallback,
                    int64_t lo, int64_t hi) {
  return uint8_t(ClampSetting(GetProfileInt(ini, section, key, fallback), lo, hi));
}

constexpr const char* kImportFormatCode = "ImportFormatCode";

// The Open dialog's last type: its format code; in a file of an older
// version, which kept the type's position in the dialog instead
// ("ImportFormat", from 1), the code of that position's row. A code no row
// of the dialog has gives the first type.
int LoadImportFormatCode(const IniDocument& ini) {
  constexpr int32_t kAbsent = INT32_MIN;
  const int32_t code = GetProfileInt(ini, kFormat, kImportFormatCode, kAbsent);
  if (code == kAllFilesCode) return kAllFilesCode;
  if (code != kAbsent) {
    const InputFormat* format = FindInputFormat(code);
    if (format && FilterOfInputFormat(*format) > 0) return code;
  } else {
    const int filter = ReadClamped(ini, kFormat, "ImportFormat", 1, 1, AllFilesFilter());
    if (filter == AllFilesFilter()) return kAllFilesCode;
    return FormatCodeOfFilter(filter);
  }
  return OpenDialogFormats().front()->Code;
}

}  // namespace

void ForgetRecentFile(Settings& settings, const std::string& path) {
  auto& files = settings.RecentFiles;
  // Paths are compared exactly, letter case included; an unknown path changes nothing.
  std::erase_if(files, [&](const RecentFile& f) { return f.Path == path; });
}

void RememberRecentFile(Settings& settings, const RecentFile& file) {
  if (file.Path.empty()) return;
  // Any old entry goes first, so a reopened file moves to the front with its new format and isn't
  // listed twice.
  ForgetRecentFile(settings, file.Path);
  auto& files = settings.RecentFiles;
  files.insert(files.begin(), file);
  // Newest entries stand in front, so cutting the tail drops the oldest.
  if (files.size() > kRecentFileCount) files.resize(kRecentFileCount);
}

void RememberSelection(Settings& settings, const std::string& selection) {
  if (Trim(selection).empty()) return;
  auto& recent = settings.RecentSelections;
  std::erase(recent, selection);
  recent.insert(recent.begin(), selection);
  if (recent.size() > kRecentSelectionCount) recent.resize(kRecentSelectionCount);
}

std::string DefaultSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative value is passed over, as the XDG base directory rules ask; HOME gets the same test.
  if (config && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.config";
  } else {
    // This fallback depends on the current directory, which LoadSettings and the file dialogs can
    // move, so the result may differ between calls.
    base = CurrentDirectory();
  }
  return base + "/zelto/zelto.ini";
}

int64_t ClampSetting(int64_t value, int64_t lo, int64_t hi) {
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

int64_t BondBallStickWaalLimit(int64_t atomPercent) {
  // Converting to double before dividing keeps the fraction: 60 gives 0.75 * 140 = 105, where
  // integer division would give 0.
  return RoundEven(double(atomPercent) / 80.0 * 140.0);
}

void LoadSettings(Settings& settings, const std::string& file,
                  const std::string& templatesDirectory) {
  const IniDocument ini = LoadIni(file);
  for (const auto& entry : kDirectoryKeys) (settings.*entry.Field).clear();

  const std::string defaultDirectory = CurrentDirectory();
  for (const auto& entry : kDirectoryKeys) {
    std::string directory = GetProfileString(ini, kDirectory, entry.Key, "", kSettingsTextLimit);
    if (directory.empty() || !ChangeDirectory(directory)) {
      const bool meshes = entry.Field == &Settings::ImportDirMeshes;
      directory = meshes && !templatesDirectory.empty() && ChangeDirectory(templatesDirectory)
                      ? templatesDirectory
                      : defaultDirectory;
    }
    settings.*entry.Field = directory;
  }

  SceneOptions& scene = settings.Scene;
  scene.AtomBallStick = ReadClamped(ini, kVariable, "AtomBallStick", 80, 30, 100);
  scene.BondBallStick = ReadClamped(ini, kVariable, "BondBallStick", 33, 10, 80);
  scene.AtomBallStickWaal = ReadClamped(ini, kVariable, "AtomBallStickWaal", 30, 10, 60);
  scene.BondBallStickWaal = ReadClamped(ini, kVariable, "BondBallStickWaal", 40, 20,
                                        BondBallStickWaalLimit(scene.AtomBallStickWaal));

  settings.ImportFormatCode = LoadImportFormatCode(ini);

  for (const auto& entry : kPathKeys)
    settings.*entry.Field = GetProfileString(ini, kDefault, entry.Key, "", kSettingsTextLimit);
  for (const auto& entry : kPathKeys)
    if (!FileExists(settings.*entry.Field)) (settings.*entry.Field).clear();

  scene.AtomCastShadow = ReadBoolSetting(ini, kVariable, "AtomCastShadow", true);
  scene.AtomRecvShadow = ReadBoolSetting(ini, kVariable, "AtomRecvShadow", false);
  scene.RenderBondMat = ReadClamped(ini, kVariable, "RenderBondMat", 0, 0, 2);
  scene.MaterialDefinitions = ReadBoolSetting(ini, kVariable, "MaterialDefinitions", true);
  scene.BondColoursByAtoms = ReadBoolSetting(ini, kVariable, "BondColoursByAtoms", false);
  scene.Instancing = ReadBoolSetting(ini, kVariable, "Instancing", false);

  LoadPrint(ini, scene.Print);
  LoadWindow(ini, settings);
  LoadRecentFiles(ini, settings);
  LoadColours(ini, settings);
  LoadSelections(ini, settings);
}

bool SaveSettings(const Settings& settings, const std::string& file) {
  IniDocument ini = LoadIni(file);
  for (const auto& entry : kDirectoryKeys)
    WriteProfileString(ini, kDirectory, entry.Key, settings.*entry.Field);
  WriteIntSetting(ini, kFormat, kImportFormatCode, settings.ImportFormatCode);

  const SceneOptions& scene = settings.Scene;
  WriteIntSetting(ini, kVariable, "BondBallStick", scene.BondBallStick);
  WriteIntSetting(ini, kVariable, "AtomBallStick", scene.AtomBallStick);
  WriteIntSetting(ini, kVariable, "BondBallStickWaal", scene.BondBallStickWaal);
  WriteIntSetting(ini, kVariable, "AtomBallStickWaal", scene.AtomBallStickWaal);

  for (const auto& entry : kPathKeys)
    WriteProfileString(ini, kDefault, entry.Key, settings.*entry.Field);

  WriteBoolSetting(ini, kVariable, "AtomCastShadow", scene.AtomCastShadow);
  WriteBoolSetting(ini, kVariable, "AtomRecvShadow", scene.AtomRecvShadow);
  WriteIntSetting(ini, kVariable, "RenderBondMat", scene.RenderBondMat);
  WriteBoolSetting(ini, kVariable, "MaterialDefinitions", scene.MaterialDefinitions);
  WriteBoolSetting(ini, kVariable, "BondColoursByAtoms", scene.BondColoursByAtoms);
  WriteBoolSetting(ini, kVariable, "Instancing", scene.Instancing);

  SavePrint(ini, scene.Print);
  SaveWindow(ini, settings);
  SaveRecentFiles(ini, settings);
  SaveColours(ini, settings);
  SaveSelections(ini, settings);
  return SaveIni(ini, file);
}

}  // namespace zelto
