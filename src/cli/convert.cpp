// One conversion through the application's commands, and the batch's plan.
#include "cli/convert.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/application.h"
#include "app/files.h"
#include "app/session.h"
#include "app/texts.h"
#include "base/quoting.h"
#include "base/text.h"
#include "cli/png.h"
#include "cli/raster_canvas.h"
#include "view/loading.h"

namespace zelto::cli {
namespace {

namespace fs = std::filesystem;

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// Why a path cannot be read as an input file, or empty when it can.
std::string UnreadableReason(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // A name the system refuses (too long, say) is told as such.
  if (error && error != std::errc::no_such_file_or_directory) return error.message();
  if (error || !fs::exists(status)) return "no such file";
  if (fs::is_directory(status)) return "is a directory, not a file";
  if (!fs::is_regular_file(status)) return "is not a regular file";
  if (!FileExists(path)) return std::string("cannot be read: ") + std::strerror(EACCES);
  return {};
}

// A compressed file is named by what it holds: 1ubq.pdb.gz is a PDB file
// "1ubq".
fs::path WithoutGz(const std::string& path) {
  fs::path named(path);
  if (LowerCase(named.extension().string()) == ".gz") named = named.stem();
  return named;
}

std::string InputExtension(const std::string& path) {
  return LowerCase(WithoutGz(path).extension().string());
}

std::string InputStem(const std::string& path) {
  return WithoutGz(path).stem().string();
}

// An errno in words ("Permission denied"); a number no error has, as a number.
std::string IoErrorText(int64_t error) {
  if (error > 0 && error < 4096) return std::strerror(int(error));
  return "error " + std::to_string(error);
}

// A message repeated line after line (one per refused atom, say) is told once.
std::vector<std::string> Condense(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < texts.size();) {
    size_t j = i + 1;
    while (j < texts.size() && texts[j] == texts[i]) ++j;
    std::string line = texts[i];
    if (j - i > 1) line += " (" + std::to_string(j - i) + " times)";
    lines.push_back(std::move(line));
    i = j;
  }
  return lines;
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// "wrote out.gltf and out.bin (3 atoms, 2 bonds)": the files as the user
// named the output, and what the scene shows (a print: its size and
// triangles).
std::string WroteText(const std::string& output, const OutputFormat& format,
                      const ConvertOptions& options, const std::string& figures, uint32_t atoms,
                      uint32_t bonds) {
  const std::vector<std::string> files = output == "standard output"
                                             ? std::vector<std::string>{output}
                                             : FilesWritten(format, output, options.Scene.OneFile);
  std::string text = "wrote " + BareName(files.front());
  for (size_t i = 1; i < files.size(); ++i)
    text += (i + 1 == files.size() ? " and " : ", ") + BareName(files[i]);
  if (!figures.empty()) return text + " (" + figures + ")";
  return text + " (" + std::to_string(atoms) + (atoms == 1 ? " atom, " : " atoms, ") +
         std::to_string(bonds) + (bonds == 1 ? " bond)" : " bonds)");
}

// One conversion: the steps of a fresh session (the window's own), in the
// order the command line asks for them.
class Conversion {
 public:
  Conversion(const ConvertJob& job, const ConvertOptions& options,
             const ConvertResources& resources, const TrivexCalls& trivex,
             const ProgressFunction& progress)
      : job_(job), options_(options), resources_(resources), trivex_(trivex), progress_(progress) {
    session_.model.Choice = PartChoice{options.Model, options.Record, options.Assembly,
                                       options.PartChosen || options.All};
  }

  ConvertOutcome Run();

