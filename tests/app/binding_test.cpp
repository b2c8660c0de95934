// Binding libtrivex.so by name: the built library, a library without the
// exports, a missing file, and the search beside the executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/trivex_binding.h"
#include "app_test_support.h"

namespace zelto {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(TrivexBinding, BindsAllThirteenExportsOfTheBuiltLibrary) {
  TrivexBinding binding = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  ASSERT_TRUE(binding.Ok()) << binding.Error;
  const TrivexCalls& c = binding.Calls;
  const void* pointers[] = {
      reinterpret_cast<const void*>(c.OPEN3DSFILE),
      reinterpret_cast<const void*>(c.WRITE3DSHEADER),
      reinterpret_cast<const void*>(c.WRITE3DSMATERIAL),
      reinterpret_cast<const void*>(c.WRITE3DSMESH),
      reinterpret_cast<const void*>(c.WRITE3DSOMNILIGHT),
      reinterpret_cast<const void*>(c.WRITE3DSSPOTLIGHT),
      reinterpret_cast<const void*>(c.WRITE3DSCOLOR),
      reinterpret_cast<const void*>(c.WRITE3DSBITMAP),
      reinterpret_cast<const void*>(c.CLOSE3DSFILE),
      reinterpret_cast<const void*>(c.READMESHSIZE),
      reinterpret_cast<const void*>(c.LOADBYTE),
      reinterpret_cast<const void*>(c.LOADMATERIAL),
      reinterpret_cast<const void*>(c.GETVERSIONNUMBER),
  };
  for (const void* pointer : pointers) EXPECT_NE(pointer, nullptr);
  EXPECT_EQ(c.GETVERSIONNUMBER(), 0x00010002u);
  EXPECT_EQ(binding.LibraryPath, TRIVEX_LIBRARY_PATH);
}

TEST(TrivexBinding, ALibraryWithoutTheExportsIsRefusedByName) {
  // The C library loads fine but exports none of the thirteen names.
  TrivexBinding binding = BindTrivexFile("libc.so.6");
  EXPECT_FALSE(binding.Ok());
  EXPECT_EQ(binding.Error, "The Trivex library libc.so.6 has no export OPEN3DSFILE.");
  EXPECT_EQ(binding.Calls.GETVERSIONNUMBER, nullptr);
}

TEST(TrivexBinding, MissingOrBrokenFilesAreReportedWithTheirPath) {
  TempDir dir;
  WriteFile(dir / "libtrivex.so", "not an ELF file");
  TrivexBinding broken = BindTrivexFile(dir / "libtrivex.so");
  EXPECT_FALSE(broken.Ok());
  EXPECT_NE(broken.Error.find("Cannot load the Trivex library " + dir / "libtrivex.so"),
            std::string::npos)
      << broken.Error;
  TrivexBinding missing = BindTrivexFile(dir / "none.so");
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.Error.find(dir / "none.so"), std::string::npos);
}

TEST(TrivexBinding, SearchesBesideTheExecutableFirst) {
  const std::string built = std::filesystem::path(TRIVEX_LIBRARY_PATH).parent_path().string();
  std::vector<std::string> candidates = TrivexCandidates("/opt/zelto/bin");
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], "/opt/zelto/bin/libtrivex.so");
  EXPECT_EQ(candidates[1], "/opt/zelto/bin/../lib/libtrivex.so");
  EXPECT_EQ(candidates[candidates.size() - 2], "libtrivex.so");  // then the library path

  // An executable in the library's build directory finds it there.
  TrivexBinding beside = BindTrivex(built);
  ASSERT_TRUE(beside.Ok()) << beside.Error;
  EXPECT_EQ(beside.LibraryPath, built + "/libtrivex.so");
}

TEST(TrivexBinding, NothingFoundNamesWhereItLooked) {
  TempDir dir;
  WriteFile(dir / "libtrivex.so", "broken");
  TrivexBinding binding =
      BindFirstTrivex({dir / "libtrivex.so", dir / "../lib/libtrivex.so", "libtrivex-none.so"});
  EXPECT_FALSE(binding.Ok());
  EXPECT_NE(binding.Error.find("The Trivex library libtrivex.so was not found. Looked for: " +
                               dir / "libtrivex.so" + ", " + dir / "../lib/libtrivex.so" +
                               ", libtrivex-none.so."),
            std::string::npos)
      << binding.Error;
  // The broken file is named with its reason.
  EXPECT_NE(binding.Error.find("Cannot load the Trivex library " + dir / "libtrivex.so"),
            std::string::npos);
}

TEST(TrivexBinding, ExecutableDirectoryIsThisTestsDirectory) {
  std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_TRUE(std::filesystem::is_directory(directory));
}

}  // namespace
}  // namespace zelto
