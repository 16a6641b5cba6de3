// The movie-file library's Windows file code and a whole conversion, run under Wine: 64-bit
// offsets through the system's calls, replacing by MoveFileEx, file identity, and paths with
// backslashes. Exits 0 when every check holds and names each one that does not.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qtvr/object_movie_writer.h"
#include "quicktime/data_reference.h"
#include "quicktime/file.h"
#include "quicktime/free_file.h"
#include "quicktime/linear_movie_writer.h"
#include "quicktime/movie_file_reader.h"
#include "win32/file_identity.h"

namespace {

// The count of checks that did not hold; main turns it into the exit status.
int failures = 0;

// A check that fails is named and counted but does not stop the run, so one run can name several.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

// Gives an empty vector when the file cannot be opened or read, or its size is not known, so no
// bytes can also mean a failure. read_at gives something true when it fails, which is why a true
// result leads to the empty return.
std::vector<unsigned char> contents(const std::string& path) {
    auto opened = quicktime::file::open_for_reading(path);
    if (!opened) return {};
    auto size = opened->size();
    std::vector<unsigned char> bytes(size ? std::size_t(*size) : 0);
    if (!bytes.empty() && opened->read_at(0, bytes.data(), bytes.size())) return {};
    return bytes;
}

// Writes the whole file anew. create takes false here because a second argument of true makes it
// refuse an existing file. write and close return an error or nothing, so `!` reads as success.
void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    auto created = quicktime::file::create(path, false);
    check(created.ok(), "create");
    if (created) {
        check(!created->write(bytes.data(), bytes.size()), "write");
        check(!created->close(), "close");
    }
}

}  // namespace

