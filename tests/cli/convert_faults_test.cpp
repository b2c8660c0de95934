// zelto-convert under faults of its surroundings and its input: devices as
// outputs, names that would break a message, coordinates that are no
// numbers, outputs that would overwrite inputs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kHelix = kExamples + "/alanine-helix.pdb";

class FaultsTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// A device has nothing to replace and no temporary beside it: the scene is
// written into it and the conversion succeeds.
TEST_F(FaultsTest, DevicesAreWrittenAsTheyAreAndReportSuccess) {
  for (const char* format : {"3ds", "asc", "glb", "stl", "3mf"}) {
    SCOPED_TRACE(format);
    const RunResult null = Convert({kHelix, "-q", "--to", format, "-o", "/dev/null"});
    EXPECT_EQ(null.Status, 0) << null.Err;
    EXPECT_EQ(null.Err, "");

    // /dev/stdout is a link to the process's standard output, here a file:
    // it receives exactly the bytes of a file of that format.
    const std::string plain = dir / (std::string("plain.") + format);
    ASSERT_EQ(Convert({kHelix, "-o", plain}).Status, 0);
    const RunResult shell =
        RunProgram({"sh", "-c",
                    std::string("exec \"$0\" \"$1\" -q --to ") + format + " -o /dev/stdout >\"$2\"",
                    ZELTO_CONVERT_PATH, kHelix, dir / "streamed"});
    EXPECT_EQ(shell.Status, 0) << shell.Err;
    EXPECT_EQ(shell.Err, "");
    const std::string streamed = ReadFile(dir / "streamed");
    EXPECT_FALSE(streamed.empty());
    EXPECT_EQ(streamed, ReadFile(plain));
  }
}

}  // namespace
}  // namespace zelto
