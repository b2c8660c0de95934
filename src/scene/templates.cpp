// Template blocks, the template line reader and the stage-numbered parsers.
#include "scene/templates.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

namespace zelto {

static_assert(std::endian::native == std::endian::little,
              "mesh blocks hold host floats; the library reads them little-endian");

namespace {

constexpr size_t kLineLimit = 256;
constexpr int kCtrlZ = 0x1A;

void PutU16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>(value >> 8);
}

uint16_t GetU16(const unsigned char* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

unsigned char* CountBytes(VertexList& list) {
  return reinterpret_cast<unsigned char*>(list.Storage.data()) + 2;
}

const unsigned char* CountBytes(const VertexList& list) {
  return reinterpret_cast<const unsigned char*>(list.Storage.data()) + 2;
}

FaceList NewFaceList(uint16_t count, bool fullFaces) {
  FaceList list;
  list.FullFaces = fullFaces;
  try {
    list.Bytes.assign(2 + size_t{count} * (fullFaces ? kFullFaceBytes : kSimpleFaceBytes), 0);
  } catch (const std::bad_alloc&) {
    list.Bytes.clear();
    return list;
  }
  PutU16(list.Bytes.data(), count);
  return list;
}

unsigned char* FaceRecord(FaceList& list, uint32_t k) {
  return list.Bytes.data() + 2 + (k - 1) * (list.FullFaces ? kFullFaceBytes : kSimpleFaceBytes);
}

const unsigned char* FaceRecord(const FaceList& list, uint32_t k) {
  return list.Bytes.data() + 2 + (k - 1) * (list.FullFaces ? kFullFaceBytes : kSimpleFaceBytes);
}

bool HasFace(const FaceList& list, uint32_t k, bool fullFaces) {
  return !list.IsNull() && list.FullFaces == fullFaces && k >= 1 && k <= list.Count();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool BeginsWithIgnoringCase(const std::string& line, const char* key) {
  const size_t length = std::strlen(key);
  if (line.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (AsciiUpper(line[i]) != AsciiUpper(key[i])) return false;
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint16_t VertexList::Count() const {
  return IsNull() ? 0 : GetU16(CountBytes(*this));
}

const void* VertexList::Block() const {
  return IsNull() ? nullptr : CountBytes(*this);
}

uint16_t FaceList::Count() const {
  return IsNull() ? 0 : GetU16(Bytes.data());
}

VertexList NewVertexList(uint16_t count) {
  VertexList list;
  try {
    list.Storage.assign(1 + 3 * size_t{count}, 0.0f);
  } catch (const std::bad_alloc&) {
    list.Storage.clear();
    return list;
  }
  PutU16(CountBytes(list), count);
  return list;
}

FaceList NewSimpleFaceList(uint16_t count) {
  return NewFaceList(count, false);
}
FaceList NewFullFaceList(uint16_t count) {
  return NewFaceList(count, true);
}

void FreeVertexList(VertexList& list) {
  std::vector<float>().swap(list.Storage);
}
void FreeFaceList(FaceList& list) {
  std::vector<unsigned char>().swap(list.Bytes);
}

VertexList CopyVertexList(const VertexList& list) {
  VertexList copy;
  if (list.IsNull()) return copy;
  try {
    copy.Storage = list.Storage;
  } catch (const std::bad_alloc&) {
    copy.Storage.clear();
  }
  return copy;
}

bool CopyVerticesInto(const VertexList& source, VertexList& destination) {
  if (source.IsNull() || destination.IsNull() || source.Count() != destination.Count())
    return false;
  std::memcpy(destination.Coordinates(), source.Coordinates(),
              sizeof(float) * 3 * size_t{source.Count()});
  return true;
}

bool SetVertex(VertexList& list, uint32_t k, float x, float y, float z) {
  if (list.IsNull() || k < 1 || k > list.Count()) return false;
  float* v = list.Coordinates() + 3 * size_t{k - 1};
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return true;
}

bool GetVertex(const VertexList& list, uint32_t k, float& x, float& y, float& z) {
  if (list.IsNull() || k < 1 || k > list.Count()) return false;
  const float* v = list.Coordinates() + 3 * size_t{k - 1};
  x = v[0];
  y = v[1];
  z = v[2];
  return true;
}

bool SetSimpleFace(FaceList& list, uint32_t k, const SimpleFace& face) {
  if (!HasFace(list, k, false)) return false;
  unsigned char* r = FaceRecord(list, k);
  PutU16(r, face.A);
  PutU16(r + 2, face.B);
  PutU16(r + 4, face.C);
  return true;
}

bool GetSimpleFace(const FaceList& list, uint32_t k, SimpleFace& face) {
  if (!HasFace(list, k, false)) return false;
  const unsigned char* r = FaceRecord(list, k);
  face = {GetU16(r), GetU16(r + 2), GetU16(r + 4)};
  return true;
}

bool SetFullFace(FaceList& list, uint32_t k, const FullFace& face) {
  if (!HasFace(list, k, true)) return false;
  unsigned char* r = FaceRecord(list, k);
  PutU16(r, face.A);
  PutU16(r + 2, face.B);
  PutU16(r + 4, face.C);
  r[6] = static_cast<unsigned char>((face.AB ? EdgeAB : 0) | (face.BC ? EdgeBC : 0) |
                                    (face.CA ? EdgeCA : 0));
  PutU16(r + 7, face.Smoothing);
  return true;
}

bool GetFullFace(const FaceList& list, uint32_t k, FullFace& face) {
  if (!HasFace(list, k, true)) return false;
  const unsigned char* r = FaceRecord(list, k);
  face.A = GetU16(r);
  face.B = GetU16(r + 2);
  face.C = GetU16(r + 4);
  face.AB = (r[6] & EdgeAB) != 0;
  face.BC = (r[6] & EdgeBC) != 0;
  face.CA = (r[6] & EdgeCA) != 0;
  face.Smoothing = GetU16(r + 7);
  return true;
}

// ---- Line reader ----

TemplateReader::~TemplateReader() {
  CloseTemplateFile();
}

bool TemplateReader::OpenTemplateFile(const std::string& path) {
  CloseTemplateFile();
  // A device or a pipe may never end a line; only plain files are templates.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    ioResult_ = error ? error.value() : (std::filesystem::exists(path, error) ? EINVAL : ENOENT);
    return false;
  }
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    ioResult_ = errno ? errno : EIO;
    return false;
  }
  fileName_ = path;
  open_ = true;
  atEnd_ = failed_ = false;
  ioResult_ = 0;
  if (!ReadLine()) {
    CloseTemplateFile();
    return false;
  }
  return true;
}

void TemplateReader::OpenText(std::string text) {
  CloseTemplateFile();
  text_ = std::move(text);
  textPos_ = 0;
  fromText_ = true;
  open_ = true;
  atEnd_ = failed_ = false;
  ioResult_ = 0;
  ReadLine();
}

bool TemplateReader::CloseTemplateFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fromText_ = false;
  text_.clear();
  open_ = false;
  fileName_.clear();
  return true;
}

int TemplateReader::NextChar() {
  if (fromText_)
    return textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_++]) : EOF;
  return file_ ? std::getc(file_) : EOF;
}

