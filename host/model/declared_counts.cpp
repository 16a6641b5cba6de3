#include "host/model/declared_counts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "budgets/budgets.h"
#include "host/model/long_references.h"
#include "host/model/model_loader.h"

namespace host {

namespace {

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// ---- PLY: "element NAME COUNT" lines, each followed by its properties, up to "end_header".

// Bytes of one value of a PLY scalar type, 0 for a name that is none.
int ply_type_size(const std::string& type) {
    static const std::map<std::string, int> sizes = {
        {"char", 1},  {"uchar", 1},  {"int8", 1},  {"uint8", 1},   {"short", 2},   {"ushort", 2},
        {"int16", 2}, {"uint16", 2}, {"int", 4},   {"uint", 4},    {"int32", 4},   {"uint32", 4},
        {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8},
    };
    auto found = sizes.find(type);
    return found == sizes.end() ? 0 : found->second;
}

struct ply_element {
    std::string name;
    std::uint64_t count = 0;
    std::uint64_t least_bytes = 0;  // the fewest bytes one element can take
};

void check_ply(const std::string& path, std::FILE* in, std::uint64_t file_size) {
    // A header longer than this is not one the library reads either.
    constexpr std::size_t max_header = 1 << 16;
    std::string header;
    bool ended = false;
    std::size_t line_start = 0;
    for (int letter; !ended && header.size() < max_header && (letter = std::fgetc(in)) != EOF;) {
        header += char(letter);
        if (letter != '\n') continue;
        const std::string line = header.substr(line_start, header.size() - 1 - line_start);
        ended = line == "end_header" || line == "end_header\r";
        line_start = header.size();
    }
    // The model library looks for the end of a header it never finds for ever.
    if (!ended)
        throw model_error(path + ": cannot read the model: its PLY header has no end_header line in its first " +
                          std::to_string(max_header) + " bytes");
    std::istringstream lines(header);
    bool ascii = false;
    std::vector<ply_element> elements;
    int number = 0;
    // The lines that declare the layout must be as PLY defines them, since the model library
    // stumbles on others; a line of no kind (some writers put free text there) is passed over.
    auto malformed = [&] {
        return model_error(path + ": cannot read the model: line " + std::to_string(number) +
                           " of its PLY header is not one PLY has");
    };
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string keyword, rest;
        words >> keyword;
        if (number == 1 || keyword == "comment" || keyword == "obj_info" || keyword == "end_header") continue;
        if (keyword == "format") {
            std::string kind, version;
            words >> kind >> version;
            if (kind != "ascii" && kind != "binary_little_endian" && kind != "binary_big_endian") throw malformed();
            ascii = kind == "ascii";
        } else if (keyword == "element") {
            ply_element element;
            if (!(words >> element.name >> element.count) || (words >> rest)) throw malformed();
            elements.push_back(element);
        } else if (keyword == "property" && !elements.empty()) {
            std::string type, count_type, item_type, name;
            words >> type;
            std::uint64_t bytes = 0;
            if (type == "list") {
                words >> count_type >> item_type >> name;
                if (!ply_type_size(count_type) || !ply_type_size(item_type)) throw malformed();
                bytes = std::uint64_t(ply_type_size(count_type));
            } else {
                words >> name;
                if (!ply_type_size(type)) throw malformed();
                bytes = std::uint64_t(ply_type_size(type));
            }
            if (name.empty() || (words >> rest)) throw malformed();
            // As text each value takes a digit and a separator at least.
            elements.back().least_bytes += ascii ? 2 : bytes;
        }
    }
    const std::uint64_t body = file_size - std::min<std::uint64_t>(file_size, header.size());
    std::uint64_t least = 0;
    for (const ply_element& element : elements) {
        if (element.name == "face" && element.count > budgets::limit(budgets::model_triangles))
            throw model_error(path + ": the header claims " + std::to_string(element.count) + " faces: " +
                              budgets::over(budgets::model_triangles));
        // What the library allocates stays within a few times the file, which may be cut short a little.
        const std::uint64_t each = std::max<std::uint64_t>(element.least_bytes, 1), room = 2 * body + 1024;
        if (element.count > room / each || least + element.count * each > room)
            throw model_error(path + ": cannot read the model: the header claims " + std::to_string(element.count) +
                              " " + element.name + " elements of at least " + std::to_string(each) +
                              (each == 1 ? " byte" : " bytes") + " each, and the file has " + std::to_string(body) +
                              " bytes after its header");
        least += element.count * each;
    }
}

// ---- glTF: the JSON's nesting, each node's "children" as edges of the node tree, each
// image's "uri" as far as the model library keeps it, and the text of the materials.

class gltf_scanner {
public:
    explicit gltf_scanner(std::uint64_t max_depth) : max_depth_(max_depth) {}

