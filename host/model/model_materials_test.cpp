// Models with materials and textures, loaded and rendered: each texture source and each
// material feature on a small fixture written here, seen head-on through the renderer.
#include "host/model/model_materials.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "host/model/model_loader.h"
#include "host/movie_output/frame_encoding.h"
#include "host/render/rasterizer.h"
#include "host/render/vector_math.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

using texel = std::array<std::uint8_t, 4>;

// The test's scratch folder, with textures/ in it.
class fixture_folder {
public:
    // std::ofstream creates no folders, so textures/ has to exist before a test writes
    // "textures/quadrants.png". The refused_texture case a_folder also relies on it being there,
    // since it names the folder itself as its texture.
    fixture_folder() { std::filesystem::create_directories(scratch_.path() / "textures"); }
    // Writes the bytes unchanged, replacing a file of the same name, and returns the full path so
    // that a call can stand directly inside load_model(...). Several tests write one name again
    // for each case, so a model has to be loaded before the next one is written over it.
    std::string write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the path is handed back for reading. Binary mode keeps PNG bytes and a deliberate "\r\n"
        // as they are.
        std::ofstream(scratch_ / name, std::ios::binary) << bytes;
        return scratch_ / name;
    }

private:
    quicktime_testing::scratch_folder scratch_;
};

// Loading options that keep every warning.
model_load_options collecting(std::vector<std::string>& warnings) {
    model_load_options options;
    // The sink holds a reference, so `warnings` must outlive the options and every load made with
    // them. It appends and never clears: two loads that share one vector add up their warnings,
    // which some tests count on.
    options.warn = [&warnings](const std::string& w) { warnings.push_back(w); };
    return options;
}

// Built from the iterator range and not from a C string, because PNG data contains zero bytes that
// would end it early.
std::string as_string(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// 2 × 2 texels, rows top to bottom, as PNG.
std::string png_of(const std::array<texel, 4>& texels) {
    std::vector<std::uint8_t> rgb;
    // Takes three of each texel's four bytes, so four texels give 12 bytes and their alpha is
    // lost. A test that depends on alpha has to use tga_of instead.
    for (const texel& t : texels) rgb.insert(rgb.end(), t.begin(), t.begin() + 3);
    return as_string(encode_png(rgb.data(), 2, 2));
}

// Uncompressed 32-bit TGA, rows top to bottom: the fixture for alpha.
std::string tga_of(int width, int height, const std::vector<texel>& texels) {
    // The 18 bytes of a TGA header, zeroed first; the fields not set below (identifier length,
    // colour map, origin) stay 0, so the texels follow at once.
    std::string out(18, '\0');
    out[2] = 2;  // true colour
    // Sizes are stored low byte first: 8192 would be 0x00 then 0x20. Nothing compares width ×
    // height with the number of texels given, so the caller keeps the two in step.
    out[12] = char(width & 255), out[13] = char(width >> 8);
    out[14] = char(height & 255), out[15] = char(height >> 8);
    out[16] = 32;
    out[17] = 0x28;  // top-left origin, 8 alpha bits
    // TGA stores a texel as blue, green, red, alpha, hence the order 2, 1, 0, 3.
    for (const texel& t : texels) out += {char(t[2]), char(t[1]), char(t[0]), char(t[3])};
    return out;
}

// Standard base64 with padding, for data: URIs. Three bytes become 24 bits and then four
// characters of six bits each; the last group is filled with '=' for the bytes it lacks. The
// single byte 0xFF gives n = 0xFF0000, whose first two sextets are 63 and 48, so the result is
// "/w==".
std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte comes before the shift: where char is signed, a byte of
        // 0x80 or more would otherwise become negative and set bits outside its own place in n.
        std::uint32_t n = std::uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= std::uint8_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= std::uint8_t(bytes[i + 2]);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        // With one byte left over, both of the last characters are padding; with two left over,
        // only the final one is.
        out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// Red top left, green top right, blue bottom left, white bottom right: no turn or mirror of it
// looks the same.
const std::array<texel, 4> quadrants = {texel{255, 0, 0, 255}, texel{0, 255, 0, 255}, texel{0, 0, 255, 255},
                                        texel{255, 255, 255, 255}};

// A quad from (−1, −1) to (1, 1) facing +Z, in OBJ with its texture coordinates (v up).
std::string obj_quad(const std::string& mtl) {
    // Each corner has a position and a texture coordinate of the same number, and all four share
    // one normal. The face names the material "surface", so the MTL file has to define it. The
    // text ends in a newline, and its vertices are numbered from 1, so a caller can append further
    // faces on the same corners.
    return "mtllib " + mtl + "\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
           "usemtl surface\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";
}

// The same quad in glTF 2 (texture coordinates from the top left, v down), its geometry in a
// data: URI buffer; `material` and `extra` (images, textures, samplers) are JSON.
std::string gltf_geometry() {
    // The blocks are laid one after another in the order and sizes that gltf_json's buffer views
    // state: offsets 0, 48, 96 and 128, 140 bytes in all. Changing a block here means changing its
    // view and accessor there.
    std::string bin;
    auto floats = [&](std::initializer_list<float> values) {
        // Copies the floats as they lie in memory, four bytes each. glTF buffers are
        // little-endian, so this presumes a little-endian host, as do the indices below and the
        // u32 of glb_with_image.
        for (float v : values) bin.append(reinterpret_cast<const char*>(&v), 4);
    };
    floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});  // positions, 48 bytes
    floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});       // normals, 48
    // v runs downwards here: the first corner, bottom left at (−1, −1), gets (0, 1), and the last,
    // top left, gets (0, 0), where the image's first texel lies. With OBJ's upward v the picture
    // would stand on its head.
    floats({0, 1, 1, 1, 1, 0, 0, 0});                   // texture coordinates, 32
    // Two triangles, 0 1 2 and 0 2 3, both counter-clockwise seen from +Z, so that both face the
    // camera. The loop variable's type makes each index two bytes, matching component type 5123
    // (unsigned short).
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) bin.append(reinterpret_cast<const char*>(&i), 2);  // 12
    return bin;
}

std::string gltf_json(const std::string& buffers, const std::string& buffer_views_extra, const std::string& material,
                      const std::string& extra) {
    // Joins the fragments without checking them. `buffers` is a whole JSON array and `material`
    // one object; `buffer_views_extra` and `extra` are empty or start with a comma, since they
    // continue an array and an object already begun. An extra buffer view becomes number 4, after
    // the four for the geometry, and the mesh uses material 0.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3,"material":0}]}],)"
           R"("accessors":[)"
           R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},)"
           R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},)"
           R"({"bufferView":2,"componentType":5126,"count":4,"type":"VEC2"},)"
           R"({"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"}],)"
           R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48},)"
           R"({"buffer":0,"byteOffset":96,"byteLength":32},{"buffer":0,"byteOffset":128,"byteLength":12})" +
           buffer_views_extra + "],\"buffers\":" + buffers + ",\"materials\":[" + material + "]" + extra + "}";
}

std::string gltf_data_buffers(const std::string& bin) {
    // byteLength counts the raw bytes and not the base64 characters: the 140 bytes of geometry are
    // declared as 140 although they take up 188 characters.
    return R"([{"byteLength":)" + std::to_string(bin.size()) + R"(,"uri":"data:application/octet-stream;base64,)" +
           base64(bin) + "\"}]";
}

// metallicFactor is written out because glTF's default is 1, a full metal with no diffuse colour.
// The name "surface" is the one the OBJ fixtures use, so one expected warning text fits both
// formats.
const std::string textured_material = R"({"name":"surface","pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0}})";

std::string images_at(const std::string& uri) {
    return R"(,"images":[{"uri":")" + uri + R"("}],"textures":[{"source":0}])";
}

// A binary glTF: the JSON chunk, then the geometry and `image` in one binary chunk; the image
// named by `images` (JSON), by default the one in the binary chunk.
std::string glb_with_image(const std::string& image,
                           const std::string& images = R"(,"images":[{"bufferView":4,"mimeType":"image/png"}])") {
    std::string bin = gltf_geometry();
    // Taken before the image is appended, so it is where the image begins: 140, already a multiple
    // of 4.
    std::size_t image_offset = bin.size();
    bin += image;
    while (bin.size() % 4) bin += '\0';
    // Built only after the binary chunk has been padded, as the buffer's length includes the
    // padding while the image's view does not. An image of 75 bytes makes 215, padded to 216: the
    // buffer says 216, the view 75.
    std::string json = gltf_json(R"([{"byteLength":)" + std::to_string(bin.size()) + "}]",
                                 R"(,{"buffer":0,"byteOffset":)" + std::to_string(image_offset) + R"(,"byteLength":)" +
                                     std::to_string(image.size()) + "}",
                                 textured_material, images + R"(,"textures":[{"source":0}])");
    while (json.size() % 4) json += ' ';
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The header's length covers the whole file: 12 bytes of header, and 8 bytes (length and type)
    // before each of the two chunks. Both chunks must already be multiples of 4, JSON filled with
    // spaces and binary with zeros. "BIN\0" is given its length because a C string would end
    // before the fourth byte.
    return "glTF" + u32(2) + u32(std::uint32_t(12 + 8 + json.size() + 8 + bin.size())) + u32(std::uint32_t(json.size())) +
           "JSON" + json + u32(std::uint32_t(bin.size())) + std::string("BIN\0", 4) + bin;
}

