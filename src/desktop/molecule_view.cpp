#include "desktop/molecule_view.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zelto {
namespace {

// The camera as the vertex shaders take it: `projection` rows are screen x
// (right), screen y (down) and depth (away), in window pixels per model
// unit; the picture is drawn into a viewport `margin` device pixels wider
// than the framebuffer on every side.
constexpr const char* kVertexCommon = R"(#version 330 core
uniform mat3 projection;
uniform mat3 rotation;
uniform vec3 centre;
uniform vec2 origin;
uniform float pixelsPerUnit;
uniform float depthScale;
uniform vec2 target;
uniform float margin;
uniform float pixelRatio;

vec4 ClipPosition(vec2 pixel, float depth) {
  vec2 device = pixel * pixelRatio + margin;
  vec2 span = target + 2.0 * margin;
  return vec4(2.0 * device.x / span.x - 1.0, 1.0 - 2.0 * device.y / span.y, depth * depthScale, 1.0);
}
)";

// The light of the exports' rig, looked up by the normal in the
// material's tile of the shading map (BakeShadingMap), between the texels'
// centres.
constexpr const char* kFragmentCommon = R"(#version 330 core
uniform float depthScale;
uniform vec2 target;
uniform float pixelRatio;
uniform sampler2D shading;
uniform vec2 shadingSize;
out vec4 fragColour;

// The window point of this fragment, in pixels, y down.
vec2 Pixel() {
  return vec2(gl_FragCoord.x, target.y - gl_FragCoord.y) / pixelRatio;
}

const float kSide = 64.0;
const int kTilesPerRow = 256;

vec3 Light(uint material, vec3 n) {
  int m = int(material);
  vec2 tile = vec2(float(m % kTilesPerRow), float(m / kTilesPerRow)) * kSide;
  vec2 inTile = 0.5 + (clamp(n.xy, -1.0, 1.0) * 0.5 + 0.5) * (kSide - 1.0);
  return texture(shading, (tile + inTile) / shadingSize).rgb;
}

// A point `depth` pixels deep.
void Write(uint material, vec3 n, float depth) {
  gl_FragDepth = clamp(0.5 + 0.5 * depth * depthScale, 0.0, 1.0);
  fragColour = vec4(Light(material, n), 1.0);
}
)";

// A sphere: a point sprite round its disc (POINTS), or one triangle round
// it whose record is read by the vertex's number. What the fragments need
// is packed in as few values as can hold it, since the rasteriser keeps
// each for every primitive: the centre's depth, the radius in pixels, the
// material, and the sprite's half side in radii.
constexpr const char* kSphereVertex = R"(
#ifdef POINTS
layout(location = 0) in vec4 sphere;
layout(location = 1) in uint materialOfSphere;
#else
uniform usamplerBuffer spheres;
const vec2 corners[3] = vec2[3](vec2(-1.7320508, -1.0), vec2(1.7320508, -1.0), vec2(0.0, 2.0));
out vec2 offset;
#endif
flat out vec4 disc;
void main() {
#ifdef POINTS
  vec4 s4 = sphere;
  uint material = materialOfSphere;
#else
  int record = gl_VertexID / 3;
  vec4 s4 = uintBitsToFloat(texelFetch(spheres, 2 * record));
  uint material = texelFetch(spheres, 2 * record + 1).x;
#endif
  vec3 s = projection * (s4.xyz - centre);
  float radius = s4.w * pixelsPerUnit;
#ifdef POINTS
  float size = 2.0 * radius * pixelRatio + 1.0;
  gl_PointSize = size;
  disc = vec4(s.z, radius, float(material), 0.5 * size / (radius * pixelRatio));
  gl_Position = ClipPosition(origin + s.xy, s.z - radius);
#else
  offset = corners[gl_VertexID % 3];
  disc = vec4(s.z, radius, float(material), 1.0);
  gl_Position = ClipPosition(origin + s.xy + offset * radius, s.z - radius);
#endif
}
)";

