// Secondary structure and cartoons of large assemblies on one core: 1UBQ's
// protein tiled on a grid of copies, each copy a chain of its own. Each
// benchmark measures ours and a yardstick side by side in every iteration
// and prints the ratio:
// - the hydrogen-bond assignment of 100,000 residues against one pass that
//   reads every backbone atom's position (the least any assignment must
//   read);
// - the cartoon of a 100,000-atom assembly (its assignment included)
//   against writing its vertices, normals and triangles once to fresh
//   memory (the least any mesh of that size costs), with the mesh's size as
//   a quantized glTF would store it (positions as three shorts, normals as
//   three bytes, each padded to 4 bytes, 16-bit indices).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "model/secondary_structure.h"
#include "scene/cartoon.h"
#include "support/tile_molecule.h"
#include "view/loading.h"

namespace zelto {
namespace {

struct Tiled {
  Model model;
  TypeTable types;
};

// The protein of 1UBQ (no waters) copied on a cubic grid 10 A apart, cut at
// `wanted` atoms.
std::unique_ptr<Tiled> TiledUbiquitin(int64_t wanted) {
  Model source;
  TypeTable types;
  ViewState view;
  InputScanner input;
  CollectingMessages messages;
  PrepareLoad(source, view);
  LoadMolecule(source, types, view, input, messages, 1,
               ZELTO_SOURCE_ROOT "/tests/data/corpus/pdb/1ubq.pdb");
  auto out = std::make_unique<Tiled>();
  out->types = types;
  bench::TileAtoms(source, wanted, out->model, messages,
                   [&](const Atom& atom) { return NameText(source, atom.ResidueName) != "HOH"; });
  BuildResidues(out->model);
  return out;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The yardstick of the assignment: one pass over the backbone atoms.
double BackbonePass(const Model& model) {
  const uint32_t n = model.Names.Ids.at("N"), ca = model.Names.Ids.at("CA"),
                 c = model.Names.Ids.at("C"), o = model.Names.Ids.at("O");
  double sum = 0;
  for (const Atom& atom : model.CurrentMolecule->AtomList)
    if (atom.AtomName == n || atom.AtomName == ca || atom.AtomName == c || atom.AtomName == o)
      sum += double(atom.X) + atom.Y + atom.Z;
  return sum;
}

void BM_SecondaryStructure100kResidues(benchmark::State& state) {
  // 76 residues of 602 atoms a copy: 100,000 residues in 792,000 atoms.
  static const std::unique_ptr<Tiled> tiled = TiledUbiquitin(792'100);
  double ours = 0, yardstick = 0;
  size_t helix = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const SecondaryAssignment a = ComputeSecondaryStructure(tiled->model);
    ours += Seconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(BackbonePass(tiled->model));
    yardstick += Seconds(std::chrono::steady_clock::now() - start);
    helix = size_t(std::count(a.Kinds.begin(), a.Kinds.end(), Structure::AlphaHelix));
  }
  const double n = double(state.iterations());
  state.counters["residues"] = double(tiled->model.Residues.size());
  state.counters["helix_residues"] = double(helix);
  state.counters["ours_s"] = ours / n;
  state.counters["backbone_pass_s"] = yardstick / n;
  state.counters["ratio"] = ours / yardstick;
}
BENCHMARK(BM_SecondaryStructure100kResidues)->Unit(benchmark::kMillisecond)->UseRealTime();

// Vertices, normals and triangles written once to fresh memory.
double WriteOnce(size_t vertices, size_t triangles) {
  std::vector<float> positions(vertices * 3), normals(vertices * 3);
  std::vector<uint32_t> indices(triangles * 3);
  for (size_t i = 0; i < positions.size(); ++i) {
    positions[i] = float(i);
    normals[i] = float(i);
  }
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
  return double(positions[vertices]) + normals[vertices] + indices[triangles];
}

void BM_Cartoon100kAtoms(benchmark::State& state) {
  static const std::unique_ptr<Tiled> tiled = TiledUbiquitin(100'000);
  const bool trace = state.range(0) != 0;
  CartoonStyle style;
  style.Trace = trace;
  double ours = 0, yardstick = 0;
  size_t vertices = 0, triangles = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const SecondaryAssignment a = ComputeSecondaryStructure(tiled->model);
    const std::vector<CartoonMesh> meshes = BuildCartoon(tiled->model, a.Kinds, style);
    ours += Seconds(std::chrono::steady_clock::now() - start);
    vertices = triangles = 0;
    for (const CartoonMesh& m : meshes) {
      vertices += m.VertexCount();
      triangles += m.TriangleCount();
    }
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(WriteOnce(vertices, triangles));
    yardstick += Seconds(std::chrono::steady_clock::now() - start);
  }
  const double n = double(state.iterations());
  state.counters["residues"] = double(tiled->model.Residues.size());
  state.counters["vertices"] = double(vertices);
  state.counters["triangles"] = double(triangles);
  state.counters["quantized_glb_MB"] = (double(vertices) * 12 + double(triangles) * 6) / 1e6;
  state.counters["ours_s"] = ours / n;
  state.counters["write_once_s"] = yardstick / n;
  state.counters["ratio"] = ours / yardstick;
}
BENCHMARK(BM_Cartoon100kAtoms)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("trace")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelto

BENCHMARK_MAIN();
