// The 3-D view: the scene's spheres and cylinders drawn by OpenGL as
// ray-cast impostors, the way molecular viewers draw large molecules. Each
// sphere is one triangle round its disc and each cylinder one quad round its
// outline on the screen; the fragment shader intersects the viewing ray with
// the exact sphere or capped cylinder, writes the depth of the hit and
// lights it, so atoms and bonds cut into each other exactly at any zoom with
// a few vertices each instead of a tessellated mesh.
//
// The projection is the view's own (ViewState: the turn of the scroll bars,
// the fitted scale, zoom, pan and centre), orthographic, in window pixels,
// so the picture, the flat preview, picking and the exports agree on where
// every atom is. The vertex data is made once per scene (CollectViewInstances)
// and only the camera changes from frame to frame.
#pragma once

#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "scene/view_instances.h"
#include "view/view.h"

namespace zelto {

// Where the view takes what it draws: the camera and the instances, with a
// number that changes whenever the instances do.
struct MoleculeViewSource {
  std::function<const ViewState*()> View;  // null: nothing to show
  std::function<const ViewInstances&()> Instances;
  std::function<uint64_t()> Generation;
};

// The colour the view gives a surface of colour `base` whose normal is
// (nx, ny, nz) in screen axes (x right, y down, towards the viewer -z): the
// shaders' lighting, for the tests that read frames back.
Rgb ShadedColour(Rgb base, double nx, double ny, double nz);

class MoleculeView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
 public:
  explicit MoleculeView(QWidget* parent);
  ~MoleculeView() override;

  // Whether this display can show the view at all: OpenGL 3.3 windows (not
  // on Qt's offscreen platform, where an OpenGL widget in a window would
  // break the window's drawing). Asked once.
  static bool Supported();

  void SetSource(MoleculeViewSource source) { source_ = std::move(source); }
  // False once the context could not be made or the shaders not built; the
  // reason is then in Problem().
  bool Working() const { return problem_.isEmpty(); }
  const QString& Problem() const { return problem_; }

  // Draws one frame into the widget's framebuffer and waits for it (the
  // benchmark's and tests' frame).
  void RenderFrameNow();

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  // Says why the view cannot draw and hands the client area back to the
  // flat preview.
  void GiveUp();
  void Upload(const ViewInstances& instances);
  void ReleaseBuffers();

  MoleculeViewSource source_;
  QString problem_;
  std::unique_ptr<QOpenGLShaderProgram> spheres_, cylinders_;
  uint32_t sphereArray_ = 0, sphereBuffer_ = 0;
  uint32_t cylinderArray_ = 0, cylinderBuffer_ = 0, cylinderIndices_ = 0;
  int sphereVertices_ = 0, cylinderIndexCount_ = 0;
  uint64_t uploaded_ = ~uint64_t{0};
  bool ready_ = false;
};

}  // namespace zelto
