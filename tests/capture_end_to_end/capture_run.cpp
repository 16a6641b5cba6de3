/*
 * Starts the program under test and its helper tools as child processes and gathers their output,
 * exit code and ending signal. The run_gyrolume functions differ in the command line they build,
 * which may add a limit, another user or a namespace, and in what happens while the program runs;
 * run() does the spawning and collecting for them. Finished movies are read back through ffmpeg
 * and libquicktime, independently of the program. The scratch folder and small file helpers at the
 * end serve the tests' set-up and checks.
 */
#include "tests/capture_end_to_end/capture_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <lqt.h>
#include <lqt_qtvr.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <chrono>
#include <stdexcept>

extern char** environ;

namespace capture_test {

namespace {

// Reads from the descriptor's current offset until the end or an error, so a file just written has
// to be rewound first.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
    return text;
}

// Waits, at most five seconds, until the process has taken a signal sent to it: two signals
// that are pending at once arrive as one. Looks again at once rather than after a sleep, which
// on a loaded machine can outlast the moment a test's next signal is meant for.
void wait_until_delivered(pid_t pid, int signal_number) {
    // Signal n is bit n - 1 of the kernel's masks: SIGTERM, 15, is 0x4000.
    const unsigned long long bit = 1ull << (signal_number - 1);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < give_up) {
        // Opened anew each time round to get a fresh snapshot. When the process no longer exists
        // no line is read, nothing counts as pending and the wait ends.
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        bool pending = false;
        while (std::getline(status, line)) {
            if (line.rfind("State:\tZ", 0) == 0) return;  // ended by the signal: nothing more is delivered
            // kill() leaves a signal pending for the whole process, which ShdPnd shows; SigPnd is
            // the main thread's own. Both labels are 7 characters long, and the rest of the line
            // is a hexadecimal mask.
            if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
                pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit);
        }
        if (!pending) return;
        sched_yield();
    }
}

