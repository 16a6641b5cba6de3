// The gyrolume program as a user runs it: exit codes, messages and what info shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <algorithm>
#include <fstream>
#include <functional>

#include "boundary/module_version.h"
#include "boundary/version.h"
#include "tests/support/heic_forge.h"
#include "tests/support/picture_forge.h"
#include "quicktime/data_reference.h"
#include "quicktime/linear_movie_writer.h"
#include "quicktime/movie_file_reader.h"
#include "tests/support/movie_test_support.h"
#include "tests/support/open_to_others.h"
#include "tests/support/test_files.h"
#include "tests/support/variable_set.h"

// Declared here as POSIX asks programs to do. Both posix_spawn calls below hand it to the child,
// so what a test has put in its own environment, such as TMPDIR, reaches the program too.
extern char** environ;

// libx265, which encodes the HEIC photo, keeps a few buffers of its own until the process ends:
// not this code's, and not to be reported by the leak checker.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\n"; }

namespace {

using quicktime_testing::run_command;
using quicktime_testing::scratch_folder;
using quicktime_testing::shell_quoted;

// Only builds the command; run_command runs it in a shell. The arguments go in as shell text, so a
// path must pass through shell_quoted first. Standard error joins standard output, which lets a
// test compare messages and results as one string.
std::string gyrolume(const std::string& arguments) { return std::string(GYROLUME_BINARY) + " " + arguments + " 2>&1"; }

// Writes a movie of the given number of samples, each 50 bytes that repeat the frame's number
// modulo 256, so that tests comparing samples can tell neighbouring frames apart though none is a
// real picture. Each lasts 60 units, a tenth of a second at the time scale of 600 that info
// reports. An ASSERT that fails here returns from this function alone, and the calling test goes
// on.
void make_linear_movie(const std::string& path, int frames, std::uint32_t current_time,
                       quicktime::four_char_code codec = quicktime::make_code("jpeg")) {
    quicktime::linear_movie_format format;
    format.codec = codec;
    format.width = 64;
    format.height = 48;
    auto writer = quicktime::linear_movie_writer::create(path, format);
    ASSERT_TRUE(writer.ok());
    for (int i = 0; i < frames; ++i) {
        std::vector<std::uint8_t> frame(50, std::uint8_t(i));
        // append_sample and finish answer an error that tests true when they fail, hence the check
        // for false.
        ASSERT_FALSE(writer->append_sample(frame.data(), frame.size(), 60));
    }
    ASSERT_FALSE(writer->finish(current_time));
}

// The linear movie stands at time 1500, which is frame 1500 / 60 = 25. Filled row by row with 24
// columns, the grid has that frame at row 1, column 1, counted from 0, and this is where info must
// say the object movie begins.
TEST(gyrolume_convert, writes_the_object_movie_that_info_describes) {
    scratch_folder folder;
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 24 * 13, 1500);
    auto converted = run_command(gyrolume("convert " + shell_quoted(temporary) + " " + shell_quoted(output) +
                                          " --rows 13 --columns 24"));
    EXPECT_EQ(converted.exit_code, 0);
    // With both streams joined, the empty string shows that 312 frames for a grid of 13 x 24 bring
    // no warning either.
    EXPECT_EQ(converted.output, "");

    auto info = run_command(gyrolume("info " + shell_quoted(output)));
    EXPECT_EQ(info.exit_code, 0);
    // The numbers follow from the grid: 312 frames of 60 units last 18720. One column of 24 is 360
    // / 24 = 15 degrees of pan, and one step between 13 rows is (90 + 20) / 12 = 9.1667 degrees of
    // tilt, so column 1 lies at pan 15 and row 1 at tilt 90 - 9.1667 = 80.8333.
    EXPECT_EQ(info.output,
              "movie: file " + output +
                  ", time scale 600, duration 18720, current time 1500, poster time 1500, preview time 1500, "
                  "preview duration 60, tracks 1\n"
                  "track 1: id 1, media type vide, codec jpeg, decoder mjpeg (MJPEG (Motion JPEG)), frames 312, width 64, "
                  "height 48, time scale 600, "
                  "frame duration 60, duration 18720, enabled true\n"
                  "object movie: version 1, columns 24, rows 13, reserved 0, loop size 1, frame duration 60, movie "
                  "type 1, loop ticks 0, field of view 180, start pan 0, end pan 360, end tilt -20, start tilt 90, "
                  "initial pan 15, initial tilt 80.8333, reserved end 0, initial row 1, initial column 1\n"
                  "controller type: stna\n");

    auto json = run_command(gyrolume("info --json " + shell_quoted(output)));
    EXPECT_EQ(json.exit_code, 0);
    // Matched by fragments, so that keys elsewhere in the JSON may change; the ones within a
    // fragment must stay side by side and in this order.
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
    // The message goes from the outside in: the output and input of the subcommand, the QuickTime
    // step with its result, then the file and the system's own reason.
    EXPECT_EQ(converted.output, "gyrolume convert: " + output + " from " + temporary +
                                    ": OpenMovieFile failed with QuickTime result -43: " + temporary +
                                    ": cannot open: No such file or directory\n");
    // A directory_iterator made from nothing is the end iterator, so the distance is the number of
    // entries. Zero means that neither the output nor a partial file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

// The code as stored, then the decoder that gyrolume view would use, or "none".
TEST(gyrolume_info, names_each_video_codec_by_its_code_and_by_libavcodec) {
    scratch_folder folder;
    // The code keeps its blank in the case of smc, as it is four characters long whatever they
    // are. Each expected text ends with the comma after the decoder, so a longer name that begins
    // the same does not match. An unknown code is no error: info still exits with 0.
    const std::pair<const char*, const char*> cases[] = {
            {"cvid", "codec cvid, decoder cinepak (Cinepak),"},
            {"smc ", "codec smc , decoder smc (QuickTime Graphics (SMC)),"},
            {"avc1", "codec avc1, decoder h264 (H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10),"},
            {"zzzz", "codec zzzz, decoder none,"},
    };
    for (const auto& [code, expected] : cases) {
        const std::string movie = folder / "codec.mov";
        // The braces make an array of four letters and a closing zero, the same shape as a literal
        // such as "jpeg"; the pointer taken from the table has no length of its own to give.
        make_linear_movie(movie, 2, 0, quicktime::make_code({code[0], code[1], code[2], code[3], 0}));
        const auto info = run_command(gyrolume("info " + shell_quoted(movie)));
        EXPECT_EQ(info.exit_code, 0);
        EXPECT_NE(info.output.find(expected), std::string::npos) << info.output;
        std::filesystem::remove(movie);
    }
}

// A user who may run only the process itself and no thread besides (a root user is never
// limited, so the test takes one of its own).
TEST(gyrolume_view, decodes_on_one_thread_when_a_process_limit_refuses_the_decoders_threads) {
    scratch_folder folder;
    // gyrolume may run as another user below, who has to enter this folder, read the movie and
    // create the page in it.
    chmod(folder.path().c_str(), 0777);
    const std::string movie = folder / "h264.mov", page = folder / "h264.html";
    // A real H.264 stream is needed, since view has to decode it; the filler bytes of
    // make_linear_movie would fail for a reason that has nothing to do with threads.
    const auto made = run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 6 -c:v libx264 "
                                  "-an " + shell_quoted(movie) + " 2>&1");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    if (geteuid() == 0 && !quicktime_testing::open_to_others(GYROLUME_BINARY))
        GTEST_SKIP() << "a user of the test's own cannot reach " << GYROLUME_BINARY << ": check out where others may enter";
    // A user number from 60000 to 64999 taken from the process id, so that tests running side by
    // side seldom share one: process 12345 gives 60000 + 2345 = 62345. The kernel counts processes
    // and threads by user, so sharing a number would mean sharing the limit.
    const std::string user = std::to_string(60000 + getpid() % 5000);
    // The user is changed first and the limit set after it. setpriv, prlimit and gyrolume each
    // take the place of the one before in the same process, so the limit of one leaves room for
    // gyrolume itself and refuses its first extra thread.
    const std::string as_limited_user =
        geteuid() == 0 ? "setpriv --reuid=" + user + " --regid=" + user + " --clear-groups " : "";
    // LeakSanitizer's exit scan needs a thread of its own, which the limit refuses.
    const auto viewed = run_command("ASAN_OPTIONS=detect_leaks=0 LSAN_OPTIONS=detect_leaks=0 " + as_limited_user +
                                    "prlimit --nproc=1 " +
                                    gyrolume("view " + shell_quoted(movie) + " -o " + shell_quoted(page)));
    EXPECT_EQ(viewed.exit_code, 0) << viewed.output;
    EXPECT_NE(quicktime_testing::read_bytes(page).size(), 0u);
}

