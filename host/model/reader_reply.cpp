/*
 * Frames messages for a pipe and takes them apart again. The writer gathers header and body in
 * pending_, which goes to the descriptor once it holds 64 KiB and at the end of each message. The
 * reader keeps its place between calls in the header bytes, the claimed length and the partly
 * filled message, so its input may be cut anywhere. Both sides share the text limit: the writer
 * cuts to it and the reader refuses what exceeds it.
 */
#include "host/model/reader_reply.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/model/mesh_transfer.h"

namespace host {

namespace {

// One kind byte and eight length bytes; header_ in reply_reader must be as long.
constexpr std::size_t header_bytes = 9;
// A warning or a failure names a file or two and a cause: far less than this.
constexpr std::uint64_t most_text_bytes = 64 * 1024;
constexpr std::size_t write_buffer = 1 << 16;

std::uint64_t most_bytes(reply_kind kind) {
    switch (kind) {
        case reply_kind::warning:
        case reply_kind::failure: return most_text_bytes;
        case reply_kind::progress: return sizeof(float);
        case reply_kind::mesh: return max_encoded_mesh_bytes();
    }
    // Only a value outside the enum gets here, and take rules those out with known() before
    // asking.
    return 0;
}

bool known(std::uint8_t kind) {
    for (reply_kind each : {reply_kind::warning, reply_kind::progress, reply_kind::mesh, reply_kind::failure})
        if (kind == std::uint8_t(each)) return true;
    return false;
}

}  // namespace

void reply_writer::write(const void* bytes, std::size_t count) {
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    pending_.insert(pending_.end(), from, from + count);
    if (pending_.size() >= write_buffer) flush();
}

void reply_writer::flush() {
    // write may accept only part of the bytes, so done moves on by what was taken. An interrupted
    // call is repeated from the same place.
    for (std::size_t done = 0; done < pending_.size();) {
        const ssize_t wrote = ::write(descriptor_, pending_.data() + done, pending_.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        // _exit skips exit handlers and stdio flushing.
        if (wrote <= 0) _exit(1);
        done += std::size_t(wrote);
    }
    pending_.clear();
}

std::string reply_header(reply_kind kind, std::uint64_t length) {
    std::string bytes(1, char(kind));
    // Lowest byte first: 65537 becomes 01 00 01 and five zero bytes.
    for (int i = 0; i < 8; ++i) bytes += char(std::uint8_t(length >> (8 * i)));
    return bytes;
}

std::string reply_bytes(reply_kind kind, const std::string& text) {
    const std::string said = text.substr(0, most_text_bytes);
    // The length comes from the cut text, so the header matches the body that follows it.
    return reply_header(kind, said.size()) + said;
}

void reply_writer::header(reply_kind kind, std::uint64_t length) {
    const std::string bytes = reply_header(kind, length);
    write(bytes.data(), bytes.size());
}

void reply_writer::text(reply_kind kind, const std::string& text) {
    const std::string bytes = reply_bytes(kind, text);
    write(bytes.data(), bytes.size());
    flush();
}

void reply_writer::warning(const std::string& text) { this->text(reply_kind::warning, text); }

void reply_writer::progress(float share) {
    header(reply_kind::progress, sizeof share);
    write(&share, sizeof share);
    // Sent at once, or the share would wait in pending_ until other messages filled the buffer.
    flush();
}

void reply_writer::mesh(const triangle_mesh& mesh) {
    // The length goes out before the body is encoded, so encoded_mesh_size must agree exactly with
    // what encode_mesh hands over; otherwise the reader would miss the end of the message.
    header(reply_kind::mesh, encoded_mesh_size(mesh));
    encode_mesh(mesh, [this](const void* bytes, std::size_t count) { write(bytes, count); });
    flush();
}

void reply_writer::failure(const std::string& text) { this->text(reply_kind::failure, text); }

std::string reply_reader::take(const std::uint8_t* bytes, std::size_t count,
                               const std::function<void(reply_message&)>& each) {
    while (fault_.empty() && !finished_ && count > 0) {
        if (header_size_ < header_bytes) {
            const std::size_t part = std::min(count, header_bytes - header_size_);
            std::memcpy(header_ + header_size_, bytes, part);
            header_size_ += part, bytes += part, count -= part;
            // The bytes ran out within the header; the next call goes on from header_size_.
            if (header_size_ < header_bytes) break;
            if (!known(header_[0])) {
                fault_ = "a message of unknown kind " + std::to_string(header_[0]);
                break;
            }
            message_.kind = reply_kind(header_[0]);
            length_ = 0;
            for (int i = 0; i < 8; ++i) length_ |= std::uint64_t(header_[1 + i]) << (8 * i);
            const std::uint64_t most = most_bytes(message_.kind);
            // A progress body must be exactly one float; the other kinds may be shorter than their
            // limit.
            if (length_ > most || (message_.kind == reply_kind::progress && length_ != most)) {
                fault_ = "a message of kind " + std::string(1, char(header_[0])) + " claims " + std::to_string(length_) +
                         " bytes, and such a message holds " +
                         (message_.kind == reply_kind::progress ? "" : "at most ") + std::to_string(most);
                break;
            }
            // Cleared here because the handler gets the message by non-const reference and may
            // have changed or moved the body.
            message_.body.clear();
        }
        // The body grows by what has come, never by what the header claims.
        const std::size_t part = std::size_t(std::min<std::uint64_t>(count, length_ - message_.body.size()));
        message_.body.insert(message_.body.end(), bytes, bytes + part);
        bytes += part, count -= part;
        if (message_.body.size() == length_) {
            // State is settled before the handler runs, so inside_message() and finished() are
            // already right if it asks.
            header_size_ = 0;
            finished_ = message_.kind == reply_kind::mesh || message_.kind == reply_kind::failure;
            each(message_);
        }
    }
    // A fault stays set, so later calls skip the loop and answer the same text.
    return fault_;
}

std::string reply_text(const reply_message& message) {
    return std::string(message.body.begin(), message.body.end());
}

}  // namespace host
