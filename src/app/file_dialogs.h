// The application's file dialogs: the type lists (built from the input and
// output format rows) and the open and save dialog wrappers.
//
// The dialogs report the chosen name exactly as chosen (file names are
// case-sensitive here), and, like the classic common dialogs, leave the
// process's current directory in the chosen file's directory; the commands
// take their remembered directories from CurrentDirectory right afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/output_formats.h"
#include "app/platform.h"
#include "model/formats.h"

namespace zelto {

// The molecule formats, in the order of the Open dialog's type list, then
// "All files" ("*"), under which the file's name and content decide the
// reader.
const std::vector<FileFilter>& MoleculeFilters();
// The index from 1 of "All files", the last molecule filter.
int AllFilesFilter();
// The one type of an output row: "Fichier ASC" / "*.ASC" (templates and the
// ASC export), "Fichier 3DS" / "*.3DS" (material data and the 3DS export).
std::vector<FileFilter> OutputFilters(const OutputFormat& format);
const std::vector<FileFilter>& AscFilters();
const std::vector<FileFilter>& ThreeDsFilters();

// The format code kept for the Open dialog's last type "All files", whose
// files are read as their names and content say.
constexpr int kAllFilesCode = 0;

// The loader's format code of a molecule filter index from 1 (0 outside and
// for "All files").
int FormatCodeOfFilter(int filterIndex);
// The molecule filter index of a format code: "All files" for
// kAllFilesCode, the first type for a code the dialog does not offer.
int FilterOfFormatCode(int code);
// The pattern shown for a molecule filter index ("*.PDB;*.ENT", "*").
std::string MoleculePattern(int filterIndex);

// The plain open dialog, starting on the first filter. `fileName` holds the
// pattern or name to show and receives the chosen path. False when cancelled.
// An open dialog adds no extension to a typed name: the file is the one
// named ("il2" is il2, not il2.mol).
bool OpenFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string& fileName, std::string_view title = {});
// The open dialog with a type list, starting on `initialFilter` (0 means 1).
// The filter index left selected (1 to n), or -1 when cancelled.
int OpenFormatDialog(Platform& platform, const std::vector<FileFilter>& filters,
                     std::string& fileName, int initialFilter);
// The save dialog; it starts with the name part of `fileName`, adds
// `defaultExtension` to a name typed without one and asks before
// overwriting. False when cancelled.
bool SaveFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string_view defaultExtension, std::string& fileName,
                    std::string_view title = {});
// The same with a type list, starting on the first type: the type left
// selected (1 to n), or -1 when cancelled.
int SaveFormatDialog(Platform& platform, const std::vector<FileFilter>& filters,
                     std::string_view defaultExtension, std::string& fileName,
                     std::string_view title = {});

}  // namespace zelto