// As on a full disk: every write past 20 bytes fails.
TEST(gyrolume_view, a_web_folder_that_cannot_be_written_names_the_file_and_the_cause) {
    scratch_folder folder;
    const std::string movie = folder / "linear.mov", site = folder / "site";
    make_linear_movie(movie, 3, 0);
    // A write past the file size limit raises SIGXFSZ, which by default ends the process. An
    // ignored signal stays ignored in the programs a shell starts, so the write fails with "File
    // too large" instead, and gyrolume gets the chance to report it.
    const auto viewed = run_command("trap '' XFSZ; prlimit --fsize=20 " +
                                    gyrolume("view " + shell_quoted(movie) + " --web " + shell_quoted(site)));
    EXPECT_EQ(viewed.exit_code, 1);
    // Each frame is 50 bytes, over the limit of 20, so the message must name the very first of
    // them, numbered from 0.
    EXPECT_EQ(viewed.output, "gyrolume view: " + site + ": frames/000000.jpg: cannot write: File too large\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // the movie alone
}

// An empty name is no name: not the default page, nor a page beside the movie.
TEST(gyrolume_view, an_output_of_no_name_is_refused_and_nothing_is_written) {
    scratch_folder folder;
    const std::string movie = folder / "m.mov";
    make_linear_movie(movie, 3, 0);
    for (const auto& [options, message] : {std::pair{"--web ''", "--web needs a folder's name"},
                                           std::pair{"-o ''", "-o needs a page's name"},
                                           std::pair{"--hotspots ''", "--hotspots needs a file's name"}}) {
        const auto viewed = run_command(gyrolume("view " + shell_quoted(movie) + " " + options));
        // An empty name is a fault of the command line, hence 2 and not 1, the code for a
        // subcommand that failed at its work.
        EXPECT_EQ(viewed.exit_code, 2) << options;
        EXPECT_EQ(viewed.output, std::string("gyrolume view: ") + message + "\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << options;
    }
}

// A file of hotspots is the user's own input: a fault names it and its cause, and no page is written.
TEST(gyrolume_view, a_hotspots_file_that_cannot_stand_is_named_with_its_fault_and_nothing_is_written) {
    scratch_folder folder;
    const std::string movie = folder / "m.mov", spots = folder / "spots.json";
    make_linear_movie(movie, 3, 0);
    // One case for each stage at which hotspots can be refused: the file cannot be opened, an
    // entry in it is not acceptable, or the entries are in order but do not fit the movie. The
    // last comes about because make_linear_movie writes no object node. Hotspots are counted from
    // 1 in the message.
    const struct {
        const char* text;  // nullptr: no file
        std::string message;
    } cases[] = {
        {nullptr, spots + ": cannot open: No such file or directory"},
        {R"j({"hotspots": [{"label": "Lid", "link": "javascript:go()", "at": [0, 1, 0]}]})j",
         spots + ": hotspot 1: the link \"javascript:go()\" is not an http or https address or a relative one, without spaces"},
        {R"({"hotspots": [{"label": "Lid", "at": [0, 1, 0]}]})",
         spots + ": hotspots are marked on a movie of one object node of one frame a view"},
    };
    for (const auto& c : cases) {
        // Clears the file of the case before. When there is nothing to remove, as in the first
        // round, std::filesystem::remove answers false and does not throw.
        std::filesystem::remove(spots);
        if (c.text) quicktime_testing::write_bytes(spots, std::vector<std::uint8_t>(c.text, c.text + std::strlen(c.text)));
        const auto viewed = run_command(gyrolume("view " + shell_quoted(movie) + " --hotspots " + shell_quoted(spots)));
        EXPECT_EQ(viewed.exit_code, 1) << c.message;
        EXPECT_EQ(viewed.output, "gyrolume view: " + c.message + "\n");
        // With no -o in the command the page would take the movie's name, so m.html is the one to
        // look for.
        EXPECT_FALSE(std::filesystem::exists(folder / "m.html")) << c.message;
    }
}

// A limit's variable is read where the subcommand needs it, deep in its work: a value that is no
// number ends the run with a message naming it, and leaves no page behind.
TEST(gyrolume_view, a_budget_variable_that_is_no_number_is_named_and_nothing_is_left) {
    scratch_folder folder;
    const std::string movie = folder / "linear.mov";
    make_linear_movie(movie, 3, 0);
    // The shell sets the variable for this one command, so the rounds do not affect each other.
    // The value 12MB is refused for its second letter: a single K, M or G may follow the number.
    for (const char* variable : {"GYROLUME_VIEW_MOVIE_BYTES", "GYROLUME_VIEW_PAGE_BYTES", "GYROLUME_PLAYER_CACHE_BYTES"}) {
        const auto viewed = run_command(std::string(variable) + "=12MB " + gyrolume("view " + shell_quoted(movie)));
        EXPECT_EQ(viewed.exit_code, 1) << variable;
        EXPECT_EQ(viewed.output, std::string("gyrolume view: ") + variable +
                                         "=12MB: expected a whole number, with K, M or G for binary multiples\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << variable;
    }
}

TEST(gyrolume_info, reports_a_damaged_movie_and_where) {
    scratch_folder folder;
    // The whole file is one atom header: a big-endian size of 4, then the type. An atom's size
    // includes its own 8 bytes of header, so 4 is impossible, and the 0 in the message is where in
    // the file the atom starts.
    quicktime_testing::write_bytes(folder / "bad.mov", {0, 0, 0, 4, 'm', 'o', 'o', 'v'});
    auto info = run_command(gyrolume("info " + shell_quoted(folder / "bad.mov")));
    EXPECT_EQ(info.exit_code, 1);
    EXPECT_EQ(info.output, "gyrolume info: " + (folder / "bad.mov") + ": 0: atom 'moov' has size 4, below 8\n");
}

// In turn: no subcommand, a missing operand, an option's value that is no number, and a subcommand
// that does not exist. None of the named movies is there, yet the code is 2 and not 1, so the
// command line is judged before a file is opened.
TEST(gyrolume, a_wrong_command_line_exits_with_2) {
    EXPECT_EQ(run_command(gyrolume("")).exit_code, 2);
    EXPECT_EQ(run_command(gyrolume("convert a.mov")).exit_code, 2);
    EXPECT_EQ(run_command(gyrolume("convert a.mov b.mov --rows x --columns 2")).exit_code, 2);
    EXPECT_EQ(run_command(gyrolume("frobnicate")).exit_code, 2);
    auto help = run_command(gyrolume("--help"));
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("convert"), std::string::npos);
    EXPECT_NE(help.output.find("Exit codes: 0 success, 1 the subcommand failed, 2 wrong command line, 75 worth retrying."),
              std::string::npos);
    // The help ends with where the guides are.
    const std::string guides = "Guides: README.md and docs/ in share/doc/gyrolume/ under gyrolume's prefix "
                               "(/usr/share/doc/gyrolume/ from the package); every option: man gyrolume.\n";
    // Must come before the subtraction on the next line: the sizes are unsigned, so with a shorter
    // output the difference would wrap to a huge position and substr would throw instead of
    // failing the test with a message.
    ASSERT_GE(help.output.size(), guides.size());
    EXPECT_EQ(help.output.substr(help.output.size() - guides.size()), guides);
}

// The module's version comes from the module found, which is the one beside the program in
// the build; a program on its own says it has none.
TEST(gyrolume, version_names_the_program_and_the_module_it_finds) {
    const std::string expected = "gyrolume " GYROLUME_VERSION "\nmodule " + std::string(GYROLUME_MODULE) +
                                 " " GYROLUME_MODULE_VERSION "\n";
    // Asked after a subcommand, the option gives the same two lines as on its own, and the
    // subcommand's missing operands are no error.
    for (const char* arguments : {"--version", "capture --version", "convert --version", "info --version", "view --version"}) {
        auto run = run_command(gyrolume(arguments));
        EXPECT_EQ(run.exit_code, 0) << arguments;
        EXPECT_EQ(run.output, expected) << arguments;
    }
    scratch_folder folder;
    const std::string alone = folder / "gyrolume";
    // With the one library it links of ours, found beside it as in the build tree.
    const std::string stand_in = (std::filesystem::path(GYROLUME_BINARY).parent_path() / "libgyrolume_win32.so").string();
    ASSERT_EQ(run_command("cp " + shell_quoted(GYROLUME_BINARY) + " " + shell_quoted(stand_in) + " " +
                          shell_quoted(folder.path().string()))
                      .exit_code,
              0);
    auto run = run_command(shell_quoted(alone) + " --version 2>&1");
    EXPECT_EQ(run.exit_code, 0);
    // From its own folder the program looks for the module under ../lib/gyrolume, which the copy
    // does not have. That is still a success for --version. The text stops at the colon because
    // what follows is the dynamic loader's wording.
    const std::string said = "gyrolume " GYROLUME_VERSION "\n" + folder / "../lib/gyrolume/Gyrolume10.so: cannot load the module: ";
    // rfind with position 0 can match at the start alone, so a result of 0 means that the output
    // begins with the text. The tests below use the same form to ask for a prefix.
    EXPECT_EQ(run.output.rfind(said, 0), 0u) << run.output;
}


// Where the running program's path cannot be read (a sandbox or a chroot without /proc), nothing
// is taken from the current folder, where anyone may have put a program or a library of ours.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitized = true;  // whose runtime reads /proc as the program starts
#else
// A constant that the test asks at run time, rather than an #if around its body, keeps the body
// compiled in both kinds of build.
constexpr bool address_sanitized = false;
#endif

TEST(gyrolume, without_proc_runs_no_program_and_loads_no_library_from_the_current_folder) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding /proc needs a mount namespace, which needs root";
    if (address_sanitized) GTEST_SKIP() << "AddressSanitizer's runtime cannot run without /proc";
    scratch_folder folder;
    // Both decoys hold this script. Run as a program, it creates the file "ran", which the last
    // check looks for. Opened as a library, it is no ELF file, and the loader's complaint would
    // change the output compared below.
    const std::string planted = "#!/bin/sh\ntouch " + folder / "ran" + "\n";
    for (const char* name : {"gyrolume-model-reader", "libgyrolume_decoding.so"}) {
        quicktime_testing::write_bytes(folder / name, std::vector<std::uint8_t>(planted.begin(), planted.end()));
        chmod((folder / name).c_str(), 0755);
    }
    // A BMP of one red pixel, which only the decoding library reads.
    const std::vector<std::uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                                           1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
    quicktime_testing::write_bytes(folder / "p.bmp", bmp);
    quicktime_testing::write_bytes(folder / "m.obj", {'v', ' ', '0', ' ', '0', ' ', '0', '\n', 'v', ' ', '1', ' ', '0',
                                                     ' ', '0', '\n', 'v', ' ', '0', ' ', '1', ' ', '0', '\n', 'f', ' ',
                                                     '1', ' ', '2', ' ', '3', '\n'});
    // The command below lays an empty tmpfs over /proc in a mount namespace of its own, and
    // private propagation keeps that from the rest of the system. Its three gyrolume runs are
    // parted by semicolons and not by &&, since the first two are expected to fail and the third
    // must run all the same.
    const std::string build = std::filesystem::path(GYROLUME_BINARY).parent_path();
    // The loader itself finds the program's own folder through /proc: here it is told instead.
    auto run = run_command("unshare --mount --propagation private sh -c " +
                           shell_quoted("mount -t tmpfs none /proc && cd " + shell_quoted(folder.path().string()) +
                                        " && export LD_LIBRARY_PATH=" + shell_quoted(build) +
                                        " && unset GYROLUME_LIBRARY_DIR && " + gyrolume("convert p.bmp -o p.mov --columns 1") +
                                        "; " + gyrolume("capture m.obj -o m.mov --columns 1 --module " +
                                                        shell_quoted(GYROLUME_MODULE)) +
                                        "; " + gyrolume("--version")) +
                           " 2>&1");  // unshare's and mount's own complaints too, where namespaces are refused
    // Output that begins with either tool's complaint means that /proc was not hidden, so whatever
    // follows says nothing about the case tested here.
    if (run.output.rfind("unshare: ", 0) == 0 || run.output.rfind("mount: ", 0) == 0)
        GTEST_SKIP() << "no mount namespace here: " << run.output;
    const std::string unknown = "the folder of gyrolume's own libraries and programs cannot be known here: /proc/self/exe, "
                                "the running program's path, cannot be read; set GYROLUME_LIBRARY_DIR to that folder\n";
    // The three runs write to one stream one after the other, so a single comparison covers them
    // all: the decoding library for the BMP, the helper program for the model file, and the module
    // for --version, which still prints the program's own version first.
    EXPECT_EQ(run.output, "gyrolume convert: p.bmp: 0: libgyrolume_decoding.so is not loaded: " + unknown +
                              "gyrolume capture: m.obj: reading a model file needs gyrolume-model-reader, and " + unknown +
                              "gyrolume " GYROLUME_VERSION "\nthe module's folder cannot be known here: /proc/self/exe, the "
                              "running program's path, cannot be read; give the module's path with --module\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
}

// Builds a conversion to a grid of 2 x 2, which four frames fill exactly; the tests below use
// three and five to miss it on either side. The text in more is passed on as it stands, for
// further options.
std::string convert(const std::string& temporary, const std::string& output, const std::string& more = "") {
    return gyrolume("convert " + shell_quoted(temporary) + " " + shell_quoted(output) + " --rows 2 --columns 2 " + more);
}

// Commands that would wait forever on a FIFO get a time limit: a hang fails the test.
std::string limited(const std::string& command) { return "timeout 20 " + command; }

// Sorted, because a directory is listed in no set order. Hidden names are included, so comparing
// the whole list also shows a claim or a partial file left behind. A folder counts as one name and
// its contents are not listed.
std::vector<std::string> entries(const scratch_folder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The movie at path rewritten as a movie atom alone, after `edit` has changed it.
void rewrite_movie(const std::string& path, const std::function<void(quicktime::movie&)>& edit) {
    auto m = quicktime::read_movie_file(path);
    ASSERT_TRUE(m.ok());
    edit(*m);
    // The atom replaces the whole file, frames included. Whatever is to be read from the movie
    // afterwards must therefore come from another file that edit has made it refer to.
    quicktime_testing::write_bytes(path, quicktime::build_movie_atom(*m));
}

// Makes the first track take its frames from the file that url names, through a single data
// reference. The text is stored with a closing zero, as a C string. Flags of 0 leave the
// self-reference flag unset, without which a reader looks in the named file and not in the movie
// itself.
void refer_to(quicktime::movie& m, const std::string& url) {
    quicktime::data_reference reference;
    reference.type = quicktime::codes::url;
    reference.flags = 0;
    reference.data.assign(url.begin(), url.end());
    reference.data.push_back(0);
    m.tracks[0].content.references = {reference};
}

// A movie from someone else whose frames are in a file outside its folder: a copy of the
// frames stands in for a private file of the user's.
struct movie_naming_outside {
    scratch_folder folder;
    // Both paths are built from folder, so folder has to stay declared before them: members are
    // initialised in the order of their declaration.
    std::string movie = folder / "shared/linear.mov", secret = folder / "secret.mov";
    // An empty url stands for the absolute path of secret.mov, which a caller cannot know before
    // the scratch folder is made. Any other url is stored as given.
    explicit movie_naming_outside(const std::string& url) {
        std::filesystem::create_directories(folder / "shared");
        make_linear_movie(secret, 4, 0);
        // A copy, so that the sample offsets in the movie's atoms are right for secret.mov as they
        // stand; the rewriting that follows then drops the copy's own frames and leaves the
        // reference as the way to them.
        std::filesystem::copy_file(secret, movie);
        rewrite_movie(movie, [&](quicktime::movie& m) { refer_to(m, url.empty() ? "file://" + secret : url); });
    }
};

// Names relative to the working folder, for the movie and for a reference inside its folder.
TEST(gyrolume_convert, reads_movies_named_by_relative_paths) {
    scratch_folder folder;
    std::filesystem::create_directories(folder / "in");
    make_linear_movie(folder / "in/linear.mov", 4, 0);
    std::filesystem::copy_file(folder / "in/linear.mov", folder / "in/frames.mov");
    std::filesystem::copy_file(folder / "in/linear.mov", folder / "in/other.mov");
    // frames.mov is a byte for byte copy, so the offsets kept in other.mov fit it. The name is to
    // be found from the movie's folder: the working folder of the command below is one level up
    // and has no frames.mov.
    rewrite_movie(folder / "in/other.mov", [](quicktime::movie& m) { refer_to(m, "file://frames.mov"); });
    // The second round meets the ball.mov of the first, which is why the command carries --force.
    for (const char* movie : {"in/linear.mov", "in/other.mov"}) {
        auto run = run_command("cd " + shell_quoted(folder.path()) + " && " +
                               gyrolume(std::string("convert ") + movie + " ball.mov --rows 2 --columns 2 --force"));
        EXPECT_EQ(run.exit_code, 0) << movie << ": " << run.output;
        EXPECT_EQ(quicktime_testing::track_samples(folder / "ball.mov", 0),
                  quicktime_testing::track_samples(folder / "in/linear.mov", 0))
            << movie;
    }
}

// An object movie that is there is replaced only with --force, as every command's output is;
// refused before the movie is read, the file left as it was.
TEST(gyrolume_convert, replaces_an_existing_movie_only_with_force) {
    scratch_folder folder;
    const std::string linear = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(linear, 4, 0);
    quicktime_testing::write_bytes(output, std::vector<std::uint8_t>{'k', 'e', 'p', 't'});
    // The input is missing on purpose. A message that speaks of the output and says nothing of
    // missing.mov shows which of the two was looked at first.
    auto refused = run_command(convert(folder / "missing.mov", output));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.output, "gyrolume convert: " + output + ": exists; give --force to replace it\n");
    EXPECT_EQ(quicktime_testing::read_bytes(output), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    auto replaced = run_command(convert(linear, output, "--force"));
    EXPECT_EQ(replaced.exit_code, 0) << replaced.output;
    EXPECT_EQ(quicktime_testing::track_samples(output, 0), quicktime_testing::track_samples(linear, 0));
    // Nothing besides the two movies: the replacement was completed under another name or in
    // another place, and that is gone as well.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"ball.mov", "linear.mov"}));
}

TEST(gyrolume_convert, refuses_data_references_outside_the_movies_folder) {
    movie_naming_outside t("");
    std::string output = t.folder / "shared/ball.mov";
    auto refused = run_command(convert(t.movie, output));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.output, "gyrolume convert: " + output + " from " + t.movie +
                                  ": copy_first_video_track failed with QuickTime result -2000: " + t.movie +
                                  ": data reference 1 names " + t.secret +
                                  ", outside the movie's folder; such a reference is read only when outside references "
                                  "are allowed\n");
    EXPECT_EQ(entries(t.folder), (std::vector<std::string>{"secret.mov", "shared"}));

    // The same command with one more option now succeeds, and the frames are those of secret.mov.
    // So the reference itself was sound, and the folder rule alone had stopped it.
    auto allowed = run_command(convert(t.movie, output, "--allow-outside-references"));
    EXPECT_EQ(allowed.exit_code, 0) << allowed.output;
    EXPECT_EQ(quicktime_testing::track_samples(output, 0), quicktime_testing::track_samples(t.secret, 0));
}

TEST(gyrolume_convert, refuses_a_reference_that_is_a_bare_absolute_path) {
    movie_naming_outside t("/etc/passwd");
    auto refused = run_command(convert(t.movie, t.folder / "shared/ball.mov"));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.output.find("data reference 1 ('url ') names no file this library can find"), std::string::npos)
        << refused.output;
}

TEST(gyrolume_convert, refuses_a_data_reference_to_a_fifo_at_once) {
    // pipe.dat lies in the movie's own folder, so the folder rule lets the reference pass and the
    // kind of file is what gets refused. Opening a FIFO to read waits for a writer, and none comes
    // here; were gyrolume to hang, timeout would end it and answer 124, not 1.
    movie_naming_outside t("file://pipe.dat");
    ASSERT_EQ(::mkfifo((t.folder / "shared/pipe.dat").c_str(), 0600), 0);
    auto refused = run_command(limited(convert(t.movie, t.folder / "shared/ball.mov")));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.output.find(": FlattenMovieData failed with QuickTime result -36: " + t.folder / "shared/pipe.dat" +
                                  ": is a FIFO (named pipe), not a regular file\n"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(entries(t.folder), (std::vector<std::string>{"secret.mov", "shared"}));
}

TEST(gyrolume_convert, refuses_an_output_that_is_its_input_under_another_name) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 4, 0);
    // The two names differ as text and lead to one file, so comparing the paths alone would not
    // find the clash.
    ASSERT_EQ(::symlink((folder / "linear.mov").c_str(), (folder / "alias.mov").c_str()), 0);
    // Kept to compare byte by byte at the end: writing the output over its own input would destroy
    // the frames while they are being read.
    const auto before = quicktime_testing::read_bytes(folder / "linear.mov");
    auto refused = run_command(convert(folder / "linear.mov", folder / "alias.mov"));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.output, "gyrolume convert: output " + folder / "alias.mov" + " is the same file as the input " +
                                  folder / "linear.mov" + "\n");
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "linear.mov"), before);
}

