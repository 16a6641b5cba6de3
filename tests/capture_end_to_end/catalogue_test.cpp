// gyrolume capture of a catalogue as a scheduler runs it: a list of models shared among
// processes, reruns that leave what is done, exit codes that tell a failure worth retrying
// from a bad model, a report for programs, and the faults a farm meets (an empty argument,
// signals sent twice, a model given as a link).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/capture_end_to_end/capture_run.h"

namespace capture_test {
namespace {

// Puts the subcommand first and a 2 x 2 grid of 16x12 views last, so a caller hands over just the
// models, the output and the options under test. The 2 rows and 2 columns are why the tests built
// on it expect 4 frames in a movie and 4 views in a report. A test that needs another grid spells
// out its arguments, as the 3-column rerun below does.
std::vector<std::string> small(std::vector<std::string> args) {
    args.insert(args.begin(), "capture");
    for (const char* grid : {"--columns", "2", "--rows", "2", "--size", "16x12"}) args.push_back(grid);
    return args;
}

// Despite the name, dot files are listed too: directory_iterator leaves out just "." and "..". So
// a claim left behind, a folder whose name starts with ".g", makes the comparisons below fail.
std::vector<std::string> visible_files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // The order in which a directory is iterated is unspecified, so the names are sorted before
    // they are compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A folder whose model reader does what its model's first word says (tests/support), for
// GYROLUME_LIBRARY_DIR.
std::string readers_that_misbehave(const scratch_folder& folder) {
    const std::string readers = folder.file("readers");
    // The folder lies inside the scratch folder and is removed with it, so the scratch_folder
    // passed in must outlive every run that is given the returned path.
    std::filesystem::create_directory(readers);
    // copy_file throws when the double is not there, which fails the test at this point instead of
    // later with a puzzling message about a reader.
    std::filesystem::copy_file(MODEL_READER_DOUBLE, readers + "/gyrolume-model-reader");
    return readers;
}

// Tries both forms of -o, a folder and a named movie. The out folder exists beforehand, so a
// missing output folder cannot be the cause of the refusal.
TEST(catalogue, an_empty_model_argument_is_refused_as_a_wrong_command_line) {
    for (const char* output : {"out/", "out/movie.mov"}) {
        SCOPED_TRACE(output);
        scratch_folder folder;
        mkdir(folder.file("out").c_str(), 0700);
        process_result run = run_gyrolume(small({"", "-o", folder.file(output)}));
        EXPECT_EQ(run.exit_code, 2) << run.err;
        // Compares the whole of stderr, so a second message or a line of progress would fail the
        // test as well.
        EXPECT_EQ(run.err, "gyrolume capture: a model argument is empty: it names no file\n");
        EXPECT_TRUE(std::filesystem::is_empty(folder.file("out")));
    }
}

// Both shards write into one folder. Since an existing movie fails a run that lacks
// --skip-existing, a model that fell into both shards would make the second run exit with 1, and a
// model that fell into neither would be missing from the final list.
TEST(catalogue, a_list_shared_among_shards_captures_each_model_once_and_leaves_out_the_sidecars) {
    scratch_folder folder;
    for (const char* model : {"a.obj", "b.obj", "c.obj", "d.obj", "e.obj"}) write_text(folder.file(model), tetrahedron);
    write_text(folder.file("a.mtl"), "newmtl red\n");
    // Mixes what lists made on different systems hold: a comment, CRLF and LF line ends, an empty
    // line, and a path with spaces around it. None of these may end up in a file name or count as
    // a model. The a.mtl line is the sidecar that has to be left out.
    write_text(folder.file("list.txt"), "# the catalogue\r\n" + folder.file("a.obj") + "\r\n\r\n" + folder.file("a.mtl") +
                                            "\r\n" + folder.file("b.obj") + "\n  " + folder.file("c.obj") + "  \n" +
                                            folder.file("d.obj") + "\n" + folder.file("e.obj") + "\n");
    mkdir(folder.file("out").c_str(), 0700);
    std::vector<std::string> captured;
    for (const char* shard : {"0/2", "1/2"}) {
        process_result run = run_gyrolume(
                small({"--models-from", folder.file("list.txt"), "--shard", shard, "-o", folder.file("out/")}));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.err.find("gyrolume capture: 1 files of the list are of no format the model library reads, and "
                               "are left out: " + folder.file("a.mtl") + "\n"),
                  std::string::npos)
                << run.err;
        // The sidecar is dropped before the models are shared out, so the message counts 5 and not
        // 6. Five models over two shards give 3 to shard 0 and 2 to shard 1; shard[0] is the digit
        // in front of the slash.
        EXPECT_NE(run.err.find(std::string("gyrolume capture: shard ") + shard[0] + " of 2: " +
                               (shard[0] == '0' ? "3" : "2") + " of the 5 models\n"),
                  std::string::npos)
                << run.err;
    }
    EXPECT_EQ(visible_files(folder.file("out")),
              (std::vector<std::string>{"a.mov", "b.mov", "c.mov", "d.mov", "e.mov"}));
    // Opens the first and the last movie with another reader: 2 rows x 2 columns make 4 frames.
    for (const char* movie : {"a.mov", "e.mov"}) EXPECT_EQ(read_with_libquicktime(folder.file("out/") + movie).frames, 4);
}

TEST(catalogue, a_list_read_from_the_standard_input) {
    scratch_folder folder;
    write_text(folder.file("a.obj"), tetrahedron);
    write_text(folder.file("b.obj"), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    // A shell supplies the standard input, for which the run_gyrolume helpers have no parameter.
    // The doubled backslashes leave \n for the shell's printf to expand, and the single quotes
    // keep each path one word. popen passes on stdout alone, hence the 2>&1 that brings error
    // messages into the test's output.
    const std::string command = "printf '%s\\n# a note\\n%s\\n' '" + folder.file("a.obj") + "' '" + folder.file("b.obj") +
                                "' | " + GYROLUME_EXECUTABLE + " capture --models-from - -o '" + folder.file("out/") +
                                "' --columns 2 --rows 2 --size 16x12 2>&1";
    std::string said;
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    // Reads to the end before pclose, so gyrolume is not cut off in the middle of writing. c is an
    // int because EOF has to differ from every byte value.
    for (int c; (c = std::fgetc(shell)) != EOF;) said += char(c);
    // A pipeline's status is that of its last command, so 0 here speaks for gyrolume and not for
    // printf.
    EXPECT_EQ(pclose(shell), 0) << said;
    EXPECT_EQ(visible_files(folder.file("out")), (std::vector<std::string>{"a.mov", "b.mov"})) << said;
}

// With three entries and three shards, the two models that clash need not fall into the same
// shard. A shard that checked just its own share could miss the clash, so each one has to look at
// the whole list before it captures its part.
TEST(catalogue, a_clash_of_names_in_the_list_is_refused_alike_in_every_shard_before_any_work) {
    scratch_folder folder;
    mkdir(folder.file("one").c_str(), 0700);
    mkdir(folder.file("two").c_str(), 0700);
    mkdir(folder.file("out").c_str(), 0700);
    for (const char* model : {"one/box.obj", "two/box.obj", "two/cone.obj"}) write_text(folder.file(model), tetrahedron);
    // The cone stands between the two boxes, so comparing neighbours in the list would not find
    // the clash.
    write_text(folder.file("list.txt"), folder.file("one/box.obj") + "\n" + folder.file("two/cone.obj") + "\n" +
                                            folder.file("two/box.obj") + "\n");
    for (const char* shard : {"0/3", "1/3", "2/3"}) {
        process_result run = run_gyrolume(
                small({"--models-from", folder.file("list.txt"), "--shard", shard, "-o", folder.file("out/")}));
        EXPECT_EQ(run.exit_code, 2) << shard;
        // The same text is expected whatever the shard, with the two models in the order of the
        // list.
        EXPECT_EQ(run.err, "gyrolume capture: " + folder.file("one/box.obj") + " and " + folder.file("two/box.obj") +
                                   " would both be captured into " + folder.file("out/box.mov") + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(folder.file("out"))) << shard;
    }
}

TEST(catalogue, a_shard_from_the_schedulers_variables_and_a_list_that_cannot_be_read) {
    scratch_folder folder;
    write_text(folder.file("a.obj"), tetrahedron);
    write_text(folder.file("b.obj"), tetrahedron);
    write_text(folder.file("list.txt"), folder.file("a.obj") + "\n" + folder.file("b.obj") + "\n");
    mkdir(folder.file("out").c_str(), 0700);
    // The task's number counts from SLURM_ARRAY_TASK_MIN, so task 2 of an array that starts at 1
    // is shard 2 - 1 = 1 of 2. Taking the 2 as the shard itself would fall outside 0 to 1.
    process_result slurm = run_gyrolume(
            small({"--models-from", folder.file("list.txt"), "--shard", "auto", "-o", folder.file("out/")}),
            {"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_MIN=1", "SLURM_ARRAY_TASK_COUNT=2"});
    EXPECT_EQ(slurm.exit_code, 0) << slurm.err;
    // JOB_COMPLETION_INDEX gives an index but no count, so the count comes from the option: auto/2
    // with index 0 is shard 0 of 2. This is the share the run before left, and the two movies
    // below show that together they cover the list.
    process_result kubernetes = run_gyrolume(
            small({"--models-from", folder.file("list.txt"), "--shard", "auto/2", "-o", folder.file("out/")}),
            {"JOB_COMPLETION_INDEX=0"});
    EXPECT_EQ(kubernetes.exit_code, 0) << kubernetes.err;
    EXPECT_EQ(visible_files(folder.file("out")), (std::vector<std::string>{"a.mov", "b.mov"}));
    process_result missing =
            run_gyrolume(small({"--models-from", folder.file("none.txt"), "-o", folder.file("out/")}));
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.err, "gyrolume capture: --models-from " + folder.file("none.txt") +
                                   ": cannot read it: No such file or directory\n");
}

TEST(catalogue, a_report_that_cannot_be_written_is_said_before_any_model_is_captured) {
    scratch_folder folder;
    write_text(folder.file("a.obj"), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    // The folder "reports" is not created, so the report cannot be opened although the model and
    // the output folder are fine. An empty out folder then shows that the report's path was tried
    // before the work and not after it.
    const std::string report = folder.file("reports/report.json");
    process_result run = run_gyrolume(small({folder.file("a.obj"), "-o", folder.file("out/"), "--report", report}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "gyrolume capture: --report " + report + ": cannot write the report: No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("out")));
}

TEST(catalogue, a_rerun_with_skip_existing_leaves_the_whole_movies_and_makes_the_rest) {
    scratch_folder folder;
    write_text(folder.file("a.obj"), tetrahedron);
    write_text(folder.file("b.obj"), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    process_result first = run_gyrolume(small({folder.file("a.obj"), "-o", folder.file("out/")}));
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // The inode and the bytes are both kept for comparison because each catches what the other
    // misses: a new file renamed into place may have equal bytes but has another inode, and a file
    // rewritten in place keeps its inode.
    struct stat before;
    ASSERT_EQ(stat(folder.file("out/a.mov").c_str(), &before), 0);
    const std::string bytes = read_bytes(folder.file("out/a.mov"));
    // Without it, an existing movie fails the rerun as ever.
    process_result plain = run_gyrolume(small({folder.file("a.obj"), "-o", folder.file("out/")}));
    EXPECT_EQ(plain.exit_code, 1) << plain.err;
    // One finished model and one new one in a single run, so the exit code 0 has to come from a
    // mixture of skipped and captured.
    process_result rerun = run_gyrolume(small({folder.file("a.obj"), folder.file("b.obj"), "-o", folder.file("out/"),
                                               "--skip-existing", "--report", folder.file("report.json")}));
    EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_NE(rerun.out.find(folder.file("out/a.mov") + ": captured before, left as it is\n"), std::string::npos)
            << rerun.out;
    struct stat after;
    ASSERT_EQ(stat(folder.file("out/a.mov").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_bytes(folder.file("out/a.mov")), bytes);
    EXPECT_EQ(read_with_libquicktime(folder.file("out/b.mov")).frames, 4);
    const nlohmann::json report = nlohmann::json::parse(read_bytes(folder.file("report.json")));
    // Asserted before the indexing below: on a const json array, operator[] does not check the
    // index, and reading past the end is undefined behaviour. The entries follow the order of the
    // models on the command line.
    ASSERT_EQ(report["models"].size(), 2u);
    EXPECT_EQ(report["models"][0]["outcome"], "skipped");
    EXPECT_EQ(report["models"][1]["outcome"], "captured");
    EXPECT_EQ(report["models"][1]["views"], 4);
    EXPECT_EQ(report["models"][1]["movie"], folder.file("out/b.mov"));
    EXPECT_GT(report["models"][1]["peak_memory_bytes"].get<std::uint64_t>(), 0u);
    // A movie of another grid is not the one asked for: a bad rerun, not a done one.
    process_result other = run_gyrolume({"capture", folder.file("a.obj"), "-o", folder.file("out/"), "--skip-existing",
                                         "--columns", "3", "--rows", "2", "--size", "16x12"});
    EXPECT_EQ(other.exit_code, 1);
    EXPECT_NE(other.err.find(folder.file("out/a.mov") + ": holds 2 rows x 2 columns of 16x12, not the 2 rows x 3 "
                             "columns of 16x12 asked for; give --force to replace it\n"),
              std::string::npos)
            << other.err;
    EXPECT_EQ(read_bytes(folder.file("out/a.mov")), bytes);
}

// Both models make the reader die by a signal, so the exit code has to tell the two apart: 75 when
// the same command may succeed next time, 1 when the model would bring the reader down again. Both
// runs share one out folder, and the single check at the end covers them both.
TEST(catalogue, a_reader_killed_from_outside_is_worth_retrying_and_a_crash_is_not) {
    scratch_folder folder;
    const std::string readers = readers_that_misbehave(folder);
    write_text(folder.file("killed.ply"), "killed\n");
    write_text(folder.file("crash.ply"), "segfault\n");
    mkdir(folder.file("out").c_str(), 0700);
    process_result killed = run_gyrolume(small({folder.file("killed.ply"), "-o", folder.file("out/killed.mov")}),
                                         {"GYROLUME_LIBRARY_DIR=" + readers});
    EXPECT_EQ(killed.exit_code, 75) << killed.err;
    EXPECT_NE(killed.err.find("gyrolume capture: " + folder.file("killed.ply") +
                              ": the model reader was killed from outside (SIGKILL)\n"),
              std::string::npos)
            << killed.err;
    process_result crashed = run_gyrolume(small({folder.file("crash.ply"), "-o", folder.file("out/crash.mov")}),
                                          {"GYROLUME_LIBRARY_DIR=" + readers});
    EXPECT_EQ(crashed.exit_code, 1) << crashed.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("out")));
}

// A full disk is worth another try, once there is room: exit 75, and nothing left on it.
TEST(catalogue, a_full_disk_is_worth_retrying_and_leaves_nothing) {
    if (geteuid() != 0) GTEST_SKIP() << "a small file system of the test's own (tmpfs) needs root";
    scratch_folder folder;
    // This name hides the function small() for the rest of the test, so the arguments are written
    // out below.
    const std::string small = folder.file("small");
    mkdir(small.c_str(), 0700);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
    // No model is given, so the default scene is captured on the default grid of 13 x 24 = 312
    // views. 64 KiB would leave about 210 bytes a view, far too few for a 320x240 image, so the
    // disk fills up during the capture.
    process_result run = run_gyrolume({"capture", "-o", small + "/full.mov", "--size", "320x240"});
    // Looked at before umount: afterwards the path shows the bare folder underneath, which is
    // empty in any case. The umount in turn has to come before the scratch folder is removed,
    // because a mount point cannot be deleted.
    const bool empty = std::filesystem::is_empty(small);
    umount(small.c_str());
    EXPECT_EQ(run.exit_code, 75) << run.err;
    const std::string said = ": cannot write: " + std::string(std::strerror(ENOSPC)) + "\n";
    // Compares just the end of stderr, since other lines may stand before it. The min keeps the
    // start of substr at 0 when stderr is shorter than the expected text, where the subtraction
    // would otherwise wrap round and substr would throw.
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), said.size())), said) << run.err;
    EXPECT_TRUE(empty) << "something left on the full disk";
}

