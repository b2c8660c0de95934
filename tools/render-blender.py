# Renders a Zelto .glb (or .gltf) to a PNG with Blender's Eevee, through the
# camera and spot lights the file brings, over a soft grey world light.
#
#   blender -b --factory-startup --python tools/render-blender.py -- \
#       scene.glb picture.png [WIDTH HEIGHT]
#
# Debian 12's Blender 3.4 glTF importer fails with its numpy unless it is
# told the shading, hence import_shading='SMOOTH'.
import sys

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
source, target = args[0], args[1]
width, height = (int(args[2]), int(args[3])) if len(args) >= 4 else (1200, 900)

bpy.ops.wm.read_factory_settings(use_empty=True)
# The file's light intensities suit web viewers, which show one lux as full
# brightness; Blender's "compatible" conversion treats them the same way.
bpy.ops.import_scene.gltf(filepath=source, import_shading='SMOOTH',
                          convert_lighting_mode='COMPAT')
scene = bpy.context.scene

cameras = [o for o in scene.objects if o.type == 'CAMERA']
if not cameras:
    sys.exit("render-blender: the file has no camera")
scene.camera = cameras[0]
scene.camera.data.sensor_fit = 'VERTICAL'  # the file's field of view is vertical

# The file's spot lights are far from the molecule, as in 3D Studio; a dim
# world light fills the shadows they leave.
world = bpy.data.worlds.new("Zelto background")
world.use_nodes = True
background = world.node_tree.nodes["Background"]
background.inputs["Color"].default_value = (0.18, 0.2, 0.24, 1.0)
background.inputs["Strength"].default_value = 0.5
scene.world = world

scene.render.engine = 'BLENDER_EEVEE'
scene.eevee.taa_render_samples = 32
scene.eevee.use_gtao = True  # ambient occlusion between packed atoms
scene.eevee.use_soft_shadows = True
scene.render.resolution_x = width
scene.render.resolution_y = height
scene.render.resolution_percentage = 100
scene.render.film_transparent = False
scene.view_settings.view_transform = 'Filmic'
scene.render.image_settings.file_format = 'PNG'
scene.render.filepath = target
bpy.ops.render.render(write_still=True)
print("render-blender: wrote", target)
