// The mesh handed from the reading process back: every attribute and material field survives,
// shared textures stay shared, and bytes that are not such a mesh are refused with the cause.
#include "host/model/mesh_transfer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "tests/support/variable_set.h"

namespace host {
namespace {

// Gathers the pieces in the order the encoder hands them over. The explicit count matters, since
// the encoding holds zero bytes that would end a plain C string early.
std::string encoded(const triangle_mesh& mesh) {
    std::string bytes;
    encode_mesh(mesh, [&bytes](const void* data, std::size_t count) { bytes.append(static_cast<const char*>(data), count); });
    return bytes;
}

// The string passed in is often a temporary, gone by the time the result is examined, so these
// tests also rely on the decoded mesh and its fault owning what they hold.
decoded_mesh decoded(const std::string& bytes) {
    return decode_mesh(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Fills the texels with a pattern that differs from channel to channel, so swapped or shifted
// bytes show up. The sum wraps at 256: seed 1 gives 1, 38, 75, 112, 149, 186, 223, then 260,
// stored as 4. Each call makes a new texture object, which is what lets the sharing checks compare
// pointers.
std::shared_ptr<const texture> chequer(int width, int height, std::uint8_t seed) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(seed + i * 37);
    return std::make_shared<texture>(make_texture(width, height, rgba.data()));
}

// Every attribute, and materials whose every field differs from its default, sharing textures.
triangle_mesh full_mesh() {
    triangle_mesh mesh;
    // The counts built here come back in the faults expected further down: 4 positions, 3
    // triangles, 2 materials and a first texture of 5 x 3. Changing any of them means changing
    // those cases too.
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.5f, 0.5f, 0.7f}};
    mesh.colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.25f, 0.5f, 0.75f}};
    mesh.texture_coordinates = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.25f}};
    mesh.occlusion = {1, 0.5f, 0.25f, 0.125f};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    mesh.triangle_materials = {0, 1, 1};
    // The sizes differ so that one texture taken for another is noticed. 5 x 3 also has odd sides,
    // so its smaller levels depend on rounding: 5 x 3, then 2 x 1, then 1 x 1.
    const auto base = chequer(5, 3, 1), bumps = chequer(2, 2, 9), crevices = chequer(1, 1, 40);
    material shiny;
    // The three escaped bytes are one character in UTF-8, so a length counted in characters
    // instead of bytes would cut this name short. The space after them also ends the last hex
    // escape.
    shiny.name = "shiny \xe2\x80\x94 one";
    shiny.base_texture = base;
    shiny.wrap_u = texture_wrap::clamp;
    shiny.wrap_v = texture_wrap::mirrored_repeat;
    shiny.base_alpha = 0.75f;
    shiny.metallic_roughness = true;
    shiny.metallic = 0.25f;
    shiny.roughness = 0.5f;
    shiny.specular = {0.1f, 0.2f, 0.3f};
    shiny.shininess = 40;
    shiny.alpha_mask = true;
    shiny.alpha_cutoff = 0.3f;
    shiny.alpha_blend = true;
    shiny.emissive = {0.4f, 0.5f, 0.6f};
    // The same image as the base texture but with another pair of wrap modes: wrapping belongs to
    // the slot, and sharing an image must not carry its wrapping along.
    shiny.emissive_texture = {base, texture_wrap::clamp, texture_wrap::repeat};
    shiny.normal_texture = {bumps, texture_wrap::mirrored_repeat, texture_wrap::clamp};
    shiny.normal_scale = 2;
    shiny.occlusion_texture = {crevices, texture_wrap::repeat, texture_wrap::mirrored_repeat};
    shiny.occlusion_strength = 0.5f;
    shiny.clearcoat = 0.8f;
    shiny.clearcoat_roughness = 0.1f;
    material plain;
    plain.name = "plain";
    // This image sits in the normal slot of the other material, so sharing is tried across
    // materials and across kinds of slot. The fields left alone here send the default values
    // through as well.
    plain.base_texture = bumps;
    mesh.materials = {shiny, plain};
    return mesh;
}

