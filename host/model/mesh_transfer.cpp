/*
 * Writes a triangle mesh as one flat run of bytes and reads it back, refusing bytes that do not
 * describe a consistent mesh. The order is the magic, textures, per-position arrays, triangles,
 * materials and the triangles' materials; encode_mesh and decode_into must keep to it together.
 * Materials pass through one shared field list, walked by a collector that numbers the textures,
 * by the encoder and by the decoder. The decoder keeps its first fault and lets later reads do
 * nothing, so checks may come after a group of reads.
 */
#include "host/model/mesh_transfer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "budgets/budgets.h"

namespace host {

// The arrays go across as they lie in memory; both processes are one build on one machine,
// and a fuzz corpus made here reads the same anywhere this builds.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the mesh's bytes are little-endian");
// These sizes are part of the format, and max_encoded_mesh_bytes counts with them. Padding or
// another member would change the bytes, so it stops the build here.
static_assert(std::is_trivially_copyable_v<vec3> && sizeof(vec3) == 12);
static_assert(std::is_trivially_copyable_v<texture_coordinate> && sizeof(texture_coordinate) == 8);
static_assert(sizeof(std::array<std::uint32_t, 3>) == 12);

namespace {

constexpr char magic[4] = {'G', 'Y', 'M', '1'};
// The levels of a texture at most 2^31 texels on a side: 2^31 down to 1.
constexpr std::uint32_t most_levels = 32;
// Room for the materials, their names above all, in the most a reply may claim.
constexpr std::uint64_t material_allowance = std::uint64_t(64) << 20;

// Every field of a material, in the order they travel: the one list both sides walk.
template <class Io, class Transform>
void transform_fields(Io& io, Transform& t) {
    // Five floats, 20 bytes in the stream.
    io.number(t.offset_u);
    io.number(t.offset_v);
    io.number(t.rotation);
    io.number(t.scale_u);
    io.number(t.scale_v);
}

// A slot takes 26 bytes: 4 for the texture's number, 1 for each wrap mode and 20 for the
// transform.
template <class Io, class Slot>
void slot_fields(Io& io, Slot& slot) {
    io.image(slot.image);
    io.wrap(slot.wrap_u);
    io.wrap(slot.wrap_v);
    transform_fields(io, slot.transform);
}

// Material is deduced as const when collecting or encoding and as mutable when decoding. A field
// added here travels both ways at once; one of a new kind needs a method in texture_collector,
// encoder and decoder alike. The order of the image fields also decides how the textures are
// numbered.
template <class Io, class Material>
void material_fields(Io& io, Material& m) {
    io.text(m.name);
    io.image(m.base_texture);
    io.wrap(m.wrap_u);
    io.wrap(m.wrap_v);
    transform_fields(io, m.base_transform);
    io.number(m.base_alpha);
    io.flag(m.metallic_roughness);
    io.number(m.metallic);
    io.number(m.roughness);
    slot_fields(io, m.metallic_texture);
    slot_fields(io, m.roughness_texture);
    io.channel(m.metallic_channel);
    io.channel(m.roughness_channel);
    io.numbers(m.dielectric_reflectance);
    io.number(m.grazing_reflectance);
    slot_fields(io, m.specular_texture);
    slot_fields(io, m.specular_colour_texture);
    io.numbers(m.specular);
    io.number(m.shininess);
    io.flag(m.alpha_mask);
    io.number(m.alpha_cutoff);
    io.flag(m.alpha_blend);
    io.numbers(m.emissive);
    slot_fields(io, m.emissive_texture);
    slot_fields(io, m.normal_texture);
    io.number(m.normal_scale);
    slot_fields(io, m.occlusion_texture);
    io.number(m.occlusion_strength);
    io.number(m.clearcoat);
    io.number(m.clearcoat_roughness);
    slot_fields(io, m.clearcoat_texture);
    slot_fields(io, m.clearcoat_roughness_texture);
    slot_fields(io, m.clearcoat_normal_texture);
    io.number(m.clearcoat_normal_scale);
    io.number(m.transmission);
    slot_fields(io, m.transmission_texture);
    io.number(m.thickness);
    io.number(m.ior);
    io.numbers(m.attenuation_colour);
    io.number(m.attenuation_distance);
}

// The textures the materials use, each once, in the order first met; 0 is none, i + 1 the i-th.
struct texture_table {
    std::vector<const texture*> textures;
    std::map<const texture*, std::uint32_t> numbers;

