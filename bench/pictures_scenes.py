#!/usr/bin/env python3
"""The scenes bench/pictures makes for itself, as glTF 2 files with their textures beside them:
five spheres on a white floor (chrome, gold, glossy red, clear-coated red, solid glass), a label lying
flat to be seen at a grazing angle, and a product model (a box on a plinth) with metal/rough,
normal, occlusion and emissive textures. Usage: pictures_scenes.py FOLDER"""
import base64
import json
import math
import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    """An 8-bit RGB PNG; pixel(x, y) gives (r, g, b), rows top to bottom."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


class gltf:
    def __init__(self):
        self.data = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "gyrolume bench/pictures"}, "scene": 0,
                    "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [], "accessors": [],
                    "bufferViews": [], "buffers": [], "images": [], "textures": [], "samplers": [{}],
                    "extensionsUsed": []}

    def view(self, blob, target):
        while len(self.data) % 4:
            self.data.append(0)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(blob), "target": target})
        self.data.extend(blob)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, width):
        flat = [c for v in values for c in (v if width > 1 else [v])]
        if kind == "SCALAR_INDEX":
            view = self.view(struct.pack("<%dI" % len(flat), *flat), 34963)
            self.doc["accessors"].append({"bufferView": view, "componentType": 5125, "count": len(flat), "type": "SCALAR"})
        else:
            view = self.view(struct.pack("<%df" % len(flat), *flat), 34962)
            entry = {"bufferView": view, "componentType": 5126, "count": len(values), "type": kind}
            if kind == "VEC3":
                entry["min"] = [min(v[k] for v in values) for k in range(3)]
                entry["max"] = [max(v[k] for v in values) for k in range(3)]
            self.doc["accessors"].append(entry)
        return len(self.doc["accessors"]) - 1

    def texture(self, uri):
        self.doc["images"].append({"uri": uri})
        self.doc["textures"].append({"source": len(self.doc["images"]) - 1, "sampler": 0})
        return len(self.doc["textures"]) - 1

    def material(self, m):
        self.doc["materials"].append(m)
        for extension in m.get("extensions", {}):
            if extension not in self.doc["extensionsUsed"]:
                self.doc["extensionsUsed"].append(extension)
        return len(self.doc["materials"]) - 1

    def mesh(self, positions, normals, uvs, indices, material, translation=(0, 0, 0)):
        attributes = {"POSITION": self.accessor(positions, "VEC3", 3), "NORMAL": self.accessor(normals, "VEC3", 3)}
        if uvs:
            attributes["TEXCOORD_0"] = self.accessor(uvs, "VEC2", 2)
        self.doc["meshes"].append({"primitives": [{"attributes": attributes, "indices": self.accessor(indices, "SCALAR_INDEX", 1),
                                                   "material": material}]})
        self.doc["nodes"].append({"mesh": len(self.doc["meshes"]) - 1, "translation": list(translation)})
        self.doc["scenes"][0]["nodes"].append(len(self.doc["nodes"]) - 1)

    def write(self, path):
        self.doc["buffers"] = [{"byteLength": len(self.data),
                                "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(self.data)).decode()}]
        if not self.doc["images"]:
            for key in ("images", "textures", "samplers"):
                del self.doc[key]
        if not self.doc["extensionsUsed"]:
            del self.doc["extensionsUsed"]
        with open(path, "w") as out:
            json.dump(self.doc, out)


def sphere(radius, rings=48, segments=96):
    positions, normals, uvs, indices = [], [], [], []
    for i in range(rings + 1):
        theta = math.pi * i / rings
        for j in range(segments + 1):
            phi = 2 * math.pi * j / segments
            n = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            positions.append(tuple(radius * c for c in n))
            normals.append(n)
            uvs.append((j / segments, i / rings))
    for i in range(rings):
        for j in range(segments):
            a = i * (segments + 1) + j
            b, c = a + 1, a + segments + 1
            indices += [a, b, c + 1, a, c + 1, c]
    return positions, normals, uvs, indices


def quad(width, depth, y=0.0):
    """A flat rectangle facing up, its texture along x and z."""
    w, d = width / 2, depth / 2
    positions = [(-w, y, d), (w, y, d), (w, y, -d), (-w, y, -d)]
    return positions, [(0, 1, 0)] * 4, [(0, 1), (1, 1), (1, 0), (0, 0)], [0, 1, 2, 0, 2, 3]


def box(sx, sy, sz):
    """A box about the origin, each face its own whole texture."""
    positions, normals, uvs, indices = [], [], [], []
    for axis in range(3):
        for sign in (1, -1):
            n = [0, 0, 0]
            n[axis] = sign
            u_axis, v_axis = [(1, 2), (2, 0), (0, 1)][axis]
            base = len(positions)
            for (a, b) in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0, 0, 0]
                p[axis] = sign
                p[u_axis], p[v_axis] = a * sign, b
                positions.append((p[0] * sx / 2, p[1] * sy / 2, p[2] * sz / 2))
                normals.append(tuple(n))
                uvs.append(((a + 1) / 2, 1 - (b + 1) / 2))
            indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return positions, normals, uvs, indices


def spheres(folder):
    scene = gltf()
    floor = scene.material({"name": "floor", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.8, 0.8, 1], "metallicFactor": 0,
                                                                       "roughnessFactor": 0.9}})
    scene.mesh(*quad(13, 5), floor)
    kinds = [
        {"name": "chrome", "pbrMetallicRoughness": {"baseColorFactor": [0.95, 0.95, 0.95, 1], "metallicFactor": 1, "roughnessFactor": 0.05}},
        {"name": "gold", "pbrMetallicRoughness": {"baseColorFactor": [1.0, 0.71, 0.29, 1], "metallicFactor": 1, "roughnessFactor": 0.15}},
        {"name": "glossy red", "pbrMetallicRoughness": {"baseColorFactor": [0.75, 0.04, 0.04, 1], "metallicFactor": 0, "roughnessFactor": 0.2}},
        {"name": "clear-coated red", "pbrMetallicRoughness": {"baseColorFactor": [0.75, 0.04, 0.04, 1], "metallicFactor": 0,
                                                               "roughnessFactor": 0.5},
         "extensions": {"KHR_materials_clearcoat": {"clearcoatFactor": 1, "clearcoatRoughnessFactor": 0.03}}},
        {"name": "glass", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0, "roughnessFactor": 0},
         # Solid: without the volume extension a glTF viewer draws thin glass, a path tracer's
         # importer solid glass all the same.
         "extensions": {"KHR_materials_transmission": {"transmissionFactor": 1}, "KHR_materials_volume": {"thicknessFactor": 2}}},
    ]
    for k, kind in enumerate(kinds):
        scene.mesh(*sphere(1), scene.material(kind), translation=(-4.8 + 2.4 * k, 1, 0))
    scene.write(os.path.join(folder, "spheres.gltf"))


def label(folder):
    # Print: black letters-like bars and a fine checker on white, which smear into grey at a
    # slant unless sampled along the footprint.
    def pixel(x, y):
        if 16 <= y < 112 and (x // 24) % 3 != 2 and ((x // 6) + (y // 12)) % 2 == 0:
            return (20, 20, 30)
        if y >= 112 and ((x // 4) + (y // 4)) % 2 == 0:
            return (180, 20, 20)
        return (235, 235, 225)
    png(os.path.join(folder, "label.png"), 512, 128, pixel)
    scene = gltf()
    printed = scene.material({"name": "label", "pbrMetallicRoughness": {"baseColorTexture": {"index": scene.texture("label.png")},
                                                                         "metallicFactor": 0, "roughnessFactor": 0.8}})
    scene.mesh(*quad(8, 2), printed)
    scene.write(os.path.join(folder, "label.gltf"))


def product(folder):
    size = 256
    # Metal/rough (glTF: green roughness, blue metal): brushed metal bands between rough paint.
    png(os.path.join(folder, "product_mr.png"), size, size,
        lambda x, y: (255, 70, 255) if (y // 32) % 2 == 0 else (255, 200, 0))
    # Normals: grooves across the face, tangent space, +Y up the texture.
    def groove(x, y):
        slope = math.sin(2 * math.pi * x / 32) * 0.5
        n = (slope, 0.0, 1.0)
        length = math.sqrt(sum(c * c for c in n))
        return tuple(int(round((c / length * 0.5 + 0.5) * 255)) for c in n)
    png(os.path.join(folder, "product_normal.png"), size, size, groove)
    # Occlusion: darker towards each face's edges.
    def occlusion(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y) / (size / 2)
        v = int(255 * (0.45 + 0.55 * min(1.0, edge * 3)))
        return (v, v, v)
    png(os.path.join(folder, "product_occlusion.png"), size, size, occlusion)
    # Emissive: a glowing panel in the middle of each face.
    png(os.path.join(folder, "product_emissive.png"), size, size,
        lambda x, y: (40, 200, 255) if 96 <= x < 160 and 100 <= y < 156 else (0, 0, 0))
    png(os.path.join(folder, "product_base.png"), size, size,
        lambda x, y: (200, 200, 205) if (y // 32) % 2 == 0 else (60, 90, 160))
    scene = gltf()
    device = scene.material({
        "name": "device",
        "pbrMetallicRoughness": {"baseColorTexture": {"index": scene.texture("product_base.png")},
                                 "metallicRoughnessTexture": {"index": scene.texture("product_mr.png")}},
        "normalTexture": {"index": scene.texture("product_normal.png")},
        "occlusionTexture": {"index": scene.texture("product_occlusion.png")},
        "emissiveTexture": {"index": scene.texture("product_emissive.png")},
        "emissiveFactor": [1, 1, 1]})
    plinth = scene.material({"name": "plinth", "pbrMetallicRoughness": {"baseColorFactor": [0.7, 0.7, 0.7, 1], "metallicFactor": 0,
                                                                         "roughnessFactor": 0.9}})
    scene.mesh(*box(4, 0.2, 4), plinth, translation=(0, 0.1, 0))
    scene.mesh(*box(2, 2.6, 1.2), device, translation=(0, 1.5, 0))
    scene.write(os.path.join(folder, "product.gltf"))


if __name__ == "__main__":
    spheres(sys.argv[1])
    label(sys.argv[1])
    product(sys.argv[1])
