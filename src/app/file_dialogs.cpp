// Type lists and dialog wrappers.
#include "app/file_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/files.h"
#include "base/text.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

// Builds file-type lists from format rows and runs the platform's open and save dialogs with them.
// A wrapper packs its arguments with MakeRequest, hands the request to the Platform, and passes a
// confirmed choice to TakeChoice, which fills the caller's name buffer and moves the process's
// current directory. MakeRequest reads that directory back, so a dialog starts where the previous
// choice was made. An empty filter list or a cancelled dialog returns before TakeChoice, leaving
// buffer and directory as they were.
FileDialogRequest MakeRequest(const std::vector<FileFilter>& filters,
                              std::string_view defaultExtension, std::string initialName,
                              int initialFilter) {
  FileDialogRequest request;
  request.Filters = filters;
  request.InitialFilter = initialFilter == 0 ? 1 : initialFilter;
  request.DefaultExtension = std::string(defaultExtension);
  request.InitialName = std::move(initialName);
  request.InitialDirectory = CurrentDirectory();
  return request;
}

// What a confirmed dialog leaves behind: the chosen path in the caller's
// buffer and the current directory where the file was chosen.
void TakeChoice(const FileChoice& choice, std::string& fileName) {
  // A relative choice is resolved against the current directory, so this must run before
  // ChangeDirectory moves that base. If resolving fails, the path is kept as chosen.
  std::error_code error;
  fs::path chosen = fs::absolute(fs::path(choice.Path), error);
  if (error) chosen = choice.Path;
  fileName = chosen.string();
  if (chosen.has_parent_path()) ChangeDirectory(chosen.parent_path().string());
}

}  // namespace

namespace {

// A format's patterns: the row's own, then every other extension the row
// reads ("*.MOL2", "*.SDF", "*.CRD"), then each of them gzip-compressed (the
// readers decode it), so no file the converter reads as this format is
// hidden.
std::string DialogPatterns(const InputFormat& format) {
  std::vector<std::string> patterns;
  std::string_view given = format.FilterPatterns;
  while (!given.empty()) {
    const size_t end = std::min(given.find(';'), given.size());
    if (end > 0) patterns.emplace_back(given.substr(0, end));
    given.remove_prefix(std::min(end + 1, given.size()));
  }
  const auto add = [&](std::string_view extension) {
    const std::string pattern = std::string("*").append(UpperCase(extension));
    if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end())
      patterns.push_back(pattern);
  };
  for (const std::string_view extension : format.Extensions) add(extension);
  for (const std::string_view extension : format.SharedExtensions) add(extension);
  const size_t plain = patterns.size();
  for (size_t i = 0; i < plain; ++i) patterns.push_back(patterns[i] + ".GZ");
  std::string joined;
  for (const std::string& pattern : patterns) joined += (joined.empty() ? "" : ";") + pattern;
  return joined;
}

}  // namespace

const std::vector<FileFilter>& MoleculeFilters() {
  static const std::vector<FileFilter> filters = [] {
    std::vector<FileFilter> list;
    for (const InputFormat* format : OpenDialogFormats())
      list.push_back({std::string(format->FilterDescription), DialogPatterns(*format)});
    // This entry must stay last: AllFilesFilter takes the list's size as its index, and
    // MoleculePattern reads it with back().
    list.push_back({"All files", "*"});
    return list;
  }();
  return filters;
}

int AllFilesFilter() {
  return int(MoleculeFilters().size());
}

std::vector<FileFilter> OutputFilters(const OutputFormat& format) {
  return {{std::string(format.FilterDescription), std::string(format.FilterPatterns)}};
}

const std::vector<FileFilter>& AscFilters() {
  static const std::vector<FileFilter> filters = OutputFilters(AscOutput());
  return filters;
}

const std::vector<FileFilter>& ThreeDsFilters() {
  static const std::vector<FileFilter> filters = OutputFilters(ThreeDsOutput());
  return filters;
}

int FormatCodeOfFilter(int filterIndex) {
  const InputFormat* format = InputFormatOfFilter(filterIndex);
  return format ? format->Code : 0;
}

int FilterOfFormatCode(int code) {
  if (code == kAllFilesCode) return AllFilesFilter();
  const InputFormat* format = FindInputFormat(code);
  const int filter = format ? FilterOfInputFormat(*format) : 0;
  return filter > 0 ? filter : 1;
}

std::string MoleculePattern(int filterIndex) {
  // "All files" is tested first because its pattern comes from the list, not from a format row. An
  // index that matches no row gives an empty string.
  if (filterIndex == AllFilesFilter()) return MoleculeFilters().back().Patterns;
  const InputFormat* format = InputFormatOfFilter(filterIndex);
  return format ? DialogPatterns(*format) : std::string();
}

bool OpenFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string& fileName, std::string_view title) {
  if (filters.empty()) return false;
  FileDialogRequest request = MakeRequest(filters, {}, fileName, 1);
  request.Title = title;
  auto choice = platform.OpenFileDialog(request);
  if (!choice) return false;
  TakeChoice(*choice, fileName);
  return true;
}

int OpenFormatDialog(Platform& platform, const std::vector<FileFilter>& filters,
                     std::string& fileName, int initialFilter) {
  if (filters.empty()) return -1;
  auto choice = platform.OpenFileDialog(MakeRequest(filters, {}, fileName, initialFilter));
  if (!choice) return -1;
  TakeChoice(*choice, fileName);
  return std::clamp(choice->Filter, 1, int(filters.size()));
}

bool SaveFileDialog(Platform& platform, const std::vector<FileFilter>& filters,
                    std::string_view defaultExtension, std::string& fileName,
                    std::string_view title) {
  return SaveFormatDialog(platform, filters, defaultExtension, fileName, title) > 0;
}

int SaveFormatDialog(Platform& platform, const std::vector<FileFilter>& filters,
                     std::string_view defaultExtension, std::string& fileName,
                     std::string_view title) {
  if (filters.empty()) return -1;
  const std::string name = FileTitle(fileName);
  FileDialogRequest request =
      MakeRequest(filters, defaultExtension, name.empty() ? fileName : name, 1);
  request.Title = title;
  auto choice = platform.SaveFileDialog(request);
  if (!choice) return -1;
  TakeChoice(*choice, fileName);
  return std::clamp(choice->Filter, 1, int(filters.size()));
}

}  // namespace zelto