int main() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two runs apart, and the trailing backslash lets file names be appended
    // directly.
    std::string folder = std::string(temp) + "gyrolume-files-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);

    std::string a = folder + "a.bin", b = folder + "b.bin", link = folder + "link.bin";
    write_file(a, {1, 2, 3, 4});
    {
        auto opened = quicktime::file::open_for_reading(a);
        check(opened.ok(), "open for reading");
        unsigned char bytes[2] = {};
        // Bytes 2 and 3 of {1, 2, 3, 4} are the values 3 and 4.
        check(!opened->read_at(2, bytes, 2) && bytes[0] == 3 && bytes[1] == 4, "read at an offset");
        // Two bytes from offset 3 need offset 4, one past the last byte. One byte could still be
        // read, yet the call has to fail rather than give a short read.
        auto past = opened->read_at(3, bytes, 2);
        check(past && past->what == base::error::kind::end_of_file, "a read past the end is end of file");
    }
    check(!quicktime::file::create(a, true).ok(), "an exclusive create refuses an existing file");
    {
        auto patched = quicktime::file::create(b, false);
        check(patched.ok(), "create b");
        unsigned char eight[8] = {0, 0, 0, 0, 5, 6, 7, 8}, one = 9;
        // The patch overwrites the first of the eight bytes, so written() stays at 8: it counts
        // what was appended, not what write_at changes.
        check(!patched->write(eight, 8) && !patched->write_at(0, &one, 1) && patched->written() == 8, "write at");
        check(!patched->close(), "close b");
        check(contents(b) == std::vector<unsigned char>({9, 0, 0, 0, 5, 6, 7, 8}), "patched contents");
    }
    // The second name shares no text with the first beyond the folder, so same_file can only
    // succeed by the identity of the file itself.
    CreateHardLinkA(link.c_str(), a.c_str(), nullptr);
    check(same_file(a.c_str(), link.c_str()), "two names of one file are the same file");
    check(!same_file(a.c_str(), b.c_str()), "two files are not");
    // The first argument is moved onto the second: a.bin now holds the eight bytes of b.bin, and
    // the name b.bin is gone. The later checks and the cleanup rely on both.
    check(!quicktime::replace_file(b, a) && contents(a).size() == 8 && !quicktime::file_exists(b), "replace");
    std::string free_path;
    {
        auto free_name = quicktime::create_free_file(a, folder + "other.bin");
        // The name found is that of a.bin with a dash and 16 more characters, 17 in all.
        check(free_name.ok() && free_name->path().rfind(a + "-", 0) == 0 && free_name->path().size() == a.size() + 17,
              "a free name beside a taken one");
        // Kept outside the block so that the file can be deleted once free_name is gone.
        if (free_name) free_path = free_name->path();
    }
    DeleteFileA(free_path.c_str());

    // Paths past MAX_PATH, as the flatten's ".partial" beside an output of 259 bytes is: the
    // system's ANSI calls refuse them.
    const std::string deep = folder + std::string(200, 'd') + "\\";
    // The system's ANSI call makes this folder, so its own path has to stay short enough; the file
    // names below carry the length past the limit.
    CreateDirectoryA(deep.c_str(), nullptr);
    // The deep folder adds 201 characters and the name 64, so long_a has 265 before the temporary
    // folder is counted, already above the 260 of MAX_PATH.
    const std::string long_a = deep + std::string(60, 'a') + ".bin", long_b = deep + std::string(61, 'b') + ".bin";
    check(long_a.size() >= MAX_PATH, "the long path is past MAX_PATH");
    write_file(long_a, {7, 8, 9});
    check(contents(long_a) == std::vector<unsigned char>({7, 8, 9}) && quicktime::file_exists(long_a),
          "a file past MAX_PATH is written and read back");
    check(!quicktime::replace_file(long_a, long_b) && contents(long_b).size() == 3 && !quicktime::file_exists(long_a),
          "a file past MAX_PATH replaces another");
    check(!quicktime::remove_file(long_b) && !quicktime::file_exists(long_b), "a file past MAX_PATH is removed");
    // Works only on an empty folder, so both long files must be gone by now.
    RemoveDirectoryA(deep.c_str());

    // A whole conversion with backslashed paths.
    std::string linear = folder + "linear.mov", output = folder + "ball.mov";
    quicktime::linear_movie_format format;
    format.width = 32;
    format.height = 16;
    {
        auto writer = quicktime::linear_movie_writer::create(linear, format);
        check(writer.ok(), "linear movie");
        for (int i = 0; writer && i < 6; ++i) {
            // Samples of 40 to 45 bytes, each filled with its own index: no real pictures, but
            // each differs in size and content.
            std::vector<unsigned char> frame(40 + i, (unsigned char)i);
            writer->append_sample(frame.data(), frame.size(), 60);
        }
        // The movie has to be finished before the conversion below reads it.
        if (writer) check(!writer->finish(), "finish");
    }
    // 2 by 3 views take up the six samples appended above, which the check on sample_count
    // confirms.
    check(qtvr::write_object_movie(linear.c_str(), output.c_str(), 2, 3).written(), "write_object_movie");
    auto m = quicktime::read_movie_file(output);
    check(m.ok() && m->tracks.size() == 1 && m->tracks[0].content.samples.sample_count == 6, "the object movie");
    check(!quicktime::file_exists(folder + "ball.mot"), "no intermediate left");

    // A movie's data references resolve inside its folder only, with backslashed paths.
    {
        quicktime::media inside;
        inside.home_path = linear;
        quicktime::data_reference reference = quicktime::file_data_reference(output);
        inside.references = {reference};
        // References are numbered from 1, so this asks for the only one in the list.
        auto resolved = quicktime::data_reference_path(inside, 1, quicktime::reference_scope::movie_folder);
        check(resolved.ok() && same_file(resolved->c_str(), output.c_str()), "a reference beside the movie resolves");
        quicktime::media outside = inside;
        // With its home one folder down, the same reference now points above the movie's folder.
        outside.home_path = folder + "sub\\linear.mov";
        CreateDirectoryA((folder + "sub").c_str(), nullptr);
        write_file(outside.home_path, {1});
        auto refused = quicktime::data_reference_path(outside, 1, quicktime::reference_scope::movie_folder);
        check(!refused.ok() && refused.failure().what == base::error::kind::refused,
              "a reference outside the movie's folder is refused");
        DeleteFileA(outside.home_path.c_str());
        RemoveDirectoryA((folder + "sub").c_str());
    }

    // b.bin is not listed because replace_file moved it onto a.bin. The files go first, since
    // RemoveDirectoryA refuses a folder that still holds something.
    for (const char* name : {"a.bin", "link.bin", "linear.mov", "ball.mov"})
        DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    if (failures == 0) std::printf("all checks hold\n");
    return failures == 0 ? 0 : 1;
}