constexpr const char* kSphereFragment = R"(
#ifndef POINTS
in vec2 offset;
#endif
flat in vec4 disc;
void main() {
#ifdef POINTS
  vec2 at = (gl_PointCoord * 2.0 - 1.0) * disc.w;
#else
  vec2 at = offset;
#endif
  float d2 = dot(at, at);
  if (d2 > 1.0) discard;
  float h = sqrt(1.0 - d2);
  Write(uint(disc.z), vec3(at, -h), disc.x - disc.y * h);
}
)";

// A cylinder: a point sprite round the box of its outline (POINTS), or a
// quad along its axis from a radius before the first end to a radius past
// the second, a radius either side. The fragments take its two ends in
// window pixels and depth with the radius and the split, and its two
// materials.
constexpr const char* kCylinderVertex = R"(
#ifdef POINTS
layout(location = 0) in vec4 first;
layout(location = 1) in vec4 second;
layout(location = 2) in uvec2 materialsOfCylinder;
#else
uniform usamplerBuffer cylinders;
#endif
flat out vec4 a;
flat out vec4 b;
flat out vec2 materials;
void main() {
#ifdef POINTS
  vec4 f = first, g = second;
  uvec2 m = materialsOfCylinder;
#else
  int record = gl_VertexID / 4;
  vec4 f = uintBitsToFloat(texelFetch(cylinders, 3 * record));
  vec4 g = uintBitsToFloat(texelFetch(cylinders, 3 * record + 1));
  uvec2 m = texelFetch(cylinders, 3 * record + 2).xy;
#endif
  vec3 p = projection * (f.xyz - centre);
  vec3 q = projection * (g.xyz - centre);
  p.xy += origin;
  q.xy += origin;
  float radius = f.w * pixelsPerUnit;
  a = vec4(p, radius);
  b = vec4(q, g.w);
  materials = vec2(m);
  float front = min(p.z, q.z) - radius;
#ifdef POINTS
  vec2 extent = abs(q.xy - p.xy);
  gl_PointSize = (max(extent.x, extent.y) + 2.0 * radius) * pixelRatio + 1.0;
  gl_Position = ClipPosition(0.5 * (p.xy + q.xy), front);
#else
  vec2 axis = q.xy - p.xy;
  float length2d = length(axis);
  vec2 u = length2d > 1e-6 ? axis / length2d : vec2(1.0, 0.0);
  vec2 v = vec2(-u.y, u.x);
  int corner = gl_VertexID % 4;
  vec2 along = (corner & 1) != 0 ? q.xy + u * radius : p.xy - u * radius;
  gl_Position = ClipPosition(along + ((corner & 2) != 0 ? v : -v) * radius, front);
#endif
}
)";

// The viewing ray through the pixel runs along the depth axis; its first
// hit on the cylinder's side or on one of its flat ends is drawn.
constexpr const char* kCylinderFragment = R"(
flat in vec4 a;
flat in vec4 b;
flat in vec2 materials;
void main() {
  vec2 pixel = Pixel();
  vec3 axis = b.xyz - a.xyz;
  float len = length(axis);
  if (len <= 0.0) discard;
  float radius = a.w;
  vec3 u = axis / len;
  vec3 w = vec3(pixel, 0.0) - a.xyz;
  float wu = dot(w, u);
  float r2 = radius * radius;
  float best = 1e30;
  float along = 0.0;
  vec3 n = vec3(0.0, 0.0, -1.0);
  float side = 1.0 - u.z * u.z;
  if (side > 1e-6) {
    float halfB = w.z - wu * u.z;
    float c = dot(w, w) - wu * wu - r2;
    float disc = halfB * halfB - side * c;
    if (disc >= 0.0) {
      float t = (-halfB - sqrt(disc)) / side;
      float s = wu + t * u.z;
      if (s >= 0.0 && s <= len) {
        best = t;
        along = s;
        n = normalize(w + vec3(0.0, 0.0, t) - s * u);
      }
    }
  }
  if (abs(u.z) > 1e-6) {
    vec3 facing = u.z > 0.0 ? -u : u;
    float t0 = -wu / u.z;
    vec3 p0 = w + vec3(0.0, 0.0, t0);
    if (t0 < best && dot(p0, p0) <= r2) {
      best = t0;
      along = 0.0;
      n = facing;
    }
    float t1 = (len - wu) / u.z;
    vec3 p1 = w + vec3(0.0, 0.0, t1) - len * u;
    if (t1 < best && dot(p1, p1) <= r2) {
      best = t1;
      along = len;
      n = facing;
    }
  }
  if (best >= 1e29) discard;
  Write(uint(along < b.w * len ? materials.x : materials.y), n, best);
}
)";

