// The stage-numbered template parsers and the template load.
#include "scene/templates.h"

#include <iterator>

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

// A face vertex number must name a vertex of the list: a face that names
// one past it would make every reader of the scene read beyond its points.
// Such a number is told in `problem`, with its face.
bool TakeVertexNumber(TemplateReader& reader, const char* prefix, const char* terminator,
                      uint16_t vertexCount, uint32_t face, uint16_t& value, std::string& problem) {
  if (!TakeU16(reader, prefix, terminator, value)) return false;
  if (value < vertexCount) return true;
  problem = "face " + std::to_string(face) + " names vertex " + std::to_string(value) +
            ", but the template has " + std::to_string(vertexCount) + " vertices";
  if (vertexCount > 0) problem += " (0 to " + std::to_string(vertexCount - 1) + ")";
  return false;
}

int ParseMesh(TemplateReader& reader, TemplateStore& store, TemplateShape shape,
              std::string& problem) {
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
    const uint32_t number = k - 1;  // the file numbers its faces from 0
    stage = 12;
    if (!reader.SeekLineStart("Face ")) return stage;
    stage = 13;
    if (!TakeVertexNumber(reader, " A:", " ", vertexCount, number, face.A, problem)) return stage;
    stage = 14;
    if (!TakeVertexNumber(reader, "B:", " ", vertexCount, number, face.B, problem)) return stage;
    stage = 15;
    if (!TakeVertexNumber(reader, "C:", cylinder ? " " : " AB", vertexCount, number, face.C,
                          problem))
      return stage;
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

}  // namespace

int ParseTemplate(TemplateReader& reader, TemplateStore& store, TemplateShape shape,
                  std::string& problem) {
  ReleaseTemplate(store);
  problem.clear();
  const int stage = ParseMesh(reader, store, shape, problem);
  if (stage != 0) ReleaseTemplate(store);
  return stage;
}

int ParseSphereTemplate(TemplateReader& reader, TemplateStore& store) {
  std::string problem;
  return ParseTemplate(reader, store, TemplateShape::Sphere, problem);
}

int ParseCylinderTemplate(TemplateReader& reader, TemplateStore& store) {
  std::string problem;
  return ParseTemplate(reader, store, TemplateShape::Cylinder, problem);
}

void ReleaseTemplate(TemplateStore& store) {
  FreeVertexList(store.Vertices);
  FreeFaceList(store.Faces);
  store.Loaded = false;
}

std::string TemplateStageText(int stage, TemplateShape shape) {
  // What each stage of ParseMesh reads; the cylinder's faces carry three
  // edge flags before their smoothing group, the sphere's none.
  static const char* const kCommon[] = {
      "",
      "it has no \"Tri-mesh, Vertices:\" line, so it holds no mesh",
      "the vertex count after \"Vertices:\" is missing or not a whole number from 0 to 65535",
      "the face count after \"Faces:\" is missing or not a whole number from 0 to 65535",
      "there is not enough memory for its vertices",
      "there is not enough memory for its faces",
      "it has no \"Vertex list:\" line",
      "its vertex list holds fewer vertices than \"Vertices:\" says",
      "a vertex lacks its X: coordinate",
      "a vertex lacks its Y: coordinate",
      "a vertex lacks its Z: coordinate",
      "it has no \"Face list:\" line",
      "its face list holds fewer faces than \"Faces:\" says",
      "a face lacks its A: vertex number (0 to 65535)",
      "a face lacks its B: vertex number (0 to 65535)",
      "a face lacks its C: vertex number (0 to 65535)",
  };
  static const char* const kCylinderFaces[] = {
      "a face lacks its AB: edge flag",
      "a face lacks its BC: edge flag",
      "a face lacks its CA: edge flag",
      "a face has no \"Smoothing:\" line after it",
      "a face's smoothing group after \"Smoothing:\" is missing or not a whole number",
  };
  if (stage >= 1 && stage < int(std::size(kCommon))) return kCommon[stage];
  if (shape == TemplateShape::Sphere && stage == 16)
    return "a face has no \"Smoothing:\" line after it";
  if (shape == TemplateShape::Cylinder && stage >= 16 && stage <= 20)
    return kCylinderFaces[stage - 16];
  return "it is not a mesh of the expected layout";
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
  result.Stage = ParseTemplate(reader, store, shape, result.Problem);
  result.IoResult = reader.IoResult();
  reader.CloseTemplateFile();
  if (result.Stage != 0) {
    result.Status = TemplateLoadStatus::ParseFailed;
    messages.DebugNumber(result.Stage);
    messages.DebugNumber(result.IoResult);
    if (!result.Problem.empty())
      messages.DebugMessage("The template is refused: " + result.Problem);
    if (result.Stage == kVertexBlockStage || result.Stage == kFaceBlockStage)
      messages.DebugMessage(kNoMemoryText);
    return result;
  }
  result.Status = TemplateLoadStatus::Loaded;
  return result;
}

}  // namespace zelto
