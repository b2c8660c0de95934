// One full repaint of the preview — what every scroll step costs — with
// QPainter on an offscreen 800 x 800 image, ball and stick, at 10^4 and 10^5
// atoms of protein-like density, in the flat and the depth-sorted style side
// by side (the second argument: 0 flat, 1 depth-sorted). The targets are
// 10 ms at 10^4 atoms and 100 ms at 10^5.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

#include "desktop/painter_canvas.h"
#include "model/perceive.h"
#include "scene/describe.h"
#include "scene/preview.h"
#include "support/random_molecule.h"
#include "view/view.h"

namespace zelto {
namespace {

// Atoms scattered at 0.1 atoms per cubic Angstrom in a protein's element mix,
// bonded by perception, in ball-and-stick mode and fitted to the view.
struct Molecule {
  TypeTable types;
  CollectingMessages messages;
  Model model;
  SceneOptions options;
  ViewState view;

  explicit Molecule(int64_t n) {
    bench::BuildRandomMolecule(model, types, messages, n);
    PerceiveBonds(model, types, messages);
    ResetView(view);
    SetViewSize(view, 800, 800);
    CentreModel(view, model);
    view.ChangeFlags |= AllChangedAfterLoad;
    UpdateView(view);
    view.ChangeFlags = 0;
  }
};

void BM_PreviewRepaint(benchmark::State& state) {
  Molecule molecule(state.range(0));
  const PreviewStyle style = state.range(1) ? PreviewStyle::DepthSorted : PreviewStyle::Flat;
  QImage image(800, 800, QImage::Format_RGB32);
  SpriteCache sprites;  // kept between repaints, as the window keeps it
  for (auto _ : state) {
    // As the window does: the background erased, then the scene described
    // and drawn.
    image.fill(Qt::black);
    QPainter painter(&image);
    PainterCanvas canvas(painter, sprites);
    const Scene scene = Describe(molecule.model, molecule.types,
                                 StyleOfView(DisplayBallStick, molecule.options, molecule.view));
    DrawPreview(scene, molecule.view, canvas, style);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["atoms"] = double(molecule.model.AtomCount);
  state.counters["bonds"] = double(molecule.model.BondCount);
}

BENCHMARK(BM_PreviewRepaint)
    ->ArgNames({"atoms", "sorted"})
    ->ArgsProduct({{10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelto

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