    // Textures are told apart by address, so two equal ones held separately travel twice. The
    // number is worked out before the push: images A, B, A give A 1 and B 2, and the second A
    // changes nothing. The table holds bare pointers, so the mesh must outlive it.
    void add(const std::shared_ptr<const texture>& image) {
        if (image && numbers.emplace(image.get(), std::uint32_t(textures.size() + 1)).second)
            textures.push_back(image.get());
    }
    // at() throws for a texture that was not collected, so the table must be built from the very
    // materials being written.
    std::uint32_t number(const std::shared_ptr<const texture>& image) const {
        return image ? numbers.at(image.get()) : 0;
    }
};

// Gathers textures by walking the same field list as the encoder, so both meet them in the same
// order. The empty methods are there because the list calls them.
struct texture_collector {
    texture_table& table;
    void text(const std::string&) {}
    void image(const std::shared_ptr<const texture>& image) { table.add(image); }
    void wrap(texture_wrap) {}
    void channel(int) {}
    void number(float) {}
    void numbers(const vec3&) {}
    void flag(bool) {}
};

class encoder {
public:
    encoder(const byte_sink& write, const texture_table& table) : write_(write), table_(table) {}

    // The sink is never called with nothing to write, and an empty vector's data(), which may be
    // null, never reaches it.
    void bytes(const void* data, std::size_t count) {
        if (count) write_(data, count);
    }
    void u8(std::uint8_t value) { bytes(&value, 1); }
    void u32(std::uint32_t value) { bytes(&value, 4); }
    void u64(std::uint64_t value) { bytes(&value, 8); }
    template <class T>
    void array(const std::vector<T>& values) {
        // The count goes first as 64 bits, then the elements as they lie in memory: three
        // positions take 8 + 3 * 12 = 44 bytes.
        u64(values.size());
        bytes(values.data(), values.size() * sizeof(T));
    }

    // The material's fields.
    void text(const std::string& value) {
        u32(std::uint32_t(value.size()));
        bytes(value.data(), value.size());
    }
    void image(const std::shared_ptr<const texture>& image) { u32(table_.number(image)); }
    void wrap(texture_wrap value) { u8(std::uint8_t(value)); }
    void channel(int value) { u8(std::uint8_t(value)); }
    void number(float value) { bytes(&value, 4); }
    void numbers(const vec3& value) { bytes(&value, sizeof value); }
    void flag(bool value) { u8(value ? 1 : 0); }

private:
    // Both are references, so the sink and the table must outlive the encoder.
    const byte_sink& write_;
    const texture_table& table_;
};

// Reads what the encoder wrote; the first fault is kept, and every read after it fails.
class decoder {
public:
    decoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool failed() const { return !fault_.empty(); }
    const std::string& fault() const { return fault_; }
    // at_ never passes size_, as each read checks the bytes left before moving on; the subtraction
    // cannot wrap.
    std::size_t left() const { return size_ - at_; }
    bool at_end() const { return at_ == size_; }
    // Always answers false, so a check can return it directly. The position is where reading had
    // got to, just after a value that was read and then found wrong.
    bool fail(const std::string& what) {
        if (fault_.empty()) fault_ = "at byte " + std::to_string(at_) + ": " + what;
        return false;
    }

    bool bytes(void* out, std::size_t count) {
        if (failed()) return false;
        // Compares with what is left instead of adding to at_, a sum that a huge count could
        // overflow. On failure `out` is untouched, so u8, u32 and u64 return the 0 they started
        // with.
        if (count > left()) return fail("the mesh ends " + std::to_string(count - left()) + " bytes short");
        if (count) std::memcpy(out, data_ + at_, count);
        at_ += count;
        return true;
    }
    std::uint8_t u8() {
        std::uint8_t value = 0;
        bytes(&value, 1);
        return value;
    }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        bytes(&value, 4);
        return value;
    }
    std::uint64_t u64() {
        std::uint64_t value = 0;
        bytes(&value, 8);
        return value;
    }
    // `count` items of T, checked against the bytes left before the array is made.
    template <class T>
    bool items(std::vector<T>& out, std::uint64_t count, const char* what) {
        if (failed()) return false;
        // Dividing avoids a product that could overflow, and bounds the resize by bytes really
        // present: with 100 bytes left, at most 8 positions of 12 bytes pass.
        if (count > left() / sizeof(T))
            return fail(std::to_string(count) + " " + what + " claimed, and " + std::to_string(left()) +
                        " bytes are left");
        out.resize(std::size_t(count));
        return bytes(out.data(), out.size() * sizeof(T));
    }
    template <class T>
    bool array(std::vector<T>& out, const char* what) {
        // Should the count itself fail to read, items sees the fault and leaves the array as it
        // was.
        return items(out, u64(), what);
    }

