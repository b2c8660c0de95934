// The current directory and file tests.
#include "app/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zelto {

namespace fs = std::filesystem;

bool ChangeDirectory(const std::string& path) {
  if (path.empty()) return true;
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
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : uint64_t(size);
}

std::string FileTitle(const std::string& path) {
  return fs::path(path).filename().string();
}

}  // namespace zelto