// Compares contents, not pointers, since a decoded texture is a new object. The first check
// demands that both are null or neither is, so testing one of them afterwards is enough. The
// assertion on the level count keeps the loop within both vectors; a failed ASSERT leaves this
// helper only, and the calling test goes on.
void expect_same_texture(const texture* a, const texture* b) {
    ASSERT_EQ(!a, !b);
    if (!a) return;
    ASSERT_EQ(a->levels.size(), b->levels.size());
    for (std::size_t i = 0; i < a->levels.size(); ++i) {
        EXPECT_EQ(a->levels[i].width, b->levels[i].width);
        EXPECT_EQ(a->levels[i].height, b->levels[i].height);
        EXPECT_EQ(a->levels[i].texels, b->levels[i].texels);
    }
}

// The wrap modes are compared even when neither slot has an image, so they must survive the trip
// for empty slots too.
void expect_same_slot(const texture_slot& a, const texture_slot& b) {
    expect_same_texture(a.image.get(), b.image.get());
    EXPECT_EQ(a.wrap_u, b.wrap_u);
    EXPECT_EQ(a.wrap_v, b.wrap_v);
}

// Exact equality with no tolerance: the floats are carried over, not recomputed, so even a value
// such as 0.7f, which binary cannot hold exactly, must come back the same. A NaN would never
// match, so the test meshes hold none.
bool same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(mesh_transfer, a_mesh_with_every_attribute_and_shared_textures_comes_back_exactly) {
    const triangle_mesh sent = full_mesh();
    const decoded_mesh back = decoded(encoded(sent));
    // Stops the test here when decoding failed, since the next line dereferences the pointer, and
    // prints the decoder's reason.
    ASSERT_TRUE(back.mesh) << back.fault;
    const triangle_mesh& got = *back.mesh;
    ASSERT_EQ(got.positions.size(), sent.positions.size());
    for (std::size_t i = 0; i < sent.positions.size(); ++i) {
        EXPECT_TRUE(same(got.positions[i], sent.positions[i])) << i;
        EXPECT_TRUE(same(got.normals[i], sent.normals[i])) << i;
        EXPECT_TRUE(same(got.colours[i], sent.colours[i])) << i;
        EXPECT_EQ(got.texture_coordinates[i].u, sent.texture_coordinates[i].u) << i;
        EXPECT_EQ(got.texture_coordinates[i].v, sent.texture_coordinates[i].v) << i;
        EXPECT_EQ(got.occlusion[i], sent.occlusion[i]) << i;
    }
    EXPECT_EQ(got.triangles, sent.triangles);
    EXPECT_EQ(got.triangle_materials, sent.triangle_materials);
    ASSERT_EQ(got.materials.size(), sent.materials.size());
    for (std::size_t i = 0; i < sent.materials.size(); ++i) {
        const material &a = got.materials[i], &b = sent.materials[i];
        EXPECT_EQ(a.name, b.name);
        expect_same_texture(a.base_texture.get(), b.base_texture.get());
        EXPECT_EQ(a.wrap_u, b.wrap_u);
        EXPECT_EQ(a.wrap_v, b.wrap_v);
        EXPECT_EQ(a.base_alpha, b.base_alpha);
        EXPECT_EQ(a.metallic_roughness, b.metallic_roughness);
        EXPECT_EQ(a.metallic, b.metallic);
        EXPECT_EQ(a.roughness, b.roughness);
        EXPECT_TRUE(same(a.specular, b.specular));
        EXPECT_EQ(a.shininess, b.shininess);
        EXPECT_EQ(a.alpha_mask, b.alpha_mask);
        EXPECT_EQ(a.alpha_cutoff, b.alpha_cutoff);
        EXPECT_EQ(a.alpha_blend, b.alpha_blend);
        EXPECT_TRUE(same(a.emissive, b.emissive));
        expect_same_slot(a.emissive_texture, b.emissive_texture);
        expect_same_slot(a.normal_texture, b.normal_texture);
        EXPECT_EQ(a.normal_scale, b.normal_scale);
        expect_same_slot(a.occlusion_texture, b.occlusion_texture);
        EXPECT_EQ(a.occlusion_strength, b.occlusion_strength);
        EXPECT_EQ(a.clearcoat, b.clearcoat);
        EXPECT_EQ(a.clearcoat_roughness, b.clearcoat_roughness);
    }
    // One texture where the sender had one, however many materials use it.
    EXPECT_EQ(got.materials[0].base_texture, got.materials[0].emissive_texture.image);
    // Pointer equality is the point here: two textures with equal texels would pass the
    // comparisons above yet take the memory twice.
    EXPECT_EQ(got.materials[0].normal_texture.image, got.materials[1].base_texture);
    // The opposite check: a decoder that handed out one texture for every slot would satisfy the
    // two lines before this.
    EXPECT_NE(got.materials[0].base_texture, got.materials[0].occlusion_texture.image);
    // The announced size must equal the bytes really written, so a field added to the encoder has
    // to be counted in encoded_mesh_size too.
    EXPECT_EQ(encoded_mesh_size(sent), encoded(sent).size());
}

