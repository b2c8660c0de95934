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

AscWriter::AscWriter(std::FILE* file, const OutputSwitches& switches)
    : file_(file), switches_(switches), buffer_(kBufferBytes), writer_(file) {}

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
  if (switches_.SinkAsc) PutColour("Solid background color: ", colour);
}

void AscWriter::AscAmbient(uint32_t colour) {
  if (switches_.SinkAsc) PutColour("Ambient light color: ", colour);
}

void AscWriter::AscSpotlight(uint32_t number, const Point3f& position, const Point3f& target,
                             int hotspot, int falloff, uint32_t colour) {
  if (!switches_.SinkAsc) return;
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
  if (!switches_.SinkAsc) return;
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
  if (!switches_.SinkAsc) return;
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

// Turns each emitted item into a mesh object of the text.
class AscSink : public SceneSink {
 public:
  AscSink(AscWriter& writer, const TemplateStores& templates, WorkingCopies& work,
          const SceneOptions& options, ObjectCounters& counters)
      : writer_(writer),
        templates_(templates),
        work_(work),
        counters_(counters),
        options_(options) {}

  void Sphere(ModelPoint centre, uint16_t radius, uint16_t colour) override {
    if (!PlaceAscSphere(templates_.Sphere.Vertices, work_.SphereWork, centre, radius)) return;
    writer_.AscMesh(AscMeshKind::Sphere, counters_.SphereNumber, work_.SphereWork,
                    templates_.Sphere.Faces, AtomMaterial(colour));
    ++counters_.SphereNumber;
  }

  void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, uint16_t firstColour,
                uint16_t) override {
    if (!PlaceAscCylinder(templates_.Cylinder.Vertices, work_.CylinderWork, first, second, radius))
      return;
    writer_.AscMesh(AscMeshKind::Cylinder, counters_.CylinderNumber, work_.CylinderWork,
                    templates_.Cylinder.Faces, CylinderSceneMaterial(options_, firstColour).Name);
    ++counters_.CylinderNumber;
  }

 private:
  AscWriter& writer_;
  const TemplateStores& templates_;
  WorkingCopies& work_;
  ObjectCounters& counters_;
  const SceneOptions& options_;
};

}  // namespace

ExportResult ExportAsc(const SceneExportRequest& request) {
  const std::string& path = request.path;
  Model& model = request.model;
  DisplayState& display = request.display;
  const TemplateStores& templates = request.templates;
  const SceneOptions& options = request.options;
  const ViewState& view = request.view;
  OutputSwitches& switches = request.switches;
  ObjectCounters& counters = request.counters;
  MessageSink& messages = request.messages;
  if (!model.CurrentMolecule) return {ExportStatus::NoMolecule, "No molecule is loaded"};
  switches.AllOff();
  if (!templates.BothLoaded())
    return {ExportStatus::TemplatesMissing, "Load the sphere and the cylinder templates first"};

  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;
  WorkingCopies work;
  const bool copied = MakeWorkingCopies(templates, work);
  counters.Restart();
  if (copied) {
    switches.SinkAsc = true;
    messages.Beep();
  }
  SetAllSpheres(model, display, kAscSphereRadius);
  SetAllBonds(model, BondKindCylinder, kAscBondRadius);
  if (!copied)
    return {ExportStatus::OutOfMemory, "Not enough memory to export " + QuotedName(path)};
  // Only known once the fixed radii are set; the temporary goes with `file`.
  if (!SceneHasObjects(model, options)) {
    switches.SinkAsc = false;
    return {ExportStatus::EmptyScene, kNothingToExportText};
  }

  AscWriter writer(file.Stream(), switches);
  EmitAmbience(writer);
  EmitSpotlights(view.ModelRadius, switches, counters, &writer, nullptr);
  EmitCamera(view.ModelRadius, counters, writer);
  AscSink sink(writer, templates, work, options, counters);
  const SceneSinks sinks{&sink, nullptr, nullptr};
  EmitBonds(model, options, switches, sinks);
  EmitAtoms(model, options, switches, sinks);
  switches.SinkAsc = false;
  const bool written = writer.Finish();
  ReleaseWorkingCopies(work);
  if (!written) {
    file.Abandon();
    return {ExportStatus::WriteFailed,
            "Cannot write " + QuotedName(path) + ": " + std::strerror(writer.Error())};
  }
  return file.Commit();
}

}  // namespace zelto