// The model seen from `eye` (head-on from +Z unless given) with the key light from `light`,
// 64 × 48; seen head-on, the quad spans x 12..52, y 4..44.
image_buffer render_lit(const std::shared_ptr<const triangle_mesh>& mesh, vec3 light, vec3 eye = {0, 0, 10}) {
    render_settings settings;
    // One sample a pixel, so a test that reads a pixel sees one point of the surface and not an
    // average over several.
    settings.supersampling = 1;
    settings.threads = 2;
    // The image starts as background, so a pixel that no surface covers keeps exactly that value;
    // the alpha mask test compares against it.
    image_buffer image(64, 48, settings.background);
    // Looks at the origin from `eye`. Head-on the quad's two units span 40 pixels, 20 to a unit,
    // with the origin at (32, 24). A quarter of the way in from the quad's edges is therefore x 22
    // or 42 and y 14 or 34, the centres of a 2 × 2 texture's texels, where the tests look.
    camera_view camera{eye, {0, 0, 0}, {0, 1, 0}, 100, perspective_mode};
    render_meshes({{mesh, identity()}}, camera, light, settings, image, 0, 48);
    return image;
}

// Seen and lit head-on.
image_buffer render_head_on(const std::shared_ptr<const triangle_mesh>& mesh) { return render_lit(mesh, {0, 0, 1}); }

// The Rec. 709 weights, which add up to 1, so a grey pixel's luma is its own channel value. Green
// counts most: equal amounts of red and green do not give equal lumas.
float luma(const host_pixel& p) { return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b; }

// Which of the quadrants' colours a pixel shows: the strongest channels.
std::string colour_name(const host_pixel& p) {
    // A channel counts when it exceeds half of the strongest one, so the name depends on the hue
    // and not on how bright the lighting is: (0.4, 0.05, 0.05) is "red", and an even grey of any
    // brightness is "white". Black is "mixed", because no channel is greater than half of zero,
    // and so is a pair such as red with green.
    bool r = p.r > 0.5f * std::max({p.r, p.g, p.b}), g = p.g > 0.5f * std::max({p.r, p.g, p.b}),
         b = p.b > 0.5f * std::max({p.r, p.g, p.b});
    if (r && g && b) return "white";
    if (r && !g && !b) return "red";
    if (g && !r && !b) return "green";
    if (b && !r && !g) return "blue";
    return "mixed";
}

// One way of supplying the quadrants texture. The writer puts whatever files it needs into the
// test's own folder and returns the model to load; the same four pixels are then expected of each
// case.
struct texture_case {
    std::string name;
    std::function<std::string(const fixture_folder&)> write_model;  // returns the model's path
};
// googletest finds this overload through the argument's namespace and prints the case's name in
// its messages, where it would otherwise dump the struct's bytes.
void PrintTo(const texture_case& c, std::ostream* out) { *out << c.name; }

class textured_quad : public ::testing::TestWithParam<texture_case> {};

TEST_P(textured_quad, lands_the_right_way_round) {
    fixture_folder folder;
    std::vector<std::string> warnings;
    auto mesh = load_model(GetParam().write_model(folder), collecting(warnings));
    // The text after << is evaluated only when the expectation fails, that is, when there is a
    // warning to read, so warnings[0] is not touched while the vector is empty.
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    image_buffer image = render_head_on(mesh);
    // The four pixels together fix the orientation. An upside-down texture would show blue here
    // and red at (22, 34); a mirrored one would show green here.
    EXPECT_EQ(colour_name(image.at(22, 14)), "red");
    EXPECT_EQ(colour_name(image.at(42, 14)), "green");
    EXPECT_EQ(colour_name(image.at(22, 34)), "blue");
    EXPECT_EQ(colour_name(image.at(42, 34)), "white");
}

INSTANTIATE_TEST_SUITE_P(
    sources, textured_quad,
    ::testing::Values(
        texture_case{"obj_with_a_file_beside_it",
                     [](const fixture_folder& f) {
                         f.write("textures/quadrants.png", png_of(quadrants));
                         // The path is written with a single backslash, as MTL files from Windows
                         // have it, so this case also checks that it is taken for a folder
                         // separator. Kd is white so that it leaves the texture's colours alone.
                         f.write("quad.mtl", "newmtl surface\nKd 1 1 1\nmap_Kd textures\\quadrants.png\n");
                         return f.write("quad.obj", obj_quad("quad.mtl"));
                     }},
        texture_case{"gltf_with_a_file_beside_it",
                     [](const fixture_folder& f) {
                         // The URI is relative, so the file is found only if it is looked up from
                         // the model's folder and not from the directory the test runs in.
                         f.write("textures/quadrants.png", png_of(quadrants));
                         return f.write("quad.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", textured_material,
                                                               images_at("textures/quadrants.png")));
                     }},
        texture_case{"gltf_with_a_data_uri",
                     [](const fixture_folder& f) {
                         // No image is written to disk: base64 text in the JSON is the texture's
                         // only source, just as the geometry has its buffer in the file.
                         return f.write("quad.gltf",
                                        gltf_json(gltf_data_buffers(gltf_geometry()), "", textured_material,
                                                  images_at("data:image/png;base64," + base64(png_of(quadrants)))));
                     }},
        texture_case{"glb_with_the_texture_inside",
                     [](const fixture_folder& f) { return f.write("quad.glb", glb_with_image(png_of(quadrants))); }}),
    [](const auto& info) { return info.param.name; });

// Loads the quad once untinted and once tinted, then predicts the tint's green and blue from the
// red channel alone. That way the test holds whatever the brightness of the lights, as long as
// they are white and the channels do not influence one another.
TEST(model_materials, the_base_colour_factor_tints_the_texture) {
    fixture_folder folder;
    const std::string white = png_of({texel{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}});
    // Writes, loads and renders the quad with the given factor and returns its centre pixel. The
    // texture is white throughout, so a texel multiplies by 1 and only the factor differs between
    // the calls.
    auto centre_with = [&](const std::string& factor) {
        const std::string material = R"({"name":"tinted","pbrMetallicRoughness":{"baseColorFactor":)" + factor +
                                     R"(,"baseColorTexture":{"index":0},"metallicFactor":0,"roughnessFactor":1}})";
        return render_head_on(load_model(folder.write(
            "tinted.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material,
                                     images_at("data:image/png;base64," + base64(white)))))).at(32, 24);
    };
    // Each channel is factor · k + d: the light scattered (k) plus the 4 % reflected (d) of a
    // dielectric; the untinted quad and the tint's red channel give k and d.
    host_pixel plain = centre_with("[1,1,1,1]"), tinted = centre_with("[0.1,0.8,0.2,1]");
    // Untinted, red is k + d; tinted by 0.1 it is 0.1k + d, so their difference is 0.9k. With 0.95
    // and 0.14 that gives k = 0.9 and d = 0.05, and a green factor of 0.8 should then show 0.77.
    float k = (plain.r - tinted.r) / 0.9f, d = plain.r - k;
    // Without this, a black render would pass: k and d would both be 0, and so would the values
    // predicted for green and blue.
    EXPECT_GT(k, 0.5f);
    EXPECT_NEAR(tinted.g, 0.8f * k + d, 0.01f);
    EXPECT_NEAR(tinted.b, 0.2f * k + d, 0.01f);
}