TEST(gyrolume_convert, refuses_grids_below_one_by_one_as_a_wrong_command_line) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 4, 0);
    // Each bad value stands beside a good one for the other axis, so every case tests a single
    // bound. The values 0 and -1 also show that a minus sign is read as part of a number and not
    // as another option.
    for (const char* grid : {"--rows 0 --columns 2", "--rows 2 --columns 0", "--rows -1 --columns 2", "--rows 2 --columns -1"}) {
        auto run = run_command(gyrolume("convert " + shell_quoted(folder / "linear.mov") + " " +
                                        shell_quoted(folder / "ball.mov") + " " + grid));
        EXPECT_EQ(run.exit_code, 2) << grid;
        EXPECT_NE(run.output.find("not in range"), std::string::npos) << grid << ": " << run.output;
    }
    EXPECT_EQ(entries(folder), std::vector<std::string>{"linear.mov"});
}

// A short movie still succeeds and keeps the grid that was asked for, 2 x 2, with the 3 frames
// there are. whole_movie_refusal would not call the result whole, since 3 samples are not the 2 x
// 2 = 4 of its grid.
TEST(gyrolume_convert, writes_a_movie_shorter_than_the_grid_with_a_warning_naming_the_missing_views) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 3, 0);
    auto run = run_command(convert(folder / "linear.mov", folder / "ball.mov"));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "gyrolume convert: warning: " + folder / "linear.mov" +
                              ": a grid of 2 x 2 needs 4 frames, and the movie's video track has 3: 1 view is missing\n");
    auto info = run_command(gyrolume("info " + shell_quoted(folder / "ball.mov")));
    EXPECT_NE(info.output.find("frames 3,"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("columns 2, rows 2,"), std::string::npos) << info.output;
}