    // The material's fields.
    void set_textures(const std::vector<std::shared_ptr<const texture>>* textures) { textures_ = textures; }
    void text(std::string& value) {
        const std::uint32_t length = u32();
        if (failed()) return;
        // Checked before the string is made, so a false length cannot cause a large allocation.
        if (length > left()) {
            fail("a name of " + std::to_string(length) + " bytes claimed, and " + std::to_string(left()) + " are left");
            return;
        }
        value.assign(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
    }
    // Textures are numbered in the order the materials first name them, as the encoder numbers
    // them, so that a mesh has one encoding.
    void image(std::shared_ptr<const texture>& image) {
        // set_textures must have been called before this, as textures_ starts null. Once textures
        // 1 and 2 have been named, 0 to 3 are accepted and 4 is a fault; a failed read gives 0,
        // which names none.
        const std::uint32_t number = u32();
        if (number > textures_->size())
            fail("texture " + std::to_string(number) + " named, and there are " + std::to_string(textures_->size()));
        else if (number > named_ + 1)
            fail("texture " + std::to_string(number) + " named before texture " + std::to_string(named_ + 1));
        else if (number > 0)
            image = (*textures_)[number - 1];
        // Only a first naming moves the count on; naming an earlier texture again leaves it.
        if (!failed() && number == named_ + 1) ++named_;
    }
    std::size_t textures_named() const { return named_; }
    void wrap(texture_wrap& value) {
        const std::uint8_t code = u8();
        // Checked before the cast, so that no value outside the enum's named modes gets into a
        // material.
        if (code > std::uint8_t(texture_wrap::mirrored_repeat)) fail("wrap mode " + std::to_string(code));
        else value = texture_wrap(code);
    }
    // Red, green, blue or alpha.
    void channel(int& value) {
        const std::uint8_t code = u8();
        if (code > 3) fail("texture channel " + std::to_string(code));
        else value = code;
    }
    void number(float& value) { bytes(&value, 4); }
    void numbers(vec3& value) { bytes(&value, sizeof value); }
    void flag(bool& value) {
        const std::uint8_t code = u8();
        // Other non-zero values are refused rather than taken as true, which leaves each flag a
        // single encoding.
        if (code > 1) fail("a flag of " + std::to_string(code));
        value = code == 1;
    }

private:
    // Not owned: the bytes must stay in place while the decoder is used.
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::string fault_;
    const std::vector<std::shared_ptr<const texture>>* textures_ = nullptr;
    std::size_t named_ = 0;
};

// A material's encoded size with an empty name: the least any material takes.
std::size_t smallest_material() {
    const texture_table none;
    std::size_t size = 0;
    const byte_sink count = [&size](const void*, std::size_t bytes) { size += bytes; };
    encoder out(count, none);
    const material plain;
    material_fields(out, plain);
    return size;
}

// Returns null once a fault is recorded. The running total is the caller's, so the memory budget
// covers all textures of the mesh together.
std::shared_ptr<const texture> decode_texture(decoder& in, std::uint64_t& decoded_so_far) {
    auto made = std::make_shared<texture>();
    const std::uint32_t level_count = in.u32();
    if (in.failed()) return nullptr;
    if (level_count == 0 || level_count > most_levels) {
        in.fail("a texture of " + std::to_string(level_count) + " levels");
        return nullptr;
    }
    for (std::uint32_t level = 0; level < level_count; ++level) {
        // Each declarator is finished before the next begins, so width is read before height, as
        // it was written.
        const std::uint32_t width = in.u32(), height = in.u32();
        if (in.failed()) return nullptr;
        if (level == 0) {
            // Levels hold their sizes as int. The bound also keeps width times height below 2^62,
            // so the product that follows cannot overflow.
            if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) {
                in.fail("a texture of " + std::to_string(width) + " x " + std::to_string(height) + " texels");
                return nullptr;
            }
            // Needed for the first level only, as no later level may be larger than the one above
            // it.
            if (std::uint64_t(width) * height > budgets::limit(budgets::texture_texels)) {
                in.fail(std::to_string(width) + " x " + std::to_string(height) + " texels, " +
                        budgets::over(budgets::texture_texels));
                return nullptr;
            }
        } else {
            // Each level half the one before, as make_texture makes them.
            const texture_level& above = made->levels.back();
            // Halves round down but never below 1: 5 x 3 is followed by 2 x 1, then 1 x 1.
            if (int(width) != std::max(1, above.width / 2) || int(height) != std::max(1, above.height / 2)) {
                in.fail("texture level " + std::to_string(level) + " of " + std::to_string(width) + " x " +
                        std::to_string(height) + " after one of " + std::to_string(above.width) + " x " +
                        std::to_string(above.height));
                return nullptr;
            }
        }
        // Four 16-bit channels a texel, every level counted, as the model's textures were.
        decoded_so_far += std::uint64_t(width) * height * 8;
        // Tested before the texels are allocated. A 256 x 256 level adds 65,536 * 8 = 524,288
        // bytes.
        if (decoded_so_far > budgets::limit(budgets::texture_memory)) {
            in.fail("textures of " + budgets::over(budgets::texture_memory, decoded_so_far));
            return nullptr;
        }
        texture_level made_level;
        made_level.width = int(width);
        made_level.height = int(height);
        if (!in.items(made_level.texels, std::uint64_t(width) * height * 4, "texel channels")) return nullptr;
        made->levels.push_back(std::move(made_level));
    }
    // A chain must run down to a single texel. At least one level exists here, since a count of 0
    // was refused.
    const texture_level& last = made->levels.back();
    if (last.width != 1 || last.height != 1) {
        in.fail("a texture whose last level is " + std::to_string(last.width) + " x " + std::to_string(last.height));
        return nullptr;
    }
    return made;
}

// One for each of the items, or none.
bool one_each(decoder& in, std::size_t count, std::size_t items, const char* what, const char* of) {
    // An empty array means the mesh lacks that attribute, which is allowed; a partial one is not.
    if (count == 0 || count == items) return true;
    return in.fail(std::to_string(count) + " " + what + " for " + std::to_string(items) + " " + of);
}

void decode_into(decoder& in, triangle_mesh& mesh) {
    char found[sizeof magic];
    // Bytes too few for the magic have already left their own fault, and the fail below does not
    // replace it.
    if (!in.bytes(found, sizeof found) || std::memcmp(found, magic, sizeof magic) != 0) {
        in.fail("not a mesh of this build of gyrolume");
        return;
    }
    const std::uint32_t texture_count = in.u32();
    // Each texture takes at least its level count, one level's size and one texel.
    if (!in.failed() && texture_count > in.left() / (4 + 8 + 8)) {
        // The least size is 20 bytes, so 100 bytes left allow at most 5 textures.
        in.fail(std::to_string(texture_count) + " textures claimed, and " + std::to_string(in.left()) + " bytes are left");
        return;
    }
    std::vector<std::shared_ptr<const texture>> textures;
    std::uint64_t texture_bytes = 0;
    // Stops at the first fault, so a null texture can only be the last one; no material takes it
    // up, as every later read fails.
    for (std::uint32_t i = 0; i < texture_count && !in.failed(); ++i) textures.push_back(decode_texture(in, texture_bytes));

    in.array(mesh.positions, "positions");
    const std::size_t positions = mesh.positions.size();
    // The && skips the count check when the array did not read. The result can be dropped, because
    // the decoder itself remembers the fault.
    in.array(mesh.normals, "normals") && one_each(in, mesh.normals.size(), positions, "normals", "positions");
    in.array(mesh.colours, "colours") && one_each(in, mesh.colours.size(), positions, "colours", "positions");
    in.array(mesh.texture_coordinates, "texture coordinates") &&
            one_each(in, mesh.texture_coordinates.size(), positions, "texture coordinates", "positions");
    in.array(mesh.occlusion, "occlusion values") && one_each(in, mesh.occlusion.size(), positions, "occlusion values", "positions");

    const std::uint64_t triangle_count = in.u64();
    // The budget is tested before the triangles are allocated; items then tests the count against
    // the bytes left.
    if (!in.failed() && triangle_count > budgets::limit(budgets::model_triangles)) {
        in.fail(budgets::over(budgets::model_triangles, triangle_count));
        return;
    }
    if (!in.items(mesh.triangles, triangle_count, "triangles")) return;
    // After this loop every corner indexes a position, and also each attribute array that is not
    // empty, since those match the positions in length.
    for (const auto& triangle : mesh.triangles)
        for (std::uint32_t corner : triangle)
            if (corner >= positions) {
                in.fail("a triangle names position " + std::to_string(corner) + " of " + std::to_string(positions));
                return;
            }

    const std::uint32_t material_count = in.u32();
    // Bounds the resize below by the bytes left, each material taking at least its size with an
    // empty name.
    if (!in.failed() && material_count > in.left() / smallest_material()) {
        in.fail(std::to_string(material_count) + " materials claimed, and " + std::to_string(in.left()) +
                " bytes are left");
        return;
    }
    // Has to come before the first material is read, since image() looks its numbers up in this
    // list.
    in.set_textures(&textures);
    mesh.materials.resize(in.failed() ? 0 : material_count);
    // Needs no check between materials: after a fault the remaining reads take nothing from the
    // bytes.
    for (material& m : mesh.materials) material_fields(in, m);
    // The encoder writes only textures that some material uses, so one left unnamed cannot have
    // come from it.
    if (!in.failed() && in.textures_named() < textures.size()) {
        in.fail(std::to_string(textures.size() - in.textures_named()) + " of the " + std::to_string(textures.size()) +
                " textures named by no material");
        return;
    }

    in.array(mesh.triangle_materials, "triangle materials") &&
            one_each(in, mesh.triangle_materials.size(), mesh.triangles.size(), "triangle materials", "triangles");
    // The array may be empty; otherwise each entry must name a material that exists.
    for (std::uint32_t index : mesh.triangle_materials)
        if (!in.failed() && index >= mesh.materials.size()) {
            in.fail("a triangle names material " + std::to_string(index) + " of " + std::to_string(mesh.materials.size()));
            return;
        }
    // A complete mesh followed by more bytes is refused, so the size given must be exactly the
    // mesh's.
    if (!in.failed() && !in.at_end()) in.fail(std::to_string(in.left()) + " bytes after the mesh");
}

}  // namespace

