#include "desktop/molecule_view.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zelto {
namespace {

// The projection of the view as the shaders take it: rows screen x (right),
// screen y (down) and depth (into the screen), all in window pixels.
constexpr const char* kCommon = R"(#version 330 core
uniform mat3 projection;
uniform vec3 centre;
uniform vec2 origin;
uniform vec2 size;
uniform float pixelsPerUnit;
uniform float depthScale;

vec4 ClipPosition(vec2 pixel, float depth) {
  return vec4(2.0 * pixel.x / size.x - 1.0, 1.0 - 2.0 * pixel.y / size.y, depth * depthScale, 1.0);
}
)";

constexpr const char* kShade = R"(#version 330 core
uniform float depthScale;
out vec4 fragColour;

// One light from the viewer's upper left, a little ambient light and a
// white highlight; n is the surface normal in screen axes, towards the
// viewer being -z.
vec3 Shade(vec3 base, vec3 n) {
  const vec3 light = normalize(vec3(-0.4, -0.55, -1.0));
  const vec3 halfway = normalize(light + vec3(0.0, 0.0, -1.0));
  float diffuse = max(dot(n, light), 0.0);
  float specular = pow(max(dot(n, halfway), 0.0), 40.0);
  return base * (0.25 + 0.75 * diffuse) + vec3(0.35) * specular;
}

void Write(vec3 base, vec3 n, float depth) {
  gl_FragDepth = clamp(0.5 + 0.5 * depth * depthScale, 0.0, 1.0);
  fragColour = vec4(Shade(base, n), 1.0);
}
)";

// One triangle round each sphere's disc; the fragment shader keeps the
// points of the disc and puts them on the sphere.
constexpr const char* kSphereVertex = R"(
layout(location = 0) in vec4 sphere;
layout(location = 1) in vec4 colour;
out vec2 offset;
flat out float centreDepth;
flat out float radius;
flat out vec3 base;
const vec2 corners[3] = vec2[3](vec2(-1.7320508, -1.0), vec2(1.7320508, -1.0), vec2(0.0, 2.0));
void main() {
  vec3 s = projection * (sphere.xyz - centre);
  radius = sphere.w * pixelsPerUnit;
  offset = corners[gl_VertexID % 3];
  centreDepth = s.z;
  base = colour.rgb;
  gl_Position = ClipPosition(origin + s.xy + offset * radius, s.z - radius);
}
)";

constexpr const char* kSphereFragment = R"(
in vec2 offset;
flat in float centreDepth;
flat in float radius;
flat in vec3 base;
void main() {
  float d2 = dot(offset, offset);
  if (d2 > 1.0) discard;
  float h = sqrt(1.0 - d2);
  Write(base, vec3(offset, -h), centreDepth - radius * h);
}
)";

// One quad round each cylinder's outline: along its axis from a radius
// before the first end to a radius past the second, a radius either side.
constexpr const char* kCylinderVertex = R"(
layout(location = 0) in vec4 first;
layout(location = 1) in vec4 second;
layout(location = 2) in vec4 colour;
out vec2 pixel;
flat out vec3 a;
flat out vec3 b;
flat out float radius;
flat out vec3 base;
void main() {
  a = projection * (first.xyz - centre);
  b = projection * (second.xyz - centre);
  radius = first.w * pixelsPerUnit;
  base = colour.rgb;
  vec2 axis = b.xy - a.xy;
  float length2d = length(axis);
  vec2 u = length2d > 1e-6 ? axis / length2d : vec2(1.0, 0.0);
  vec2 v = vec2(-u.y, u.x);
  int corner = gl_VertexID % 4;
  vec2 along = (corner & 1) != 0 ? b.xy + u * radius : a.xy - u * radius;
  pixel = along + ((corner & 2) != 0 ? v : -v) * radius;
  gl_Position = ClipPosition(origin + pixel, min(a.z, b.z) - radius);
}
)";

