// Filters, dialog wrappers and file-system helpers.
#include "app/messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zelto {
namespace {

namespace fs = std::filesystem;

// Turns file dialogs and filesystem calls into small helpers with plain return values. The dialog
// wrappers build a request with MakeRequest, pass it to the platform and give a confirmed choice
// to TakeChoice, which fills in the caller's file name and moves the process's current directory.
// That directory is shared state: the next request starts from it. The rows of the molecule table
// serve both the dialog's type list and the loader's codes, so their order ties a filter index to
// its format.
struct MoleculeFormatEntry {
  const char* Description;
  const char* Patterns;
  int FormatCode;
};

// Format codes as the loader numbers them (1 PDB, 2 XYZ, 3 Alchemy, 4 CHARMm,
// 5 MOL2, 7 MDL).
constexpr std::array<MoleculeFormatEntry, kMoleculeFilterCount> kMoleculeFormats = {{
    {"Brookhaven Databank", "*.PDB;*.ENT", 1},
    {"Alchemy File Format", "*.ALC;*.MOL", 3},
    {"Sybyl MOL2 Format", "*.SYB;*.MOL;*.ML2", 5},
    {"MDL Mol File Format", "*.MDL;*.MOL", 7},
    {"MSC (XMol) XYZ Format", "*.XYZ", 2},
    {"CHARMm File Format", "*.CHM", 4},
}};

FileDialogRequest MakeRequest(const std::vector<FileFilter>& filters,
                              std::string_view defaultExtension, std::string initialName,
                              int initialFilter) {
  FileDialogRequest request;
  request.Filters = filters;
  // Other values pass through unchecked; OpenFormatDialog clamps just the index that comes back.
  request.InitialFilter = initialFilter == 0 ? 1 : initialFilter;
  request.DefaultExtension = std::string(defaultExtension);
  request.InitialName = std::move(initialName);
  request.InitialDirectory = CurrentDirectory();
  return request;
}

// What a confirmed dialog leaves behind: the chosen path in the caller's
// buffer and the current directory where the file was chosen.
void TakeChoice(const FileChoice& choice, std::string& fileName) {
  std::error_code error;
  // Made absolute before the directory changes below, since a relative path would then point
  // somewhere else.
  fs::path chosen = fs::absolute(fs::path(choice.Path), error);
  // On an error, absolute returns an empty path, so the path is kept as the dialog gave it.
  if (error) chosen = choice.Path;
  fileName = chosen.string();
  if (chosen.has_parent_path()) ChangeDirectory(chosen.parent_path().string());
}

}  // namespace

// Built once on the first call, in table order, so position plus one is the index
// FormatCodeOfFilter expects.
const std::vector<FileFilter>& MoleculeFilters() {
  static const std::vector<FileFilter> filters = [] {
    std::vector<FileFilter> list;
    for (const auto& entry : kMoleculeFormats) list.push_back({entry.Description, entry.Patterns});
    return list;
  }();
  return filters;
}

const std::vector<FileFilter>& AscFilters() {
  static const std::vector<FileFilter> filters = {{"Fichier ASC", "*.ASC"}};
  return filters;
}

const std::vector<FileFilter>& ThreeDsFilters() {
  static const std::vector<FileFilter> filters = {{"Fichier 3DS", "*.3DS"}};
  return filters;
}

// The index is a position in the list, not a code: filter 2 reads row 1 and gives 3 (Alchemy),
// filter 5 reads row 4 and gives 2 (XYZ).
int FormatCodeOfFilter(int filterIndex) {
  if (filterIndex < 1 || filterIndex > kMoleculeFilterCount) return 0;
  return kMoleculeFormats[size_t(filterIndex - 1)].FormatCode;
}

std::string MoleculePattern(int filterIndex) {
  if (filterIndex < 1 || filterIndex > kMoleculeFilterCount) return {};
  return kMoleculeFormats[size_t(filterIndex - 1)].Patterns;
}

bool ChangeDirectory(const std::string& path) {
  if (path.empty()) return true;
  // "/data/out//" becomes "/data/out"; "//" stops at "/" because the last character is kept.
  std::string directory = path;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  std::error_code error;
  fs::current_path(directory, error);
  return !error;
}

std::string CurrentDirectory() {
  std::error_code error;
  fs::path current = fs::current_path(error);
  return error ? std::string() : current.string();
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  // Only regular files: opening a directory "succeeds" on Linux, and opening
  // a pipe for reading would block.
  if (!fs::is_regular_file(path, error)) return false;
  // The type test says nothing about read permission, so the file is opened once to find out.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

std::string FileTitle(const std::string& path) {
  return fs::path(path).filename().string();
}

bool OpenFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string_view defaultExtension, std::string& fileName) {
  if (filters.empty()) return false;
  auto choice = platform.OpenFileDialog(MakeRequest(filters, defaultExtension, fileName, 1));
  // A cancelled dialog leaves both `fileName` and the current directory as they were.
  if (!choice) return false;
  TakeChoice(*choice, fileName);
  return true;
}

int OpenFormatDialog(Platform& platform, const std::vector<FileFilter>& filters,
                     std::string_view defaultExtension, std::string& fileName, int initialFilter) {
  if (filters.empty()) return -1;
  auto choice =
      platform.OpenFileDialog(MakeRequest(filters, defaultExtension, fileName, initialFilter));
  if (!choice) return -1;
  TakeChoice(*choice, fileName);
  // With six filters, a reported 0 becomes 1 and 9 becomes 6. The empty-list test above also keeps
  // the upper bound at 1 or more, as clamp requires.
  return std::clamp(choice->Filter, 1, int(filters.size()));
}

bool SaveFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string_view defaultExtension, std::string& fileName) {
  if (filters.empty()) return false;
  // The title is empty when `fileName` is empty or ends in a slash; the request then gets
  // `fileName` itself.
  std::string title = FileTitle(fileName);
  auto choice = platform.SaveFileDialog(
      MakeRequest(filters, defaultExtension, title.empty() ? fileName : title, 1));
  if (!choice) return false;
  TakeChoice(*choice, fileName);
  return true;
}

// Both ends are included. A `chosen` outside the range leaves the whole range unchecked.
void CheckMenuRange(Platform& platform, int first, int last, int chosen) {
  for (int item = first; item <= last; ++item) platform.SetMenuItemChecked(item, item == chosen);
}

}  // namespace zelto
