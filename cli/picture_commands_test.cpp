// gyrolume convert and view of pictures as a user runs them: order, refusals, warnings, the
// record, and what is left on the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "tests/support/picture_forge.h"
#include "qtvr/navg_record.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_table.h"
#include "tests/support/test_files.h"

namespace {

using namespace photos_forge;
using quicktime_testing::read_bytes;
using quicktime_testing::run_command;
using quicktime_testing::scratch_folder;
using quicktime_testing::shell_quoted;
using quicktime_testing::write_bytes;

// The arguments go to the shell as they are, so callers quote each path with shell_quoted.
// Standard error joins standard output, which is why one captured string holds the warnings,
// refusals and results the tests compare.
std::string gyrolume(const std::string& arguments) { return std::string(GYROLUME_BINARY) + " " + arguments + " 2>&1"; }

// The movie's samples in order.
std::vector<bytes> samples_of(const std::string& path) {
    // One entry is added for each chunk of the first track, so counting entries counts views only
    // while a chunk holds a single sample. The offsets in the sample table are positions in the
    // whole file, hence the second read of it as plain bytes.
    std::vector<bytes> out;
    auto m = quicktime::read_movie_file(path);
    // EXPECT and an early return, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. An unreadable movie gives an empty list, and the caller's own check on the
    // samples fails as well.
    EXPECT_TRUE(m.ok());
    if (!m) return out;
    const bytes whole = read_bytes(path);
    quicktime::for_each_chunk(m->tracks.at(0).content.samples, [&](const quicktime::chunk_span& chunk) {
        out.emplace_back(whole.begin() + long(chunk.offset), whole.begin() + long(chunk.offset + chunk.bytes));
        return true;
    });
    return out;
}

// Directory iteration has no set order, so the names are sorted to be compared with a literal
// list. Hidden names are listed too, so a dot-named working folder left behind by a run would fail
// these comparisons. The sort is by bytes: "2048" comes before "480".
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Lines of the output other than the progress bar's.
std::string messages(const std::string& output) {
    // Text is gathered up to each newline and then kept or dropped as a whole line. A carriage
    // return does not end a line, so a bar redrawn in place counts as one line and is dropped with
    // its first character.
    std::string kept, line;
    for (char c : output) {
        if (c != '\n') {
            line += c;
            continue;
        }
        // rfind with position 0 matches only at the start of the line, so a message with a bracket
        // further in, such as an escaped file name, is kept.
        if (line.rfind("[", 0) != 0) kept += line + "\n";
        line.clear();
    }
    // A last line without a newline is added unfiltered, so output that breaks off in the middle
    // of a line still shows up in a comparison.
    return kept + line;
}

// Runs the built command on pictures forged into a fresh scratch folder for each test. The inputs
// lie one level down, in shoot, so that listing the scratch folder itself shows just what a run
// wrote beside them. The members depend on their order: shoot and movie are built from folder,
// which must be declared first. Nothing creates the movie path here, so a test that needs a file
// there makes it.
class picture_commands : public ::testing::Test {
protected:
    scratch_folder folder;
    std::string shoot = (folder.path() / "shoot").string(), movie = folder / "spin.mov";
    void SetUp() override { std::filesystem::create_directory(shoot); }
    // The name may contain a subfolder, which the rows test creates beforehand. The path comes
    // back unquoted, since the expected messages show it that way; it needs shell_quoted before it
    // goes into a command.
    std::string picture(const std::string& name, const bytes& data) {
        const std::string path = shoot + "/" + name;
        write_bytes(path, data);
        return path;
    }
};

TEST_F(picture_commands, convert_takes_a_folder_in_natural_order_and_leaves_out_other_files) {
    // Natural order compares the numbers in the names and gives 1, 2, 10, 11. Plain byte order
    // would give 1, 10, 11, 2, so these names tell the two apart.
    const bytes second = baseline_jpeg(32, 24, 2), tenth = baseline_jpeg(32, 24, 10), first = baseline_jpeg(32, 24, 1);
    picture("IMG_10.jpg", tenth);
    picture("IMG_2.jpg", second);
    picture("IMG_1.jpg", first);
    // Stored 24 wide and 32 high, turned a quarter clockwise: whole blocks where the turn needs them.
    const bytes portrait = with_exif(baseline_jpeg(24, 32, 11), camera_exif_tiff(6));
    // Turned, 24x32 becomes 32x24, the size of the other three, so the pictures still make one
    // grid without --size. Its number puts it last, at samples[3].
    picture("IMG_11.jpg", portrait);
    // The last stray ends in .jpg but is counted by its "._" prefix, so the extension alone does
    // not make a file a picture. By kind that is 2 + 1 + 1, the 4 of the warning.
    for (const char* stray : {"shoot.xmp", "IMG_1.xmp", ".DS_Store", "._IMG_1.jpg"}) picture(stray, text("<x:xmpmeta/>"));
    auto run = run_command(gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(movie) + " --columns 4"));
    EXPECT_EQ(run.exit_code, 0);
    // The size is rounded to the nearest thousand bytes: 1499 bytes would print as 1 kB and 1500
    // as 2 kB. It is taken from the finished file, so the expected text must be built after the
    // run.
    EXPECT_EQ(messages(run.output),
              "gyrolume convert: warning: left out 4 files that are not pictures: 2 .xmp, 1 .DS_Store, 1 ._ file\n" +
                      movie + ": 4 views of 32x24, 3 kept as they were, 1 turned upright, " +
                      std::to_string((std::filesystem::file_size(movie) + 500) / 1000) + " kB\n");
    const std::vector<bytes> samples = samples_of(movie);
    ASSERT_EQ(samples.size(), 4u);
    // Comparing whole files proves "kept as they were": a picture decoded and encoded again would
    // not match byte for byte.
    EXPECT_EQ(std::vector<bytes>(samples.begin(), samples.begin() + 3), (std::vector<bytes>{first, second, tenth}));
    // Turned without decoding: the camera's Exif is carried over, saying "as stored" now.
    EXPECT_NE(std::string(samples[3].begin(), samples[3].end()).find("SN-7741902"), std::string::npos);
    // Only the movie has appeared beside the inputs; the working files made during the run are
    // gone.
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"shoot", "spin.mov"}));
}

