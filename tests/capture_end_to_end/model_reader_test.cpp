// gyrolume capture with the model read in a process of its own: a model whose reading kills
// the model library fails alone in a batch, and a signal while a model is read stops the
// capture as it stops gyrolume, the reader with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/capture_end_to_end/capture_run.h"
#include "tests/support/ply_forge.h"
#include "tests/support/variable_set.h"

namespace capture_test {
namespace {

TEST(model_reader, a_model_that_crashes_the_model_library_fails_alone_and_the_batch_goes_on) {
    scratch_folder folder;
    write_text(folder.file("chair.obj"), tetrahedron);
    write_text(folder.file("crash.ply"), model_forge::ply_that_crashes_assimp());
    write_text(folder.file("lamp.obj"), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    process_result run = run_gyrolume({"capture", folder.file("chair.obj"), folder.file("crash.ply"),
                                       folder.file("lamp.obj"), "-o", folder.file("out/"), "--columns", "2", "--rows",
                                       "2", "--size", "16x12"},
                                      {"ASAN_OPTIONS=" + testing_support::crashes_by_signal()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    for (const char* movie : {"out/chair.mov", "out/lamp.mov"}) EXPECT_EQ(read_with_libquicktime(folder.file(movie)).frames, 4) << movie;
    const std::size_t summary = run.err.find("gyrolume capture: 2 of 3 models captured; failed:\n");
    ASSERT_NE(summary, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("  " + folder.file("crash.ply") + ": the model library crashed reading the file (SIGSEGV)",
                           summary),
              std::string::npos)
            << run.err;
}

// Under a container's runtime gyrolume may be process 1, the parent of every process that has lost
// its own: the reader must still tell that its parent is alive.
TEST(model_reader, reads_the_model_when_gyrolume_is_the_first_process_of_a_container) {
    scratch_folder folder;
    write_text(folder.file("chair.obj"), tetrahedron);
    process_result run = run_gyrolume_as_first_process(
            {"capture", folder.file("chair.obj"), "-o", folder.file("chair.mov"), "--columns", "2", "--rows", "2",
             "--size", "16x12"});
    if (run.exit_code == 77) GTEST_SKIP() << "a process namespace needs root";
    if (run.exit_code != 0 && run.err.find("unshare: ") == 0) GTEST_SKIP() << "no process namespace here: " << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_with_libquicktime(folder.file("chair.mov")).frames, 4) << run.err;
}

class model_reader_signalled : public ::testing::TestWithParam<int> {};

TEST_P(model_reader_signalled, stops_the_capture_and_the_reader_leaving_nothing) {
    scratch_folder folder;
    // A reader that never ends, placed where gyrolume looks for its libraries.
    const std::string readers = folder.file("readers");
    std::filesystem::create_directory(readers);
    std::filesystem::copy_file(MODEL_READER_DOUBLE, readers + "/gyrolume-model-reader");
    write_text(folder.file("model.ply"), "loop\n");
    mkdir(folder.file("out").c_str(), 0700);
    process_result run = run_gyrolume_signalled({"capture", folder.file("model.ply"), "-o", folder.file("out/model.mov")},
                                                {GetParam()}, "a large model", {"GYROLUME_LIBRARY_DIR=" + readers});
    EXPECT_EQ(run.signal, GetParam()) << run.err;
    EXPECT_NE(run.err.find("gyrolume capture: stopped by " + std::string("SIG") + sigabbrev_np(GetParam()) +
                           " while reading " + folder.file("model.ply") + "\n"),
              std::string::npos)
            << run.err;
    // Neither the movie nor the claim on its name, a hidden folder beside it.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("out"))) << run.err;
    std::ifstream pid_file(folder.file("model.ply.pid"));
    pid_t reader = 0;
    ASSERT_TRUE(pid_file >> reader);
    EXPECT_TRUE(::kill(reader, 0) == -1 && errno == ESRCH) << "the reader " << reader << " is still there";
}

INSTANTIATE_TEST_SUITE_P(signals, model_reader_signalled, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace capture_test
