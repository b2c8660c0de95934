// The application's common dialogs and file-system helpers: the file-type
// filters, the open and save dialog wrappers, the current directory, the
// file-existence test, menu range checks, and the texts the program shows.
//
// The dialogs report the chosen name exactly as chosen (file names are
// case-sensitive here), and, like the classic common dialogs, leave the
// process's current directory in the chosen file's directory; the commands
// take their remembered directories from CurrentDirectory right afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/platform.h"

namespace zelto {

// Texts shown to the user.
inline constexpr std::string_view kVersionAlertText =
    "The DLL version doesn't correspond to the program version";
inline constexpr std::string_view kVersionAlertCaption = "DLL error";
inline constexpr std::string_view kLoadFailedText = "Probleme";
inline constexpr std::string_view kMaterialFailedText = "Load Default Failed";
inline constexpr std::string_view kDebugCaption = "Debugger";

// The six molecule formats, in the order of the Open dialog's type list.
const std::vector<FileFilter>& MoleculeFilters();
// "Fichier ASC" / "*.ASC": templates and the ASC export.
const std::vector<FileFilter>& AscFilters();
// "Fichier 3DS" / "*.3DS": material data and the 3DS export.
const std::vector<FileFilter>& ThreeDsFilters();

constexpr int kMoleculeFilterCount = 6;
// The loader's format code of a molecule filter index 1 to 6 (0 outside).
int FormatCodeOfFilter(int filterIndex);
// The pattern shown for a molecule filter index 1 to 6 ("*.PDB;*.ENT").
std::string MoleculePattern(int filterIndex);

// Changes the current directory. An empty path succeeds and changes nothing;
// trailing slashes are dropped (the root stays "/"). False on failure.
bool ChangeDirectory(const std::string& path);
// The absolute path of the current directory (empty if it cannot be had).
std::string CurrentDirectory();
// True when the path names a regular file that can be opened for reading.
// Directories, devices, pipes and empty paths are not files.
bool FileExists(const std::string& path);
// The last component of a path ("/out/mol.asc" gives "mol.asc").
std::string FileTitle(const std::string& path);

// The plain open dialog, starting on the first filter. `fileName` holds the
// pattern or name to show and receives the chosen path. False when cancelled.
bool OpenFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string_view defaultExtension, std::string& fileName);
// The open dialog with a type list, starting on `initialFilter` (0 means 1).
// The filter index left selected (1 to n), or -1 when cancelled.
int OpenFormatDialog(Platform& platform, const std::vector<FileFilter>& filters,
                     std::string_view defaultExtension, std::string& fileName, int initialFilter);
// The save dialog; it starts with the name part of `fileName` and asks before
// overwriting. False when cancelled.
bool SaveFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string_view defaultExtension, std::string& fileName);

// Menu helpers.
inline void GreyMenuEntry(Platform& platform, int command) {
  platform.SetMenuItemEnabled(command, false);
}
inline void EnableMenuEntry(Platform& platform, int command) {
  platform.SetMenuItemEnabled(command, true);
}
// Checks `chosen` and unchecks every other item from `first` to `last`.
void CheckMenuRange(Platform& platform, int first, int last, int chosen);

}  // namespace zelto
