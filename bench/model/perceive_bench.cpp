// Bond perception at 10^4 to 10^6 atoms of protein-like density, and the
// memory the model holds per atom and per bond.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <random>

#include "model/perceive.h"
#include "support/random_molecule.h"

namespace zelto {
namespace {

using bench::BuildRandomMolecule;

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

void BM_PerceiveBonds(benchmark::State& state) {
  const int64_t n = state.range(0);
  TypeTable types;
  CollectingMessages messages;
  Model model;
  const size_t before = HeapInUse();
  BuildRandomMolecule(model, types, messages, n);
  for (auto _ : state) {
    PerceiveBonds(model, types, messages);
    benchmark::DoNotOptimize(model.BondCount);
  }
  const double heap = double(HeapInUse() - before);
  const double bonds = model.BondCount;
  state.counters["atoms/s"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bonds"] = bonds;
  // Heap held by the model after perception, against the budget of
  // 100 bytes per atom plus 40 per bond.
  state.counters["model_bytes"] = heap;
  state.counters["budget_ratio"] = heap / (100.0 * n + 40.0 * bonds);
}

// The worst a file can do below the refusal bounds: every grid cell holding
// as many coincident atoms as is accepted, next to full cells all round, each
// just out of reach of its neighbours (`spacing` 1) or within it (0, which is
// refused for too many bonds as soon as the first atom has them).
void BM_PerceiveCrowdedCells(benchmark::State& state) {
  const int64_t n = state.range(0);
  TypeTable types;
  CollectingMessages messages;
  Model model;
  const int32_t edge = 2 * 170 + 125 + int32_t(state.range(1));  // carbon only
  const int perCell = 64;
  const auto cells = int64_t(std::cbrt(double(n) / perCell)) + 1;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t cell = i / perCell;
    Atom* a = NewAtom(model, messages);
    a->X = int32_t(cell % cells) * edge;
    a->Y = int32_t(cell / cells % cells) * edge;
    a->Z = int32_t(cell / cells / cells) * edge;
    a->TypeIndex = 2;  // " C  "
    FinishAtom(model, types, *a);
  }
  for (auto _ : state) {
    PerceiveBonds(model, types, messages);
    benchmark::DoNotOptimize(model.BondCount);
  }
  state.counters["atoms/s"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["refused"] = messages.Texts.empty() ? 0 : 1;
}

BENCHMARK(BM_PerceiveCrowdedCells)
    ->Args({100'000, 1})
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PerceiveBonds)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelto

BENCHMARK_MAIN();