// One frame too few brings a warning, but one too many is an error: the fifth frame has no view to
// belong to, and the output is not begun.
TEST(gyrolume_convert, refuses_more_frames_than_the_grid_has_views) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 5, 0);
    auto run = run_command(convert(folder / "linear.mov", folder / "ball.mov"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "gyrolume convert: " + folder / "linear.mov" +
                              ": a grid of 2 x 2 has 4 views, and the movie's video track has 5 frames\n");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"linear.mov"});
}

TEST(gyrolume_convert, says_a_movie_without_a_video_track_has_none) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 4, 0);
    rewrite_movie(folder / "linear.mov", [](quicktime::movie& m) {
        // The handler's data starts with four bytes of version and flags and four of component
        // type, so the subtype is at offset 8. Changing it to 'soun' leaves the samples as they
        // were and yet makes the track no video track.
        std::vector<std::uint8_t>& handler = m.tracks[0].content.handler;
        std::copy_n("soun", 4, handler.begin() + 8);
    });
    auto run = run_command(convert(folder / "linear.mov", folder / "ball.mov"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "gyrolume convert: " + folder / "ball.mov" + " from " + folder / "linear.mov" +
                              ": copy_first_video_track failed with QuickTime result -50: the movie has no video track\n");
}

TEST(gyrolume_convert, names_the_real_cause_when_the_output_folder_takes_no_files) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 4, 0);
    // /proc takes no new files even from root, whereas root may write in a folder whose
    // permissions forbid it. The test therefore gives the same result for every user.
    auto run = run_command(convert(folder / "linear.mov", "/proc/ball.mov"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "gyrolume convert: /proc/ball.mov: cannot write in /proc: No such file or directory\n");
}

