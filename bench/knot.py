#!/usr/bin/env python3
"""A torus knot tube as a binary PLY with vertex colours: 500 segments along the curve, 100
around the tube, two triangles each (100,000 triangles). Usage: knot.py OUT.ply"""
import math, struct, sys, colorsys
along, around = 500, 100
def curve(t):
    p, q = 2, 3
    r = 2 + math.cos(q * t)
    return (r * math.cos(p * t), math.sin(q * t), r * math.sin(p * t))
vertices = []
for i in range(along):
    t = 2 * math.pi * i / along
    c, n = curve(t), curve(t + 1e-3)
    tangent = [n[k] - c[k] for k in range(3)]
    length = math.sqrt(sum(x * x for x in tangent))
    tangent = [x / length for x in tangent]
    side = [tangent[1] * 0 - tangent[2] * 1, tangent[2] * 0 - tangent[0] * 0, tangent[0] * 1 - tangent[1] * 0]
    length = math.sqrt(sum(x * x for x in side)) or 1
    side = [x / length for x in side]
    up = [tangent[1] * side[2] - tangent[2] * side[1], tangent[2] * side[0] - tangent[0] * side[2],
          tangent[0] * side[1] - tangent[1] * side[0]]
    red, green, blue = colorsys.hsv_to_rgb(i / along, 0.8, 1.0)
    for j in range(around):
        a = 2 * math.pi * j / around
        offset = [0.35 * (math.cos(a) * side[k] + math.sin(a) * up[k]) for k in range(3)]
        shade = 0.7 + 0.3 * math.cos(a)
        vertices.append(([c[k] + offset[k] for k in range(3)], (int(255 * red * shade), int(255 * green * shade), int(255 * blue * shade))))
faces = []
for i in range(along):
    for j in range(around):
        a, b = i * around + j, i * around + (j + 1) % around
        c, d = ((i + 1) % along) * around + j, ((i + 1) % along) * around + (j + 1) % around
        faces += [(a, b, d), (a, d, c)]
with open(sys.argv[1], "wb") as out:
    out.write(("ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
               "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
               "element face %d\nproperty list uchar int vertex_indices\nend_header\n" % (len(vertices), len(faces))).encode())
    for (x, y, z), (r, g, b) in vertices:
        out.write(struct.pack("<fffBBB", x, y, z, r, g, b))
    for f in faces:
        out.write(struct.pack("<Biii", 3, *f))
