// read_model runs gyrolume-model-reader in a process of its own: whatever that process does
// (dies by a signal, loops, exits, answers garbage or claims too much), the caller gets a mesh
// or a model_error naming the file and the cause, and no process or descriptor is left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "budgets/budgets.h"
#include "host/model/mesh_transfer.h"
#include "host/model/model_reading.h"
#include "tests/support/test_files.h"
#include "tests/support/variable_set.h"

namespace host {
namespace {

using quicktime_testing::scratch_folder;

using testing_support::variable_set;

// A folder whose gyrolume-model-reader is the given program.
void place_reader(const scratch_folder& folder, const std::string& program) {
    // read_model looks for the program under this exact name in the library folder, so the copy
    // has to carry it whatever the given program is called.
    const std::string reader = folder / "gyrolume-model-reader";
    // Called without copy options, copy_file throws when the target exists, so a folder can take
    // one reader only.
    std::filesystem::copy_file(program, reader);
    // The reader is started with execve, which needs the execute bit whatever mode the copy came
    // with.
    std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
}

// The count takes in "." and ".." and the descriptor opendir itself holds, so it means something
// only when compared with another call's result. It is 0 when the folder cannot be opened.
std::size_t open_descriptors() {
    std::size_t count = 0;
    if (DIR* listing = opendir("/proc/self/fd")) {
        while (readdir(listing)) ++count;
        closedir(listing);
    }
    return count;
}

// Neither a running child nor a zombie.
bool no_child_left() {
    int status;
    // With WNOHANG, waitpid gives 0 while a child still runs and a pid for a zombie, which it
    // reaps in passing; only -1 with ECHILD says there are no children at all.
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Turns the outcome into text to compare. A read that succeeds gives a sentence no case expects,
// and an exception of another type passes through and fails the test. The killed case relies on
// model_reader_lost being caught here as a model_error.
std::string read_failure(const std::string& path, const model_load_options& options = {}) {
    try {
        read_model(path, options);
    } catch (const model_error& error) {
        return error.what();
    }
    return "no model_error";
}

struct misbehaving_reader {
    const char* name;
    const char* word;   // what the double does
    // A std::string and not a literal, because one case builds its text from
    // max_encoded_mesh_bytes().
    std::string cause;  // after "PATH: "
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; a failing case is then shown by its name.
void PrintTo(const misbehaving_reader& c, std::ostream* out) { *out << c.name; }

class reader_that_misbehaves : public ::testing::TestWithParam<misbehaving_reader> {};

TEST_P(reader_that_misbehaves, ends_as_a_model_error_naming_the_cause_with_nothing_left_behind) {
    scratch_folder folder;
    place_reader(folder, MODEL_READER_DOUBLE);
    const std::string model = folder / "model.ply";
    // The model file is the only channel to the double: its path is the reader's last argument,
    // and the word inside picks the behaviour.
    std::ofstream(model) << GetParam().word << "\n";
    variable_set library("GYROLUME_LIBRARY_DIR", folder.path().string());
    // Keeps the looping case short. An amount of 1 becomes a soft limit of 1 second and a hard one
    // of 2 where nothing lower is inherited, so SIGXCPU ends the loop. The limit counts processor
    // time, not waiting.
    variable_set seconds("GYROLUME_MODEL_SECONDS", "1");
    // The crash cases expect a death by signal, which throw_reader_end tells apart from an exit
    // status; a sanitized double has to die that way too.
    variable_set sanitizer("ASAN_OPTIONS", testing_support::crashes_by_signal());
    // Taken after the setup and just before the read, so that a difference afterwards can only
    // come from read_model.
    const std::size_t descriptors = open_descriptors();
    EXPECT_EQ(read_failure(model), model + ": " + GetParam().cause);
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(open_descriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
        cases, reader_that_misbehaves,
        ::testing::Values(
                misbehaving_reader{"aborts", "abort",
                                   "the model library crashed reading the file (SIGABRT: corrupted size vs. prev_size)"},
                misbehaving_reader{"segfaults", "segfault",
                                   "the model library crashed reading the file (SIGSEGV: reading the faces)"},
                misbehaving_reader{"loops", "loop",
                                   "reading the model took more than the limit of 1 processor seconds for reading "
                                   "one model (GYROLUME_MODEL_SECONDS raises it)"},
                misbehaving_reader{"is_killed_from_outside", "killed", "the model reader was killed from outside (SIGKILL)"},
                misbehaving_reader{"exits_silently", "exit", "the model reader failed (exit status 3)"},
                misbehaving_reader{"exits_saying_why", "exit_saying",
                                   "the model reader failed (exit status 4: cannot map the model library)"},
                misbehaving_reader{"ends_without_a_reply", "silent", "the model reader ended without a reply"},
                misbehaving_reader{"truncates_its_reply", "truncated", "the model reader's reply ends within a message"},
                misbehaving_reader{"writes_garbage", "garbage",
                                   "the model reader's reply is garbled: a message of unknown kind 116"},
                misbehaving_reader{"claims_a_huge_reply", "huge_reply",
                                   "the model reader's reply is garbled: a message of kind M claims "
                                   "4611686018427387904 bytes, and such a message holds at most " +
                                           std::to_string(max_encoded_mesh_bytes())},
                misbehaving_reader{"claims_huge_counts", "huge_count",
                                   "the model reader's mesh is not one: at byte 16: 1099511627776 positions claimed, "
                                   "and 100 bytes are left"},
                misbehaving_reader{"sends_no_mesh", "not_a_mesh",
                                   "the model reader's mesh is not one: at byte 4: not a mesh of this build of gyrolume"},
                misbehaving_reader{"fails_as_it_should", "failure", "cannot read the model: a failure of its own"}),
        [](const auto& info) { return std::string(info.param.name); });

TEST(model_reading_process, relays_warnings_and_shares_as_they_come_and_keeps_telling_while_the_reader_is_silent) {
    scratch_folder folder;
    place_reader(folder, MODEL_READER_DOUBLE);
    const std::string model = folder / "model.obj";
    std::ofstream(model) << "talks\n";
    variable_set library("GYROLUME_LIBRARY_DIR", folder.path().string());
    std::vector<std::string> warnings;
    std::vector<float> shares;
    model_load_options options;
    options.warn = [&](const std::string& warning) { warnings.push_back(warning); };
    // Both callbacks run inside read_model on the calling thread, so the vectors need no lock.
    options.progress = [&](float share) { shares.push_back(share); };
    const auto mesh = read_model(model, options);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->triangles.size(), 1u);
    EXPECT_EQ(warnings, (std::vector<std::string>{model + ": not read: one.png", model + ": not read: two.png"}));
    // The share the reader told, then "cannot tell" while it says nothing for 0.4 s.
    ASSERT_FALSE(shares.empty());
    // 0.5 has an exact float form and crosses the pipe as raw bytes, so comparing with == holds.
    EXPECT_EQ(std::count(shares.begin(), shares.end(), 0.5f), 1);
    // Each poll that waits 100 ms in vain reports -1, so 0.4 s of silence gives about four. The
    // number depends on scheduling, and only one is required.
    EXPECT_GE(std::count(shares.begin(), shares.end(), -1.0f), 1);
    EXPECT_TRUE(no_child_left());
}

TEST(model_reading_process, a_stop_ends_the_read_at_once_and_the_reader_with_it) {
    scratch_folder folder;
    place_reader(folder, MODEL_READER_DOUBLE);
    const std::string model = folder / "model.ply";
    std::ofstream(model) << "loop\n";
    variable_set library("GYROLUME_LIBRARY_DIR", folder.path().string());
    int asked = 0;
    model_load_options options;
    // read_model asks once per round of its loop, so the first three calls let it poll, each for
    // at most 100 ms, and the fourth stops it. The throw then destroys the child object, which
    // kills and reaps the looping reader.
    options.stopped = [&asked] { return ++asked > 3; };
    EXPECT_EQ(read_failure(model, options), model + ": reading stopped");
    EXPECT_TRUE(no_child_left());
}

TEST(model_reading_process, a_missing_reader_is_named) {
    scratch_folder folder;
    const std::string model = folder / "model.obj";
    std::ofstream(model) << "v 0 0 0\n";
    variable_set library("GYROLUME_LIBRARY_DIR", folder.path().string());
    // The check on the program comes before any pipe or fork, so nothing is started here.
    EXPECT_EQ(read_failure(model), model + ": reading a model file needs " + (folder / "gyrolume-model-reader") +
                                           ", which is missing: it comes with gyrolume");
}

TEST(model_reading_process, the_reader_without_its_library_names_the_package_to_install) {
    scratch_folder folder;
    // The real reader this time, alone in its folder. It inherits GYROLUME_LIBRARY_DIR and so
    // looks for the library there. Its complaint must arrive as a failure message, since a plain
    // nonzero exit would be worded "the model reader failed".
    place_reader(folder, MODEL_READER);
    const std::string model = folder / "model.obj";
    std::ofstream(model) << "v 0 0 0\n";
    variable_set library("GYROLUME_LIBRARY_DIR", folder.path().string());
    EXPECT_EQ(read_failure(model), model + ": reading a model file needs the model-reading library: " +
                                           (folder / "libgyrolume_model_reading.so") +
                                           " is missing: it comes with gyrolume and needs the Debian packages " +
                                           GYROLUME_MODEL_READING_PACKAGES);
}

// The real reader, through the build's own library: what it hands back is what load_model makes.
TEST(model_reading_process, a_real_model_comes_back_as_the_loader_made_it) {
    scratch_folder folder;
    const std::string model = folder / "model.obj";
    // Four positions and three faces sharing one texture coordinate, so that more than bare
    // positions has to survive the transfer.
    std::ofstream(model) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0.25 0.5\nf 1/1 3/1 2/1\nf 1/1 2/1 4/1\nf 1/1 4/1 3/1\n";
    const auto read = read_model(model);
    const auto loaded = load_model(model);
    ASSERT_TRUE(read && loaded);
    // Encoding both meshes compares everything encode_mesh writes, without listing the fields
    // here.
    std::string read_bytes, loaded_bytes;
    encode_mesh(*read, [&](const void* bytes, std::size_t count) { read_bytes.append(static_cast<const char*>(bytes), count); });
    encode_mesh(*loaded, [&](const void* bytes, std::size_t count) { loaded_bytes.append(static_cast<const char*>(bytes), count); });
    EXPECT_EQ(read_bytes, loaded_bytes);
    EXPECT_EQ(read->triangles.size(), 3u);
    EXPECT_TRUE(no_child_left());
}

TEST(model_reading_process, a_reader_killed_from_outside_is_worth_another_try_and_a_crash_is_not) {
    scratch_folder folder;
    place_reader(folder, MODEL_READER_DOUBLE);
    variable_set library("GYROLUME_LIBRARY_DIR", folder.path().string());
    variable_set sanitizer("ASAN_OPTIONS", testing_support::crashes_by_signal());
    for (const char* word : {"killed", "segfault"}) {
        const std::string model = folder / (std::string(word) + ".ply");
        std::ofstream(model) << word << "\n";
        bool lost = false, failed = false;
        try {
            read_model(model);
        } catch (const model_reader_lost&) {
            lost = true;
        } catch (const model_error&) {
            failed = true;
        }
        // Exactly one flag is expected for each word: "killed" sets lost alone, "segfault" sets
        // failed alone.
        EXPECT_EQ(lost, std::string(word) == "killed") << word;
        EXPECT_EQ(failed, std::string(word) == "segfault") << word;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Run in a child, whose limits the test may lower for good.
int in_child(const std::function<bool()>& check) {
    const pid_t child = fork();
    // _exit keeps the child from running the exit handlers and flushing the buffers it copied from
    // the test program.
    if (child == 0) _exit(check() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    // 0 is a pass and 1 a failed check; a death by signal gives 100 plus its number, so SIGKILL
    // shows as 109.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(model_reading_process, the_reader_keeps_within_hard_limits_below_its_budgets) {
    scratch_folder folder;
    const std::string model = folder / "model.obj";
    std::ofstream(model) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // Hard limits below the budgets of 16 GiB and 600 s, as many clusters set them.
    EXPECT_EQ(in_child([&] {
                  // The cast comes before the shift because 6 << 30 does not fit an int.
                  const struct rlimit memory = {rlim_t(6) << 30, rlim_t(6) << 30}, seconds = {300, 300};
                  // An unprivileged process cannot raise a hard limit again, so asking for the
                  // full budgets would make setrlimit fail in the reader's child. reader_rlimit
                  // cuts them instead: 16 GiB becomes 6 GiB, and 600 seconds becomes 300.
                  if (setrlimit(RLIMIT_AS, &memory) != 0 || setrlimit(RLIMIT_CPU, &seconds) != 0) return false;
                  try {
                      return read_model(model)->triangles.size() == 1;
                  } catch (const model_error& error) {
                      // A failed expectation in the child would not reach the parent's results, so
                      // the cause goes to stderr, which is unbuffered and survives _exit.
                      std::fprintf(stderr, "%s\n", error.what());
                      return false;
                  }
              }),
              0);
}
#endif

}  // namespace
}  // namespace host
