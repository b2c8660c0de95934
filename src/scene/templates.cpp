// The stage-numbered template parsers and the template load.
#include "scene/templates.h"

namespace zelto {

namespace {

// The stages that make the vertex and face blocks: they fail only when
// memory runs out.
constexpr int kVertexBlockStage = 4, kFaceBlockStage = 5;

// Reads a 16-bit field; a number outside 0 to 65535 fails the step.
bool TakeU16(TemplateReader& reader, const char* prefix, const char* terminator, uint16_t& value) {
  std::string text;
  if (!reader.TakeField(prefix, terminator, text)) return false;
  const int64_t number = ParseCount(text);
  if (number < 0 || number > int64_t{kMaxBlockCount}) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

bool TakeReal(TemplateReader& reader, const char* prefix, const char* terminator, float& value) {
  std::string text;
  if (!reader.TakeField(prefix, terminator, text)) return false;
  value = static_cast<float>(ParseReal(text));
  return true;
}

// A face vertex number must name a vertex of the list.
bool TakeVertexNumber(TemplateReader& reader, const char* prefix, const char* terminator,
                      uint16_t vertexCount, uint16_t& value) {
  return TakeU16(reader, prefix, terminator, value) && value < vertexCount;
}

int ParseMesh(TemplateReader& reader, TemplateStore& store, TemplateShape shape) {
  const bool cylinder = shape == TemplateShape::Cylinder;
  int stage = 1;
  if (!reader.SeekLineStart("Tri-mesh, Vertices:")) return stage;
  uint16_t vertexCount = 0, faceCount = 0;
  stage = 2;
  if (!TakeU16(reader, "Vertices: ", " ", vertexCount)) return stage;
  stage = 3;
  if (!TakeU16(reader, "Faces: ", nullptr, faceCount)) return stage;
  stage = kVertexBlockStage;
  store.Vertices = NewVertexList(vertexCount);
  if (store.Vertices.IsNull()) return stage;
  stage = kFaceBlockStage;
  store.Faces = cylinder ? NewFullFaceList(faceCount) : NewSimpleFaceList(faceCount);
  if (store.Faces.IsNull()) return stage;
  store.Loaded = true;
  stage = 6;
  if (!reader.SeekLineAfter("Vertex list:")) return stage;
  for (uint32_t k = 1; k <= vertexCount; ++k) {
    float x = 0, y = 0, z = 0;
    stage = 7;
    if (!reader.SeekLineStart("Vertex ")) return stage;
    stage = 8;
    if (!TakeReal(reader, " X: ", " ", x)) return stage;
    stage = 9;
    if (!TakeReal(reader, " Y: ", " ", y)) return stage;
    stage = 10;
    if (!TakeReal(reader, " Z: ", nullptr, z)) return stage;
    SetVertex(store.Vertices, k, x, y, z);
  }
  stage = 11;
  if (!reader.SeekLineAfter("Face list:")) return stage;
  for (uint32_t k = 1; k <= faceCount; ++k) {
    FullFace face;
    stage = 12;
    if (!reader.SeekLineStart("Face ")) return stage;
    stage = 13;
    if (!TakeVertexNumber(reader, " A:", " ", vertexCount, face.A)) return stage;
    stage = 14;
    if (!TakeVertexNumber(reader, "B:", " ", vertexCount, face.B)) return stage;
    stage = 15;
    if (!TakeVertexNumber(reader, "C:", cylinder ? " " : " AB", vertexCount, face.C)) return stage;
    if (!cylinder) {
      stage = 16;
      if (!reader.SeekLineStart("Smoothing:")) return stage;
      SetSimpleFace(store.Faces, k, SimpleFace{face.A, face.B, face.C});
      continue;
    }
    uint16_t ab = 0, bc = 0, ca = 0;
    stage = 16;
    if (!TakeU16(reader, "AB:", " ", ab)) return stage;
    stage = 17;
    if (!TakeU16(reader, "BC:", " ", bc)) return stage;
    stage = 18;
    if (!TakeU16(reader, "CA:", nullptr, ca)) return stage;
    stage = 19;
    if (!reader.SeekLineStart("Smoothing:")) return stage;
    stage = 20;
    if (!TakeU16(reader, "thing:  ", nullptr, face.Smoothing)) return stage;
    face.AB = ab == 1;
    face.BC = bc == 1;
    face.CA = ca == 1;
    SetFullFace(store.Faces, k, face);
  }
  return 0;
}

int ParseTemplate(TemplateReader& reader, TemplateStore& store, TemplateShape shape) {
  ReleaseTemplate(store);
  const int stage = ParseMesh(reader, store, shape);
  if (stage != 0) ReleaseTemplate(store);
  return stage;
}

}  // namespace

int ParseSphereTemplate(TemplateReader& reader, TemplateStore& store) {
  return ParseTemplate(reader, store, TemplateShape::Sphere);
}

int ParseCylinderTemplate(TemplateReader& reader, TemplateStore& store) {
  return ParseTemplate(reader, store, TemplateShape::Cylinder);
}

void ReleaseTemplate(TemplateStore& store) {
  FreeVertexList(store.Vertices);
  FreeFaceList(store.Faces);
  store.Loaded = false;
}

TemplateLoadResult LoadTemplate(TemplateStore& store, TemplateShape shape, const std::string& path,
                                MessageSink& messages) {
  ReleaseTemplate(store);
  TemplateLoadResult result;
  TemplateReader reader;
  if (!reader.OpenTemplateFile(path)) {
    result.Status = TemplateLoadStatus::CannotOpen;
    result.IoResult = reader.IoResult();
    if (result.IoResult == ENOMEM) messages.DebugMessage(kNoMemoryText);
    return result;
  }
  result.Stage = ParseTemplate(reader, store, shape);
  result.IoResult = reader.IoResult();
  reader.CloseTemplateFile();
  if (result.Stage != 0) {
    result.Status = TemplateLoadStatus::ParseFailed;
    messages.DebugNumber(result.Stage);
    messages.DebugNumber(result.IoResult);
    if (result.Stage == kVertexBlockStage || result.Stage == kFaceBlockStage)
      messages.DebugMessage(kNoMemoryText);
    return result;
  }
  result.Status = TemplateLoadStatus::Loaded;
  return result;
}

}  // namespace zelto