// A triangle mesh, drawn as it is; its depth is the rasteriser's, the same
// measure as the impostors' written depth.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 surfaceNormal;
void main() {
  vec3 s = projection * (position - centre);
  surfaceNormal = rotation * normal;
  gl_Position = ClipPosition(origin + s.xy, s.z);
}
)";

constexpr const char* kMeshFragment = R"(
in vec3 surfaceNormal;
uniform usamplerBuffer triangleMaterials;
void main() {
  uint material = texelFetch(triangleMaterials, gl_PrimitiveID).x;
  vec3 n = normalize(surfaceNormal);
  // The inside of a surface seen through a cut faces the viewer too.
  if (n.z > 0.0) n = -n;
  fragColour = vec4(Light(material, n), 1.0);
}
)";

QSurfaceFormat ViewFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  return format;
}

// Whether the platform makes OpenGL 3.3 contexts at all (Qt's offscreen
// platform without an X server does not): asked once, before the view would
// show black.
bool OpenGlWindows() {
  static const bool available = [] {
    // These platforms have no windows on a screen for an OpenGL widget to
    // show in, even where they can make a context.
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal") return false;
    QOpenGLContext probe;
    probe.setFormat(ViewFormat());
    return probe.create() &&
           probe.format().majorVersion() * 10 + probe.format().minorVersion() >= 33;
  }();
  return available;
}

// The widest sprite beyond the framebuffer's edge whose centre must still
// be inside the viewport, in device pixels.
constexpr int kViewportMargin = int(kLargestSphereSprite / 2) + 2;

}  // namespace

bool MoleculeView::Supported() {
  return OpenGlWindows();
}

MoleculeView::MoleculeView(QWidget* parent) : QOpenGLWidget(parent) {
  setObjectName("moleculeView");
  setFormat(ViewFormat());
  if (!Supported()) problem_ = "OpenGL 3.3 is not available on this display";
  // The client area under it takes the mouse and the keys, for the flat
  // preview and the 3-D view alike.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

MoleculeView::~MoleculeView() {
  if (ready_ && context()) {
    makeCurrent();
    ReleaseBuffers();
    spherePoints_.reset();
    sphereTriangles_.reset();
    cylinderPoints_.reset();
    cylinderQuads_.reset();
    meshes_.reset();
    doneCurrent();
  }
}

bool MoleculeView::BuildPrograms() {
  const auto build = [this](const char* vertex, const char* fragment, bool points) {
    const QByteArray define = points ? "#define POINTS 1\n" : "";
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                          QByteArray(kVertexCommon) + define + vertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                          QByteArray(kFragmentCommon) + define + fragment) ||
        !program->link()) {
      problem_ = "the view's shaders were refused: " + program->log();
      return std::unique_ptr<QOpenGLShaderProgram>();
    }
    return program;
  };
  spherePoints_ = build(kSphereVertex, kSphereFragment, true);
  sphereTriangles_ = build(kSphereVertex, kSphereFragment, false);
  cylinderPoints_ = build(kCylinderVertex, kCylinderFragment, true);
  cylinderQuads_ = build(kCylinderVertex, kCylinderFragment, false);
  meshes_ = build(kMeshVertex, kMeshFragment, false);
  return spherePoints_ && sphereTriangles_ && cylinderPoints_ && cylinderQuads_ && meshes_;
}

