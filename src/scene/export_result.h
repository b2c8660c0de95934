// What an export tells its caller: whether the file was written and, if not,
// why, in a sentence the application can show.
#pragma once

#include <string>

namespace zelto {

enum class ExportStatus {
  Written,
  NoMolecule,        // nothing to export; no file touched
  EmptyScene,        // the scene shows no atom and no bond; no file touched
  TemplatesMissing,  // a template is not loaded; no file touched
  OutOfMemory,       // the working copies could not be made
  CannotCreate,      // the file (or its temporary) cannot be created
  WriteFailed,       // a write, the close or the final rename failed
  LibraryRefused,    // Trivex refused the scene (nothing counted, file already open)
  SceneTooLarge,     // the scene passes the 4 GiB of the .3DS format
};

// What an export of a scene of lights alone says, in both programs.
inline constexpr const char* kNothingToExportText =
    "nothing to export: the scene shows no atom and no bond";

struct ExportResult {
  ExportResult() = default;
  ExportResult(ExportStatus status, std::string message)
      : Status(status), Message(std::move(message)) {}

  ExportStatus Status = ExportStatus::Written;
  std::string Message;  // empty when written
  // Something the user should know although the file was written: that it
  // was written in place rather than replaced, and why.
  std::string Note;
  bool Ok() const { return Status == ExportStatus::Written; }
};

}  // namespace zelto