void encode_mesh(const triangle_mesh& mesh, const byte_sink& write) {
    texture_table table;
    texture_collector collect{table};
    // A first walk only numbers the textures, because they are written ahead of the materials that
    // refer to them.
    for (const material& m : mesh.materials) material_fields(collect, m);
    encoder out(write, table);
    out.bytes(magic, sizeof magic);
    out.u32(std::uint32_t(table.textures.size()));
    for (const texture* image : table.textures) {
        out.u32(std::uint32_t(image->levels.size()));
        for (const texture_level& level : image->levels) {
            out.u32(std::uint32_t(level.width));
            out.u32(std::uint32_t(level.height));
            // No count is written: the decoder expects width * height * 4 values, so a level must
            // hold exactly that many.
            out.bytes(level.texels.data(), level.texels.size() * sizeof level.texels[0]);
        }
    }
    out.array(mesh.positions);
    out.array(mesh.normals);
    out.array(mesh.colours);
    out.array(mesh.texture_coordinates);
    out.array(mesh.occlusion);
    out.array(mesh.triangles);
    out.u32(std::uint32_t(mesh.materials.size()));
    for (const material& m : mesh.materials) material_fields(out, m);
    out.array(mesh.triangle_materials);
}

std::uint64_t encoded_mesh_size(const triangle_mesh& mesh) {
    std::uint64_t size = 0;
    // Runs the real encoding into a sink that only adds up lengths, so the size cannot drift from
    // what encode_mesh writes, and no bytes are copied.
    encode_mesh(mesh, [&size](const void*, std::size_t count) { size += count; });
    return size;
}