void MoleculeView::initializeGL() {
  if (!context() || !context()->isValid()) problem_ = "no OpenGL context";
  if (!problem_.isEmpty()) return GiveUp();
  initializeOpenGLFunctions();
  if (!BuildPrograms()) return GiveUp();
  GLfloat pointSizes[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
  largestPointSize_ = pointSizes[1];
  glGenVertexArrays(1, &sphereArray_);
  glGenVertexArrays(1, &cylinderArray_);
  glGenVertexArrays(1, &emptyArray_);
  glGenVertexArrays(1, &quadArray_);
  glGenBuffers(1, &sphereBuffer_);
  glGenBuffers(1, &cylinderBuffer_);
  glGenBuffers(1, &cylinderIndices_);
  glGenTextures(1, &sphereTexture_);
  glGenTextures(1, &cylinderTexture_);
  glGenTextures(1, &materialTexture_);
  ready_ = true;
}

void MoleculeView::GiveUp() {
  std::fprintf(stderr, "zelto: the 3-D view is off: %s\n", qPrintable(problem_));
  // The flat preview takes the place once this view is hidden.
  QTimer::singleShot(0, this, [this] {
    hide();
    if (parentWidget()) parentWidget()->update();
  });
}

void MoleculeView::ReleaseMeshes() {
  for (const MeshBuffers& mesh : meshBuffers_) {
    const GLuint buffers[] = {mesh.Vertices, mesh.Materials, mesh.Indices};
    glDeleteBuffers(3, buffers);
    glDeleteTextures(1, &mesh.MaterialTexture);
    glDeleteVertexArrays(1, &mesh.Array);
  }
  meshBuffers_.clear();
}

void MoleculeView::ReleaseBuffers() {
  ReleaseMeshes();
  const GLuint buffers[] = {sphereBuffer_, cylinderBuffer_, cylinderIndices_};
  glDeleteBuffers(3, buffers);
  const GLuint arrays[] = {sphereArray_, cylinderArray_, emptyArray_, quadArray_};
  glDeleteVertexArrays(4, arrays);
  const GLuint textures[] = {sphereTexture_, cylinderTexture_, materialTexture_};
  glDeleteTextures(3, textures);
  if (multisampleFrame_) {
    glDeleteFramebuffers(1, &multisampleFrame_);
    const GLuint renderbuffers[] = {multisampleColour_, multisampleDepth_};
    glDeleteRenderbuffers(2, renderbuffers);
  }
}

void MoleculeView::UploadMaterials(const ViewInstances& instances) {
  const ShadingMap map = BakeShadingMap(
      instances.Materials, ViewLightRig(instances.ModelRadius, instances.LargestRadius));
  shadingWidth_ = map.Width;
  shadingHeight_ = map.Height;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, materialTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, map.Width, map.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               map.Texels.data());
}

