// The Wavefront OBJ export: one .obj with a group per atom and bond and an
// .mtl beside it with the materials, for the tools that read nothing newer.
//
// OBJ has no transforms, so every object's vertices are placed here (scaled,
// rotated, moved, in double precision). Within an object the faces share its
// vertices through relative indices, so one face text serves every object of
// a template; the sphere normals, the same for every atom, are written once
// at the top and shared by all atoms. OBJ names end at a blank, so blanks in
// object and material names become underscores ("Atom12_C", "Red_Plstc"),
// and the .mtl file is named after the .obj with the same rule.
#pragma once

#include <string>

#include "base/byte_sink.h"
#include "base/export_result.h"
#include "model/elements.h"
#include "scene/scene_graph.h"

namespace zelto {

// A name as one OBJ word: blanks and control characters become underscores.
std::string ObjWord(const std::string& name);

// The .mtl path for an .obj path ("my mol.obj" gives "my_mol.mtl").
std::string MaterialLibraryPathFor(const std::string& objPath);

void WriteObjText(ByteSink& out, const SceneGraph& graph, const TypeTable& types,
                  const std::string& materialLibraryName);
void WriteMtlText(ByteSink& out, const SceneGraph& graph);

// Writes the .obj at `path` and its .mtl; each replaces its target only when
// complete (the .mtl first).
ExportResult WriteObjFile(const std::string& path, const SceneGraph& graph, const TypeTable& types);

}  // namespace zelto
