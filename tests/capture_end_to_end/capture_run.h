#pragma once
// Running gyrolume capture and reading what it wrote with readers that are not ours.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace capture_test {

struct process_result {
    int exit_code = -1;      // when it exited
    int signal = 0;          // when a signal ended it
    std::string out, err;
};

// Runs gyrolume with the arguments; extra_environment entries are "NAME=value".
process_result run_gyrolume(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& extra_environment = {});

// Runs gyrolume with every write past `bytes` into a file failing, as on a full disk.
process_result run_gyrolume_with_file_limit(const std::vector<std::string>& arguments, std::size_t bytes,
                                            const std::vector<std::string>& extra_environment = {});

// Runs gyrolume as a user who may run only `tasks` processes and threads in all (as under a
// container's pids limit); as a user of its own when the test runs as root, whom no limit binds.
process_result run_gyrolume_with_task_limit(const std::vector<std::string>& arguments, int tasks);

// Runs gyrolume as process 1 of a process namespace of its own, as the first process of a
// container is; exit code 77 when the system does not let the test make one (not root).
process_result run_gyrolume_as_first_process(const std::vector<std::string>& arguments);

// Runs gyrolume and, once its stderr shows `after`, stops it, calls meanwhile and lets it go on.
process_result run_gyrolume_meanwhile(const std::vector<std::string>& arguments, const std::string& after,
                                      const std::function<void()>& meanwhile);

// Runs gyrolume and sends it the signals, one after the other, once its stderr shows `after`.
process_result run_gyrolume_signalled(const std::vector<std::string>& arguments, const std::vector<int>& signals,
                                      const std::string& after,
                                      const std::vector<std::string>& extra_environment = {});

// Two users of the test's own making who share a group, as a team shares a folder (mode 2775,
// without the sticky bit): numbers only, which setpriv takes without an entry in /etc/passwd.
struct shared_folder_users {
    std::string victim, attacker, group;
};
// Why the test cannot run programs as such users ("" when it can): it is not root, or they
// cannot reach the program.
std::string second_user_unavailable();
shared_folder_users shared_folder_users_of_this_test();

// Runs gyrolume as the victim; once its stderr shows `after`, stops it, runs `attack` (a shell
// command) as the attacker, and lets it go on. `attacked` gets the attack's exit status.
process_result run_gyrolume_attacked(const shared_folder_users& users, const std::vector<std::string>& arguments,
                                     const std::string& after, const std::string& attack, int* attacked = nullptr);

// Each frame of the movie's video as 8-bit RGB, decoded by ffmpeg.
struct decoded_movie {
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> frames;
    std::string error;  // what ffmpeg said when it failed
};
decoded_movie decode_with_ffmpeg(const std::string& path, int width, int height);

// What libquicktime reads in the file.
struct libquicktime_view {
    bool opened = false;
    int video_tracks = 0;
    long frames = 0;
    int width = 0, height = 0;
    std::string compressor;
    bool object_movie = false;
    int rows = 0, columns = 0;
};
libquicktime_view read_with_libquicktime(const std::string& path);

// A fresh folder for one test, removed with everything in it at the end.
class scratch_folder {
public:
    scratch_folder();
    ~scratch_folder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The text with each FOLDER in it replaced by the folder's path.
    std::string place(std::string text) const;
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// A tetrahedron: some of it faces the camera from every place on the orbit.
extern const char* const tetrahedron;

bool file_exists(const std::string& path);
void write_text(const std::string& path, const std::string& text);
std::string read_bytes(const std::string& path);

}  // namespace capture_test
