// Helpers of the application tests: a scratch directory that removes itself,
// a guard that puts the current directory back, and file writing.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_files.h"

namespace zelto::testing_support {

using zelto::test_files::ReadFile;
using zelto::test_files::TempDir;
using zelto::test_files::WriteFile;

// The tests change the current directory as the program does; each puts it
// back so later tests see the directory they started in.
class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard() : saved_(std::filesystem::current_path()) {}
  ~CurrentDirectoryGuard() {
    std::error_code error;
    std::filesystem::current_path(saved_, error);
  }

 private:
  std::filesystem::path saved_;
};


}  // namespace zelto::testing_support
