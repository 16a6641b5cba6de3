// read_model: the file read by gyrolume-model-reader in a process of its own, started with
// posix_spawn (this process may have threads), its reply and its error output on two pipes,
// its processor time and address space bounded by the budgets. The child and the pipes are
// owned by objects that kill, reap and close on every path, a throw included.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "budgets/budgets.h"
#include "host/model/mesh_transfer.h"
#include "host/model/model_reading.h"
#include "host/model/model_reading_library.h"
#include "host/model/reader_reply.h"
#include "loading/private_library.h"

extern char** environ;

namespace host {

namespace {

// AddressSanitizer reserves terabytes of address space up front: a limit on it there would
// refuse every model.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_limited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_space_limited = false;
#else
constexpr bool address_space_limited = true;
#endif
#else
constexpr bool address_space_limited = true;
#endif

// How often, at the least, the progress is told and a stop looked for while the reader is silent.
constexpr int quiet_milliseconds = 100;
// The end of the reader's error output kept for the message: its last line is the cause.
constexpr std::size_t kept_error_bytes = 4096;

class descriptor {
public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() { close(); }
    descriptor(descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    descriptor& operator=(descriptor&&) = delete;
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void reset(int fd) {
        close();
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct pipe_ends {
    descriptor read, write;
};

pipe_ends make_pipe(const std::string& path) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw model_error(path + ": cannot start the model reader: pipe: " + std::strerror(errno));
    pipe_ends made;
    // Never waits on a reader that is gone while something of its own still holds the pipe.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    made.read.reset(ends[0]);
    made.write.reset(ends[1]);
    return made;
}

// The reader's process, killed and reaped when it goes unless ended before.
class reading_child {
public:
    explicit reading_child(pid_t pid) : pid_(pid) {}
    ~reading_child() { end(); }
    reading_child(const reading_child&) = delete;
    reading_child& operator=(const reading_child&) = delete;
    pid_t pid() const { return pid_; }
    // Kills the process and reaps it, keeping its status and processor time. A process already
    // ending keeps the status it ends with.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        struct rusage usage = {};
        while (::wait4(pid_, &status_, 0, &usage) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        seconds_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    int status() const { return status_; }
    double seconds() const { return seconds_; }

private:
    pid_t pid_;
    int status_ = 0;
    double seconds_ = 0;
};

class spawn_actions {
public:
    spawn_actions() { posix_spawn_file_actions_init(&actions_); }
    ~spawn_actions() { posix_spawn_file_actions_destroy(&actions_); }
    spawn_actions(const spawn_actions&) = delete;
    spawn_actions& operator=(const spawn_actions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class spawn_attributes {
public:
    spawn_attributes() { posix_spawnattr_init(&attributes_); }
    ~spawn_attributes() { posix_spawnattr_destroy(&attributes_); }
    spawn_attributes(const spawn_attributes&) = delete;
    spawn_attributes& operator=(const spawn_attributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// The reader, its standard input empty, its standard output and error on `errors`, its reply
// on descriptor 3, nothing else of this process's open to it.
pid_t start_reader(const std::string& program, const std::string& path, const model_load_options& options,
                   int reply, int errors) {
    spawn_actions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), errors, 1);
    posix_spawn_file_actions_adddup2(actions.get(), errors, 2);
    posix_spawn_file_actions_adddup2(actions.get(), reply, 3);
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 4);
    // The signals this process blocks or has set aside are not the reader's.
    spawn_attributes attributes;
    sigset_t none, every;
    sigemptyset(&none);
    sigfillset(&every);
    posix_spawnattr_setsigmask(attributes.get(), &none);
    posix_spawnattr_setsigdefault(attributes.get(), &every);
    posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The reader checks that its parent is still this process (which may be process 1, as in a
    // container) once it has asked to end with it.
    std::vector<std::string> arguments = {program, "--parent", std::to_string(getpid())};
    if (options.allow_outside_references) arguments.push_back("--allow-outside-references");
    arguments.push_back("--");
    arguments.push_back(path);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (int failed = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ))
        throw model_error(path + ": cannot start the model reader " + program + ": " + std::strerror(failed));
    return pid;
}

using resource_kind = decltype(RLIMIT_CPU);

void limit(pid_t pid, resource_kind resource, std::uint64_t amount, const std::string& path) {
    const rlim_t value = amount >= RLIM_INFINITY ? RLIM_INFINITY : rlim_t(amount);
    // The soft limit sends SIGXCPU; a second later the hard one SIGKILL, whatever the reader does.
    const struct rlimit set = {value, resource == RLIMIT_CPU && value < RLIM_INFINITY ? value + 1 : value};
    if (prlimit(pid, resource, &set, nullptr) != 0 && errno != ESRCH)
        throw model_error(path + ": cannot limit the model reader: " + std::strerror(errno));
}

// The last line of what the reader wrote on its error output, or "".
std::string last_line(const std::string& errors) {
    const std::size_t end = errors.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    const std::size_t newline = errors.find_last_of('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return errors.substr(start, end + 1 - start);
}

std::string with_cause(const std::string& what, const std::string& errors) {
    const std::string line = last_line(errors);
    return line.empty() ? what : what + ": " + line;
}

// What the reader's end says, when it ended without a whole reply.
std::string reader_end(const std::string& path, const reading_child& child, const std::string& errors,
                       bool within_message) {
    const int status = child.status();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const std::uint64_t seconds = budgets::limit(budgets::model_reading_seconds);
        if (signal == SIGXCPU || (signal == SIGKILL && child.seconds() >= double(seconds)))
            return path + ": reading the model took " + budgets::over(budgets::model_reading_seconds);
        const char* name = sigabbrev_np(signal);
        const std::string signal_name = name ? std::string("SIG") + name : "signal " + std::to_string(signal);
        return path + ": the model library crashed reading the file (" + with_cause(signal_name, errors) + ")";
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0)
        return path + ": the model reader failed (" + with_cause("exit status " + std::to_string(code), errors) + ")";
    return with_cause(path + (within_message ? ": the model reader's reply ends within a message"
                                             : ": the model reader ended without a reply"),
                      errors);
}

// Reads what there is on a descriptor, closing it at its end; whether it read anything.
bool read_ready(descriptor& from, const std::function<void(const std::uint8_t*, std::size_t)>& take) {
    std::uint8_t buffer[1 << 16];
    const ssize_t got = ::read(from.get(), buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (got <= 0) {
        from.close();
        return false;
    }
    take(buffer, std::size_t(got));
    return true;
}

}  // namespace

std::shared_ptr<triangle_mesh> read_model(const std::string& path, const model_load_options& options) {
    const std::string folder = loading::private_library_folder();
    if (folder.empty())
        throw model_error(path + ": reading a model file needs " + model_reader_file + ", and " +
                          loading::unknown_library_folder);
    const std::string program = folder + "/" + model_reader_file;
    struct stat status;
    if (stat(program.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw model_error(path + ": reading a model file needs " + program +
                          ", which is missing: it comes with gyrolume");
    pipe_ends reply = make_pipe(path), errors = make_pipe(path);
    reading_child child(start_reader(program, path, options, reply.write.get(), errors.write.get()));
    reply.write.close();
    errors.write.close();
    limit(child.pid(), RLIMIT_CPU, budgets::limit(budgets::model_reading_seconds), path);
    if (address_space_limited) limit(child.pid(), RLIMIT_AS, budgets::limit(budgets::model_reading_memory), path);

    reply_reader replies;
    std::string fault, error_output;
    std::shared_ptr<reply_message> last;
    const auto handle = [&](reply_message& message) {
        if (message.kind == reply_kind::warning) {
            if (options.warn) options.warn(reply_text(message));
        } else if (message.kind == reply_kind::progress) {
            float share;
            std::memcpy(&share, message.body.data(), sizeof share);
            if (options.progress) options.progress(share);
        } else {
            last = std::make_shared<reply_message>(std::move(message));
        }
    };
    const auto take_reply = [&](const std::uint8_t* bytes, std::size_t count) {
        if (fault.empty()) fault = replies.take(bytes, count, handle);
    };
    const auto keep_errors = [&](const std::uint8_t* bytes, std::size_t count) {
        error_output.append(reinterpret_cast<const char*>(bytes), count);
        if (error_output.size() > kept_error_bytes) error_output.erase(0, error_output.size() - kept_error_bytes);
    };
    // Until the last message, a fault, or the end of the reply.
    while (!last && fault.empty() && reply.read.open()) {
        if (options.stopped && options.stopped()) throw model_error(path + ": reading stopped");
        pollfd watched[2] = {{reply.read.get(), POLLIN, 0}};
        nfds_t count = 1;
        if (errors.read.open()) watched[count++] = {errors.read.get(), POLLIN, 0};
        const int ready = ::poll(watched, count, quiet_milliseconds);
        if (ready < 0 && errno != EINTR) throw model_error(path + ": waiting for the model reader: " + std::strerror(errno));
        if (ready == 0 && options.progress) options.progress(-1);
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (!watched[i].revents) continue;
            if (watched[i].fd == reply.read.get()) read_ready(reply.read, take_reply);
            else read_ready(errors.read, keep_errors);
        }
    }
    if (options.stopped && options.stopped()) throw model_error(path + ": reading stopped");
    if (!fault.empty()) throw model_error(path + ": the model reader's reply is garbled: " + fault);
    if (!last) {
        // The reply ends with the reader (or it has nothing more to say): how it ended, and what
        // it said last before it went.
        child.end();
        while (errors.read.open() && read_ready(errors.read, keep_errors)) {
        }
        throw model_error(reader_end(path, child, error_output, replies.inside_message()));
    }
    if (last->kind == reply_kind::failure) throw model_error(reply_text(*last));
    decoded_mesh decoded = decode_mesh(last->body.data(), last->body.size());
    if (!decoded.mesh) throw model_error(path + ": the model reader's mesh is not one: " + decoded.fault);
    return decoded.mesh;
}

}  // namespace host