// One kind of file that is neither regular nor a folder: how to make one in a scratch folder, and
// the words that gyrolume's messages must use for it. The tests for input and output below run
// once for each entry of the table.
struct special_file {
    const char* name;
    // A plain function pointer, which the lambdas in the table turn into because they capture
    // nothing.
    std::string (*make)(const scratch_folder& folder);  // the special file's path
    const char* what;
};
// GoogleTest finds this function by its name and argument type and uses it to show the parameter
// in its messages; without it the struct would appear as raw bytes. It has to stay in the
// namespace of the type to be found.
void PrintTo(const special_file& c, std::ostream* out) { *out << c.name; }

const special_file special_files[] = {
    {"fifo",
     [](const scratch_folder& folder) {
         EXPECT_EQ(::mkfifo((folder / "pipe.mov").c_str(), 0600), 0);
         return folder / "pipe.mov";
     },
     "is a FIFO (named pipe)"},
    {"character_device",
     [](const scratch_folder& folder) {
         // A link to a device that is there already needs no rights, while making a device file
         // needs root. gyrolume must judge what the link leads to: reading /dev/zero never comes
         // to an end.
         EXPECT_EQ(::symlink("/dev/zero", (folder / "zero.mov").c_str()), 0);
         return folder / "zero.mov";
     },
     "is a character device"},
};

class gyrolume_special_file : public ::testing::TestWithParam<special_file> {};

TEST_P(gyrolume_special_file, as_an_input_is_refused_at_once) {
    scratch_folder folder;
    const std::string input = GetParam().make(folder);
    auto info = run_command(limited(gyrolume("info " + shell_quoted(input))));
    EXPECT_EQ(info.output, "gyrolume info: " + input + ": " + GetParam().what + ", not a regular file\n");
    EXPECT_EQ(info.exit_code, 1);
    auto converted = run_command(limited(convert(input, folder / "ball.mov")));
    EXPECT_EQ(converted.exit_code, 1);
    // The same cause as in info's message, wrapped in the step that met it. The beginning of the
    // text, with the output's name, is left out of the comparison.
    EXPECT_NE(converted.output.find(": OpenMovieFile failed with QuickTime result -36: " + input + ": " +
                                    GetParam().what + ", not a regular file\n"),
              std::string::npos)
        << converted.output;
    auto viewed = run_command(limited(gyrolume("view " + shell_quoted(input) + " -o " + shell_quoted(folder / "page.html"))));
    EXPECT_EQ(viewed.exit_code, 1);
    EXPECT_EQ(viewed.output, "gyrolume view: " + input + ": cannot read: " + GetParam().what + ", not a regular file\n");
    // The special file alone, so neither ball.mov nor page.html was begun.
    EXPECT_EQ(entries(folder).size(), 1u);
}

TEST_P(gyrolume_special_file, as_an_output_is_refused_and_left_alone) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 4, 0);
    const std::string output = GetParam().make(folder);
    auto converted = run_command(limited(convert(folder / "linear.mov", output)));
    EXPECT_EQ(converted.exit_code, 1);
    // One text for both commands, since they refuse an output in the same words after their own
    // name.
    const std::string refusal = output + ": " + GetParam().what +
                                "; an output must be a regular file, written anew and renamed into place\n";
    EXPECT_EQ(converted.output, "gyrolume convert: " + refusal);
    auto viewed = run_command(limited(gyrolume("view " + shell_quoted(folder / "linear.mov") + " -o " + shell_quoted(output))));
    EXPECT_EQ(viewed.exit_code, 1);
    EXPECT_EQ(viewed.output, "gyrolume view: " + refusal);
    EXPECT_EQ(entries(folder).size(), 2u);
    // Had a finished file been renamed over the FIFO or the link, a regular file would stand here
    // now. is_regular_file follows links, so an untouched link to /dev/zero counts as the device
    // it leads to.
    EXPECT_FALSE(std::filesystem::is_regular_file(output));
}

// Ends the name of each test with the entry's own name, such as fifo, in place of a number.
// GoogleTest accepts only letters, digits and underscores there, which is why the table says
// character_device.
INSTANTIATE_TEST_SUITE_P(kinds, gyrolume_special_file, ::testing::ValuesIn(special_files),
                         [](const auto& info) { return std::string(info.param.name); });