TEST_F(picture_commands, names_from_a_folder_reach_the_terminal_as_text) {
    picture("IMG_1.jpg", baseline_jpeg(32, 24));
    // The name holds a real escape character followed by [2J, the sequence that clears a terminal.
    // The hex escape ends at the bracket because that is no hex digit.
    picture("notes\x1b[2J.txt", text("hello"));
    // With --verbose the files left out are named one by one; the default warning only counts them
    // by kind, and so would not show this name.
    auto run = run_command(gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(movie) +
                                    " --columns 1 --verbose"));
    EXPECT_EQ(run.exit_code, 0);
    // The doubled backslash makes the expected text the four characters \x1b, not the escape byte
    // itself.
    EXPECT_NE(messages(run.output).find("gyrolume convert: left out: " + shoot + "/notes\\x1b[2J.txt\n"), std::string::npos)
            << run.output;
}

TEST_F(picture_commands, info_shows_the_ranges_given) {
    std::vector<std::string> files;
    // Six pictures fill the 2 by 3 grid exactly, so no warning of missing views comes in.
    for (int i = 0; i < 6; ++i) files.push_back(shell_quoted(picture("v" + std::to_string(i) + ".jpg", baseline_jpeg(16, 16, i))));
    std::string list;
    for (const std::string& f : files) list += f + " ";
    ASSERT_EQ(run_command(gyrolume("convert " + list + "-o " + shell_quoted(movie) +
                                   " --rows 2 --columns 3 --pan -45:45 --tilt 20:-10 --initial 40,-10"))
                  .exit_code,
              0);
    auto info = run_command(gyrolume("info --json " + shell_quoted(movie)));
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_NE(info.output.find("\"columns\": 3, \"rows\": 2"), std::string::npos) << info.output;
    // The initial pan asked for was 40, yet 45 is expected: three columns spread from -45 to 45
    // stand at -45, 0 and 45, and the nearest to 40 is 45. The tilt of -10 is already that of a
    // row and stays.
    EXPECT_NE(info.output.find("\"start_pan\": -45, \"end_pan\": 45, \"end_tilt\": -10, \"start_tilt\": 20, "
                               "\"initial_pan\": 45, \"initial_tilt\": -10"),
              std::string::npos)
        << info.output;
}

TEST_F(picture_commands, convert_refuses_what_cannot_be_one_grid_of_views) {
    // The third picture is a single pixel wider than the others, enough to be refused: sizes must
    // match exactly unless scaling is asked for.
    const std::string a = picture("a.jpg", baseline_jpeg(32, 24)), b = picture("b.jpg", baseline_jpeg(32, 24, 1)),
                      c = picture("c.jpg", baseline_jpeg(33, 24, 2));
    // The message is held without the "gyrolume convert: " prefix and the newline, which the loop
    // adds.
    struct refusal {
        std::string arguments, message;
    };
    const std::vector<refusal> cases = {
        {shell_quoted(a) + " " + shell_quoted(b) + " " + shell_quoted(c) + " --columns 3",
         c + ": 33x24, and the first picture (" + a + ") is 32x24; --size WxH or --fit scales every picture to one size"},
        {shell_quoted(a) + " " + shell_quoted(b) + " --columns 1",
         movie + ": 2 pictures are more than the 1 views of a grid of 1 x 1"},
    };
    for (const refusal& r : cases) {
        auto run = run_command(gyrolume("convert " + r.arguments + " -o " + shell_quoted(movie)));
        // A command line that reads well but cannot be carried out exits with 1; a malformed one
        // exits with 2, as wrong_command_lines_exit_with_2 checks.
        EXPECT_EQ(run.exit_code, 1) << r.arguments;
        EXPECT_EQ(messages(run.output), "gyrolume convert: " + r.message + "\n");
        EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"shoot"});
    }
}

