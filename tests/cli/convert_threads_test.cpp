// The writing threads change no byte: every corpus file in every output
// format is the same file when the converter does all its work on one
// thread (ZELTO_THREADS=1) and when it writes on threads of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;
namespace fs = std::filesystem;

// Runs the converter with ZELTO_THREADS set to `threads` (empty: unset).
RunResult ConvertWithThreads(const std::string& threads,
                             const std::vector<std::string>& arguments) {
  if (threads.empty())
    ::unsetenv("ZELTO_THREADS");
  else
    ::setenv("ZELTO_THREADS", threads.c_str(), 1);
  RunResult run = Convert(arguments);
  ::unsetenv("ZELTO_THREADS");
  return run;
}

class ThreadsTest : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {};

// Every file of one corpus folder, converted as a batch to one format.
TEST_P(ThreadsTest, EveryFileIsTheSameFileWrittenOnOneThread) {
  const auto& [folder, format] = GetParam();
  std::vector<std::string> inputs;
  for (const auto& entry : fs::directory_iterator(kCorpus + "/" + folder))
    inputs.push_back(entry.path().string());
  std::sort(inputs.begin(), inputs.end());
  {
    TempDir dir;
    RunResult runs[2];
    const std::string threads[2] = {"1", ""};
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> arguments = inputs;
      // -j 1: the threads inside one conversion, not the batch's workers
      // (those are compared in the batch tests; ThreadSanitizer, which
      // runs this test, cannot follow threads into forked processes).
      arguments.insert(arguments.end(),
                       {"-j", "1", "--to", format, "-d", dir / ("out" + std::to_string(i))});
      runs[i] = ConvertWithThreads(threads[i], arguments);
    }
    EXPECT_EQ(runs[0].Status, runs[1].Status) << runs[1].Err;
    EXPECT_EQ(runs[0].Err, Replaced(runs[1].Err, dir / "out1", dir / "out0"));
    const std::vector<std::string> one = test_files::FolderEntries(dir / "out0");
    EXPECT_FALSE(one.empty());
    ASSERT_EQ(one, test_files::FolderEntries(dir / "out1"));
    for (const std::string& name : one) {
      const std::string written = ReadFile(dir / ("out0/" + name));
      EXPECT_FALSE(written.empty()) << name;
      EXPECT_TRUE(written == ReadFile(dir / ("out1/" + name))) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ThreadsTest,
                         ::testing::Combine(::testing::Values("pdb", "mol2", "mdl", "xyz",
                                                              "alchemy", "charmm", "malformed"),
                                            ::testing::Values("3ds", "asc", "gltf", "obj")),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

// `copies` of 1UBQ's protein atoms side by side along x, 60 Angstrom apart
// (no bond between copies); the first `piled` atoms of the last copy packed
// 0.45 Angstrom apart, closer than any molecule holds its atoms.
std::string TiledProtein(int copies, int piled = 0) {
  std::vector<std::string> atoms;
  for (const std::string& line : Lines(ReadFile(kCorpus + "/pdb/1ubq.pdb")))
    if (line.starts_with("ATOM  ")) atoms.push_back(line);
  std::string text;
  for (int copy = 0; copy < copies; ++copy)
    for (size_t i = 0; i < atoms.size(); ++i) {
      const std::string& line = atoms[i];
      char place[32];
      if (copy + 1 == copies && int(i) < piled)
        std::snprintf(place, sizeof place, "%8.3f%8.3f%8.3f", 60.0 * copy + 0.45 * (i % 4),
                      0.45 * (i / 4 % 4), 0.45 * double(i / 16));
      else
        std::snprintf(place, sizeof place, "%8.3f%s", std::stod(line.substr(30, 8)) + 60.0 * copy,
                      line.substr(38, 16).c_str());
      text += line.substr(0, 30) + place + line.substr(54) + "\n";
    }
  return text + "END\n";
}

// A molecule large enough to be perceived and placed on several threads
// gets the bonds and the scene of one thread, and a pile of atoms is refused
// alike.
TEST(ThreadsTest, ALargeMoleculeIsPerceivedAndPlacedAlikeOnManyThreads) {
  struct Case {
    const char* Name;
    int Piled;
    bool Refused;
    bool Instancing;  // the scene's nodes: one per mesh, or one per atom and bond
  } cases[] = {
      {"tiled", 0, false, true}, {"tiled nodes", 0, false, false}, {"piled", 48, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile(dir / "large.pdb", TiledProtein(70, c.Piled));  // 46,000 atoms
    std::string written[2], said[2];
    const std::string threads[2] = {"1", "4"};
    for (int i = 0; i < 2; ++i) {
      const std::string output = dir / ("out" + threads[i] + ".glb");
      std::vector<std::string> arguments{dir / "large.pdb", "-o", output};
      if (c.Instancing) arguments.push_back("--instancing");
      const RunResult run = ConvertWithThreads(threads[i], arguments);
      EXPECT_EQ(run.Status, 0) << run.Err;
      written[i] = ReadFile(output);
      said[i] = Replaced(run.Err, output, "OUT");
    }
    EXPECT_FALSE(written[0].empty());
    EXPECT_TRUE(written[0] == written[1]);
    EXPECT_EQ(said[0], said[1]);
    EXPECT_EQ(said[0].find("Too many atoms in one place") != std::string::npos, c.Refused)
        << said[0];
  }
}

}  // namespace
}  // namespace zelto
