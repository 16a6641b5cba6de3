// The reading process's reply: what its writer sends, gyrolume's reader takes back however the
// pipe cuts it, and a message that no reader sends is refused before its body is received.
#include "host/model/reader_reply.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

#include "host/model/mesh_transfer.h"

namespace host {
namespace {

// What a writer sends, through a file.
std::string written(const std::function<void(reply_writer&)>& send) {
    // A temporary file stands in for the pipe, so all messages can be sent before any are read
    // back.
    std::FILE* file = std::tmpfile();
    reply_writer writer(fileno(file));
    send(writer);
    // The writer works on the descriptor beneath the stream, so stdio has nothing buffered and the
    // position equals the number of bytes sent.
    std::string bytes(std::size_t(std::ftell(file)), '\0');
    // The descriptor is shared and now stands at the end, so reading must start over from the
    // beginning.
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// The smallest mesh with something to count: three corners and one triangle, seen later as "mesh
// of 1".
triangle_mesh triangle() {
    triangle_mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}};
    return mesh;
}

// Sends one message of each kind but failure, plus an empty warning, and expects the same four in
// order for each way of cutting the bytes.
TEST(reader_reply, messages_come_back_whole_however_the_bytes_are_cut) {
    const std::string bytes = written([](reply_writer& out) {
        out.warning("model.obj: not read: ../outside.png");
        // 0.25 is exact in binary, so the text compared below is exactly 0.250000.
        out.progress(0.25f);
        // An empty body checks that a message is handed over when its header alone completes it.
        out.warning("");
        out.mesh(triangle());
    });
    // Pieces of 1, 2 and 5 cut headers apart, 9 makes the first call end exactly after a header,
    // and the full size delivers all four messages in one call.
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(9), bytes.size()}) {
        reply_reader reader;
        std::vector<std::string> seen;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter than the others.
            const std::size_t count = std::min(piece, bytes.size() - at);
            EXPECT_EQ(reader.take(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, count,
                                  [&](reply_message& message) {
                                      if (message.kind == reply_kind::progress) {
                                          float share;
                                          // The body is a vector of bytes, so the float is copied
                                          // out rather than read through a cast pointer. The
                                          // reader has already made sure there are exactly four
                                          // bytes.
                                          std::memcpy(&share, message.body.data(), sizeof share);
                                          seen.push_back("progress " + std::to_string(share));
                                      } else if (message.kind == reply_kind::mesh) {
                                          const decoded_mesh mesh = decode_mesh(message.body.data(), message.body.size());
                                          // A mesh that fails to decode shows up as "mesh of 0",
                                          // which fails the comparison instead of dereferencing
                                          // null.
                                          seen.push_back("mesh of " + std::to_string(mesh.mesh ? mesh.mesh->triangles.size() : 0));
                                      } else {
                                          seen.push_back("warning " + reply_text(message));
                                      }
                                  }),
                      "")
                    << piece;
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"warning model.obj: not read: ../outside.png", "progress 0.250000",
                                                  "warning ", "mesh of 1"}))
                << piece;
        EXPECT_TRUE(reader.finished()) << piece;
        // The mesh is the last message and was complete, so no header is left half handled.
        EXPECT_FALSE(reader.inside_message()) << piece;
    }
}

// The bytes after the failure are neither a fault nor a message: take leaves its loop once
// finished_ is set and answers an empty string.
TEST(reader_reply, a_failure_is_the_last_message) {
    const std::string bytes =
            written([](reply_writer& out) { out.failure("model.ply: cannot read the model: no faces"); }) + "more";
    reply_reader reader;
    std::vector<std::string> seen;
    EXPECT_EQ(reader.take(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                          [&](reply_message& message) { seen.push_back(reply_text(message)); }),
              "");
    EXPECT_EQ(seen, std::vector<std::string>{"model.ply: cannot read the model: no faces"});
    EXPECT_TRUE(reader.finished());
}

TEST(reader_reply, a_text_longer_than_a_message_holds_is_cut_by_its_writer) {
    const std::string bytes = written([](reply_writer& out) { out.warning(std::string(100000, 'w')); });
    // 9 header bytes and the 65536 bytes a text may hold; the other 34464 letters are dropped.
    EXPECT_EQ(bytes.size(), 9u + 65536u);
}

// bytes is what reaches the reader, and fault is the whole answer expected from take, not just its
// beginning.
struct refused_reply {
    const char* name;
    std::string bytes;
    std::string fault;
};

// googletest finds this by argument type and prints the case's name rather than its raw bytes.
void PrintTo(const refused_reply& c, std::ostream* out) { *out << c.name; }

class reader_reply_refuses : public ::testing::TestWithParam<refused_reply> {};

TEST_P(reader_reply_refuses, a_message_no_reader_sends) {
    reply_reader reader;
    int messages = 0;
    EXPECT_EQ(reader.take(reinterpret_cast<const std::uint8_t*>(GetParam().bytes.data()), GetParam().bytes.size(),
                          [&](reply_message&) { ++messages; }),
              GetParam().fault);
    // The fault is found from the header, so the handler must not have been called even where a
    // body follows.
    EXPECT_EQ(messages, 0);
}

// The unknown kind is nine bytes long because the reader judges a header only when it is complete;
// 88 is the code of X. The long warning is one byte over the limit. The overlong cases carry no
// body, which shows that the claim alone is refused, while the progress case has all 3 bytes it
// claims and still fails because a float takes 4.
INSTANTIATE_TEST_SUITE_P(
        cases, reader_reply_refuses,
        ::testing::Values(
                refused_reply{"of_unknown_kind", "Xabcdefgh", "a message of unknown kind 88"},
                refused_reply{"a_long_warning", reply_header(reply_kind::warning, 65537),
                              "a message of kind W claims 65537 bytes, and such a message holds at most 65536"},
                refused_reply{"a_long_failure", reply_header(reply_kind::failure, std::uint64_t(1) << 40),
                              "a message of kind E claims 1099511627776 bytes, and such a message holds at most 65536"},
                refused_reply{"a_progress_not_a_float", reply_header(reply_kind::progress, 3) + "abc",
                              "a message of kind P claims 3 bytes, and such a message holds 4"},
                refused_reply{"a_mesh_beyond_the_budgets", reply_header(reply_kind::mesh, UINT64_MAX),
                              "a message of kind M claims 18446744073709551615 bytes, and such a message holds at most " +
                                      std::to_string(max_encoded_mesh_bytes())}),
        [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host
