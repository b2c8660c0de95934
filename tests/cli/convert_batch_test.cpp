// Batches: -j converts several inputs at a time and writes the same bytes
// and says the same lines as one at a time; --skip-existing keeps the
// outputs that are newer than their inputs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;
namespace fs = std::filesystem;

std::vector<std::string> CorpusFolder(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kCorpus + "/" + folder))
    files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class ManyJobsTest : public ::testing::TestWithParam<std::string> {};

// A corpus folder in every output format, with a missing file among the
// inputs: the files, the lines and the status of -j 6 are those of -j 1.
TEST_P(ManyJobsTest, WriteTheBytesAndSayTheLinesOfOne) {
  const std::string folder = GetParam();
  for (const std::string format : {"3ds", "asc", "gltf", "obj"}) {
    SCOPED_TRACE(folder + " to " + format);
    TempDir dir;
    std::vector<std::string> inputs = CorpusFolder(folder);
    inputs.insert(inputs.begin() + 1, dir / "missing.pdb");
    RunResult runs[2];
    const std::string jobs[2] = {"1", "6"};
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> arguments = inputs;
      arguments.insert(arguments.end(),
                       {"-j", jobs[i], "--to", format, "-d", dir / ("out" + jobs[i])});
      runs[i] = Convert(arguments);
    }
    EXPECT_EQ(runs[0].Status, runs[1].Status);
    EXPECT_EQ(Replaced(runs[0].Err, dir / "out1", "OUT"),
              Replaced(runs[1].Err, dir / "out6", "OUT"));
    EXPECT_NE(runs[0].Err.find("missing.pdb: no such file"), std::string::npos) << runs[0].Err;
    const std::vector<std::string> one = test_files::FolderEntries(dir / "out1");
    EXPECT_FALSE(one.empty());
    ASSERT_EQ(one, test_files::FolderEntries(dir / "out6"));
    for (const std::string& name : one)
      EXPECT_TRUE(ReadFile(dir / ("out1/" + name)) == ReadFile(dir / ("out6/" + name))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ManyJobsTest,
                         ::testing::Values("pdb", "mol2", "mdl", "xyz", "alchemy", "charmm",
                                           "malformed"),
                         [](const auto& info) { return info.param; });

// A template that cannot be read concerns every input: the batch stops after
// the first, as it does one at a time, and writes nothing.
TEST(BatchTest, AFailureOfEveryInputStopsManyJobsAsItStopsOne) {
  TempDir dir;
  WriteFile(dir / "broken.asc", "not a template\n");
  const std::vector<std::string> inputs = {kExamples + "/ethanol.mol2", kExamples + "/benzene.xyz",
                                           kCorpus + "/pdb/1ubq.pdb"};
  std::string said[2];
  for (int i = 0; i < 2; ++i) {
    const std::string jobs = i == 0 ? "1" : "3";
    std::vector<std::string> arguments = inputs;
    arguments.insert(arguments.end(),
                     {"--sphere", dir / "broken.asc", "-j", jobs, "-d", dir / ("out" + jobs)});
    const RunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("zelto-convert: stopped: the remaining 2 inputs were not converted"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(test_files::FolderEntries(dir / ("out" + jobs)), std::vector<std::string>{});
    said[i] = Replaced(run.Err, dir / ("out" + jobs), "OUT");
  }
  EXPECT_EQ(said[0], said[1]);
}

void SetModified(const std::string& path, std::chrono::seconds ago) {
  const auto when = fs::file_time_type::clock::now() - ago;
  fs::last_write_time(path, when);
}

// --skip-existing keeps an output only when it is newer than its input; the
// kept ones are said in a line (but not with -q), every other is written.
TEST(BatchTest, SkipExistingKeepsOnlyOutputsNewerThanTheirInputs) {
  enum class Output { Newer, SameTime, Older, Missing };
  struct Case {
    std::string Input;
    Output Before;
    bool Kept;
  };
  const std::vector<Case> cases = {
      {"ethanol.mol2", Output::Newer, true},
      {"benzene.xyz", Output::SameTime, false},
      {"alanine-helix.pdb", Output::Older, false},
      {"1ubq.pdb", Output::Missing, false},
  };
  for (const bool quiet : {false, true}) {
    for (const std::string jobs : {"1", "3"}) {
      SCOPED_TRACE("-j " + jobs + (quiet ? " -q" : ""));
      TempDir dir;
      fs::create_directory(dir / "out");
      std::vector<std::string> arguments;
      for (const Case& c : cases) {
        const std::string input = dir / c.Input;
        fs::copy_file(c.Input == "1ubq.pdb" ? kCorpus + "/pdb/1ubq.pdb" : kExamples + "/" + c.Input,
                      input);
        SetModified(input, std::chrono::seconds(100));
        arguments.push_back(input);
        const std::string output = dir / ("out/" + fs::path(c.Input).stem().string() + ".3ds");
        if (c.Before == Output::Missing) continue;
        WriteFile(output, "an earlier scene");
        if (c.Before == Output::Newer) SetModified(output, std::chrono::seconds(50));
        if (c.Before == Output::SameTime) fs::last_write_time(output, fs::last_write_time(input));
        if (c.Before == Output::Older) SetModified(output, std::chrono::seconds(200));
      }
      arguments.insert(arguments.end(), {"--skip-existing", "-j", jobs, "-d", dir / "out"});
      if (quiet) arguments.push_back("-q");
      const RunResult run = Convert(arguments);
      EXPECT_EQ(run.Status, 0) << run.Err;
      std::string expectedLines;
      for (const Case& c : cases) {
        SCOPED_TRACE(c.Input);
        const std::string output = dir / ("out/" + fs::path(c.Input).stem().string() + ".3ds");
        ASSERT_TRUE(fs::exists(output));
        EXPECT_EQ(ReadFile(output) == "an earlier scene", c.Kept);
        if (c.Kept && !quiet)
          expectedLines += "zelto-convert: " + dir / c.Input + ": skipped: \"" + output +
                           "\" is newer than the input\n";
      }
      EXPECT_EQ(run.Err, expectedLines);
    }
  }
}

}  // namespace
}  // namespace zelto
