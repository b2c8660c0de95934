# Imports a .glb or .gltf into an empty Blender scene and prints what the
# importer made, one "key value" line each: mesh-objects, atom-objects,
# bond-objects, materials (distinct base colours of the materials in use).
# With --extras OUT, each atom object's custom properties (the glTF node's
# extras) are written to OUT, one line each: key=value pairs in the order of
# their keys, joined by "|".
# Run: blender -b --factory-startup --python tools/blender-inspect.py -- FILE [--extras OUT]
import sys

import bpy

arguments = sys.argv[sys.argv.index("--") + 1:]
path = arguments[0]
extras_file = arguments[arguments.index("--extras") + 1] if "--extras" in arguments else None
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
