// The command line of zelto-convert: what each option sets, how the inputs
// and outputs are named, and the help text. Parsing only reads the
// arguments; it touches no file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene/options.h"

namespace zelto::cli {

enum class OutputKind { ThreeDs, Asc };

// The display mode, by its command number in the window's Display menu.
enum class ModeChoice : int { Sticks = 301, Spacefill = 302, BallStick = 303, Cpk = 304 };

struct ConvertOptions {
  std::vector<std::string> Inputs;
  std::string OutputFile;       // -o; empty with -d
  std::string OutputDirectory;  // -d; empty with -o
  bool AscInDirectory = false;  // --asc: -d writes .asc files

  std::optional<int> FormatFilter;  // --format, as an Open dialog filter index 1 to 6
  ModeChoice Mode = ModeChoice::BallStick;
  // The percentages, the shadow flags, the bond material and the display
  // options, already clamped as the settings file clamps them.
  SceneOptions Scene;
  int VerticalSteps = 0, HorizontalSteps = 0;  // --turn V,H

  std::string SphereTemplate, CylinderTemplate;  // empty: the bundled ones
  std::string MaterialsFile;                     // --materials
  std::string PreviewFile;                       // --preview
  int PreviewWidth = 400, PreviewHeight = 400;   // --size

  bool Quiet = false;
};

// What the command line asked for. Notes are things to tell the user that do
// not stop the run (a value clamped into its range).
struct ParsedCommandLine {
  enum class Action { Convert, Help, Version, Error } What = Action::Error;
  ConvertOptions Options;
  std::string Error;  // one line, for Action::Error
  std::vector<std::string> Notes;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The longest turn accepted, in scroll steps either way (500 full turns).
constexpr int kMaxTurnSteps = 10000;
// Bounds of the preview image's sides in pixels. The window draws no preview
// below 10 pixels.
constexpr int kMinPreviewSide = 10, kMaxPreviewSide = 4096;

// The output kind a file name asks for (.3ds or .asc in any letter case).
std::optional<OutputKind> OutputKindOf(const std::string& path);

// The Open dialog's filter index (1 PDB, 2 Alchemy, 3 MOL2, 4 MDL, 5 XYZ,
// 6 CHARMm) for a --format name or for a file extension such as ".pdb".
// Empty when unknown; ".mol" is unknown here, since three formats share it.
std::optional<int> FilterOfFormatName(const std::string& name);
std::optional<int> FilterOfExtension(const std::string& extension);
// The filter index of a loader format code (DetectFormat's answer).
std::optional<int> FilterOfFormatCode(int code);
// "PDB", "Alchemy", ... for messages.
std::string FormatTitle(int filter);

// ASCII letters in lower case.
std::string LowerCase(std::string text);

std::string HelpText();
std::string UsageLine();

}  // namespace zelto::cli
