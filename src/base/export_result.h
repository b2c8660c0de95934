// What an export tells its caller: whether the file was written and, if not,
// why, in a sentence the application can show.
#pragma once

#include <string>
#include <vector>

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
  Refused,           // cannot be made as asked (a print over 1 m, say); no file touched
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
  // What the written file amounts to, for the status line: a printed
  // solid's "29.9 x 28.7 x 33 mm, 807,408 triangles". Empty for scenes.
  std::string Figures;
  // What the writer changed of the scene to make the file, a sentence each:
  // a print's thickened bonds, left-out atoms, coarsened detail.
  std::vector<std::string> Changes;
  bool Ok() const { return Status == ExportStatus::Written; }
};

}  // namespace zelto
