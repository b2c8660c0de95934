// The .ASC export: the 3D Studio ASCII scene, written entirely by us.
//
// Text rules: lines end with CR LF; integers in plain decimal; every real is
// written as fixed-point with six decimals and no leading blanks (the text of
// "%10.6f" with its padding removed, correctly rounded); colours are given
// with red in the lowest byte and each component written as byte / 255.
//
// The text is built in one large buffer with our own number formatting and
// written out in big blocks; the file replaces its target only when complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/block_writer.h"
#include "base/export_result.h"
#include "scene/export_request.h"
#include "scene/geometry.h"
#include "scene/templates.h"

namespace zelto {

// Longest text of a Number: the six-decimal text of any float or double.
constexpr size_t kMaxNumberText = 330;

// Writes the six-decimal text of `value` into `out` (no terminator) and
// returns its length. Gives exactly the text printf("%.6f") gives.
size_t FormatNumber(char* out, float value);
size_t FormatNumber(char* out, double value);
std::string NumberText(double value);

// Which kind of mesh object AscMesh writes.
enum class AscMeshKind { Sphere, Cylinder };

// The line writers. Output collects in a buffer that goes to the file in
// large blocks; a failed write is kept and reported by Finish.
class AscWriter {
 public:
  explicit AscWriter(std::FILE* file);
  AscWriter(const AscWriter&) = delete;
  AscWriter& operator=(const AscWriter&) = delete;

  void AscBackground(uint32_t colour);
  void AscAmbient(uint32_t colour);
  void AscSpotlight(uint32_t number, const Point3f& position, const Point3f& target, int hotspot,
                    int falloff, uint32_t colour);
  void AscCamera(uint32_t number, const Point3f& position, const Point3f& target, int bank);
  // One mesh object: the instance's vertices, the template's faces (simple
  // faces for spheres with fixed edges and smoothing, full faces for
  // cylinders), and one material for every face.
  void AscMesh(AscMeshKind kind, uint32_t number, const VertexList& vertices, const FaceList& faces,
               const char* material);

  // Writes what is left in the buffer; false when any write failed.
  bool Finish();
  bool Failed() const { return failed_; }
  int Error() const { return error_; }  // errno of the failed write

 private:
  void Reserve(size_t bytes);
  void Flush();
  void Put(const char* text, size_t length);
  void Put(const char* text);
  void PutUnsigned(uint64_t value);
  void PutInteger(int64_t value);
  void PutNumber(float value);
  void PutNumber(double value);
  void PutColour(const char* lead, uint32_t colour);
  void PutPoint(const char* lead, const Point3f& point);
  void PutHeader(const char* prefix, uint32_t number, int minDigits);
  void EndLine();
  const std::string& FaceText(AscMeshKind kind, const FaceList& faces, const char* material);

  std::FILE* file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
  // Face lines are the same for every instance of a template and material.
  struct CachedFaces {
    AscMeshKind Kind;
    const FaceList* Faces;
    const char* Material;
    std::string Text;
  };
  std::vector<CachedFaces> faceCache_;
  BlockWriter writer_;  // takes each full buffer_ and gives back the next
};

// Writes the request's scene as an .ASC scene at its path: the background
// and ambient lines, the four spotlights, the camera, every cylinder and
// every sphere, in the model's own orientation whatever the scene's turn
// (the scene for it is described with StyleForOutput's fixed radii, as the
// output row says). Objects are numbered from 1. A beep announces that the
// scene is being written. The target is only replaced by a complete file.
ExportResult ExportAsc(const SceneExportRequest& request);

}  // namespace zelto
