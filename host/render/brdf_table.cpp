/*
 * Builds a 32 by 32 table of scale and bias on the first lookup, then answers each lookup by
 * blending the four entries around it. An entry averages 512 fixed sample directions, with no
 * random state, so equal inputs repeat the same sum. Once built, the table is only read, so
 * threads share it without a lock.
 */
#include "host/render/brdf_table.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {

namespace {

constexpr int table_size = 32;
constexpr int samples = 512;
constexpr double pi = 3.14159265358979323846;

using table = std::array<std::array<brdf_scale_bias, table_size>, table_size>;  // [roughness][facing]

// The van der Corput radical inverse in base 2: the second coordinate of Hammersley's points.
double radical_inverse(unsigned i) {
    i = (i << 16u) | (i >> 16u);
    i = ((i & 0x55555555u) << 1u) | ((i & 0xAAAAAAAAu) >> 1u);
    i = ((i & 0x33333333u) << 2u) | ((i & 0xCCCCCCCCu) >> 2u);
    i = ((i & 0x0F0F0F0Fu) << 4u) | ((i & 0xF0F0F0F0u) >> 4u);
    i = ((i & 0x00FF00FFu) << 8u) | ((i & 0xFF00FF00u) >> 8u);
    // Multiplying by 2^-32 puts the reversed bits behind the binary point: 1 becomes 0.5, 3
    // becomes 0.75, and the result stays below 1.
    return double(i) * 2.3283064365386963e-10;
}

// Column 0 holds the result for 0.02, so a lookup at facing 0 gets that one.
double facing_at(int i) { return std::max(double(i) / (table_size - 1), 0.02); }
double roughness_at(int j) { return double(j) / (table_size - 1); }

// Integrates the reflection over directions drawn from the distribution of half-way vectors.
brdf_scale_bias integrate(double facing, double roughness) {
    // Rows 0 to 5 all take the floor: 5/31 squared is about 0.026, under 0.03.
    const double a = std::max(roughness * roughness, double(least_brdf_width)), a2 = a * a;
    const double vx = std::sqrt(1 - facing * facing), vz = facing;  // the viewer, normal along z
    double scale = 0, bias = 0;
    for (int k = 0; k < samples; ++k) {
        const double x1 = (k + 0.5) / samples, x2 = radical_inverse(unsigned(k));
        const double phi = 2 * pi * x1;
        const double cos_h = std::sqrt((1 - x2) / (1 + (a2 - 1) * x2)), sin_h = std::sqrt(1 - cos_h * cos_h);
        const double hx = sin_h * std::cos(phi), hz = cos_h;
        const double v_h = vx * hx + vz * hz;
        const double lz = 2 * v_h * hz - vz;  // the light's direction, mirrored about h
        // A direction below the surface adds nothing but still counts in the division by samples.
        if (lz <= 0 || v_h <= 0) continue;
        const double n_l = lz, n_v = vz;
        const double visibility = 0.5 / (n_l * std::sqrt(n_v * n_v * (1 - a2) + a2) + n_v * std::sqrt(n_l * n_l * (1 - a2) + a2));
        // The distribution itself cancels against the density the samples are drawn with, leaving
        // these factors.
        const double weight = 4 * visibility * n_l * v_h / hz;
        const double fresnel = std::pow(1 - v_h, 5);
        scale += (1 - fresnel) * weight;
        bias += fresnel * weight;
    }
    return {float(scale / samples), float(bias / samples)};
}

const table& made_table() {
    static const table made = [] {
        table t{};
        for (int j = 0; j < table_size; ++j)
            for (int i = 0; i < table_size; ++i) t[j][i] = integrate(facing_at(i), roughness_at(j));
        return t;
    }();
    return made;
}

}  // namespace

brdf_scale_bias environment_brdf(float facing, float roughness) {
    const table& t = made_table();
    const float fi = std::clamp(facing, 0.0f, 1.0f) * (table_size - 1), fj = std::clamp(roughness, 0.0f, 1.0f) * (table_size - 1);
    // Stopping at 30 keeps i + 1 inside the table: facing 1 gives fi 31, i 30 and di 1, which
    // lands on the last column.
    const int i = std::min(int(fi), table_size - 2), j = std::min(int(fj), table_size - 2);
    const float di = fi - float(i), dj = fj - float(j);
    auto mix = [](brdf_scale_bias p, brdf_scale_bias q, float f) {
        return brdf_scale_bias{p.scale + (q.scale - p.scale) * f, p.bias + (q.bias - p.bias) * f};
    };
    return mix(mix(t[j][i], t[j][i + 1], di), mix(t[j + 1][i], t[j + 1][i + 1], di), dj);
}

}  // namespace host
