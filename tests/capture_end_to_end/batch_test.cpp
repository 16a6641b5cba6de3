// gyrolume capture of several models in one command, read back by libquicktime.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "tests/capture_end_to_end/capture_run.h"

namespace capture_test {
namespace {

// Puts "capture" in front and a grid of 2 by 2 small views at the end, so each movie made with
// these arguments has 4 frames. The list is taken by value, which leaves the caller's own as it
// was.
std::vector<std::string> batch_args(std::vector<std::string> args) {
    args.insert(args.begin(), "capture");
    for (const char* grid : {"--columns", "2", "--rows", "2", "--size", "16x12"}) args.push_back(grid);
    return args;
}

// Sorts the names because readdir promises no order, so a test can compare them with a literal
// list. Names that start with a dot are skipped, "." and ".." among them. A folder that cannot be
// opened gives an empty list, just as an empty one does.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Searches again from one character past the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

// The unreadable model stands between two good ones, so lamp's movie shows that the batch went on
// after the failure. Exit code 1 reports the one model that failed, although two were captured.
TEST(capture_batch, goes_on_past_a_broken_model_and_names_it_once) {
    scratch_folder folder;
    write_text(folder.file("chair.obj"), tetrahedron);
    write_text(folder.file("broken.ply"), "not a model");
    write_text(folder.file("lamp.obj"), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    process_result run = run_gyrolume(batch_args({folder.file("chair.obj"), folder.file("broken.ply"),
                                                  folder.file("lamp.obj"), "-o", folder.file("out/"), "--sheet",
                                                  folder.file("out/")}));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    // Movies and sheets go into the same folder, so a model's two files differ only in their
    // extension. The broken model leaves neither.
    EXPECT_EQ(files_in(folder.file("out")), (std::vector<std::string>{"chair.mov", "chair.png", "lamp.mov", "lamp.png"}));
    for (const char* movie : {"out/chair.mov", "out/lamp.mov"}) {
        libquicktime_view lqt = read_with_libquicktime(folder.file(movie));
        EXPECT_TRUE(lqt.object_movie) << movie;
        EXPECT_EQ(lqt.frames, 4) << movie;
    }
    // The summary: two of three, and the broken model with its reason, the good ones not at all.
    const std::size_t summary = run.err.find("gyrolume capture: 2 of 3 models captured; failed:\n");
    ASSERT_NE(summary, std::string::npos) << run.err;
    // Progress lines printed before the summary name models too, so the checks for chair and lamp
    // must look only from the summary on.
    const std::string failed = run.err.substr(summary);
    EXPECT_NE(failed.find("  " + folder.file("broken.ply") + ": cannot read the model: "), std::string::npos) << failed;
    EXPECT_EQ(failed.find("chair"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("lamp"), std::string::npos) << failed;
    // One progress line per model in the batch.
    EXPECT_EQ(occurrences(run.err, "gyrolume capture: model "), 3u) << run.err;
    EXPECT_NE(run.err.find("model 2 of 3: " + folder.file("broken.ply")), std::string::npos) << run.err;
}

// One of the two outputs exists beforehand. Without --force that model fails and its old bytes
// stay, while the other is still captured: exit code 1, yet lamp.mov has its 4 frames.
TEST(capture_batch, replaces_an_existing_movie_only_with_force) {
    scratch_folder folder;
    write_text(folder.file("chair.obj"), tetrahedron);
    write_text(folder.file("lamp.obj"), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    write_text(folder.file("out/chair.mov"), "old");
    const std::vector<std::string> args = batch_args({folder.file("chair.obj"), folder.file("lamp.obj"), "-o",
                                                      folder.file("out")});
    process_result kept = run_gyrolume(args);
    EXPECT_EQ(kept.exit_code, 1) << kept.err;
    EXPECT_EQ(read_bytes(folder.file("out/chair.mov")), "old");
    EXPECT_NE(kept.err.find(folder.file("out/chair.mov") + ": exists; give --force to replace it"), std::string::npos)
        << kept.err;
    EXPECT_EQ(read_with_libquicktime(folder.file("out/lamp.mov")).frames, 4);

    // By now lamp.mov exists as well, so the forced run has two movies to replace, and exit code 0
    // says that both were.
    std::vector<std::string> forced = args;
    forced.push_back("--force");
    process_result replaced = run_gyrolume(forced);
    EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
    EXPECT_EQ(read_with_libquicktime(folder.file("out/chair.mov")).frames, 4);
}

// With a single model -o may still name an existing folder, and the movie then takes the model's
// name. A --sheet path that names a file is used as it stands.
TEST(capture_batch, one_model_into_a_folder_keeps_its_name_and_the_sheet_given) {
    scratch_folder folder;
    write_text(folder.file("chair.obj"), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    process_result run = run_gyrolume(batch_args({folder.file("chair.obj"), "-o", folder.file("out"), "--sheet",
                                                  folder.file("chair-sheet.png")}));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_with_libquicktime(folder.file("out/chair.mov")).frames, 4);
    EXPECT_TRUE(file_exists(folder.file("chair-sheet.png")));
    // The "model N of M" progress lines belong to batches of several models.
    EXPECT_EQ(run.err.find("model 1 of 1"), std::string::npos) << run.err;
}

// None of the folders exists at the start, and out/batch/ needs two levels made, one inside the
// other.
TEST(capture_batch, makes_the_missing_folders_named_with_a_final_slash) {
    scratch_folder folder;
    write_text(folder.file("chair.obj"), tetrahedron);
    write_text(folder.file("lamp.obj"), tetrahedron);
    process_result run = run_gyrolume(batch_args({folder.file("chair.obj"), folder.file("lamp.obj"), "-o",
                                                  folder.file("out/batch/"), "--sheet", folder.file("sheets/")}));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(files_in(folder.file("out/batch")), (std::vector<std::string>{"chair.mov", "lamp.mov"}));
    EXPECT_EQ(files_in(folder.file("sheets")), (std::vector<std::string>{"chair.png", "lamp.png"}));

    // A file where a folder should be: nothing is captured, and the message says why.
    write_text(folder.file("taken"), "");
    // The parent of the wanted folder is a regular file, so making it fails with ENOTDIR.
    // Comparing the whole of stderr shows that nothing else was printed, rendering progress
    // included.
    run = run_gyrolume(batch_args({folder.file("chair.obj"), "-o", folder.file("taken/movies/")}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "gyrolume capture: -o " + folder.file("taken/movies/") + ": cannot make the folder: Not a directory\n");
}

// A job runner runs one capture per model, and runs again those that did not finish.
TEST(capture_batch, a_killed_batch_leaves_only_whole_movies_and_its_models_can_be_run_again) {
    scratch_folder folder;
    for (const char* model : {"chair.obj", "lamp.obj", "vase.obj"}) write_text(folder.file(model), tetrahedron);
    mkdir(folder.file("out").c_str(), 0700);
    // Views large enough that the signal arrives while the second model's first is rendered.
    const std::vector<std::string> grid = {"-o", folder.file("out/"), "--columns", "3", "--rows", "2", "--size", "1600x1200"};
    std::vector<std::string> args = {"capture", folder.file("chair.obj"), folder.file("lamp.obj"), folder.file("vase.obj")};
    args.insert(args.end(), grid.begin(), grid.end());
    const std::string temporary = folder.file("tmp");
    mkdir(temporary.c_str(), 0700);
    // The marker is the second model's progress line: chair is finished, lamp is under way and
    // vase has not begun when SIGTERM arrives. TMPDIR lies in the scratch folder, so whatever the
    // stopped run keeps there is removed with it.
    process_result killed = run_gyrolume_signalled(args, {SIGTERM}, "model 2 of 3", {"TMPDIR=" + temporary});
    EXPECT_EQ(killed.signal, SIGTERM) << killed.err;
    EXPECT_EQ(files_in(folder.file("out")), std::vector<std::string>{"chair.mov"});
    EXPECT_EQ(read_with_libquicktime(folder.file("out/chair.mov")).frames, 6);

    // No --force is given: the rerun succeeds only because the stopped batch left no lamp.mov in
    // the folder. A grid of 3 by 2 makes 6 frames.
    std::vector<std::string> again = {"capture", folder.file("lamp.obj")};
    again.insert(again.end(), grid.begin(), grid.end());
    process_result rerun = run_gyrolume(again);
    EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_EQ(read_with_libquicktime(folder.file("out/lamp.mov")).frames, 6);
}

// One command line that must be refused. batch_args adds the command and the grid to args, and
// message is the beginning of what follows "gyrolume capture: " on stderr.
struct wrong_batch {
    const char* what;
    std::vector<std::string> args;  // FOLDER is the test's folder
    std::string message;
};

TEST(capture_batch, a_wrong_batch_is_a_wrong_command_line_and_writes_nothing) {
    const std::vector<wrong_batch> cases = {
        {"several models into one file", {"FOLDER/a.obj", "FOLDER/b.obj", "-o", "FOLDER/out.mov"},
         "-o FOLDER/out.mov: several models are captured into a folder, such as FOLDER/out.mov/"},
        {"several sheets into one file", {"FOLDER/a.obj", "FOLDER/b.obj", "-o", "FOLDER/", "--sheet", "FOLDER/s.png"},
         "--sheet FOLDER/s.png: several models' sheets go into a folder, such as FOLDER/s.png/"},
        {"two models of one name", {"FOLDER/a.obj", "FOLDER/sub/a.obj", "-o", "FOLDER/"},
         "FOLDER/a.obj and FOLDER/sub/a.obj would both be captured into FOLDER/a.mov"},
        {"the default scene into a folder", {"-o", "FOLDER/"}, "-o FOLDER/: names a folder, not a file"},
    };
    // Each case gets a folder of its own with the same three entries, so what one case writes
    // cannot hide in the next.
    for (const wrong_batch& c : cases) {
        scratch_folder folder;
        write_text(folder.file("a.obj"), tetrahedron);
        write_text(folder.file("b.obj"), tetrahedron);
        mkdir(folder.file("sub").c_str(), 0700);
        write_text(folder.file("sub/a.obj"), tetrahedron);
        std::vector<std::string> args;
        // The folder's path is known only now, so FOLDER is filled in here for the arguments and
        // below for the message.
        for (const std::string& arg : c.args) args.push_back(folder.place(arg));
        process_result run = run_gyrolume(batch_args(args));
        EXPECT_EQ(run.exit_code, 2) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("gyrolume capture: " + folder.place(c.message)), std::string::npos) << c.what << ": " << run.err;
        // Just the entries made above may be listed. A movie or sheet written before the refusal
        // would show up as a fourth.
        EXPECT_EQ(files_in(folder.path()), (std::vector<std::string>{"a.obj", "b.obj", "sub"})) << c.what;
    }
}

}  // namespace
}  // namespace capture_test