// The halves differ in alpha alone, their colour being the same 200 grey, so any difference
// between them comes from the mask.
TEST(model_materials, an_alpha_mask_cuts_the_surface_out) {
    fixture_folder folder;
    // Left half transparent, right half opaque: the left shows the background.
    std::vector<texel> texels;
    // Four texels across, ten pixels each on screen: the pixels looked at, 20 and 44, lie far
    // enough from the boundary at 32 that filtering between neighbouring texels does not mix the
    // two halves.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texels.push_back(x < 2 ? texel{200, 200, 200, 0} : texel{200, 200, 200, 255});
    folder.write("cut.tga", tga_of(4, 4, texels));
    // OPAQUE is the counter-check: the same texture and the same cutoff, but its alpha must be
    // ignored and the left half must show.
    for (std::string mode : {"MASK", "OPAQUE"}) {
        const std::string material = R"({"name":"leaf","alphaMode":")" + mode +
                                     R"(","alphaCutoff":0.5,"pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0}})";
        auto mesh = load_model(
            folder.write("leaf.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material, images_at("cut.tga"))));
        image_buffer image = render_head_on(mesh);
        render_settings defaults;
        // Both sides are booleans. Under MASK the pixel has to equal the background, which is
        // exact because nothing was drawn there; under OPAQUE it has to differ from it.
        EXPECT_EQ(image.at(20, 24).r == defaults.background.r, mode == "MASK") << mode;
        EXPECT_GT(image.at(44, 24).r, 0.3f) << mode;
    }
}

// glTF describes a highlight by metalness and roughness, MTL by a specular colour and an exponent.
// Each has to arrive in its own fields, and metallic_roughness says which set applies.
TEST(model_materials, reads_the_highlight_of_either_kind_of_material) {
    fixture_folder folder;
    const std::string material =
        R"({"name":"metal","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1],"metallicFactor":0.75,"roughnessFactor":0.25}})";
    auto gltf = load_model(folder.write("metal.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material, "")));
    // ASSERT and not EXPECT: the lines below index the vector, which would be undefined if it were
    // empty.
    ASSERT_FALSE(gltf->materials.empty());
    EXPECT_TRUE(gltf->materials[0].metallic_roughness);
    EXPECT_FLOAT_EQ(gltf->materials[0].metallic, 0.75f);
    EXPECT_FLOAT_EQ(gltf->materials[0].roughness, 0.25f);

    folder.write("shiny.mtl", "newmtl surface\nKd 1 1 1\nKs 0.5 0.25 0.125\nNs 80\n");
    auto obj = load_model(folder.write("shiny.obj", obj_quad("shiny.mtl")));
    ASSERT_FALSE(obj->triangle_materials.empty());
    // Goes through the triangle's material index, so the test does not depend on where the library
    // places "surface" in the list. The type is written host::material because the local string
    // `material` hides the plain name.
    const host::material& shiny = obj->materials[obj->triangle_materials[0]];
    EXPECT_EQ(shiny.name, "surface");
    EXPECT_FALSE(shiny.metallic_roughness);
    // The three Ks values differ, so reading the middle one also shows that the channels keep
    // their order.
    EXPECT_FLOAT_EQ(shiny.specular.y, 0.25f);
    EXPECT_FLOAT_EQ(shiny.shininess, 80);
}

// `map` is written into the MTL file and expected word for word in the warning; `reason` need only
// occur somewhere after it.
struct refused_case {
    std::string name, map, reason;
};
void PrintTo(const refused_case& c, std::ostream* out) { *out << c.name; }
class refused_texture : public ::testing::TestWithParam<refused_case> {};

// A texture that cannot be had costs one warning and nothing else: the model still loads and is
// drawn in its Kd. Both materials are green, so the centre pixel has one right answer whichever of
// the two coinciding faces is drawn there.
TEST_P(refused_texture, warns_once_naming_texture_and_material_and_keeps_the_colour) {
    fixture_folder folder;
    folder.write("not-an-image.png", "this is text");
    // Two materials with the same texture: one warning.
    folder.write("quad.mtl", "newmtl surface\nKd 0 1 0\nmap_Kd " + GetParam().map + "\nnewmtl other\nKd 0 1 0\nmap_Kd " +
                                 GetParam().map + "\n");
    std::vector<std::string> warnings;
    // The appended triangle puts the second material to use on the quad's own corners. The failure
    // is expected to be remembered for the texture, so the second material adds no warning.
    auto mesh = load_model(folder.write("quad.obj", obj_quad("quad.mtl") + "usemtl other\nf 1/1/1 2/2/1 3/3/1\n"),
                           collecting(warnings));
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 can match only at the start, so this asks whether the warning begins
    // with the text. The material named is the first that refers to the texture.
    EXPECT_EQ(warnings[0].rfind("texture \"" + GetParam().map + "\" of material \"surface\": ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(GetParam().reason), std::string::npos) << warnings[0];
    image_buffer image = render_head_on(mesh);
    EXPECT_EQ(colour_name(image.at(32, 24)), "green");
}

// Each case fails at a different stage: the URI's scheme, finding the file, the kind of file it
// is, and decoding its contents. "textures" exists because fixture_folder makes it, so that case
// cannot pass as a missing file.
INSTANTIATE_TEST_SUITE_P(
    textures, refused_texture,
    ::testing::Values(refused_case{"missing", "nowhere.png", "No such file or directory"},
                      refused_case{"undecodable", "not-an-image.png", "cannot decode the image"},
                      refused_case{"remote", "https://example.com/t.png", "only local files and data: URIs are followed"},
                      refused_case{"a_folder", "textures", "not a regular file"}),
    [](const auto& info) { return info.param.name; });

// What counts is where a reference ends up and not whether it contains "..". The first model
// leaves its folder and comes back into it, which is allowed; the second one's texture really lies
// in the folder above.
TEST(model_materials, a_texture_outside_the_models_folder_is_read_only_when_allowed) {
    fixture_folder folder;
    folder.write("textures/quadrants.png", png_of(quadrants));
    // The model sits in textures/ and names its texture through the folder above.
    folder.write("textures/quad.mtl", "newmtl surface\nKd 1 1 1\nmap_Kd ../textures/../textures/quadrants.png\n");
    folder.write("elsewhere.png", png_of(quadrants));
    folder.write("textures/out.mtl", "newmtl surface\nKd 1 1 1\nmap_Kd ../elsewhere.png\n");
    std::vector<std::string> warnings;
    load_model(folder.write("textures/quad.obj", obj_quad("quad.mtl")), collecting(warnings));
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    const std::string outside = folder.write("textures/out.obj", obj_quad("out.mtl"));
    auto refused = load_model(outside, collecting(warnings));
    // The vector is shared with the first load, which left it empty, so this one warning belongs
    // to the second.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("of material \"surface\": not read: "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("outside the model's folder"), std::string::npos) << warnings[0];
    // White is the material's own Kd. Had the texture been read, this pixel would be red, as it is
    // below once outside references are allowed.
    EXPECT_EQ(colour_name(render_head_on(refused).at(22, 14)), "white");
    model_load_options allowed = collecting(warnings);
    allowed.allow_outside_references = true;
    EXPECT_EQ(colour_name(render_head_on(load_model(outside, allowed)).at(22, 14)), "red");
    // The permitted load reported to the same vector, so a count still at one means that it added
    // nothing.
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(model_materials, refuses_a_texture_larger_than_the_host_accepts) {
    fixture_folder folder;
    // A header that claims 8192 × 8192 texels; the texels themselves are never read.
    std::string huge = tga_of(1, 1, {texel{0, 0, 0, 255}});
    // 0x20 in the high byte is 32 × 256 = 8192 for both sides, hence 67,108,864 texels against a
    // limit of 16,777,216, which is 4096 × 4096. The file holds a single texel, so the refusal has
    // to come from the header, before any decoding.
    huge[12] = 0, huge[13] = 0x20, huge[14] = 0, huge[15] = 0x20;
    folder.write("huge.tga", huge);
    folder.write("quad.mtl", "newmtl surface\nKd 0 1 0\nmap_Kd huge.tga\n");
    std::vector<std::string> warnings;
    load_model(folder.write("quad.obj", obj_quad("quad.mtl")), collecting(warnings));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("8192 x 8192 texels, more than the limit of 16777216 texels for one texture "
                           "(GYROLUME_TEXTURE_TEXELS raises it)"), std::string::npos)
        << warnings[0];
}

// A material's JSON with `extra` members beside its name and a white base colour factor.
std::string gltf_material(const std::string& extra) {
    // The raw string already closes pbrMetallicRoughness, so `extra` adds members to the material
    // itself and must start with a comma when it is not empty. Members meant for the inner object
    // cannot be passed this way.
    return R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1],"metallicFactor":0,"roughnessFactor":0.5})" +
           extra + "}";
}

// Renders the same two surfaces with a nearly clear pane and with an opaque one. The opaque round
// shows that the pane does lie in front, so the board's colours in the clear round must have come
// through it.
TEST(model_materials, a_pane_that_blends_shows_the_textured_board_behind_it) {
    fixture_folder folder;
    folder.write("textures/quadrants.png", png_of(quadrants));
    // The board at z 0, a white pane in front of it at z 0.5, nearly clear, or opaque.
    for (const char* dissolve : {"0.3", "1"}) {
        folder.write("pane.mtl", std::string("newmtl board\nKd 1 1 1\nmap_Kd textures/quadrants.png\n") +
                                     "newmtl pane\nKd 1 1 1\nd " + dissolve + "\n");
        // Corners 5 to 8 are the pane's; "5//1" gives a normal but no texture coordinate. The pane
        // reaches 1.5 units out where the board ends at 1, so a strip of it has only the
        // background behind.
        auto mesh = load_model(folder.write(
            "pane.obj", "mtllib pane.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                        "v -1.5 -1.5 0.5\nv 1.5 -1.5 0.5\nv 1.5 1.5 0.5\nv -1.5 1.5 0.5\n"
                        "usemtl board\nf 1/1/1 2/2/1 3/3/1 4/4/1\nusemtl pane\nf 5//1 6//1 7//1 8//1\n"));
        image_buffer image = render_head_on(mesh);
        const bool clear = std::string(dissolve) != "1";
        EXPECT_EQ(colour_name(image.at(22, 14)), clear ? "red" : "white") << dissolve;
        EXPECT_EQ(colour_name(image.at(22, 34)), clear ? "blue" : "white") << dissolve;
        // Beside the board, the pane over the background is between the two.
        if (clear) {
            // Pixel x 8 is 24 pixels left of the centre: beyond the board, which begins at 12, but
            // still on the pane. More than twice the background there shows that the pane adds
            // light of its own.
            EXPECT_GT(image.at(8, 24).r, render_settings{}.background.r * 2);
            EXPECT_LT(image.at(8, 24).r, image.at(42, 34).r);  // and darker than over the white quadrant
        }
    }
}