TEST_F(picture_commands, convert_warns_of_views_left_missing) {
    const std::string a = picture("a.jpg", baseline_jpeg(32, 24));
    // Too few pictures are accepted with a warning and exit code 0, whereas too many for the grid
    // are refused in the test above.
    auto run = run_command(gyrolume("convert " + shell_quoted(a) + " -o " + shell_quoted(movie) + " --columns 4"));
    EXPECT_EQ(run.exit_code, 0);
    // Only the first line is compared, its newline included, since the line about the finished
    // movie follows. Without a newline, find gives npos, adding 1 wraps to 0, and the empty text
    // fails the comparison.
    EXPECT_EQ(messages(run.output).substr(0, messages(run.output).find('\n') + 1),
              "gyrolume convert: warning: 1 pictures for the 4 views of a grid of 1 x 4: views 2 to 4 are missing\n");
    // The missing views get no filler: the movie holds just the one picture.
    EXPECT_EQ(samples_of(movie).size(), 1u);
}

TEST_F(picture_commands, convert_scales_to_the_size_asked) {
    // The two differ in both size and format. Without --size the extra pixel of width would have
    // them refused.
    const std::string a = picture("a.jpg", baseline_jpeg(32, 24)), b = picture("b.png", png_file(33, 24, 1));
    ASSERT_EQ(run_command(gyrolume("convert " + shell_quoted(a) + " " + shell_quoted(b) + " -o " + shell_quoted(movie) +
                                   " --columns 2 --size 16x12"))
                  .exit_code,
              0);
    // A single line of output means a single stream. Both frames share the jpeg tag and the 16x12
    // size, so the PNG was encoded as JPEG on its way in.
    auto probe = run_command("ffprobe -v error -show_entries stream=codec_tag_string,width,height,nb_frames -of csv=p=0 " +
                             shell_quoted(movie));
    EXPECT_EQ(probe.output, "jpeg,16,12,2\n");
    // framemd5 prints one line for each decoded frame, starting with the stream's index, and its
    // header lines start with #. Counting the lines that start with "0," shows that both frames
    // really decode, beyond what the sample table claims.
    auto frames = run_command("ffmpeg -v error -i " + shell_quoted(movie) + " -f framemd5 - | grep -c '^0,'");
    EXPECT_EQ(frames.output, "2\n");
}

TEST_F(picture_commands, convert_stops_at_an_unreadable_picture_and_leaves_no_movie) {
    const std::string a = picture("a.jpg", baseline_jpeg(32, 24));
    bytes cut = png_file(32, 24);
    // A PNG ends with a 12-byte IEND chunk, so taking off 20 bytes removes it and 8 bytes of what
    // comes before. The signature and header stay whole, so the file still looks like a PNG at its
    // start.
    cut.resize(cut.size() - 20);
    const std::string b = picture("b.png", cut);
    // The good picture comes first, so the failure is met with one picture already accepted, and
    // the run must still leave nothing behind.
    auto run = run_command(gyrolume("convert " + shell_quoted(a) + " " + shell_quoted(b) + " -o " + shell_quoted(movie) +
                                    " --columns 2"));
    EXPECT_EQ(run.exit_code, 1);
    // Only the prefix and the path are looked for; the reason that follows is not pinned down
    // here.
    EXPECT_NE(messages(run.output).find("gyrolume convert: " + b + ": "), std::string::npos) << run.output;
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"shoot"});
}

TEST_F(picture_commands, convert_replaces_an_existing_movie_only_with_force) {
    const std::string a = picture("a.jpg", baseline_jpeg(32, 24));
    write_bytes(movie, text("kept"));
    const std::string command = "convert " + shell_quoted(a) + " -o " + shell_quoted(movie) + " --columns 1";
    auto refused = run_command(gyrolume(command));
    EXPECT_EQ(refused.exit_code, 1);
    // The raw output is compared, not messages(), so this also shows that no progress was printed
    // before the refusal.
    EXPECT_EQ(refused.output, "gyrolume convert: " + movie + ": exists; give --force to replace it\n");
    EXPECT_EQ(read_bytes(movie), text("kept"));
    EXPECT_EQ(run_command(gyrolume(command + " --force")).exit_code, 0);
    // The old content was four bytes of text, so reading one sample back proves that the file was
    // replaced.
    EXPECT_EQ(samples_of(movie).size(), 1u);
}

