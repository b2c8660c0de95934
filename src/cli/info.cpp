// zelto-convert --info: the load, the secondary structure and the JSON.
#include "cli/info.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/molecule_info.h"
#include "cli/batch.h"
#include "view/loading.h"

namespace zelto::cli {

namespace {

std::string LoadFailure(const InputFormat& format, const CollectingMessages& messages,
                        const LoadReport& report) {
  std::string text = "the load failed: cannot be read as " + std::string(format.Title);
  for (const std::string& line : messages.Texts) text += ": " + line;
  text += " (I/O result " + std::to_string(report.IoError);
  if (report.IoError > 0 && report.IoError < 4096)
    text += ": " + std::string(std::strerror(report.IoError));
  return text + ")";
}

}  // namespace

InfoOutcome DescribeInput(const ConvertJob& job, const ConvertOptions& options) {
  InfoOutcome outcome;
  try {
    std::string why;
    const InputFormat* format = InputFormatOf(job.InputPath, options, why, job.Unnamed);
    if (!format) {
      outcome.Lines.push_back({job.Input, why});
      return outcome;
    }
    Model model;
    TypeTable types;
    ViewState view;
    InputScanner input;
    CollectingMessages messages;
    model.Choice = PartChoice{options.Model, options.Record, options.Assembly, options.PartChosen};
    PrepareLoad(model, view);
    const LoadReport report =
        LoadMolecule(model, types, view, input, messages, format->Code, job.InputPath);
    if (!report.Ok()) {
      const std::string compressed = CompressedFailureText(input);
      outcome.Lines.push_back(
          {job.Input, compressed.empty() ? LoadFailure(*format, messages, report) : compressed});
      return outcome;
    }
    if (report.Atoms == 0) {
      outcome.Lines.push_back(
          {job.Input, "no atoms were read from it as " + std::string(format->Title)});
      return outcome;
    }
    const SecondaryAssignment structure =
        AssignSecondaryStructure(model, options.SecondaryStructure);
    MoleculeInfo info;
    info.File = job.Input;
    info.Format = std::string(format->Name);
    info.Molecule = &model;
    info.Report = &report;
    info.Structure = &structure;
    info.Warnings = messages.Texts;
    info.Warnings.insert(info.Warnings.end(), report.Warnings.begin(), report.Warnings.end());
    if (!structure.Note.empty()) info.Warnings.push_back(structure.Note);
    for (const std::string& warning : info.Warnings)
      outcome.Lines.push_back({job.Input, warning, false});
    if (options.Strict && !info.Warnings.empty()) {
      for (Diagnostic& line : outcome.Lines) line.Error = true;
      outcome.Lines.push_back({job.Input, "not described: --strict makes its warnings failures"});
      return outcome;
    }
    outcome.Json = MoleculeInfoJson(info, options.Inputs.size() > 1 ? 2 : 0);
    outcome.Ok = true;
  } catch (const std::bad_alloc&) {
    outcome.Lines.push_back({job.Input, std::string(kNoMemoryText)});
    outcome.Json.clear();
    outcome.Ok = false;
  }
  return outcome;
}

bool PrintInfo(const std::vector<ConvertJob>& jobs, const ConvertOptions& options) {
  const bool several = options.Inputs.size() > 1;
  bool allOk = true, first = true;
  if (several) std::fputs("[", stdout);
  for (const ConvertJob& job : jobs) {
    const InfoOutcome outcome = DescribeInput(job, options);
    for (const Diagnostic& line : outcome.Lines)
      if (line.Error || !options.Quiet) Print(line);
    allOk &= outcome.Ok;
    if (!outcome.Ok) continue;
    if (several) std::fputs(first ? "\n  " : ",\n  ", stdout);
    std::fputs(outcome.Json.c_str(), stdout);
    first = false;
  }
  if (several) std::fputs(first ? "]\n" : "\n]\n", stdout);
  if (!several && !first) std::fputs("\n", stdout);
  return std::fflush(stdout) == 0 && allOk;
}

}  // namespace zelto::cli
