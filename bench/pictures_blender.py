"""bench/pictures' Blender half: one view of a model with Cycles, under a world made of
gyrolume's studio (an equirectangular picture of it) and its key light as a sun, the camera
where gyrolume's stood, written as a .raw picture of linear light (bench/pictures.cpp).
Run as: blender -b -noaudio --factory-startup -P pictures_blender.py -- MODEL STUDIO.hdr OUT.raw SAMPLES CAMERA...
where CAMERA is the line `pictures render` printed."""
import array
import math
import os
import sys

import bpy
import numpy
from mathutils import Vector

# Blender 3.4's glTF importer still names numpy's aliases that numpy 1.24 removed.
for alias, kind in (("bool", bool), ("int", int), ("float", float), ("object", object)):
    if not hasattr(numpy, alias):
        setattr(numpy, alias, kind)

arguments = sys.argv[sys.argv.index("--") + 1:]
model, studio, out, samples = arguments[0], arguments[1], arguments[2], int(arguments[3])
words = arguments[4:]


def field(name, count):
    at = words.index(name) + 1
    return [float(w) for w in words[at:at + count]]


def blender_axes(v):
    """gyrolume's +Y up to Blender's +Z up, as Blender's glTF importer turns a model."""
    return Vector((v[0], -v[2], v[1]))


bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
extension = os.path.splitext(model)[1].lower()
if extension in (".gltf", ".glb"):
    bpy.ops.import_scene.gltf(filepath=model)
elif extension == ".dae":
    bpy.ops.wm.collada_import(filepath=model)
    # COLLADA's common profile has no metalness: its <reflectivity> scales the <reflective>
    # colour (black on the duck: nothing mirrored). Blender's importer takes the reflectivity
    # for the Principled BSDF's metallic (the duck half metal): put back to none.
    for m in bpy.data.materials:
        for node in (m.node_tree.nodes if m.node_tree else []):
            if node.bl_idname == "ShaderNodeBsdfPrincipled":
                node.inputs["Metallic"].default_value = 0
elif extension == ".obj":
    bpy.ops.wm.obj_import(filepath=model, forward_axis="NEGATIVE_Z", up_axis="Y")
    # MTL multiplies map_Kd by Kd; Blender's importer takes the texture alone (and keeps Kd as
    # the material's viewport colour): multiplied here.
    for m in bpy.data.materials:
        if not m.node_tree:
            continue
        for node in m.node_tree.nodes:
            base = node.inputs["Base Color"] if node.bl_idname == "ShaderNodeBsdfPrincipled" else None
            if base is None or not base.is_linked:
                continue
            texture = base.links[0].from_socket
            times = m.node_tree.nodes.new("ShaderNodeMixRGB")
            times.blend_type = "MULTIPLY"
            times.inputs["Fac"].default_value = 1
            times.inputs["Color2"].default_value = tuple(m.diffuse_color)
            m.node_tree.links.new(texture, times.inputs["Color1"])
            m.node_tree.links.new(times.outputs["Color"], base)
elif extension == ".ply":
    bpy.ops.import_mesh.ply(filepath=model)
    # A PLY file is read as it stands: its +Y is turned up here as gyrolume takes it.
    for o in bpy.context.selected_objects:
        o.rotation_euler = (math.pi / 2, 0, 0)
        if o.type == "MESH" and not o.data.materials and o.data.color_attributes:
            m = bpy.data.materials.new("vertex colours")
            m.use_nodes = True
            # Both sides decode a PLY file's colour bytes from sRGB (Blender keeps them as byte
            # colours, which are sRGB), and draw a mesh without a material matte, as gyrolume
            # does: a Lambert surface of those colours, not Blender's default glossy one.
            attribute = m.node_tree.nodes.new("ShaderNodeVertexColor")
            attribute.layer_name = o.data.color_attributes[0].name
            matte = m.node_tree.nodes.new("ShaderNodeBsdfDiffuse")
            m.node_tree.links.new(attribute.outputs["Color"], matte.inputs["Color"])
            m.node_tree.links.new(matte.outputs["BSDF"], m.node_tree.nodes["Material Output"].inputs["Surface"])
            o.data.materials.append(m)
else:
    sys.exit("pictures_blender.py: no importer for " + model)

# The world: the studio for every ray but the camera's, which sees gyrolume's background.
world = bpy.data.worlds.new("studio")
scene.world = world
world.use_nodes = True
nodes, links = world.node_tree.nodes, world.node_tree.links
nodes.clear()
environment = nodes.new("ShaderNodeTexEnvironment")
environment.image = bpy.data.images.load(studio)
environment.interpolation = "Linear"
light_path = nodes.new("ShaderNodeLightPath")
behind = nodes.new("ShaderNodeBackground")
behind.inputs["Color"].default_value = (*field("background", 3), 1)
around = nodes.new("ShaderNodeBackground")
links.new(environment.outputs["Color"], around.inputs["Color"])
mix = nodes.new("ShaderNodeMixShader")
links.new(light_path.outputs["Is Camera Ray"], mix.inputs["Fac"])
links.new(around.outputs["Background"], mix.inputs[1])
links.new(behind.outputs["Background"], mix.inputs[2])
output = nodes.new("ShaderNodeOutputWorld")
links.new(mix.outputs["Shader"], output.inputs["Surface"])

# The key light: gyrolume's key gives a white matte surface facing it `key` (over π).
sun_data = bpy.data.lights.new("key", "SUN")
sun_data.energy = field("key", 1)[0] * math.pi
sun_data.angle = math.radians(0.5)
sun = bpy.data.objects.new("key", sun_data)
scene.collection.objects.link(sun)
towards = blender_axes(field("light", 3)).normalized()
sun.rotation_euler = towards.to_track_quat("Z", "Y").to_euler()

camera_data = bpy.data.cameras.new("camera")
camera_data.sensor_fit = "VERTICAL"
camera_data.sensor_height = field("film", 1)[0]
camera_data.lens = field("zoom", 1)[0]
camera_data.clip_start = 0.001
camera = bpy.data.objects.new("camera", camera_data)
scene.collection.objects.link(camera)
eye, target = blender_axes(field("eye", 3)), blender_axes(field("target", 3))
camera.location = eye
camera.rotation_euler = (target - eye).to_track_quat("-Z", "Y").to_euler()
camera_data.clip_end = max(100.0, 4 * (target - eye).length)
scene.camera = camera

width, height = (int(v) for v in words[words.index("size") + 1].split("x"))
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = samples
scene.cycles.use_denoising = False
scene.cycles.seed = 1
scene.render.resolution_x, scene.render.resolution_y = width, height
scene.render.resolution_percentage = 100
scene.render.image_settings.file_format = "OPEN_EXR"
scene.render.image_settings.color_depth = "32"
scene.view_settings.view_transform = "Standard"
scene.render.filepath = out + ".exr"
bpy.ops.render.render(write_still=True)

image = bpy.data.images.load(out + ".exr")
pixels = array.array("f", image.pixels[:])
rows = array.array("f")
for y in range(height - 1, -1, -1):  # Blender's rows run bottom to top
    row = pixels[y * width * 4:(y + 1) * width * 4]
    for x in range(width):
        rows.extend(row[4 * x:4 * x + 3])
with open(out, "wb") as f:
    f.write(("%d %d\n" % (width, height)).encode())
    rows.tofile(f)
os.remove(out + ".exr")