TEST(model_materials, an_emissive_square_is_bright_on_its_unlit_side) {
    fixture_folder folder;
    const std::string quadrant_image = images_at("data:image/png;base64," + base64(png_of(quadrants)));
    // `images` is empty for a material without a texture, and the loop uses that to skip the
    // checks on the other quadrants. `what` serves only the failure messages.
    struct emission_case {
        const char* what;
        std::string material, images;
        const char* top_left;  // its colour at the top left quadrant, lit from behind
    };
    const std::vector<emission_case> cases = {
        {"none", gltf_material(""), "", "dark"},
        {"a colour", gltf_material(R"(,"emissiveFactor":[1,0.1,0])"), "", "red"},
        {"a texture", gltf_material(R"(,"emissiveFactor":[1,1,1],"emissiveTexture":{"index":0})"), quadrant_image, "red"},
    };
    for (const emission_case& c : cases) {
        auto mesh = load_model(folder.write("glow.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", c.material, c.images)));
        // The light's z is negative, so the key light shines on the back of the square, and the
        // side in view has only the studio and its own emission.
        image_buffer image = render_lit(mesh, {0, 0.2f, -1});  // the key light behind the square
        const host_pixel p = image.at(22, 14);
        // Turned into a std::string because == on two const char* would compare addresses and not
        // the text.
        if (std::string(c.top_left) == "dark") {
            // A limit and not zero: the white square still receives light from the studio.
            EXPECT_LT(luma(p), 0.4f) << c.what;
        } else {
            EXPECT_GT(p.r, 0.9f) << c.what;
            EXPECT_EQ(colour_name(p), c.top_left) << c.what;
        }
        if (c.images.empty()) continue;
        EXPECT_EQ(colour_name(image.at(42, 14)), "green") << c.what;  // the texture's own colours
        EXPECT_EQ(colour_name(image.at(22, 34)), "blue") << c.what;
    }
}

TEST(model_materials, a_normal_mapped_quad_shows_its_bumps_under_a_grazing_light) {
    fixture_folder folder;
    // Its left half's normals lean to +X, its right half's to −X (tangent space, as glTF's).
    const texel left{217, 128, 217, 255}, right{38, 128, 217, 255};
    const std::string bumps = images_at("data:image/png;base64," + base64(png_of({left, right, left, right})));
    auto sides = [&](const std::string& material, const std::string& images) {
        auto mesh = load_model(folder.write("bumps.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material, images)));
        // Against this light the cosine is about 0.24 for the flat quad, 0.86 for the left half's
        // normals and below zero for the right half's, which the key light therefore does not
        // reach.
        image_buffer image = render_lit(mesh, {1, 0, 0.25f});  // low from +X
        return std::make_pair(luma(image.at(22, 24)), luma(image.at(42, 24)));
    };
    // The flat quad sets the standard: both sides must be equal without the map, or a difference
    // with it would prove nothing.
    const auto flat = sides(gltf_material(""), "");
    const auto mapped = sides(gltf_material(R"(,"normalTexture":{"index":0})"), bumps);
    EXPECT_NEAR(flat.first, flat.second, 0.02f);
    EXPECT_GT(mapped.first, 1.5f * mapped.second) << mapped.first << " " << mapped.second;
    // The left half must be brighter than without a map, so a map that merely darkened the right
    // half would not pass.
    EXPECT_GT(mapped.first, flat.first);
}

TEST(model_materials, an_occlusion_map_darkens_what_the_studio_lights) {
    fixture_folder folder;
    // Black (closed) on the left, white (open) on the right.
    const texel closed{0, 0, 0, 255}, open{255, 255, 255, 255};
    const std::string map = images_at("data:image/png;base64," + base64(png_of({closed, open, closed, open})));
    // Strength 0 is the counter-check: the same map is loaded but must have no effect, so the
    // halves come out equal.
    for (const char* strength : {"1", "0"}) {
        auto mesh = load_model(folder.write(
            "shade.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "",
                                    gltf_material(std::string(R"(,"occlusionTexture":{"index":0,"strength":)") + strength + "}"),
                                    map)));
        // The key light is put behind because occlusion is tested on the studio's light; direct
        // light on the front would make the closed half brighter and hide the contrast.
        image_buffer image = render_lit(mesh, {0, 0.2f, -1});  // the studio alone lights the front
        const float left = luma(image.at(22, 24)), right = luma(image.at(42, 24));
        if (std::string(strength) == "1") {
            EXPECT_LT(left, 0.2f * right) << left << " " << right;
        } else {
            EXPECT_NEAR(left, right, 0.01f);
        }
    }
}

TEST(model_materials, glass_mirrors_a_little_head_on_and_more_at_a_grazing_angle) {
    fixture_folder folder;
    // The milk truck's windows: dark green, a strong sharp highlight.
    folder.write("glass.mtl", "newmtl surface\nKd 0 0.04 0.02\nKs 0.65 0.65 0.65\nNs 256\n");
    // Loaded once and rendered twice with the same light: only the eye moves between the renders,
    // so the difference between them comes from the viewing angle.
    auto mesh = load_model(folder.write("glass.obj", obj_quad("glass.mtl")));
    const host::material& glass = mesh->materials[mesh->triangle_materials[0]];
    EXPECT_FLOAT_EQ(glass.shininess, 256);
    // Head-on (the key light behind, no highlight): dark, and greener than red.
    const host_pixel head_on = render_lit(mesh, {0, 0.2f, -1}).at(32, 24);
    EXPECT_LT(luma(head_on), 0.08f);
    EXPECT_GT(head_on.g, head_on.r);
    // Seen from low down, the pane mirrors the studio above more (Fresnel).
    const host_pixel grazing = render_lit(mesh, {0, 0.2f, -1}, {0, -9.5f, 3}).at(32, 24);
    EXPECT_GT(luma(grazing), 2 * luma(head_on));
}

// The base is black and fully rough and so sends back little of its own. What the coated quad
// shows beyond the plain one is the coat's reflection.
TEST(model_materials, reads_the_clear_coat_and_it_mirrors_the_studio_over_a_dark_base) {
    fixture_folder folder;
    const std::string black = R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0,0,0,1],"metallicFactor":0,"roughnessFactor":1}})";
    const std::string coated = R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0,0,0,1],"metallicFactor":0,"roughnessFactor":1},)"
                               R"("extensions":{"KHR_materials_clearcoat":{"clearcoatFactor":1,"clearcoatRoughnessFactor":0.03}}})";
    auto plain = load_model(folder.write("plain.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", black, "")));
    auto coat = load_model(folder.write("coat.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", coated,
                                                               R"(,"extensionsUsed":["KHR_materials_clearcoat"])")));
    ASSERT_FALSE(coat->materials.empty());
    EXPECT_FLOAT_EQ(coat->materials[0].clearcoat, 1);
    EXPECT_FLOAT_EQ(coat->materials[0].clearcoat_roughness, 0.03f);
    // A material without the extension must come out with no coat at all, which also makes `plain`
    // a valid standard for the comparison below.
    EXPECT_EQ(plain->materials[0].clearcoat, 0);
    // From low down the coat mirrors the bright studio above.
    const vec3 low{0, -9.5f, 3};
    // The same eye and light for both, the key light behind the quad, so only the studio is there
    // to be mirrored.
    EXPECT_GT(luma(render_lit(coat, {0, 0.2f, -1}, low).at(32, 24)), 2 * luma(render_lit(plain, {0, 0.2f, -1}, low).at(32, 24)));
}

// One quad a material, the materials textured by the references given.
std::string quads_with_textures(const fixture_folder& folder, const std::vector<std::string>& references) {
    std::string mtl, obj = "mtllib many.mtl\nvt 0 0\nvt 1 0\nvt 1 1\n";
    for (std::size_t i = 0; i < references.size(); ++i) {
        const std::string name = "m" + std::to_string(i), x = std::to_string(i), x1 = std::to_string(i + 1);
        mtl += "newmtl " + name + "\nKd 1 1 1\nmap_Kd " + references[i] + "\n";
        obj += "v " + x + " 0 0\nv " + x1 + " 0 0\nv " + x1 + " 1 0\nusemtl " + name + "\n";
        // OBJ numbers vertices from 1 across the whole file, and each material brings three: for i
        // = 2 they are 7, 8 and 9. The three texture coordinates at the top are shared by all.
        const std::string first = std::to_string(3 * i + 1);
        obj += "f " + first + "/1 " + std::to_string(3 * i + 2) + "/2 " + std::to_string(3 * i + 3) + "/3\n";
    }
    folder.write("many.mtl", mtl);
    return folder.write("many.obj", obj);
}

