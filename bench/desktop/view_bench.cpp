// Turning a molecule in the 3-D view: the frames a second of the OpenGL
// impostor view (MoleculeView, one draw of spheres and one of cylinders,
// each frame a new turn) against the flat preview's repaint of the same
// picture in both its styles, side by side in one run, in ball and stick at
// 10^5 and 10^6 atoms of protein density in an 800 x 800 view fitted as the
// window fits it. It says the OpenGL renderer (llvmpipe on machines without
// a GPU), the cores, the load while it ran and the processor time a frame
// took on all threads together. Run it under a display
// (scripts/with-virtual-display).
//
//   view_bench [--view-only] [ATOMS...]   (default 100000 1000000)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <cstdio>
#include <cstring>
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
    instances = ViewInstancesOf(Described());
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

// The process's processor time so far, all threads, in seconds.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct FrameTime {
  double Milliseconds = 0;           // on the clock
  double ProcessorMilliseconds = 0;  // on all threads together
};

// The time a frame takes, over `frames` frames after one to warm up.
template <typename Frame>
FrameTime TimePerFrame(int frames, Frame frame) {
  frame();
  QElapsedTimer timer;
  const double processor = ProcessorSeconds();
  timer.start();
  for (int i = 0; i < frames; ++i) frame();
  return {double(timer.nsecsElapsed()) / 1e6 / frames,
          (ProcessorSeconds() - processor) * 1000 / frames};
}

// The floor any view that draws a primitive a record pays on this
// renderer: one unlit pixel for every sphere and every cylinder (a point
// of size 1 at its centre, turned and projected as the view does, depth
// tested), drawn by the same context into the same framebuffer.
class FloorFrame : protected QOpenGLExtraFunctions {
 public:
  FloorFrame(MoleculeView& widget, const ViewInstances& instances) : widget_(widget) {
    widget_.makeCurrent();
    initializeOpenGLFunctions();
    program_.addShaderFromSourceCode(QOpenGLShader::Vertex, R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat3 projection;
uniform float scale;
void main() {
  vec3 s = projection * position;
  gl_Position = vec4(s.xy * scale, s.z * scale * 0.5, 1.0);
})");
    program_.addShaderFromSourceCode(QOpenGLShader::Fragment, R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0); })");
    program_.link();
    std::vector<float> points;
    for (const ViewSphere& s : instances.Spheres) points.insert(points.end(), {s.X, s.Y, s.Z});
    for (const ViewCylinder& c : instances.Cylinders)
      points.insert(points.end(), {(c.X1 + c.X2) / 2, (c.Y1 + c.Y2) / 2, (c.Z1 + c.Z2) / 2});
    count_ = GLsizei(points.size() / 3);
    glGenVertexArrays(1, &array_);
    glBindVertexArray(array_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(points.size() * sizeof(float)), points.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    widget_.doneCurrent();
  }

  void Draw(const ViewState& view) {
    widget_.makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, widget_.defaultFramebufferObject());
    glViewport(0, 0, kSide, kSide);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    program_.bind();
    QMatrix3x3 projection;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) projection(i, j) = float(view.Projection[i][j]);
    program_.setUniformValue("projection", projection);
    program_.setUniformValue("scale", float(2.0 / kSide));
    glBindVertexArray(array_);
    glDrawArrays(GL_POINTS, 0, count_);
    glBindVertexArray(0);
    glFinish();
    widget_.doneCurrent();
  }

 private:
  MoleculeView& widget_;
  QOpenGLShaderProgram program_;
  GLuint array_ = 0, buffer_ = 0;
  GLsizei count_ = 0;
};

void Run(int64_t atoms, bool viewOnly) {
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
  const FrameTime view = TimePerFrame(frames, [&] {
    bench.Turn();
    widget.RenderFrameNow();
  });
  const ViewFrameKind kind = widget.LastFrame();
  std::printf(
      "%9lld atoms %9u bonds | 3-D view %8.1f ms %6.1f fps, processor %8.1f ms a frame"
      " (spheres as %s, cylinders as %s%s) | load %.1f\n",
      (long long)atoms, bench.model.BondCount, view.Milliseconds, 1000 / view.Milliseconds,
      view.ProcessorMilliseconds, kind.SpherePoints ? "points" : "triangles",
      kind.CylinderPoints ? "points" : "quads", kind.Multisampled ? ", 4x multisampled" : "", load);
  FloorFrame floor(widget, bench.instances);
  const FrameTime least = TimePerFrame(frames, [&] {
    bench.Turn();
    floor.Draw(bench.view);
  });
  std::printf(
      "%9lld atoms            | floor: a pixel a record %8.1f ms %6.1f fps | view/floor %.1f x"
      " the time | load %.1f\n",
      (long long)atoms, least.Milliseconds, 1000 / least.Milliseconds,
      view.Milliseconds / least.Milliseconds, LoadAverage());
  if (viewOnly) return;

  QImage image(kSide, kSide, QImage::Format_RGB32);
  SpriteCache sprites;
  const auto preview = [&](PreviewStyle style) {
    return TimePerFrame(frames > 10 ? 5 : 3, [&] {
      bench.Turn();
      image.fill(Qt::black);
      QPainter painter(&image);
      PainterCanvas canvas(painter, sprites);
      DrawPreview(bench.Described(), bench.view, canvas, style);
    });
  };
  const double flat = preview(PreviewStyle::Flat).Milliseconds;
  const double sorted = preview(PreviewStyle::DepthSorted).Milliseconds;
  std::printf(
      "%9lld atoms            | flat preview %8.1f ms %6.1f fps | depth-sorted %8.1f ms %6.1f fps"
      " | view/flat %.2f x faster | load %.1f\n",
      (long long)atoms, flat, 1000 / flat, sorted, 1000 / sorted, flat / view.Milliseconds,
      LoadAverage());
}

}  // namespace
}  // namespace zelto

int main(int argc, char** argv) {
  // An OpenGL widget needs a platform with windows (xcb), not offscreen.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  std::vector<int64_t> sizes;
  bool viewOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--view-only") == 0)
      viewOnly = true;
    else
      sizes.push_back(std::stoll(argv[i]));
  }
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
  for (int64_t atoms : sizes) zelto::Run(atoms, viewOnly);
  return 0;
}
