#include "host/render/studio_environment.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {

namespace {

constexpr double pi = 3.14159265358979323846;

float smoothstep(float low, float high, float x) {
    float t = std::clamp((x - low) / (high - low), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The studio along a direction whose upward component is `up`: the floor, a dome brightening
// upwards (slightly cool, as daylight through a window), and the soft box, 35° across the
// zenith, its edge a few degrees soft.
vec3 radiance_at(float up) {
    const vec3 floor = vec3{1.0f, 0.94f, 0.86f} * 0.1f;
    const vec3 dome = vec3{0.96f, 1.0f, 1.06f} * (0.30f + 0.25f * std::max(up, 0.0f));
    const vec3 box{1.2f, 1.2f, 1.2f};
    vec3 v = floor + (dome - floor) * smoothstep(-0.12f, 0.06f, up);
    return v + (box - v) * smoothstep(0.78f, 0.86f, up);
}

// Tables over the height of a direction, −1 to 1: for lobes of Phong exponent 1 (the matte
// light), 4, 16, 64, 256, and the radiance itself, counted as exponent 1024.
constexpr int heights = 129, levels = 6;
using table = std::array<std::array<vec3, heights>, levels>;

const table& tables() {
    static const table made = [] {
        table t{};
        // Sums over a grid of the sphere: rows of equal height, each row's radiance once; a
        // lobe about (s, y, 0) is mirror-symmetric in the azimuth, so half the azimuths do.
        constexpr int rows = 128, columns = 128;
        std::array<vec3, rows> row_radiance;
        std::array<double, rows> row_y, row_r;
        for (int i = 0; i < rows; ++i) {
            double theta = (i + 0.5) / rows * pi;
            row_y[i] = std::cos(theta), row_r[i] = std::sin(theta);
            row_radiance[i] = radiance_at(float(row_y[i]));
        }
        for (int h = 0; h < heights; ++h) {
            const double y = -1 + 2.0 * h / (heights - 1), s = std::sqrt(std::max(0.0, 1 - y * y));
            double sum[levels - 1][3] = {}, weight[levels - 1] = {};
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j) {
                    const double phi = (j + 0.5) / columns * pi;
                    const double d = s * row_r[i] * std::cos(phi) + y * row_y[i];
                    if (d <= 0) continue;
                    const double d4 = d * d * d * d, d16 = d4 * d4 * d4 * d4, d64 = d16 * d16 * d16 * d16;
                    const double lobe[levels - 1] = {d, d4, d16, d64, d64 * d64 * d64 * d64};
                    for (int l = 0; l < levels - 1; ++l) {
                        const double w = lobe[l] * row_r[i];  // the solid angle of a cell grows with sin θ
                        sum[l][0] += w * row_radiance[i].x, sum[l][1] += w * row_radiance[i].y, sum[l][2] += w * row_radiance[i].z;
                        weight[l] += w;
                    }
                }
            for (int l = 0; l < levels - 1; ++l)
                t[l][h] = {float(sum[l][0] / weight[l]), float(sum[l][1] / weight[l]), float(sum[l][2] / weight[l])};
            t[levels - 1][h] = radiance_at(float(y));
        }
        return t;
    }();
    return made;
}

vec3 look_up(const std::array<vec3, heights>& row, float up) {
    float at = (std::clamp(up, -1.0f, 1.0f) + 1) * 0.5f * (heights - 1);
    int i = std::min(int(at), heights - 2);
    float f = at - float(i);
    return row[i] + (row[i + 1] - row[i]) * f;
}

}  // namespace

vec3 studio_radiance(vec3 direction) { return radiance_at(direction.y); }

vec3 studio_irradiance(vec3 normal) { return look_up(tables()[0], normal.y); }

vec3 studio_reflection(vec3 direction, float exponent) {
    // The level between the tables by the exponent's power of 4.
    const float level = std::clamp(std::log2(std::max(exponent, 1.0f)) * 0.5f, 0.0f, float(levels - 1));
    const int low = std::min(int(level), levels - 2);
    const float f = level - float(low);
    const table& t = tables();
    return look_up(t[low], direction.y) * (1 - f) + look_up(t[low + 1], direction.y) * f;
}

}  // namespace host
