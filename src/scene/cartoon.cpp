// The cartoon's sweep: control points and guides per unit, a Catmull-Rom
// spline sampled a few times per residue, a cross-section per sample, and
// the rings of vertices joined into bands, flanges and end caps.
//
// The cross-section is a superellipse (a circle for tubes, a rounded
// rectangle for ribbons and arrows) of the same number of vertices
// everywhere, so that one shape blends into the next without seams; where
// the shape changes at once (the flange under an arrow's head, the ends of a
// helix cylinder) two rings at one place are joined by a flat annulus. At
// tight turns the section is shrunk until it fits inside the curve's radius,
// so a tube never folds through itself.
#include "scene/cartoon.h"

#include <algorithm>
#include <cmath>

#include "scene/cartoon_backbone.h"

namespace zelto {

namespace {

using V = CartoonVec;

V operator+(const V& a, const V& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
V operator-(const V& a, const V& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V operator*(const V& a, double s) {
  return {a[0] * s, a[1] * s, a[2] * s};
}
double Dot(const V& a, const V& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V Cross(const V& a, const V& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const V& a) {
  return std::sqrt(Dot(a, a));
}
V Normalized(const V& a, const V& fallback) {
  const double length = Length(a);
  return length > 1e-9 ? a * (1.0 / length) : fallback;
}
// `v` without its part along the unit vector `axis`.
V Perpendicular(const V& v, const V& axis) {
  return v - axis * Dot(v, axis);
}
// Some unit vector perpendicular to the unit vector `axis`.
V AnyPerpendicular(const V& axis) {
  const V other = std::abs(axis[0]) < 0.9 ? V{1, 0, 0} : V{0, 1, 0};
  return Normalized(Cross(axis, other), V{0, 0, 1});
}

// The kind of cross-section a unit has.
enum class Shape : uint8_t { Tube, Ribbon, Strand, Cylinder };

// A cross-section: half-extents along the width (A) and thickness (B)
// directions and the superellipse exponent (2: an ellipse).
struct Section {
  double A = 0, B = 0, Exponent = 2;
};

bool SameSection(const Section& a, const Section& b) {
  return std::abs(a.A - b.A) < 1e-9 && std::abs(a.B - b.B) < 1e-9 &&
         std::abs(a.Exponent - b.Exponent) < 1e-9;
}

Section Blend(const Section& from, const Section& to, double f) {
  const double s = f * f * (3 - 2 * f);  // smooth at both ends
  return {from.A + (to.A - from.A) * s, from.B + (to.B - from.B) * s,
          from.Exponent + (to.Exponent - from.Exponent) * s};
}

// Where a unit stands in its run of one shape.
struct UnitShape {
  Shape Kind = Shape::Tube;
  bool First = false, Last = false;  // of its run
};

std::vector<UnitShape> ShapesOf(const BackboneSegment& segment, const CartoonStyle& style) {
  const size_t n = segment.Units.size();
  std::vector<UnitShape> shapes(n);
  if (style.Trace) return shapes;
  auto shapeOf = [&](const BackboneUnit& unit) {
    if (unit.Nucleic) return Shape::Tube;
    switch (unit.Kind) {
      case Structure::AlphaHelix:
      case Structure::Helix310:
      case Structure::PiHelix:
        return style.HelixCylinders ? Shape::Cylinder : Shape::Ribbon;
      case Structure::Strand:
        return Shape::Strand;
      default:
        return Shape::Tube;
    }
  };
  for (size_t i = 0; i < n; ++i) shapes[i].Kind = shapeOf(segment.Units[i]);
  // Runs too short for their shape are tubes: an arrow needs two residues,
  // a helix cylinder five (its axis is found from two turns' worth of
  // C-alpha atoms).
  for (size_t start = 0; start < n;) {
    size_t end = start;
    while (end + 1 < n && shapes[end + 1].Kind == shapes[start].Kind) ++end;
    const size_t length = end - start + 1;
    const Shape kind = shapes[start].Kind;
    const bool tooShort = (kind == Shape::Strand && length < 2) ||
                          (kind == Shape::Cylinder && length < 5) ||
                          (kind == Shape::Ribbon && length < 2);
    for (size_t i = start; i <= end; ++i) {
      if (tooShort) shapes[i].Kind = Shape::Tube;
      shapes[i].First = i == start;
      shapes[i].Last = i == end;
    }
    start = end + 1;
  }
  return shapes;
}

// The points the spline passes through: the C-alpha atoms, smoothed along
// a strand (whose C-alpha atoms zigzag with the pleat) and moved onto the
// axis of a helix drawn as a cylinder.
std::vector<V> ControlPoints(const BackboneSegment& segment, const std::vector<UnitShape>& shapes) {
  const size_t n = segment.Units.size();
  std::vector<V> points(n);
  for (size_t i = 0; i < n; ++i) points[i] = segment.Units[i].Position;
  for (size_t i = 1; i + 1 < n; ++i)
    if (shapes[i].Kind == Shape::Strand)
      points[i] = (segment.Units[i - 1].Position + segment.Units[i].Position * 2 +
                   segment.Units[i + 1].Position) *
                  0.25;
  for (size_t start = 0; start < n; ++start) {
    if (shapes[start].Kind != Shape::Cylinder || !shapes[start].First) continue;
    size_t end = start;
    while (!shapes[end].Last) ++end;
    // Four C-alpha atoms span about one turn: the centres of every four in
    // a row lie on the axis, evenly spaced by the rise of one residue.
    // Each residue's point is on that line of centres where its own turn's
    // centre would be (extended by the rise at both ends), so the points
    // run along the axis evenly and in order; a helix of up to ten residues
    // is taken as straight, and a longer one is smoothed, so that a
    // cylinder thicker than the helix bends gently enough never to fold.
    const size_t windows = end - start - 2;
    std::vector<V> centres(windows);
    for (size_t k = 0; k < windows; ++k) {
      V sum{0, 0, 0};
      for (size_t m = start + k; m < start + k + 4; ++m) sum = sum + segment.Units[m].Position;
      centres[k] = sum * 0.25;
    }
    const bool straight = end - start < 10;
    const V step = (centres.back() - centres.front()) * (1.0 / double(windows - 1));
    for (size_t i = start; i <= end; ++i) {
      const double x = double(i - start) - 1.5;  // in windows
      if (straight) {
        points[i] = centres.front() + step * x;
      } else if (x < 0) {
        points[i] = centres[0] + (centres[1] - centres[0]) * x;
      } else if (x > double(windows - 1)) {
        points[i] = centres[windows - 1] +
                    (centres[windows - 1] - centres[windows - 2]) * (x - double(windows - 1));
      } else {
        const auto k = size_t(x);
        const size_t k1 = std::min(k + 1, windows - 1);
        points[i] = centres[k] + (centres[k1] - centres[k]) * (x - double(k));
      }
    }
    for (int pass = 0; pass < 3; ++pass) {
      std::vector<V> smoothed(points.begin() + long(start), points.begin() + long(end) + 1);
      for (size_t i = start + 1; i < end; ++i)
        smoothed[i - start] = (points[i - 1] + points[i] * 2 + points[i + 1]) * 0.25;
      std::copy(smoothed.begin(), smoothed.end(), points.begin() + long(start));
    }
  }
  return points;
}

// The carbonyl directions, turned where they point against the one before
// (a strand's carbonyls alternate sides), so the ribbon does not twist.
std::vector<V> Guides(const BackboneSegment& segment) {
  const size_t n = segment.Units.size();
  std::vector<V> guides(n, V{0, 0, 0});
  V previous{0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    V g = segment.Units[i].Guide;
    if (Length(g) < 0.5) g = previous;
    if (Dot(g, previous) < 0) g = g * -1.0;
    guides[i] = g;
    previous = g;
  }
  // Units before the first known guide take it.
  for (size_t i = n; i-- > 0;)
    if (Length(guides[i]) < 0.5 && i + 1 < n) guides[i] = guides[i + 1];
  return guides;
}

// A cubic Hermite spline through the points. The tangent at a point runs
// along the chord of its two neighbours, and it is as long as the arcs of
// the circle through the three points: the spline then follows a helix's
// C-alpha atoms as the helix itself, with an even curvature, where the
// plain Catmull-Rom tangent (half the chord) leaves it too slow at each
// atom and gathers the bend there.
struct Spline {
  std::vector<V> P, M;

  explicit Spline(const std::vector<V>& points) : P(points), M(points.size()) {
    const size_t n = P.size();
    for (size_t i = 0; i < n; ++i) {
      if (i == 0 || i + 1 == n) {
        M[i] = n < 2 ? V{0, 0, 0} : (i == 0 ? P[1] - P[0] : P[n - 1] - P[n - 2]);
        continue;
      }
      const V a = P[i] - P[i - 1], b = P[i + 1] - P[i], chord = P[i + 1] - P[i - 1];
      M[i] = Normalized(chord, V{0, 0, 0}) *
             ((ArcOfChord(a, b, chord, Length(a)) + ArcOfChord(a, b, chord, Length(b))) / 2);
    }
  }
  // The arc of a chord of length `c` on the circle through the three points
  // whose chords are a, b (and a + b); the chord itself where they are in line.
  static double ArcOfChord(const V& a, const V& b, const V& chord, double c) {
    const double twiceArea = Length(Cross(a, b));
    if (twiceArea < 1e-9 || c < 1e-12) return c;
    const double radius = Length(a) * Length(b) * Length(chord) / (2 * twiceArea);
    return 2 * radius * std::asin(std::min(1.0, c / (2 * radius)));
  }
  // Position and derivative at parameter t in [0, n-1].
  void Evaluate(double t, V& position, V& derivative) const {
    const long n = long(P.size());
    if (n < 2) {
      position = n ? P[0] : V{0, 0, 0};
      derivative = V{0, 0, 0};
      return;
    }
    const long i = std::clamp<long>(long(std::floor(t)), 0, n - 2);
    const double u = t - double(i), u2 = u * u, u3 = u2 * u;
    const V &p0 = P[size_t(i)], &p1 = P[size_t(i + 1)], &m0 = M[size_t(i)], &m1 = M[size_t(i + 1)];
    position = p0 * (2 * u3 - 3 * u2 + 1) + m0 * (u3 - 2 * u2 + u) + p1 * (3 * u2 - 2 * u3) +
               m1 * (u3 - u2);
    derivative = p0 * (6 * u2 - 6 * u) + m0 * (3 * u2 - 4 * u + 1) + p1 * (6 * u - 6 * u2) +
                 m1 * (3 * u2 - 2 * u);
  }
};

// One ring of the sweep.
struct Ring {
  double T = 0;     // spline parameter
  size_t Unit = 0;  // whose residue it belongs to
  V Centre{}, Tangent{}, Width{}, Thickness{};
  Section Shape;
  bool Repeat = false;  // at the place of the ring before: a new residue begins
  bool Flange = false;  // a repeat with another section
  bool Fit = true;      // shrunk at tight turns
  uint32_t Atom = 0;    // whose colour its vertices take
};

Section SectionOf(const UnitShape& shape, double u, const CartoonStyle& style, double tube) {
  const Section round{tube, tube, 2};
  const Section ribbon{style.HelixHalfWidth, style.HelixHalfThickness, 4};
  const Section strand{style.StrandHalfWidth, style.StrandHalfThickness, 4};
  switch (shape.Kind) {
    case Shape::Tube:
    case Shape::Cylinder:  // the tube runs inside the cylinder, a shell of its own
      return round;
    case Shape::Ribbon:
      if (shape.First && u < 0) return Blend(round, ribbon, (u + 0.5) * 2);
      if (shape.Last && u > 0) return Blend(ribbon, round, std::min(1.0, u * 2));
      return ribbon;
    case Shape::Strand:
      if (shape.Last) {
        // The arrow's head: from its full width under the flange to the
        // tube's width at the tip. Its back edge stands a fifth proud of
        // the strand's faces, so the flange is a face all round: of equal
        // thickness, the flange's strips along the broad faces would have
        // no area, their triangles no direction.
        const double f = u + 0.5, back = style.StrandHalfThickness * 1.2;
        return {style.ArrowHalfWidth + (tube - style.ArrowHalfWidth) * f, back + (tube - back) * f,
                4 - 2 * f};
      }
      if (shape.First && u < 0) return Blend(round, strand, (u + 0.5) * 2);
      return strand;
  }
  return round;
}

// The unit-local parameters (u in [-0.5, 0.5]) at which unit i of n is
// sampled: its half of the spline on either side, `samples` intervals a
// residue; the two ends of a segment stop at its first and last unit.
std::vector<double> UnitSamples(size_t i, size_t n, int samples) {
  const double from = i == 0 ? 0.0 : -0.5, to = i + 1 == n ? 0.0 : 0.5;
  const int steps = std::max(1, int(std::lround(samples * (to - from))));
  std::vector<double> u(size_t(steps) + 1);
  for (int k = 0; k <= steps; ++k) u[size_t(k)] = from + (to - from) * k / steps;
  return u;
}

// A point of the cross-section at angle `angle` and its outward normal in
// the section's plane, as coefficients of the width and thickness
// directions.
void SectionPoint(const Section& s, double angle, double& x, double& y, double& nx, double& ny) {
  const double c = std::cos(angle), sn = std::sin(angle);
  const double power = 2.0 / s.Exponent;
  const double cx = std::copysign(std::pow(std::abs(c), power), c);
  const double sy = std::copysign(std::pow(std::abs(sn), power), sn);
  x = s.A * cx;
  y = s.B * sy;
  // The gradient of |x/A|^e + |y/B|^e.
  const double e = s.Exponent;
  nx = s.A > 0 ? std::copysign(std::pow(std::abs(cx), e - 1), cx) / s.A : 0;
  ny = s.B > 0 ? std::copysign(std::pow(std::abs(sy), e - 1), sy) / s.B : 0;
  const double length = std::hypot(nx, ny);
  if (length > 0) {
    nx /= length;
    ny /= length;
  } else {
    nx = c;
    ny = sn;
  }
}

struct MeshBuilder {
  CartoonMesh& Mesh;
  int Sides;

  uint32_t Vertex(const V& p, const V& n, uint32_t atom) {
    Mesh.Positions.push_back({float(p[0]), float(p[1]), float(p[2])});
    Mesh.Normals.push_back({float(n[0]), float(n[1]), float(n[2])});
    Mesh.Atoms.push_back(atom);
    return uint32_t(Mesh.Positions.size() - 1);
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    Mesh.Triangles.insert(Mesh.Triangles.end(), {a, b, c});
  }
  // Joins two rings of Sides vertices each (first indices a and b).
  void Band(uint32_t a, uint32_t b) {
    for (int j = 0; j < Sides; ++j) {
      const uint32_t j1 = uint32_t((j + 1) % Sides);
      Triangle(a + uint32_t(j), a + j1, b + j1);
      Triangle(a + uint32_t(j), b + j1, b + uint32_t(j));
    }
  }
};

// The vertex positions of a ring.
std::vector<V> RingPoints(const Ring& ring, int sides) {
  std::vector<V> points(static_cast<size_t>(sides));
  for (int j = 0; j < sides; ++j) {
    double x, y, nx, ny;
    SectionPoint(ring.Shape, 2 * M_PI * j / sides, x, y, nx, ny);
    points[size_t(j)] = ring.Centre + ring.Width * x + ring.Thickness * y;
  }
  return points;
}

// Emits a ring's vertices with smooth normals: the section's own normal,
// tilted along the tangent by how fast the section grows there (`grow`:
// the change of the half-extents per Angstrom of spline).
uint32_t SmoothRing(MeshBuilder& b, const Ring& ring, double growA, double growB, uint32_t atom) {
  const uint32_t first = uint32_t(b.Mesh.Positions.size());
  for (int j = 0; j < b.Sides; ++j) {
    const double angle = 2 * M_PI * j / b.Sides;
    double x, y, nx, ny;
    SectionPoint(ring.Shape, angle, x, y, nx, ny);
    const V p = ring.Centre + ring.Width * x + ring.Thickness * y;
    const double cx = ring.Shape.A > 0 ? x / ring.Shape.A : 0;
    const double cy = ring.Shape.B > 0 ? y / ring.Shape.B : 0;
    const double tilt = nx * growA * cx + ny * growB * cy;
    const V n =
        Normalized(ring.Width * nx + ring.Thickness * ny - ring.Tangent * tilt, ring.Tangent);
    b.Vertex(p, n, atom);
  }
  return first;
}

// A ring's vertices again, all with one flat normal (for caps and flanges).
uint32_t FlatRing(MeshBuilder& b, const Ring& ring, const V& normal, uint32_t atom) {
  const uint32_t first = uint32_t(b.Mesh.Positions.size());
  for (const V& p : RingPoints(ring, b.Sides)) b.Vertex(p, normal, atom);
  return first;
}

void Cap(MeshBuilder& b, const Ring& ring, bool start, uint32_t atom) {
  const V normal = start ? ring.Tangent * -1.0 : ring.Tangent;
  const uint32_t centre = b.Vertex(ring.Centre, normal, atom);
  const uint32_t first = FlatRing(b, ring, normal, atom);
  for (int j = 0; j < b.Sides; ++j) {
    const uint32_t a = first + uint32_t(j), c = first + uint32_t((j + 1) % b.Sides);
    if (start)
      b.Triangle(centre, c, a);
    else
      b.Triangle(centre, a, c);
  }
}

// The guide's direction at parameter t, between the guides of the units
// on either side.
V GuideAt(const std::vector<V>& guides, double t) {
  const size_t i = std::min(size_t(std::max(0.0, std::floor(t))), guides.size() - 1);
  const size_t j = std::min(i + 1, guides.size() - 1);
  const double f = t - double(i);
  return guides[i] * (1 - f) + guides[j] * f;
}

// No sample step may turn the tangent or the ribbon's width by more than
// this: at a kink of the C-alpha trace the steps are halved until none
// does, so the rings of a sharp bend or twist never cut through each other.
// A finer section takes finer steps (12 degrees for 12 sides), a coarse one
// coarser, so that a large assembly's meshes stay small.
double MaxStepRadians(int sides) {
  return (144.0 / double(std::max(sides, 3))) * M_PI / 180;
}

// The frames along the samples: tangent from the spline, width from the
// guides (carried along from the ring before where the guide runs along
// the tangent), thickness completing a right-handed frame.
void Frame(std::vector<Ring>& rings, const std::vector<V>& guides, double maxStep) {
  // The most the width may turn from one ring to the next: where the guide
  // swings round quickly (or runs along the tangent and gives no direction)
  // the ribbon follows it at this pace instead of twisting at once.
  const double maxTurn = maxStep;
  V previousTangent{1, 0, 0}, previousWidth{0, 1, 0};
  bool havePrevious = false;
  for (size_t k = 0; k < rings.size(); ++k) {
    Ring& ring = rings[k];
    if (ring.Repeat && k > 0) {  // the same place: the same frame
      ring.Tangent = rings[k - 1].Tangent;
      ring.Width = rings[k - 1].Width;
      ring.Thickness = rings[k - 1].Thickness;
      continue;
    }
    ring.Tangent = Normalized(ring.Tangent, previousTangent);
    const V carried = havePrevious ? Normalized(Perpendicular(previousWidth, ring.Tangent),
                                                AnyPerpendicular(ring.Tangent))
                                   : AnyPerpendicular(ring.Tangent);
    V width = Perpendicular(GuideAt(guides, ring.T), ring.Tangent);
    width = Length(width) < 0.2 ? carried : Normalized(width, carried);
    // The section is the same turned half round: a width against the one
    // before is turned back, so the rings join without a twist.
    if (havePrevious && Dot(width, carried) < 0) width = width * -1.0;
    if (havePrevious) {
      const double angle = std::acos(std::clamp(Dot(width, carried), -1.0, 1.0));
      if (angle > maxTurn) {
        const V side = Normalized(Perpendicular(width, carried), Cross(ring.Tangent, carried));
        width = carried * std::cos(maxTurn) + side * std::sin(maxTurn);
      }
    }
    ring.Width = width;
    ring.Thickness = Cross(ring.Tangent, width);
    previousTangent = ring.Tangent;
    previousWidth = width;
    havePrevious = true;
  }
}

// Shrinks the sections where the spline turns tighter than their extent
// towards the turn's centre, so that no ring cuts through its neighbours.
void FitTightTurns(std::vector<Ring>& rings, int samples) {
  const size_t n = rings.size();
  std::vector<double> scale(n, 1.0);
  for (size_t k = 1; k + 1 < n; ++k) {
    const double ds = Length(rings[k + 1].Centre - rings[k - 1].Centre);
    if (ds < 1e-9) continue;
    const V bend = (rings[k + 1].Tangent - rings[k - 1].Tangent) * (1.0 / ds);
    const double curvature = Length(bend);
    if (curvature < 1e-9) continue;
    const V towards = bend * (1.0 / curvature);
    const double w = Dot(towards, rings[k].Width), t = Dot(towards, rings[k].Thickness);
    const double extent = std::hypot(rings[k].Shape.A * w, rings[k].Shape.B * t);
    const double room = 0.8 / curvature;
    if (extent > room) scale[k] = room / extent;
  }
  // Spread each reduction to its neighbours so the width changes smoothly.
  const size_t reach = size_t(std::max(1, samples / 2));
  std::vector<double> spread(scale);
  for (size_t k = 0; k < n; ++k)
    for (size_t d = 1; d <= reach; ++d) {
      const double eased = scale[k] + (1 - scale[k]) * double(d) / double(reach + 1);
      if (k >= d) spread[k - d] = std::min(spread[k - d], eased);
      if (k + d < n) spread[k + d] = std::min(spread[k + d], eased);
    }
  // Two rings at one place keep one section between them.
  for (size_t k = 1; k < n; ++k)
    if (rings[k].Repeat) spread[k] = spread[k - 1] = std::min(spread[k], spread[k - 1]);
  for (size_t k = 0; k < n; ++k) {
    if (!rings[k].Fit) continue;
    rings[k].Shape.A *= spread[k];
    rings[k].Shape.B *= spread[k];
  }
}

// The rings of one segment, in order; two rings at one parameter where a
// unit ends and the next begins (their shapes differ at a flange).

bool SmoothStep(const Spline& spline, const std::vector<V>& guides, double t0, double t1, bool flat,
                double maxStep) {
  const double limit = std::cos(maxStep);
  V p0, d0, p1, d1;
  spline.Evaluate(t0, p0, d0);
  spline.Evaluate(t1, p1, d1);
  const V a = Normalized(d0, V{0, 0, 0}), b = Normalized(d1, V{0, 0, 0});
  if (Length(a) == 0 || Length(b) == 0) return true;
  if (Dot(a, b) < limit) return false;
  if (!flat) return true;  // a round section turns about its tangent unseen
  const V w0 = Perpendicular(GuideAt(guides, t0), a), w1 = Perpendicular(GuideAt(guides, t1), b);
  if (Length(w0) < 0.2 || Length(w1) < 0.2) return true;  // carried along, not turned
  return std::abs(Dot(w0, w1)) >= limit * Length(w0) * Length(w1);
}

void Refine(const Spline& spline, const std::vector<V>& guides, double base, double u0, double u1,
            bool flat, double maxStep, int depth, std::vector<double>& out) {
  if (depth < 5 && !SmoothStep(spline, guides, base + u0, base + u1, flat, maxStep)) {
    const double middle = (u0 + u1) / 2;
    Refine(spline, guides, base, u0, middle, flat, maxStep, depth + 1, out);
    Refine(spline, guides, base, middle, u1, flat, maxStep, depth + 1, out);
    return;
  }
  out.push_back(u1);
}

std::vector<Ring> Rings(const BackboneSegment& segment, const std::vector<UnitShape>& shapes,
                        const std::vector<V>& points, const std::vector<V>& guides,
                        const CartoonStyle& style, int samples, double maxStep) {
  const Spline spline(points);
  const size_t n = segment.Units.size();
  const double tube = style.Trace ? style.TraceRadius : style.TubeRadius;
  std::vector<Ring> rings;
  for (size_t i = 0; i < n; ++i) {
    const std::vector<double> uniform = UnitSamples(i, n, samples);
    // Ribbons and arrows, and the tube next to them that blends into them.
    auto isFlat = [&](size_t k) {
      return k < n && (shapes[k].Kind == Shape::Ribbon || shapes[k].Kind == Shape::Strand);
    };
    const bool flat = isFlat(i) || (i > 0 && isFlat(i - 1)) || isFlat(i + 1);
    std::vector<double> refined = {uniform.front()};
    for (size_t k = 0; k + 1 < uniform.size(); ++k)
      Refine(spline, guides, double(i), uniform[k], uniform[k + 1], flat, maxStep, 0, refined);
    for (const double u : refined) {
      Ring ring;
      ring.T = double(i) + u;
      ring.Unit = i;
      spline.Evaluate(ring.T, ring.Centre, ring.Tangent);
      ring.Shape = SectionOf(shapes[i], u, style, tube);
      ring.Shape.A += style.Thicken;
      ring.Shape.B += style.Thicken;
      ring.Atom = segment.Units[i].Atom;
      if (!rings.empty() && rings.back().T == ring.T) {
        ring.Repeat = true;
        ring.Flange = !SameSection(ring.Shape, rings.back().Shape);
      }
      rings.push_back(ring);
    }
  }
  return rings;
}

// The growth of the section per Angstrom at ring k, from its neighbours of
// the same smooth run.
void Growth(const std::vector<Ring>& rings, size_t k, size_t from, size_t to, double& a,
            double& b) {
  size_t before = k, after = k;
  while (before > from && rings[before].Repeat) --before;
  while (after < to && rings[after + 1].Repeat) ++after;
  const size_t p = before > from ? before - 1 : before, q = after < to ? after + 1 : after;
  const double ds = Length(rings[q].Centre - rings[p].Centre);
  if (p == q || ds < 1e-9) {
    a = b = 0;
    return;
  }
  a = (rings[q].Shape.A - rings[p].Shape.A) / ds;
  b = (rings[q].Shape.B - rings[p].Shape.B) / ds;
}

// Emits the rings as one closed shell: a cap at each end, bands between
// rings, and a flat annulus where two rings at one place differ.
void EmitShell(MeshBuilder& b, const std::vector<Ring>& rings) {
  if (rings.size() < 2) return;
  // Runs of rings joined smoothly end where two rings share a place with
  // different sections (a flange).
  std::vector<size_t> runStarts = {0};
  for (size_t k = 1; k < rings.size(); ++k)
    if (rings[k].Flange) runStarts.push_back(k);
  runStarts.push_back(rings.size());
  Cap(b, rings.front(), true, rings.front().Atom);
  for (size_t r = 0; r + 1 < runStarts.size(); ++r) {
    const size_t from = runStarts[r], to = runStarts[r + 1] - 1;
    if (r > 0) {
      // The flange: a flat annulus from the last ring of the run before.
      const Ring& before = rings[from - 1];
      const Ring& after = rings[from];
      const bool grows = after.Shape.A + after.Shape.B > before.Shape.A + before.Shape.B;
      const V normal = grows ? after.Tangent * -1.0 : after.Tangent;
      b.Band(FlatRing(b, before, normal, after.Atom), FlatRing(b, after, normal, after.Atom));
    }
    uint32_t previous = UINT32_MAX;
    for (size_t k = from; k <= to; ++k) {
      double growA = 0, growB = 0;
      Growth(rings, k, from, to, growA, growB);
      const uint32_t ring = SmoothRing(b, rings[k], growA, growB, rings[k].Atom);
      // Two rings at one place start the next residue's colour: no band.
      if (previous != UINT32_MAX && !rings[k].Repeat) b.Band(previous, ring);
      previous = ring;
    }
  }
  Cap(b, rings.back(), false, rings.back().Atom);
}

// A helix as a thick tube along its axis: a shell of its own around the
// thin tube, which runs through the axis inside it, with a spline through
// the axis points alone so that it stays as straight as the helix.
void SweepCylinder(MeshBuilder& b, const BackboneSegment& segment, const std::vector<V>& points,
                   size_t first, size_t last, const CartoonStyle& style, int samples) {
  const std::vector<V> axis(points.begin() + long(first), points.begin() + long(last) + 1);
  const Spline spline(axis);
  const size_t n = axis.size();
  const double radius = style.CylinderRadius + style.Thicken;
  std::vector<Ring> rings;
  for (size_t i = 0; i < n; ++i)
    for (const double u : UnitSamples(i, n, samples)) {
      Ring ring;
      ring.T = double(i) + u;
      ring.Atom = segment.Units[first + i].Atom;
      spline.Evaluate(ring.T, ring.Centre, ring.Tangent);
      ring.Shape = Section{radius, radius, 2};
      ring.Repeat = !rings.empty() && rings.back().T == ring.T;
      rings.push_back(ring);
    }
  Frame(rings, std::vector<V>(n, V{0, 0, 0}), MaxStepRadians(b.Sides));
  FitTightTurns(rings, samples);
  // Half a residue's rise beyond the first and last C-alpha atoms, so the
  // cylinder covers them and the thin tube ends inside it.
  constexpr double kEndRise = 0.75;
  Ring before = rings.front(), after = rings.back();
  before.Centre = before.Centre - before.Tangent * kEndRise;
  after.Centre = after.Centre + after.Tangent * kEndRise;
  rings.insert(rings.begin(), before);
  rings.push_back(after);
  EmitShell(b, rings);
}

void SweepSegment(MeshBuilder& b, const BackboneSegment& segment, const CartoonStyle& style,
                  int samples) {
  const std::vector<UnitShape> shapes = ShapesOf(segment, style);
  const std::vector<V> points = ControlPoints(segment, shapes);
  const std::vector<V> guides = Guides(segment);
  const double maxStep = MaxStepRadians(b.Sides);
  std::vector<Ring> rings = Rings(segment, shapes, points, guides, style, samples, maxStep);
  Frame(rings, guides, maxStep);
  FitTightTurns(rings, samples);
  // The tube stops inside each helix cylinder, from the axis point of its
  // first residue to that of its last, and the cylinder is drawn instead.
  std::vector<Ring> piece;
  size_t next = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    if (shapes[i].Kind != Shape::Cylinder || !shapes[i].First) continue;
    size_t last = i;
    while (!shapes[last].Last) ++last;
    piece.clear();
    for (; next < rings.size() && rings[next].T <= double(i); ++next) piece.push_back(rings[next]);
    EmitShell(b, piece);
    while (next < rings.size() && rings[next].T < double(last)) ++next;
    SweepCylinder(b, segment, points, i, last, style, samples);
  }
  piece.assign(rings.begin() + long(next), rings.end());
  if (!piece.empty()) piece.front().Repeat = piece.front().Flange = false;
  EmitShell(b, piece);
}

// A straight capped stick from `from` to `to`.
void Stick(MeshBuilder& b, const V& from, const V& to, double radius, uint32_t atom) {
  const V axis = to - from;
  if (Length(axis) < 1e-6) return;
  Ring start, end;
  start.Centre = from;
  end.Centre = to;
  start.Tangent = end.Tangent = Normalized(axis, V{1, 0, 0});
  start.Width = end.Width = AnyPerpendicular(start.Tangent);
  start.Thickness = end.Thickness = Cross(start.Tangent, start.Width);
  start.Shape = end.Shape = Section{radius, radius, 2};
  Cap(b, start, true, atom);
  b.Band(SmoothRing(b, start, 0, 0, atom), SmoothRing(b, end, 0, 0, atom));
  Cap(b, end, false, atom);
}

// A stick from the backbone, where the sugar is (halfway to the next
// phosphate), to the tip of each base: a shell of its own that enters the
// tube.
void BaseSticks(MeshBuilder& b, const BackboneSegment& segment, const CartoonStyle& style) {
  std::vector<V> points;
  for (const BackboneUnit& unit : segment.Units) points.push_back(unit.Position);
  const Spline spline(points);
  const size_t n = segment.Units.size();
  for (size_t i = 0; i < n; ++i) {
    const BackboneUnit& unit = segment.Units[i];
    if (!unit.Nucleic || !unit.HasBase) continue;
    V root, derivative;
    // The last nucleotide's sugar is past the end of the tube: its stick
    // starts a little before the end (not at the end cap's centre).
    spline.Evaluate(i + 1 < n ? double(i) + 0.5 : double(i) - 0.25, root, derivative);
    Stick(b, root, unit.BaseTip, style.BaseRadius + style.Thicken, unit.Atom);
  }
}

}  // namespace

CartoonDetail CartoonDetailFor(size_t residues) {
  if (residues <= 2'000) return {8, 12};
  if (residues <= 6'000) return {6, 10};
  if (residues <= 10'000) return {4, 8};
  return {3, 6};
}

std::vector<CartoonMesh> BuildCartoon(const Model& model, const std::vector<Structure>& kinds,
                                      const CartoonStyle& style,
                                      const std::vector<uint8_t>& shown) {
  const std::vector<BackboneSegment> segments = FindBackboneSegments(model, kinds, shown);
  size_t units = 0;
  for (const BackboneSegment& segment : segments) units += segment.Units.size();
  const CartoonDetail automatic = CartoonDetailFor(units);
  const int samples = style.Samples > 0 ? style.Samples : automatic.Samples;
  const int sides = style.Sides > 0 ? std::max(style.Sides, 3) : automatic.Sides;
  std::vector<CartoonMesh> meshes;
  for (const BackboneSegment& segment : segments) {
    if (meshes.empty() || meshes.back().Chain != segment.Chain ||
        meshes.back().Copy != segment.Copy) {
      meshes.emplace_back();
      meshes.back().Chain = segment.Chain;
      meshes.back().Copy = segment.Copy;
    }
    MeshBuilder builder{meshes.back(), sides};
    SweepSegment(builder, segment, style, samples);
    if (!style.Trace) BaseSticks(builder, segment, style);
  }
  return meshes;
}

std::vector<uint8_t> CartoonResidues(const Model& model, const std::vector<Structure>& kinds,
                                     const std::vector<uint8_t>& shown) {
  std::vector<uint8_t> drawn(model.Residues.size(), 0);
  for (const BackboneSegment& segment : FindBackboneSegments(model, kinds, shown))
    for (const BackboneUnit& unit : segment.Units) drawn[unit.Residue] = 1;
  return drawn;
}

}  // namespace zelto