// Links planted at the names partial files once had are never written through.
TEST(gyrolume_convert, never_writes_through_links_planted_at_partial_names) {
    scratch_folder folder;
    make_linear_movie(folder / "linear.mov", 4, 0);
    // A single known byte: a write through one of the links, or even just opening it with
    // truncation, would change what is read back at the end.
    quicktime_testing::write_bytes(folder / "victim", {7});
    for (const char* name : {"ball.mov.partial", "ball.mov.partial-1", "ball.mot", "ball.mot-1"})
        ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / name).c_str()), 0);
    auto run = run_command(convert(folder / "linear.mov", folder / "ball.mov"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "victim"), std::vector<std::uint8_t>{7});
    // The planted links are still there as well, so convert does not clear away names that it did
    // not make.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"ball.mot", "ball.mot-1", "ball.mov", "ball.mov.partial",
                                                         "ball.mov.partial-1", "linear.mov", "victim"}));
}

// A movie of 4 GiB of frames in a sparse file beside it: long enough to copy that a signal
// comes in the middle, and copied no further than a block or two once it has.
std::string make_large_movie(const scratch_folder& folder) {
    const std::string movie = folder / "large.mov", frames = folder / "frames.dat";
    // 64 << 20 is 67108864, so 64 frames make 4294967296 bytes, one more than the largest 32-bit
    // number. The product below is therefore formed in a wider type: in 32 bits it would wrap to 0
    // and leave an empty file.
    constexpr std::uint32_t frame_bytes = 64u << 20, frame_count = 64;
    make_linear_movie(movie, 1, 0);
    // resize_file needs a file that exists, so an empty one is made first and closed at once.
    std::ofstream(frames).close();
    std::filesystem::resize_file(frames, std::uintmax_t(frame_bytes) * frame_count);
    rewrite_movie(movie, [&](quicktime::movie& m) {
        quicktime::track& t = m.tracks[0];
        // The parts of the sample table have to agree with each other, so all of them are replaced
        // together: one size for every sample instead of a list, one run of 64 samples of 60
        // units, one sample in each chunk from chunk 1 on, and an offset for each chunk. The
        // durations of media, track and movie then become 60 x 64 = 3840.
        quicktime::sample_table& s = t.content.samples;
        s.constant_size = frame_bytes;
        s.sizes.clear();
        s.sample_count = frame_count;
        s.times = {{frame_count, 60}};
        s.chunk_runs = {{1, 1, 1}};
        s.chunk_offsets.clear();
        for (std::uint32_t i = 0; i < frame_count; ++i) s.chunk_offsets.push_back(std::uint64_t(i) * frame_bytes);
        t.content.duration = 60 * frame_count;
        t.duration = 60 * frame_count;
        // Edits made for the movie of one frame would cover only that frame; without them the
        // track runs through its whole media.
        t.has_edits = false;
        m.duration = 60 * frame_count;
        refer_to(m, "file://frames.dat");
    });
    return movie;
}

// Which files in a run's claim count as the one a test waits for.
using name_test = std::function<bool(const std::string& name)>;
// For files whose full name a test cannot know beforehand, such as one that goes on after
// "ball.mov.partial-". The prefix is captured by value because the test outlives this call.
name_test starting(const std::string& prefix) {
    return [prefix](const std::string& name) { return name.rfind(prefix, 0) == 0; };
}
// Exactly this name: a file whose name merely begins so may be one still being written.
name_test named(const std::string& whole) {
    return [whole](const std::string& name) { return name == whole; };
}

// Runs gyrolume with the arguments and sends it the signal once a file whose name starts with
// `partial` appears in the folder (a folder holding a file that `inside` takes, when given);
// answers how it ended.
int status_after_signal_midway(std::vector<std::string> arguments, const scratch_folder& folder,
                               const std::string& partial, int signal, const name_test& inside = {}) {
    arguments.insert(arguments.begin(), GYROLUME_BINARY);
    // Holds pointers into the strings of arguments, so the program's name is inserted before they
    // are taken: a later insertion could move the strings and leave the pointers dangling. The
    // null pointer added at the end is how posix_spawn finds where the list stops.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Started without a shell, so child is gyrolume itself: the signal goes straight to it, and
    // waitpid tells how gyrolume ended and not how a shell did.
    EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    auto started = std::chrono::steady_clock::now();
    bool writing = false;
    // Looks again every 200 microseconds, as the files waited for may exist only briefly, and
    // gives up after 20 seconds so that a program which never writes them cannot hang the test.
    while (!writing && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        const auto holds = [&](const std::filesystem::path& claim) {
            // The claim may be removed between being listed and being opened, and the entry may be
            // a plain file. With an error code the iterator then equals the end and the loop has
            // nothing to do; without one the constructor would throw.
            std::error_code gone;
            for (const auto& file : std::filesystem::directory_iterator(claim, gone))
                if (inside(file.path().filename().string())) return true;
            return false;
        };
        // An entry that has matched stays counted through the rest of the round. The helper above
        // is called only when inside holds a function, since calling an empty std::function
        // throws.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            writing = writing || (entry.path().filename().string().rfind(partial, 0) == 0 &&
                                  (!inside || holds(entry.path())));
        if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // An expectation and not an assertion, so that the child is still signalled and waited for
    // when no file appeared.
    EXPECT_TRUE(writing) << "no " << partial << " appeared";
    ::kill(child, signal);
    // Returned as waitpid gives it, for the caller to read with WIFSIGNALED and WTERMSIG. With
    // WNOHANG the call answers 0 while the child runs; the loop asks up to 20000 times, a
    // millisecond apart, and stops once the child has been collected.
    int status = 0;
    for (int waited = 0; waited < 20000 && ::waitpid(child, &status, WNOHANG) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Signal 0 sends nothing and only asks whether the process exists. A child collected above
    // does not, so its status is kept; one still running is killed and collected here, so that it
    // does not outlive the test.
    if (::kill(child, 0) == 0 && ::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "still running 20 s after the signal";
    }
    return status;
}

// SIGKILL ends a capture with no chance to remove its claim; the next run into the folder does.
TEST(gyrolume_capture, a_claim_left_by_a_killed_capture_is_removed_by_the_next_run) {
    scratch_folder folder;
    // The killed capture's temporary movie stays in its temporary folder, as a stopped one's does.
    std::filesystem::create_directory(folder / "tmp");
    int status = 0;
    {
        const char* tmpdir = std::getenv("TMPDIR");
        // Puts TMPDIR back when the block ends, even if it is left early. A shared_ptr calls its
        // deleter for a null pointer too, which a unique_ptr would not. The old value is copied
        // before setenv, which may invalidate what getenv returned, and had tells a variable that
        // was not set from one that was empty.
        const std::shared_ptr<void> restore(nullptr, [saved = std::string(tmpdir ? tmpdir : ""), had = tmpdir != nullptr](void*) {
            if (had) setenv("TMPDIR", saved.c_str(), 1);
            else unsetenv("TMPDIR");
        });
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        // Killed once its claim holds the owner under the owner's own name, which it gets only whole.
        status = status_after_signal_midway({"capture", "-o", folder / "big.mov", "--size", "1600x1200"}, folder, ".g",
                                            SIGKILL, named("owner"));
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    // Two names are expected, with the claim first, because a dot sorts before a letter. big.mov
    // is not among them: the capture was killed before its output got that name.
    std::vector<std::string> left = entries(folder);
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(left[1], "tmp");
    ASSERT_EQ(left[0].rfind(".g", 0), 0u);
    std::ifstream owner(std::filesystem::path(folder / left[0]) / "owner");
    // The owner file starts with the word process and the number of the process that made the
    // claim. The same number has to come back in the message of the next run.
    std::string key, process;
    owner >> key >> process;
    ASSERT_EQ(key, "process");
    // Another output name in the same folder: the claim is found because of where it lies, not
    // because it belongs to small.mov. One row of two views keeps this run short.
    const auto next = run_command(gyrolume("capture -o " + shell_quoted(folder / "small.mov") + " --rows 1 --columns 2"));
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_NE(next.output.find("gyrolume capture: removed " + (folder / left[0]) + ", left by process " + process +
                               " of this machine, which has ended\n"),
              std::string::npos)
            << next.output;
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"small.mov", "tmp"}));
}

