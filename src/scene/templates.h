// Sphere and cylinder templates: the packed vertex and face blocks every atom
// and bond instance is copied from, and the reader of the .ASC template files
// they come from.
//
// Geometry is never computed by the program: the sphere template has radius
// 100 around the origin, the cylinder runs along +x from 0 to 100 with radius
// 20, and every instance is a scaled, turned and moved copy of one of them.
//
// The blocks have exactly the layout the Trivex library reads (trivex.h):
//   vertex list: u16 count, then count x (float x, y, z)
//   face list:   u16 count, then count records, packed
//     simple face (6 bytes): u16 a, b, c
//     full face   (9 bytes): u16 a, b, c; u8 edge flags; u16 smoothing group
// Face vertex numbers count from 0 as in the file; the accessors number
// vertices and faces from 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/messages.h"

namespace zelto {

// Edge-flag bits of a full face, in the bit order of the .3DS face flags.
constexpr uint8_t EdgeAB = 0x04;
constexpr uint8_t EdgeBC = 0x02;
constexpr uint8_t EdgeCA = 0x01;

constexpr size_t kSimpleFaceBytes = 6;
constexpr size_t kFullFaceBytes = 9;
constexpr uint32_t kMaxBlockCount = 65535;  // counts are u16

// A vertex block. The storage begins two bytes before the block, so that the
// coordinates, which follow the two count bytes, are aligned floats.
// Empty storage is the null block.
struct VertexList {
  std::vector<float> Storage;

  bool IsNull() const { return Storage.empty(); }
  uint16_t Count() const;
  const void* Block() const;  // what the library reads; null for the null block
  float* Coordinates() { return Storage.data() + 1; }
  const float* Coordinates() const { return Storage.data() + 1; }
};

// A face block of simple or full face records. Empty bytes are the null block.
struct FaceList {
  std::vector<unsigned char> Bytes;
  bool FullFaces = false;

  bool IsNull() const { return Bytes.empty(); }
  uint16_t Count() const;
  const void* Block() const { return Bytes.empty() ? nullptr : Bytes.data(); }
};

struct SimpleFace {
  uint16_t A = 0, B = 0, C = 0;
};

struct FullFace {
  uint16_t A = 0, B = 0, C = 0;
  uint16_t Smoothing = 0;
  bool AB = false, BC = false, CA = false;  // edge visibility
};

// Block accessors. The New functions give the null block when the heap
// refuses; Set and Get are false for the null block or a number past the count.
VertexList NewVertexList(uint16_t count);
FaceList NewSimpleFaceList(uint16_t count);
FaceList NewFullFaceList(uint16_t count);
void FreeVertexList(VertexList& list);
void FreeFaceList(FaceList& list);
VertexList CopyVertexList(const VertexList& list);
bool CopyVerticesInto(const VertexList& source, VertexList& destination);
bool SetVertex(VertexList& list, uint32_t k, float x, float y, float z);
bool GetVertex(const VertexList& list, uint32_t k, float& x, float& y, float& z);
bool SetSimpleFace(FaceList& list, uint32_t k, const SimpleFace& face);
bool GetSimpleFace(const FaceList& list, uint32_t k, SimpleFace& face);
bool SetFullFace(FaceList& list, uint32_t k, const FullFace& face);
bool GetFullFace(const FaceList& list, uint32_t k, FullFace& face);

// One template: both blocks and whether they form a complete template.
struct TemplateStore {
  VertexList Vertices;
  FaceList Faces;  // simple faces for the sphere, full faces for the cylinder
  bool Loaded = false;
};

// The two stores the application keeps; both start not loaded.
struct TemplateStores {
  TemplateStore Sphere;    // Loaded is SphereTemplateLoaded
  TemplateStore Cylinder;  // Loaded is CylinderTemplateLoaded
  bool BothLoaded() const { return Sphere.Loaded && Cylinder.Loaded; }
};

enum class TemplateShape { Sphere, Cylinder };

// Line reader of template files: one line of at most 256 characters in the
// buffer, a read position inside it. Lines end at LF, CR or CR LF; a Ctrl-Z
// ends the file. Reading past the last line gives empty lines, as a text
// file does; only a failing read is an error.
class TemplateReader {
 public:
  TemplateReader() = default;
  ~TemplateReader();
  TemplateReader(const TemplateReader&) = delete;
  TemplateReader& operator=(const TemplateReader&) = delete;

  // Opens the file and reads its first line; false when either fails or the
  // path names no plain file.
  bool OpenTemplateFile(const std::string& path);
  // Reads from text in memory instead of a file (always succeeds).
  void OpenText(std::string text);
  bool CloseTemplateFile();

  // Finds the first line, from the one in the buffer on, that begins with
  // `key` (ASCII case ignored); the read position goes to its start.
  bool SeekLineStart(const char* key);
  // SeekLineStart, then reads the line after it.
  bool SeekLineAfter(const char* key);
  // From the read position: skips past `prefix` (exact case) when given, then
  // takes the text up to `terminator` and moves past it; without a
  // terminator takes the rest of the line and reads the next line.
  bool TakeField(const char* prefix, const char* terminator, std::string& out);

  bool IsOpen() const { return open_; }
  // errno of the failed open or read, 0 when the last one succeeded.
  int IoResult() const { return ioResult_; }
  const std::string& Line() const { return line_; }

 private:
  bool ReadLine();
  int NextChar();
  int PeekChar();
  bool AtEndOfFile();

  std::FILE* file_ = nullptr;
  std::string text_;  // in-memory source
  size_t textPos_ = 0;
  bool fromText_ = false;
  bool open_ = false;
  bool atEnd_ = false;
  bool failed_ = false;
  int ioResult_ = 0;
  std::string fileName_;
  std::string line_;
  size_t pos_ = 0;
};

// Field numbers. Leading blanks are skipped and the number must reach the end
// of the text; anything else reads as 0. Counts: optional sign, decimal
// digits or "$" and hex digits; values are returned unclamped (saturated at
// the int64 range) so the caller can refuse what does not fit 16 bits.
int64_t ParseCount(const std::string& text);
double ParseReal(const std::string& text);

// Parses the first mesh of an open template into `store`. Returns 0 on
// success, else the stage that failed (1 to 16 for the sphere, 1 to 20 for
// the cylinder). On failure the store holds no blocks and is not loaded.
int ParseSphereTemplate(TemplateReader& reader, TemplateStore& store);
int ParseCylinderTemplate(TemplateReader& reader, TemplateStore& store);

// Releases both blocks and marks the store not loaded.
void ReleaseTemplate(TemplateStore& store);

enum class TemplateLoadStatus { Loaded, CannotOpen, ParseFailed };

struct TemplateLoadResult {
  TemplateLoadStatus Status = TemplateLoadStatus::CannotOpen;
  int Stage = 0;     // failing parse stage, 0 on success
  int IoResult = 0;  // errno of a failed read, 0 otherwise
  bool Ok() const { return Status == TemplateLoadStatus::Loaded; }
};

// Loads a template file into its store: the old template is released first,
// whatever happens. A parse failure is reported as two debug numbers (the
// stage, then the I/O result); a file that cannot be opened is reported to
// no one, as the open dialog's cancel is.
TemplateLoadResult LoadTemplate(TemplateStore& store, TemplateShape shape, const std::string& path,
                                MessageSink& messages);

}  // namespace zelto
