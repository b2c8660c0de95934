// The command line of zelto-convert: the option rows (names, value, help
// and what each sets), how the inputs and outputs are named, and the help
// text, which is built from the option rows and the format rows. Parsing
// only reads the arguments; it touches no file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/output_formats.h"
#include "base/text.h"
#include "model/formats.h"
#include "model/secondary_structure.h"
#include "scene/colour_schemes.h"
#include "scene/options.h"
#include "scene/style.h"

namespace zelto::cli {

// The name of standard input among the inputs and of standard output as -o.
inline constexpr const char* kStandardStream = "-";

struct ConvertOptions {
  std::vector<std::string> Inputs;  // kStandardStream: standard input
  std::string OutputFile;           // -o; empty with -d; kStandardStream: standard output
  std::string OutputDirectory;      // -d; empty with -o
  // --to (or --asc): the format -d writes; with -o, the format of a file
  // whose extension names none. Null: the first output row (3ds).
  const OutputFormat* Output = nullptr;

  const InputFormat* Format = nullptr;  // --format; null: the extension decides
  uint8_t Mode = DisplayBallStick;      // --mode, as the Display menu applies it
  // The percentages, the shadow flags, the bond material and the display
  // options, already clamped as the settings file clamps them.
  SceneOptions Scene;
  int VerticalSteps = 0, HorizontalSteps = 0;  // --turn V,H
  ColourChoice Colour;                         // --colour, --colour-range
  std::string Selection;   // --select; empty: every atom (already parsed once without a fault)
  bool HideWater = false;  // --hide-water

  std::string SphereTemplate, CylinderTemplate;  // empty: the bundled ones
  std::string MaterialsFile;                     // --materials
  std::string PreviewFile;                       // --preview
  int PreviewWidth = 400, PreviewHeight = 400;   // --size

  int Model = 1;            // --model: of a multi-model PDB or mmCIF file
  int Record = 1;           // --record: of an SD or MOL2 file
  bool PartChosen = false;  // --model or --record was given
  bool ModelGiven = false, RecordGiven = false;
  // --all: every model or record to its own output, numbered (NumberedOutput).
  bool All = false;
  std::string Assembly;  // --assembly: the biological assembly of an mmCIF file
  // --secondary-structure: the file's records, computed, or the file's when it has any.
  StructureSource SecondaryStructure = StructureSource::Auto;
  // --info: each input is described as JSON on standard output, not converted.
  bool Info = false;

  // -j: how many inputs are converted at a time; 0 means one per core of
  // the machine (those this process may run on).
  int Jobs = 0;
  // --skip-existing: an output newer than its input is kept, not written again.
  bool SkipExisting = false;
  // --strict: an input whose reading warns (a file cut short, say) fails
  // instead of being written.
  bool Strict = false;

  // -q: no progress, notes or "wrote" lines (kQuietNotes); -qq: no
  // warnings either (kQuietErrors).
  int Quiet = 0;
  // --keep-extension: -d names each output after the whole input name
  // ("1hpv.pdb.glb"), so one molecule in several formats gives distinct files.
  bool KeepExtension = false;
};

// What -q and -qq keep quiet: notes and progress, then warnings too.
constexpr int kQuietNotes = 1, kQuietErrors = 2;

// What the command line asked for. Notes are things to tell the user that do
// not stop the run (a value clamped into its range).
struct ParsedCommandLine {
  enum class Action { Convert, Info, Help, Version, Error } What = Action::Error;
  ConvertOptions Options;
  std::string Error;  // one line, for Action::Error
  std::vector<std::string> Notes;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The longest turn accepted, in scroll steps either way (500 full turns).
constexpr int kMaxTurnSteps = 10000;
// The most inputs -j converts at a time.
constexpr int kMaxJobs = 1024;
// The fewest triangles --max-triangles takes: a closed surface has at least four.
constexpr int64_t kMinPrintTriangles = 4;
// Bounds of the preview image's sides in pixels. The window draws no preview
// below 10 pixels.
constexpr int kMinPreviewSide = 10, kMaxPreviewSide = 4096;

// The output format of a job: -o's extension, else --to, else the first row.
// Null for -o with an extension no row has and no --to.
const OutputFormat* OutputFormatOfJob(const ConvertOptions& options, const std::string& output);

// With --all, the output of part `part` (from 1) among `parts`: the number,
// of at least three digits and as many as the largest needs, joined to the
// name before its extension ("out.glb", 2 of 12 gives "out-002.glb").
std::string NumberedOutput(const std::string& output, int part, int parts);

// "a, b or c".
std::string JoinWithOr(const std::vector<std::string>& words);

std::string HelpText();
// The options as the README's table shows them: one row per option (the two
// halves of a switch in one), the names and the help text of --help.
std::string OptionTableMarkdown();
std::string UsageLine();

}  // namespace zelto::cli
