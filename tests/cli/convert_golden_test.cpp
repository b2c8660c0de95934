// The converter's files byte for byte: every corpus molecule in every output
// format with the default options, and a few molecules with each option
// that changes what a scene is made of, give the files recorded in
// tests/data/golden/outputs.txt (their length, CRC-32 and FNV-1a digest).
// The record was made by the converter before the scene was described
// separately from its outputs; any change to the bytes of a default output
// shows here, with the case and the file named.
//
// ZELTO_GOLDEN_OUT=FOLDER writes each case's lines to FOLDER/<case>.txt
// instead of comparing them (for a deliberate change of the files; see the
// README beside the record).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "cli_test_support.h"

namespace zelto {
namespace {

using namespace cli_testing;

const std::string kRecord = ZELTO_SOURCE_ROOT "/tests/data/golden/outputs.txt";

// No output of the corpus comes near this; a writer that runs away is
// stopped by the system (SIGXFSZ) instead of filling the disk.
constexpr rlim_t kLargestFile = rlim_t{512} << 20;

struct GoldenCase {
  std::string Name;   // the record's case name
  std::string Input;  // below the corpus folder (or examples/)
  std::vector<std::string> Options;
  std::vector<std::string> Outputs;  // file names; side files (.bin, .mtl) are found beside
};

void PrintTo(const GoldenCase& c, std::ostream* out) {
  *out << c.Name;
}

std::string CaseName(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

const std::vector<std::string> kEveryFormat = {"out.3ds", "out.asc", "out.glb", "out.gltf",
                                               "out.obj", "out.stl", "out.3mf"};

std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  for (const std::string folder : {"pdb", "mol2", "mdl", "xyz", "alchemy", "charmm", "malformed"})
    for (const std::string& name : test_files::FolderEntries(kCorpus + "/" + folder))
      cases.push_back({CaseName(folder + "/" + name), folder + "/" + name, {}, kEveryFormat});
  // Each option that changes the scene, on a protein with hydrogens and a
  // small molecule with unbonded parts.
  const std::vector<std::pair<std::string, std::vector<std::string>>> variants = {
      {"sticks", {"--mode", "sticks"}},
      {"spacefill", {"--mode", "spacefill"}},
      {"cpk", {"--mode", "cpk", "--cpk-atom-radius", "45", "--cpk-bond-radius", "30"}},
      {"radii", {"--atom-radius", "60", "--bond-radius", "50"}},
      {"bond_colours", {"--bond-colours", "atoms", "--bond-material", "gold"}},
      {"turned", {"--turn", "3,-2"}},
      {"hidden", {"--hide-hydrogens", "--hide-unbonded"}},
      {"outputs",
       {"--instancing", "--scale", "0.01", "--no-material-definitions", "--no-cast-shadows",
        "--receive-shadows", "--bond-material", "silver"}},
  };
  for (const std::string input : {"pdb/1DRF.pdb", "mol2/culgi_11.mol2"})
    for (const auto& [variant, options] : variants)
      cases.push_back({CaseName(input + "_" + variant),
                       input,
                       options,
                       {"out.3ds", "out.asc", "out.glb", "out.gltf", "out.obj", "out.3mf"}});
  // The preview image, turned, in each mode.
  for (const std::string mode : {"sticks", "ball-and-stick", "cpk"})
    cases.push_back(
        {CaseName("preview_1ubq_" + mode),
         "pdb/1ubq.pdb",
         {"--mode", mode, "--turn", "1,2", "--preview", "preview.png", "--size", "240x180"},
         {"out.3ds", "preview.png"}});
  return cases;
}

// "<length> <crc32> <fnv1a64>" of a file's bytes.
std::string Digest(const std::string& bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  uint64_t fnv = 0xcbf29ce484222325ull;
  for (const char c : bytes) fnv = (fnv ^ uint8_t(c)) * 0x100000001b3ull;
  char text[64];
  std::snprintf(text, sizeof text, "%zu %08lx %016llx", bytes.size(), crc,
                static_cast<unsigned long long>(fnv));
  return text;
}

// The record's lines of one case, by file name.
std::map<std::string, std::string> Recorded(const std::string& name) {
  std::map<std::string, std::string> lines;
  std::ifstream in(kRecord);
  for (std::string line; std::getline(in, line);) {
    // "<case> <file> <digest>"
    const size_t first = line.find(' ');
    if (first == std::string::npos || line.substr(0, first) != name) continue;
    const size_t second = line.find(' ', first + 1);
    if (second == std::string::npos) continue;
    lines[line.substr(first + 1, second - first - 1)] = line.substr(second + 1);
  }
  return lines;
}

class GoldenFiles : public ::testing::TestWithParam<GoldenCase> {
 protected:
  static void SetUpTestSuite() {
    rlimit limit{kLargestFile, kLargestFile};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  TempDir dir;
};

TEST_P(GoldenFiles, AreTheRecordedBytes) {
  const GoldenCase& c = GetParam();
  std::map<std::string, std::string> made;
  for (const std::string& output : c.Outputs) {
    if (output == "preview.png") continue;  // written beside the scene
    std::vector<std::string> arguments{kCorpus + "/" + c.Input, "-o", dir / output};
    for (const std::string& option : c.Options)
      arguments.push_back(option == "preview.png" ? std::string(dir / option) : option);
    const RunResult run = Convert(arguments);
    // A file that cannot be made (a print of unbonded atoms, a scene with
    // nothing to show) is recorded as its exit status.
    made[output + ".status"] = std::to_string(run.Status);
  }
  for (const std::string& name : test_files::FolderEntries(dir.Path()))
    made[name] = Digest(ReadFile(dir / name));

  if (const char* folder = std::getenv("ZELTO_GOLDEN_OUT")) {
    std::ofstream out(std::string(folder) + "/" + c.Name + ".txt");
    for (const auto& [file, digest] : made) out << c.Name << ' ' << file << ' ' << digest << '\n';
    GTEST_SKIP() << "recorded in " << folder;
  }
  const std::map<std::string, std::string> recorded = Recorded(c.Name);
  ASSERT_FALSE(recorded.empty()) << "no line of " << c.Name << " in " << kRecord;
  for (const auto& [file, digest] : recorded) {
    const auto found = made.find(file);
    if (found == made.end())
      ADD_FAILURE() << file << " was not written";
    else
      EXPECT_EQ(found->second, digest) << file << " differs from the recorded file";
  }
  for (const auto& [file, digest] : made)
    EXPECT_TRUE(recorded.count(file)) << file << " was written, but the record has no such file";
}

INSTANTIATE_TEST_SUITE_P(Record, GoldenFiles, ::testing::ValuesIn(GoldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return info.param.Name;
                         });

}  // namespace
}  // namespace zelto