    // Takes the JSON text piece by piece; false once it nests deeper than the budget.
    bool feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            bool was_in[std::size(kept_)];
            for (std::size_t k = 0; k < std::size(kept_); ++k) was_in[k] = inside(kept_[k]);
            if (!take(data[i])) return false;
            for (std::size_t k = 0; k < std::size(kept_); ++k) {
                if (was_in[k] || inside(kept_[k])) kept_[k].text += data[i];
                if (was_in[k] && !inside(kept_[k])) kept_[k].done = true;
            }
        }
        return true;
    }
    void finish() { end_scalar(); }

    // Parent and child node indices, as the file names them.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& edges() const { return edges_; }
    std::uint64_t nodes() const { return nodes_; }
    const std::map<std::string, std::size_t>& cut_references() const { return cut_; }
    // The first top-level "materials", "textures" and "images" arrays as the file writes them;
    // empty without one.
    const std::string& materials() const { return kept_[0].text; }
    const std::string& textures() const { return kept_[1].text; }
    const std::string& images() const { return kept_[2].text; }

private:
    enum class kind { other, root, node_list, node, children, image_list, image };
    struct kept_array {
        const char* key;
        std::size_t level = 0;  // its depth once met
        bool done = false;
        std::string text;
    };
    bool inside(const kept_array& k) const { return k.level > 0 && !k.done && stack_.size() >= k.level; }
    struct frame {
        bool object;
        kind what;
        std::uint64_t element = 0;  // arrays: the element under way
        std::uint64_t node = 0;     // a node, or a node's children: the node's index
        bool expect_key = true;   // objects
        std::string key;          // objects: the key of the value under way
    };

    bool take(char letter) {
        if (in_string_) {
            if (unicode_digits_ > 0) {
                take_unicode_digit(letter);
            } else if (escaped_) {
                escaped_ = false;
                if (letter == 'u') unicode_digits_ = 4, unicode_ = 0;
                else take_string_byte(unescaped(letter));
            } else if (letter == '\\') {
                escaped_ = true;
            } else if (letter == '"') {
                end_string();
            } else {
                take_string_byte(letter);
            }
            return true;
        }
        if ((letter >= '0' && letter <= '9') || letter == '-' || letter == '+' || letter == '.' || letter == 'e' ||
            letter == 'E' || (letter >= 'a' && letter <= 'z')) {
            scalar_ += letter;
            return true;
        }
        end_scalar();
        switch (letter) {
            case '"':
                in_string_ = true;
                string_.clear();
                capture_ = !stack_.empty() && stack_.back().object && stack_.back().expect_key;
                uri_ = !capture_ && !stack_.empty() && stack_.back().what == kind::image && stack_.back().key == "uri";
                uri_bytes_ = 0;
                return true;
            case '{':
            case '[': return open(letter == '{');
            case '}':
            case ']':
                if (!stack_.empty()) stack_.pop_back();
                return true;
            case ':':
                if (!stack_.empty() && stack_.back().object) stack_.back().expect_key = false;
                return true;
            case ',':
                if (!stack_.empty()) {
                    if (stack_.back().object) stack_.back().expect_key = true;
                    else ++stack_.back().element;
                }
                return true;
            default: return true;
        }
    }

    bool open(bool object) {
        if (stack_.size() >= max_depth_) return false;
        kind what = kind::other;
        std::uint64_t node = 0;
        if (stack_.empty()) {
            what = object ? kind::root : kind::other;
        } else {
            const frame& parent = stack_.back();
            if (parent.what == kind::root && parent.key == "nodes" && !object) {
                what = kind::node_list;
            } else if (parent.what == kind::node_list && object) {
                what = kind::node, node = parent.element;
                nodes_ = std::max(nodes_, node + 1);
            } else if (parent.what == kind::node && parent.key == "children" && !object) {
                what = kind::children, node = parent.node;
            } else if (parent.what == kind::root && parent.key == "images" && !object) {
                what = kind::image_list;
            } else if (parent.what == kind::image_list && object) {
                what = kind::image;
            }
            if (parent.what == kind::root && !object)
                for (kept_array& k : kept_)
                    if (parent.key == k.key && k.level == 0) k.level = stack_.size() + 1;
        }
        stack_.push_back({object, what, 0, node, true, {}});
        return true;
    }

    void end_string() {
        in_string_ = false;
        if (capture_) stack_.back().key = string_;
        // A data: URI the library decodes itself, whatever its length.
        if (uri_ && uri_bytes_ >= model_library_string_bytes && string_.rfind("data:", 0) != 0) cut_[string_] = uri_bytes_;
        uri_ = false;
    }

    static char unescaped(char letter) {
        switch (letter) {
            case 'b': return '\b';
            case 'f': return '\f';
            case 'n': return '\n';
            case 'r': return '\r';
            case 't': return '\t';
            default: return letter;  // '"', '\\', '/'
        }
    }

    // A key's or a uri's bytes as the library holds them, JSON escapes undone (a key written
    // "n\u006fdes" is "nodes" all the same); of a uri, the first it keeps, and their count.
    void take_string_byte(char byte) {
        if (uri_) {
            if (string_.size() < model_library_string_bytes - 1) string_ += byte;
            ++uri_bytes_;
        } else if (capture_) {
            string_ += byte;
        }
    }

    // \uXXXX as UTF-8; a surrogate pair makes one character.
    void take_unicode_digit(char letter) {
        const int digit = letter >= '0' && letter <= '9'   ? letter - '0'
                          : letter >= 'a' && letter <= 'f' ? letter - 'a' + 10
                          : letter >= 'A' && letter <= 'F' ? letter - 'A' + 10
                                                           : 0;
        unicode_ = unicode_ << 4 | std::uint32_t(digit);
        if (--unicode_digits_ > 0 || !(uri_ || capture_)) return;
        std::uint32_t code = unicode_;
        if (code >= 0xd800 && code < 0xdc00) {
            high_surrogate_ = code;
            return;
        }
        if (code >= 0xdc00 && code < 0xe000 && high_surrogate_)
            code = 0x10000 + ((high_surrogate_ - 0xd800) << 10) + (code - 0xdc00);
        high_surrogate_ = 0;
        if (code < 0x80) {
            take_string_byte(char(code));
        } else if (code < 0x800) {
            take_string_byte(char(0xc0 | code >> 6)), take_string_byte(char(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            take_string_byte(char(0xe0 | code >> 12)), take_string_byte(char(0x80 | (code >> 6 & 0x3f)));
            take_string_byte(char(0x80 | (code & 0x3f)));
        } else {
            take_string_byte(char(0xf0 | code >> 18)), take_string_byte(char(0x80 | (code >> 12 & 0x3f)));
            take_string_byte(char(0x80 | (code >> 6 & 0x3f))), take_string_byte(char(0x80 | (code & 0x3f)));
        }
    }

    void end_scalar() {
        if (scalar_.empty()) return;
        if (!stack_.empty() && stack_.back().what == kind::children) {
            char* end = nullptr;
            errno = 0;
            const unsigned long long child = std::strtoull(scalar_.c_str(), &end, 10);
            if (errno == 0 && *end == '\0' && scalar_[0] != '-') edges_.push_back({stack_.back().node, child});
        }
        scalar_.clear();
    }

    std::uint64_t max_depth_;
    std::vector<frame> stack_;
    bool in_string_ = false, escaped_ = false, capture_ = false, uri_ = false;
    int unicode_digits_ = 0;  // of a \\u escape, still to come
    std::uint32_t unicode_ = 0, high_surrogate_ = 0;
    std::string string_, scalar_;
    std::size_t uri_bytes_ = 0;
    std::map<std::string, std::size_t> cut_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> edges_;
    std::uint64_t nodes_ = 0;
    kept_array kept_[3] = {{"materials"}, {"textures"}, {"images"}};
};

std::string over_depth(std::uint64_t depth) {
    return std::to_string(depth) + " levels, " + budgets::over(budgets::model_depth);
}

// The node tree: each node one parent at most, no cycle, and no deeper than the budget.
void check_node_tree(const std::string& path, const gltf_scanner& scanned, std::uint64_t max_depth) {
    const std::uint64_t count = scanned.nodes();
    std::vector<std::vector<std::uint64_t>> children(count);
    std::vector<bool> has_parent(count, false);
    for (const auto& [parent, child] : scanned.edges()) {
        if (parent >= count || child >= count) continue;  // for the library to refuse
        if (has_parent[child])
            throw model_error(path + ": cannot read the model: node " + std::to_string(child) +
                              " is the child of more than one node");
        has_parent[child] = true;
        children[parent].push_back(child);
    }
    // Every node is reached from a root once, since none has two parents; what is not reached
    // lies on a cycle.
    std::vector<bool> reached(count, false);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pending;  // node, its depth
    for (std::uint64_t node = 0; node < count; ++node)
        if (!has_parent[node]) pending.push_back({node, 1});
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        reached[node] = true;
        if (depth > max_depth)
            throw model_error(path + ": cannot read the model: its nodes nest " + over_depth(depth));
        for (std::uint64_t child : children[node]) pending.push_back({child, depth + 1});
    }
    for (std::uint64_t node = 0; node < count; ++node)
        if (!reached[node])
            throw model_error(path + ": cannot read the model: node " + std::to_string(node) + " is its own ancestor");
}

