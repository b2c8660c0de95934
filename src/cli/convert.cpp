// One conversion through the application's commands, and the batch's plan.
#include "cli/convert.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/application.h"
#include "app/files.h"
#include "app/scripted_platform.h"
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

// Puts the current directory back: the file dialogs leave it where the
// chosen file is, as the window's do.
class DirectoryKeeper {
 public:
  DirectoryKeeper() : saved_(fs::current_path(error_)) {}
  ~DirectoryKeeper() {
    if (!error_) fs::current_path(saved_, error_);
  }
  DirectoryKeeper(const DirectoryKeeper&) = delete;
  DirectoryKeeper& operator=(const DirectoryKeeper&) = delete;

 private:
  std::error_code error_;
  fs::path saved_;
};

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
                      const ConvertOptions& options, const CommandReport& report) {
  const std::vector<std::string> files = output == "standard output"
                                             ? std::vector<std::string>{output}
                                             : FilesWritten(format, output, options.Scene.OneFile);
  std::string text = "wrote " + BareName(files.front());
  for (size_t i = 1; i < files.size(); ++i)
    text += (i + 1 == files.size() ? " and " : ", ") + BareName(files[i]);
  if (!report.Figures.empty()) return text + " (" + report.Figures + ")";
  return text + " (" + std::to_string(report.Atoms) + (report.Atoms == 1 ? " atom, " : " atoms, ") +
         std::to_string(report.Bonds) + (report.Bonds == 1 ? " bond)" : " bonds)");
}

