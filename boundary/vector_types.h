#pragma once
// A point or direction, and a 4x4 matrix, as they pass to and from the host: 32-bit floats,
// points are row vectors that multiply a matrix from the left, translation sits in the last row.

struct vec3 {
    float x, y, z;
};

// m[r][c]: row r, column c, row-major; rows 0..2 are the images of the X, Y and Z axes.
struct mat4 {
    float m[4][4];
};
