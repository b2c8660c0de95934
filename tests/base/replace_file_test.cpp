// Replacing files: links followed, permissions kept, the in-place fallback
// for folders without room for a temporary and for hard-linked files, and
// temporaries that neither a failure nor a stop signal leaves behind.
#include "base/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/live_temporaries.h"
#include "support/test_files.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using test_files::ReadFile;
using test_files::TempDir;
using test_files::WriteFile;

// The names in a folder, sorted, to see that no temporary is left.
std::vector<std::string> Entries(const std::string& folder) {
  return test_files::FolderEntries(folder);
}

ino_t Inode(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

TEST(ReplaceFile, LinksAreFollowedAndStayLinks) {
  struct Case {
    const char* Name;
    std::function<void(const TempDir&)> Prepare;
    const char* Target;              // what the writer is asked to write
    const char* Written;             // the file that must then hold the new data
    std::vector<std::string> After;  // every entry of the folder afterwards
  };
  const std::vector<Case> cases = {
      {"a new file", [](const TempDir&) {}, "new.txt", "new.txt", {"new.txt"}},
      {"an existing file",
       [](const TempDir& d) { WriteFile(d / "old.txt", "old"); },
       "old.txt",
       "old.txt",
       {"old.txt"}},
      {"an absolute link",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         WriteFile(d / "real/file.txt", "old");
         fs::create_symlink(d / "real/file.txt", d / "link.txt");
       },
       "link.txt",
       "real/file.txt",
       {"link.txt", "real"}},
      {"a chain of relative links",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         WriteFile(d / "real/file.txt", "old");
         fs::create_symlink("file.txt", d / "real/second.txt");
         fs::create_symlink("real/second.txt", d / "first.txt");
       },
       "first.txt",
       "real/file.txt",
       {"first.txt", "real"}},
      {"a dangling link",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         fs::create_symlink("real/later.txt", d / "link.txt");
       },
       "link.txt",
       "real/later.txt",
       {"link.txt", "real"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    c.Prepare(dir);
    const bool wasLink = fs::is_symlink(dir / c.Target);
    const ExportResult result = ReplaceFileContents(dir / c.Target, "new contents");
    ASSERT_TRUE(result.Ok()) << result.Message;
    EXPECT_EQ(result.Note, "");
    EXPECT_EQ(ReadFile(dir / c.Written), "new contents");
    EXPECT_EQ(fs::is_symlink(dir / c.Target), wasLink);
    EXPECT_EQ(Entries(dir.Path()), c.After);
    if (fs::is_directory(dir / "real")) {
      EXPECT_EQ(Entries(dir / "real").size(), fs::exists(dir / "real/second.txt") ? 2u : 1u);
    }
  }
}

TEST(ReplaceFile, PermissionBitsOfAnExistingFileAreKept) {
  const fs::perms cases[] = {
      fs::perms::owner_read | fs::perms::owner_write,
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
          fs::perms::others_read,
      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
  };
  for (const fs::perms perms : cases) {
    TempDir dir;
    WriteFile(dir / "f", "old");
    fs::permissions(dir / "f", perms);
    ASSERT_TRUE(ReplaceFileContents(dir / "f", "new").Ok());
    EXPECT_EQ(fs::status(dir / "f").permissions() & fs::perms::all, perms);
    EXPECT_EQ(ReadFile(dir / "f"), "new");
  }
  // A new file gets what the umask leaves of read and write for all.
  TempDir dir;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(ReplaceFileContents(dir / "fresh", "x").Ok());
  ::umask(mask);
  EXPECT_EQ(fs::status(dir / "fresh").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST(ReplaceFile, AHardLinkedFileIsWrittenInPlaceAndSaysSo) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a much longer old text than the new one");
  fs::create_hard_link(dir / "a.txt", dir / "b.txt");
  const ino_t inode = Inode(dir / "a.txt");

  const ExportResult result = ReplaceFileContents(dir / "a.txt", "short");
  ASSERT_TRUE(result.Ok()) << result.Message;
  EXPECT_NE(result.Note.find("written in place"), std::string::npos) << result.Note;
  EXPECT_NE(result.Note.find("hard links"), std::string::npos) << result.Note;
  EXPECT_NE(result.Note.find("a.txt"), std::string::npos) << result.Note;
  EXPECT_EQ(ReadFile(dir / "b.txt"), "short") << "the other name sees the new data";
  EXPECT_EQ(Inode(dir / "a.txt"), inode);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// Runs `body` as a user without root's power over permissions (in a child
// process when the tests run as root); its exit status.
int RunUnprivileged(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST(ReplaceFile, AWritableFileInAFolderWithoutRoomIsWrittenInPlace) {
  TempDir dir;
  const std::string folder = dir / "locked";
  fs::create_directory(folder);
  WriteFile(folder + "/scene.txt", "old scene");
  WriteFile(folder + "/readonly.txt", "kept");
  fs::permissions(dir.Path(), fs::perms::all);
  fs::permissions(folder + "/scene.txt", fs::perms::all);
  fs::permissions(folder + "/readonly.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  // 1: not written; 2: no note; 3: the read-only file was touched;
  // 4: a new file in the folder was not refused.
  const int outcome = RunUnprivileged([&] {
    const ExportResult written = ReplaceFileContents(folder + "/scene.txt", "new scene");
    if (!written.Ok()) return 1;
    if (written.Note.find("written in place") == std::string::npos ||
        written.Note.find("folder") == std::string::npos)
      return 2;
    const ExportResult refused = ReplaceFileContents(folder + "/readonly.txt", "changed");
    if (refused.Ok() || refused.Message.find("readonly.txt") == std::string::npos) return 3;
    if (ReplaceFileContents(folder + "/new.txt", "x").Status != ExportStatus::CannotCreate)
      return 4;
    return 0;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(ReadFile(folder + "/scene.txt"), "new scene");
  EXPECT_EQ(ReadFile(folder + "/readonly.txt"), "kept");
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"readonly.txt", "scene.txt"}));
}

TEST(ReplaceFile, TargetsThatCannotBeReplacedAreRefusedBeforeWriting) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  struct Case {
    std::string Target;
    std::string Reason;
  } cases[] = {
      {dir / "folder", "Is a directory"},
      {dir / "loop-a", "Too many levels of symbolic links"},
      {dir / "no/such/folder/x", "No such file or directory"},
      {dir.Path() + "/", "no file name"},
      {"", "no file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    ReplacingFile file;
    const ExportResult created = file.Create(c.Target);
    EXPECT_EQ(created.Status, ExportStatus::CannotCreate);
    EXPECT_NE(created.Message.find(c.Reason), std::string::npos) << created.Message;
    EXPECT_NE(created.Message.find("\"" + c.Target + "\""), std::string::npos) << created.Message;
    EXPECT_EQ(file.Stream(), nullptr);
  }
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"folder", "loop-a", "loop-b"}));
}