// A 2048 x 2048 PNG: 45 MB once decoded with its mipmaps.
std::string large_png() {
    // The first factor is a size_t so that the product is formed in that type; it comes to
    // 12,582,912 bytes.
    std::vector<std::uint8_t> rgb(std::size_t(2048) * 2048 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t(i * 7 / 3);
    return as_string(encode_png(rgb.data(), 2048, 2048));
}

// Sixteen spellings of one file: decoded once, as the peak memory of the load shows.
TEST(model_materials, decodes_a_texture_once_however_its_references_spell_it) {
    fixture_folder folder;
    folder.write("t.png", large_png());
    std::vector<std::string> references;
    // Four spellings times four beginnings make the sixteen. Some go through textures/, so that
    // folder has to exist for them to lead to t.png.
    for (const char* spelling : {"t.png", "textures/../t.png", "textures/./../t.png", "textures//../t.png"})
        for (const char* lead : {"", "./", "././", ".//"}) references.push_back(std::string(lead) + spelling);
    const std::string model = quads_with_textures(folder, references);
    ASSERT_EQ(references.size(), 16u);
    auto load = [&](const std::string& path, int textures) {
        // Peak memory is a figure for a whole process, so the load runs in a child, where earlier
        // tests have not raised it already. The child's verdict comes back as its exit code: 0
        // when all is well, 1 otherwise.
        return quicktime_testing::run_in_child([&] {
            std::vector<std::string> warnings;
            auto mesh = load_model(path, collecting(warnings));
            int textured = 0;
            // A set of pointers counts the distinct decoded images: every material must have a
            // texture, and all of them the same one. Equal pixels in separate copies would give
            // more than one pointer.
            std::set<const texture*> decoded;
            for (const material& m : mesh->materials)
                if (m.base_texture) ++textured, decoded.insert(m.base_texture.get());
            return warnings.empty() && textured == textures && decoded.size() == 1 ? 0 : 1;
        });
    };
    // This run must finish before the model with one reference is written below, since that
    // replaces the files this path leads to.
    const quicktime_testing::child_outcome run = load(model, 16);
    EXPECT_EQ(run.exit_code, 0);
#if !defined(__SANITIZE_ADDRESS__)  // whose shadow memory and quarantine come on top
    // 160 MiB leaves room for the process and one decoding; sixteen separate ones would take some
    // 716 MB.
    EXPECT_LT(run.peak_bytes, std::uint64_t(160) << 20);
#endif
    // Beside a model of one reference (what the process needs besides), less than a second
    // decoding of the 2048 × 2048 texture (45 MB with its mipmaps).
    const quicktime_testing::child_outcome one = load(quads_with_textures(folder, {"t.png"}), 1);
    EXPECT_EQ(one.exit_code, 0);
    // The margin of 24 MiB lies below the 44.7 million bytes of one decoded texture, so even a
    // single needless second copy held at the same time would show.
    EXPECT_LT(run.peak_bytes, one.peak_bytes + (std::uint64_t(24) << 20));
}

// Eight files with the same bytes but different names, so they are eight textures to the loader
// and each counts towards the budget. A decoded one takes 44,739,240 bytes: two make 89,478,480
// and fit within 104,857,600, and a third would make 134,217,720.
TEST(model_materials, keeps_the_decoded_textures_within_their_budget) {
    fixture_folder folder;
    const std::string png = large_png();
    std::vector<std::string> references;
    for (int i = 0; i < 8; ++i) {
        references.push_back("t" + std::to_string(i) + ".png");
        folder.write(references.back(), png);
    }
    const std::string model = quads_with_textures(folder, references);
    // Set before the child starts so that the child inherits it.
    setenv("GYROLUME_TEXTURE_MEMORY", "100M", 1);
    const quicktime_testing::child_outcome run = quicktime_testing::run_in_child([&] {
        std::vector<std::string> said;
        load_model(model, collecting(said));
        // Two fit in 100 MiB; each of the six after them is refused, naming the budget.
        if (said.size() != 6) return 1;
        // A refused texture is not added to the total, so t2 to t7 all quote the same sum of
        // three. The offset of 2 skips the two that fit. Code 2 tells a wrong text from code 1, a
        // wrong number of warnings.
        for (std::size_t i = 0; i < said.size(); ++i)
            if (said[i] != "texture \"t" + std::to_string(i + 2) + ".png\" of material \"m" + std::to_string(i + 2) +
                               "\": decoded, it would bring the model's textures to 134217720 bytes, more than the limit "
                               "of 104857600 bytes for decoded textures in all (GYROLUME_TEXTURE_MEMORY raises it); "
                               "the material's colour is used instead")
                return 2;
        return 0;
    });
    // Removed before the checks, so that later tests in this process load with the default budget
    // whatever the outcome here.
    unsetenv("GYROLUME_TEXTURE_MEMORY");
    EXPECT_EQ(run.exit_code, 0);
    // All eight decoded would take about 341 MiB, so staying below 256 shows that the refused ones
    // were not all held in memory.
    EXPECT_LT(run.peak_bytes, std::uint64_t(256) << 20);
}

// The model library drops a reference this long without a word; the loader says so instead.
TEST(model_materials, warns_of_a_texture_reference_too_long_for_the_model_library) {
    fixture_folder folder;
    // 1496 + 4 = 1500 bytes, the length the warning has to state. The line below ends in "\r\n",
    // so a count that took in the carriage return would come to 1501.
    const std::string reference = std::string(1496, 'x') + ".png";
    folder.write("quad.mtl", "newmtl surface\nKd 0 1 0\nmap_Kd " + reference + "\r\n");
    std::vector<std::string> warnings;
    load_model(folder.write("quad.obj", obj_quad("quad.mtl")), collecting(warnings));
    // One warning and no more: the reference must not also be looked for and reported as a missing
    // file.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "texture \"" + std::string(40, 'x') + "...\" of material \"surface\": its reference of 1500 "
                           "bytes is longer than the 1023 the model library keeps; the material's colour is used instead");
}

// A triangle in COLLADA whose material's diffuse texture is the image at `path`.
std::string collada_triangle(const std::string& path) {
    // `path` is put into the XML as it stands, so it may not contain & or <. The material finds
    // its image through a chain of names, sampler to surface to image, and its "UV" is bound to
    // coordinate set 0; break a link and the material has no texture to warn about.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1"><asset><up_axis>Y_UP</up_axis></asset>
<library_images><image id="image"><init_from>)" + path + R"(</init_from></image></library_images>
<library_effects><effect id="effect"><profile_COMMON>
<newparam sid="surface"><surface type="2D"><init_from>image</init_from></surface></newparam>
<newparam sid="sampler"><sampler2D><source>surface</source></sampler2D></newparam>
<technique sid="common"><lambert><diffuse><texture texture="sampler" texcoord="UV"/></diffuse></lambert></technique>
</profile_COMMON></effect></library_effects>
<library_materials><material id="surface" name="surface"><instance_effect url="#effect"/></material></library_materials>
<library_geometries><geometry id="triangle"><mesh>
<source id="positions"><float_array id="xyz" count="9">-1 -1 0 1 -1 0 0 1 0</float_array><technique_common>
<accessor source="#xyz" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor>
</technique_common></source>
<source id="coordinates"><float_array id="st" count="6">0 0 1 0 0.5 1</float_array><technique_common>
<accessor source="#st" count="3" stride="2"><param name="S" type="float"/><param name="T" type="float"/></accessor>
</technique_common></source>
<vertices id="vertices"><input semantic="POSITION" source="#positions"/></vertices>
<triangles material="m" count="1"><input semantic="VERTEX" source="#vertices" offset="0"/>
<input semantic="TEXCOORD" source="#coordinates" offset="0" set="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="scene"><node id="node"><instance_geometry url="#triangle"><bind_material>
<technique_common><instance_material symbol="m" target="#surface"><bind_vertex_input semantic="UV" input_semantic="TEXCOORD" input_set="0"/>
</instance_material></technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#scene"/></scene></COLLADA>)";
}