// An attribute array may be empty or match the positions in length, and triangles may come without
// materials. What was empty must stay empty rather than be filled with defaults.
TEST(mesh_transfer, a_mesh_of_positions_and_triangles_alone_comes_back_without_the_rest) {
    triangle_mesh sent;
    sent.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    sent.triangles = {{2, 1, 0}};
    const decoded_mesh back = decoded(encoded(sent));
    ASSERT_TRUE(back.mesh) << back.fault;
    EXPECT_EQ(back.mesh->triangles, sent.triangles);
    EXPECT_TRUE(back.mesh->normals.empty() && back.mesh->colours.empty() && back.mesh->texture_coordinates.empty() &&
                back.mesh->occlusion.empty() && back.mesh->materials.empty() && back.mesh->triangle_materials.empty());
}

// Cuts the encoding at each length from 0 to one byte short of the whole, so the end falls inside
// every count, array, name and flag in turn. A refusal needs both a null mesh and a reason.
TEST(mesh_transfer, every_truncation_is_refused) {
    const std::string whole = encoded(full_mesh());
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const decoded_mesh back = decoded(whole.substr(0, size));
        EXPECT_FALSE(back.mesh) << size;
        EXPECT_FALSE(back.fault.empty()) << size;
    }
}

using testing_support::variable_set;