void MoleculeView::Upload(const ViewInstances& instances) {
  UploadMaterials(instances);
  sphereCount_ = instances.Spheres.size();
  cylinderCount_ = instances.Cylinders.size();
  largestRadius_ = instances.LargestRadius;
  longestCylinder_ = instances.LongestCylinder;
  modelRadius_ = instances.ModelRadius;

  // One record a sphere, read as vertex attributes by the point sprites and
  // as a buffer texture by the triangles.
  glBindVertexArray(sphereArray_);
  glBindBuffer(GL_ARRAY_BUFFER, sphereBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sphereCount_ * sizeof(ViewSphere)),
               instances.Spheres.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ViewSphere), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribIPointer(1, 1, GL_UNSIGNED_INT, sizeof(ViewSphere),
                         reinterpret_cast<void*>(offsetof(ViewSphere, Material)));
  glBindTexture(GL_TEXTURE_BUFFER, sphereTexture_);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, sphereBuffer_);

  glBindVertexArray(cylinderArray_);
  glBindBuffer(GL_ARRAY_BUFFER, cylinderBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cylinderCount_ * sizeof(ViewCylinder)),
               instances.Cylinders.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ViewCylinder), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ViewCylinder),
                        reinterpret_cast<void*>(offsetof(ViewCylinder, X2)));
  glEnableVertexAttribArray(2);
  glVertexAttribIPointer(2, 2, GL_UNSIGNED_INT, sizeof(ViewCylinder),
                         reinterpret_cast<void*>(offsetof(ViewCylinder, FirstMaterial)));
  glBindTexture(GL_TEXTURE_BUFFER, cylinderTexture_);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, cylinderBuffer_);
  // The quads' corners: vertex 4i + k is corner k of cylinder i.
  std::vector<uint32_t> indices;
  indices.reserve(cylinderCount_ * 6);
  for (uint32_t i = 0; i < cylinderCount_; ++i)
    for (uint32_t corner : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(4 * i + corner);
  // The quads read their records from the texture alone: their array has
  // the indices and no attributes.
  glBindVertexArray(quadArray_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cylinderIndices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);

  ReleaseMeshes();
  for (const ViewMesh& mesh : instances.Meshes) {
    MeshBuffers b;
    glGenVertexArrays(1, &b.Array);
    glBindVertexArray(b.Array);
    // Positions, then normals, in one buffer.
    glGenBuffers(1, &b.Vertices);
    glBindBuffer(GL_ARRAY_BUFFER, b.Vertices);
    const GLsizeiptr half = GLsizeiptr(mesh.Positions.size() * sizeof(float));
    glBufferData(GL_ARRAY_BUFFER, 2 * half, nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, half, mesh.Positions.data());
    glBufferSubData(GL_ARRAY_BUFFER, half, half, mesh.Normals.data());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(half));
    // Each triangle's material, read by the triangle's number.
    glGenBuffers(1, &b.Materials);
    glBindBuffer(GL_TEXTURE_BUFFER, b.Materials);
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(mesh.TriangleMaterials.size() * sizeof(uint32_t)),
                 mesh.TriangleMaterials.data(), GL_STATIC_DRAW);
    glGenTextures(1, &b.MaterialTexture);
    glBindTexture(GL_TEXTURE_BUFFER, b.MaterialTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, b.Materials);
    glGenBuffers(1, &b.Indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.Indices.size() * sizeof(uint32_t)),
                 mesh.Indices.data(), GL_STATIC_DRAW);
    b.IndexCount = int(mesh.Indices.size());
    meshBuffers_.push_back(b);
  }
  glBindVertexArray(0);
}