// timeout(1) sends its signal to the process and then to its group, which holds the process too.
TEST(catalogue, a_signal_sent_twice_while_a_model_is_read_still_ends_with_the_message_and_no_claim) {
    scratch_folder folder;
    const std::string readers = readers_that_misbehave(folder);
    write_text(folder.file("model.ply"), "loop\n");
    mkdir(folder.file("out").c_str(), 0700);
    // The signals wait for "a large model" on stderr, so they arrive while the reader is at work,
    // as the "while reading" in the expected message confirms.
    process_result run = run_gyrolume_signalled(small({folder.file("model.ply"), "-o", folder.file("out/"), "--report",
                                                       folder.file("report.json")}),
                                                {SIGTERM, SIGTERM}, "a large model", {"GYROLUME_LIBRARY_DIR=" + readers});
    // The run has to end by the signal itself and not by an exit code, so that whoever started it
    // can see what stopped it.
    EXPECT_EQ(run.signal, SIGTERM) << run.err;
    EXPECT_NE(run.err.find("gyrolume capture: stopped by SIGTERM while reading " + folder.file("model.ply") + "\n"),
              std::string::npos)
            << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("out"))) << run.err;
    // The report is written also when stopped.
    const nlohmann::json report = nlohmann::json::parse(read_bytes(folder.file("report.json")));
    EXPECT_EQ(report["stopped_by"], "SIGTERM");
    // The model under way when the signal came has its entry in the report too, though no movie
    // was made of it.
    ASSERT_EQ(report["models"].size(), 1u);
    EXPECT_EQ(report["models"][0]["model"], folder.file("model.ply"));
}