// Runs a program with stdout into a file and stderr through a pipe, so neither can fill up
// and stall the other. Once stderr shows `signal_after`, the program gets `signals` one after
// the other.
process_result run(const std::vector<std::string>& command, const std::vector<std::string>& extra_environment,
                   const std::vector<int>& signals = {}, const std::string& signal_after = "",
                   const std::function<void()>& meanwhile = {}) {
    // An extra entry takes the place of one inherited by its name: the first of a name is the one read.
    const auto named = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> environment = extra_environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::none_of(extra_environment.begin(), extra_environment.end(),
                         [&](const std::string& extra) { return named(extra) == named(*entry); }))
            environment.push_back(*entry);
    // These arrays point into the strings of command and environment, neither of which may change
    // before the spawn.
    std::vector<char*> argv, envp;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    char out_path[] = "/tmp/capture_test_out_XXXXXX";
    int out_fd = mkstemp(out_path);
    int err_pipe[2];
    if (out_fd < 0 || pipe(err_pipe) != 0) throw std::runtime_error("cannot make pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    // With an empty standard input, a program that reads it gets the end of file instead of
    // waiting on the test's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    pid_t pid;
    // posix_spawn does not search PATH, so the first word of a command has to be a path to the
    // program.
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end is open, the read loop below would never see the end of the
    // pipe.
    close(err_pipe[1]);
    if (failed) throw std::runtime_error("cannot start " + command[0]);
    process_result result;
    char buffer[4096];
    ssize_t n;
    // With nothing to send and nothing to call, the search for the marker is switched off from the
    // start.
    bool signalled = signals.empty() && !meanwhile;
    while ((n = read(err_pipe[0], buffer, sizeof buffer)) > 0) {
        result.err.append(buffer, std::size_t(n));
        // The whole text so far is searched, so a marker split between two reads is still found.
        // An empty marker matches at the first output; a program that writes nothing to stderr
        // gets no signal.
        if (!signalled && result.err.find(signal_after) != std::string::npos) {
            signalled = true;
            for (int signal_number : signals) {
                kill(pid, signal_number);
                wait_until_delivered(pid, signal_number);
            }
            if (meanwhile) {
                // The program is held still while the callback works, so what the callback changes
                // is in place when the program goes on. SIGSTOP can be neither caught nor ignored.
                kill(pid, SIGSTOP);
                meanwhile();
                kill(pid, SIGCONT);
            }
        }
    }
    close(err_pipe[0]);
    int status = 0;
    // Waiting comes after stderr is drained: a program blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    // The child wrote through the same open file, and so moved the offset this descriptor shares.
    lseek(out_fd, 0, SEEK_SET);
    result.out = read_all(out_fd);
    close(out_fd);
    unlink(out_path);
    // A process either exits or is ended by a signal, so just one of the two fields is set here.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

process_result run_gyrolume(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment) {
    std::vector<std::string> command{GYROLUME_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command, extra_environment);
}

process_result run_gyrolume_with_file_limit(const std::vector<std::string>& arguments, std::size_t bytes,
                                            const std::vector<std::string>& extra_environment) {
    // prlimit sets the limit on itself and then becomes the program, so the process id and exit
    // status are the program's own.
    std::vector<std::string> command{"/usr/bin/prlimit", "--fsize=" + std::to_string(bytes), GYROLUME_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Ignored here and so in the program: a write past the limit fails with EFBIG instead of
    // the signal ending the program.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    process_result result = run(command, extra_environment);
    // The disposition belongs to the whole test process, so it is put back for whatever runs next.
    std::signal(SIGXFSZ, previous);
    return result;
}

process_result run_gyrolume_with_task_limit(const std::vector<std::string>& arguments, int tasks) {
    std::vector<std::string> command;
    // The kernel counts tasks per user and does not hold root to the limit. As root, the program
    // therefore runs under an unprivileged id taken from the test's process id, to keep other
    // tests' tasks out of the count: process 12345 gives 60000 + 2345 = 62345.
    if (geteuid() == 0) {
        const std::string user = std::to_string(60000 + getpid() % 5000);
        command = {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"};
    }
    command.insert(command.end(), {"/usr/bin/prlimit", "--nproc=" + std::to_string(tasks), GYROLUME_EXECUTABLE});
    command.insert(command.end(), arguments.begin(), arguments.end());
    // LeakSanitizer's exit scan needs a thread of its own, which the limit refuses.
    return run(command, {"LSAN_OPTIONS=detect_leaks=0", "ASAN_OPTIONS=detect_leaks=0"});
}

process_result run_gyrolume_as_first_process(const std::vector<std::string>& arguments) {
    // The new namespaces need root. Without it nothing is started, and the result carries exit
    // code 77 with empty output.
    if (geteuid() != 0) return {77, 0, "", ""};
    // A new PID namespace begins with the next child, so --fork is what makes the program process
    // 1; --mount-proc gives it a /proc that shows that namespace.
    std::vector<std::string> command{"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", GYROLUME_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command, {});
}

process_result run_gyrolume_meanwhile(const std::vector<std::string>& arguments, const std::string& after,
                                      const std::function<void()>& meanwhile) {
    std::vector<std::string> command{GYROLUME_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // No signals are passed, so the marker leads only to the stop, the callback and the continue.
    return run(command, {}, {}, after, meanwhile);
}

std::string second_user_unavailable() {
    if (geteuid() != 0) return "only root can run programs as other users";
    // Checks the executable and then each folder above it, since a folder without the execute bit
    // for others bars the way to what lies inside. For /opt/bin/x it looks at that file, /opt/bin
    // and /opt, and stops on reaching the root folder.
    for (std::string path = GYROLUME_EXECUTABLE; path.size() > 1; path.resize(path.rfind('/') ? path.rfind('/') : 1)) {
        struct stat status;
        if (stat(path.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH))
            return "another user cannot reach " + path + ": check out where others may enter";
    }
    if (access("/usr/bin/setpriv", X_OK) != 0) return "no /usr/bin/setpriv (util-linux)";
    return "";
}

shared_folder_users shared_folder_users_of_this_test() {
    // The factor of 3 gives each process id its own block of three ids, repeating only after 1000
    // process ids. Process 4321 gets 62000 + 321 * 3 = 62963 and the two after it; the highest
    // possible id is 64999.
    const int base = 62000 + getpid() % 1000 * 3;
    return {std::to_string(base), std::to_string(base + 1), std::to_string(base + 2)};
}

namespace {

std::vector<std::string> as_user(const std::string& user, const std::string& group) {
    // The user's primary group is its own, and the shared group is its only supplementary one, so
    // two such users have just that group in common. The "--" keeps setpriv from taking the
    // program's options as its own.
    return {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--groups=" + group, "--"};
}

}  // namespace

process_result run_gyrolume_attacked(const shared_folder_users& users, const std::vector<std::string>& arguments,
                                     const std::string& after, const std::string& attack, int* attacked) {
    std::vector<std::string> command = as_user(users.victim, users.group);
    command.push_back(GYROLUME_EXECUTABLE);
    command.insert(command.end(), arguments.begin(), arguments.end());
    // run() calls this with the program stopped, and the nested run() has a pipe and output file
    // of its own. The shell command finishes before the program continues.
    return run(command, {}, {}, after, [&] {
        std::vector<std::string> attacker = as_user(users.attacker, users.group);
        attacker.insert(attacker.end(), {"/bin/sh", "-c", attack});
        const process_result done = run(attacker, {});
        // Written only if the marker appeared; otherwise the caller's value stays, which shows
        // that the command never ran.
        if (attacked) *attacked = done.exit_code;
    });
}

process_result run_gyrolume_signalled(const std::vector<std::string>& arguments, const std::vector<int>& signals,
                                      const std::string& after, const std::vector<std::string>& extra_environment) {
    std::vector<std::string> command{GYROLUME_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command, extra_environment, signals, after);
}

decoded_movie decode_with_ffmpeg(const std::string& path, int width, int height) {
    decoded_movie movie;
    movie.width = width;
    movie.height = height;
    // At this log level ffmpeg keeps stderr for errors, so its text can be passed on as the
    // movie's error. The pictures arrive on stdout as bare RGB bytes with no headers between them.
    process_result decoded =
        run({"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, {});
    movie.error = decoded.err;
    if (decoded.exit_code != 0) return movie;
    // Three bytes a pixel without row padding, so 320 x 240 makes 230400 bytes. The output carries
    // no size of its own: the caller's width and height decide where one frame ends and the next
    // begins.
    std::size_t frame_size = std::size_t(width) * height * 3;
    for (std::size_t at = 0; at + frame_size <= decoded.out.size(); at += frame_size)
        movie.frames.emplace_back(decoded.out.begin() + at, decoded.out.begin() + at + frame_size);
    if (decoded.out.size() % frame_size) movie.error += "trailing bytes after the last whole frame";
    return movie;
}

namespace {

// What libquicktime reads, as plain bytes that cross a pipe; the compressor's name cut to fit.
struct libquicktime_record {
    bool opened = false;
    int video_tracks = 0;
    long frames = 0;
    int width = 0, height = 0;
    // An array rather than a std::string, because the record is copied byte for byte between
    // processes and a pointer would mean nothing on the other side.
    char compressor[64] = {};
    bool object_movie = false;
    int rows = 0, columns = 0;
};

libquicktime_record read_here(const std::string& path) {
    libquicktime_record record;
    quicktime_t* file = quicktime_open(path.c_str(), 1, 0);
    if (!file) return record;
    record.opened = true;
    record.video_tracks = quicktime_video_tracks(file);
    // The questions below are about track 0, which exists only when there is at least one video
    // track.
    if (record.video_tracks > 0) {
        record.frames = quicktime_video_length(file, 0);
        record.width = quicktime_video_width(file, 0);
        record.height = quicktime_video_height(file, 0);
        if (const char* compressor = quicktime_video_compressor(file, 0))
            std::snprintf(record.compressor, sizeof record.compressor, "%s", compressor);
    }
    record.object_movie = lqt_is_qtvr(file) == QTVR_OBJ;
    if (record.object_movie) {
        record.rows = lqt_qtvr_get_rows(file);
        record.columns = lqt_qtvr_get_columns(file);
    }
    quicktime_close(file);
    return record;
}

}  // namespace

// Read in a child process: the codec plug-ins libquicktime loads as it reads carry thread-local
// storage whose scan made LeakSanitizer's tracer crash at the test program's exit.
libquicktime_view read_with_libquicktime(const std::string& path) {
    int reply[2];
    if (pipe(reply) != 0) throw std::runtime_error("cannot read with libquicktime: no pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot read with libquicktime: no child process");
    if (child == 0) {
        close(reply[0]);
        const libquicktime_record record = read_here(path);
        const ssize_t written = write(reply[1], &record, sizeof record);
        // _exit skips the exit handlers and static destructors the child inherited from the test
        // program, and does not flush its buffered output a second time.
        _exit(written == ssize_t(sizeof record) ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies early gives an end of file here
    // instead of an endless wait.
    close(reply[1]);
    libquicktime_record record;
    std::size_t got = 0;
    // A pipe may hand over fewer bytes than asked for, so the record is put together piece by
    // piece.
    while (got < sizeof record) {
        const ssize_t n = read(reply[0], reinterpret_cast<char*>(&record) + got, sizeof record - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    close(reply[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A short record, a crash or a failed write in the child all count as no answer. A movie
    // libquicktime cannot open is an answer: the record arrives whole with opened false.
    if (got != sizeof record || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("libquicktime's reading of " + path + " ended without an answer");
    return {record.opened, record.video_tracks, record.frames, record.width, record.height, record.compressor,
            record.object_movie, record.rows, record.columns};
}

scratch_folder::scratch_folder() {
    // An array and not a literal, since mkdtemp writes the chosen letters over the X's.
    char pattern[] = "/tmp/capture_test_XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

scratch_folder::~scratch_folder() {
    // Held in a std::function so that the lambda can call itself by name.
    std::function<void(const std::string&)> remove_tree = [&](const std::string& path) {
        struct stat status;
        // lstat looks at a link itself, so a link to a folder is unlinked below and the folder it
        // points to is left alone.
        if (lstat(path.c_str(), &status) != 0) return;
        if (S_ISDIR(status.st_mode)) {
            if (DIR* folder = opendir(path.c_str())) {
                while (dirent* entry = readdir(folder)) {
                    std::string name = entry->d_name;
                    if (name != "." && name != "..") remove_tree(path + "/" + name);
                }
                closedir(folder);
            }
            // rmdir takes only an empty folder, so the contents have to go first.
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    };
    remove_tree(path_);
}

std::string scratch_folder::place(std::string text) const {
    // Puts the scratch path in place of each FOLDER, so a test can write "FOLDER/ball.mov" before
    // the path is known.
    for (std::size_t at; (at = text.find("FOLDER")) != std::string::npos;) text.replace(at, 6, path_);
    return text;
}

std::vector<std::string> scratch_folder::entries() const {
    // The names come in the order readdir gives them, which is not sorted, and hidden files are
    // included.
    std::vector<std::string> names;
    if (DIR* folder = opendir(path_.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(folder);
    }
    return names;
}

bool file_exists(const std::string& path) {
    struct stat status;
    // stat follows links, so a link whose target is gone counts as not there.
    return stat(path.c_str(), &status) == 0;
}

// The temporary stream closes at the end of the statement, so the text has left its buffer when
// the function returns.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The smallest closed solid in OBJ form: four corners and four triangles, with corners counted
// from 1. Each face runs anticlockwise seen from outside; 1 3 2, for one, lies in the plane z = 0
// and faces down.
const char* const tetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace capture_test
