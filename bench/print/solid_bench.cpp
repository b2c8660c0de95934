// Printable solid speed: the whole build (walk, sizing, level set, meshing,
// tidy-up) of 1UBQ in ball and stick at the default detail, and of 10,000
// and 100,000 atoms (1UBQ tiled) in spacefill, each on one core (TBB held
// to one thread) and on all cores. Beside each spacefill case runs OpenVDB's
// own sphere rasteriser, ParticlesToLevelSet, on the same spheres at the
// voxel size our build settled on, meshed by the same volumeToMesh: the
// library's own route, so "ratio" is our time over the peer's. Counters
// give the triangles, the detail used and the process's peak memory.
#include <benchmark/benchmark.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/ParticlesToLevelSet.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <sys/resource.h>
#include <tbb/global_control.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/scan.h"
#include "print/capsules.h"
#include "print/solid.h"
#include "scene/describe.h"
#include "view/loading.h"

namespace zelto {
namespace {

// 1UBQ copied `copies` times on a grid 30 Angstrom apart, bonds and all.
struct Tiled {
  Model model;
  TypeTable types;
  ViewState view;
  SceneOptions scene;
  DisplayMode mode = DisplayNone;
  CollectingMessages messages;

  Tiled(int copies, int mode) : mode(DisplayMode(mode)) {
    Model source;
    InputScanner input;
    PrepareLoad(source, view);
    LoadMolecule(source, types, view, input, messages, FormatPdb,
                 std::string(ZELTO_SOURCE_ROOT) + "/tests/data/corpus/pdb/1ubq.pdb");
    const auto& atoms = source.CurrentMolecule->AtomList;
    const int side = int(std::ceil(std::cbrt(double(copies))));
    constexpr int32_t kSpacing = 30 * kUnitsPerAngstrom;
    for (int copy = 0; copy < copies; ++copy) {
      const int32_t dx = (copy % side) * kSpacing, dy = (copy / side % side) * kSpacing,
                    dz = (copy / side / side) * kSpacing;
      const size_t first = model.CurrentMolecule ? model.CurrentMolecule->AtomList.size() : 0;
      for (const Atom& a : atoms) {
        Atom* b = NewAtom(model, messages);
        CopyAtomData(*b, a);
        b->X += dx, b->Y += dy, b->Z += dz;
        b->Flags = 0;
        FinishAtom(model, types, *b);
      }
      auto& list = model.CurrentMolecule->AtomList;
      for (const Bond& bond : source.CurrentMolecule->BondList) {
        const size_t i = size_t(bond.First - &atoms[0]), j = size_t(bond.Second - &atoms[0]);
        if (i < atoms.size() && j < atoms.size() && &atoms[i] == bond.First &&
            &atoms[j] == bond.Second)
          AddBond(model, list[first + i], list[first + j], OrderSingle, messages);
      }
    }
    ResetView(view);
  }
  Scene Described() const { return Describe(model, types, StyleOfView(mode, scene, view)); }
};

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// OpenVDB's sphere route at `voxel`: rasterise, mesh, count triangles.
size_t PeerSpheres(const std::vector<Capsule>& spheres, double voxel) {
  struct Particles {
    const std::vector<Capsule>* Items;
    using PosType = openvdb::Vec3R;
    size_t size() const { return Items->size(); }
    void getPos(size_t i, PosType& p) const {
      const Capsule& c = (*Items)[i];
      p = PosType(c.A[0], c.A[1], c.A[2]);
    }
    void getPosRad(size_t i, PosType& p, openvdb::Real& r) const {
      getPos(i, p);
      r = (*Items)[i].Radius;
    }
  } particles{&spheres};
  auto grid = openvdb::createLevelSet<openvdb::FloatGrid>(voxel, 3.0);
  openvdb::tools::ParticlesToLevelSet<openvdb::FloatGrid> raster(*grid);
  raster.setRmin(0.5);
  raster.rasterizeSpheres(particles);
  raster.finalize(true);
  std::vector<openvdb::Vec3s> points;
  std::vector<openvdb::Vec3I> triangles;
  std::vector<openvdb::Vec4I> quads;
  openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0, 0.0, true);
  return triangles.size() + 2 * quads.size();
}

void Solid(benchmark::State& state, int copies, int mode, uint64_t maxTriangles, bool oneCore,
           bool withPeer) {
  openvdb::initialize();
  std::unique_ptr<tbb::global_control> limit;
  if (oneCore)
    limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
  Tiled molecule(copies, mode);
  PrintOptions print;
  print.KeepUnbonded = true;  // every copy counts, joined or not
  print.MaxTriangles = maxTriangles;
  SolidMesh mesh;
  SolidResult result;
  double ours = 0, peer = 0;
  size_t peerTriangles = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Described in every round, as each save describes it.
    result = BuildSolid(molecule.Described(), print, true, mesh);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.Ok()) state.SkipWithError(result.Message.c_str());
    if (withPeer && result.Ok()) {
      state.PauseTiming();
      SizedCapsules sized = SizeForPrint(CollectShownItems(molecule.Described()), print);
      state.ResumeTiming();
      const auto peerStart = std::chrono::steady_clock::now();
      peerTriangles = PeerSpheres(sized.Items, result.Report.DetailMm);
      peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - peerStart).count();
    }
  }
  state.counters["atoms"] = double(molecule.model.AtomCount);
  state.counters["triangles"] = double(mesh.Triangles.size());
  state.counters["detail_mm"] = result.Report.DetailMm;
  state.counters["ours_s"] = ours / double(state.iterations());
  if (withPeer) {
    state.counters["peer_s"] = peer / double(state.iterations());
    state.counters["peer_triangles"] = double(peerTriangles);
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

void Register() {
  struct Case {
    const char* Name;
    int Copies, Mode;
    uint64_t MaxTriangles;
    bool Peer;
  };
  // 100,000 atoms at 1 mm per Angstrom are 15 cm across: their surface
  // needs more than the default million triangles even at the coarsest
  // detail (the converter refuses that), so that case allows five million.
  const Case cases[] = {{"1UBQ_BallStick", 1, DisplayBallStick, 1'000'000, false},
                        {"10k_Spacefill", 15, DisplaySpacefill, 1'000'000, true},
                        {"100k_Spacefill", 152, DisplaySpacefill, 5'000'000, true}};
  for (const Case& c : cases)
    for (bool oneCore : {true, false}) {
      const std::string name = std::string(c.Name) + (oneCore ? "/OneCore" : "/AllCores");
      benchmark::RegisterBenchmark(name.c_str(), Solid, c.Copies, c.Mode, c.MaxTriangles, oneCore,
                                   c.Peer)
          ->Unit(benchmark::kSecond)
          ->UseRealTime()
          ->Iterations(1);
    }
}

const int registered = (Register(), 0);

}  // namespace
}  // namespace zelto

BENCHMARK_MAIN();
