// Describe: the scene of a molecule in a style. The one place that decides
// which atoms and bonds are shown, how large and in which material, and in
// which order the outputs draw them: every bond of the bond list (newest
// first) as a cylinder, or two half cylinders in their atoms' materials,
// then every atom in file order as a sphere.
//
//   sticks            no spheres; bonds of 0.16 A (0.32 A from 256 atoms on)
//   spacefill         spheres of the element's van der Waals radius; no bonds
//   ball and stick    spheres and bonds of the radius percentages
//   cpk               spheres of a percentage of the van der Waals radius
//   fixed radii       (the .asc rule) ball and stick of the given radii
//   cartoon, trace    the polymers as meshes (scene/describe_cartoon.h),
//                     the rest but the waters in ball and stick
//
// Hidden hydrogens take their bonds with them; hidden unbonded atoms have
// none. A bond whose two atoms lie on one spot has no direction and is not
// drawn; a bond of radius 0 is not drawn either.
#pragma once

#include "model/elements.h"
#include "model/model.h"
#include "scene/scene.h"
#include "scene/style.h"

namespace zelto {

// The scene refers to `model` and `types`, which must outlive it. Throws
// std::bad_alloc when memory runs out.
Scene Describe(const Model& model, const TypeTable& types, const Style& style);

}  // namespace zelto