std::uint32_t little32(const unsigned char* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

long_references check_gltf(const std::string& path, std::FILE* in, bool binary, std::uint64_t file_size) {
    // The JSON of a binary glTF is its first chunk, after the 12-byte header.
    std::uint64_t length = file_size;
    if (binary) {
        unsigned char head[20];
        if (std::fseek(in, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, in) != sizeof head) return {};
        if (std::memcmp(head + 16, "JSON", 4) != 0) return {};  // for the library to refuse
        length = std::min<std::uint64_t>(little32(head + 12), file_size - 20);
    } else if (std::fseek(in, 0, SEEK_SET) != 0) {
        return {};
    }
    const std::uint64_t max_depth = budgets::limit(budgets::model_depth);
    // The node tree sits a few levels into the JSON: the JSON may nest that much more.
    gltf_scanner scanner(max_depth + 4);
    char buffer[1 << 16];
    while (length > 0) {
        const std::size_t got = std::fread(buffer, 1, std::size_t(std::min<std::uint64_t>(length, sizeof buffer)), in);
        if (got == 0) break;
        length -= got;
        if (!scanner.feed(buffer, got))
            throw model_error(path + ": cannot read the model: its JSON nests more than " +
                              std::to_string(max_depth + 4) + " levels; " + budgets::over(budgets::model_depth));
    }
    scanner.finish();
    check_node_tree(path, scanner, max_depth);
    return {true, scanner.cut_references(), scanner.materials(), scanner.textures(), scanner.images()};
}

}  // namespace

long_references check_declared_counts(const std::string& path, std::uint64_t file_size) {
    file_handle in(std::fopen(path.c_str(), "rb"));
    if (!in) throw model_error(path + ": " + std::strerror(errno));
    char start[4] = {};
    const std::size_t got = std::fread(start, 1, sizeof start, in.get());
    if (got >= 4 && std::memcmp(start, "ply", 3) == 0 && (start[3] == '\n' || start[3] == '\r')) {
        std::fseek(in.get(), 0, SEEK_SET);
        check_ply(path, in.get(), file_size);
        return {};
    }
    if (got == 4 && std::memcmp(start, "glTF", 4) == 0) return check_gltf(path, in.get(), true, file_size);
    // A text glTF is a JSON object; so is nothing else the library reads that starts with one.
    std::size_t at = 0;
    while (at < got && (start[at] == ' ' || start[at] == '\n' || start[at] == '\r' || start[at] == '\t')) ++at;
    const std::string extension = path.size() >= 5 ? path.substr(path.size() - 5) : "";
    if ((at < got && start[at] == '{') || extension == ".gltf") return check_gltf(path, in.get(), false, file_size);
    return {};
}

}  // namespace host