std::uint64_t max_encoded_mesh_bytes() {
    // A triangle's indices and material, and for each of its corners a position, a normal, a
    // colour, a texture coordinate and an occlusion value: no triangle shares a corner.
    constexpr std::uint64_t per_triangle = 12 + 4 + 3 * (12 + 12 + 12 + 8 + 4);
    // Each triangle counts for 16 + 3 * 48 = 160 bytes, so a limit of 1,000,000 triangles would
    // allow 160,000,000 bytes for them.
    const std::uint64_t triangles = budgets::limit(budgets::model_triangles);
    const std::uint64_t textures = budgets::limit(budgets::texture_memory);
    const std::uint64_t most = UINT64_MAX - material_allowance;
    // Tests by division and subtraction so that nothing overflows; the second test relies on the
    // first having passed. Limits too large for 64 bits give `most` instead of a wrapped, small
    // number.
    if (triangles > most / per_triangle || textures > most - triangles * per_triangle) return most;
    return triangles * per_triangle + textures + material_allowance;
}

decoded_mesh decode_mesh(const std::uint8_t* bytes, std::size_t size) {
    decoder in(bytes, size);
    auto mesh = std::make_shared<triangle_mesh>();
    decode_into(in, *mesh);
    // A mesh filled only in part is dropped here; the caller gets either a whole mesh or the first
    // fault's text.
    if (in.failed()) return {nullptr, in.fault()};
    return {mesh, {}};
}

}  // namespace host