 private:
  void Stage(std::string_view stage) {
    if (progress_) progress_(stage);
  }
  void Error(const std::string& file, std::string text) {
    outcome_.Lines.push_back({file, OneLine(std::move(text)), true, false, PartOf(file)});
  }
  void Warn(const std::string& file, const std::vector<std::string>& texts) {
    for (const std::string& text : Condense(texts))
      outcome_.Lines.push_back({file, OneLine(text), false, false, PartOf(file)});
  }
  void Note(const std::string& file, const std::string& text) {
    outcome_.Lines.push_back({file, OneLine(text), false, true, PartOf(file)});
  }
  // The lines about the input of a file of several parts say which part.
  std::string PartOf(const std::string& file) const { return file == subject_ ? part_ : ""; }
  // How the command line shows the molecule.
  Style Shown() const {
    Style style = session_.StyleOf(DisplayMode(options_.Mode), options_.Scene);
    style.Colour = options_.Colour;
    style.SecondaryStructure = options_.SecondaryStructure;
    style.Selection = options_.Selection;
    style.HideWater = options_.HideWater;
    return style;
  }
  // A step that ran out of memory ends the conversion: what it leaves (a
  // molecule without its bonds, say) is not the file's molecule.
  static void EndIfOutOfMemory(const CollectingMessages& messages) {
    for (const std::string& text : messages.Texts)
      if (text == kNoMemoryText) throw std::bad_alloc();
  }

  ConvertOutcome RunSteps();
  // --strict: the warnings said so far become errors, and the input is not
  // written. False when there were none.
  bool FailOnWarnings();
  // One model or record: read unless `read` already, shown, turned and
  // written.
  bool ConvertPart(const InputFormat& format, bool read);

  bool LoadTemplate(TemplateShape shape);
  bool LoadMaterials();
  bool Open(const InputFormat& format);
  void NoteParts(const InputFormat& format);
  void Turn(ScrollBar bar, int steps);
  bool Write();
  bool Preview();

