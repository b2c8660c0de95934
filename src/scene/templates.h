// Sphere and cylinder templates: the two stores the application keeps and
// the stage-numbered parsers that fill them from .ASC template files.
//
// Geometry is never computed by the program: the sphere template has radius
// 100 around the origin, the cylinder runs along +x from 0 to 100 with radius
// 20, and every instance is a scaled, turned and moved copy of one of them.
#pragma once

#include <string>

#include "model/messages.h"
#include "scene/mesh_blocks.h"
#include "scene/template_reader.h"

namespace zelto {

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

// Parses the first mesh of an open template into `store`. Returns 0 on
// success, else the stage that failed (1 to 16 for the sphere, 1 to 20 for
// the cylinder). On failure the store holds no blocks and is not loaded.
int ParseSphereTemplate(TemplateReader& reader, TemplateStore& store);
int ParseCylinderTemplate(TemplateReader& reader, TemplateStore& store);

// The same for either shape; a failure that the stage alone does not
// explain (a face naming a vertex the template lacks) is told in `problem`
// ("face 3 names vertex 162, but the template has 162 vertices (0 to 161)"),
// empty otherwise.
int ParseTemplate(TemplateReader& reader, TemplateStore& store, TemplateShape shape,
                  std::string& problem);

// What a failed stage found wrong with the file, in words: "it has no
// \"Vertex list:\" line", "a face lacks its B: vertex number".
std::string TemplateStageText(int stage, TemplateShape shape);

// Releases both blocks and marks the store not loaded.
void ReleaseTemplate(TemplateStore& store);

enum class TemplateLoadStatus { Loaded, CannotOpen, ParseFailed };

struct TemplateLoadResult {
  TemplateLoadStatus Status = TemplateLoadStatus::CannotOpen;
  int Stage = 0;        // failing parse stage, 0 on success
  int IoResult = 0;     // errno of a failed read, 0 otherwise
  std::string Problem;  // what the stage alone does not say, as ParseTemplate gives it
  bool Ok() const { return Status == TemplateLoadStatus::Loaded; }
};

// Loads a template file into its store: the old template is released first,
// whatever happens. A parse failure is reported as two debug numbers (the
// stage, then the I/O result), then the problem when there is one, in words
// ("The template is refused: face 3 names vertex ..."); a file that cannot be opened is reported to
// no one, as the open dialog's cancel is.
TemplateLoadResult LoadTemplate(TemplateStore& store, TemplateShape shape, const std::string& path,
                                MessageSink& messages);

}  // namespace zelto
