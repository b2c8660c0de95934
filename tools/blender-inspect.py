# Imports a .glb or .gltf into an empty Blender scene and prints what the
# importer made, one "key value" line each: mesh-objects, atom-objects,
# bond-objects, materials (distinct base colours of the materials in use).
# With --extras OUT, each atom object's custom properties (the glTF node's
# extras) are written to OUT, one line each: key=value pairs in the order of
# their keys, joined by "|". With --atom-colours OUT, each atom object's serial
# number (from its extras) and the sRGB colour of its material's base colour
# are written to OUT, "serial rrggbb" a line.
# Run: blender -b --factory-startup --python tools/blender-inspect.py -- FILE [--extras OUT]
#      [--atom-colours OUT]
import sys

import bpy

arguments = sys.argv[sys.argv.index("--") + 1:]
path = arguments[0]
def option(name):
    return arguments[arguments.index(name) + 1] if name in arguments else None


extras_file = option("--extras")
atom_colours_file = option("--atom-colours")
bpy.ops.wm.read_factory_settings(use_empty=True)
# Debian 12's Blender 3.4 importer fails with its numpy unless told the shading.
bpy.ops.import_scene.gltf(filepath=path, import_shading='SMOOTH')

meshes = [o for o in bpy.context.scene.objects if o.type == 'MESH']
colours = set()
for o in meshes:
    for slot in o.material_slots:
        m = slot.material
        if m is None or not m.use_nodes:
            continue
        bsdf = m.node_tree.nodes.get("Principled BSDF")
        if bsdf:
            colours.add(tuple(round(c, 3) for c in bsdf.inputs["Base Color"].default_value[:3]))
print("mesh-objects", len(meshes))
print("atom-objects", sum(o.name.startswith("Atom") for o in meshes))
print("bond-objects", sum(o.name.startswith("Bond") for o in meshes))
print("materials", len(colours))
print("lights", sum(o.type == 'LIGHT' for o in bpy.context.scene.objects))
print("cameras", sum(o.type == 'CAMERA' for o in bpy.context.scene.objects))


def text(value):
    return "%g" % value if isinstance(value, float) else str(value)


if extras_file:
    with open(extras_file, "w") as out:
        for o in meshes:
            keys = sorted(k for k in o.keys() if not k.startswith("_"))
            if o.name.startswith("Atom") and keys:
                out.write("|".join("%s=%s" % (k, text(o[k])) for k in keys) + "\n")


def srgb_byte(linear):
    c = linear * 12.92 if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return max(0, min(255, round(c * 255)))


if atom_colours_file:
    with open(atom_colours_file, "w") as out:
        for o in meshes:
            if not o.name.startswith("Atom") or "serial" not in o.keys() or not o.material_slots:
                continue
            bsdf = o.material_slots[0].material.node_tree.nodes.get("Principled BSDF")
            rgb = bsdf.inputs["Base Color"].default_value[:3]
            out.write("%d %s\n" % (o["serial"], "".join("%02x" % srgb_byte(c) for c in rgb)))