TEST(ReplaceFile, AnAbandonedOrUncommittedFileLeavesTheOldOne) {
  for (const bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "hard-linked, written in place" : "replaced by a rename");
    TempDir dir;
    WriteFile(dir / "keep.txt", "old");
    if (hardLinked) fs::create_hard_link(dir / "keep.txt", dir / "other.txt");
    const std::vector<std::string> before = Entries(dir.Path());
    std::string temporary;
    {
      ReplacingFile file;
      ASSERT_TRUE(file.Create(dir / "keep.txt").Ok());
      temporary = file.TemporaryPath();
      std::fputs("half a new file", file.Stream());
      EXPECT_TRUE(fs::exists(temporary));
      file.Abandon();
      EXPECT_FALSE(fs::exists(temporary));
      ASSERT_TRUE(file.Create(dir / "keep.txt").Ok());
      temporary = file.TemporaryPath();
      std::fputs("again half", file.Stream());
    }  // never committed
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "old");
    EXPECT_EQ(Entries(dir.Path()), before);
  }
}

TEST(ReplaceFile, ADeviceIsWrittenAsItIs) {
  const ExportResult result = ReplaceFileContents("/dev/null", "nothing to keep");
  EXPECT_TRUE(result.Ok()) << result.Message;
  EXPECT_EQ(result.Note, "");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ReplaceFile, ALongFolderStillGivesAShortEnoughPathToAWriter) {
  TempDir dir;
  std::string deep = dir.Path();
  while (deep.size() < 300) {
    deep += "/" + std::string(50, 'd');
    fs::create_directory(deep);
  }
  ReplacingFile file;
  ASSERT_TRUE(file.Create(deep + "/x.bin", 64).Ok());
  ASSERT_LE(file.TemporaryPath().size(), 64u);
  ASSERT_TRUE(file.CloseStream());
  // A writer that opens the path itself, as the 3DS library does.
  std::FILE* writer = std::fopen(file.TemporaryPath().c_str(), "wb");
  ASSERT_NE(writer, nullptr);
  std::fputs("by path", writer);
  std::fclose(writer);
  ASSERT_TRUE(file.Commit().Ok());
  EXPECT_EQ(ReadFile(deep + "/x.bin"), "by path");
  EXPECT_EQ(Entries(deep), std::vector<std::string>{"x.bin"});
}

// A child process that is writing a file when it gets `signal`.
struct StoppedWriter {
  int Signal;
  bool HardLinked;
};

TEST(ReplaceFile, AStopSignalRemovesTheTemporaryAndKeepsTheOldFile) {
  const StoppedWriter cases[] = {
      {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
  for (const StoppedWriter& c : cases) {
    SCOPED_TRACE(strsignal(c.Signal) + std::string(c.HardLinked ? ", hard-linked" : ""));
    TempDir dir;
    WriteFile(dir / "scene.txt", "old scene");
    if (c.HardLinked) fs::create_hard_link(dir / "scene.txt", dir / "other.txt");
    const std::vector<std::string> before = Entries(dir.Path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      RemoveTemporariesOnSignals();
      ReplacingFile file;
      if (!file.Create(dir / "scene.txt").Ok()) ::_exit(3);
      std::fputs("the first half of a new scene", file.Stream());
      std::fflush(file.Stream());
      const std::string path = file.TemporaryPath() + "\n";
      if (::write(ready[1], path.data(), path.size()) < 0) ::_exit(4);
      ::pause();  // the export goes on until the signal comes
      ::_exit(5);
    }
    ::close(ready[1]);
    std::string temporary;
    char byte = 0;
    while (::read(ready[0], &byte, 1) == 1 && byte != '\n') temporary += byte;
    ::close(ready[0]);
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(fs::exists(temporary)) << temporary;
    ::kill(pid, c.Signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.Signal);
    EXPECT_FALSE(fs::exists(temporary)) << temporary;
    EXPECT_EQ(ReadFile(dir / "scene.txt"), "old scene");
    EXPECT_EQ(Entries(dir.Path()), before);
  }
}

}  // namespace
}  // namespace zelto
