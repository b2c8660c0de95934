// Progress on standard error: shown on a terminal, never otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

// Runs the converter with its standard error on a terminal; what it wrote there.
RunResult ConvertOnTerminal(const std::vector<std::string>& arguments) {
  RunResult result;
  int terminal = -1, side = -1;
  if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return result;
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);  // the program gets only its own side
  std::vector<std::string> argv{ZELTO_CONVERT_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const pid_t pid = StartProgram(argv, "", {-1, -1, side});
  ::close(side);
  if (pid > 0) {
    // The terminal reports an error once the program has closed its side.
    char buffer[4096];
    for (;;) {
      pollfd ready{terminal, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) break;
      const ssize_t got = ::read(terminal, buffer, sizeof buffer);
      if (got <= 0) break;
      result.Err.append(buffer, size_t(got));
    }
    result.Status = WaitForProgram(pid);
  }
  ::close(terminal);
  return result;
}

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