// The model library cuts a glTF image's uri or a COLLADA image's path short at 1,023 bytes, and
// what is left may name the model's folder, another file or none: the loader warns of the
// reference, as for OBJ, and looks for no file by what is left. A glTF file's JSON tells the
// whole length; a file not read for it, one of 1,023 bytes may be what is left. A data: URI the
// library decodes itself.
TEST(model_materials, warns_of_an_image_reference_too_long_for_the_model_library) {
    fixture_folder folder;
    folder.write("textures/quadrants.png", png_of(quadrants));
    // A valid image, so that following the shortened path would succeed without a warning. The
    // test would then see a base texture where it expects none.
    folder.write("wrong.png", png_of({texel{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}));
    std::string dots;  // "./" over and over names the model's folder
    while (dots.size() < 1100) dots += "./";
    // Cut short at 1,023 bytes, this names wrong.png: "wrong.png/.." is no path on its own.
    const std::string to_another_file = dots.substr(0, 1014) + "wrong.png/../textures/quadrants.png";
    // Escapes the library undoes before it cuts: \u002e and \/ are one byte each.
    std::string escaped;
    // Each round is 8 characters in the file but 2 bytes once unescaped. The 600 rounds are 1200
    // bytes and the name 22, so the warning must say 1222 and not the 4822 written.
    for (int i = 0; i < 600; ++i) escaped += "\\u002e\\/";
    escaped += "textures/quadrants.png";
    std::string noise(64 * 64 * 3, '\0');
    std::uint32_t state = 1;  // noise, which PNG cannot squeeze below a kilobyte
    // A linear congruential generator; the unsigned arithmetic wraps by definition. The top byte
    // is used because the low bits of such a generator repeat after a few steps. The fixed start
    // makes the same image on every run.
    for (char& byte : noise) state = state * 1103515245 + 12345, byte = char(state >> 24);
    const std::string large_png = as_string(encode_png(reinterpret_cast<const std::uint8_t*>(noise.data()), 64, 64));
    // Checks the fixture itself: were the PNG to shrink below the limit, the data: URI case would
    // no longer test a long reference.
    ASSERT_GT(large_png.size(), 1024u);
    auto gltf = [](const std::string& uri) {
        return gltf_json(gltf_data_buffers(gltf_geometry()), "", textured_material, images_at(uri));
    };
    const std::string too_long = "longer than the 1023 the model library keeps",
                      maybe_cut = "as long as the model library keeps, and may be what is left of a longer one";
    // The lengths are exact: `dots` is 1100 bytes and the name 22, so 1122; the accepted glTF path
    // is 1000 + 1 + 22 = 1023, and the accepted COLLADA one 999 + 1 + 22 = 1022. The same 1023
    // that passes in glTF is doubted in COLLADA, where the loader has only the shortened text to
    // go by.
    const struct {
        const char* name;
        std::string file, model;
        std::size_t reference_bytes;  // 0: no warning, the texture used
        std::string why;
    } cases[] = {
        {"a glTF path", "quad.gltf", gltf(dots + "textures/quadrants.png"), dots.size() + 22, too_long},
        {"a glTF path whose first 1,023 bytes name another file", "quad.gltf", gltf(to_another_file),
         to_another_file.size(), too_long},
        {"a glTF path written with escapes", "quad.gltf", gltf(escaped), 1200 + 22, too_long},
        {"a path in a binary glTF", "quad.glb",
         glb_with_image("", R"(,"images":[{"uri":")" + dots + R"(textures/quadrants.png"}])"), dots.size() + 22,
         too_long},
        {"a glTF data: URI", "quad.gltf", gltf("data:image/png;base64," + base64(large_png)), 0, ""},
        {"a glTF path of 1,023 bytes", "quad.gltf", gltf(dots.substr(0, 1000) + "/textures/quadrants.png"), 0, ""},
        {"a COLLADA path", "triangle.dae", collada_triangle(dots + "textures/quadrants.png"), 1023, maybe_cut},
        {"a COLLADA path whose first 1,023 bytes name another file", "triangle.dae",
         collada_triangle(to_another_file), 1023, maybe_cut},
        {"a COLLADA path of 1,022 bytes", "triangle.dae",
         collada_triangle(dots.substr(0, 999) + "/textures/quadrants.png"), 0, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        auto mesh = load_model(folder.write(c.file, c.model), collecting(warnings));
        ASSERT_FALSE(mesh->materials.empty()) << c.name;
        if (c.reference_bytes == 0) {
            EXPECT_TRUE(warnings.empty()) << c.name << ": " << warnings[0];
            // Silence is not enough: the texture must really have been loaded, or a reference
            // dropped without a word would pass.
            EXPECT_TRUE(mesh->materials[0].base_texture) << c.name;
            continue;
        }
        EXPECT_FALSE(mesh->materials[0].base_texture) << c.name;
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        // The warning quotes the first 40 bytes, which are "./" twenty times in each of these
        // cases, the escaped one included, since it is quoted as unescaped.
        EXPECT_EQ(warnings[0], "texture \"" + dots.substr(0, 40) + "...\" of material \"surface\": its reference of " +
                               std::to_string(c.reference_bytes) + " bytes is " + c.why +
                               "; the material's colour is used instead")
                << c.name;
    }
}

TEST(model_materials, a_metal_rough_texture_makes_one_half_a_mirror_and_the_other_a_rough_dielectric) {
    fixture_folder folder;
    // Left: metal 1 (blue), roughness 0 (green); right: metal 0, roughness 1.
    const texel mirror{0, 0, 255, 255}, rough{0, 255, 0, 255};
    const std::string map = images_at("data:image/png;base64," + base64(png_of({mirror, rough, mirror, rough})));
    auto seen = [&](const std::string& material, const std::string& images) {
        auto mesh = load_model(folder.write("halves.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material, images)));
        // At the texels' centres, head-on.
        const image_buffer image = render_lit(mesh, unit({0.3f, 0.6f, 1}));
        return std::make_pair(image.at(22, 24), image.at(42, 24));
    };
    // Materials with constant factors, the standard for each half: the textured half has to look
    // like a whole quad that has the texel's values as its factors.
    auto factors = [](const char* metallic, const char* roughness) {
        return std::string(R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0.9,0.9,0.9,1],"metallicFactor":)") +
               metallic + R"(,"roughnessFactor":)" + roughness + "}}";
    };
    // No metallic or roughness factor is given, so both take glTF's default of 1 and the texture's
    // values come through unscaled.
    const auto textured = seen(R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0.9,0.9,0.9,1],)"
                               R"("metallicRoughnessTexture":{"index":0}}})",
                               map);
    // Each standard is read at the same pixel as the half it is compared with, left for the mirror
    // and right for the rough one, because a reflection depends on where on the quad one looks.
    const host_pixel as_mirror = seen(factors("1", "0"), "").first, as_rough = seen(factors("0", "1"), "").second;
    EXPECT_NEAR(luma(textured.first), luma(as_mirror), 0.03f * luma(as_mirror));
    EXPECT_NEAR(luma(textured.second), luma(as_rough), 0.03f * luma(as_rough));

    // Without the texture, glTF's factors (1, 1) make both halves one rough metal.
    EXPECT_GT(std::fabs(luma(as_mirror) - luma(as_rough)), 0.1f * luma(as_rough));
}

TEST(model_materials, an_occlusion_texture_packed_in_the_metal_rough_textures_red_darkens_the_studio) {
    fixture_folder folder;
    // Red: closed on the left, open on the right; metal 0 and roughness 1 everywhere.
    const texel closed{0, 255, 0, 255}, open{255, 255, 0, 255};
    const std::string map = images_at("data:image/png;base64," + base64(png_of({closed, open, closed, open})));
    auto mesh = load_model(folder.write(
        "packed.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "",
                                 R"({"name":"surface","pbrMetallicRoughness":{"metallicRoughnessTexture":{"index":0}},)"
                                 R"("occlusionTexture":{"index":0}})",
                                 map)));
    const host::material& m = mesh->materials[mesh->triangle_materials[0]];
    EXPECT_EQ(m.occlusion_texture.image, m.metallic_texture.image);  // one texture, decoded once
    const image_buffer image = render_lit(mesh, {0, 0.2f, -1});  // the studio alone lights the front
    EXPECT_LT(luma(image.at(22, 24)), 0.2f * luma(image.at(42, 24)));
}

TEST(model_materials, an_emissive_strength_of_four_gives_four_times_the_light) {
    fixture_folder folder;
    auto glow = [&](const char* strength) {
        // The base is black, so apart from a little reflection of the studio the pixel shows the
        // emission alone, 0.2 in red times the strength.
        const std::string material =
            std::string(R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0,0,0,1],"metallicFactor":0},)"
                        R"("emissiveFactor":[0.2,0.1,0.05],"extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":)") +
            strength + "}}}";
        auto mesh = load_model(folder.write("glow.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material, "")));
        return render_lit(mesh, {0, 0.2f, -1}).at(32, 24);  // the key light behind
    };
    const host_pixel once = glow("1"), four = glow("4");
    // Not exactly four, because the studio's reflection is in both renders and does not grow with
    // the strength: with 0.02 of it, 0.82 / 0.22 is about 3.7.
    EXPECT_GT(four.r, 3.5f * once.r);
    EXPECT_LT(four.r, 4.2f * once.r);
    // 0.2 × 4 = 0.8. The ratio alone would also hold for two pixels that were both far too dark.
    EXPECT_GT(four.r, 0.7f);
}

