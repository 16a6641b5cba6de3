/*
 * Tests the capture command line from its words to the checked value, and then the output checks
 * made for a job. Two tables drive parameterised tests, one of refused command lines and one of
 * output paths; both compare the whole message, so rewording an error means changing its row. The
 * other tests cover accepted values, the opening frame, the planning of jobs and the naming of
 * outputs. Command lines go through parse_and_check, which uses the real declarations, and words
 * puts the path of a fresh scratch folder in place of FOLDER.
 */
#include "cli/capture_options.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "cli/output_checks.h"
#include "tests/support/test_files.h"

namespace gyrolume_cli {
namespace {

using quicktime_testing::scratch_folder;

// The command line's words after "capture", with FOLDER standing for the test's folder.
std::vector<std::string> words(std::vector<std::string> arguments, const std::string& folder) {
    // Each word is searched again from its start until no FOLDER is left, so a message that names
    // the folder twice is filled in completely. The folder's own path must not contain FOLDER, or
    // the search would not end. The 6 is the length of FOLDER.
    for (std::string& word : arguments)
        for (std::size_t at; (at = word.find("FOLDER")) != std::string::npos;) word.replace(at, 6, folder);
    return arguments;
}

// Exceptions of the parser pass through as CLI11's own types, apart from the usage_error of the
// check. The result holds a copy of the options, so it outlives the locals here.
checked_capture parse_and_check(const std::vector<std::string>& arguments) {
    CLI::App app;
    capture_options options;
    declare_capture_options(app, options);
    // CLI11 expects a vector of arguments with the last word first; in plain order an option's
    // value would be met before its name.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
    return check_capture_options(options);
}

// The message is the whole text expected, with FOLDER still to be filled in.
struct bad_command_line {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
};

// GoogleTest finds this function by its name and argument type, and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const bad_command_line& c, std::ostream* out) { *out << c.name; }

class capture_options_refused : public ::testing::TestWithParam<bad_command_line> {};

// Only usage_error is caught. A line that CLI11 itself refuses throws another type and fails the
// test, so each row must be one the parser accepts.
TEST_P(capture_options_refused, names_the_option_and_what_is_wrong) {
    scratch_folder folder;
    std::ofstream(folder / "a.obj") << "";
    std::ofstream(folder / "b.obj") << "";
    // Some rows write FOLDER/out without a final /, which counts as a folder only when it exists.
    mkdir((folder / "out").c_str(), 0700);
    try {
        parse_and_check(words(GetParam().arguments, folder.path().string()));
        FAIL() << "accepted";
    } catch (const usage_error& error) {
        // The right side is a std::string, so the texts are compared and not the pointers.
        EXPECT_EQ(error.what(), words({GetParam().message}, folder.path().string()).front());
    }
}

// The check stops at the first problem, so a row keeps its other options valid. Several rows sit
// just beyond a limit: 1001 rows, 257 encoders, a tilt of 90.5, and stereo views 4097 wide, which
// make a frame of 8194. The nan and inf rows are needed because these parse as numbers. In 0,-0,0
// the -0 compares equal to 0, so there is no direction.
const bad_command_line bad_command_lines[] = {
    {"output_of_no_name", {"-o", ""}, "-o needs a movie's name"},
    {"no_columns", {"-o", "m.mov", "--columns", "0"}, "--columns and --rows must be 1 to 1000"},
    {"too_many_rows", {"-o", "m.mov", "--rows", "1001"}, "--columns and --rows must be 1 to 1000"},
    {"negative_parallax", {"-o", "m.mov", "--parallax", "-1"}, "--parallax must be 0 to 90 degrees"},
    {"parallax_not_a_number", {"-o", "m.mov", "--parallax", "nan"}, "--parallax must be 0 to 90 degrees"},
    {"zoom_zero", {"-o", "m.mov", "--zoom", "0"}, "--zoom must be a positive number"},
    {"zoom_infinite", {"-o", "m.mov", "--zoom", "inf"}, "--zoom must be a positive number"},
    {"quality_zero", {"-o", "m.mov", "--quality", "0"}, "--quality must be 1 to 100"},
    {"too_many_encoders", {"-o", "m.mov", "--encoders", "257"}, "--encoders must be 0 to 256"},
    {"interactive_off_a_terminal", {"-o", "m.mov", "--interactive"}, "--interactive needs a terminal"},
    {"size_without_x", {"-o", "m.mov", "--size", "320"}, "--size 320: expected WIDTHxHEIGHT, such as 320x240"},
    {"size_with_a_tail", {"-o", "m.mov", "--size", "320x240px"}, "--size 320x240px: expected WIDTHxHEIGHT, such as 320x240"},
    {"size_zero", {"-o", "m.mov", "--size", "0x240"}, "--size 0x240: width and height must be at least 1"},
    {"size_too_many_pixels", {"-o", "m.mov", "--size", "8000x8000"},
     "--size 8000x8000: a frame may be at most 8192 pixels a side and 16777216 pixels in all"},
    {"stereo_pair_too_wide", {"-o", "m.mov", "--size", "4097x10", "--stereo", "parallel"},
     "--size 4097x10: a frame (both eyes side by side) may be at most 8192 pixels a side and 16777216 pixels in all"},
    {"eye_of_two_numbers", {"-o", "m.mov", "--eye", "1,2"}, "--eye 1,2: expected three numbers X,Y,Z"},
    {"target_with_a_tail", {"-o", "m.mov", "--target", "1,2,3,4"}, "--target 1,2,3,4: expected three numbers X,Y,Z"},
    {"light_infinite", {"-o", "m.mov", "--light", "1,inf,0"}, "--light 1,inf,0: expected three numbers X,Y,Z"},
    {"initial_of_one_number", {"-o", "m.mov", "--initial", "10"},
     "--initial 10: give PAN,TILT in degrees, the tilt from -90 to 90"},
    {"initial_not_a_number", {"-o", "m.mov", "--initial", "nan,0"},
     "--initial nan,0: give PAN,TILT in degrees, the tilt from -90 to 90"},
    {"initial_infinite", {"-o", "m.mov", "--initial", "inf,0"},
     "--initial inf,0: give PAN,TILT in degrees, the tilt from -90 to 90"},
    {"initial_tilt_past_the_top", {"-o", "m.mov", "--initial", "0,90.5"},
     "--initial 0,90.5: give PAN,TILT in degrees, the tilt from -90 to 90"},
    {"initial_with_a_tail", {"-o", "m.mov", "--initial", "0,0,0"},
     "--initial 0,0,0: give PAN,TILT in degrees, the tilt from -90 to 90"},
    {"light_of_no_direction", {"-o", "m.mov", "--light", "0,-0,0"}, "--light 0,-0,0: a direction cannot be zero"},
    {"folder_without_models", {"-o", "FOLDER/out/"}, "-o FOLDER/out/: names a folder, not a file"},
    {"several_models_into_a_file", {"FOLDER/a.obj", "FOLDER/b.obj", "-o", "m.mov"},
     "-o m.mov: several models are captured into a folder, such as m.mov/"},
    {"several_sheets_into_a_file", {"FOLDER/a.obj", "FOLDER/b.obj", "-o", "FOLDER/out", "--sheet", "s.png"},
     "--sheet s.png: several models' sheets go into a folder, such as s.png/"},
    {"two_models_one_name", {"FOLDER/a.obj", "FOLDER/out/../a.obj", "-o", "FOLDER/out"},
     "FOLDER/a.obj and FOLDER/out/../a.obj would both be captured into FOLDER/out/a.mov"},
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(cases, capture_options_refused, ::testing::ValuesIn(bad_command_lines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(capture_options, checks_a_good_command_line_into_one_value) {
    const checked_capture checked = parse_and_check({"-o", "dir/m", "--size", "100x50", "--stereo", "cross",
                                                     "--rows", "7", "--upper-hemisphere", "--eye", "1,2,3",
                                                     "--light", "0,1e3,-2", "--sheet", "s.png"});
    EXPECT_FALSE(checked.batch);
    // An ASSERT, because the lines below index the job and must not run without it.
    ASSERT_EQ(checked.jobs.size(), 1u);
    EXPECT_EQ(checked.jobs[0].model, "");
    EXPECT_EQ(checked.jobs[0].movie, "dir/m.mov");  // as the save dialog names it
    EXPECT_EQ(checked.jobs[0].sheet, "s.png");
    EXPECT_EQ(checked.size.width, 100);
    EXPECT_EQ(checked.size.height, 50);
    // Two eyes of 100 side by side, while size.width above stays that of one view.
    EXPECT_EQ(checked.frame_width(), 200);
    // (7 + 1) / 2 = 4: the middle row, which looks from the side, belongs to the upper half.
    EXPECT_EQ(checked.captured_rows(), 4);
    ASSERT_TRUE(checked.eye);
    EXPECT_EQ(checked.eye->z, 3.0f);
    // An option not given is unset, not a vector of zeros.
    EXPECT_FALSE(checked.target);
    ASSERT_TRUE(checked.light);
    EXPECT_EQ(checked.light->y, 1000.0f);
}

// The camera's own angles: the orbit starts straight above and tilts by 180 / (rows - 1) a row.
TEST(capture_options, open_at_the_view_nearest_the_initial_angles_the_front_at_eye_level_by_default) {
    struct opening {
        std::vector<std::string> arguments;
        int frame;
    };
    // The default 24 columns and 13 rows are 15 degrees apart both ways, with row 0 at tilt 90.
    // Tilt 0 is then row 6 and pan 90 is column 6, while pan -15 equals 345, column 23. Two rows
    // lie at 90 and -90, so tilt 0 is halfway and goes to row 1; with 4 columns, pan 270 is column
    // 3.
    for (const opening& c : std::vector<opening>{
             {{}, 6 * 24},                                      // row 6 of 13 looks from the side
             {{"--upper-hemisphere"}, 6 * 24},                  // its last row
             {{"--initial", "90,90"}, 6},                       // from above, a quarter turn round
             {{"--initial", "-15,-90"}, 12 * 24 + 23},          // from below, a full turn wraps
             {{"--initial", "0,-90", "--upper-hemisphere"}, 6 * 24},  // the lowest row captured
             {{"--rows", "1"}, 0},
             {{"--rows", "2", "--columns", "4", "--initial", "270,0"}, 4 + 3},  // halves round up
         }) {
        std::vector<std::string> arguments = {"-o", "m.mov"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The arguments are added to a failure's message because the cases of this loop have no
        // names.
        EXPECT_EQ(parse_and_check(arguments).opening_frame, c.frame) << ::testing::PrintToString(c.arguments);
    }
}

TEST(capture_options, plans_one_job_per_model_into_a_folder) {
    scratch_folder folder;
    const std::string out = folder / "out";
    // -o is given below without a final /, so the folder has to exist to be taken as one.
    mkdir(out.c_str(), 0700);
    // The models are not created, since the jobs follow from the names: lamp.glb gives lamp.mov.
    // sheets/ is not created either and counts as a folder by its final /.
    const checked_capture batch = parse_and_check({"x/chair.obj", "lamp.glb", "-o", out, "--sheet", "sheets/"});
    EXPECT_TRUE(batch.batch);
    ASSERT_EQ(batch.jobs.size(), 2u);
    EXPECT_EQ(batch.jobs[1].movie, out + "/lamp.mov");
    EXPECT_EQ(batch.jobs[1].sheet, "sheets/lamp.png");
    // One model into a folder is a batch of one; a sheet file goes with it.
    const checked_capture one = parse_and_check({"x/chair.obj", "-o", out + "/", "--sheet", "c.png"});
    EXPECT_TRUE(one.batch);
    ASSERT_EQ(one.jobs.size(), 1u);
    // The / that ends -o here is not doubled in the movie's path.
    EXPECT_EQ(one.jobs[0].movie, out + "/chair.mov");
    EXPECT_EQ(one.jobs[0].sheet, "c.png");
}

// In a row with an empty message usage plays no part, since no exception is expected.
struct output_case {
    const char* name;
    capture_job job;  // FOLDER stands for the test's folder
    bool force;
    std::string message;  // "" when the outputs may be written
    bool usage;           // refused as a wrong command line
};

void PrintTo(const output_case& c, std::ostream* out) { *out << c.name; }

class capture_outputs : public ::testing::TestWithParam<output_case> {};

TEST_P(capture_outputs, are_checked_before_anything_is_loaded) {
    scratch_folder folder;
    std::ofstream(folder / "existing.mov") << "x";
    std::ofstream(folder / "model.obj") << "";
    // Something that exists but is not a regular file. Opening a FIFO for writing normally waits
    // for a reader, so a check that opened its output would hang here.
    mkfifo((folder / "pipe.mov").c_str(), 0600);
    const std::string base = folder.path().string();
    const output_case& c = GetParam();
    const capture_job job{words({c.job.model}, base)[0], words({c.job.movie}, base)[0], words({c.job.sheet}, base)[0]};
    const std::string expected = words({c.message}, base)[0];
    try {
        check_capture_outputs(job, c.force);
        // Reached when nothing was thrown, so a row that expects a message fails here. A refusal
        // of a row without one fails on the text in a handler below.
        EXPECT_EQ(expected, "") << "accepted";
    } catch (const usage_error& error) {
        // This handler has to stand first: usage_error derives from std::runtime_error, so the
        // other one would catch it as well.
        EXPECT_TRUE(c.usage);
        EXPECT_EQ(error.what(), expected);
    } catch (const std::runtime_error& error) {
        EXPECT_FALSE(c.usage);
        EXPECT_EQ(error.what(), expected);
    }
}

// The rows for existing files expect a refusal, so they rely on running without a terminal, where
// a question would be asked instead. The fifo and movie_is_the_model rows set force to show that
// it overrides neither refusal. The 5000 letters exceed the system's limit on a name, and the
// message ends in the system's own error text. FOLDER/./new.mov spells the movie's path
// differently, so comparing the strings would miss the clash.
const output_case output_cases[] = {
    {"new_file", {"", "FOLDER/new.mov", ""}, false, "", false},
    {"existing_with_force", {"", "FOLDER/existing.mov", ""}, true, "", false},
    {"existing_without_force", {"", "FOLDER/existing.mov", ""}, false,
     "FOLDER/existing.mov: exists; give --force to replace it", false},
    {"existing_sheet", {"", "FOLDER/new.mov", "FOLDER/existing.mov"}, false,
     "FOLDER/existing.mov: exists; give --force to replace it", false},
    {"missing_folder", {"", "FOLDER/none/new.mov", ""}, false, "FOLDER/none/new.mov: the folder FOLDER/none does not exist",
     false},
    {"folder_is_a_file", {"", "FOLDER/existing.mov/new.mov", ""}, false,
     "FOLDER/existing.mov/new.mov: FOLDER/existing.mov is not a folder", false},
    {"path_beyond_what_the_system_takes", {"", "FOLDER/" + std::string(5000, 'x') + "/new.mov", ""}, false,
     "FOLDER/" + std::string(5000, 'x') + "/new.mov: the folder FOLDER/" + std::string(5000, 'x') +
         " cannot be used: File name too long",
     false},
    {"sheet_names_a_folder", {"", "FOLDER/new.mov", "FOLDER/"}, false, "--sheet FOLDER/: names a folder, not a file",
     true},
    {"fifo", {"", "FOLDER/pipe.mov", ""}, true,
     "FOLDER/pipe.mov: is a FIFO (named pipe); an output must be a regular file, written anew and renamed into place",
     false},
    {"sheet_is_the_movie", {"", "FOLDER/new.mov", "FOLDER/./new.mov"}, false,
     "--sheet FOLDER/./new.mov is the same file as -o FOLDER/new.mov", true},
    {"movie_is_the_model", {"FOLDER/model.obj", "FOLDER/model.obj", ""}, true,
     "-o FOLDER/model.obj is the same file as the input FOLDER/model.obj", true},
};

// A row can be run alone by its full name, such as
// cases/capture_outputs.are_checked_before_anything_is_loaded/fifo.
INSTANTIATE_TEST_SUITE_P(cases, capture_outputs, ::testing::ValuesIn(output_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(output_paths, are_named_as_the_save_dialog_does) {
    // The dot in dir.v2 belongs to the folder, so the movie still has no extension and gets .mov.
    EXPECT_EQ(with_extension("dir.v2/movie"), "dir.v2/movie.mov");
    EXPECT_EQ(with_extension("movie.qt"), "movie.qt");
    // A leading dot begins a hidden file's name, yet nothing is added to it.
    EXPECT_EQ(with_extension(".hidden"), ".hidden");
    EXPECT_TRUE(names_folder("anything/"));
    EXPECT_TRUE(names_folder("/"));
    EXPECT_FALSE(names_folder(""));
    // Without a final / the folder has to be there, and this one is not.
    EXPECT_FALSE(names_folder("/nonexistent-gyrolume-folder"));
}

}  // namespace
}  // namespace gyrolume_cli
