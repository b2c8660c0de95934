// The 3-D view: the described scene drawn by OpenGL, the way molecular
// viewers draw large molecules. Spheres and cylinders are ray-cast
// impostors: the fragment shader intersects the viewing ray with the exact
// sphere or capped cylinder, writes the depth of the hit and lights it, so
// atoms and bonds cut into each other exactly at any zoom. Triangle meshes
// (cartoons, surfaces) are drawn as they are. Every surface takes its
// material from the scene's table and the light of the exports' rig: four
// grey spotlights and an ambient grey.
//
// Drawing a million atoms on a processor (Mesa's llvmpipe) is bound by the
// one thread that shades vertices and sets up and bins primitives, so each
// impostor is as few primitives as its size on the screen allows: a point
// sprite (one vertex) for every sphere and cylinder whose box on the screen
// is small, a triangle round a large sphere's disc and a quad round a long
// cylinder otherwise (chosen each frame from the largest record). The
// records are uploaded once per scene; a frame sets the camera alone.
// Point sprites are clipped by their centres, so the viewport reaches past
// the window by half the largest sprite and one half outside still shows.
// Small scenes are drawn with 4x multisampling, large ones without, where
// it would cost more than the frame can spare on a processor.
//
// The projection is the view's own (ViewState: the turn of the scroll bars,
// the fitted scale, zoom, pan and centre), orthographic, in window pixels,
// so the picture, the flat preview, picking and the exports agree on where
// every atom is.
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

// Scenes of at most this many spheres and cylinders are multisampled.
constexpr size_t kMultisampleLimit = 20'000;
// Spheres and cylinders whose box on the screen is at most this many device
// pixels across are point sprites.
constexpr float kLargestSphereSprite = 64, kLargestCylinderSprite = 24;

// How the last frame was drawn.
struct ViewFrameKind {
  bool SpherePoints = false, CylinderPoints = false, Multisampled = false;
};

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
  const ViewFrameKind& LastFrame() const { return lastFrame_; }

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
  bool BuildPrograms();
  void Upload(const ViewInstances& instances);
  void UploadMaterials(const ViewInstances& instances);
  void ReleaseBuffers();
  void ReleaseMeshes();
  // The multisampled framebuffer of the window's size in device pixels.
  bool PrepareMultisampled(int width, int height);
  void SetCamera(QOpenGLShaderProgram& program, const ViewState& view, int width, int height);

  MoleculeViewSource source_;
  QString problem_;
  std::unique_ptr<QOpenGLShaderProgram> spherePoints_, sphereTriangles_;
  std::unique_ptr<QOpenGLShaderProgram> cylinderPoints_, cylinderQuads_, meshes_;
  uint32_t sphereArray_ = 0, sphereBuffer_ = 0, sphereTexture_ = 0;
  uint32_t cylinderArray_ = 0, cylinderBuffer_ = 0, cylinderTexture_ = 0, cylinderIndices_ = 0;
  uint32_t emptyArray_ = 0, quadArray_ = 0, materialTexture_ = 0;
  struct MeshBuffers {
    uint32_t Array = 0, Vertices = 0, Materials = 0, MaterialTexture = 0, Indices = 0;
    int IndexCount = 0;
  };
  std::vector<MeshBuffers> meshBuffers_;
  size_t sphereCount_ = 0, cylinderCount_ = 0;
  float largestRadius_ = 0, longestCylinder_ = 0;
  int64_t modelRadius_ = 0;
  uint32_t multisampleFrame_ = 0, multisampleColour_ = 0, multisampleDepth_ = 0;
  int multisampleWidth_ = 0, multisampleHeight_ = 0;
  float largestPointSize_ = 1;
  int shadingWidth_ = 1, shadingHeight_ = 1;
  uint64_t uploaded_ = ~uint64_t{0};
  bool ready_ = false;
  ViewFrameKind lastFrame_;
};

}  // namespace zelto
