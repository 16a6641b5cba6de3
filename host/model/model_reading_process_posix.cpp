// read_model: the file read by gyrolume-model-reader in a process of its own, started with
// fork and exec, its reply and its error output on two pipes, its processor time and address
// space bounded in the child before it runs the reader (so that the dynamic loader runs under
// them too), by the smaller of the budgets and the limits gyrolume inherited. The child and the
// pipes are owned by objects that kill, reap and close on every path, a throw included.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "budgets/budgets.h"
#include "host/model/mesh_transfer.h"
#include "host/model/model_reading.h"
#include "host/model/model_reading_library.h"
#include "host/model/reader_limits.h"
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

// A resource limit for the reader: never above the one in force here. For processor time the
// soft limit sends SIGXCPU and, a second later, the hard one SIGKILL, whatever the reader does.
struct rlimit reader_rlimit(const limit_in_force& chosen, bool processor_time) {
    struct rlimit held = {RLIM_INFINITY, RLIM_INFINITY};
    getrlimit(processor_time ? RLIMIT_CPU : RLIMIT_AS, &held);
    const rlim_t value = chosen.amount >= std::uint64_t(RLIM_INFINITY) ? RLIM_INFINITY : rlim_t(chosen.amount);
    struct rlimit set = {value, value};
    if (processor_time && value != RLIM_INFINITY) {
        set.rlim_max = held.rlim_max == RLIM_INFINITY || value < held.rlim_max ? value + 1 : held.rlim_max;
        if (set.rlim_max == set.rlim_cur && set.rlim_cur > 1) set.rlim_cur -= 1;
    }
    if (held.rlim_max != RLIM_INFINITY && set.rlim_max > held.rlim_max) set.rlim_max = held.rlim_max;
    if (set.rlim_cur > set.rlim_max) set.rlim_cur = set.rlim_max;
    return set;
}

// What the child says before the reader runs, when it cannot: the step and the system's error.
struct start_failure {
    int step = 0;  // 1: a limit, 2: exec
    int error = 0;
};

