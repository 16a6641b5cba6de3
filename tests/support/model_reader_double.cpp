// A stand-in for gyrolume-model-reader, placed by a test under that name in a folder that
// GYROLUME_LIBRARY_DIR names: it does what the first word of its model file says, as a reader
// whose model library misbehaves would. A file that begins with no such word is handed to the
// real reader, with the build's own folder of libraries.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/model/mesh_transfer.h"
#include "host/model/reader_reply.h"

namespace {

constexpr int reply = 3;

void send(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(reply, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) std::exit(9);
        done += std::size_t(wrote);
    }
}

host::triangle_mesh triangle() {
    host::triangle_mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}};
    return mesh;
}

std::string encoded(const host::triangle_mesh& mesh) {
    std::string bytes;
    host::encode_mesh(mesh, [&bytes](const void* data, std::size_t count) {
        bytes.append(static_cast<const char*>(data), count);
    });
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string path = argv[argc - 1];
    std::ifstream in(path, std::ios::binary);
    std::string word;
    in >> word;
    host::reply_writer writer(reply);
    if (word == "abort") {
        std::fprintf(stderr, "reading the faces\ncorrupted size vs. prev_size\n");
        std::abort();
    } else if (word == "segfault") {
        std::fprintf(stderr, "reading the faces\n");
        std::fflush(stderr);
        raise(SIGSEGV);
    } else if (word == "loop") {
        // A model library that never ends: only its processor-time budget stops it. Where it
        // runs, for a test to see that it is gone.
        std::ofstream(path + ".pid") << getpid() << "\n";
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    } else if (word == "killed") {
        // Killed as a person or a scheduler kills it, neither for time nor for memory.
        raise(SIGKILL);
    } else if (word == "exit") {
        return 3;
    } else if (word == "exit_saying") {
        std::fprintf(stderr, "gyrolume-model-reader: something first\ncannot map the model library\n");
        return 4;
    } else if (word == "silent") {
        return 0;
    } else if (word == "truncated") {
        const std::string mesh = encoded(triangle());
        send(host::reply_header(host::reply_kind::mesh, mesh.size()) + mesh.substr(0, mesh.size() / 2));
        return 0;
    } else if (word == "garbage") {
        send("this is no reply at all");
        return 0;
    } else if (word == "huge_reply") {
        send(host::reply_header(host::reply_kind::mesh, std::uint64_t(1) << 62));
        return 0;
    } else if (word == "huge_count") {
        // A whole message whose mesh claims 2^40 positions.
        std::string mesh = encoded(triangle());
        const std::uint64_t claimed = std::uint64_t(1) << 40;
        std::memcpy(&mesh[8], &claimed, sizeof claimed);
        send(host::reply_header(host::reply_kind::mesh, mesh.size()) + mesh);
        return 0;
    } else if (word == "not_a_mesh") {
        send(host::reply_bytes(host::reply_kind::mesh, "mesh!"));
        return 0;
    } else if (word == "failure") {
        writer.failure(path + ": cannot read the model: a failure of its own");
        return 0;
    } else if (word == "talks") {
        // Warnings and shares, then silence for a while (the caller keeps its spinner turning), then the mesh.
        writer.warning(path + ": not read: one.png");
        writer.progress(0.5f);
        writer.warning(path + ": not read: two.png");
        usleep(400 * 1000);
        writer.mesh(triangle());
        return 0;
    }
    setenv("GYROLUME_LIBRARY_DIR", GYROLUME_BUILD_DIR, 1);
    argv[0] = const_cast<char*>(GYROLUME_BUILD_DIR "/gyrolume-model-reader");
    execv(argv[0], argv);
    std::perror(argv[0]);
    return 5;
}
