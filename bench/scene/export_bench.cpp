// Export speed: a 100,000-atom ball-and-stick scene (42-vertex spheres,
// 8-sided cylinders) written as .3DS and as .ASC, each next to one plain
// fwrite of the same number of bytes to the same folder, so the rates can be
// compared within one run. Rates are of wall-clock time, since the file
// system's work is part of an export. The check every export makes first,
// that the scene holds an object at all, is timed on the same scene, so its
// share of an export shows beside it. Files go to $TMPDIR (default /tmp).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/asc_writer.h"
#include "scene/describe.h"
#include "scene/export3ds.h"
#include "scene/trivex_direct.h"

namespace zelto {
namespace {

constexpr int kAtoms = 100000;
constexpr int kRow = 50;        // atoms per chain
constexpr int32_t kStep = 380;  // 1.5 Angstrom

struct Fixture {
  Model model;
  TypeTable types;
  SceneOptions options;
  TemplateStores templates;
  ViewState view;
  CollectingMessages messages;

  Fixture() {
    const char* names[] = {" C  ", " N  ", " O  ", " S  "};
    std::vector<Atom*> atoms;
    for (int i = 0; i < kAtoms; ++i) {
      Atom* atom = NewAtom(model, messages);
      const int row = i / kRow;
      atom->X = (i % kRow) * kStep - kRow * kStep / 2;
      atom->Y = (row % 45) * kStep - 22 * kStep;
      atom->Z = (row / 45) * kStep - 22 * kStep;
      atom->TypeIndex =
          TypeIndexOf(types,
                      TypeName{names[i % 4][0], names[i % 4][1], names[i % 4][2], names[i % 4][3]},
                      kTypeLimit)
              .value_or(0);
      FinishAtom(model, types, *atom);
      atoms.push_back(atom);
      if (i % kRow != 0) AddBond(model, *atoms[i - 1], *atom, OrderSingle, messages);
    }
    const std::string root = std::string(ZELTO_SOURCE_ROOT) + "/data/templates/";
    LoadTemplate(templates.Sphere, TemplateShape::Sphere, root + "sphere-42.asc", messages);
    LoadTemplate(templates.Cylinder, TemplateShape::Cylinder, root + "cylinder-8.asc", messages);
    ResetView(view);
    view.ModelRadius = 12000;
    // A turned view, so the 3DS placement does its full arithmetic.
    view.Rotation = {{{0.6, 0, -0.8}, {0, 1, 0}, {0.8, 0, 0.6}}};
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// The scene an output describes: ball and stick as the window shows it, for
// an output that follows the turn and the mode as `follows` says.
Scene SceneFor(const Fixture& s, OutputFollows follows) {
  return Describe(s.model, s.types,
                  StyleForOutput(StyleOfView(DisplayBallStick, s.options, s.view), follows));
}

constexpr OutputFollows kThreeDs{true, true}, kAsc{false, false};

std::string OutputPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

size_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<size_t>(size);
}

void BM_Export3ds(benchmark::State& state) {
  Fixture& s = TheFixture();
  const TrivexCalls trivex = DirectTrivexCalls();
  const std::string path = OutputPath("zelto-bench.3ds");
  for (auto _ : state) {
    // The scene is described in every round, as each save describes it.
    const Scene scene = SceneFor(s, kThreeDs);
    const ExportResult result =
        Export3ds({path, scene, s.templates, s.options, MaterialBlock{}, trivex, s.messages});
    if (!result.Ok()) state.SkipWithError(result.Message.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize(path)));
  state.counters["file_MB"] = double(FileSize(path)) / 1e6;
  std::filesystem::remove(path);
}

void BM_ExportAsc(benchmark::State& state) {
  Fixture& s = TheFixture();
  const std::string path = OutputPath("zelto-bench.asc");
  for (auto _ : state) {
    const Scene scene = SceneFor(s, kAsc);
    const ExportResult result = ExportAsc(
        {path, scene, s.templates, s.options, MaterialBlock{}, TrivexCalls{}, s.messages});
    if (!result.Ok()) state.SkipWithError(result.Message.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize(path)));
  state.counters["file_MB"] = double(FileSize(path)) / 1e6;
  std::filesystem::remove(path);
}

// Describing the scene, which every export does before it writes.
void BM_Describe(benchmark::State& state) {
  Fixture& s = TheFixture();
  for (auto _ : state) benchmark::DoNotOptimize(SceneFor(s, kThreeDs).Spheres.Count());
}

// One fwrite of `bytes` bytes into a fresh file, closed: the yardstick.
void FwriteOnce(benchmark::State& state, size_t bytes) {
  std::vector<char> data(bytes, 'z');
  const std::string path = OutputPath("zelto-bench.raw");
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data.data(), 1, data.size(), file) != data.size())
      state.SkipWithError("fwrite failed");
    if (file) std::fclose(file);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  std::filesystem::remove(path);
}

// The sizes of the two exports, measured once.
size_t ExportSize(bool asc) {
  Fixture& s = TheFixture();
  const std::string path = OutputPath(asc ? "zelto-size.asc" : "zelto-size.3ds");
  if (asc)
    ExportAsc({path, SceneFor(s, kAsc), s.templates, s.options, MaterialBlock{}, TrivexCalls{},
               s.messages});
  else
    Export3ds({path, SceneFor(s, kThreeDs), s.templates, s.options, MaterialBlock{},
               DirectTrivexCalls(), s.messages});
  const size_t size = FileSize(path);
  std::filesystem::remove(path);
  return size;
}

void BM_FwriteLike3ds(benchmark::State& state) {
  static const size_t bytes = ExportSize(false);
  FwriteOnce(state, bytes);
}

void BM_FwriteLikeAsc(benchmark::State& state) {
  static const size_t bytes = ExportSize(true);
  FwriteOnce(state, bytes);
}

BENCHMARK(BM_FwriteLike3ds)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Export3ds)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Describe)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();
BENCHMARK(BM_FwriteLikeAsc)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_ExportAsc)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace
}  // namespace zelto

BENCHMARK_MAIN();