TEST(catalogue, a_model_given_as_a_link_into_another_folder_is_read_and_its_own_references_keep_their_rule) {
    scratch_folder folder;
    mkdir(folder.file("store").c_str(), 0700);
    mkdir(folder.file("picked").c_str(), 0700);
    write_text(folder.file("store/chair.obj"), tetrahedron);
    ASSERT_EQ(symlink(folder.file("store/chair.obj").c_str(), folder.file("picked/chair.obj").c_str()), 0);
    process_result run = run_gyrolume(small({folder.file("picked/chair.obj"), "-o", folder.file("chair.mov")}));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_with_libquicktime(folder.file("chair.mov")).frames, 4);
    // A link to nothing says so, and what it leads to.
    ASSERT_EQ(symlink(folder.file("store/gone.obj").c_str(), folder.file("picked/gone.obj").c_str()), 0);
    process_result gone = run_gyrolume(small({folder.file("picked/gone.obj"), "-o", folder.file("gone.mov")}));
    EXPECT_EQ(gone.exit_code, 1);
    EXPECT_EQ(gone.err, "gyrolume capture: " + folder.file("picked/gone.obj") + " (a link to " +
                                folder.file("store/gone.obj") + "): cannot resolve: No such file or directory\n");
}

TEST(catalogue, a_failure_names_the_model_in_a_capture_of_one) {
    scratch_folder folder;
    // A triangle seen edge on from every place of a 2 x 2 orbit.
    write_text(folder.file("flat.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    process_result run = run_gyrolume(small({folder.file("flat.obj"), "-o", folder.file("flat.mov")}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("gyrolume capture: " + folder.file("flat.obj") + ": every view was empty, so no object "
                           "movie was kept: "),
              std::string::npos)
            << run.err;
}

