// Progress on standard error: shown on a terminal, never otherwise.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

TEST(ProgressTest, ATerminalSeesEachStageAndTheResult) {
  TempDir dir;
  const RunResult run = ConvertOnTerminal(
      {kExamples + "/ethanol.mol2", kExamples + "/benzene.xyz", "-d", dir.Path()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  for (const std::string& stage : {"[1/2] " + kExamples + "/ethanol.mol2: reading...",
                                   "[1/2] " + kExamples + "/ethanol.mol2: writing...",
                                   "[2/2] " + kExamples + "/benzene.xyz: writing..."})
    EXPECT_NE(run.Err.find(stage), std::string::npos) << stage << "\n" << run.Err;
  EXPECT_NE(run.Err.find("zelto-convert: wrote " + dir / "benzene.3ds" + " (12 atoms, 12 bonds)"),
            std::string::npos)
      << run.Err;
  // The progress line is cleared before anything else is said.
  EXPECT_NE(run.Err.find("\r\033[Kzelto-convert: wrote"), std::string::npos);

  const RunResult quiet = ConvertOnTerminal({kExamples + "/ethanol.mol2", "-d", dir.Path(), "-q"});
  EXPECT_EQ(quiet.Status, 0);
  EXPECT_EQ(quiet.Err, "");
}

// A name with an escape character of its own is quoted in the progress
// line too: the only sequences the terminal gets are the line's own.
TEST(ProgressTest, ANameWithAnEscapeCharacterReachesTheTerminalQuoted) {
  TempDir dir;
  const std::string odd = dir / "red\x1b[31m.mol2";
  std::filesystem::copy_file(kExamples + "/ethanol.mol2", odd);
  const RunResult run = ConvertOnTerminal({odd, kExamples + "/benzene.xyz", "-d", dir / "out"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string quoted = "'" + dir.Path() + "/red'$'\\x1b''[31m.mol2'";
  EXPECT_NE(run.Err.find("[1/2] " + quoted + ": reading..."), std::string::npos) << run.Err;
  EXPECT_EQ(run.Err.find("\x1b[31m"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace zelto