  const ConvertJob& job_;
  const ConvertOptions& options_;
  const ConvertResources& resources_;
  const TrivexCalls& trivex_;
  const ProgressFunction& progress_;
  Session session_;
  ScrollBars bars_;
  ConvertOutcome outcome_;
  // The part converted now: the file named in its lines, and its output.
  std::string subject_, output_, outputPath_;
  std::string part_;  // " (model 2)" while a part of an --all conversion is converted
  int parts_ = 1;     // the models or records the file holds, once it was read
};

bool Conversion::LoadTemplate(TemplateShape shape) {
  const bool sphere = shape == TemplateShape::Sphere;
  const std::string& path = sphere ? resources_.SphereTemplate : resources_.CylinderTemplate;
  const char* what = sphere ? "the sphere template" : "the cylinder template";
  CollectingMessages messages;
  const TemplateLoadResult loaded = zelto::LoadTemplate(
      sphere ? session_.templates.Sphere : session_.templates.Cylinder, shape, path, messages);
  EndIfOutOfMemory(messages);
  if (loaded.Ok()) return true;

  outcome_.AffectsAll = true;
  if (loaded.Stage != 0) {
    // The reader's own words where it has them, else what its stage reads.
    std::string why =
        loaded.Problem.empty() ? TemplateStageText(loaded.Stage, shape) : loaded.Problem;
    if (loaded.IoResult > 0) why += ": " + IoErrorText(int(loaded.IoResult));
    Error(path, std::string(what) + " cannot be read: " + why + " (stage " +
                    std::to_string(loaded.Stage) + " of the template reader)");
  } else {
    const std::string reason = UnreadableReason(path);
    Error(path, std::string(what) + (reason.empty() ? " cannot be opened" : ": " + reason));
  }
  return false;
}

bool Conversion::LoadMaterials() {
  const MaterialLoad loaded = session_.LoadMaterials(trivex_, resources_.MaterialsFile);
  if (loaded.Ok) {
    if (loaded.Count <= 0)
      outcome_.Lines.push_back({resources_.MaterialsFile,
                                "holds no material or viewport data: nothing is copied", false});
    return true;
  }
  outcome_.AffectsAll = true;
  const std::string reason = UnreadableReason(resources_.MaterialsFile);
  std::string text = "no material or view data could be read from it";
  if (!reason.empty())
    text += ": " + reason;
  else
    text += " (" + std::string(kMaterialFailedText) + ")";
  Error(resources_.MaterialsFile, text);
  return false;
}

bool Conversion::Open(const InputFormat& format) {
  Stage("reading");
  CollectingMessages messages;
  const LoadReport loaded = session_.Open(job_.InputPath, format.Code, messages);
  EndIfOutOfMemory(messages);
  const Model& model = session_.model;
  const int ioError = session_.input.LastIoError;
  parts_ = std::max({1, model.Parts.Models, model.Parts.Records});
  if (!loaded.Ok()) {
    if (const std::string why = CompressedFailureText(session_.input); !why.empty()) {
      Error(subject_, why);
      return false;
    }
  }
  if (!loaded.Ok()) {
    std::string text = "cannot be read as " + std::string(format.Title);
    for (const std::string& line : Condense(messages.Texts)) text += ": " + line;
    if (ioError > 0) text += ": " + IoErrorText(ioError);
    if (messages.Texts.empty() && ioError <= 0)
      text += ": it holds nothing that reader takes (give --format if it is another format)";
    Error(subject_, text);
    return false;
  }
  Warn(subject_, messages.Texts);
  Warn(subject_, loaded.Warnings);
  if (loaded.Atoms == 0) {
    Error(subject_, "no atoms were read from it as " + std::string(format.Title));
    return false;
  }
  outcome_.Atoms = uint32_t(loaded.Atoms);
  outcome_.Bonds = loaded.Bonds;
  NoteParts(format);
  return true;
}

// Says which part of a file of several is converted, and the choices of
// parts that do not apply to the file's format (an SD file has records, not
// models).
void Conversion::NoteParts(const InputFormat& format) {
  const std::string files = std::string(format.Title) + " files";
  const auto partsText = [](PartKind kind) {
    return kind == PartKind::Models    ? std::string("models (--model N)")
           : kind == PartKind::Records ? std::string("records (--record N)")
                                       : std::string("one molecule");
  };
  if (options_.ModelGiven && format.Parts != PartKind::Models)
    Note(subject_,
         "--model does not apply to " + files + ", which hold " + partsText(format.Parts));
  if (options_.RecordGiven && format.Parts != PartKind::Records)
    Note(subject_,
         "--record does not apply to " + files + ", which hold " + partsText(format.Parts));
  if (!options_.Assembly.empty() && !format.Assemblies)
    Note(subject_, "--assembly does not apply to " + files +
                       ": the atoms are converted as the file lists them (an mmCIF file builds "
                       "assemblies)");
  if (options_.All || format.Parts == PartKind::None) return;
  const bool models = format.Parts == PartKind::Models;
  const int count = models ? session_.model.Parts.Models : session_.model.Parts.Records;
  if (count < 2 || (models ? options_.ModelGiven : options_.RecordGiven)) return;
  const std::string noun = models ? "model" : "record";
  const int chosen = models ? options_.Model : options_.Record;
  Note(subject_, "the file holds " + std::to_string(count) + " " + noun + "s: " + noun + " " +
                     std::to_string(chosen) + " is converted, " +
                     (count == 2 ? std::string("the other one is")
                                 : "the other " + std::to_string(count - 1) + " are") +
                     " left out (--" + noun + " N for another, --all for each)");
}

void Conversion::Turn(ScrollBar bar, int steps) {
  const ScrollCode code = steps > 0 ? ScrollCode::LineDown : ScrollCode::LineUp;
  for (int step = 0; step < std::abs(steps); ++step) session_.Turn(bars_, bar, code);
}

bool Conversion::Write() {
  Stage("writing");
  CollectingMessages messages;
  const SceneSave save =
      session_.Write(*job_.Format, outputPath_, Shown(), options_.Scene, trivex_, messages);
  EndIfOutOfMemory(messages);
  const ExportResult& result = save.Result;
  Warn(subject_, messages.Texts);
  // A file written in place rather than replaced is said.
  if (result.Ok() && !result.Note.empty()) Warn(subject_, {result.Note});
  if (const std::string failure = WriteFailureText(outputPath_, result); !failure.empty()) {
    Error(subject_, failure);
    return false;
  }
  // A device or a pipe (/dev/null, /dev/stdout) was written as it is: what
  // counts is that the output is there, not that it is a regular file.
  std::error_code error;
  if (!result.Ok() || !fs::exists(outputPath_, error)) {
    Error(subject_, QuotedName(output_) + " was not written");
    return false;
  }
  for (const std::string& note : save.Notes) Note(subject_, note);
  for (const std::string& note : result.Changes) Note(subject_, note);
  if (!result.Figures.empty()) Note(output_, "printed size " + result.Figures);
  // What the scene shows; a printed solid says its size and triangles in
  // its figures instead.
  const Model& model = session_.model;
  const bool templates = job_.Format->Supports.Templates;
  const uint32_t atoms = templates ? save.Shown.Atoms : uint32_t(model.AtomCount);
  const uint32_t bonds = templates ? save.Shown.Bonds : model.BondCount;
  Diagnostic wrote{output_,
                   WroteText(output_, *job_.Format, options_, result.Figures, atoms, bonds), false};
  wrote.Wrote = true;
  outcome_.Lines.push_back(std::move(wrote));
  return true;
}

bool Conversion::FailOnWarnings() {
  bool warned = false;
  // Warnings only: a note or a file written (an earlier part's) is no doubt.
  for (Diagnostic& line : outcome_.Lines) {
    if (line.Error || line.Note || line.Wrote) continue;
    warned = true;
    line.Error = true;
  }
  if (warned)
    Error(subject_, QuotedName(output_) + " was not written: --strict makes its warnings failures");
  return warned;
}

bool Conversion::Preview() {
  Stage("drawing");
  const int width = options_.PreviewWidth, height = options_.PreviewHeight;
  session_.Resize(bars_, width, height);
  RasterCanvas canvas(width, height);
  // Depth sorted, as the window draws it unless told otherwise.
  session_.Paint(Shown(), canvas, PreviewStyle::DepthSorted);
  const ExportResult written =
      WritePng(resources_.PreviewFile, uint32_t(width), uint32_t(height), canvas.Rgb24());
  if (written.Ok()) return true;
  Error(subject_, written.Message);
  return false;
}

ConvertOutcome Conversion::Run() {
  try {
    return RunSteps();
  } catch (const std::bad_alloc&) {
    Error(job_.Input, std::string(kNoMemoryText));
    outcome_.Ok = false;
    return outcome_;
  }
}

bool Conversion::ConvertPart(const InputFormat& format, bool read) {
  if (!read && !Open(format)) return false;
  session_.Restyle(bars_);
  Turn(ScrollBar::Vertical, options_.VerticalSteps);
  Turn(ScrollBar::Horizontal, options_.HorizontalSteps);
  if (options_.Strict && FailOnWarnings()) return false;
  if (!Write()) return false;
  return resources_.PreviewFile.empty() || Preview();
}

ConvertOutcome Conversion::RunSteps() {
  std::string why;
  const InputFormat* format = InputFormatOf(job_.InputPath, options_, why, job_.Unnamed);
  if (!format) {
    Error(job_.Input, why);
    return outcome_;
  }
  // A printed solid is computed, not made of the templates.
  if (job_.Format->Supports.Templates &&
      (!LoadTemplate(TemplateShape::Cylinder) || !LoadTemplate(TemplateShape::Sphere)))
    return outcome_;
  if (!resources_.MaterialsFile.empty() && !LoadMaterials()) return outcome_;
  subject_ = job_.Input;
  output_ = job_.Output;
  outputPath_ = job_.OutputPath;
  if (!options_.All) {
    outcome_.Ok = ConvertPart(*format, false);
    return outcome_;
  }
  // Every part in turn, each read afresh: the first read tells how many
  // there are, and so how wide the numbers of the outputs are.
  for (int part = 1; part <= parts_; ++part) {
    session_.model.Choice.Model = session_.model.Choice.Record = part;
    if (part == 1 && !Open(*format)) return outcome_;
    const std::string kind = session_.model.Parts.Models > 0    ? "model"
                             : session_.model.Parts.Records > 0 ? "record"
                                                                : "";
    part_ = kind.empty() ? "" : " (" + kind + " " + std::to_string(part) + ")";
    output_ = NumberedOutput(job_.Output, part, parts_);
    outputPath_ = NumberedOutput(job_.OutputPath, part, parts_);
    if (const std::string why = WouldOverwrite(job_, outputPath_, output_); !why.empty()) {
      Error(subject_, why);
      return outcome_;
    }
    // The first was read already: the lines it gave name the file alone.
    if (!ConvertPart(*format, part == 1)) return outcome_;
  }
  outcome_.Ok = true;
  return outcome_;
}

}  // namespace

const InputFormat* InputFormatOf(const std::string& path, const ConvertOptions& options,
                                 std::string& why, bool unnamed) {
  if (std::string reason = UnreadableReason(path); !reason.empty()) {
    why = reason;
    return nullptr;
  }
  if (options.Format) return options.Format;
  const std::string extension = unnamed ? std::string() : InputExtension(path);
  if (IsSharedExtension(extension)) {
    if (const InputFormat* format = DetectFormat(path, extension)) return format;
    std::vector<std::string> titles;
    for (const InputFormat* format : SniffedFormats(extension)) titles.emplace_back(format->Title);
    why = "cannot tell whether this " + extension + " file is " + JoinWithOr(titles) +
          " (use --format)";
    return nullptr;
  }
  if (const InputFormat* format = InputFormatOfExtension(extension)) return format;
  // An extension no format has, or none: the content may still tell.
  if (const InputFormat* format = DetectFormat(path)) return format;
  std::vector<std::string> titles;
  for (const InputFormat* format : SniffedFormats({})) titles.emplace_back(format->Title);
  const std::string tried = "its content is none of " + JoinWithOr(titles) + " (use --format)";
  if (unnamed) {
    why = "cannot tell its format: " + tried;
    return nullptr;
  }
  why = extension.empty() ? "unknown input format: the name has no extension, and " + tried
                          : "unknown input format " + QuotedName(extension) + ": " + tried;
  return nullptr;
}

ConvertOutcome ConvertOne(const ConvertJob& job, const ConvertOptions& options,
                          const ConvertResources& resources, const TrivexCalls& trivex,
                          const ProgressFunction& progress) {
  // The application's commands tell their own allocation failures; one
  // outside them (making the session, collecting its lines) stops the
  // conversion with the same words.
  try {
    Conversion conversion(job, options, resources, trivex, progress);
    return conversion.Run();
  } catch (const std::bad_alloc&) {
    ConvertOutcome outcome;
    outcome.Lines.push_back({job.Input, std::string(kNoMemoryText), true});
    return outcome;
  }
}

namespace {

// Why writing `file` (named `name` in messages) would lose a file the run
// needs, or empty: it is one of `safe` by its name or, when it exists, as
// another name of the same file (a hard link, a symbolic link, another
// spelling of the path).
std::string OverwriteReason(const std::string& file, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& safe) {
  std::error_code error;
  const bool exists = fs::exists(file, error);
  for (const auto& [path, what] : safe)
    if (file == path || (exists && fs::equivalent(file, path, error)))
      return "writing " + QuotedName(name) + " would replace " + what;
  return {};
}

// The name a message uses for one of the files an output at `output`
// writes, given as `outputName`.
std::string WrittenName(const std::string& file, const std::string& output,
                        const std::string& outputName) {
  if (file == output) return outputName;
  return (fs::path(outputName).parent_path() / fs::path(file).filename()).string();
}

}  // namespace

std::string WouldOverwrite(const ConvertJob& job, const std::string& outputPath,
                           const std::string& output) {
  if (output == kStandardStream) return {};
  for (const std::string& file : FilesWritten(*job.Format, outputPath))
    if (std::string why =
            OverwriteReason(file, WrittenName(file, outputPath, output), job.KeepSafe);
        !why.empty())
      return why;
  return {};
}

JobPlan PlanJobs(const ConvertOptions& options) {
  JobPlan plan;
  std::set<std::string> outputs;
  const bool toDirectory = options.OutputFile.empty();
  // Every input, which no job may write over.
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const std::string& input : options.Inputs)
    if (input != kStandardStream)
      inputs.emplace_back(AbsolutePath(input), "the input " + QuotedName(input));
  std::vector<ConvertJob> planned;
  for (const std::string& input : options.Inputs) {
    ConvertJob job;
    job.Input = input;
    job.InputPath = AbsolutePath(input);
    if (toDirectory) {
      job.Format = OutputFormatOfJob(options, {});
      const std::string name =
          (options.KeepExtension ? WithoutGz(input).filename().string() : InputStem(input)) +
          std::string(job.Format->Extensions.front());
      job.Output = (fs::path(options.OutputDirectory) / name).string();
    } else {
      job.Format = OutputFormatOfJob(options, options.OutputFile);
      job.Output = options.OutputFile;
    }
    job.OutputPath = AbsolutePath(job.Output);

    std::error_code error;
    // Standard input and output are not the files of their names.
    const bool streams = input == kStandardStream || job.Output == kStandardStream;
    if (!streams &&
        (job.OutputPath == job.InputPath || fs::equivalent(job.OutputPath, job.InputPath, error))) {
      plan.Refused.push_back(
          {input, "the output " + QuotedName(job.Output) + " would replace the input"});
      continue;
    }
    if (!outputs.insert(job.OutputPath).second) {
      plan.Refused.push_back({input, "another input already writes " + QuotedName(job.Output) +
                                         " (rename one of them)"});
      continue;
    }
    job.KeepSafe = inputs;
    // With --all only the numbered outputs are written, each checked when
    // its name is known; they cannot be another job's (each has its own
    // stem and a number after it), only an input.
    if (options.All) {
      planned.push_back(std::move(job));
      continue;
    }
    if (const std::string why = WouldOverwrite(job, job.OutputPath, job.Output); !why.empty()) {
      plan.Refused.push_back({input, why});
      continue;
    }
    planned.push_back(std::move(job));
  }
  // No job writes over a file of another (a side file included).
  for (size_t i = 0; i < planned.size() && !options.All; ++i) {
    ConvertJob& job = planned[i];
    for (size_t j = 0; j < planned.size(); ++j) {
      if (j == i || planned[j].Output == kStandardStream) continue;
      for (const std::string& file : FilesWritten(*planned[j].Format, planned[j].OutputPath))
        job.KeepSafe.emplace_back(
            file, "the output of " + QuotedName(planned[j].Input) + ", " +
                      QuotedName(WrittenName(file, planned[j].OutputPath, planned[j].Output)));
    }
  }
  for (size_t i = 0; i < planned.size(); ++i) {
    const std::string why =
        options.All ? std::string()
                    : WouldOverwrite(planned[i], planned[i].OutputPath, planned[i].Output);
    if (why.empty()) {
      plan.Jobs.push_back(planned[i]);
    } else {
      plan.Refused.push_back({planned[i].Input, why});
    }
  }
  return plan;
}

std::string BundledTemplate(const std::string& executableDirectory, const std::string& name) {
  return BundledDataFile(executableDirectory, "templates/" + name);
}

}  // namespace zelto::cli