// The viewing ray through the pixel runs along the depth axis; its first
// hit on the cylinder's side or on one of its flat ends is drawn.
constexpr const char* kCylinderFragment = R"(
in vec2 pixel;
flat in vec3 a;
flat in vec3 b;
flat in float radius;
flat in vec3 base;
void main() {
  vec3 axis = b - a;
  float len = length(axis);
  if (len <= 0.0) discard;
  vec3 u = axis / len;
  vec3 w = vec3(pixel, 0.0) - a;
  float wu = dot(w, u);
  float r2 = radius * radius;
  float best = 1e30;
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
      n = facing;
    }
    float t1 = (len - wu) / u.z;
    vec3 p1 = w + vec3(0.0, 0.0, t1) - len * u;
    if (t1 < best && dot(p1, p1) <= r2) {
      best = t1;
      n = facing;
    }
  }
  if (best >= 1e29) discard;
  Write(base, n, best);
}
)";

struct SphereVertex {
  float X, Y, Z, Radius;
  uint8_t Colour[4];
};

struct CylinderVertex {
  float X1, Y1, Z1, Radius;
  float X2, Y2, Z2, Unused;
  uint8_t Colour[4];
};

}  // namespace

namespace {

QSurfaceFormat ViewFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setSamples(4);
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

}  // namespace

bool MoleculeView::Supported() {
  return OpenGlWindows();
}

Rgb ShadedColour(Rgb base, double nx, double ny, double nz) {
  // As Shade() in kShade.
  const auto normalised = [](double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return std::array<double, 3>{x / length, y / length, z / length};
  };
  const auto light = normalised(-0.4, -0.55, -1.0);
  const auto halfway = normalised(light[0], light[1], light[2] - 1.0);
  const auto n = normalised(nx, ny, nz);
  const double diffuse = std::max(0.0, n[0] * light[0] + n[1] * light[1] + n[2] * light[2]);
  const double specular =
      std::pow(std::max(0.0, n[0] * halfway[0] + n[1] * halfway[1] + n[2] * halfway[2]), 40.0);
  const auto channel = [&](uint8_t c) {
    const double value = c / 255.0 * (0.25 + 0.75 * diffuse) + 0.35 * specular;
    return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  return {channel(base.R), channel(base.G), channel(base.B)};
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
    spheres_.reset();
    cylinders_.reset();
    doneCurrent();
  }
}

void MoleculeView::initializeGL() {
  if (!context() || !context()->isValid()) problem_ = "no OpenGL context";
  if (!problem_.isEmpty()) return GiveUp();
  initializeOpenGLFunctions();
  const auto build = [this](const char* vertex, const char* fragment) {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray(kCommon) + vertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray(kShade) + fragment) ||
        !program->link()) {
      problem_ = "the view's shaders were refused: " + program->log();
      return std::unique_ptr<QOpenGLShaderProgram>();
    }
    return program;
  };
  spheres_ = build(kSphereVertex, kSphereFragment);
  cylinders_ = build(kCylinderVertex, kCylinderFragment);
  if (!spheres_ || !cylinders_) return GiveUp();
  glGenVertexArrays(1, &sphereArray_);
  glGenBuffers(1, &sphereBuffer_);
  glGenVertexArrays(1, &cylinderArray_);
  glGenBuffers(1, &cylinderBuffer_);
  glGenBuffers(1, &cylinderIndices_);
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

void MoleculeView::ReleaseBuffers() {
  const GLuint buffers[] = {sphereBuffer_, cylinderBuffer_, cylinderIndices_};
  glDeleteBuffers(3, buffers);
  const GLuint arrays[] = {sphereArray_, cylinderArray_};
  glDeleteVertexArrays(2, arrays);
}

