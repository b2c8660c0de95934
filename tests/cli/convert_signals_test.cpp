// A converter stopped by SIGINT or SIGTERM while it writes a large scene
// removes its temporary, leaves the old file as it was and ends by the
// signal (a shell reports 130 or 143).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

TEST(SignalTest, AStoppedExportLeavesNoTemporaryAndTheOldFile) {
  TempDir dir;
  const std::string input = TiledProtein(dir / "tiled.pdb", 30);
  struct Case {
    int Signal;
    const char* Output;
  } cases[] = {
      {SIGINT, "scene.3ds"}, {SIGTERM, "scene.3ds"}, {SIGINT, "scene.asc"}, {SIGTERM, "scene.asc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.Signal)) + " writing " + c.Output);
    const std::string folder = dir / "out";
    std::filesystem::create_directory(folder);
    const std::string output = folder + "/" + c.Output;
    WriteFile(output, "the old scene");

    const pid_t pid = StartProgram({ZELTO_CONVERT_PATH, input, "-o", output, "-q"});
    ASSERT_GT(pid, 0);

    const std::string temporary = GrowingTemporary(folder, pid);
    ASSERT_FALSE(temporary.empty()) << "the export ended before it was seen writing";
    ASSERT_EQ(::kill(pid, c.Signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.Signal);
    EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
    EXPECT_EQ(ReadFile(output), "the old scene");
    EXPECT_EQ(test_files::FolderEntries(folder), std::vector<std::string>{c.Output});
    std::filesystem::remove_all(folder);
  }
}

// A batch converting several inputs at a time passes the signal on to every
// conversion: none leaves a temporary, none goes on writing after the
// converter has ended, and the converter ends by the signal.
TEST(SignalTest, AStoppedBatchOfManyJobsLeavesNoTemporary) {
  TempDir dir;
  const std::string first = TiledProtein(dir / "first.pdb", 30);
  const std::string second = dir / "second.pdb";
  std::filesystem::copy_file(first, second);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string folder = dir / "out";
    std::filesystem::create_directory(folder);
    const pid_t pid =
        StartProgram({ZELTO_CONVERT_PATH, first, second, "-j", "2", "-d", folder, "-q"});
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(GrowingTemporary(folder, pid).empty())
        << "the batch ended before it was seen writing";
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    for (int look = 0; look < 2; ++look) {
      for (const std::string& name : test_files::FolderEntries(folder))
        EXPECT_FALSE(name.starts_with(".zelto-")) << name;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::filesystem::remove_all(folder);
  }
}

// Through a shell, as a user sees it: the status is 128 plus the signal.
TEST(SignalTest, AShellSeesTheStatusOfTheSignal) {
  TempDir dir;
  const std::string input = TiledProtein(dir / "tiled.pdb", 30);
  for (const auto& [signal, expected] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string output = dir / "scene.3ds";
    // The shell starts the converter in the background (with job control,
    // so that SIGINT is not ignored there), stops it once its temporary
    // holds data, and reports the status it waited for.
    std::filesystem::remove(output);
    const std::string script = "set -m; '" ZELTO_CONVERT_PATH "' '" + input + "' -o '" + output +
                               "' -q & pid=$!; "
                               "while ! find '" +
                               dir.Path() +
                               "' -name '.zelto-*' -size +0 | grep -q .; do "
                               "  kill -0 $pid 2>/dev/null || break; sleep 0.01; done; "
                               "kill -" +
                               std::to_string(signal) + " $pid; wait $pid; echo \"status $?\"";
    const RunResult run = RunProgram({"bash", "-c", script});
    EXPECT_NE(run.Out.find("status " + std::to_string(expected)), std::string::npos)
        << run.Out << run.Err;
    EXPECT_FALSE(std::filesystem::exists(output));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".zelto-"));
  }
}

}  // namespace
}  // namespace zelto