TEST(model_materials, reads_the_glTF_extensions_the_model_library_passes_over) {
    fixture_folder folder;
    const std::string map = images_at("data:image/png;base64," + base64(png_of(quadrants)));
    // One material carries all the extensions at once, with values that mostly differ from one
    // another and from the defaults, so a field left unread or filled from its neighbour shows.
    const std::string material =
        R"({"name":"surface","pbrMetallicRoughness":{"baseColorTexture":{"index":0,"extensions":{"KHR_texture_transform":)"
        R"({"offset":[0.5,0.25],"rotation":0.5,"scale":[2,3]}}},"metallicFactor":0},)"
        R"("extensions":{"KHR_materials_ior":{"ior":2},"KHR_materials_specular":{"specularFactor":0.5,"specularColorFactor":[1,0.5,0.5]},)"
        R"("KHR_materials_transmission":{"transmissionFactor":0.75},)"
        R"("KHR_materials_volume":{"thicknessFactor":0.5,"attenuationColor":[1,0.5,0.25],"attenuationDistance":2},)"
        R"("KHR_materials_clearcoat":{"clearcoatFactor":1,"clearcoatTexture":{"index":0},"clearcoatRoughnessTexture":{"index":0},)"
        R"("clearcoatNormalTexture":{"index":0,"scale":0.5}}}})";
    const std::string used = R"(,"extensionsUsed":["KHR_texture_transform","KHR_materials_ior","KHR_materials_specular",)"
                             R"("KHR_materials_transmission","KHR_materials_volume","KHR_materials_clearcoat"])";
    auto mesh = load_model(folder.write("all.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material, map + used)));
    const host::material& m = mesh->materials[mesh->triangle_materials[0]];
    EXPECT_FLOAT_EQ(m.base_transform.offset_u, 0.5f);
    EXPECT_FLOAT_EQ(m.base_transform.offset_v, 0.25f);
    EXPECT_FLOAT_EQ(m.base_transform.rotation, 0.5f);
    EXPECT_FLOAT_EQ(m.base_transform.scale_v, 3);
    // ((2 − 1) / (2 + 1))² = 1/9, times the specular colour and factor.
    EXPECT_NEAR(m.dielectric_reflectance.x, 0.5f / 9, 1e-5);
    EXPECT_NEAR(m.dielectric_reflectance.y, 0.25f / 9, 1e-5);
    // At a grazing angle only the factor of 0.5 applies, neither the index of refraction nor the
    // specular colour.
    EXPECT_FLOAT_EQ(m.grazing_reflectance, 0.5f);
    EXPECT_FLOAT_EQ(m.transmission, 0.75f);
    EXPECT_TRUE(m.alpha_blend);  // laid over what is behind it
    // Solid glass, bending the light by the index of refraction and absorbing it.
    EXPECT_TRUE(m.refracts());
    EXPECT_FLOAT_EQ(m.ior, 2);
    EXPECT_FLOAT_EQ(m.attenuation_colour.z, 0.25f);
    EXPECT_FLOAT_EQ(m.attenuation_distance, 2);
    EXPECT_TRUE(m.clearcoat_texture.image && m.clearcoat_roughness_texture.image && m.clearcoat_normal_texture.image);
    EXPECT_FLOAT_EQ(m.clearcoat_normal_scale, 0.5f);
}

TEST(model_materials, reads_an_obj_materials_pbr_keys_and_textures) {
    fixture_folder folder;
    folder.write("grey.png", png_of({texel{128, 128, 128, 255}, texel{128, 128, 128, 255}, texel{128, 128, 128, 255},
                                     texel{128, 128, 128, 255}}));
    // Pr and Pm are the roughness and metalness factors, Ke the emission, and the map_ lines and
    // norm their textures. All the maps name one grey image, which suffices because the test looks
    // at the fields and renders nothing.
    folder.write("pbr.mtl", "newmtl surface\nKd 0.8 0.2 0.2\nPr 0.3\nPm 0.9\nKe 1 0.5 0\nmap_Pr grey.png\nmap_Pm grey.png\n"
                            "map_Ke grey.png\nnorm grey.png\n");
    auto mesh = load_model(folder.write("pbr.obj", obj_quad("pbr.mtl")));
    const host::material& m = mesh->materials[mesh->triangle_materials[0]];
    EXPECT_TRUE(m.metallic_roughness);
    EXPECT_FLOAT_EQ(m.metallic, 0.9f);
    EXPECT_FLOAT_EQ(m.roughness, 0.3f);
    // Channel 0 is red, where a glTF texture keeps its metalness in blue. In a grey image the
    // channels are equal, so a render could not tell them apart and the index itself is checked.
    EXPECT_EQ(m.metallic_channel, 0);  // grey textures of their own
    EXPECT_TRUE(m.metallic_texture.image && m.roughness_texture.image && m.emissive_texture.image && m.normal_texture.image);
    EXPECT_FLOAT_EQ(m.emissive.y, 0.5f);
}

TEST(model_materials, the_clear_coat_texture_lays_the_coat_where_its_red_says) {
    fixture_folder folder;
    // No coat on the left, a whole coat on the right.
    const texel none{0, 255, 255, 255}, whole{255, 255, 255, 255};
    const std::string map = images_at("data:image/png;base64," + base64(png_of({none, whole, none, whole})));
    const std::string coated =
        R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0,0,0,1],"metallicFactor":0,"roughnessFactor":1},)"
        R"("extensions":{"KHR_materials_clearcoat":{"clearcoatFactor":1,"clearcoatRoughnessFactor":0.03,)"
        R"("clearcoatTexture":{"index":0}}}})";
    auto mesh = load_model(folder.write("coat.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", coated,
                                                               map + R"(,"extensionsUsed":["KHR_materials_clearcoat"])")));
    // From low down the coat mirrors the bright studio above: on the right only.
    const image_buffer image = render_lit(mesh, {0, 0.2f, -1}, {0, -9.5f, 3});
    // The pixels are eight to either side of the centre, one on each half, and mirror the same
    // studio from nearly the same angle, so the coat is what separates them.
    EXPECT_GT(luma(image.at(40, 24)), 2 * luma(image.at(24, 24))) << luma(image.at(40, 24)) << " " << luma(image.at(24, 24));
}

TEST(model_materials, a_specular_glossiness_material_reflects_its_specular_colour) {
    fixture_folder folder;
    // A black diffuse colour and a bright, nearly sharp specular colour, beside a red, rough
    // metallic-roughness fallback that a viewer reading the extension passes over.
    const std::string material =
        R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0.8,0,0,1],"metallicFactor":0,"roughnessFactor":1},)"
        R"("extensions":{"KHR_materials_pbrSpecularGlossiness":{"diffuseFactor":[0,0,0,1],"specularFactor":[0.9,0.6,0.3],)"
        R"("glossinessFactor":0.9}}})";
    auto mesh = load_model(folder.write("glossy.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material,
                                                                 R"(,"extensionsUsed":["KHR_materials_pbrSpecularGlossiness"])")));
    const host::material& m = mesh->materials[mesh->triangle_materials[0]];
    // Such a material is carried in the metallic-roughness fields: its specular colour becomes the
    // reflectance and its glossiness is turned round, 1 − 0.9 = 0.1 of roughness.
    EXPECT_TRUE(m.metallic_roughness);
    EXPECT_NEAR(m.roughness, 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(m.dielectric_reflectance.x, 0.9f);
    EXPECT_FLOAT_EQ(m.dielectric_reflectance.z, 0.3f);
    // Head-on, with the key light behind: the studio mirrored in the specular colour, no red.
    const host_pixel seen = render_lit(mesh, {0, 0.2f, -1}).at(32, 24);
    // The specular colour has red to green as 0.9 to 0.6, or 1.5, and green to blue as 2; both
    // limits of 1.3 leave room for light that is not quite neutral. The fallback's pure red would
    // fail the second check.
    EXPECT_GT(seen.r, 1.3f * seen.g);
    EXPECT_GT(seen.g, 1.3f * seen.b);
    EXPECT_GT(luma(seen), 0.1f);
}

TEST(model_materials, a_texture_transforms_own_coordinate_set_is_the_one_the_texture_lies_on) {
    fixture_folder folder;
    const std::string map = images_at("data:image/png;base64," + base64(png_of(quadrants)));
    struct case_of_sets {
        const char* texture_info;  // its own set and the transform's
        bool laid;                 // on set 0, the one read
    };
    // The transform's texCoord, where given, overrides the texture's own. In the first case that
    // moves the texture to set 1, which the mesh lacks, so it is dropped; in the second it moves
    // it back to set 0; in the third nothing is overridden and set 0 stands by default.
    for (const case_of_sets& c : {case_of_sets{R"("index":0,"extensions":{"KHR_texture_transform":{"texCoord":1}})", false},
                                  case_of_sets{R"("index":0,"texCoord":1,"extensions":{"KHR_texture_transform":{"texCoord":0}})", true},
                                  case_of_sets{R"("index":0,"extensions":{"KHR_texture_transform":{"scale":[2,2]}})", true}}) {
        const std::string material = std::string(R"({"name":"surface","pbrMetallicRoughness":{"baseColorTexture":{)") + c.texture_info +
                                     R"(},"metallicFactor":0}})";
        auto mesh = load_model(folder.write("sets.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material,
                                                                   map + R"(,"extensionsUsed":["KHR_texture_transform"])")));
        // The pointer is converted explicitly so that it can be compared with the expected bool.
        EXPECT_EQ(bool(mesh->materials[mesh->triangle_materials[0]].base_texture), c.laid) << c.texture_info;
    }
}