TEST_F(picture_commands, wrong_command_lines_exit_with_2) {
    // Quoted once here, since the path goes only into commands; no message below mentions it.
    const std::string a = shell_quoted(picture("a.jpg", baseline_jpeg(32, 24)));
    // Each pair is the arguments and the complete output expected for them, prefix and newline
    // included.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"convert " + a + " --columns 1", "gyrolume convert: pictures need -o OUTPUT.mov\n"},
        {"convert " + a + " -o x.mov --columns 1 --rows 2",
         "gyrolume convert: --tilt START:END is needed for more than one row: the heights of a rig's rows cannot be "
         "guessed (--tilt -90:90 claims a view from below to above)\n"},
        {"convert " + a + " -o x.mov --columns 1 --pan 0:400",
         "gyrolume convert: --pan 0:400: give START:END in degrees, at most a full turn apart\n"},
        {"convert " + a + " -o x.mov --columns 1 --tilt 0:95",
         "gyrolume convert: --tilt 0:95: give START:END in degrees, each from -90 to 90\n"},
        {"convert " + a + " -o x.mov --columns 1 --size 20y",
         "gyrolume convert: --size 20y: give WIDTHxHEIGHT in pixels, each 1 to 65535, or one of them (1600x, x1067) "
         "to keep the pictures' aspect\n"},
        {"convert " + a + " -o x.mov --columns 1 --initial 5", "gyrolume convert: --initial 5: give PAN,TILT in degrees\n"},
        // Not numbers of degrees, though the float parser reads them.
        {"convert " + a + " -o x.mov --columns 1 --pan 0:nan",
         "gyrolume convert: --pan 0:nan: give START:END in degrees, at most a full turn apart\n"},
        {"convert " + a + " -o x.mov --columns 1 --tilt nan:0",
         "gyrolume convert: --tilt nan:0: give START:END in degrees, each from -90 to 90\n"},
        {"convert " + a + " -o x.mov --columns 1 --initial inf,0",
         "gyrolume convert: --initial inf,0: give PAN,TILT in degrees\n"},
        {"convert a.mov b.mov --rows 1 --columns 1 --pan 0:90",
         "gyrolume convert: --codec, --quality, --size, --fit, --pan, --tilt and --initial are for pictures, not a "
         "movie\n"},
        {"view " + a, "gyrolume view: pictures need --columns\n"},
        {"view " + a + " --columns 1", "gyrolume view: picture files need -o PAGE.html or --web FOLDER\n"},
    };
    for (const auto& [arguments, message] : cases) {
        // The relative x.mov would be written to the current directory, so the command first
        // changes to the scratch folder, where the check after the loop would find it. a.mov and
        // b.mov do not exist, so that case also shows the options are checked before the inputs
        // are opened.
        auto run = run_command("cd " + shell_quoted(folder.path().string()) + " && " + gyrolume(arguments));
        EXPECT_EQ(run.exit_code, 2) << arguments;
        EXPECT_EQ(run.output, message);
    }
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"shoot"});
}

TEST_F(picture_commands, view_writes_the_page_of_a_folder_and_keeps_no_movie) {
    for (int i = 0; i < 4; ++i) picture("IMG_" + std::to_string(i) + ".jpg", baseline_jpeg(32, 24, i));
    auto run = run_command(gyrolume("view " + shell_quoted(shoot) + " --columns 4"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Without -o or --web the page of a folder takes the folder's name and goes beside it, and its
    // path is the only message.
    EXPECT_EQ(messages(run.output), shoot + ".html\n");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"shoot", "shoot.html"}));
    const bytes page = read_bytes(shoot + ".html");
    // Only the start of the title is checked, so text may follow the folder's name.
    EXPECT_NE(std::string(page.begin(), page.end()).find("<title>shoot"), std::string::npos);
}

TEST_F(picture_commands, view_takes_a_web_folder_named_with_a_slash_and_prints_its_page_as_text) {
    picture("IMG_1.jpg", baseline_jpeg(32, 24));
    // ESC ]0; up to the BEL byte is the sequence that sets a terminal window's title. Printed raw,
    // the folder's name would act on the terminal instead of being shown.
    const std::string site = (folder.path() / "site\x1b]0;owned\x07").string();
    auto run = run_command(gyrolume("view " + shell_quoted(shoot) + " --columns 1 --web " + shell_quoted(site + "/")));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The slash at the end of the argument is not doubled in the printed path, and both control
    // bytes are spelled out.
    EXPECT_EQ(messages(run.output), folder.path().string() + "/site\\x1b]0;owned\\x07/index.html\n");
    // The folder itself keeps its real name with the control bytes; only the printed form is
    // changed. Frame files are numbered from zero in six digits.
    EXPECT_TRUE(std::filesystem::exists(site + "/frames/000000.jpg"));
}

TEST_F(picture_commands, output_names_too_long_for_the_files_beside_them_are_refused_by_name) {
    const std::string a = shell_quoted(picture("a.jpg", baseline_jpeg(32, 24)));
    // 197 and the 4 of ".mov" make 201 bytes, one over the limit.
    const std::string name = std::string(197, 'm') + ".mov";
    // Changing to the folder first lets the output be given as a bare name, which the message then
    // repeats without a path.
    auto run = run_command("cd " + shell_quoted(folder.path().string()) + " && " +
                           gyrolume("convert " + a + " -o " + name + " --columns 1"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "gyrolume convert: " + name +
                              ": a file name of 201 bytes; an output's name has at most 200 (the files made beside it "
                              "while it is written add to it)\n");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"shoot"}));
    // The longest name taken leaves room for every file made beside it.
    const std::string longest = std::string(196, 'v') + ".mov";
    // The two commands are joined with &&, so exit code 0 means that both succeeded.
    run = run_command("cd " + shell_quoted(folder.path().string()) + " && " +
                      gyrolume("view " + a + " --columns 1 -o " + std::string(195, 'p') + ".html && " +
                               gyrolume("convert " + a + " -o " + longest + " --columns 1")));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(samples_of(folder / longest).size(), 1u);
}

