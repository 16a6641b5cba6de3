#include "cli/output_claim.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/paths.h"
#include "cli/claim_owner.h"
#include "cli/held_paths.h"

namespace gyrolume_cli {

namespace {

// Moves from to to (both in folders open as descriptors) unless something is at to: in one step
// where the file system can, otherwise by a hard link (which fails on an existing name) and the
// removal of the old name.
int move_without_replacing(int from_folder, const char* from, int to_folder, const char* to) {
    if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(from_folder, from, to_folder, to, 0) != 0) return errno;
    ::unlinkat(from_folder, from, 0);
    return 0;
}

// A claim's name as mkdtemp would make it: ".g" and six letters or digits, from the system's
// random source.
std::string claim_name() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
    std::string name = ".g";
    for (const unsigned char byte : random) name += letters[byte % (sizeof letters - 1)];
    return name;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

output_claim::output_claim(const std::string& output, std::string run, std::string made)
    : output_(output), run_(std::move(run)), made_(std::move(made)) {
    const std::string folder = base::folder_of(output);
    name_ = output.substr(base::folder_part(output).size());
    const auto refuse = [&](int error) {
        return std::runtime_error(output + ": cannot write in " + folder + ": " + std::strerror(error));
    };
    parent_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_ < 0) throw refuse(errno);
    for (int tries = 0; claim_ < 0; ++tries) {
        claim_name_ = claim_name();
        if (::mkdirat(parent_, claim_name_.c_str(), 0700) != 0) {
            const int failed = errno;
            if (failed == EEXIST && tries < 100) continue;
            ::close(parent_);
            throw refuse(failed);
        }
        // The folder just made, never a link or another's folder put at its name meanwhile.
        claim_ = ::openat(parent_, claim_name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status;
        if (claim_ < 0 || ::fstat(claim_, &status) != 0 || status.st_uid != ::geteuid() || ::fchmod(claim_, 0700) != 0) {
            const int failed = errno ? errno : EEXIST;
            if (claim_ >= 0) ::close(claim_);
            ::close(parent_);
            throw std::runtime_error(output + ": cannot write in " + folder + ": the folder this " + run_ +
                                     " made in it was replaced at once (" + std::strerror(failed) + ")");
        }
    }
    folder_ = (folder == "/" ? "" : folder) + "/" + claim_name_;
    path_ = folder_ + "/" + name_;
    owner_ = write_claim_owner(claim_);
    const int fd = ::openat(claim_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int failed = errno;
        clean();
        ::close(claim_);
        ::close(parent_);
        throw refuse(failed);
    }
    ::close(fd);
    if (::mkdirat(claim_, "views", 0700) != 0) {
        const int failed = errno;
        clean();
        ::close(claim_);
        ::close(parent_);
        throw refuse(failed);
    }
    // /proc/self/fd/N is the open folder itself, wherever it is now and whatever is at its name.
    const std::string through = "/proc/self/fd/" + std::to_string(claim_);
    struct stat seen, opened;
    writing_path_ = ::stat(through.c_str(), &seen) == 0 && ::fstat(claim_, &opened) == 0 && same_file(seen, opened)
                        ? through + "/" + name_
                        : path_;
    if (writing_path_ != path_) {
        // The file claimed by the output's name, the others by the claim's.
        forget_held_paths(through + "/");
        name_held_path(through + "/", folder_ + "/");
        name_held_path(writing_path_, output_);
    }
}

output_claim::~output_claim() {
    clean();
    ::close(claim_);
    ::close(parent_);
}

namespace {

// Removes the files in the folder open as `folder` (but `kept` and the views folder), never
// following a link.
void remove_files_in(int folder, const std::string& kept) {
    if (DIR* inside = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0))) {
        ::rewinddir(inside);
        while (const dirent* entry = ::readdir(inside))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
                std::strcmp(entry->d_name, "views") != 0 && entry->d_name != kept)
                ::unlinkat(folder, entry->d_name, 0);
        ::closedir(inside);
    }
}

}  // namespace

