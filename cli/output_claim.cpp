#include "cli/output_claim.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/paths.h"
#include "cli/claim_owner.h"
#include "quicktime/file.h"

namespace gyrolume_cli {

namespace {

// Moves from to to unless something is at to: in one step where the file system can, otherwise
// by a hard link (which fails on an existing name) and the removal of the old name.
int move_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

output_claim::output_claim(const std::string& output) : output_(output) {
    const std::string folder = base::folder_of(output);
    std::string pattern = (folder == "/" ? "" : folder) + "/.gXXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error(output + ": cannot write in " + folder + ": " + std::strerror(errno));
    folder_ = pattern;
    write_claim_owner(folder_);
    path_ = folder_ + "/" + output.substr(base::folder_part(output).size());
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int failed = errno;
        ::rmdir(folder_.c_str());
        throw std::runtime_error(output + ": cannot write in " + folder + ": " + std::strerror(failed));
    }
    ::close(fd);
    if (::mkdir(views_folder().c_str(), 0700) != 0) {
        const int failed = errno;
        clean();
        throw std::runtime_error(output + ": cannot write in " + folder + ": " + std::strerror(failed));
    }
}

output_claim::~output_claim() { clean(); }

namespace {

// Removes the files in a folder, never following a link, and answers whether it is empty.
void remove_files_in(const std::string& path, const std::string& kept) {
    if (DIR* folder = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string file = path + "/" + entry->d_name;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 && file != kept &&
                std::strcmp(entry->d_name, "views") != 0)
                ::unlinkat(::dirfd(folder), entry->d_name, 0);
        }
        ::closedir(folder);
    }
}

}  // namespace

void output_claim::clean() {
    if (keep_views_) return;
    remove_files_in(views_folder(), "");
    ::rmdir(views_folder().c_str());
    remove_files_in(folder_, keep_ ? path_ : "");
    // Unless the file is kept; its owner's file went with the rest, so that no later run removes it.
    ::rmdir(folder_.c_str());
}

void output_claim::keep_views() {
    remove_files_in(folder_, "");
    keep_views_ = true;
}

bool output_claim::written() const {
    struct stat status;
    return ::lstat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

void output_claim::place(bool replace) {
    const int failed = replace ? (::rename(path_.c_str(), output_.c_str()) == 0 ? 0 : errno)
                               : move_without_replacing(path_, output_);
    keep_ = failed != 0;
    if (failed == EEXIST)
        throw output_taken(output_ + ": another file appeared there while this capture ran (another run's?) "
                                 "and is left as it is; this capture's object movie is kept in " + path_ +
                                 " (give --force to replace it)");
    if (failed)
        throw std::runtime_error(output_ + ": cannot put the object movie in place: " + std::strerror(failed) +
                                 "; it is kept in " + path_);
}

void output_claim::discard() {
    keep_ = false;
    clean();
}

}  // namespace gyrolume_cli
