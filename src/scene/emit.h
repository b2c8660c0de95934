// The one walk over the molecule that feeds the preview and both exports,
// and the placement of template instances.
//
// The walk visits every bond, then every atom, keeps what the display fields
// and options say is shown, and hands each item to every output whose switch
// is on. For the exports an item becomes an instance: the template's vertices
// copied into a working block, scaled, turned (cylinders) and moved into
// place, all in single precision. Scene axes are (x, z, -y) of model axes.
#pragma once

#include <cstdint>
#include <string>

#include "model/model.h"
#include "scene/geometry.h"
#include "scene/options.h"
#include "scene/templates.h"
#include "view/view.h"

namespace zelto {

// Which outputs the dispatchers feed. The application keeps one; every driver
// sets it at its start.
struct OutputSwitches {
  bool SinkScreen = false;
  bool SinkAsc = false;
  bool Sink3ds = false;
  bool SinkObjects = false;  // the object-graph outputs (glTF, OBJ)
  bool SinkSolid = false;    // the printable solid
  void AllOff() { SinkScreen = SinkAsc = Sink3ds = SinkObjects = SinkSolid = false; }
};

// Object numbers of an export, restarted at 1 by each export (and before the
// writing pass of a 3DS export). 32 bits, so no two objects of a large scene
// share a name.
struct ObjectCounters {
  uint32_t SphereNumber = 0;
  uint32_t CylinderNumber = 0;
  uint32_t LightNumber = 0;
  uint32_t CameraNumber = 0;
  void Restart() { SphereNumber = CylinderNumber = LightNumber = CameraNumber = 1; }
};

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

// One output of the walk.
class SceneSink {
 public:
  virtual ~SceneSink() = default;
  virtual void Sphere(ModelPoint centre, uint16_t radius, uint16_t colour) = 0;
  virtual void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, uint16_t firstColour,
                        uint16_t secondColour) = 0;
};

// An output that names its objects after the records they come from: it is
// given the atom or bond itself along with what the other outputs get.
class ObjectSink {
 public:
  virtual ~ObjectSink() = default;
  virtual void AtomObject(const Atom& atom, ModelPoint centre, uint16_t radius,
                          uint16_t colour) = 0;
  virtual void BondObject(const Bond& bond, ModelPoint first, ModelPoint second, uint16_t radius,
                          uint16_t firstColour, uint16_t secondColour) = 0;
};

// The outputs a driver provides; a switch only feeds an output that exists.
struct SceneSinks {
  SceneSink* Asc = nullptr;
  SceneSink* Library = nullptr;
  SceneSink* Screen = nullptr;
  ObjectSink* Objects = nullptr;
  SceneSink* Solid = nullptr;
};

// Dispatchers: ASC, then library, then screen, then the printable solid,
// each when its switch is on.
// A cylinder whose two ends coincide has no direction and is not emitted.
void EmitSphere(const OutputSwitches& switches, const SceneSinks& sinks, ModelPoint centre,
                uint16_t radius, uint16_t colour);
void EmitCylinder(const OutputSwitches& switches, const SceneSinks& sinks, ModelPoint first,
                  ModelPoint second, uint16_t radius, uint16_t firstColour, uint16_t secondColour);

// The walks. Bonds in list order (newest first): hidden hydrogens' bonds and
// line bonds are skipped, cylinder bonds of radius 0 emit nothing. With
// BondColoursByAtoms a bond is two cylinders meeting at its midpoint, the
// first with both colours the first atom's, the second the second atom's;
// otherwise one cylinder with the two atoms' colours (the outputs then draw
// it in the bond metal). Atoms in
// file order: emitted when they have a sphere and are not hidden. The object
// output gets each item after the others, with its record.
void EmitBonds(const Model& model, const SceneOptions& options, const OutputSwitches& switches,
               const SceneSinks& sinks);
void EmitAtoms(const Model& model, const SceneOptions& options, const OutputSwitches& switches,
               const SceneSinks& sinks);

// The atoms and bonds the walks give, as the outputs show them (a bond in
// two halves counted once).
struct ShownCounts {
  uint32_t Atoms = 0, Bonds = 0;
};
ShownCounts CountShown(const Model& model, const SceneOptions& options);

// Whether the walks give at least one sphere or cylinder: false for a scene
// of lights alone (sticks mode of a molecule without bonds, every atom
// hidden), which no export writes.
bool SceneHasObjects(const Model& model, const SceneOptions& options);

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
