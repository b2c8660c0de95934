// The batch conversion: each input runs through the steps of a fresh
// session (app/session.h), the ones the window's commands take, so the
// converter and the window always write the same scenes.
//
// For every input: the templates are loaded, the material data too when
// asked for, the molecule is opened with the format's reader, shown in the
// display mode, turned with scroll steps and written in the output's row.
// What each step returns (status, stage, I/O error, counts, the messages,
// a write's figures and notes) becomes the error, warning and note lines. A
// printed solid needs no templates, so none is loaded for one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "scene/trivex_calls.h"

namespace zelto::cli {

// One line for the user about one file.
struct Diagnostic {
  std::string File;  // the file concerned, as the user named it
  std::string Text;
  bool Error = true;      // false for a warning or a note
  bool Note = false;      // what the conversion did or changed, not a doubt
  std::string Part = {};  // the part of the file, said after its name: " (model 2)"
  // "wrote out.gltf and out.bin (3 atoms, 2 bonds)": said on a terminal,
  // as progress is.
  bool Wrote = false;
};

struct ConvertJob {
  std::string Input;                     // as given on the command line, for messages
  std::string InputPath;                 // absolute
  std::string Output;                    // for messages
  std::string OutputPath;                // absolute
  const OutputFormat* Format = nullptr;  // the output's row
  // The input has no name of its own (standard input kept in a temporary):
  // only its content tells its format.
  bool Unnamed = false;
  // Files no file of this job may write over, absolute: every input of the
  // run and the other jobs' outputs, with the name their messages use. The
  // plan checks the output and its side files; an --all conversion checks
  // each numbered output again before it is written.
  std::vector<std::pair<std::string, std::string>> KeepSafe;  // {path, name}
};

struct ConvertOutcome {
  bool Ok = false;
  // The failure concerns every input (a template or the material file), so
  // the rest of the batch need not be tried.
  bool AffectsAll = false;
  std::vector<Diagnostic> Lines;
  uint32_t Atoms = 0, Bonds = 0;  // of the molecule read
};

// Where the resources come from, absolute.
struct ConvertResources {
  std::string SphereTemplate, CylinderTemplate;
  std::string MaterialsFile;  // empty: none
  std::string PreviewFile;    // empty: no preview
};

// Called with "reading", "writing" and "drawing" as a conversion proceeds.
using ProgressFunction = std::function<void(std::string_view stage)>;

// Converts one input on a fresh application. The process's current
// directory is the same afterwards.
ConvertOutcome ConvertOne(const ConvertJob& job, const ConvertOptions& options,
                          const ConvertResources& resources, const TrivexCalls& trivex,
                          const ProgressFunction& progress = {});

// The jobs of a command line: absolute paths, the output of each input, its
// kind. Inputs that cannot be given an output (two inputs writing the same
// file, an output that would replace its input) get a diagnostic instead.
struct JobPlan {
  std::vector<ConvertJob> Jobs;
  std::vector<Diagnostic> Refused;
};
// Every file a job writes (FilesWritten: the output and its side files) is
// checked against every input and every other job's files before anything
// is written: a job that would write over one is refused.
JobPlan PlanJobs(const ConvertOptions& options);

// Why the files `job` writes for an output at `outputPath` (named `output`
// in messages) would replace one of job.KeepSafe; empty when none would.
std::string WouldOverwrite(const ConvertJob& job, const std::string& outputPath,
                           const std::string& output);

// The bundled template `name` ("sphere-162.asc") for a program in
// `executableDirectory`: the installed data directory beside it, else the
// source tree's. Empty when neither has it.
std::string BundledTemplate(const std::string& executableDirectory, const std::string& name);

constexpr const char* kDefaultSphereTemplate = "sphere-162.asc";
constexpr const char* kDefaultCylinderTemplate = "cylinder-16.asc";

// The file's format row: --format, else the extension, else (for an
// extension several formats share) the file's content. Null with the reason
// in `why` when it cannot be told.
// An unnamed input (standard input) is told by its content alone.
const InputFormat* InputFormatOf(const std::string& path, const ConvertOptions& options,
                                 std::string& why, bool unnamed = false);

}  // namespace zelto::cli
