// bench/pictures' own half: the studio as an equirectangular Radiance picture for Blender's
// world, one view of a model as the capture command renders it (the same model preparation,
// renderer and settings), and the comparison of that view with Cycles' through our tone curve.
//   pictures studio OUT.hdr
//   pictures render MODEL OUT.raw WIDTHxHEIGHT PAN TILT [X Y Z R]...  (prints the camera and the
//       light, and on a second line, for each ball of radius R at X, Y, Z, the box of pixels
//       inside its lower half: X0 Y0 X1 Y1)
//   pictures compare NAME OURS.raw THEIRS.raw OUT.png [X0 Y0 X1 Y1]...  (prints a Markdown table
//       row, and for each box a line of the mean luma of each inside it)
// A .raw picture is "WIDTH HEIGHT\n" and then linear RGB as 32-bit floats, rows top to bottom.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "host/model/model_loader.h"
#include "host/render/ambient_occlusion.h"
#include "host/render/camera_projection.h"
#include "host/render/framing.h"
#include "host/render/lighting_refinement.h"
#include "host/render/rasterizer.h"
#include "host/render/render_settings.h"
#include "host/render/studio_environment.h"
#include "host/render/tone_curve.h"
#include "host/render/vector_math.h"
#include "host/stand_in_host.h"

using namespace host;

namespace {

struct picture {
    int width = 0, height = 0;
    std::vector<float> rgb;
};

void write_raw(const std::string& path, const picture& p) {
    std::ofstream out(path, std::ios::binary);
    out << p.width << " " << p.height << "\n";
    out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size() * sizeof(float)));
    if (!out) throw std::runtime_error("cannot write " + path);
}

picture read_raw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    picture p;
    in >> p.width >> p.height;
    in.get();
    if (!in || p.width <= 0 || p.height <= 0 || p.width > 16384 || p.height > 16384) throw std::runtime_error("not a picture: " + path);
    p.rgb.resize(std::size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size() * sizeof(float)));
    if (!in) throw std::runtime_error("short picture: " + path);
    return p;
}

// Radiance's RGBE, flat (no run-length coding), rows from the zenith down.
int studio(const std::string& path) {
    constexpr int width = 512, height = 256;
    std::ofstream out(path, std::ios::binary);
    out << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " << height << " +X " << width << "\n";
    for (int row = 0; row < height; ++row) {
        const float latitude = 3.14159265f * (0.5f - (row + 0.5f) / height);
        const vec3 r = studio_radiance({std::cos(latitude), std::sin(latitude), 0});
        const float largest = std::max({r.x, r.y, r.z});
        unsigned char rgbe[4] = {0, 0, 0, 0};
        if (largest > 1e-32f) {
            int exponent;
            const float scale = std::frexp(largest, &exponent) * 256.0f / largest;
            rgbe[0] = (unsigned char)(r.x * scale), rgbe[1] = (unsigned char)(r.y * scale), rgbe[2] = (unsigned char)(r.z * scale);
            rgbe[3] = (unsigned char)(exponent + 128);
        }
        for (int column = 0; column < width; ++column) out.write(reinterpret_cast<const char*>(rgbe), 4);
    }
    return out ? 0 : 1;
}

int render(const std::string& model, const std::string& out, const std::string& size, float pan, float tilt,
           const std::vector<float>& ball) {
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) throw std::runtime_error("size: " + size);
    std::shared_ptr<triangle_mesh> mesh = load_model(model);
    // As the capture command prepares a model.
    refine_for_lighting(*mesh);
    add_ambient_occlusion(*mesh);
    const bounding_sphere sphere = bound(*mesh);
    const camera_view front = front_camera(sphere, 35, {width, height});
    const float distance = length(front.eye - front.target), p = pan * 3.14159265f / 180, t = tilt * 3.14159265f / 180;
    camera_view camera = front;
    camera.eye = front.target + vec3{std::cos(t) * std::sin(p), std::sin(t), std::cos(t) * std::cos(p)} * distance;
    const host_setup setup;
    render_settings settings = setup.rendering;
    // PICTURES_WITHOUT_MODEL_LIGHT=1: as if the model sent no light of its own, to see what it adds.
    if (const char* without = std::getenv("PICTURES_WITHOUT_MODEL_LIGHT"); without && *without == '1') settings.model_light = false;
    image_buffer image(width, height, settings.background);
    render_meshes({{mesh, identity()}}, camera, setup.towards_light, settings, image, 0, height);
    picture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const host_pixel px = image.at(x, y);
            picture.rgb.insert(picture.rgb.end(), {px.r, px.g, px.b});
        }
    write_raw(out, picture);
    const vec3 l = unit(setup.towards_light);
    std::printf("eye %.6f %.6f %.6f target %.6f %.6f %.6f zoom %.3f film 24 light %.6f %.6f %.6f key %.6f environment %.6f "
                "background %.6f %.6f %.6f\n",
                camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y, camera.target.z, camera.zoom, l.x,
                l.y, l.z, settings.diffuse, settings.environment, settings.background.r, settings.background.g,
                settings.background.b);
    // Each ball's lower half as the camera sees it: a box inside it, below its middle.
    const projection lens = init_projection(camera, width, height);
    const view_basis basis = look_at(camera);
    for (std::size_t b = 0; b + 4 <= ball.size(); b += 4) {
        const vec3 centre{ball[b], ball[b + 1], ball[b + 2]};
        const screen_point middle = to_screen(basis.to_view(centre), lens);
        const screen_point top = to_screen(basis.to_view(centre + basis.up * ball[b + 3]), lens);
        const float r = std::fabs(middle.y - top.y);
        std::printf("%d %d %d %d ", int(middle.x - 0.55f * r), int(middle.y + 0.2f * r), int(middle.x + 0.55f * r),
                    int(middle.y + 0.75f * r));
    }
    std::printf("\n");
    return 0;
}