// A camera's views go to the web at the widths the player picks from, the largest 2048 wide, and
// with --full-size as they are too, for zooming; a page embeds one size, within its limit.
TEST_F(picture_commands, view_offers_web_sizes_of_camera_views) {
    // 2400 is wider than the largest web size of 2048, so the reduced sizes and the full size are
    // different files.
    for (int i = 0; i < 2; ++i) picture("IMG_" + std::to_string(i) + ".jpg", baseline_jpeg(2400, 1600, i));
    const std::string site = folder / "site", zoomed = folder / "zoomed";
    auto run = run_command(gyrolume("view " + shell_quoted(shoot) + " --columns 2 --web " + shell_quoted(site)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const bytes json = read_bytes(site + "/movie.json");
    const std::string description(json.begin(), json.end());
    // The heights keep the 3:2 shape: 480 gives 320, 960 gives 640, and 2048 gives 1365.33,
    // rounded to 1365.
    EXPECT_NE(description.find("\"sizes\": [{\"width\": 480, \"height\": 320, \"zoom\": false}, {\"width\": 960, "
                               "\"height\": 640, \"zoom\": false}, {\"width\": 2048, \"height\": 1365, \"zoom\": false}]"),
              std::string::npos)
            << description;
    // The single "file" is the largest size, and "files" follows the order of "sizes". With
    // several sizes each has a subfolder named by its width; a lone size puts its frames straight
    // into frames, as the test with the slash shows.
    EXPECT_NE(description.find("{\"type\": \"image/jpeg\", \"file\": \"frames/2048/000001.jpg\", \"files\": "
                               "[\"frames/480/000001.jpg\", \"frames/960/000001.jpg\", \"frames/2048/000001.jpg\"]}"),
              std::string::npos)
            << description;
    EXPECT_EQ(entries(site + "/frames"), (std::vector<std::string>{"2048", "480", "960"}));
    EXPECT_EQ(entries(site + "/frames/960"), (std::vector<std::string>{"000000.jpg", "000001.jpg"}));

    run = run_command(gyrolume("convert " + shell_quoted(shoot) + " --columns 2 -o " + shell_quoted(movie)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // Only the width is given, so the height follows the views: 1000 x 1600 / 2400 is 666.67,
    // rounded to 667. The full size comes last and is the one marked for zooming.
    run = run_command(gyrolume("view " + shell_quoted(movie) + " --full-size --size 1000x --web " + shell_quoted(zoomed)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const bytes zoom_json = read_bytes(zoomed + "/movie.json");
    EXPECT_NE(std::string(zoom_json.begin(), zoom_json.end())
                      .find("{\"width\": 1000, \"height\": 667, \"zoom\": false}, {\"width\": 2400, \"height\": "
                            "1600, \"zoom\": true}]"),
              std::string::npos);
    // The full-size frame equals the picture first given, so neither convert nor view encoded it
    // again on the way.
    EXPECT_EQ(read_bytes(zoomed + "/frames/2400/000001.jpg"), read_bytes(shoot + "/IMG_1.jpg"));

    const std::string page = folder / "page.html", whole = folder / "whole.html";
    run = run_command(gyrolume("view " + shell_quoted(movie) + " --size 480x -o " + shell_quoted(page)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    run = run_command(gyrolume("view " + shell_quoted(shoot) + " --columns 2 --full-size -o " + shell_quoted(whole)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The page's views have a 25th of the pixels, 480x320 against 2400x1600. Asking only for less
    // than half the bytes leaves room for the page's own code and for how well the frames
    // compress.
    EXPECT_LT(read_bytes(page).size() * 2, read_bytes(whole).size());
    // The variable is set for this one command. --force is needed because the page is there from
    // the run above, and without it the refusal would be about that instead of the limit.
    run = run_command("GYROLUME_VIEW_PAGE_BYTES=1000 " +
                      gyrolume("view " + shell_quoted(shoot) + " --columns 2 --size x100 --force -o " + shell_quoted(page)));
    EXPECT_EQ(run.exit_code, 1);
    // The number of bytes between the two pieces depends on the encoder, so it is skipped. The
    // second search starts at the first piece; if that was not found, it fails too.
    const std::size_t at = run.output.find("gyrolume view: " + page + ": its frames make ");
    EXPECT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" bytes, more than the limit of 1000 bytes for the frames of one page "
                              "(GYROLUME_VIEW_PAGE_BYTES raises it); a smaller --size embeds fewer, --web FOLDER none\n"),
              std::string::npos)
            << run.output;
}

// The web gets a photo's picture, never where it was shot: the movie keeps the file byte for
// byte, the web folder's and the page's frames lose the camera's Exif unless asked to keep it.
TEST_F(picture_commands, view_publishes_no_camera_metadata_unless_asked) {
    // The orientation is 1, upright, so nothing has to be turned and convert can keep the file
    // whole, Exif included.
    const bytes camera = with_exif(baseline_jpeg(64, 48), camera_exif_tiff(1));
    picture("IMG_1.jpg", camera);
    const std::string site = folder / "site", kept = folder / "kept", page = folder / "page.html";
    auto run = run_command(gyrolume("convert " + shell_quoted(shoot) + " --columns 1 -o " + shell_quoted(movie)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(samples_of(movie), std::vector<bytes>{camera});
    // The forged Exif carries this serial number, so finding it in an output shows that the
    // camera's metadata came along.
    const std::string serial = "SN-7741902";
    // A frame file's bytes, or those of the page's first view, embedded as base64.
    const auto frame_of = [](const std::string& path) {
        const bytes b = read_bytes(path);
        std::string text(b.begin(), b.end());
        const std::string data = "data:image/jpeg;base64,";
        const std::size_t at = text.find(data);
        // A path that does not end in .html is a frame file and is returned as read. The length is
        // tested first, since for a shorter path the subtraction would wrap and substr would
        // throw. A page without an embedded JPEG is also returned whole.
        if (path.size() < 5 || path.substr(path.size() - 5) != ".html" || at == std::string::npos) return text;
        static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string decoded;
        unsigned group = 0, bits = 0;
        // Decoding stops at the first character outside the alphabet, whether padding or the
        // closing quote, so only the first embedded view is read.
        for (std::size_t i = at + data.size(); i < text.size() && alphabet.find(text[i]) != std::string::npos; ++i) {
            // Each character adds 6 bits at the low end of group, and bits counts those not yet
            // written out. For "SGk=", S and G (18 and 6) give 1158 with 12 bits waiting; shifted
            // right by 4 that is 72, an H. The k (36) makes 10 bits waiting, and the next byte is
            // 105, an i.
            group = group << 6 | unsigned(alphabet.find(text[i]));
            // The mask drops bits already written, which stay in the upper part of group; those
            // shifted out at the top are no longer needed.
            if ((bits += 6) >= 8) decoded += char((group >> (bits -= 8)) & 0xff);
        }
        return decoded;
    };
    const auto holds_serial = [&](const std::string& path) { return frame_of(path).find(serial) != std::string::npos; };
    // Both kinds of output are tried with and without --keep-metadata. Each run writes to a name
    // of its own, so none needs --force.
    for (const auto& [arguments, output, private_kept] :
         {std::tuple{"--web " + shell_quoted(site), site + "/frames/000000.jpg", false},
          std::tuple{"-o " + shell_quoted(page), page, false},
          std::tuple{"--keep-metadata --web " + shell_quoted(kept), kept + "/frames/000000.jpg", true},
          std::tuple{"--keep-metadata -o " + shell_quoted(folder / "kept.html"), folder / "kept.html", true}}) {
        run = run_command(gyrolume("view " + shell_quoted(movie) + " " + arguments));
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(holds_serial(output), private_kept) << arguments;
    }
    // With the metadata kept, the frame is the camera's file byte for byte, not a new encoding
    // with the Exif put back.
    EXPECT_EQ(read_bytes(kept + "/frames/000000.jpg"), camera);
}

// A folder that is not there is named before any picture is read (this one would fail to).
TEST_F(picture_commands, convert_names_a_missing_output_folder_first) {
    picture("IMG_1.jpg", text("not a picture at all, though named as one"));
    const std::string nowhere = (folder.path() / "nosuch" / "spin.mov").string();
    auto run = run_command(gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(nowhere) + " --columns 1"));
    EXPECT_EQ(run.exit_code, 1);
    // The whole output is compared, so a complaint about the false picture, or any progress, would
    // fail this.
    EXPECT_EQ(run.output, "gyrolume convert: " + nowhere + ": the folder " + (folder.path() / "nosuch").string() + " does not exist\n");
}

// Each picture stays open until it is copied: a limit on open files too low for them is found
// before the first is read.
TEST_F(picture_commands, convert_names_an_open_file_limit_too_low_before_reading) {
    for (int i = 0; i < 3; ++i) picture("IMG_" + std::to_string(i) + ".jpg", baseline_jpeg(16, 16, i));
    // prlimit sets the soft and the hard limit for this command alone, so the command cannot raise
    // its own limit and the test process keeps its own. 40 would cover the three pictures by
    // themselves; the 67 asked for leaves 64 for other files.
    auto run = run_command("prlimit --nofile=40:40 " +
                           gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(movie) + " --columns 3"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(messages(run.output), "gyrolume convert: 3 pictures need 67 files open at once (each picture stays open "
                                    "until it is copied into the movie), and this process may open 40 (ulimit -n): "
                                    "raise the limit, or make the movie of fewer pictures\n");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"shoot"}));
}

// Concurrent runs into one new name: one movie is put in place, and every other run says why it
// left that one alone.
TEST_F(picture_commands, concurrent_converts_into_one_name_never_replace_each_other) {
    for (int i = 0; i < 8; ++i) picture("IMG_" + std::to_string(i) + ".jpg", baseline_jpeg(64, 48, i));
    std::string all;
    for (int run = 0; run < 6; ++run)
        all += "( { " + gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(movie) + " --columns 8") +
               "; } > " + shell_quoted(folder / ("run" + std::to_string(run))) + "; echo $? >> " +
               shell_quoted(folder / "codes") + " ) & ";
    // wait without arguments returns 0 whatever the runs returned, so this only shows that the
    // shell got through; the runs are judged by the codes file.
    ASSERT_EQ(run_command(all + "wait").exit_code, 0);
    const bytes codes = read_bytes(folder / "codes");
    // Counts the character 0, so one success with the others at 1 gives exactly 1.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), '0'), 1) << std::string(codes.begin(), codes.end());
    for (int run = 0; run < 6; ++run) {
        const bytes said = read_bytes(folder / ("run" + std::to_string(run)));
        const std::string text = messages(std::string(said.begin(), said.end()));
        // Which ending a run gets depends on timing: it places the movie, it finds the name taken
        // at its start, or it finds it taken once its own movie is done. All three are accepted,
        // while the count above holds the successes to one.
        const bool placed = text.rfind(movie + ": 8 views of 64x48", 0) == 0;
        const bool exists = text == "gyrolume convert: " + movie + ": exists; give --force to replace it\n";
        // Compared as a prefix, because the rest of the kept movie's path is not known in advance.
        const std::string taken = "gyrolume convert: " + movie + ": another file appeared there while this conversion "
                                  "ran (another run's?) and is left as it is; this conversion's object movie is kept in " +
                                  folder.path().string() + "/.g";
        EXPECT_TRUE(placed || exists || text.rfind(taken, 0) == 0) << text;
    }
}

// An existing web folder is replaced only with --force, and only one that view wrote; either is
// refused before the movie is read.
TEST_F(picture_commands, view_replaces_a_web_folder_only_with_force) {
    picture("IMG_1.jpg", baseline_jpeg(64, 48, 1));
    ASSERT_EQ(run_command(gyrolume("convert " + shell_quoted(shoot) + " --columns 1 -o " + shell_quoted(movie))).exit_code, 0);
    // missing.mov is never created. If view read its input before looking at the output, the
    // message would name that file instead.
    const std::string site = folder / "site", other = folder / "other", missing = folder / "missing.mov";
    ASSERT_EQ(run_command(gyrolume("view " + shell_quoted(movie) + " --web " + shell_quoted(site))).exit_code, 0);
    // A file no run would write, put there to tell replacing the folder from writing into it.
    write_bytes(site + "/old.txt", text("left by the last run"));
    // An empty folder has neither index.html nor movie.json, so it is not taken for view's own
    // work, and --force does not help.
    std::filesystem::create_directory(other);
    for (const auto& [arguments, message] :
         {std::pair{"view " + shell_quoted(missing) + " --web " + shell_quoted(site),
                    "gyrolume view: " + site + ": exists; give --force to replace it\n"},
          std::pair{"view " + shell_quoted(missing) + " --web " + shell_quoted(other) + " --force",
                    "gyrolume view: " + other + ": exists and is no web folder of gyrolume's (index.html, movie.json); "
                    "name another\n"}}) {
        auto run = run_command(gyrolume(arguments));
        EXPECT_EQ(run.exit_code, 1) << arguments;
        EXPECT_EQ(run.output, message);
    }
    auto run = run_command(gyrolume("view " + shell_quoted(movie) + " --web " + shell_quoted(site) + " --force"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(site + "/old.txt"));
    EXPECT_TRUE(std::filesystem::exists(site + "/movie.json"));
    // Neither the old folder nor a working copy is left beside the new one.
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"other", "shoot", "site", "spin.mov"}));
}

// A page that is there is replaced only with --force, as every command's output is, whether
// named by -o or the movie's own; refused before the movie is read, the page left as it was.
TEST_F(picture_commands, view_replaces_a_page_only_with_force) {
    picture("IMG_1.jpg", baseline_jpeg(64, 48, 1));
    ASSERT_EQ(run_command(gyrolume("convert " + shell_quoted(shoot) + " --columns 1 -o " + shell_quoted(movie))).exit_code, 0);
    // spin.html is the page view makes for spin.mov when no -o is given.
    const std::string page = folder / "page.html", own = folder / "spin.html", missing = folder / "missing.mov";
    write_bytes(page, text("left by the last run"));
    write_bytes(own, text("left by the last run"));
    // The first case names a movie that does not exist, which shows the refusal comes before
    // reading. The second needs the real movie's path, since the page's name is taken from it.
    for (const auto& [arguments, refused] : {std::pair{"view " + shell_quoted(missing) + " -o " + shell_quoted(page), page},
                                             std::pair{"view " + shell_quoted(movie), own}}) {
        auto run = run_command(gyrolume(arguments));
        EXPECT_EQ(run.exit_code, 1) << arguments;
        EXPECT_EQ(run.output, "gyrolume view: " + refused + ": exists; give --force to replace it\n");
        EXPECT_EQ(read_bytes(refused), text("left by the last run"));
    }
    auto run = run_command(gyrolume("view " + shell_quoted(movie) + " -o " + shell_quoted(page) + " --force"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, page + "\n");
    EXPECT_NE(read_bytes(page), text("left by the last run"));
    // Forcing one page replaces only that one; spin.html is still there and nothing else has been
    // added.
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"page.html", "shoot", "spin.html", "spin.mov"}));
}

// A rig's shoot as it comes off the card: a subfolder a row, in natural order, the tilts from
// their names; a row short of its columns is named.
TEST_F(picture_commands, convert_takes_a_folder_of_rows_in_subfolders) {
    std::vector<bytes> expected;
    // Made in an order that is neither the names' nor the tilts', so the expected order cannot
    // come from when they were created.
    for (const char* row : {"40deg", "0deg", "20deg"}) std::filesystem::create_directory(shoot + "/" + row);
    for (const char* row : {"0deg", "20deg", "40deg"})
        for (int i = 0; i < 2; ++i) {
            // The size before the push numbers the pictures 0 to 5 across the rows, so expected is
            // filled in the order the samples should have: lowest row first, then by name.
            expected.push_back(baseline_jpeg(32, 24, int(expected.size())));
            picture(std::string(row) + "/IMG_" + std::to_string(i) + ".jpg", expected.back());
        }
    // A stray inside a row is counted in the warning as one in the top folder is, and does not
    // count toward the row's pictures.
    picture("20deg/IMG_0.xmp", text("<x:xmpmeta/>"));
    auto run = run_command(gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(movie) + " --columns 2"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(messages(run.output).substr(0, messages(run.output).find('\n') + 1),
              "gyrolume convert: warning: left out 1 file that is not a picture: 1 .xmp\n");
    EXPECT_EQ(samples_of(movie), expected);
    auto info = run_command(gyrolume("info --json " + shell_quoted(movie)));
    EXPECT_NE(info.output.find("\"columns\": 2, \"rows\": 3"), std::string::npos) << info.output;
    // No --rows or --tilt is given: three subfolders make three rows, and 0deg and 40deg give the
    // ends of the tilt.
    EXPECT_NE(info.output.find("\"end_tilt\": 40, \"start_tilt\": 0"), std::string::npos) << info.output;

    std::filesystem::remove(shoot + "/40deg/IMG_1.jpg");
    // A new output name, because spin.mov exists by now and would be refused without --force
    // before the rows are counted.
    run = run_command(gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(folder / "short.mov") + " --columns 2"));
    EXPECT_EQ(run.exit_code, 1);
    // One picture gone leaves 5, and three rows of two need 6. A single row may leave views
    // missing with a warning, but rows from subfolders must be full.
    EXPECT_NE(run.output.find("gyrolume convert: " + shoot + ": 5 pictures in 3 folders, and 3 rows of 2 (--columns) need 6\n"),
              std::string::npos)
            << run.output;
}

// After a camera's numbering rolls over, the names' order is not the shoot's: --order time
// puts the views in the order they were taken, to the subsecond.
TEST_F(picture_commands, convert_orders_by_the_time_each_photo_was_taken) {
    // The subsecond digits are a decimal fraction, so the times are 27.900, 28.10 and 28.40
    // seconds. The first is told by its second although 900 is the largest number; the other two
    // share a second and differ only in the fraction.
    const bytes last = with_exif(baseline_jpeg(32, 24, 1), timed_exif_tiff("2026:11:02 14:03:28", "40"));
    const bytes first = with_exif(baseline_jpeg(32, 24, 2), timed_exif_tiff("2026:11:02 14:03:27", "900"));
    const bytes second = with_exif(baseline_jpeg(32, 24, 3), timed_exif_tiff("2026:11:02 14:03:28", "10"));
    picture("IMG_0001.JPG", last);
    picture("IMG_9998.JPG", first);
    picture("IMG_9999.JPG", second);
    auto run = run_command(gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(movie) +
                                    " --columns 3 --order time"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // By name the order would be last, first, second, so the expected list can come only from the
    // times.
    EXPECT_EQ(samples_of(movie), (std::vector<bytes>{first, second, last}));

    // One picture without a time is enough to refuse the whole run, as it has no place in an order
    // by time.
    picture("IMG_9997.JPG", baseline_jpeg(32, 24, 4));
    run = run_command(gyrolume("convert " + shell_quoted(shoot) + " -o " + shell_quoted(folder / "untimed.mov") +
                               " --columns 4 --order time"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "gyrolume convert: " + shoot + "/IMG_9997.JPG: no time it was taken in its Exif "
                          "(DateTimeOriginal); --order name keeps the names' order\n");
}

}  // namespace
