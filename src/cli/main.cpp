// zelto-convert: converts molecule files to .3ds or .asc scenes from the
// command line, through the same command logic as the window.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/application.h"
#include "app/files.h"
#include "app/trivex_binding.h"
#include "base/live_temporaries.h"
#include "base/quoting.h"
#include "cli/batch.h"
#include "cli/convert.h"
#include "cli/info.h"
#include "cli/options.h"
#include "cli/standard_streams.h"

#ifndef ZELTO_VERSION
#define ZELTO_VERSION "unknown"
#endif

namespace zelto::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

std::string Absolute(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// A template or material file named on the command line must be readable
// before any input is tried: it concerns them all.
bool CheckResource(const std::string& path, const char* what) {
  if (FileExists(path)) return true;
  std::error_code error;
  const bool exists = fs::exists(path, error);
  // A name the system refuses (too long, say) is told as such.
  if (error && error != std::errc::no_such_file_or_directory)
    PrintLine(BareName(path) + ": " + what + ": " + error.message());
  else
    PrintLine(BareName(path) + ": " + what +
              (exists ? " is not a readable file" : ": no such file"));
  return false;
}

// The bundled template, or a line saying where it was looked for.
bool FindTemplate(std::string& path, const std::string& given, const char* name,
                  const std::string& executableDirectory) {
  if (!given.empty()) {
    path = Absolute(given);
    return true;
  }
  path = BundledTemplate(executableDirectory, name);
  if (!path.empty()) return true;
  PrintLine(std::string("the bundled template ") + name +
            " was not found (installed beside the program in ../share/zelto/templates); name "
            "one with --sphere or --cylinder");
  return false;
}

// Standard input kept in a temporary for the job that reads it, and the
// temporary the job for standard output writes, copied out at the end.
class StandardStreams {
 public:
  bool Prepare(JobPlan& plan, const ConvertOptions& options) {
    for (ConvertJob& job : plan.Jobs) {
      if (job.Input == kStandardStream) {
        std::string error;
        if (!input_.Create("", error) || !KeepStream(stdin, input_, error)) {
          PrintLine(error);
          return false;
        }
        job.Input = "standard input";
        job.InputPath = input_.Path();
        job.Unnamed = true;
      }
      if (options.OutputFile == kStandardStream) {
        std::string error;
        if (!output_.Create(std::string(job.Format->Extensions.front()), error)) {
          PrintLine(error);
          return false;
        }
        job.Output = "standard output";
        job.OutputPath = output_.Path();
        // A reader that goes away is an error to say, not a signal that
        // ends the program before it removes its temporaries.
        std::signal(SIGPIPE, SIG_IGN);
      }
    }
    return true;
  }
  // Copies the scene written for standard output, if any, out.
  bool Finish() {
    if (output_.Path().empty()) return true;
    std::string error;
    if (CopyFileToStream(output_.Path(), stdout, error)) return true;
    PrintLine(error);
    return false;
  }

 private:
  PrivateTemporary input_, output_;
};

// --info: the inputs read and described, nothing written.
int Describe(const ConvertOptions& options) {
  JobPlan plan;
  for (const std::string& input : options.Inputs) {
    ConvertJob job;
    job.Input = input;
    job.InputPath = Absolute(input);
    plan.Jobs.push_back(std::move(job));
  }
  StandardStreams streams;
  if (!streams.Prepare(plan, options)) return kExitFailed;
  return PrintInfo(plan.Jobs, options) ? kExitOk : kExitFailed;
}

int Run(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  switch (parsed.What) {
    case ParsedCommandLine::Action::Help:
      std::fputs(HelpText().c_str(), stdout);
      return kExitOk;
    case ParsedCommandLine::Action::Version:
      std::printf("zelto-convert %s\n", ZELTO_VERSION);
      return kExitOk;
    case ParsedCommandLine::Action::Error:
      PrintLine(parsed.Error);
      std::fprintf(stderr, "%s\nTry 'zelto-convert --help' for more.\n", UsageLine().c_str());
      return kExitUsage;
    case ParsedCommandLine::Action::Info:
      return Describe(parsed.Options);
    case ParsedCommandLine::Action::Convert:
      break;
  }
  // Every output the converter writes is one the window saves too.
  if (const OutputFormat* row = OutputRowWithoutCommand()) {
    PrintLine("internal error: no export command writes the output format \"" +
              std::string(row->Name) + "\"");
    return kExitFailed;
  }
  const ConvertOptions& options = parsed.Options;
  if (options.Quiet < kQuietNotes)
    for (const std::string& note : parsed.Notes) PrintLine("note: " + note);

  const std::string executableDirectory = ExecutableDirectory();
  const TrivexBinding trivex = BindTrivex(executableDirectory);
  if (!trivex.Ok()) {
    PrintLine(trivex.Error);
    return kExitFailed;
  }
  const uint32_t version = trivex.Calls.GETVERSIONNUMBER();
  if (version != kTrivexVersion) {
    PrintLine(BareName(trivex.LibraryPath) + ": the Trivex library has version " +
              std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF) +
              "; this program needs " + std::to_string(kTrivexVersion >> 16) + "." +
              std::to_string(kTrivexVersion & 0xFFFF));
    return kExitFailed;
  }

  ConvertResources resources;
  if (!FindTemplate(resources.SphereTemplate, options.SphereTemplate, kDefaultSphereTemplate,
                    executableDirectory) ||
      !FindTemplate(resources.CylinderTemplate, options.CylinderTemplate, kDefaultCylinderTemplate,
                    executableDirectory))
    return kExitFailed;
  if (!CheckResource(resources.SphereTemplate, "the sphere template") ||
      !CheckResource(resources.CylinderTemplate, "the cylinder template"))
    return kExitFailed;
  if (!options.MaterialsFile.empty()) {
    resources.MaterialsFile = Absolute(options.MaterialsFile);
    if (!CheckResource(resources.MaterialsFile, "the material file")) return kExitFailed;
  }
  if (!options.PreviewFile.empty()) resources.PreviewFile = Absolute(options.PreviewFile);

  if (!options.OutputDirectory.empty()) {
    // Every file-system call here reports its error: a name too long for
    // the system, say, is a line and not an abort.
    std::error_code error, statError;
    fs::create_directories(options.OutputDirectory, error);
    if (!fs::is_directory(options.OutputDirectory, statError)) {
      const std::error_code& why = error ? error : statError;
      PrintLine(BareName(options.OutputDirectory) + ": cannot make the output directory" +
                (why ? ": " + why.message() : std::string(": a file has that name")));
      return kExitFailed;
    }
  }

  JobPlan plan = PlanJobs(options);
  for (const Diagnostic& refused : plan.Refused) Print(refused);
  StandardStreams streams;
  if (!streams.Prepare(plan, options)) return kExitFailed;
  if (!RunBatch(plan, options, resources, trivex.Calls)) return kExitFailed;
  return streams.Finish() ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace zelto::cli

int main(int argc, char** argv) {
  zelto::RemoveTemporariesOnSignals();
  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return zelto::cli::Run(arguments);
  } catch (const std::bad_alloc&) {
    std::fputs("zelto-convert: Memory allocation failed\n", stderr);
    return 1;
  }
}