void output_claim::clean() {
    if (cleaned_) return;
    cleaned_ = true;
    if (!keep_views_) {
        const int views = ::openat(claim_, "views", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (views >= 0) {
            remove_files_in(views, "");
            ::close(views);
            ::unlinkat(claim_, "views", AT_REMOVEDIR);
        }
        remove_folder_tree(claim_, claim_output_folder);
        remove_files_in(claim_, keep_ ? name_ : "");
    }
    // The lock goes with the owner's file; a kept file's claim has none, so that no later run removes it.
    if (owner_ >= 0) ::close(owner_);
    owner_ = -1;
    if (keep_views_) return;
    // The claim's name in the output's folder, if it is still this claim's (unless a file is kept).
    struct stat named, opened;
    if (::fstatat(parent_, claim_name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(claim_, &opened) == 0 &&
        same_file(named, opened))
        ::unlinkat(parent_, claim_name_.c_str(), AT_REMOVEDIR);
}

void output_claim::keep_views() {
    remove_files_in(claim_, "");
    keep_views_ = true;
}

std::string output_claim::writing_path_of(const std::string& name) const {
    return writing_path_.substr(0, writing_path_.size() - name_.size()) + name;
}

std::string output_claim::named_as_claimed(const std::string& text) { return as_given(text); }

bool output_claim::written() const {
    struct stat status;
    return ::fstatat(claim_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
           status.st_size > 0;
}

void output_claim::check_written_into_claim() const {
    if (writing_path_ != path_) return;
    // Written by path: the work went to the claim only if the path still names it.
    struct stat named, opened;
    if (::lstat(folder_.c_str(), &named) != 0 || ::fstat(claim_, &opened) != 0 || !same_file(named, opened))
        throw std::runtime_error(output_ + ": the folder " + folder_ + " of this " + run_ +
                                 " was replaced while it ran (by another user of the folder?); nothing is put "
                                 "in place");
}

void output_claim::place(bool replace) {
    keep_ = true;
    check_written_into_claim();
    const int failed = replace ? (::renameat(claim_, name_.c_str(), parent_, name_.c_str()) == 0 ? 0 : errno)
                               : move_without_replacing(claim_, name_.c_str(), parent_, name_.c_str());
    keep_ = failed != 0;
    if (failed == EEXIST)
        throw output_taken(output_ + ": another file appeared there while this " + run_ + " ran (another run's?) " +
                           "and is left as it is; this " + run_ + "'s " + made_ + " is kept in " + path_ +
                           " (give --force to replace it)");
    if (failed)
        throw std::runtime_error(output_ + ": cannot put the " + made_ + " in place: " + std::strerror(failed) +
                                 "; it is kept in " + path_);
}

std::string output_claim::make_output_folder() {
    if (::mkdirat(claim_, claim_output_folder, 0700) != 0)
        throw std::runtime_error(output_ + ": cannot create: " + std::strerror(errno));
    const std::string through = writing_path_of(claim_output_folder);
    if (through != folder_ + "/" + claim_output_folder) name_held_path(through, output_);
    return through;
}

void output_claim::place_output_folder(bool replace) {
    check_written_into_claim();
    // The folder there, checked to be a web folder of ours, trades places with this one in one
    // step, and goes with the claim; gone meanwhile, this one takes the free name.
    int failed = ENOENT;
    if (replace) failed = ::renameat2(claim_, claim_output_folder, parent_, name_.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
    if (failed == ENOENT)
        failed = ::renameat2(claim_, claim_output_folder, parent_, name_.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (failed == EEXIST)
        throw output_taken(output_ + ": another file appeared there while this " + run_ + " ran (another run's?) " +
                           "and is left as it is (give --force to replace it)");
    if (failed) throw std::runtime_error(output_ + ": cannot write: " + std::strerror(failed));
}

void output_claim::discard() {
    keep_ = false;
    clean();
}

}  // namespace gyrolume_cli
