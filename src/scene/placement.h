// The placement of template instances for the writers that store every
// instance's vertices (.3ds, .asc): the template's vertices copied into a
// working block, scaled, turned (cylinders) and moved into place, all in
// single precision; and the names of the objects. Scene axes are (x, z, -y)
// of model axes.
#pragma once

#include <cstdint>
#include <string>

#include "scene/geometry.h"
#include "scene/options.h"
#include "scene/templates.h"
#include "view/view.h"

namespace zelto {

// Per-export working copies of the template vertices, reused by every
// instance so that placing one allocates nothing.
struct WorkingCopies {
  VertexList SphereWork;
  VertexList CylinderWork;
  bool Made() const { return !SphereWork.IsNull() && !CylinderWork.IsNull(); }
};

// Copies the sphere template, then (only when that worked) the cylinder
// template. True when both copies exist.
bool MakeWorkingCopies(const TemplateStores& templates, WorkingCopies& work);
void ReleaseWorkingCopies(WorkingCopies& work);

// Vertex arithmetic in single precision, every product and sum rounded to
// single before the next step.
void ScaleVertices(VertexList& list, const Point3f& factors);
bool TranslateVertices(VertexList& list, const Point3f& offset);  // false for the null block
// A proper rotation taking the x axis onto the direction of d (d non-zero).
Matrix3f DirectionRotation(const Vec3d& d);
void RotateVertices(VertexList& list, const Vec3d& direction);

// A model point turned by the view rotation, computed in extended precision
// and held as single-precision reals (model axes, not yet scene axes).
Point3f TurnPoint(const Matrix3& rotation, ModelPoint p);

// Instance placement into `work` from the template vertices `shape`. False
// when the instance is skipped (the copy failed, or a cylinder has no length).
// The ASC placements keep the model orientation; the library placements turn
// the instance by the view rotation.
bool PlaceAscSphere(const VertexList& shape, VertexList& work, ModelPoint centre, uint16_t radius);
bool PlaceAscCylinder(const VertexList& shape, VertexList& work, ModelPoint first,
                      ModelPoint second, uint16_t radius);
bool PlaceLibrarySphere(const VertexList& shape, VertexList& work, const Matrix3& rotation,
                        ModelPoint centre, uint16_t radius);
bool PlaceLibraryCylinder(const VertexList& shape, VertexList& work, const Matrix3& rotation,
                          ModelPoint first, ModelPoint second, uint16_t radius);

// Object names "<prefix><number>", the number zero-padded to at least
// `minDigits` digits ("Atom%02u": prefix "Atom", 2 digits). Writes into `out`
// (at least prefix length + 11 bytes), zero-terminated; returns the length.
size_t FormatObjectName(char* out, const char* prefix, uint32_t number, int minDigits);
std::string ObjectName(const char* prefix, uint32_t number, int minDigits);

// Shadow mode of the library meshes: 1 when atoms cast no shadow, plus 2 when
// they receive none. Bonds take the atoms' settings.
uint16_t ShadowMode(const SceneOptions& options);

}  // namespace zelto