bool MoleculeView::PrepareMultisampled(int width, int height) {
  if (multisampleFrame_ && width == multisampleWidth_ && height == multisampleHeight_) return true;
  if (!multisampleFrame_) {
    glGenFramebuffers(1, &multisampleFrame_);
    glGenRenderbuffers(1, &multisampleColour_);
    glGenRenderbuffers(1, &multisampleDepth_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, multisampleColour_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, multisampleDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, multisampleFrame_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            multisampleColour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            multisampleDepth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  multisampleWidth_ = width;
  multisampleHeight_ = height;
  glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
  return complete;
}

void MoleculeView::SetCamera(QOpenGLShaderProgram& program, const ViewState& view, int width,
                             int height) {
  const double pixelsPerUnit = view.Scale * view.Zoom;
  // The depth range holds the whole molecule however it is centred.
  const double reach = (double(view.ModelRadius) + 1000.0 +
                        std::sqrt(view.CentreX * view.CentreX + view.CentreY * view.CentreY +
                                  view.CentreZ * view.CentreZ)) *
                       pixelsPerUnit;
  QMatrix3x3 projection, rotation;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      projection(i, j) = float(view.Projection[i][j]);
      rotation(i, j) = float(view.Rotation[i][j]);
    }
  program.setUniformValue("projection", projection);
  program.setUniformValue("rotation", rotation);
  program.setUniformValue("centre",
                          QVector3D(float(view.CentreX), float(view.CentreY), float(view.CentreZ)));
  program.setUniformValue(
      "origin", QVector2D(float(view.OriginX + view.PanX), float(view.OriginY + view.PanY)));
  program.setUniformValue("pixelsPerUnit", float(pixelsPerUnit));
  program.setUniformValue("depthScale", float(1.0 / std::max(reach, 1.0)));
  program.setUniformValue("target", QVector2D(float(width), float(height)));
  program.setUniformValue("margin", float(kViewportMargin));
  program.setUniformValue("pixelRatio", float(devicePixelRatioF()));
  program.setUniformValue("shadingSize", QVector2D(float(shadingWidth_), float(shadingHeight_)));
  program.setUniformValue("shading", 0);
  program.setUniformValue("spheres", 1);
  program.setUniformValue("cylinders", 2);
}

void MoleculeView::paintGL() {
  const double ratio = devicePixelRatioF();
  const int width = int(std::lround(this->width() * ratio));
  const int height = int(std::lround(this->height() * ratio));
  glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!ready_ || !source_.View) return;
  const ViewState* view = source_.View();
  if (!view) return;
  if (const uint64_t generation = source_.Generation(); generation != uploaded_) {
    Upload(source_.Instances());
    uploaded_ = generation;
  }
  if (sphereCount_ == 0 && cylinderCount_ == 0 && meshBuffers_.empty()) return;

  ViewFrameKind kind;
  kind.Multisampled =
      sphereCount_ + cylinderCount_ <= kMultisampleLimit && PrepareMultisampled(width, height);
  if (kind.Multisampled) {
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFrame_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Sprites are as large as their records' largest on the screen.
  const double devicePixelsPerUnit = view->Scale * view->Zoom * ratio;
  const double sphereSprite = 2 * largestRadius_ * devicePixelsPerUnit + 1;
  const double cylinderSprite = longestCylinder_ * devicePixelsPerUnit + 1;
  const double pointLimit = std::min<double>(kLargestSphereSprite, largestPointSize_);
  kind.SpherePoints = sphereSprite <= pointLimit;
  kind.CylinderPoints = cylinderSprite <= std::min<double>(kLargestCylinderSprite, pointLimit);

  glViewport(-kViewportMargin, -kViewportMargin, width + 2 * kViewportMargin,
             height + 2 * kViewportMargin);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, materialTexture_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_BUFFER, sphereTexture_);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_BUFFER, cylinderTexture_);
  glActiveTexture(GL_TEXTURE0);

  // Meshes first: their depth is tested before they are shaded, and what
  // they hide of the impostors is then never lit.
  if (!meshBuffers_.empty()) {
    meshes_->bind();
    SetCamera(*meshes_, *view, width, height);
    meshes_->setUniformValue("triangleMaterials", 3);
    glActiveTexture(GL_TEXTURE3);
    for (const MeshBuffers& mesh : meshBuffers_) {
      glBindTexture(GL_TEXTURE_BUFFER, mesh.MaterialTexture);
      glBindVertexArray(mesh.Array);
      glDrawElements(GL_TRIANGLES, mesh.IndexCount, GL_UNSIGNED_INT, nullptr);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  if (cylinderCount_ > 0) {
    QOpenGLShaderProgram& program = kind.CylinderPoints ? *cylinderPoints_ : *cylinderQuads_;
    program.bind();
    SetCamera(program, *view, width, height);
    glBindVertexArray(kind.CylinderPoints ? cylinderArray_ : quadArray_);
    if (kind.CylinderPoints)
      glDrawArrays(GL_POINTS, 0, GLsizei(cylinderCount_));
    else
      glDrawElements(GL_TRIANGLES, GLsizei(cylinderCount_ * 6), GL_UNSIGNED_INT, nullptr);
  }
  if (sphereCount_ > 0) {
    QOpenGLShaderProgram& program = kind.SpherePoints ? *spherePoints_ : *sphereTriangles_;
    program.bind();
    SetCamera(program, *view, width, height);
    if (kind.SpherePoints) {
      glBindVertexArray(sphereArray_);
      glDrawArrays(GL_POINTS, 0, GLsizei(sphereCount_));
    } else {
      glBindVertexArray(emptyArray_);
      glDrawArrays(GL_TRIANGLES, 0, GLsizei(sphereCount_ * 3));
    }
  }
  glBindVertexArray(0);
  glUseProgram(0);

  if (kind.Multisampled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFrame_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
  }
  lastFrame_ = kind;
}

void MoleculeView::RenderFrameNow() {
  makeCurrent();
  paintGL();
  glFinish();
  doneCurrent();
}

}  // namespace zelto