// The parameter is the signal to send. The fixture itself holds nothing, as each test makes a
// scratch folder of its own.
class gyrolume_signalled : public ::testing::TestWithParam<int> {};

TEST_P(gyrolume_signalled, convert_removes_its_partial_files_and_ends_by_the_signal) {
    scratch_folder folder;
    const std::string movie = make_large_movie(folder);
    // Its files are in its claim, a hidden folder beside the output.
    int status = status_after_signal_midway({"convert", movie, folder / "ball.mov", "--rows", "8", "--columns", "8"},
                                            folder, ".g", GetParam(), starting("ball.mov.partial-"));
    // True only if the signal itself ended the process. A program that tidied up and then called
    // exit would fail here, even with a code such as 130; ending by the signal is what lets a
    // calling shell know that the run was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"frames.dat", "large.mov"}));
}

// A linear movie of 160 frames of 1 MiB each, which the page keeps as they are: long enough to write
// that a signal arrives midway.
std::string make_large_page_movie(const scratch_folder& folder) {
    const std::string path = folder / "large.mov";
    quicktime::linear_movie_format format;
    format.width = 64;
    format.height = 48;
    auto writer = quicktime::linear_movie_writer::create(path, format);
    // This function returns a value, so it cannot use ASSERT, which returns without one. The
    // writer is asked again before each use instead, so that a failed create is reported and not
    // followed by a call on a writer that is not there.
    EXPECT_TRUE(writer.ok());
    const std::vector<std::uint8_t> frame(1u << 20, 0xd8);
    for (int i = 0; writer.ok() && i < 160; ++i) EXPECT_FALSE(writer->append_sample(frame.data(), frame.size(), 60));
    if (writer.ok()) {
        EXPECT_FALSE(writer->finish(0));
    }
    return path;
}

// SIGKILL ends a view with no chance to remove what it has written of a web folder: that is in
// its claim, which the next run into the folder removes, folders and all.
TEST(gyrolume_view, a_web_folder_left_by_a_killed_view_is_removed_by_the_next_run) {
    scratch_folder folder;
    const std::string movie = make_large_page_movie(folder);
    // Waits until the claim holds an entry named exactly "output", so that the kill comes once the
    // web folder has been begun and the claim has something in it to remove.
    const int status = status_after_signal_midway({"view", movie, "--web", folder / "site"}, folder, ".g", SIGKILL,
                                                  named("output"));
    ASSERT_TRUE(WIFSIGNALED(status));
    // The claim and the movie, and no site: a web folder that was cut short never stands under its
    // own name, where it could be taken for a finished one.
    std::vector<std::string> left = entries(folder);
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(left[0].rfind(".g", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder / left[0]) / "output"));
    const auto next = run_command(gyrolume("view " + shell_quoted(movie) + " --web " + shell_quoted(folder / "again")));
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_NE(next.output.find("gyrolume view: removed " + (folder / left[0]) + ", left by process "), std::string::npos)
            << next.output;
    // The new web folder and the movie are all that remain, which shows that the claim went
    // together with the frames inside it.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"again", "large.mov"}));
}

TEST_P(gyrolume_signalled, view_removes_its_partial_page_and_ends_by_the_signal) {
    scratch_folder folder;
    const std::string movie = make_large_page_movie(folder);
    // With no -o the page is named after the movie, large.html. The prefix is enough here, as the
    // name of the partial page may go on after it.
    int status = status_after_signal_midway({"view", movie}, folder, ".g", GetParam(), starting("large.html"));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(entries(folder), std::vector<std::string>{"large.mov"});
}

TEST_P(gyrolume_signalled, view_removes_its_partial_web_folder_and_ends_by_the_signal) {
    scratch_folder folder;
    const std::string movie = make_large_page_movie(folder);
    // Written in its claim, a hidden folder beside the output.
    int status = status_after_signal_midway({"view", movie, "--web", folder / "site"}, folder, ".g", GetParam(),
                                            named("output"));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(entries(folder), std::vector<std::string>{"large.mov"});
}

TEST_P(gyrolume_signalled, convert_of_pictures_removes_its_own_files_and_ends_by_the_signal) {
    scratch_folder folder;
    std::filesystem::create_directory(folder / "shoot");
    // PNG pictures made into Photo-JPEG frames: each is decoded and encoded, long enough to stop midway.
    const std::vector<std::uint8_t> png = photos_forge::png_file(512, 384);
    // Named 0.png to 399.png, one picture for each of the 400 columns asked for below. All have
    // the same content, since the test needs the time they take and not what they show.
    for (int i = 0; i < 400; ++i) quicktime_testing::write_bytes(folder / ("shoot/" + std::to_string(i) + ".png"), png);
    int status = status_after_signal_midway(
            {"convert", folder / "shoot", "-o", folder / "spin.mov", "--columns", "400", "--codec", "jpeg"}, folder,
            ".g", GetParam(), starting("spin.mov.frames"));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(entries(folder), std::vector<std::string>{"shoot"});
}

// A picture whose decode takes many seconds: the signal ends it within a second, with the picture
// named, nothing left beside it, and the run ended by the signal.
TEST_P(gyrolume_signalled, a_long_decode_ends_within_a_second_of_the_signal) {
    scratch_folder folder;
    const std::string picture = folder / "slow.jpg";
    quicktime_testing::write_bytes(picture, photos_forge::slow_progressive_jpeg(4096, 10000));
    // Set ahead of posix_spawn because the child receives its environment at that moment; a later
    // change here would not reach it.
    const testing_support::variable_set scans("GYROLUME_JPEG_SCANS", "100K");
    std::vector<std::string> arguments = {GYROLUME_BINARY, "convert", picture, "-o", folder / "spin.mov",
                                          "--columns", "1", "--size", "64x64"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Beside the scratch folder and not in it, so that it is not among the entries compared at the
    // end: a folder /tmp/abc gives /tmp/abc.err.
    const std::string said = folder.path().parent_path() / (folder.path().filename().string() + ".err");
    // The file is opened in the child before gyrolume starts. Unlike a pipe, it needs no one to
    // read it while the program runs, so gyrolume cannot be held up by a message that nobody
    // takes.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Decoding once its claim is made and the picture inspected, which takes a moment.
    const auto begun = std::chrono::steady_clock::now();
    const auto claimed = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().rfind(".g", 0) == 0) return true;
        return false;
    };
    while (!claimed() && std::chrono::steady_clock::now() - begun < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The signal has to fall within the decode itself, for the message checked below says "while
    // decoding" and names the picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(child, GetParam());
    const auto signalled = std::chrono::steady_clock::now();
    int status = 0;
    // Waits far beyond the one second allowed, so that a slow end is reported with its time and
    // its message and not cut short.
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - signalled < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto took = std::chrono::steady_clock::now() - signalled;
    // For a child collected in the loop this call answers -1, so only one that is still running is
    // killed. The time was taken before this, which keeps the killing out of what is measured.
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::ifstream in(said);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // No scratch folder removes this file, and the assertions below may leave the test early, so
    // it goes as soon as its text has been read.
    std::filesystem::remove(said);
    EXPECT_LT(took, std::chrono::seconds(1)) << err;
    ASSERT_TRUE(WIFSIGNALED(status)) << err;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    // sigabbrev_np gives the name without its first letters, INT for SIGINT, so SIG is put before
    // it.
    EXPECT_NE(err.find("gyrolume convert: stopped by " + std::string("SIG") + sigabbrev_np(GetParam()) +
                       " while decoding " + picture + "\n"),
              std::string::npos)
            << err;
    EXPECT_EQ(entries(folder), std::vector<std::string>{"slow.jpg"});
}

