#!/usr/bin/env python3
"""Writes the bundled sphere and cylinder templates to data/templates/.

Every atom of an exported scene is a scaled and moved copy of the sphere
template, every bond a scaled, turned and moved copy of the cylinder template,
so the program needs one of each before it can export. This script makes them
at three resolutions each:

  sphere-42.asc,  sphere-162.asc,  sphere-642.asc    icospheres of radius 100
                                                     around the origin
  cylinder-8.asc, cylinder-16.asc, cylinder-32.asc   radius 20 around the +x
                                                     axis, from x = 0 to 100,
                                                     closed by two caps

The medium ones (sphere-162, cylinder-16) are the defaults.

The files use the 3D Studio ASCII mesh layout the template reader accepts:
a "Tri-mesh, Vertices: v     Faces: f" line, "Vertex k:  X: x     Y: y     Z: z"
lines, and per face a "Face k:    A:a B:b C:c AB:1 BC:1 CA:1" line followed by
"Smoothing:  g". Faces turn counter-clockwise seen from outside. The sphere
is one smoothing group with every edge visible. The cylinder's sides are
group 1 and its caps groups 2 and 3, so the rims stay sharp; only the
outline edges are visible (the rims and the side lines), not the diagonals
that split each side into two triangles or the spokes of the caps.

Usage: tools/make_templates.py [output-directory]   (default: data/templates)
The output is deterministic; the generated files are committed.
"""

import math
import os
import sys

SPHERE_RADIUS = 100.0
CYLINDER_LENGTH = 100.0
CYLINDER_RADIUS = 20.0


def number(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def sub(u, v):
    return (u[0] - v[0], u[1] - v[1], u[2] - v[2])


def dot(u, v):
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]


def orient(vertices, face, outward):
    """Returns the face (a, b, c, ab, bc, ca) turned so its normal points along outward."""
    a, b, c, ab, bc, ca = face
    normal = cross(sub(vertices[b], vertices[a]), sub(vertices[c], vertices[a]))
    if dot(normal, outward) >= 0:
        return face
    # Swapping b and c reverses the face; its edges AB and CA trade places.
    return (a, c, b, ca, bc, ab)


def icosphere(subdivisions):
    t = (1.0 + math.sqrt(5.0)) / 2.0
    points = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0),
              (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
              (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11),
             (1, 5, 9), (5, 11, 4), (11, 10, 2), (10, 7, 6), (7, 1, 8),
             (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9),
             (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]

    def unit(p):
        length = math.sqrt(dot(p, p))
        return (p[0] / length, p[1] / length, p[2] / length)

    points = [unit(p) for p in points]
    for _ in range(subdivisions):
        middles = {}

        def middle(i, j):
            key = (min(i, j), max(i, j))
            if key not in middles:
                p, q = points[i], points[j]
                points.append(unit(((p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2)))
                middles[key] = len(points) - 1
            return middles[key]

        finer = []
        for a, b, c in faces:
            ab, bc, ca = middle(a, b), middle(b, c), middle(c, a)
            finer += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = finer

    vertices = [(p[0] * SPHERE_RADIUS, p[1] * SPHERE_RADIUS, p[2] * SPHERE_RADIUS) for p in points]
    result = []
    for a, b, c in faces:
        centre = tuple((vertices[a][i] + vertices[b][i] + vertices[c][i]) / 3 for i in range(3))
        a, b, c, ab, bc, ca = orient(vertices, (a, b, c, 1, 1, 1), centre)
        result.append((a, b, c, ab, bc, ca, 1))
    return vertices, result


def cylinder(sides):
    vertices = []
    for end in (0.0, CYLINDER_LENGTH):
        for i in range(sides):
            angle = 2.0 * math.pi * i / sides
            vertices.append((end, CYLINDER_RADIUS * math.cos(angle),
                             CYLINDER_RADIUS * math.sin(angle)))
    near_centre, far_centre = 2 * sides, 2 * sides + 1
    vertices += [(0.0, 0.0, 0.0), (CYLINDER_LENGTH, 0.0, 0.0)]

    faces = []
    for i in range(sides):
        j = (i + 1) % sides
        radial = (0.0, vertices[i][1] + vertices[j][1], vertices[i][2] + vertices[j][2])
        # Each side quad is two triangles; the diagonal between them stays hidden.
        for face in ((i, j, sides + j, 1, 1, 0), (i, sides + j, sides + i, 0, 1, 1)):
            faces.append(orient(vertices, face, radial) + (1,))
        faces.append(orient(vertices, (near_centre, j, i, 0, 1, 0), (-1.0, 0.0, 0.0)) + (2,))
        faces.append(orient(vertices, (far_centre, sides + i, sides + j, 0, 1, 0),
                            (1.0, 0.0, 0.0)) + (3,))
    return vertices, faces


def mesh_text(name, vertices, faces):
    lines = ['Named object: "%s"' % name,
             "Tri-mesh, Vertices: %d     Faces: %d" % (len(vertices), len(faces)),
             "Vertex list:"]
    for k, (x, y, z) in enumerate(vertices):
        lines.append("Vertex %d:  X: %s     Y: %s     Z: %s" % (k, number(x), number(y), number(z)))
    lines.append("Face list:")
    for k, (a, b, c, ab, bc, ca, group) in enumerate(faces):
        lines.append("Face %d:    A:%d B:%d C:%d AB:%d BC:%d CA:%d" % (k, a, b, c, ab, bc, ca))
        lines.append("Smoothing:  %d" % group)
    return "\r\n".join(lines) + "\r\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "templates")
    os.makedirs(out, exist_ok=True)
    shapes = [("sphere", n, icosphere(k)) for k, n in ((1, 42), (2, 162), (3, 642))]
    shapes += [("cylinder", n, cylinder(n)) for n in (8, 16, 32)]
    for kind, size, (vertices, faces) in shapes:
        path = os.path.join(out, "%s-%d.asc" % (kind, size))
        with open(path, "w", newline="") as f:
            f.write(mesh_text(kind.capitalize(), vertices, faces))
        print("%s: %d vertices, %d faces" % (path, len(vertices), len(faces)))


if __name__ == "__main__":
    main()