// A scheduler's time limit or scancel (SIGTERM), or a kill outright (SIGKILL): the same command
// again makes the movie an uninterrupted capture makes, byte for byte, and leaves nothing else.
TEST(catalogue, a_stopped_capture_is_taken_up_by_the_same_command_and_a_killed_one_is_cleared) {
    scratch_folder folder;
    mkdir(folder.file("tmp").c_str(), 0700);
    const std::vector<std::string> grid = {"--columns", "24", "--rows", "13", "--size", "160x120", "--encoders", "1"};
    auto capture_into = [&](const std::string& movie) {
        std::vector<std::string> args = {"capture", "-o", movie};
        args.insert(args.end(), grid.begin(), grid.end());
        return args;
    };
    const std::vector<std::string> environment = {"TMPDIR=" + folder.file("tmp")};
    // The uninterrupted capture both runs below are measured against. It uses the same grid,
    // encoder count and TMPDIR, so a difference in the bytes can come only from stopping and
    // starting again.
    process_result whole = run_gyrolume(capture_into(folder.file("whole.mov")), environment);
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        // Made anew for each signal and removed at the end of the loop, so the second round finds
        // neither the movie nor a claim of the first.
        mkdir(folder.file("out").c_str(), 0700);
        const std::string movie = folder.file("out/whole.mov");
        // 24 columns x 13 rows are 312 views, so "/312" on stderr is the progress count: the
        // signal arrives once the capture is under way.
        process_result stopped = run_gyrolume_signalled(capture_into(movie), {signal}, "/312", environment);
        EXPECT_EQ(stopped.signal, signal) << stopped.err;
        EXPECT_FALSE(file_exists(movie));
        // At most the one claim beside the movie.
        EXPECT_EQ(std::filesystem::directory_iterator(folder.file("out")) == std::filesystem::directory_iterator(), false);
        process_result again = run_gyrolume(capture_into(movie), environment);
        EXPECT_EQ(again.exit_code, 0) << again.err;
        // After SIGTERM the views were kept and the rerun says that it takes them up. After
        // SIGKILL the run had no chance to close anything, and the rerun reports the claim of a
        // process that has ended.
        if (signal == SIGTERM)
            EXPECT_NE(again.err.find("gyrolume capture: taking up the "), std::string::npos) << again.err;
        else
            EXPECT_NE(again.err.find(", which has ended\n"), std::string::npos) << again.err;
        // EXPECT_TRUE on the comparison keeps two whole movies out of the test's output when they
        // differ.
        EXPECT_TRUE(read_bytes(movie) == read_bytes(folder.file("whole.mov")));
        EXPECT_EQ(visible_files(folder.file("out")), std::vector<std::string>{"whole.mov"});
        std::filesystem::remove_all(folder.file("out"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("tmp")));
}

}  // namespace
}  // namespace capture_test
