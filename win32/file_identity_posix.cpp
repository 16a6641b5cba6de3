/*
 * Answers both questions through the file system itself, not by comparing path text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/file_identity.h"

bool create_new_file(const char* path) {
    // O_EXCL joins the check and the creation in one step, so no other process can slip in
    // between.
    const int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) return false;
    close(file);
    return true;
}

bool same_file(const char* first, const char* second) {
    struct stat a, b;
    if (stat(first, &a) != 0 || stat(second, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