float luma_of(const float* rgb) { return 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2]; }

float percentile(std::vector<float> values, float share) {
    if (values.empty()) return 0;
    const std::size_t at = std::min(values.size() - 1, std::size_t(share * float(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

int compare(const std::string& name, const std::string& ours_path, const std::string& theirs_path, const std::string& out,
            const std::vector<int>& box) {
    const picture ours = read_raw(ours_path), theirs = read_raw(theirs_path);
    if (ours.width != theirs.width || ours.height != theirs.height) throw std::runtime_error(name + ": the pictures differ in size");
    const std::size_t pixels = std::size_t(ours.width) * ours.height;
    const host_pixel background = render_settings{}.background;
    // The model's pixels: where either picture is not the background.
    std::vector<bool> model(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const float* a = &ours.rgb[3 * i];
        const float* b = &theirs.rgb[3 * i];
        auto off = [&](const float* c) {
            return std::fabs(c[0] - background.r) + std::fabs(c[1] - background.g) + std::fabs(c[2] - background.b) > 2e-3f;
        };
        model[i] = off(a) || off(b);
    }
    // The exposure that makes Cycles' light over the model ours: the median of the pixels'
    // ratios, which a few of a path tracer's bright stray samples do not move as they move a mean.
    std::vector<float> ratios;
    for (std::size_t i = 0; i < pixels; ++i) {
        const float a = luma_of(&ours.rgb[3 * i]), b = luma_of(&theirs.rgb[3 * i]);
        if (model[i] && a > 1e-3f && b > 1e-3f) ratios.push_back(a / b);
    }
    const float gain = ratios.empty() ? 1 : percentile(ratios, 0.5f);
    std::vector<float> scaled(theirs.rgb);
    for (float& v : scaled) v *= gain;
    std::vector<std::uint8_t> a8(pixels * 3), b8(pixels * 3);
    linear_to_display8(ours.rgb.data(), a8.data(), a8.size());
    linear_to_display8(scaled.data(), b8.data(), b8.size());
    double difference = 0;
    std::size_t counted = 0;
    std::vector<float> ours_luma, theirs_luma;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (!model[i]) continue;
        const float la = 0.2126f * a8[3 * i] + 0.7152f * a8[3 * i + 1] + 0.0722f * a8[3 * i + 2];
        const float lb = 0.2126f * b8[3 * i] + 0.7152f * b8[3 * i + 1] + 0.0722f * b8[3 * i + 2];
        difference += std::fabs(la - lb), ++counted;
        ours_luma.push_back(la), theirs_luma.push_back(lb);
    }
    const double mean = counted ? difference / double(counted) : 0;
    std::vector<std::uint8_t> side(pixels * 6);
    for (int y = 0; y < ours.height; ++y) {
        std::memcpy(&side[std::size_t(y) * ours.width * 6], &a8[std::size_t(y) * ours.width * 3], std::size_t(ours.width) * 3);
        std::memcpy(&side[std::size_t(y) * ours.width * 6 + std::size_t(ours.width) * 3], &b8[std::size_t(y) * ours.width * 3],
                    std::size_t(ours.width) * 3);
    }
    if (!stbi_write_png(out.c_str(), ours.width * 2, ours.height, 3, side.data(), ours.width * 6)) throw std::runtime_error("cannot write " + out);
    std::printf("| %s | %.1f | %s | %.2f | %s | %.0f | %.0f |\n", name.c_str(), mean, mean <= 8 ? "yes" : "no", gain,
                gain >= 0.9f && gain <= 1.1f ? "yes" : "no", percentile(ours_luma, 0.1f), percentile(theirs_luma, 0.1f));
    for (std::size_t k = 0; k + 4 <= box.size(); k += 4) {
        double a = 0, b = 0;
        int n = 0;
        for (int y = std::max(0, box[k + 1]); y < std::min(ours.height, box[k + 3]); ++y)
            for (int x = std::max(0, box[k]); x < std::min(ours.width, box[k + 2]); ++x, ++n) {
                const std::size_t i = std::size_t(y) * ours.width + x;
                a += 0.2126f * a8[3 * i] + 0.7152f * a8[3 * i + 1] + 0.0722f * a8[3 * i + 2];
                b += 0.2126f * b8[3 * i] + 0.7152f * b8[3 * i + 1] + 0.0722f * b8[3 * i + 2];
            }
        std::printf("%.1f %.1f\n", n > 0 ? a / n : 0.0, n > 0 ? b / n : 0.0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "studio" && argc == 3) return studio(argv[2]);
        if (mode == "render" && argc >= 7 && (argc - 7) % 4 == 0) {
            std::vector<float> ball;
            for (int i = 7; i < argc; ++i) ball.push_back(std::stof(argv[i]));
            return render(argv[2], argv[3], argv[4], std::stof(argv[5]), std::stof(argv[6]), ball);
        }
        if (mode == "compare" && argc >= 6 && (argc - 6) % 4 == 0) {
            std::vector<int> box;
            for (int i = 6; i < argc; ++i) box.push_back(std::stoi(argv[i]));
            return compare(argv[2], argv[3], argv[4], argv[5], box);
        }
        std::fprintf(stderr, "usage: pictures studio OUT.hdr | render MODEL OUT.raw WxH PAN TILT | compare NAME OURS THEIRS OUT.png\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pictures: %s\n", error.what());
        return 1;
    }
}