// An FBX file (its text form) of one square whose material has these property lines.
std::string fbx_square(const std::string& material_properties) {
    // In PolygonVertexIndex the last corner of a polygon is stored as its bitwise complement, so
    // −4 stands for corner 3 and closes the square. The connections hang model 200 under the root
    // and geometry 100 and material 300 under the model. The lines passed in follow DiffuseColor
    // and must each end in a newline.
    return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "Objects:  {\n"
           "\tGeometry: 100, \"Geometry::square\", \"Mesh\" {\n"
           "\t\tVertices: *12 {\n\t\t\ta: -1,-1,0,1,-1,0,1,1,0,-1,1,0\n\t\t}\n"
           "\t\tPolygonVertexIndex: *4 {\n\t\t\ta: 0,1,2,-4\n\t\t}\n"
           "\t\tGeometryVersion: 124\n"
           "\t\tLayerElementMaterial: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n\t\t\tMappingInformationType: \"AllSame\"\n"
           "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tMaterials: *1 {\n\t\t\t\ta: 0\n\t\t\t}\n\t\t}\n"
           "\t\tLayer: 0 {\n\t\t\tVersion: 100\n\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementMaterial\"\n"
           "\t\t\t\tTypedIndex: 0\n\t\t\t}\n\t\t}\n\t}\n"
           "\tModel: 200, \"Model::square\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
           "\tMaterial: 300, \"Material::surface\", \"\" {\n\t\tVersion: 102\n\t\tShadingModel: \"phong\"\n"
           "\t\tProperties70:  {\n\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",0.8,0.8,0.8\n" +
           material_properties + "\t\t}\n\t}\n}\n"
           "Connections:  {\n\tC: \"OO\",200,0\n\tC: \"OO\",100,200\n\tC: \"OO\",300,200\n}\n";
}

TEST(model_materials, reads_an_fbx_files_physically_based_factors_without_textures) {
    fixture_folder folder;
    // `base` is compared through its green channel only, and metallic and roughness only where
    // metallic_roughness is true, so the Phong case's 0 and 1 are not checked.
    struct fbx_case {
        const char* name;
        std::string properties;
        bool metallic_roughness;
        float metallic, roughness;
        vec3 base;
    };
    // The second case states a roughness of 0.75 with the inversion flag set, so 1 − 0.75 = 0.25
    // is expected, the value the other two physically based cases give directly.
    const fbx_case cases[] = {
        {"3ds Max's PBR material",
         "\t\t\tP: \"3dsMax|main|basecolor\", \"ColorAndAlpha\", \"\", \"A\",0.9,0.5,0.2,1\n"
         "\t\t\tP: \"3dsMax|main|metalness\", \"Float\", \"\", \"A\",1\n"
         "\t\t\tP: \"3dsMax|main|roughness\", \"Float\", \"\", \"A\",0.25\n",
         true, 1, 0.25f, {0.9f, 0.5f, 0.2f}},
        {"3ds Max's Physical Material, its roughness inverted",
         "\t\t\tP: \"3dsMax|Parameters|base_color\", \"ColorAndAlpha\", \"\", \"A\",0.9,0.5,0.2,1\n"
         "\t\t\tP: \"3dsMax|Parameters|metalness\", \"Float\", \"\", \"A\",0.5\n"
         "\t\t\tP: \"3dsMax|Parameters|roughness\", \"Float\", \"\", \"A\",0.75\n"
         "\t\t\tP: \"3dsMax|Parameters|inv_roughness\", \"Bool\", \"\", \"A\",1\n",
         true, 0.5f, 0.25f, {0.9f, 0.5f, 0.2f}},
        {"Maya's Stingray PBS",
         "\t\t\tP: \"Maya|base_color\", \"Color\", \"\", \"A\",0.9,0.5,0.2\n"
         "\t\t\tP: \"Maya|metallic\", \"Number\", \"\", \"A\",1\n"
         "\t\t\tP: \"Maya|roughness\", \"Number\", \"\", \"A\",0.25\n",
         true, 1, 0.25f, {0.9f, 0.5f, 0.2f}},
        {"a Phong material", "\t\t\tP: \"ShininessExponent\", \"Number\", \"\", \"A\",20\n", false, 0, 1, {0.8f, 0.8f, 0.8f}},
    };
    for (const fbx_case& c : cases) {
        auto mesh = load_model(folder.write("square.fbx", fbx_square(c.properties)));
        const host::material& m = mesh->materials[mesh->triangle_materials[0]];
        EXPECT_EQ(m.metallic_roughness, c.metallic_roughness) << c.name;
        if (c.metallic_roughness) {
            EXPECT_FLOAT_EQ(m.metallic, c.metallic) << c.name;
            EXPECT_FLOAT_EQ(m.roughness, c.roughness) << c.name;
        }
        // The base colour is read from the vertex colours, into which the loader multiplies it.
        // Green is 0.5 in the physically based cases and 0.8 in DiffuseColor, so the value shows
        // which property was used.
        EXPECT_NEAR(mesh->colours[0].y, c.base.y, 1e-5) << c.name;
    }
}

TEST(model_materials, the_specular_extensions_textures_lay_a_dielectrics_reflection) {
    fixture_folder folder;
    // A black dielectric of a high index, so that it mirrors much of the studio, with its
    // specular factor's texture (alpha), or its colour's (RGB), none on the left half and whole
    // on the right; its base colour
    // texture is another image, which the specular texture must not be taken for.
    std::vector<texel> white(16, texel{255, 255, 255, 255}), halves;
    // The left half is zero in colour and in alpha, the right half full in both, so one image
    // serves the factor's texture, read from alpha, and the colour's, read from RGB.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) halves.push_back(x < 2 ? texel{0, 0, 0, 0} : texel{255, 255, 255, 255});
    // `texture` is the name of the extension's member to fill, always with texture 1, the halves;
    // the base colour keeps texture 0, plain white. An index of refraction of 10 reflects (9 /
    // 11)² = 0.67 head-on, so the right half is bright although its base is black.
    auto material = [](const char* texture) {
        return std::string(R"({"name":"surface","pbrMetallicRoughness":{"baseColorFactor":[0,0,0,1],"baseColorTexture":{"index":0},)"
                           R"("metallicFactor":0,"roughnessFactor":0.1},"extensions":{"KHR_materials_ior":{"ior":10},)"
                           R"("KHR_materials_specular":{")") +
               texture + R"(":{"index":1}}}})";
    };
    const std::string used = R"(,"extensionsUsed":["KHR_materials_ior","KHR_materials_specular"])";
    const std::string textures = R"(,"textures":[{"source":0},{"source":1}])";
    folder.write("white.tga", tga_of(4, 4, white));
    folder.write("halves.tga", tga_of(4, 4, halves));
    // Files beside the model, and the same as data: URIs.
    const std::string data = "data:image/x-tga;base64,";
    const std::string images[] = {R"(,"images":[{"uri":"white.tga"},{"uri":"halves.tga"}])",
                                  R"(,"images":[{"uri":")" + data + base64(tga_of(4, 4, white)) + R"("},{"uri":")" + data +
                                      base64(tga_of(4, 4, halves)) + R"("}])"};
    // Both members with both kinds of image, four loads in all. In the data: form there is no file
    // name by which the two images could be told apart.
    for (const char* texture : {"specularTexture", "specularColorTexture"})
        for (const std::string& named : images) {
            auto mesh = load_model(folder.write("specular.gltf", gltf_json(gltf_data_buffers(gltf_geometry()), "", material(texture),
                                                                           named + textures + used)));
            const host::material& m = mesh->materials[mesh->triangle_materials[0]];
            ASSERT_TRUE(m.specular_texture.image || m.specular_colour_texture.image) << texture << named.substr(0, 40);
            const image_buffer image = render_lit(mesh, {0, 0.2f, -1});  // the key light behind: the studio alone
            EXPECT_GT(luma(image.at(44, 24)), 0.05f) << texture;
            // The left half must stay well below the right. If the white base texture were taken
            // for the specular one, both halves would mirror alike and this would fail.
            EXPECT_LT(luma(image.at(20, 24)), 0.2f * luma(image.at(44, 24))) << texture;
        }
}

}  // namespace
}  // namespace host
