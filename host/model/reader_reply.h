#pragma once
// What the model-reading process tells gyrolume on its pipe, as it reads: warnings and shares
// read as they come, then the mesh or why there is none. Each message is a kind byte and an
// 8-byte little-endian length, then that many bytes. The writer is the reading process's; the
// reader, gyrolume's, takes the bytes as they arrive and refuses a message that is not one of
// these or claims more than such a message may hold, before receiving it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/render/triangle_mesh.h"

namespace host {

enum class reply_kind : std::uint8_t {
    warning = 'W',   // text
    progress = 'P',  // a float, the share read
    mesh = 'M',      // the mesh, as mesh_transfer encodes it; the last message
    failure = 'E',   // text, "path: what is wrong"; the last message
};

// The header of a message: its kind and the length of what follows.
std::string reply_header(reply_kind kind, std::uint64_t length);
// A message of text whole, as the writer sends it: for a reply made before it is needed.
std::string reply_bytes(reply_kind kind, const std::string& text);

// Writes each message whole to a descriptor; a failed write ends the process (the reader's
// reader is gone).
class reply_writer {
public:
    explicit reply_writer(int descriptor) : descriptor_(descriptor) {}
    void warning(const std::string& text);
    void progress(float share);
    void mesh(const triangle_mesh& mesh);
    void failure(const std::string& text);

private:
    void header(reply_kind kind, std::uint64_t length);
    void text(reply_kind kind, const std::string& text);
    void write(const void* bytes, std::size_t count);
    void flush();

    int descriptor_;
    std::vector<std::uint8_t> pending_;
};

struct reply_message {
    reply_kind kind;
    std::vector<std::uint8_t> body;
};

class reply_reader {
public:
    // Takes the bytes that came and hands each message completed to `each`; answers "" or what
    // is wrong with the reply, after which it takes nothing more.
    std::string take(const std::uint8_t* bytes, std::size_t count, const std::function<void(reply_message&)>& each);
    // Whether a message has begun and not ended.
    bool inside_message() const { return header_size_ > 0; }
    // Whether the last message (the mesh or a failure) has come.
    bool finished() const { return finished_; }

private:
    std::string fault_;
    std::uint8_t header_[9] = {};
    std::size_t header_size_ = 0;
    std::uint64_t length_ = 0;
    reply_message message_{reply_kind::warning, {}};
    bool finished_ = false;
};

// Text of a warning or failure from its body.
std::string reply_text(const reply_message& message);

}  // namespace host
