// gyrolume capture on a terminal: a pseudo-terminal shows what a user would see, the progress
// redrawn in place (or not), and the dialog asked item by item.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "tests/capture_end_to_end/capture_run.h"

namespace capture_test {
namespace {

// Runs the gyrolume program in a child process on a pseudo-terminal and checks the text and
// control codes a user would get, along with the exit code and the movie. Input is typed ahead in
// one go, then the screen is read until the child's side closes, and only then is the child waited
// for. The tests look for fragments in that one string, so the order of events shows as the order
// of positions. An exit code of -1 means that the child could not be started or did not exit
// normally.
struct terminal_session {
    int exit_code = -1;
    std::string screen;  // everything written to the terminal, echoed input included
};

// Runs gyrolume on a new pseudo-terminal with the environment changed as given ("NAME=value"
// sets, "NAME" alone removes), typing `typed` at it.
terminal_session run_on_terminal(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                                 const std::string& typed) {
    std::vector<std::string> command{GYROLUME_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error; the parent gets the
    // other end, where it types and reads.
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Done in the child, so the test process and the sessions after it keep their own
        // environment.
        for (const std::string& entry : environment) {
            std::size_t equals = entry.find('=');
            // A bare name removes the variable: "NO_COLOR" makes sure that a setting inherited
            // from whoever runs the tests does not turn the colours off.
            if (equals == std::string::npos)
                unsetenv(entry.c_str());
            else
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        // The pointers lead into the strings of command, which stay alive until execv replaces the
        // process. execv needs the null pointer at the end.
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit leaves at once, without running the exit handlers or
        // flushing the buffers copied from the test process.
        _exit(127);
    }
    terminal_session session;
    if (pid < 0) return session;
    // Typed before anything is read: the terminal holds the lines until the program asks for them.
    // This suits only short input such as the few answers used here.
    if (!typed.empty()) (void)!write(terminal, typed.data(), typed.size());
    char buffer[4096];
    for (;;) {
        ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0) session.screen.append(buffer, std::size_t(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // the child is gone: EIO on Linux
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so -1 stays and the tests' checks fail.
    if (WIFEXITED(status)) session.exit_code = WEXITSTATUS(status);
    return session;
}

// Four columns by two rows make 8 views, hence the "8/8" and the 8 frames expected below.
std::vector<std::string> small_capture(const std::string& movie) {
    return {"capture", "-o", movie, "--columns", "4", "--rows", "2", "--size", "16x12"};
}

TEST(capture_on_a_terminal, redraws_the_progress_in_place_in_colour_unless_told) {
    scratch_folder folder;
    terminal_session coloured = run_on_terminal(small_capture(folder.file("a.mov")), {"TERM=xterm", "NO_COLOR"}, "");
    ASSERT_EQ(coloured.exit_code, 0) << coloured.screen;
    // Back to the start of the line, then cyan, then the bar's opening bracket: the bar is drawn
    // over the last one.
    EXPECT_NE(coloured.screen.find("\r\x1b[36m["), std::string::npos) << coloured.screen;
    EXPECT_NE(coloured.screen.find("8/8"), std::string::npos);
    EXPECT_NE(coloured.screen.find("progress  8/8 (remain 0 sec)"), std::string::npos);

    terminal_session plain = run_on_terminal(small_capture(folder.file("b.mov")), {"TERM=xterm", "NO_COLOR=1"}, "");
    ASSERT_EQ(plain.exit_code, 0) << plain.screen;
    // Without colour the bar is still redrawn in place: the return is followed directly by the
    // bracket, and \x1b[K clears what is left of a longer line.
    EXPECT_NE(plain.screen.find("\r["), std::string::npos);
    EXPECT_NE(plain.screen.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(plain.screen.find("\x1b[36m"), std::string::npos);

    terminal_session dumb = run_on_terminal(small_capture(folder.file("c.mov")), {"TERM=dumb"}, "");
    ASSERT_EQ(dumb.exit_code, 0) << dumb.screen;
    // A dumb terminal understands no escape sequences, so not one may appear, whether for colour
    // or for clearing.
    EXPECT_EQ(dumb.screen.find('\x1b'), std::string::npos) << dumb.screen;
    EXPECT_EQ(dumb.screen.find("\r["), std::string::npos);  // the terminal's own \r\n aside, no redraw
    EXPECT_NE(dumb.screen.find("8/8"), std::string::npos);
}

TEST(capture_on_a_terminal, asks_the_dialog_item_by_item_in_utf8) {
    scratch_folder folder;
    std::string movie = folder.file("asked.mov");
    // Columns 3, rows 2, every other item as it stands, then yes.
    terminal_session session = run_on_terminal({"capture", "-o", movie, "--size", "16x12", "--interactive"},
                                               {"TERM=dumb"}, "3\n2\n\n\n\n\n\ny\n");
    ASSERT_EQ(session.exit_code, 0) << session.screen;
    // The brackets show the value that an empty line keeps.
    EXPECT_NE(session.screen.find("横分割 フレーム [24]: "), std::string::npos) << session.screen;
    EXPECT_NE(session.screen.find("縦分割 フレーム [13]: "), std::string::npos);
    EXPECT_NE(session.screen.find("視差 度 [4]: "), std::string::npos);
    libquicktime_view lqt = read_with_libquicktime(movie);
    // 3 by 2 as typed; had the answers been missed, the bracketed 24 by 13 would give 312 views.
    EXPECT_EQ(lqt.frames, 6);
    EXPECT_EQ(lqt.columns, 3);
    EXPECT_EQ(lqt.rows, 2);
}

TEST(capture_on_a_terminal, asks_before_replacing_a_file) {
    scratch_folder folder;
    std::string movie = folder.file("kept.mov");
    // Not a movie, so whether the file opens as one tells whether it was replaced.
    write_text(movie, "mine");
    terminal_session declined = run_on_terminal(small_capture(movie), {"TERM=dumb"}, "n\n");
    EXPECT_EQ(declined.exit_code, 1);
    EXPECT_NE(declined.screen.find(movie + " exists. Replace it? [y/n]"), std::string::npos) << declined.screen;
    EXPECT_EQ(read_with_libquicktime(movie).opened, false);  // still the user's own file

    terminal_session replaced = run_on_terminal(small_capture(movie), {"TERM=dumb"}, "y\n");
    EXPECT_EQ(replaced.exit_code, 0) << replaced.screen;
    EXPECT_EQ(read_with_libquicktime(movie).frames, 8);
}

// Every command asks before it replaces an output on a terminal, as capture does: convert of a
// movie and view's page, each declined and then agreed to.
TEST(commands_on_a_terminal, ask_before_replacing_an_output) {
    scratch_folder folder;
    const std::string movie = folder.file("views.mov"), converted = folder.file("converted.mov"),
                      page = folder.file("page.html");
    ASSERT_EQ(run_on_terminal(small_capture(movie), {"TERM=dumb"}, "").exit_code, 0);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {converted, {"convert", movie, converted, "--rows", "2", "--columns", "4"}},
        {page, {"view", movie, "-o", page}},
    };
    for (const auto& [output, arguments] : cases) {
        SCOPED_TRACE(arguments.front());
        write_text(output, "mine");
        terminal_session declined = run_on_terminal(arguments, {"TERM=dumb"}, "n\n");
        EXPECT_EQ(declined.exit_code, 1) << declined.screen;
        EXPECT_NE(declined.screen.find(output + " exists. Replace it? [y/n]"), std::string::npos) << declined.screen;
        EXPECT_NE(declined.screen.find(output + ": exists; give --force to replace it"), std::string::npos)
            << declined.screen;
        EXPECT_EQ(read_bytes(output), "mine");

        terminal_session agreed = run_on_terminal(arguments, {"TERM=dumb"}, "y\n");
        EXPECT_EQ(agreed.exit_code, 0) << agreed.screen;
        EXPECT_NE(read_bytes(output), "mine");
    }
    EXPECT_EQ(read_with_libquicktime(converted).frames, 8);
}

// view shows a bar of the views as it scales a movie's frames for the web folder, as convert
// shows its pictures, counting views with no rate; without a terminal it is quiet.
TEST(commands_on_a_terminal, view_shows_the_frames_scaled) {
    scratch_folder folder;
    const std::string movie = folder.file("views.mov");
    ASSERT_EQ(run_on_terminal({"capture", "-o", movie, "--columns", "4", "--rows", "2", "--size", "640x480"},
                              {"TERM=dumb"}, "")
                      .exit_code,
              0);
    terminal_session session = run_on_terminal({"view", movie, "--web", folder.file("site")}, {"TERM=dumb"}, "");
    ASSERT_EQ(session.exit_code, 0) << session.screen;
    EXPECT_NE(session.screen.find("] 8/8 views"), std::string::npos) << session.screen;
    EXPECT_NE(session.screen.find("Scaling the frames"), std::string::npos) << session.screen;
    EXPECT_EQ(session.screen.find("views/s"), std::string::npos) << session.screen;
    EXPECT_TRUE(file_exists(folder.file("site/frames/480/000007.jpg"))) << session.screen;
}

// A batch on a terminal: a line for each model, each model's progress redrawn in place, the
// question asked for the model whose movie exists, and the summary.
TEST(capture_on_a_terminal, shows_a_batch_model_by_model) {
    scratch_folder folder;
    for (const char* model : {"chair.obj", "lamp.obj"}) write_text(folder.file(model), tetrahedron);
    const std::string out = folder.file("out");
    mkdir(out.c_str(), 0700);
    write_text(out + "/chair.mov", "mine");
    terminal_session session =
        run_on_terminal({"capture", folder.file("chair.obj"), folder.file("lamp.obj"), "-o", out + "/", "--columns", "4",
                         "--rows", "2", "--size", "16x12"},
                        {"TERM=xterm", "NO_COLOR=1"}, "n\n");
    EXPECT_EQ(session.exit_code, 1) << session.screen;
    const std::string& screen = session.screen;
    const std::size_t first = screen.find("gyrolume capture: model 1 of 2: " + folder.file("chair.obj"));
    const std::size_t asked = screen.find(out + "/chair.mov exists. Replace it? [y/n]");
    const std::size_t second = screen.find("gyrolume capture: model 2 of 2: " + folder.file("lamp.obj"));
    // Searched from the second model's line on, so that a redraw belonging to the first cannot
    // match.
    const std::size_t redrawn = screen.find("\r[", second);
    const std::size_t summary = screen.find("gyrolume capture: 1 of 2 models captured; failed:");
    // A text that is not found gives npos, the largest value, and so fails as the left side of a
    // comparison. The last one, summary, is never on the left and needs its own check against
    // npos.
    EXPECT_LT(first, asked) << screen;
    EXPECT_LT(asked, second) << screen;
    EXPECT_LT(second, redrawn) << screen;
    EXPECT_LT(redrawn, summary) << screen;
    EXPECT_NE(summary, std::string::npos) << screen;
    EXPECT_NE(screen.find(out + "/chair.mov: exists; give --force to replace it", summary), std::string::npos) << screen;
    // The refusal cost only the chair: the lamp was still captured in full.
    EXPECT_EQ(read_with_libquicktime(out + "/lamp.mov").frames, 8);
}

}  // namespace
}  // namespace capture_test