// The reader, its standard input empty, its standard output and error on `errors`, its reply
// on descriptor 3, nothing else of this process's open to it, its limits set before it runs.
pid_t start_reader(const std::string& program, const std::vector<std::string>& arguments, int reply, int errors,
                   const std::vector<struct rlimit>& limits, const std::vector<int>& resources, start_failure& failed) {
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int told[2];
    if (pipe2(told, O_CLOEXEC) != 0) throw model_error("cannot start the model reader: pipe: " + std::string(std::strerror(errno)));
    // Above the descriptors the child sets up, which would close it.
    if (told[1] < 10) {
        const int moved = fcntl(told[1], F_DUPFD_CLOEXEC, 10);
        if (moved >= 0) {
            ::close(told[1]);
            told[1] = moved;
        }
    }
    // The child runs none of this process's handlers before the reader replaces it.
    sigset_t every, saved;
    sigfillset(&every);
    pthread_sigmask(SIG_SETMASK, &every, &saved);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe in the child of a process with threads, until exec.
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        start_failure failure;
        // Out of the way of 0 to 3 first, should this process have had one of them closed.
        const int reply_end = ::fcntl(reply, F_DUPFD, 10), errors_end = ::fcntl(errors, F_DUPFD, 10);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != 0) ::dup2(null, 0);
        if (reply_end < 0 || errors_end < 0 || ::dup2(errors_end, 1) < 0 || ::dup2(errors_end, 2) < 0 ||
            ::dup2(reply_end, 3) < 0)
            failure = {2, errno};
        for (std::size_t i = 0; failure.step == 0 && i < limits.size(); ++i)
            if (::setrlimit(resources[i], &limits[i]) != 0) failure = {1, errno};
        if (failure.step == 0) {
            ::close_range(4, ~0U, CLOSE_RANGE_CLOEXEC);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(program.c_str(), argv.data(), environ);
            failure = {2, errno};
        }
        [[maybe_unused]] ssize_t wrote = ::write(told[1], &failure, sizeof failure);
        _exit(127);
    }
    const int forked = errno;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::close(told[1]);
    if (pid < 0) {
        ::close(told[0]);
        throw model_error("cannot start the model reader " + program + ": " + std::strerror(forked));
    }
    // The child's end of it closes at exec: nothing to read then.
    ssize_t got;
    while ((got = ::read(told[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    ::close(told[0]);
    if (got != ssize_t(sizeof failed)) failed = {};
    return pid;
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

// What the reader ran under, and what the machine did meanwhile, to tell how it ended.
struct reader_run {
    limit_in_force seconds, memory;
    std::optional<std::uint64_t> oom_kills_before;
};

// Below this much address space the reader and its libraries may not even start.
constexpr std::uint64_t starting_memory = std::uint64_t(256) << 20;

// Throws what the reader's end says, when it ended without a whole reply: over a limit, killed
// for want of memory or from outside (worth another try), crashed or failed (the model's doing).
[[noreturn]] void throw_reader_end(const std::string& path, const reading_child& child, const std::string& errors,
                                   bool within_message, const reader_run& run) {
    const int status = child.status();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU || (signal == SIGKILL && child.seconds() + 0.5 >= double(run.seconds.amount)))
            throw model_error(path + ": reading the model took more than " + run.seconds.said);
        const char* name = sigabbrev_np(signal);
        const std::string signal_name = name ? std::string("SIG") + name : "signal " + std::to_string(signal);
        const auto oom_kills = cgroup_oom_kills();
        if (signal == SIGKILL && run.oom_kills_before && oom_kills && *oom_kills > *run.oom_kills_before)
            throw model_reader_lost(path + ": the model reader was killed for want of memory (" +
                                    with_cause("the kernel's out-of-memory killer, SIGKILL", errors) + ")");
        if (signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT)
            throw model_reader_lost(path + ": the model reader was killed from outside (" + signal_name + ")");
        // Killed by the kernel as it ran the reader: too little address space to map it.
        if (signal == SIGSEGV && run.memory.amount < starting_memory && last_line(errors).empty())
            throw model_error(path + ": the model reader cannot start within " + run.memory.said);
        const std::string tight = run.memory.amount < starting_memory ? "; it ran under " + run.memory.said : "";
        throw model_error(path + ": the model library crashed reading the file (" + with_cause(signal_name, errors) +
                          ")" + tight);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The dynamic loader's own failure: it could not map the reader's libraries.
    if (code == 127 && errors.find("error while loading shared libraries") != std::string::npos &&
        run.memory.amount < starting_memory)
        throw model_error(path + ": the model reader cannot start within " + run.memory.said + " (" +
                          last_line(errors) + ")");
    if (code != 0)
        throw model_error(path + ": the model reader failed (" + with_cause("exit status " + std::to_string(code), errors) + ")");
    throw model_error(with_cause(path + (within_message ? ": the model reader's reply ends within a message"
                                                        : ": the model reader ended without a reply"),
                                 errors));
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
    reader_run run{reader_seconds_in_force(), reader_memory_in_force(), cgroup_oom_kills()};
    std::vector<struct rlimit> limits = {reader_rlimit(run.seconds, true)};
    std::vector<int> resources = {RLIMIT_CPU};
    if (address_space_limited) {
        limits.push_back(reader_rlimit(run.memory, false));
        resources.push_back(RLIMIT_AS);
    }
    // The reader checks that its parent is still this process (which may be process 1, as in a
    // container) once it has asked to end with it.
    std::vector<std::string> arguments = {program, "--parent", std::to_string(getpid())};
    if (address_space_limited) arguments.insert(arguments.end(), {"--memory-limit", run.memory.said});
    if (options.allow_outside_references) arguments.push_back("--allow-outside-references");
    arguments.push_back("--");
    arguments.push_back(path);
    pipe_ends reply = make_pipe(path), errors = make_pipe(path);
    start_failure failed;
    reading_child child(start_reader(program, arguments, reply.write.get(), errors.write.get(), limits, resources, failed));
    reply.write.close();
    errors.write.close();
    if (failed.step == 1)
        throw model_error(path + ": cannot limit the model reader to " + run.memory.said + " or " + run.seconds.said +
                          ": " + std::strerror(failed.error));
    if (failed.step == 2)
        throw model_error(path + ": cannot start the model reader " + program +
                          (failed.error == ENOMEM || failed.error == E2BIG ? " within " + run.memory.said : std::string()) +
                          ": " + std::strerror(failed.error));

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
        throw_reader_end(path, child, error_output, replies.inside_message(), run);
    }
    if (last->kind == reply_kind::failure) throw model_error(reply_text(*last));
    decoded_mesh decoded = decode_mesh(last->body.data(), last->body.size());
    if (!decoded.mesh) throw model_error(path + ": the model reader's mesh is not one: " + decoded.fault);
    return decoded.mesh;
}

std::vector<std::string> model_extensions_from_reader() {
    const std::string program = loading::private_library_folder() + "/" + model_reader_file;
    pipe_ends output = make_pipe("gyrolume");
    fcntl(output.read.get(), F_SETFL, 0);  // read to its end
    start_failure failed;
    reading_child child(start_reader(program, {program, "--extensions"}, output.write.get(), output.write.get(), {}, {}, failed));
    output.write.close();
    std::string text;
    while (output.read.open() && read_ready(output.read, [&](const std::uint8_t* bytes, std::size_t count) {
        // A few hundred short names.
        if (text.size() < (1 << 16)) text.append(reinterpret_cast<const char*>(bytes), count);
    })) {
    }
    child.end();
    if (failed.step != 0 || !WIFEXITED(child.status()) || WEXITSTATUS(child.status()) != 0)
        throw model_error("the model reader " + program + " cannot tell the formats it reads" +
                          (failed.step ? std::string(": ") + std::strerror(failed.error) : ": " + last_line(text)));
    std::vector<std::string> extensions;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) extensions.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return extensions;
}

}  // namespace host
