// Temporary names that tell their writer: a temporary is stale only when
// its writer on this machine is gone, and only stale ones are swept.
#include "base/temporary_names.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_files.h"

namespace zelto {
namespace {

// The tag of a process that has ended: a child that exits at once.
std::string TagOfAnEndedProcess() {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string tag = TemporaryOwnerTag();
    (void)!::write(pipe[1], tag.data(), tag.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  char buffer[128];
  const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

TEST(TemporaryNames, OnlyATemporaryWhoseWriterOnThisMachineIsGoneIsStale) {
  const std::string ours = TemporaryFileName(".", ".tmp");
  const std::string tag = TemporaryOwnerTag();
  EXPECT_TRUE(ours.starts_with(".zelto-" + tag + "-") && ours.ends_with(".tmp")) << ours;
  const std::string ended = TagOfAnEndedProcess();
  ASSERT_FALSE(ended.empty());
  const std::string machine = tag.substr(0, tag.find('-'));
  const std::string pid = std::to_string(::getpid());
  struct Case {
    std::string Name;
    bool Stale;
  };
  const std::vector<Case> cases = {
      {ours, false},
      {"zelto-" + tag + "-Ab12Cd.glb", false},  // a standard stream's, of this live process
      {".zelto-" + ended + "-0123abcd.tmp", true},
      {"zelto-" + ended + "-Ab12Cd.glb", true},
      // This process's id with another start: the id was taken again.
      {".zelto-" + machine + "-" + pid + "-1-0123abcd.tmp", true},
      {".zelto-01234567-" + ended.substr(machine.size() + 1) + "-0123abcd.tmp", false},
      {".zelto-1234abcd.tmp", false},  // no writer told
      {".zelto-" + machine + "-x-1-0123abcd.tmp", false},
      {"zelto-test-AbCdEf", false},
      {"scene.glb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsStaleTemporary(c.Name), c.Stale) << c.Name;
}

TEST(TemporaryNames, TheSweepRemovesTheStaleFilesAlone) {
  test_files::TempDir dir;
  const std::string stale = dir / (".zelto-" + TagOfAnEndedProcess() + "-0123abcd.tmp");
  const std::string live = dir / TemporaryFileName(".", ".tmp");
  const std::string folder = dir / (".zelto-" + TagOfAnEndedProcess() + "-folder.tmp");
  test_files::WriteFile(stale, "left by a killed writer");
  test_files::WriteFile(live, "being written");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(RemoveStaleTemporaries(dir.Path()), 1u);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::is_directory(folder));  // only files are temporaries
}

}  // namespace
}  // namespace zelto
