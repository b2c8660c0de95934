# Renders a printable solid (.stl) as a photo-like picture of the print:
# the solid in matt plastic on a light floor, under a key light and a soft
# fill, seen from the front and a little above. Blender runs it headless:
#
#   blender -b --factory-startup -P tools/render-stl-blender.py -- in.stl out.png [size]
#
# Cycles on the CPU, so no display or graphics card is needed.
import math
import sys

import bpy
from mathutils import Vector

args = sys.argv[sys.argv.index("--") + 1:]
source, target = args[0], args[1]
size = int(args[2]) if len(args) > 2 else 800

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_mesh.stl(filepath=source)
solid = bpy.context.selected_objects[0]

plastic = bpy.data.materials.new("Plastic")
plastic.use_nodes = True
shader = plastic.node_tree.nodes["Principled BSDF"]
shader.inputs["Base Color"].default_value = (0.85, 0.32, 0.12, 1)
shader.inputs["Roughness"].default_value = 0.45
solid.data.materials.append(plastic)

corners = [solid.matrix_world @ Vector(c) for c in solid.bound_box]
low = Vector([min(c[i] for c in corners) for i in range(3)])
high = Vector([max(c[i] for c in corners) for i in range(3)])
centre = (low + high) / 2
extent = max(high - low)

bpy.ops.mesh.primitive_plane_add(size=extent * 20, location=(centre.x, centre.y, low.z))
floor = bpy.context.active_object
matt = bpy.data.materials.new("Floor")
matt.use_nodes = True
matt.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.9, 0.9, 0.88, 1)
floor.data.materials.append(matt)

def light(name, kind, energy, place, size_factor):
    data = bpy.data.lights.new(name, kind)
    data.energy = energy
    if kind == "AREA":
        data.size = extent * size_factor
    item = bpy.data.objects.new(name, data)
    item.location = place
    bpy.context.collection.objects.link(item)
    direction = centre - item.location
    item.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()

light("Key", "AREA", 60 * extent * extent, centre + Vector((-1.2, -1.5, 2.0)) * extent, 1.0)
light("Fill", "AREA", 25 * extent * extent, centre + Vector((1.8, -0.8, 0.8)) * extent, 2.0)

camera_data = bpy.data.cameras.new("Camera")
camera_data.lens = 60
camera = bpy.data.objects.new("Camera", camera_data)
camera.location = centre + Vector((0.4, -2.6, 1.3)) * extent
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
bpy.context.collection.objects.link(camera)

scene = bpy.context.scene
scene.camera = camera
world = bpy.data.worlds.new("World")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.95, 0.95, 0.95, 1)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.3
scene.world = world
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 64
scene.cycles.use_denoising = False
scene.render.resolution_x = size
scene.render.resolution_y = size
scene.render.filepath = target
bpy.ops.render.render(write_still=True)
