// Files for tests: the paths of the molecule corpus and the project's data, a
// fresh temporary folder per test, a single file in one, whole-file reading
// and writing, and a guard that puts the current directory back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::test_files {

// The molecule corpus (tests/data/corpus, with its sources) and the project's own data.
inline const std::string kCorpus = ZELTO_SOURCE_ROOT "/tests/data/corpus";
inline const std::string kExamples = ZELTO_SOURCE_ROOT "/examples";
inline const std::string kTemplates = ZELTO_SOURCE_ROOT "/data/templates";

inline std::string CorpusPath(std::string_view relative) {
  return kCorpus + "/" + std::string(relative);
}

// Names of the entries of a folder, sorted; empty when it cannot be read.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator(folder, error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    names.push_back(entry->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder under the system's temporary folder, removed afterwards
// (also when a test took its permissions away).
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelto-test-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
    EXPECT_FALSE(path_.empty()) << "cannot create a temporary folder";
  }
  ~TempDir() {
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(path_, error);
         !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
      if (entry->is_directory(error) && !entry->is_symlink(error))
        std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string operator/(const std::string& name) const { return File(name); }

  // Names of the entries, sorted.
  std::vector<std::string> Entries() const { return FolderEntries(path_); }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), std::streamsize(text.size()));
}

// One file with the given contents in a fresh temporary folder, removed with
// the object.
class TempFile {
 public:
  explicit TempFile(std::string_view contents, const std::string& name = "input.txt")
      : path_(dir_ / name) {
    WriteFile(path_, contents);
  }
  const std::string& Path() const { return path_; }
  const std::string& Dir() const { return dir_.Path(); }

 private:
  TempDir dir_;
  std::string path_;
};

// Tests change the current directory as the programs do; the guard puts it
// back so later tests see the directory they started in.
class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard() : saved_(std::filesystem::current_path()) {}
  ~CurrentDirectoryGuard() {
    std::error_code error;
    std::filesystem::current_path(saved_, error);
  }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace zelto::test_files
