// The .ASC export: exact line layout, fast six-decimal numbers, and the
// driver that writes background, lights, camera and every instance.
#include "scene/asc_writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/quoting.h"
#include "base/replace_file.h"
#include "scene/lights.h"
#include "scene/placement.h"

namespace zelto {

namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;
constexpr char kLineEnd[] = "\r\n";

// Digits of a value below 10^20, most significant first; returns the count.
size_t UnsignedDigits(char* out, uint64_t value) {
  char reversed[20];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

size_t ExactFixed(char* out, double value) {
  // to_chars gives printf's "%.6f" text, but never a locale's decimal comma.
  const auto result = std::to_chars(out, out + kMaxNumberText, value, std::chars_format::fixed, 6);
  return static_cast<size_t>(result.ptr - out);
}

}  // namespace

size_t FormatNumber(char* out, float value) {
  // A float times 10^6 is exact in a double (24 + 14 significant bits), so
  // rounding it to an integer rounds the six-decimal text correctly, ties to
  // even, as printf does.
  const double scaled = static_cast<double>(value) * 1e6;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9e18)
    return ExactFixed(out, static_cast<double>(value));
  const auto units = static_cast<uint64_t>(std::fabs(std::nearbyint(scaled)));
  size_t length = 0;
  if (std::signbit(value)) out[length++] = '-';
  length += UnsignedDigits(out + length, units / 1000000);
  out[length++] = '.';
  uint64_t fraction = units % 1000000;
  for (int i = 5; i >= 0; --i) {
    out[length + static_cast<size_t>(i)] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return length + 6;
}

size_t FormatNumber(char* out, double value) {
  return ExactFixed(out, value);
}

std::string NumberText(double value) {
  char text[kMaxNumberText];
  return std::string(text, FormatNumber(text, value));
}

// ---- AscWriter ----

AscWriter::AscWriter(std::FILE* file) : file_(file), buffer_(kBufferBytes), writer_(file) {}

void AscWriter::Flush() {
  if (used_ == 0) return;
  writer_.HandOver(buffer_, used_);
  used_ = 0;
}

void AscWriter::Reserve(size_t bytes) {
  if (buffer_.size() - used_ < bytes) Flush();
  if (buffer_.size() < bytes) buffer_.resize(bytes);
}

void AscWriter::Put(const char* text, size_t length) {
  Reserve(length);
  std::memcpy(buffer_.data() + used_, text, length);
  used_ += length;
}

void AscWriter::Put(const char* text) {
  Put(text, std::strlen(text));
}

void AscWriter::PutUnsigned(uint64_t value) {
  Reserve(20);
  used_ += UnsignedDigits(buffer_.data() + used_, value);
}

void AscWriter::PutInteger(int64_t value) {
  if (value < 0) {
    Put("-", 1);
    PutUnsigned(uint64_t{0} - static_cast<uint64_t>(value));
  } else {
    PutUnsigned(static_cast<uint64_t>(value));
  }
}

void AscWriter::PutNumber(float value) {
  Reserve(kMaxNumberText);
  used_ += FormatNumber(buffer_.data() + used_, value);
}

void AscWriter::PutNumber(double value) {
  Reserve(kMaxNumberText);
  used_ += FormatNumber(buffer_.data() + used_, value);
}

void AscWriter::EndLine() {
  Put(kLineEnd, 2);
}

void AscWriter::PutColour(const char* lead, uint32_t colour) {
  Put(lead);
  Put("Red=");
  PutNumber((colour & 0xFF) / 255.0);
  Put(" Green=");
  PutNumber(((colour >> 8) & 0xFF) / 255.0);
  Put(" Blue=");
  PutNumber(((colour >> 16) & 0xFF) / 255.0);
  EndLine();
}

void AscWriter::PutPoint(const char* lead, const Point3f& point) {
  Put(lead);
  Put("  X:");
  PutNumber(point[0]);
  Put(" Y:");
  PutNumber(point[1]);
  Put(" Z:");
  PutNumber(point[2]);
  EndLine();
}

void AscWriter::PutHeader(const char* prefix, uint32_t number, int minDigits) {
  EndLine();
  char name[48];
  const size_t length = FormatObjectName(name, prefix, number, minDigits);
  Put("Named object: \"");
  Put(name, length);
  Put("\"");
  EndLine();
}

void AscWriter::AscBackground(uint32_t colour) {
  PutColour("Solid background color: ", colour);
}

void AscWriter::AscAmbient(uint32_t colour) {
  PutColour("Ambient light color: ", colour);
}

void AscWriter::AscSpotlight(uint32_t number, const Point3f& position, const Point3f& target,
                             int hotspot, int falloff, uint32_t colour) {
  PutHeader("Light", number, 2);
  Put("Direct light");
  EndLine();
  PutPoint("Position:", position);
  PutPoint("Spotlight to:", target);
  Put("Hotspot size: ");
  PutInteger(hotspot);
  Put(" degrees");
  EndLine();
  Put("Falloff size: ");
  PutInteger(falloff);
  Put(" degrees");
  EndLine();
  PutColour("Light color: ", colour);
}

void AscWriter::AscCamera(uint32_t number, const Point3f& position, const Point3f& target,
                          int bank) {
  PutHeader("Camera", number, 2);
  Put("Camera (88.235291mm)");
  EndLine();
  PutPoint("Position:", position);
  PutPoint("Target:", target);
  Put("Bank angle: ");
  PutInteger(bank);
  Put(" degrees");
  EndLine();
  Put("Near 0 Far 1000");
  EndLine();
}

namespace {

void AppendUnsigned(std::string& text, uint64_t value) {
  char digits[20];
  text.append(digits, UnsignedDigits(digits, value));
}

std::string BuildFaceText(AscMeshKind kind, const FaceList& faces, const char* material) {
  std::string text;
  const std::string materialLine = std::string("Material:\"") + material + "\"" + kLineEnd;
  const uint16_t count = faces.Count();
  for (uint32_t k = 1; k <= count; ++k) {
    uint16_t a = 0, b = 0, c = 0, smoothing = 1;
    bool ab = true, bc = true, ca = true;
    if (kind == AscMeshKind::Sphere) {
      SimpleFace face;
      if (!GetSimpleFace(faces, k, face)) break;
      a = face.A, b = face.B, c = face.C;
    } else {
      FullFace face;
      if (!GetFullFace(faces, k, face)) break;
      a = face.A, b = face.B, c = face.C;
      ab = face.AB, bc = face.BC, ca = face.CA;
      smoothing = face.Smoothing;
    }
    text += "Face: ";
    AppendUnsigned(text, k - 1);
    text += ":    A:";
    AppendUnsigned(text, a);
    text += " B:";
    AppendUnsigned(text, b);
    text += " C:";
    AppendUnsigned(text, c);
    text += ab ? " AB:1" : " AB:0";
    text += bc ? " BC:1" : " BC:0";
    text += ca ? " CA:1" : " CA:0";
    text += kLineEnd;
    text += "Smoothing:  ";
    AppendUnsigned(text, smoothing);
    text += kLineEnd;
    text += materialLine;
  }
  return text;
}

}  // namespace

const std::string& AscWriter::FaceText(AscMeshKind kind, const FaceList& faces,
                                       const char* material) {
  for (const CachedFaces& cached : faceCache_)
    if (cached.Kind == kind && cached.Faces == &faces &&
        (cached.Material == material || std::strcmp(cached.Material, material) == 0))
      return cached.Text;
  faceCache_.push_back({kind, &faces, material, BuildFaceText(kind, faces, material)});
  return faceCache_.back().Text;
}

void AscWriter::AscMesh(AscMeshKind kind, uint32_t number, const VertexList& vertices,
                        const FaceList& faces, const char* material) {
  if (kind == AscMeshKind::Sphere)
    PutHeader("Sphere", number, 0);
  else
    PutHeader("cylind", number, 3);
  Put("Tri-mesh, Vertices: ");
  PutUnsigned(vertices.Count());
  Put("     Faces: ");
  PutUnsigned(faces.Count());
  EndLine();
  Put("Vertex list:");
  EndLine();
  const float* v = vertices.Coordinates();
  const uint32_t count = vertices.Count();
  for (uint32_t k = 0; k < count; ++k, v += 3) {
    Reserve(3 * kMaxNumberText + 64);
    Put("Vertex: ", 8);
    PutUnsigned(k);
    Put(":  X: ", 6);
    PutNumber(v[0]);
    Put("     Y: ", 8);
    PutNumber(v[1]);
    Put("     Z: ", 8);
    PutNumber(v[2]);
    EndLine();
  }
  Put("Face list:");
  EndLine();
  const std::string& faceText = FaceText(kind, faces, material);
  Put(faceText.data(), faceText.size());
}

bool AscWriter::Finish() {
  Flush();
  if (!failed_ && !writer_.Finish()) {
    failed_ = true;
    error_ = writer_.Error();
  }
  errno = 0;
  if (!failed_ && file_ && std::fflush(file_) != 0) {
    failed_ = true;
    error_ = errno ? errno : EIO;
  }
  return !failed_;
}

// ---- The export ----

namespace {

// The rig in the order 3D Studio lists it: background and ambient light,
// the four spotlights, the camera.
void WriteRig(AscWriter& writer, int64_t modelRadius) {
  writer.AscBackground(kAscBackgroundColour);
  writer.AscAmbient(kAscAmbientColour);
  uint32_t light = 1;
  for (const Spotlight& spot : SpotlightRig(modelRadius))
    writer.AscSpotlight(light++, spot.Position, spot.Target, spot.Hotspot, spot.Falloff,
                        kSpotlightColour);
  const SceneCamera camera = CameraRig(modelRadius);
  writer.AscCamera(1, camera.Position, camera.Target, camera.Bank);
}

// Every cylinder, then every sphere, each a mesh object placed in the
// model's own orientation; an instance that cannot be placed takes no number.
void WriteObjects(AscWriter& writer, const Scene& scene, const TemplateStores& templates,
                  WorkingCopies& work) {
  const SceneCylinders& cylinders = scene.Cylinders;
  uint32_t number = 1;
  for (size_t i = 0; i < cylinders.Count(); ++i) {
    if (!PlaceAscCylinder(templates.Cylinder.Vertices, work.CylinderWork, cylinders.Firsts[i],
                          cylinders.Seconds[i], cylinders.Radii[i]))
      continue;
    writer.AscMesh(AscMeshKind::Cylinder, number++, work.CylinderWork, templates.Cylinder.Faces,
                   scene.Materials[cylinders.Materials[i]].Name.c_str());
  }
  const SceneSpheres& spheres = scene.Spheres;
  number = 1;
  for (size_t i = 0; i < spheres.Count(); ++i) {
    if (!PlaceAscSphere(templates.Sphere.Vertices, work.SphereWork, spheres.Centres[i],
                        spheres.Radii[i]))
      continue;
    writer.AscMesh(AscMeshKind::Sphere, number++, work.SphereWork, templates.Sphere.Faces,
                   scene.Materials[spheres.Materials[i]].Name.c_str());
  }
}

}  // namespace

ExportResult ExportAsc(const SceneExportRequest& request) {
  const std::string& path = request.path;
  const Scene& scene = request.scene;
  const TemplateStores& templates = request.templates;
  if (!scene.HasMolecule()) return {ExportStatus::NoMolecule, "No molecule is loaded"};
  if (!templates.BothLoaded())
    return {ExportStatus::TemplatesMissing, "Load the sphere and the cylinder templates first"};

  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;
  WorkingCopies work;
  if (!MakeWorkingCopies(templates, work))
    return {ExportStatus::OutOfMemory, "Not enough memory to export " + QuotedName(path)};
  request.messages.Beep();
  // The temporary goes with `file`.
  if (!scene.HasObjects()) return {ExportStatus::EmptyScene, kNothingToExportText};

  AscWriter writer(file.Stream());
  WriteRig(writer, scene.ModelRadius);
  WriteObjects(writer, scene, templates, work);
  const bool written = writer.Finish();
  if (!written) {
    file.Abandon();
    return {ExportStatus::WriteFailed,
            "Cannot write " + QuotedName(path) + ": " + std::strerror(writer.Error())};
  }
  return file.Commit();
}

}  // namespace zelto
