// The gyrolume program as a user runs it: exit codes, messages and what info shows.
#include <gtest/gtest.h>

#include "boundary/version.h"
#include "quicktime/linear_movie_writer.h"
#include "quicktime/test_files.h"

namespace {

using quicktime_testing::run_command;
using quicktime_testing::scratch_folder;
using quicktime_testing::shell_quoted;

std::string gyrolume(const std::string& arguments) { return std::string(GYROLUME_BINARY) + " " + arguments + " 2>&1"; }

void make_linear_movie(const std::string& path, int frames, std::uint32_t current_time) {
    quicktime::linear_movie_format format;
    format.width = 64;
    format.height = 48;
    auto writer = quicktime::linear_movie_writer::create(path, format);
    ASSERT_TRUE(writer.ok());
    for (int i = 0; i < frames; ++i) {
        std::vector<std::uint8_t> frame(50, std::uint8_t(i));
        ASSERT_FALSE(writer->append_sample(frame.data(), frame.size(), 60));
    }
    ASSERT_FALSE(writer->finish(current_time));
}

TEST(gyrolume_convert, writes_the_object_movie_that_info_describes) {
    scratch_folder folder;
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 24 * 13, 1500);
    auto converted = run_command(gyrolume("convert " + shell_quoted(temporary) + " " + shell_quoted(output) +
                                          " --rows 13 --columns 24"));
    EXPECT_EQ(converted.exit_code, 0);
    EXPECT_EQ(converted.output, "");

    auto info = run_command(gyrolume("info " + shell_quoted(output)));
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_EQ(info.output,
              "movie: file " + output +
                  ", time scale 600, duration 18720, current time 1500, poster time 1500, preview time 1500, "
                  "preview duration 60, tracks 1\n"
                  "track 1: id 1, media type vide, codec jpeg, frames 312, width 64, height 48, time scale 600, "
                  "frame duration 60, duration 18720, enabled true\n"
                  "object movie: version 1, columns 24, rows 13, reserved 0, loop size 1, frame duration 60, movie "
                  "type 1, loop ticks 0, field of view 180, start pan 0, end pan 360, end tilt -20, start tilt 90, "
                  "initial pan 15, initial tilt 80.8333, reserved end 0, initial row 1, initial column 1\n"
                  "controller type: stna\n");

    auto json = run_command(gyrolume("info --json " + shell_quoted(output)));
    EXPECT_EQ(json.exit_code, 0);
    EXPECT_NE(json.output.find("\"object_movie\": {\"version\": 1, \"columns\": 24, \"rows\": 13,"), std::string::npos);
    EXPECT_NE(json.output.find("\"initial_row\": 1, \"initial_column\": 1}"), std::string::npos);
    EXPECT_NE(json.output.find("\"controller_type\": \"stna\""), std::string::npos);
    EXPECT_EQ(json.output.back(), '\n');
}

TEST(gyrolume_convert, names_the_file_the_step_and_the_result_when_it_fails) {
    scratch_folder folder;
    std::string temporary = folder / "missing.mov", output = folder / "ball.mov";
    auto converted = run_command(gyrolume("convert " + shell_quoted(temporary) + " " + shell_quoted(output) +
                                          " --rows 2 --columns 2"));
    EXPECT_EQ(converted.exit_code, 1);
    EXPECT_EQ(converted.output, "gyrolume convert: " + output + " from " + temporary +
                                    ": OpenMovieFile failed with QuickTime result -43: " + temporary +
                                    ": cannot open: No such file or directory\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

TEST(gyrolume_info, reports_a_damaged_movie_and_where) {
    scratch_folder folder;
    quicktime_testing::write_bytes(folder / "bad.mov", {0, 0, 0, 4, 'm', 'o', 'o', 'v'});
    auto info = run_command(gyrolume("info " + shell_quoted(folder / "bad.mov")));
    EXPECT_EQ(info.exit_code, 1);
    EXPECT_EQ(info.output, "gyrolume info: " + (folder / "bad.mov") + ": 0: atom 'moov' has size 4, below 8\n");
}

TEST(gyrolume, a_wrong_command_line_exits_with_2) {
    EXPECT_EQ(run_command(gyrolume("")).exit_code, 2);
    EXPECT_EQ(run_command(gyrolume("convert a.mov")).exit_code, 2);
    EXPECT_EQ(run_command(gyrolume("convert a.mov b.mov --rows x --columns 2")).exit_code, 2);
    EXPECT_EQ(run_command(gyrolume("frobnicate")).exit_code, 2);
    auto help = run_command(gyrolume("--help"));
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("convert"), std::string::npos);
    EXPECT_NE(help.output.find("Exit codes: 0 success, 1 the subcommand failed, 2 wrong command line."),
              std::string::npos);
}

// The module's version comes from the module found, which is the one beside the program in
// the build; a program on its own says it has none.
TEST(gyrolume, version_names_the_program_and_the_module_it_finds) {
    const std::string expected = "gyrolume " GYROLUME_VERSION "\nmodule " + std::string(GYROLUME_MODULE) +
                                 " " GYROLUME_MODULE_VERSION "\n";
    for (const char* arguments : {"--version", "capture --version", "convert --version", "info --version", "view --version"}) {
        auto run = run_command(gyrolume(arguments));
        EXPECT_EQ(run.exit_code, 0) << arguments;
        EXPECT_EQ(run.output, expected) << arguments;
    }
    scratch_folder folder;
    const std::string alone = folder / "gyrolume";
    ASSERT_EQ(run_command("cp " + shell_quoted(GYROLUME_BINARY) + " " + shell_quoted(alone)).exit_code, 0);
    auto run = run_command(shell_quoted(alone) + " --version 2>&1");
    EXPECT_EQ(run.exit_code, 0);
    const std::string said = "gyrolume " GYROLUME_VERSION "\n" + folder / "../lib/gyrolume/Gyrolume10.so: cannot load the module: ";
    EXPECT_EQ(run.output.rfind(said, 0), 0u) << run.output;
}

}  // namespace