// Both helpers copy the value as it lies in memory, so forged counts have the byte order of the
// machine running the test, and the decoder has to read them that way for these cases to hold.
std::string u32(std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
std::string u64(std::uint64_t value) { return std::string(reinterpret_cast<const char*>(&value), 8); }

// Bytes made by the encoder from a mesh that breaks a rule, or forged by hand.
struct refused_mesh {
    // Becomes the end of the test's name, so it must be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    // A function rather than ready bytes, so the mesh is built and encoded when its test runs, not
    // when the cases are registered.
    std::function<std::string()> bytes;
    std::string fault;  // after "at byte N: ", unless it starts so
    // A budget's variable and the value it takes during the case; cases that are refused whatever
    // the budgets leave both out.
    const char* variable = nullptr;
    const char* value = "";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// refused_mesh. Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const refused_mesh& c, std::ostream* out) { *out << c.name; }

// Each call starts from a fresh full mesh, so one case's change cannot reach another. It relies on
// the encoder writing a broken mesh as it stands. With the materials cleared, for example, no
// textures are sent either, and the first fault met is a triangle naming material 0 of 0.
std::function<std::string()> encoded_after(std::function<void(triangle_mesh&)> change) {
    return [change] {
        triangle_mesh mesh = full_mesh();
        change(mesh);
        return encoded(mesh);
    };
}

// Builds the levels directly instead of through make_texture, so a chain can break the rules: 4 x
// 4 must be followed by 2 x 2, and the last level must be 1 x 1. A texel is four 16-bit values,
// and a size of 0 x 4 gives a level with no texels.
std::shared_ptr<const texture> levels_of(std::vector<std::pair<int, int>> sizes) {
    auto made = std::make_shared<texture>();
    for (auto [width, height] : sizes)
        made->levels.push_back({width, height, std::vector<std::uint16_t>(std::size_t(width) * height * 4, 7)});
    return made;
}

std::string header() { return std::string("GYM1", 4); }

// A texture of one texel, and the six empty arrays of positions, their attributes and triangles.
std::string one_texel() { return u32(1) + u32(1) + u32(1) + std::string(8, '\x7f'); }
// These take 48 bytes, and the texture above takes 20 (three counts of 4 and one texel of 8). The
// offsets in the forged cases are sums of such sizes.
std::string no_vertices() { return u64(0) + u64(0) + u64(0) + u64(0) + u64(0) + u64(0); }

class mesh_transfer_refuses : public ::testing::TestWithParam<refused_mesh> {};

TEST_P(mesh_transfer_refuses, bytes_that_are_not_such_a_mesh) {
    // Kept in a named variable so that it lasts while the decoder runs. With 8 texels allowed, the
    // first texture's 15 are refused. With 150 bytes allowed, its 15 + 2 + 1 texels of 8 bytes fit
    // at 144, and the next texture's first level, 4 texels or 32 bytes, brings the total to the
    // 176 reported.
    variable_set budget(GetParam().variable, GetParam().value);
    const decoded_mesh back = decoded(GetParam().bytes());
    EXPECT_FALSE(back.mesh);
    const std::string& fault = GetParam().fault;
    // Forged bytes have a known layout, so their cases give the offset and the whole message is
    // compared. For an encoded full mesh the offset would shift with any change to the format or
    // the mesh, so just the text after it is compared.
    if (fault.rfind("at byte ", 0) == 0) {
        EXPECT_EQ(back.fault, fault);
    } else {
        const std::size_t after = back.fault.find(": ");
        ASSERT_EQ(back.fault.rfind("at byte ", 0), 0u) << back.fault;
        EXPECT_EQ(back.fault.substr(after + 2), fault);
    }
}

// An offset counts the bytes read when the fault is found, the offending value included: four of
// header and four of texture count give byte 8 for huge_texture_count. The bytes left are those
// after it, so a trailing u64(0) makes 8.
INSTANTIATE_TEST_SUITE_P(
        cases, mesh_transfer_refuses,
        ::testing::Values(
                refused_mesh{"another_format", [] { return std::string("GLTF") + u32(0); },
                             "at byte 4: not a mesh of this build of gyrolume"},
                refused_mesh{"huge_texture_count", [] { return header() + u32(0x80000000u); },
                             "at byte 8: 2147483648 textures claimed, and 0 bytes are left"},
                refused_mesh{"huge_position_count", [] { return header() + u32(0) + u64(std::uint64_t(1) << 40) + u64(0); },
                             "at byte 16: 1099511627776 positions claimed, and 8 bytes are left"},
                refused_mesh{"huge_level_count",
                             [] { return header() + u32(1) + u32(1000) + std::string(64, '\0'); },
                             "at byte 12: a texture of 1000 levels"},
                refused_mesh{"huge_material_count",
                             [] {
                                 // Header 4, texture count 4, six empty arrays 48 and the material
                                 // count 4 make the 60 in the fault.
                                 return header() + u32(0) + u64(0) + u64(0) + u64(0) + u64(0) + u64(0) + u64(0) +
                                        u32(0x10000000u) + u64(0);
                             },
                             "at byte 60: 268435456 materials claimed, and 8 bytes are left"},
                refused_mesh{"a_name_longer_than_the_rest",
                             [] {
                                 // One material passes the count check, so the name's length, read
                                 // up to byte 64, is what gets refused.
                                 return header() + u32(0) + u64(0) + u64(0) + u64(0) + u64(0) + u64(0) + u64(0) +
                                        u32(1) + u32(1000) + std::string(500, '\0');
                             },
                             "at byte 64: a name of 1000 bytes claimed, and 500 are left"},
                refused_mesh{"a_flag_of_another_value",
                             [] {
                                 // The counts, an empty name and texture number 0, meaning none,
                                 // reach byte 68. Two wrap modes and 24 zero bytes lead to 94, and
                                 // the flag is the byte after. Adding or moving a material field
                                 // before that flag shifts this sum.
                                 std::string bytes = header() + u32(0) + u64(0) + u64(0) + u64(0) + u64(0) + u64(0) +
                                                     u64(0) + u32(1) + u32(0) + u32(0) + std::string(1, '\0') +
                                                     std::string(1, '\0') + std::string(20, '\0') + std::string(4, '\0') +
                                                     std::string(1, '\2');
                                 // The padding leaves enough bytes for the rest of the material,
                                 // so the flag is refused and not a lack of bytes.
                                 return bytes + std::string(600, '\0');
                             },
                             "at byte 95: a flag of 2"},
                refused_mesh{"a_texture_no_material_names",
                             [] { return header() + u32(1) + one_texel() + no_vertices() + u32(0) + u64(0); },
                             "at byte 80: 1 of the 1 textures named by no material"},
                refused_mesh{"textures_named_out_of_their_order",
                             [] {
                                 // Textures are numbered from 1 and must first be named in the
                                 // order sent. The header and count take 8 bytes, two textures 40,
                                 // the empty arrays 48, then the material count, name length and
                                 // texture number 4 each: 108.
                                 return header() + u32(2) + one_texel() + one_texel() + no_vertices() + u32(1) + u32(0) +
                                        u32(2) + std::string(600, '\0');
                             },
                             "at byte 108: texture 2 named before texture 1"},
                refused_mesh{"bytes_after_the_mesh", [] { return encoded(full_mesh()) + "!"; }, "1 bytes after the mesh"},
                refused_mesh{"a_corner_beyond_the_positions",
                             encoded_after([](triangle_mesh& m) { m.triangles[1] = {0, 9, 2}; }),
                             "a triangle names position 9 of 4"},
                refused_mesh{"normals_for_some_positions", encoded_after([](triangle_mesh& m) { m.normals.pop_back(); }),
                             "3 normals for 4 positions"},
                refused_mesh{"colours_for_some_positions",
                             encoded_after([](triangle_mesh& m) { m.colours.push_back({}); }), "5 colours for 4 positions"},
                refused_mesh{"texture_coordinates_for_some_positions",
                             encoded_after([](triangle_mesh& m) { m.texture_coordinates.resize(1); }),
                             "1 texture coordinates for 4 positions"},
                refused_mesh{"occlusion_for_some_positions",
                             encoded_after([](triangle_mesh& m) { m.occlusion.resize(2); }),
                             "2 occlusion values for 4 positions"},
                refused_mesh{"materials_for_some_triangles",
                             encoded_after([](triangle_mesh& m) { m.triangle_materials.pop_back(); }),
                             "2 triangle materials for 3 triangles"},
                refused_mesh{"a_material_beyond_the_materials",
                             encoded_after([](triangle_mesh& m) { m.triangle_materials[2] = 5; }),
                             "a triangle names material 5 of 2"},
                refused_mesh{"a_material_where_there_are_none",
                             encoded_after([](triangle_mesh& m) { m.materials.clear(); }),
                             "a triangle names material 0 of 0"},
                refused_mesh{"a_wrap_mode_of_no_kind",
                             encoded_after([](triangle_mesh& m) { m.materials[1].wrap_v = texture_wrap(7); }),
                             "wrap mode 7"},
                refused_mesh{"a_level_not_half_the_one_before",
                             encoded_after([](triangle_mesh& m) { m.materials[1].base_texture = levels_of({{4, 4}, {1, 1}}); }),
                             "texture level 1 of 1 x 1 after one of 4 x 4"},
                refused_mesh{"a_chain_that_stops_short",
                             encoded_after([](triangle_mesh& m) { m.materials[1].base_texture = levels_of({{4, 4}, {2, 2}}); }),
                             "a texture whose last level is 2 x 2"},
                refused_mesh{"an_empty_texture",
                             encoded_after([](triangle_mesh& m) { m.materials[1].base_texture = levels_of({{0, 4}}); }),
                             "a texture of 0 x 4 texels"},
                refused_mesh{"a_texture_over_the_texel_budget", encoded_after([](triangle_mesh&) {}),
                             "5 x 3 texels, more than the limit of 8 texels for one texture (GYROLUME_TEXTURE_TEXELS "
                             "raises it)",
                             "GYROLUME_TEXTURE_TEXELS", "8"},
                refused_mesh{"textures_over_the_memory_budget", encoded_after([](triangle_mesh&) {}),
                             "textures of 176 bytes, more than the limit of 150 bytes for decoded textures in all "
                             "(GYROLUME_TEXTURE_MEMORY raises it)",
                             "GYROLUME_TEXTURE_MEMORY", "150"},
                refused_mesh{"triangles_over_the_budget", encoded_after([](triangle_mesh&) {}),
                             "3 triangles, more than the limit of 2 triangles for one model (GYROLUME_MODEL_TRIANGLES "
                             "raises it)",
                             "GYROLUME_MODEL_TRIANGLES", "2"}),
        [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host
