// The cartoon and trace modes of Describe: the polymers as triangle meshes
// (scene/cartoon.h) under the group "Cartoon" or "Trace", one mesh per
// chain (and copy of an assembly), each vertex in the material of its
// residue's C-alpha or phosphate atom, so every colour of atoms colours the
// cartoon residue by residue; and the atoms the cartoon does not draw
// (ligands, ions, residues without a backbone) in ball and stick. Waters
// are left out, as the figures of a fold leave them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"
#include "scene/scene.h"
#include "scene/style.h"

namespace zelto {

inline constexpr const char* kCartoonGroup = "Cartoon";
inline constexpr const char* kTraceGroup = "Trace";

bool IsCartoonMode(DisplayMode mode);

// Adds the meshes of the cartoon (or trace) of the atoms `scene.AtomShown`
// marks, and returns one flag per atom: 1 for those to be drawn in ball
// and stick beside it.
std::vector<uint8_t> DescribeCartoon(const Model& model, const Style& style, Scene& scene);

}  // namespace zelto
