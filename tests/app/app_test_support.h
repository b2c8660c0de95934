// The shared test helpers the application tests use by their short names.
#pragma once

#include "support/test_files.h"

namespace zelto::testing_support {

using zelto::test_files::CurrentDirectoryGuard;
using zelto::test_files::ReadFile;
using zelto::test_files::TempDir;
using zelto::test_files::WriteFile;

}  // namespace zelto::testing_support
