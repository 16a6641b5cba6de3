#pragma once
// Vertex normals that can be trusted: every vertex whose normal is missing, zero or not finite
// gets one made from the triangles around its position, weighted by each triangle's area and
// its angle at the corner, smooth across edges up to the crease angle and sharp at steeper
// ones (a corner that sits on faces of several such directions is split into one vertex for
// each). Normals a file gives are kept, so that flat-shaded models stay flat.
#include "host/render/triangle_mesh.h"

namespace host {

// Edges between faces meeting at up to this angle are smooth: a sphere is round, a box a box.
constexpr float crease_degrees = 60;

// In time linear in the number of vertices and triangles (positions are grouped by hashing),
// so that a mesh of millions of triangles is mended in a moment. Triangles with an index out
// of range are left as they are.
void mend_vertex_normals(triangle_mesh& mesh, float crease = crease_degrees);

}  // namespace host
