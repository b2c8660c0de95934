// zelto-convert under the faults of the machine it runs on: a disk that
// fills up, a memory limit, a file size limit, a worker or the converter
// killed outright. Whatever happens, no file is lost or damaged and no
// temporary is left behind. The full disks are small tmpfs mounts, made
// where the tests run as root (CI does); elsewhere those tests say so and
// are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/temporary_names.h"
#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;
using test_files::FolderEntries;

const std::string kHelix = kExamples + "/alanine-helix.pdb";

// The sanitizers reserve terabytes of address space at start, so a program
// built with them cannot run under an address-space limit; the memory-limit
// tests run in the Release build's pass.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A tmpfs of `bytes` mounted on a fresh folder for the test's lifetime.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes) {
    if (::geteuid() != 0) {
      why_ = "a small disk is mounted only by root";
      return;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("zelto-test", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return why_; }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> Entries() const { return dir_.Entries(); }
  // Fills the disk with one file up to `leave` bytes of free room.
  void FillLeaving(size_t leave) const {
    const std::filesystem::space_info space = std::filesystem::space(dir_.Path());
    const size_t fill = space.available > leave ? size_t(space.available - leave) : 0;
    std::ofstream(dir_ / "filler", std::ios::binary) << std::string(fill, 'f');
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
};

// The names in `entries` that are temporaries of the programs.
std::vector<std::string> Temporaries(const std::vector<std::string>& entries) {
  std::vector<std::string> found;
  for (const std::string& name : entries)
    if (name.starts_with(".zelto-") || name.starts_with("zelto-")) found.push_back(name);
  return found;
}

// A scene written in place over a file with other hard links, on a disk
// without room for it: the write fails before a byte of the old file is
// overwritten, and both names keep the old data.
TEST(FullDisk, AHardLinkedOutputIsLeftWholeWhenTheNewSceneDoesNotFit) {
  SmallDisk disk(size_t{1} << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  TempDir staging;  // the system's temporary folder, with room
  const std::string output = disk / "scene.3ds", link = disk / "link.3ds";
  const std::string old(200'000, 'o');
  WriteFile(output, old);
  std::filesystem::create_hard_link(output, link);
  disk.FillLeaving(100'000);  // the helix's .3ds takes some 470 KB
  const std::vector<std::string> convert = {
      "env", "TMPDIR=" + staging.Path(), ZELTO_CONVERT_PATH, kHelix, "-q", "-o", output};
  const RunResult full = RunProgram(convert);
  EXPECT_EQ(full.Status, 1);
  EXPECT_NE(full.Err.find("No space left on device"), std::string::npos) << full.Err;
  EXPECT_TRUE(ReadFile(output) == old);
  EXPECT_TRUE(ReadFile(link) == old);
  EXPECT_EQ(Temporaries(disk.Entries()), std::vector<std::string>{});
  EXPECT_EQ(Temporaries(staging.Entries()), std::vector<std::string>{});

  // With room the same command writes the scene under both names.
  std::filesystem::remove(disk / "filler");
  const RunResult room = RunProgram(convert);
  ASSERT_EQ(room.Status, 0) << room.Err;
  const std::string scene = ReadFile(output);
  EXPECT_EQ(scene.substr(0, 2), std::string("\x4d\x4d", 2));
  EXPECT_TRUE(ReadFile(link) == scene);
}

// The process id in a temporary's name (temporary_names.h).
pid_t WriterOf(const std::string& temporary) {
  const std::string name = std::filesystem::path(temporary).filename().string();
  const size_t at = name.find('-', std::string(".zelto-").size()) + 1;
  return pid_t(std::stol(name.substr(at, name.find('-', at) - at)));
}

// How a started program ended: its exit status, or 128 + the signal.
int EndOf(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// A converter killed outright cannot remove its temporary; the next one
// that writes in that folder sees from the name that its writer is gone
// and removes it, and leaves every other file alone: a temporary of a live
// writer, one of another machine sharing the folder, one named otherwise.
TEST(KilledConverter, ItsTemporaryIsRemovedByTheNextRunInThatFolder) {
  TempDir dir;
  const std::string input = TiledProtein(dir / "tiled.pdb", 30);
  const std::string folder = dir / "out";
  std::filesystem::create_directory(folder);
  WriteFile(folder + "/scene.3ds", "the old scene");
  const pid_t pid = StartProgram({ZELTO_CONVERT_PATH, input, "-q", "-o", folder + "/scene.3ds"});
  const std::string temporary = GrowingTemporary(folder, pid);
  ASSERT_FALSE(temporary.empty()) << "the export ended before its temporary was seen";
  EXPECT_EQ(WriterOf(temporary), pid);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(EndOf(pid), 128 + SIGKILL);
  ASSERT_TRUE(std::filesystem::exists(temporary));  // nothing could remove it
  EXPECT_EQ(ReadFile(folder + "/scene.3ds"), "the old scene");

  const std::string live = folder + "/" + TemporaryFileName(".", ".tmp");  // this test's own
  const std::string foreign = folder + "/.zelto-01234567-1-1-000000.tmp";
  const std::string unknown = folder + "/.zelto-1234abcd.tmp";
  for (const std::string& other : {live, foreign, unknown}) WriteFile(other, "someone's");
  const RunResult next = Convert({kHelix, "-q", "-o", folder + "/other.glb"});
  ASSERT_EQ(next.Status, 0) << next.Err;
  EXPECT_FALSE(std::filesystem::exists(temporary));
  for (const std::string& other : {live, foreign, unknown})
    EXPECT_EQ(ReadFile(other), "someone's") << other;
  EXPECT_EQ(ReadFile(folder + "/scene.3ds"), "the old scene");
}

// A worker of a -j batch killed outright: the batch says which input it
// was converting and how it ended, counts it in the exit status, goes on
// with the rest, and removes what the worker left.
TEST(KilledWorker, TheBatchTellsItAndRemovesItsTemporary) {
  TempDir dir;
  const std::string first = TiledProtein(dir / "first.pdb", 30);
  const std::string second = dir / "second.pdb";
  std::filesystem::copy_file(first, second);
  const std::string folder = dir / "out";
  std::filesystem::create_directory(folder);
  TempDir err;
  const int errFd = ::open(err.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = StartProgram({ZELTO_CONVERT_PATH, "-j", "2", first, second, "-d", folder}, "",
                                 {-1, -1, errFd});
  ::close(errFd);
  const std::string temporary = GrowingTemporary(folder, pid);
  ASSERT_FALSE(temporary.empty()) << "the batch ended before a temporary was seen";
  const pid_t worker = WriterOf(temporary);
  ASSERT_NE(worker, pid);  // a worker writes it, not the batch
  ::kill(worker, SIGKILL);
  EXPECT_EQ(EndOf(pid), 1);
  const std::string said = ReadFile(err.File("err"));
  EXPECT_NE(said.find("the conversion ended unexpectedly, by signal 9"), std::string::npos) << said;
  EXPECT_EQ(Temporaries(FolderEntries(folder)), std::vector<std::string>{});
  // The other input was converted.
  const bool firstWritten = std::filesystem::exists(folder + "/first.3ds");
  const bool secondWritten = std::filesystem::exists(folder + "/second.3ds");
  EXPECT_TRUE(firstWritten != secondWritten) << said;
}

// SIGQUIT (Ctrl+\\) is a stop too: the temporary goes, the old file stays,
// and the program ends by the signal.
TEST(QuitSignal, RemovesTheTemporaryAndKeepsTheOldFile) {
  TempDir dir;
  const std::string input = TiledProtein(dir / "tiled.pdb", 30);
  const std::string folder = dir / "out";
  std::filesystem::create_directory(folder);
  WriteFile(folder + "/scene.glb", "the old scene");
  const pid_t pid = StartProgram({ZELTO_CONVERT_PATH, input, "-q", "-o", folder + "/scene.glb"});
  ASSERT_FALSE(GrowingTemporary(folder, pid).empty());
  ::kill(pid, SIGQUIT);
  EXPECT_EQ(EndOf(pid), 128 + SIGQUIT);
  EXPECT_EQ(Temporaries(FolderEntries(folder)), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(folder + "/scene.glb"), "the old scene");
}

// Past a file size limit (ulimit -f) the kernel would end the program by
// SIGXFSZ, leaving its temporary: the write fails instead, and the
// conversion is an error line naming the file, for every format.
TEST(FileSizeLimit, EveryFormatFailsWithALineNamingTheFile) {
  TempDir dir;
  for (const char* format : {"3ds", "asc", "glb", "gltf", "obj", "stl", "3mf"}) {
    SCOPED_TRACE(format);
    const std::string output = dir / (std::string("scene.") + format);
    WriteFile(output, "the old scene");
    // 1UBQ's scenes take from 250 KB (.glb) to 60 MB (.asc).
    const RunResult run = RunProgram({"prlimit", "--fsize=100000", "--", ZELTO_CONVERT_PATH,
                                      kCorpus + "/pdb/1ubq.pdb", "-q", "-o", output});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Err.find("File too large"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(output), std::string::npos) << run.Err;
    EXPECT_TRUE(ReadFile(output) == "the old scene");
    EXPECT_EQ(Temporaries(dir.Entries()), std::vector<std::string>{});
  }
}

// Under an address-space limit (ulimit -v) a compressed input is held to
// half of it: one that would unpack past that is refused with both figures
// and no temporary, and one that unpacks to nearly as much is read as it
// comes (a piece at a time) rather than whole, so it is read to its end.
TEST(MemoryLimit, ACompressedInputIsHeldToHalfOfIt) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under ulimit -v";
  TempDir dir;
  // Members of 100 MB of zeros joined: 2.1 GB and 1.9 GB unpacked.
  ASSERT_EQ(RunProgram({"sh", "-c",
                        "head -c 100000000 /dev/zero | gzip -1 > '" + dir / "member" + "' && " +
                            "for i in $(seq 21); do cat '" + dir / "member" + "'; done > '" +
                            dir / "past.pdb.gz" + "' && for i in $(seq 19); do cat '" +
                            dir / "member" + "'; done > '" + dir / "below.pdb.gz" + "'"})
                .Status,
            0);
  const std::string limit = "--as=4000000000";
  const RunResult past = RunProgram(
      {"prlimit", limit, "--", ZELTO_CONVERT_PATH, dir / "past.pdb.gz", "-o", dir / "past.glb"});
  EXPECT_EQ(past.Status, 1) << past.Err;
  EXPECT_NE(past.Err.find("the decompressed data passes 2.00 GB, half of the address-space limit "
                          "(ulimit -v) (4.00 GB): it is not read"),
            std::string::npos)
      << past.Err;
  const RunResult below = RunProgram(
      {"prlimit", limit, "--", ZELTO_CONVERT_PATH, dir / "below.pdb.gz", "-o", dir / "below.glb"});
  EXPECT_EQ(below.Status, 1) << below.Err;
  EXPECT_NE(below.Err.find("no atoms were read from it"), std::string::npos) << below.Err;
  EXPECT_EQ(Temporaries(dir.Entries()), std::vector<std::string>{});
}

// Memory that runs out while a million atoms are read and shown (ulimit -v
// 200000) is the one error line naming the file, status 1, with nothing
// written and no temporary left, on one thread and on every core (it
// aborted: the bad_alloc of a piece unwound past the threads still joined).
TEST(MemoryLimit, RunningOutOfMemoryIsOneLineNamingTheFile) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under ulimit -v";
  TempDir dir;
  const std::string input = TiledProtein(dir / "large.pdb", 1700);  // about 1,000,000 atoms
  for (const char* threads : {"1", "15"}) {
    SCOPED_TRACE(std::string("ZELTO_THREADS=") + threads);
    const std::string output = dir / "large.glb";
    const RunResult run =
        RunProgram({"env", std::string("ZELTO_THREADS=") + threads, "prlimit", "--as=204800000",
                    "--", ZELTO_CONVERT_PATH, input, "-o", output});
    EXPECT_EQ(run.Status, 1) << run.Err;
    // "Memory allocation failed" while reading, "Not enough memory to
    // export ..." while writing: either names the input and says why.
    EXPECT_TRUE(run.Err.find(input + ": Memory allocation failed") != std::string::npos ||
                run.Err.find(input + ": Not enough memory") != std::string::npos)
        << run.Err;
    EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(Temporaries(dir.Entries()), std::vector<std::string>{});
  }
}

// The tests' own guard (tests/support/file_size_cap.cpp): the test
// program and every program it starts may write no file past 2 GiB, so a
// writer that runs away fails its test instead of filling the disk (what
// the converter does at such a limit: FileSizeLimit above).
TEST(TestGuard, NoTestOrProgramItStartsWritesAFilePastTheCap) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_LE(limit.rlim_cur, rlim_t{2} << 30);
  const RunResult shell = RunProgram({"sh", "-c", "ulimit -f"});
  ASSERT_EQ(shell.Status, 0);
  EXPECT_LE(std::stoull(shell.Out), (uint64_t{2} << 30) / 512) << shell.Out;  // 512-byte blocks
}

}  // namespace
}  // namespace zelto
