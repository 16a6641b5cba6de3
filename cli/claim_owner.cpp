#include "cli/claim_owner.h"

#include <dirent.h>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <vector>
#include <sstream>

#include "base/outside_text.h"
#include "cli/complaint.h"

namespace gyrolume_cli {

namespace {

// mkdtemp makes a claim's folder with this mode.
constexpr mode_t claim_mode = 0700;
constexpr const char* owner_file = "owner";

struct owner {
    std::string process, start, name_space, boot, host;
    // Whether the owner holds a lock on the file while it runs (a file without the line is of an
    // earlier version, whose process can only be looked up by its id and start time).
    bool locks = true;
};

// The last line of an owner that holds its lock.
constexpr const char* lock_line = "lock flock\n";

std::string first_line(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool all_of(const std::string& text, int (*is)(int)) {
    for (const char c : text)
        if (!is(static_cast<unsigned char>(c))) return false;
    return !text.empty();
}

int is_lower_hex(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }
int is_host_letter(int c) { return std::isalnum(c) || c == '-' || c == '_'; }

// A process's state and start time (clock ticks after boot), from /proc/PID/stat: the fields
// after the command's name, which may hold any character but ends at the last ')'.
struct process_status {
    char state = '?';
    std::string start;
};
std::optional<process_status> status_of(const std::string& process, int& error) {
    const int in = ::open(("/proc/" + process + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    error = in < 0 ? errno : 0;
    if (in < 0) return std::nullopt;
    // A command's name has 64 bytes at most; the fields to the start time, a few hundred.
    char text[4096];
    const ssize_t got = ::read(in, text, sizeof text);
    ::close(in);
    const std::string stat(text, std::size_t(std::max<ssize_t>(got, 0)));
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name_end + 1));
    process_status status;
    std::string field;
    fields >> status.state;
    // The state is the third field, the start time the twenty-second.
    for (int number = 4; number <= 22 && fields >> field; ++number)
        if (number == 22) status.start = field;
    if (!all_of(status.start, std::isdigit)) return std::nullopt;
    return status;
}

// This process, or none where the system does not tell all of it.
std::optional<owner> read_this_process() {
    owner me;
    me.process = std::to_string(::getpid());
    int error = 0;
    auto status = status_of(me.process, error);
    if (!status) return std::nullopt;
    me.start = status->start;
    char link[64] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    const std::string name_space = length > 0 ? std::string(link, std::size_t(length)) : "";
    // "pid:[4026531836]"
    if (name_space.rfind("pid:[", 0) != 0 || name_space.back() != ']') return std::nullopt;
    me.name_space = name_space.substr(5, name_space.size() - 6);
    for (const char c : first_line("/proc/sys/kernel/random/boot_id"))
        if (c != '-') me.boot += c;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return std::nullopt;
    for (const char* c = host; *c; ++c) me.host += is_host_letter(static_cast<unsigned char>(*c)) ? *c : '_';
    if (!all_of(me.name_space, std::isdigit) || me.boot.size() != 32 || !all_of(me.boot, is_lower_hex) ||
        me.host.empty())
        return std::nullopt;
    return me;
}

// Read once, and again in a child forked since.
const std::optional<owner>& this_process() {
    static pid_t read_in = 0;
    static std::optional<owner> self;
    if (read_in != ::getpid()) self = read_this_process(), read_in = ::getpid();
    return self;
}

constexpr const char* views_folder = "views";
constexpr const char* settings_file = "settings";

// The folder `name` in the claim open as `claim`, open itself, when it is a folder of this user
// of the claim's own mode, never through a link; otherwise -1.
int open_claim_part(int claim, const char* name) {
    const int part = ::openat(claim, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (part >= 0 && (::fstat(part, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0700)) {
        ::close(part);
        return -1;
    }
    return part;
}

// Whether a folder's name is one mkdtemp makes of ".gXXXXXX".
bool claim_named(const char* name) {
    const std::string text = name;
    return text.size() == 8 && text.rfind(".g", 0) == 0 && all_of(text.substr(2), std::isalnum);
}

std::string owner_text(const owner& who) {
    return "process " + who.process + "\nstart " + who.start + "\nnamespace " + who.name_space + "\nboot " + who.boot +
           "\nhost " + who.host + "\n" + (who.locks ? lock_line : "");
}

// The owner that the owner's file open as `in` names, or none when it is not one this program writes.
std::optional<owner> owner_of(int in) {
    struct stat status;
    char text[1024];
    const ssize_t got = ::fstat(in, &status) == 0 && S_ISREG(status.st_mode) ? ::pread(in, text, sizeof text, 0) : -1;
    if (got <= 0 || std::size_t(got) == sizeof text) return std::nullopt;
    std::istringstream lines(std::string(text, std::size_t(got)));
    owner who;
    std::string key, value;
    for (std::string* field : {&who.process, &who.start, &who.name_space, &who.boot, &who.host}) {
        if (!(lines >> key >> value)) return std::nullopt;
        *field = value;
    }
    who.locks = lines >> key >> value && key + " " + value + "\n" == lock_line;
    // A process id as this program writes it, and one that the system's could be.
    if (!all_of(who.process, std::isdigit) || who.process[0] == '0' || who.process.size() > 9 ||
        !all_of(who.start, std::isdigit) || !all_of(who.name_space, std::isdigit) || who.boot.size() != 32 ||
        !all_of(who.boot, is_lower_hex) || !all_of(who.host, is_host_letter) || owner_text(who) != lines.str())
        return std::nullopt;
    return who;
}

// Whether the claim's process has ended. An owner holds a lock on its file for as long as it
// runs, which every process namespace and time namespace sees alike: free, it has ended (the
// lock is then this run's while it removes the claim). Of an earlier version's owner: no process
// of that id, a zombie, or another process under the id since. What cannot be read counts as running.
bool has_ended(const owner& claim, int owner_descriptor) {
    if (claim.locks) return ::flock(owner_descriptor, LOCK_EX | LOCK_NB) == 0;
    int error = 0;
    const auto status = status_of(claim.process, error);
    if (!status) return error == ENOENT || error == ESRCH;
    return status->state == 'Z' || status->state == 'X' || status->start != claim.start;
}

// The claim `name` in the folder open as `parent`, open itself, when it is a folder of this user,
// of the claim's own mode, the very one looked at (never through a link); otherwise -1.
int open_claim(int parent, const char* name) {
    struct stat seen, opened;
    if (!claim_named(name) || ::fstatat(parent, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(seen.st_mode) ||
        seen.st_uid != ::geteuid() || (seen.st_mode & 07777) != claim_mode)
        return -1;
    const int claim = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (claim >= 0 && (::fstat(claim, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)) {
        ::close(claim);
        return -1;
    }
    return claim;
}

// Removes the files in the folder open as `inside` (which it closes); whether it could read it.
bool remove_files(int inside_fd) {
    DIR* inside = ::fdopendir(inside_fd);
    if (!inside) {
        ::close(inside_fd);
        return false;
    }
    while (const dirent* entry = ::readdir(inside))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(::dirfd(inside), entry->d_name, 0);  // a folder is refused, and keeps the claim
    ::closedir(inside);
    return true;
}

// A web folder holds frames/WIDTH/FRAME.jpg; a few levels more are still ours.
constexpr int folder_tree_depth = 8;

void remove_tree_within(int parent, const char* name, int levels) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (folder < 0) return;
    if (levels <= 0 || ::fstat(folder, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(folder);
        return;
    }
    DIR* inside = ::fdopendir(folder);
    if (!inside) {
        ::close(folder);
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(inside)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // A folder is refused by unlinkat without AT_REMOVEDIR, a link removed as the link.
        if (::unlinkat(::dirfd(inside), entry->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM))
            folders.push_back(entry->d_name);
    }
    for (const std::string& inner : folders) remove_tree_within(::dirfd(inside), inner.c_str(), levels - 1);
    ::closedir(inside);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the files in the claim open as `claim` (which it closes), in its folder "views" and
// its output folder, then the claim.
bool remove_claim(int parent, const char* name, int claim) {
    remove_folder_tree(claim, claim_output_folder);
    const int views = open_claim_part(claim, views_folder);
    if (views >= 0) {
        remove_files(views);
        ::unlinkat(claim, views_folder, AT_REMOVEDIR);
    }
    if (!remove_files(claim)) return false;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

const char* const claim_output_folder = "output";

void remove_folder_tree(int parent, const char* name) { remove_tree_within(parent, name, folder_tree_depth); }

int write_claim_owner(int claim_folder) {
    const auto& me = this_process();
    if (!me) return -1;
    const std::string text = owner_text(*me);
    // Locked and written under a name of its own, then named: a run that looks meanwhile finds
    // either no owner, and leaves the claim, or the whole owner, locked.
    static constexpr const char* being_written = ".owner";
    const int out = ::openat(claim_folder, being_written, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return -1;
    if (::flock(out, LOCK_EX) != 0 || ::write(out, text.data(), text.size()) != ssize_t(text.size()) ||
        ::renameat(claim_folder, being_written, claim_folder, owner_file) != 0) {
        ::unlinkat(claim_folder, being_written, 0);
        ::close(out);
        return -1;
    }
    return out;
}

std::vector<abandoned_claim> remove_abandoned_claims(const std::string& folder, std::vector<std::string>* unjudged) {
    std::vector<abandoned_claim> removed;
    const auto& me = this_process();
    if (!me) return removed;
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return removed;
    DIR* listing = ::fdopendir(parent);
    if (!listing) {
        ::close(parent);
        return removed;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const int claim = open_claim(::dirfd(listing), entry->d_name);
        if (claim < 0) continue;
        const int owner_file_in = ::openat(claim, owner_file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        const auto who = owner_file_in < 0 ? std::nullopt : owner_of(owner_file_in);
        // Another machine's lock on a shared folder may not show here; the namespace matters only
        // to an earlier version's owner, looked up by its process id.
        const bool judged = who && who->host == me->host && who->boot == me->boot &&
                            (who->locks || who->name_space == me->name_space);
        // A claim kept with its movie has no owner, and is named by the run that kept it.
        if (!judged && who && unjudged) unjudged->push_back((folder == "/" ? "" : folder) + "/" + entry->d_name);
        if (!judged || (!who->locks && who->process == me->process) || !has_ended(*who, owner_file_in)) {
            if (owner_file_in >= 0) ::close(owner_file_in);
            ::close(claim);
            continue;
        }
        const bool gone = remove_claim(::dirfd(listing), entry->d_name, claim);
        ::close(owner_file_in);
        if (gone)
            removed.push_back({(folder == "/" ? "" : folder) + "/" + entry->d_name, std::stol(who->process)});
    }
    ::closedir(listing);
    return removed;
}

std::string take_kept_views(const std::string& folder, const std::string& movie_name, const std::string& settings,
                            const std::string& to) {
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return {};
    DIR* listing = ::fdopendir(parent);
    if (!listing) {
        ::close(parent);
        return {};
    }
    std::string taken;
    while (const dirent* entry = taken.empty() ? ::readdir(listing) : nullptr) {
        const int claim = open_claim(::dirfd(listing), entry->d_name);
        if (claim < 0) continue;
        // Kept for a later run: no owner, whose views are of this very capture.
        const int owner = ::openat(claim, owner_file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const int views = owner < 0 ? open_claim_part(claim, views_folder) : -1;
        if (owner >= 0) ::close(owner);
        std::string said;
        if (views >= 0) {
            const int in = ::openat(views, settings_file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat status;
            if (in >= 0 && ::fstat(in, &status) == 0 && S_ISREG(status.st_mode) && status.st_size < (1 << 16)) {
                said.resize(std::size_t(status.st_size));
                if (::read(in, said.data(), said.size()) != ssize_t(said.size())) said.clear();
            }
            if (in >= 0) ::close(in);
        }
        struct stat movie;
        if (views >= 0 && said == settings && ::fstatat(views, movie_name.c_str(), &movie, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(movie.st_mode) && ::renameat(views, movie_name.c_str(), AT_FDCWD, to.c_str()) == 0) {
            taken = (folder == "/" ? "" : folder) + "/" + entry->d_name;
            ::close(views);
            remove_claim(::dirfd(listing), entry->d_name, claim);
            continue;
        }
        if (views >= 0) ::close(views);
        ::close(claim);
    }
    ::closedir(listing);
    return taken;
}

void write_kept_settings(const std::string& views, const std::string& settings) {
    const std::string path = views + "/" + settings_file;
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return;
    const bool whole = ::write(out, settings.data(), settings.size()) == ssize_t(settings.size());
    if (::close(out) != 0 || !whole) ::unlink(path.c_str());
}

void remove_abandoned_claims_saying(const std::string& folder, const char* subcommand) {
    std::vector<std::string> unjudged;
    for (const abandoned_claim& claim : remove_abandoned_claims(folder, &unjudged))
        complain(subcommand, "removed %s, left by process %ld of this machine, which has ended\n",
                 base::terminal_safe(claim.path).c_str(), claim.process);
    static std::set<std::string> said;
    for (const std::string& claim : unjudged)
        if (said.insert(claim).second)
            complain(subcommand,
                     "%s is the claim of a run of another machine, boot or container, which no run here can tell has "
                     "ended; it is left as it is: remove it once that run is surely over\n",
                     base::terminal_safe(claim).c_str());
}

}  // namespace gyrolume_cli