int TemplateReader::PeekChar() {
  if (fromText_) return textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_]) : EOF;
  if (!file_) return EOF;
  const int c = std::getc(file_);
  if (c != EOF) std::ungetc(c, file_);
  return c;
}

bool TemplateReader::AtEndOfFile() {
  if (atEnd_) return true;
  const int c = PeekChar();
  if (c == EOF && file_ && std::ferror(file_)) return false;  // the next read reports it
  return c == EOF || c == kCtrlZ;
}

bool TemplateReader::ReadLine() {
  line_.clear();
  pos_ = 0;
  if (failed_ || !open_) return false;
  if (atEnd_) return true;  // past the last line a text file gives empty lines
  for (;;) {
    const int c = NextChar();
    if (c == EOF) {
      if (file_ && std::ferror(file_)) {
        failed_ = true;
        ioResult_ = errno ? errno : EIO;
        return false;
      }
      atEnd_ = true;
      return true;
    }
    if (c == kCtrlZ) {
      atEnd_ = true;
      return true;
    }
    if (c == '\n') return true;
    if (c == '\r') {
      if (PeekChar() == '\n') NextChar();
      return true;
    }
    if (line_.size() < kLineLimit) line_.push_back(static_cast<char>(c));
  }
}

bool TemplateReader::SeekLineStart(const char* key) {
  if (!open_ || failed_ || !key || !*key) return false;
  for (;;) {
    if (BeginsWithIgnoringCase(line_, key)) {
      pos_ = 0;
      return true;
    }
    if (AtEndOfFile()) return false;
    if (!ReadLine()) return false;
  }
}

bool TemplateReader::SeekLineAfter(const char* key) {
  return SeekLineStart(key) && ReadLine();
}

bool TemplateReader::TakeField(const char* prefix, const char* terminator, std::string& out) {
  if (!open_ || failed_) return false;
  if (prefix) {
    const size_t at = line_.find(prefix, pos_);
    if (at == std::string::npos) return false;
    pos_ = at + std::strlen(prefix);
  }
  if (terminator) {
    const size_t at = line_.find(terminator, pos_);
    if (at == std::string::npos) return false;
    out.assign(line_, pos_, at - pos_);
    pos_ = at + std::strlen(terminator);
    return true;
  }
  out.assign(line_, pos_);
  return ReadLine();
}

// ---- Field numbers ----

int64_t ParseCount(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return 0;
  constexpr int64_t kSaturated = std::numeric_limits<int64_t>::max() / 32;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return 0;
    value = value >= kSaturated ? kSaturated : value * (hex ? 16 : 10) + digit;
  }
  return negative ? -value : value;
}

double ParseReal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == digits) return 0.0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent) return 0.0;
  }
  if (i != text.size()) return 0.0;
  // from_chars takes no '+' and ignores the locale, which a GUI may have set.
  const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0.0;
  // Coordinates are single precision; what does not fit one is no number.
  if (value > FLT_MAX || value < -FLT_MAX) return 0.0;
  return value;
}

// ---- Parsers ----

namespace {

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
  stage = 4;
  store.Vertices = NewVertexList(vertexCount);
  if (store.Vertices.IsNull()) return stage;
  stage = 5;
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
    return result;
  }
  result.Stage = ParseTemplate(reader, store, shape);
  result.IoResult = reader.IoResult();
  reader.CloseTemplateFile();
  if (result.Stage != 0) {
    result.Status = TemplateLoadStatus::ParseFailed;
    messages.DebugNumber(result.Stage);
    messages.DebugNumber(result.IoResult);
    return result;
  }
  result.Status = TemplateLoadStatus::Loaded;
  return result;
}

}  // namespace zelto
