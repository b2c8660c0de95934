// Output rate of a .3DS export through Trivex (sizing and writing pass)
// against one large fwrite of the same bytes, measured in the same run.
//
// The scene is 100,000 sphere instances of 42 vertices and 80 faces, the
// size of the program's usual sphere template. The last line printed is the
// ratio of the two rates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "trivex/trivex.h"

namespace {

constexpr int kSpheres = 100000;
constexpr int kVertices = 42;
constexpr int kFaces = 80;

void put16(std::vector<unsigned char>& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

void putReal(std::vector<unsigned char>& b, float v) {
  unsigned char bytes[4];
  std::memcpy(bytes, &v, 4);
  b.insert(b.end(), bytes, bytes + 4);
}

struct Sphere {
  std::vector<unsigned char> vertices, faces;
};

// Points on a unit sphere and a closed band of triangles over them; only
// the block sizes matter for the rate.
Sphere makeSphere() {
  Sphere s;
  put16(s.vertices, kVertices);
  for (int i = 0; i < kVertices; ++i) {
    const double z = 1.0 - 2.0 * (i + 0.5) / kVertices;
    const double r = std::sqrt(1.0 - z * z), phi = 2.39996323 * i;
    putReal(s.vertices, static_cast<float>(250 * r * std::cos(phi)));
    putReal(s.vertices, static_cast<float>(250 * r * std::sin(phi)));
    putReal(s.vertices, static_cast<float>(250 * z));
  }
  put16(s.faces, kFaces);
  for (int i = 0; i < kFaces; ++i) {
    put16(s.faces, static_cast<uint16_t>(i % kVertices));
    put16(s.faces, static_cast<uint16_t>((i + 1) % kVertices));
    put16(s.faces, static_cast<uint16_t>((i + 2) % kVertices));
  }
  return s;
}

const std::filesystem::path kOutput = std::filesystem::temp_directory_path() / "trivex_bench.3ds";
const std::filesystem::path kReference =
    std::filesystem::temp_directory_path() / "trivex_bench_fwrite.bin";

void writeSpheres(const Sphere& s) {
  char name[16];
  for (int i = 1; i <= kSpheres; ++i) {
    std::snprintf(name, sizeof name, "Atom%02u", static_cast<unsigned>(i));
    WRITE3DSMESH(name, s.faces.data(), s.vertices.data(), 1, "Copper", 0);
  }
}

void BM_TrivexExport(benchmark::State& state) {
  const Sphere sphere = makeSphere();
  for (auto _ : state) {
    OPEN3DSFILE(nullptr);
    writeSpheres(sphere);
    if (OPEN3DSFILE(kOutput.c_str()) != TRIVEX_OPEN_OK) {
      state.SkipWithError("cannot create the output file");
      break;
    }
    WRITE3DSHEADER(nullptr, 0);
    writeSpheres(sphere);
    if (CLOSE3DSFILE() != 1) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(kOutput)));
}

void BM_SingleFwrite(benchmark::State& state) {
  std::ifstream in(kOutput, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError("run BM_TrivexExport first");
    return;
  }
  for (auto _ : state) {
    FILE* out = std::fopen(kReference.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      state.SkipWithError("fwrite failed");
    }
    if (out != nullptr) std::fclose(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_TrivexExport)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SingleFwrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Keeps every rate seen so that the ratio can be printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) rates[run.benchmark_name()] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto library = reporter.rates.find("BM_TrivexExport/min_time:2.000/real_time");
  const auto fwrite = reporter.rates.find("BM_SingleFwrite/min_time:2.000/real_time");
  if (library != reporter.rates.end() && fwrite != reporter.rates.end() && fwrite->second > 0) {
    std::cout << "Trivex export rate / single fwrite rate: " << library->second / fwrite->second
              << " (target at least 0.5)\n";
  }
  std::filesystem::remove(kOutput);
  std::filesystem::remove(kReference);
  benchmark::Shutdown();
}