void MoleculeView::Upload(const ViewInstances& instances) {
  // Spheres: three vertices each, every one with the whole sphere.
  std::vector<SphereVertex> spheres;
  spheres.reserve(instances.Spheres.size() * 3);
  for (const ViewSphere& s : instances.Spheres) {
    const SphereVertex v{s.X, s.Y, s.Z, s.Radius, {s.Colour.R, s.Colour.G, s.Colour.B, 255}};
    spheres.insert(spheres.end(), 3, v);
  }
  glBindVertexArray(sphereArray_);
  glBindBuffer(GL_ARRAY_BUFFER, sphereBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spheres.size() * sizeof(SphereVertex)), spheres.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(SphereVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SphereVertex),
                        reinterpret_cast<void*>(offsetof(SphereVertex, Colour)));
  sphereVertices_ = int(spheres.size());

  // Cylinders: four vertices and two triangles each.
  std::vector<CylinderVertex> cylinders;
  std::vector<uint32_t> indices;
  cylinders.reserve(instances.Cylinders.size() * 4);
  indices.reserve(instances.Cylinders.size() * 6);
  for (const ViewCylinder& c : instances.Cylinders) {
    const auto base = uint32_t(cylinders.size());
    const CylinderVertex v{
        c.X1, c.Y1, c.Z1, c.Radius, c.X2, c.Y2, c.Z2, 0, {c.Colour.R, c.Colour.G, c.Colour.B, 255}};
    cylinders.insert(cylinders.end(), 4, v);
    for (uint32_t corner : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(base + corner);
  }
  glBindVertexArray(cylinderArray_);
  glBindBuffer(GL_ARRAY_BUFFER, cylinderBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cylinders.size() * sizeof(CylinderVertex)),
               cylinders.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(CylinderVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(CylinderVertex),
                        reinterpret_cast<void*>(offsetof(CylinderVertex, X2)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(CylinderVertex),
                        reinterpret_cast<void*>(offsetof(CylinderVertex, Colour)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cylinderIndices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  cylinderIndexCount_ = int(indices.size());
  glBindVertexArray(0);
}

void MoleculeView::paintGL() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!ready_ || !source_.View) return;
  const ViewState* view = source_.View();
  if (!view) return;
  if (const uint64_t generation = source_.Generation(); generation != uploaded_) {
    Upload(source_.Instances());
    uploaded_ = generation;
  }
  if (sphereVertices_ == 0 && cylinderIndexCount_ == 0) return;

  // The depth range holds the whole molecule however it is centred.
  const double pixelsPerUnit = view->Scale * view->Zoom;
  const double reach = (double(view->ModelRadius) + 1000.0 +
                        std::sqrt(view->CentreX * view->CentreX + view->CentreY * view->CentreY +
                                  view->CentreZ * view->CentreZ)) *
                       pixelsPerUnit;
  QMatrix3x3 projection;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) projection(i, j) = float(view->Projection[i][j]);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  for (QOpenGLShaderProgram* program : {cylinders_.get(), spheres_.get()}) {
    program->bind();
    program->setUniformValue("projection", projection);
    program->setUniformValue(
        "centre", QVector3D(float(view->CentreX), float(view->CentreY), float(view->CentreZ)));
    program->setUniformValue(
        "origin", QVector2D(float(view->OriginX + view->PanX), float(view->OriginY + view->PanY)));
    program->setUniformValue("size", QVector2D(float(width()), float(height())));
    program->setUniformValue("pixelsPerUnit", float(pixelsPerUnit));
    program->setUniformValue("depthScale", float(1.0 / std::max(reach, 1.0)));
    if (program == cylinders_.get() && cylinderIndexCount_ > 0) {
      glBindVertexArray(cylinderArray_);
      glDrawElements(GL_TRIANGLES, cylinderIndexCount_, GL_UNSIGNED_INT, nullptr);
    } else if (program == spheres_.get() && sphereVertices_ > 0) {
      glBindVertexArray(sphereArray_);
      glDrawArrays(GL_TRIANGLES, 0, sphereVertices_);
    }
    program->release();
  }
  glBindVertexArray(0);
}

void MoleculeView::RenderFrameNow() {
  makeCurrent();
  paintGL();
  glFinish();
  doneCurrent();
}

}  // namespace zelto