// The five tests of this fixture run once with each of the three signals, fifteen runs in all.
// SIGKILL is not among them because a process cannot catch it: the tests of claims left behind
// cover that one.
INSTANTIATE_TEST_SUITE_P(signals, gyrolume_signalled, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Each command maps only the libraries it uses: libavcodec's stack only to decode a codec that a
// browser cannot show, libheif only to read a HEIF photo, and assimp never in gyrolume itself, only in the process that reads a
// model file. The dynamic loader says what it loads.
struct mapping_case {
    // Becomes the end of the test's name, so it keeps to letters, digits and underscores.
    const char* name;
    const char* arguments;  // in the scratch folder, which holds linear.mov, object.mov, cinepak.mov, model.obj, photo.jpg, photo.png, photo.heic
    // What the run is expected to load: libavcodec and libheif in gyrolume's own process, assimp
    // in the reader's. libheif comes last with a default, so that only the case with a HEIC photo
    // has to mention it.
    bool libavcodec, assimp_in_reader, libheif = false;
};

// Tells gyrolume's own process from the others that a command starts. Both may be true for one
// library, and both stay false when no process loaded it.
struct mapped_by {
    bool gyrolume = false, another = false;
};

// Which processes mapped the library, from the loader's lines in the folder, a file for each process.
mapped_by mapping_of(const std::filesystem::path& folder, const std::string& library) {
    mapped_by found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (lines.find(library) == std::string::npos) continue;
        // The loader names the program by the path it was started with, so this works because the
        // command and the comparison both use GYROLUME_BINARY. The newline at the end keeps out a
        // program whose path merely begins the same way.
        const bool own = lines.find("initialize program: " + std::string(GYROLUME_BINARY) + "\n") != std::string::npos;
        (own ? found.gyrolume : found.another) = true;
    }
    return found;
}

// Shows a case by its name in GoogleTest's messages, as for special_file above.
void PrintTo(const mapping_case& c, std::ostream* out) { *out << c.name; }

class gyrolume_mapping : public ::testing::TestWithParam<mapping_case> {};

TEST_P(gyrolume_mapping, loads_libavcodec_and_libheif_only_when_the_command_needs_them_and_assimp_only_in_the_reader) {
    scratch_folder folder;
    // The quotes close before the slash, so that a file's name can follow directly: the shell
    // reads '/tmp/x'/linear.mov as one word.
    const std::string in = shell_quoted(folder.path().string()) + "/";
    make_linear_movie(folder / "linear.mov", 4, 0);
    // Four frames fill the grid of 2 x 2, which gives an object movie for the info and view cases.
    // This and the other preparations run without the loader's log, so they do not count in what
    // is checked.
    ASSERT_EQ(run_command(gyrolume("convert " + in + "linear.mov " + in + "object.mov --rows 2 --columns 2")).exit_code, 0);
    // Made by ffmpeg because view has to decode it: a browser cannot show Cinepak, and frames of
    // filler bytes would make the run fail.
    ASSERT_EQ(run_command("ffmpeg -v error -f lavfi -i testsrc2=size=64x48 -frames:v 4 -c:v cinepak " + in +
                          "cinepak.mov").exit_code,
              0);
    // A closed solid of four triangles on four vertices, numbered from 1 as OBJ files do.
    std::ofstream(folder / "model.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
    quicktime_testing::write_bytes(folder / "photo.jpg", photos_forge::baseline_jpeg(64, 48));
    quicktime_testing::write_bytes(folder / "photo.png", photos_forge::png_file(64, 48));
    quicktime_testing::write_bytes(folder / "photo.heic", photos_forge::heic(64, 48, heif_orientation_normal));
    std::string arguments = GetParam().arguments;
    // Puts the scratch folder in the place of each @/ in the case's arguments. Most convert and
    // view cases have two of them, so the search is repeated until none is left.
    for (std::size_t at; (at = arguments.find("@/")) != std::string::npos;) arguments.replace(at, 2, in);
    // A file of the loader's lines for each process, gyrolume's and the model reader's.
    std::filesystem::create_directory(folder / "loader");
    // The loader adds a dot and the process id to the name it is given, so each process writes a
    // file of its own in the folder, for mapping_of to go through. The variables stand before the
    // command and so apply to it and the processes it starts, not to the test.
    const auto run = run_command("LD_DEBUG=libs LD_DEBUG_OUTPUT=" + shell_quoted(folder / "loader/libs") + " " +
                                 gyrolume(arguments));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Compared with the case's flag and not merely checked when it is true, so that a library
    // loaded without need fails the test just as one that was not loaded.
    EXPECT_EQ(mapping_of(folder / "loader", "libavcodec.so").gyrolume, GetParam().libavcodec);
    const mapped_by libheif = mapping_of(folder / "loader", "libheif.so");
    EXPECT_EQ(libheif.gyrolume, GetParam().libheif);
    EXPECT_FALSE(libheif.another);
    const mapped_by assimp = mapping_of(folder / "loader", "libassimp.so");
    // Holds for every case, the model file's included: there assimp must show up in the other
    // process and nowhere else.
    EXPECT_FALSE(assimp.gyrolume);
    EXPECT_EQ(assimp.another, GetParam().assimp_in_reader);
}

// The flags of each case are, in order, libavcodec, assimp in the reader and, where given,
// libheif. The photo cases show that JPEG and PNG need none of the three, with or without scaling,
// and the last two cases are the ones that need libavcodec and the reader.
INSTANTIATE_TEST_SUITE_P(
        commands, gyrolume_mapping,
        ::testing::Values(mapping_case{"version", "--version", false, false},
                          mapping_case{"info", "info @/object.mov", false, false},
                          mapping_case{"convert", "convert @/linear.mov @/again.mov --rows 2 --columns 2", false, false},
                          mapping_case{"view_of_photo_jpeg", "view @/object.mov -o @/object.html", false, false},
                          mapping_case{"convert_of_a_photo_scaled",
                                       "convert @/photo.jpg -o @/photo.mov --columns 1 --size 32x24", false, false},
                          mapping_case{"convert_of_a_png_photo", "convert @/photo.png -o @/png.mov --columns 1", false, false},
                          mapping_case{"convert_of_a_heic_photo", "convert @/photo.heic -o @/heic.mov --columns 1", false,
                                       false, true},
                          mapping_case{"capture_of_the_built_in_scene",
                                       "capture -o @/scene.mov --rows 2 --columns 2 --size 16x12", false, false},
                          mapping_case{"view_of_cinepak", "view @/cinepak.mov -o @/cinepak.html", true, false},
                          mapping_case{"capture_of_a_model_file",
                                       "capture @/model.obj -o @/model.mov --rows 2 --columns 2 --size 16x12", false, true}),
        [](const auto& info) { return std::string(info.param.name); });

}  // namespace