// Drives one fresh application through the commands of one conversion.
class Session {
 public:
  Session(const ConvertJob& job, const ConvertOptions& options, const ConvertResources& resources,
          const TrivexCalls& trivex, const ProgressFunction& progress)
      : job_(job),
        options_(options),
        resources_(resources),
        progress_(progress),
        app_(platform_, trivex, AppPaths{}) {
    // What the option dialogs would have stored.
    app_.settings.Scene = options.Scene;
    app_.AskForPrintOptions = false;
    app_.model.Choice = PartChoice{options.Model, options.Record, options.Assembly,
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
  // Runs a command and whatever it posted, and returns the report it gave.
  const CommandReport* Run(int command);
  // Runs a command and then whatever it posted, as the window's queue would.
  // A command that ran out of memory ends the conversion: what it leaves
  // (a molecule without its bonds, say) is not the file's molecule.
  void Command(int command) {
    const size_t from = platform_.Boxes.size();
    app_.OnCommand(command, kUserMarker);
    RunPosted(platform_, app_);
    for (size_t i = from; i < platform_.Boxes.size(); ++i)
      if (platform_.Boxes[i].Text == kNoMemoryText) throw std::bad_alloc();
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
  bool Export();
  bool Preview();

  const ConvertJob& job_;
  const ConvertOptions& options_;
  const ConvertResources& resources_;
  const ProgressFunction& progress_;
  ScriptedPlatform platform_;
  ZeltoApp app_;
  ConvertOutcome outcome_;
  // The part converted now: the file named in its lines, and its output.
  std::string subject_, output_, outputPath_;
  std::string part_;  // " (model 2)" while a part of an --all conversion is converted
  int parts_ = 1;     // the models or records the file holds, once it was read
};

const CommandReport* Session::Run(int command) {
  const size_t from = platform_.Reports.size();
  Command(command);
  for (size_t i = platform_.Reports.size(); i > from; --i)
    if (platform_.Reports[i - 1].Command == command) return &platform_.Reports[i - 1];
  return nullptr;
}

bool Session::LoadTemplate(TemplateShape shape) {
  const bool sphere = shape == TemplateShape::Sphere;
  const std::string& path = sphere ? resources_.SphereTemplate : resources_.CylinderTemplate;
  const char* what = sphere ? "the sphere template" : "the cylinder template";
  platform_.OpenAnswers.push_back(FileChoice{path, 1});
  const CommandReport* report = Run(sphere ? CmdLoadSphere : CmdLoadCylinder);
  if (report && report->Ok()) return true;

  outcome_.AffectsAll = true;
  if (report && report->Stage != 0) {
    const TemplateShape shape = sphere ? TemplateShape::Sphere : TemplateShape::Cylinder;
    // The reader's own words where it has them, else what its stage reads.
    std::string why =
        report->Message.empty() ? TemplateStageText(report->Stage, shape) : report->Message;
    if (report->IoError > 0) why += ": " + IoErrorText(report->IoError);
    Error(path, std::string(what) + " cannot be read: " + why + " (stage " +
                    std::to_string(report->Stage) + " of the template reader)");
  } else {
    const std::string reason = UnreadableReason(path);
    Error(path, std::string(what) + (reason.empty() ? " cannot be opened" : ": " + reason));
  }
  return false;
}

bool Session::LoadMaterials() {
  platform_.OpenAnswers.push_back(FileChoice{resources_.MaterialsFile, 1});
  const CommandReport* report = Run(CmdLoadMaterialData);
  if (report && report->Ok()) {
    if (report->Materials <= 0)
      outcome_.Lines.push_back({resources_.MaterialsFile,
                                "holds no material or viewport data: nothing is copied", false});
    return true;
  }
  outcome_.AffectsAll = true;
  const std::string reason = UnreadableReason(resources_.MaterialsFile);
  std::string text = "no material or view data could be read from it";
  if (!reason.empty())
    text += ": " + reason;
  else if (report && !report->Message.empty())
    text += " (" + report->Message + ")";
  Error(resources_.MaterialsFile, text);
  return false;
}

bool Session::Open(const InputFormat& format) {
  Stage("reading");
  platform_.OpenAnswers.push_back(FileChoice{job_.InputPath, FilterOfInputFormat(format)});
  const CommandReport* report = Run(CmdOpenMolfile);
  if (report) parts_ = std::max({1, app_.model.Parts.Models, app_.model.Parts.Records});
  if (report && !report->Ok() && app_.input.LastIoError == kCompressedDataDamaged) {
    Error(subject_, "the compressed data is damaged after " +
                        std::to_string(app_.input.DamagedAfter) + " bytes");
    return false;
  }
  if (!report || !report->Ok()) {
    std::string text = "cannot be read as " + std::string(format.Title);
    if (report) {
      for (const std::string& line : Condense(report->Diagnostics)) text += ": " + line;
      if (report->IoError > 0) text += ": " + IoErrorText(report->IoError);
    }
    if (!report || (report->Diagnostics.empty() && report->IoError <= 0))
      text += ": it holds nothing that reader takes (give --format if it is another format)";
    Error(subject_, text);
    return false;
  }
  Warn(subject_, report->Diagnostics);
  Warn(subject_, report->Warnings);
  if (report->Atoms == 0) {
    Error(subject_, "no atoms were read from it as " + std::string(format.Title));
    return false;
  }
  outcome_.Atoms = uint32_t(report->Atoms);
  outcome_.Bonds = report->Bonds;
  NoteParts(format);
  return true;
}

// Says which part of a file of several is converted, and the choices of
// parts that do not apply to the file's format (an SD file has records, not
// models).
void Session::NoteParts(const InputFormat& format) {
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
  const int count = models ? app_.model.Parts.Models : app_.model.Parts.Records;
  if (count < 2 || (models ? options_.ModelGiven : options_.RecordGiven)) return;
  const std::string noun = models ? "model" : "record";
  const int chosen = models ? options_.Model : options_.Record;
  Note(subject_, "the file holds " + std::to_string(count) + " " + noun + "s: " + noun + " " +
                     std::to_string(chosen) + " is converted, " +
                     (count == 2 ? std::string("the other one is")
                                 : "the other " + std::to_string(count - 1) + " are") +
                     " left out (--" + noun + " N for another, --all for each)");
}

void Session::Turn(ScrollBar bar, int steps) {
  const ScrollCode code = steps > 0 ? ScrollCode::LineDown : ScrollCode::LineUp;
  for (int step = 0; step < std::abs(steps); ++step) app_.OnScroll(bar, code, 0);
}

bool Session::Export() {
  Stage("writing");
  const ExportCommand* row = ExportCommandFor(*job_.Format);
  if (!row) {
    Error(subject_, "no export command writes " + std::string(job_.Format->Title) + " files");
    return false;
  }
  const ExportCommand& command = *row;
  // The dialog's type of the job's format decides a name that names none.
  platform_.SaveAnswers.push_back(FileChoice{outputPath_, FilterOfFormat(command, *job_.Format)});
  const CommandReport* report = Run(command.Command);
  if (report) {
    Warn(subject_, report->Diagnostics);
    Warn(subject_, report->Warnings);
    if (!report->Ok() && !report->Message.empty()) {
      Error(subject_, report->Message);
      return false;
    }
  }
  // A device or a pipe (/dev/null, /dev/stdout) was written as it is: what
  // counts is that the output is there, not that it is a regular file.
  std::error_code error;
  if (!report || !report->Ok() || !fs::exists(outputPath_, error)) {
    Error(subject_, QuotedName(output_) + " was not written");
    return false;
  }
  for (const std::string& note : report->Notes) Note(subject_, note);
  if (!report->Figures.empty()) Note(output_, "printed size " + report->Figures);
  Diagnostic wrote{output_, WroteText(output_, *job_.Format, options_, *report), false};
  wrote.Wrote = true;
  outcome_.Lines.push_back(std::move(wrote));
  return true;
}

bool Session::FailOnWarnings() {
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

bool Session::Preview() {
  Stage("drawing");
  const int width = options_.PreviewWidth, height = options_.PreviewHeight;
  app_.OnSize(width, height);
  RasterCanvas canvas(width, height);
  app_.OnPaint(canvas);
  const ExportResult written =
      WritePng(resources_.PreviewFile, uint32_t(width), uint32_t(height), canvas.Rgb24());
  if (written.Ok()) return true;
  Error(subject_, written.Message);
  return false;
}

ConvertOutcome Session::Run() {
  try {
    return RunSteps();
  } catch (const std::bad_alloc&) {
    Error(job_.Input, std::string(kNoMemoryText));
    outcome_.Ok = false;
    return outcome_;
  }
}

bool Session::ConvertPart(const InputFormat& format, bool read) {
  if (!read && !Open(format)) return false;
  // Open shows ball and stick, as the window does.
  if (options_.Mode != DisplayBallStick) Command(CommandOfDisplayMode(options_.Mode));
  Turn(ScrollBar::Vertical, options_.VerticalSteps);
  Turn(ScrollBar::Horizontal, options_.HorizontalSteps);
  if (options_.Strict && FailOnWarnings()) return false;
  if (!Export()) return false;
  return resources_.PreviewFile.empty() || Preview();
}

ConvertOutcome Session::RunSteps() {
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
    app_.model.Choice.Model = app_.model.Choice.Record = part;
    if (part == 1 && !Open(*format)) return outcome_;
    const std::string kind = app_.model.Parts.Models > 0    ? "model"
                             : app_.model.Parts.Records > 0 ? "record"
                                                            : "";
    part_ = kind.empty() ? "" : " (" + kind + " " + std::to_string(part) + ")";
    output_ = NumberedOutput(job_.Output, part, parts_);
    outputPath_ = NumberedOutput(job_.OutputPath, part, parts_);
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
    DirectoryKeeper keeper;
    Session session(job, options, resources, trivex, progress);
    return session.Run();
  } catch (const std::bad_alloc&) {
    ConvertOutcome outcome;
    outcome.Lines.push_back({job.Input, std::string(kNoMemoryText), true});
    return outcome;
  }
}

JobPlan PlanJobs(const ConvertOptions& options) {
  JobPlan plan;
  std::set<std::string> outputs;
  const bool toDirectory = options.OutputFile.empty();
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
    plan.Jobs.push_back(std::move(job));
  }
  return plan;
}

std::string BundledTemplate(const std::string& executableDirectory, const std::string& name) {
  return BundledDataFile(executableDirectory, "templates/" + name);
}

}  // namespace zelto::cli
