// Turning a molecule in the 3-D view: the frames a second of the OpenGL
// impostor view (MoleculeView, one draw of spheres and one of cylinders,
// each frame a new turn) against the flat preview's repaint of the same
// picture in both its styles, side by side in one run, in ball and stick at
// 10^5 and 10^6 atoms of protein density in an 800 x 800 view. It says the
// OpenGL renderer (llvmpipe on machines without a GPU), the cores and the
// load while it ran. Run it under a display (scripts/with-virtual-display).
//
//   view_bench [ATOMS...]   (default 100000 1000000)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/molecule_view.h"
#include "desktop/painter_canvas.h"
#include "model/perceive.h"
#include "scene/describe.h"
#include "scene/preview.h"
#include "scene/view_instances.h"
#include "support/random_molecule.h"
#include "view/view.h"

namespace zelto {
namespace {

constexpr int kSide = 800;

struct Bench {
  TypeTable types;
  CollectingMessages messages;
  Model model;
  SceneOptions options;
  ViewState view;
  ViewInstances instances;

  explicit Bench(int64_t atoms) {
    bench::BuildRandomMolecule(model, types, messages, atoms);
    PerceiveBonds(model, types, messages);
    ResetView(view);
    SetViewSize(view, kSide, kSide);
    CentreModel(view, model);
    view.ChangeFlags |= AllChangedAfterLoad;
    UpdateView(view);
    view.ChangeFlags = 0;
    instances = CollectViewInstances(Described());
  }

  Scene Described() const {
    return Describe(model, types, StyleOfView(DisplayBallStick, options, view));
  }

  // One step of a turn about the screen's vertical axis.
  void Turn() {
    view.HorizontalTurn += 0.01;
    view.ChangeFlags |= HorizontalTurnChanged;
    UpdateView(view);
    view.ChangeFlags = 0;
  }
};

double LoadAverage() {
  std::ifstream file("/proc/loadavg");
  double load = 0;
  file >> load;
  return load;
}

// Milliseconds a frame, over `frames` frames after one to warm up.
template <typename Frame>
double MillisecondsPerFrame(int frames, Frame frame) {
  frame();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < frames; ++i) frame();
  return double(timer.nsecsElapsed()) / 1e6 / frames;
}

void Run(int64_t atoms) {
  Bench bench(atoms);
  MoleculeView widget(nullptr);
  widget.resize(kSide, kSide);
  widget.SetSource({[&]() -> const ViewState* { return &bench.view; },
                    [&]() -> const ViewInstances& { return bench.instances; },
                    [] { return uint64_t{1}; }});
  widget.show();
  QApplication::processEvents();
  widget.RenderFrameNow();
  if (!widget.Working()) {
    std::printf("no OpenGL view: %s\n", qPrintable(widget.Problem()));
    return;
  }
  const int frames = atoms > 200'000 ? 10 : 30;
  const double load = LoadAverage();
  const double view = MillisecondsPerFrame(frames, [&] {
    bench.Turn();
    widget.RenderFrameNow();
  });

  QImage image(kSide, kSide, QImage::Format_RGB32);
  SpriteCache sprites;
  const auto preview = [&](PreviewStyle style) {
    return MillisecondsPerFrame(frames > 10 ? 5 : 3, [&] {
      bench.Turn();
      image.fill(Qt::black);
      QPainter painter(&image);
      PainterCanvas canvas(painter, sprites);
      DrawPreview(bench.Described(), bench.view, canvas, style);
    });
  };
  const double flat = preview(PreviewStyle::Flat);
  const double sorted = preview(PreviewStyle::DepthSorted);
  std::printf(
      "%9lld atoms %9u bonds | 3-D view %8.1f ms %6.1f fps | flat preview %8.1f ms %6.1f fps"
      " | depth-sorted %8.1f ms %6.1f fps | view/flat %.2f x faster | load %.1f\n",
      (long long)atoms, bench.model.BondCount, view, 1000 / view, flat, 1000 / flat, sorted,
      1000 / sorted, flat / view, load);
}

}  // namespace
}  // namespace zelto

int main(int argc, char** argv) {
  // An OpenGL widget needs a platform with windows (xcb), not offscreen.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  std::vector<int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoll(argv[i]));
  if (sizes.empty()) sizes = {100'000, 1'000'000};
  {
    QOpenGLContext probe;
    QOffscreenSurface surface;
    probe.create();
    surface.create();
    if (probe.makeCurrent(&surface))
      std::printf("OpenGL: %s, %s; %u cores\n",
                  reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER)),
                  reinterpret_cast<const char*>(probe.functions()->glGetString(GL_VERSION)),
                  std::thread::hardware_concurrency());
  }
  for (int64_t atoms : sizes) zelto::Run(atoms);
  return 0;
}
