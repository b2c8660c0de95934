// Selections over a million atoms: 1UBQ (protein and its waters) tiled on a
// grid of copies, each copy a chain of its own. Each benchmark measures
// ours and a yardstick side by side in every iteration and prints the ratio:
// the keyword and property selections against one plain pass that reads
// every atom's residue, chain and position (the least any selection must
// do), "within" against gemmi's NeighborSearch answering the same question
// over the same atoms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <gemmi/model.hpp>
#include <gemmi/neighbor.hpp>
#include <string>

#include "model/selection.h"
#include "support/tile_molecule.h"
#include "view/loading.h"

namespace zelto {
namespace {

constexpr int64_t kAtoms = 1'000'000;

struct Tiled {
  Model model;
  TypeTable types;
};

// 1UBQ copied on a cubic grid 10 Angstrom apart, cut at kAtoms atoms.
const Tiled& TiledUbiquitin() {
  static const Tiled* tiled = [] {
    Model source;
    TypeTable types;
    ViewState view;
    InputScanner input;
    CollectingMessages messages;
    PrepareLoad(source, view);
    LoadMolecule(source, types, view, input, messages, 1,
                 ZELTO_SOURCE_ROOT "/tests/data/corpus/pdb/1ubq.pdb");
    auto* out = new Tiled;
    out->types = types;
    bench::TileAtoms(source, kAtoms, out->model, messages, [](const Atom&) { return true; });
    return out;
  }();
  return *tiled;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The yardstick of a selection: one pass reading every atom's residue name,
// chain and position.
uint64_t OnePass(const Model& model) {
  uint64_t sum = 0;
  for (const Atom& atom : model.CurrentMolecule->AtomList)
    sum += atom.ResidueName + atom.Chain + uint32_t(atom.X ^ atom.Y ^ atom.Z);
  return sum;
}

void BM_Select(benchmark::State& state, const char* text) {
  const Tiled& tiled = TiledUbiquitin();
  double ours = 0, floor = 0;
  size_t selected = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const ParsedSelection parsed = ParseSelection(text);
    const std::vector<uint8_t> flags = SelectAtoms(tiled.model, tiled.types, parsed.Value);
    const auto middle = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(OnePass(tiled.model));
    const auto end = std::chrono::steady_clock::now();
    ours += Seconds(middle - start);
    floor += Seconds(end - middle);
    selected = CountSelected(flags);
    state.SetIterationTime(Seconds(middle - start));
  }
  state.counters["atoms"] = double(tiled.model.AtomCount);
  state.counters["selected"] = double(selected);
  state.counters["ratio_to_one_pass"] = ours / floor;
}

// gemmi's answer to "within D of water": the waters in a NeighborSearch
// grid, every atom asking for the waters around it.
size_t GemmiWithinOfWater(const Model& model, double distance) {
  gemmi::Model waters("1");
  waters.chains.emplace_back("W");
  gemmi::Residue residue;
  residue.name = "HOH";
  std::vector<gemmi::Position> positions;
  positions.reserve(size_t(model.AtomCount));
  const uint32_t hoh = model.Names.Ids.at("HOH");
  for (const Atom& atom : model.CurrentMolecule->AtomList) {
    const gemmi::Position p(atom.X / double(kUnitsPerAngstrom), atom.Y / double(kUnitsPerAngstrom),
                            atom.Z / double(kUnitsPerAngstrom));
    positions.push_back(p);
    if (atom.ResidueName != hoh) continue;
    gemmi::Atom water;
    water.name = "O";
    water.element = gemmi::El::O;
    water.pos = p;
    residue.atoms.push_back(water);
  }
  waters.chains[0].residues.push_back(std::move(residue));
  gemmi::NeighborSearch search(waters, gemmi::UnitCell(), distance);
  search.populate();
  size_t near = 0;
  for (const gemmi::Position& p : positions) {
    bool found = false;
    search.for_each(p, '\0', float(distance),
                    [&](gemmi::NeighborSearch::Mark&, float) { found = true; });
    near += found;
  }
  return near;
}

void BM_WithinOfWater(benchmark::State& state) {
  const Tiled& tiled = TiledUbiquitin();
  const double distance = double(state.range(0));
  const std::string text = "within " + std::to_string(state.range(0)) + " of water";
  double ours = 0, peer = 0;
  size_t selected = 0, peerSelected = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint8_t> flags =
        SelectAtoms(tiled.model, tiled.types, ParseSelection(text).Value);
    const auto middle = std::chrono::steady_clock::now();
    peerSelected = GemmiWithinOfWater(tiled.model, distance);
    const auto end = std::chrono::steady_clock::now();
    ours += Seconds(middle - start);
    peer += Seconds(end - middle);
    selected = CountSelected(flags);
    state.SetIterationTime(Seconds(middle - start));
  }
  state.counters["selected"] = double(selected);
  state.counters["gemmi_selected"] = double(peerSelected);
  state.counters["ratio_to_gemmi"] = ours / peer;
}

BENCHMARK_CAPTURE(BM_Select, protein_and_chain, "protein and chain C7")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Select, not_water, "not water")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Select, residues_and_elements, "resi 10-40 and element C N or resname HOH")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Select, within_of_one_chain, "within 5 of (chain C7 and resi 1-10)")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WithinOfWater)->Arg(3)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelto

BENCHMARK_MAIN();
