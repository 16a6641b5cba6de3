/*
 * Checks the report both as JSON text and as a file in real temporary folders. The tests share one
 * set of three outcomes and compare what is parsed or read back with it. Each folder is emptied by
 * hand and removed with rmdir, which refuses a folder that still holds something, so the cleanup
 * is itself a check that no partial file stays behind.
 */
#include "cli/batch_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/subcommand.h"

namespace gyrolume_cli {
namespace {

// One model captured, one failed, and one with only its job filled in, so that reached keeps its
// default of false. The byte ff in the second name can't occur in valid UTF-8.
std::vector<model_outcome> three_outcomes() {
    std::vector<model_outcome> outcomes(3);
    outcomes[0] = {{"a.obj", "out/a.mov", ""}, true, exit_success, false, "", 312, 4.5, 1 << 20, true};
    outcomes[1] = {{"b\xff.ply", "out/b\xff.mov", ""}, true, exit_failure, false, "b\xff.ply: cannot read the model", 0, 0.1, 1 << 20, false};
    outcomes[2] = {{"c.glb", "out/c.mov", ""}};
    return outcomes;
}

TEST(batch_report, names_each_model_once_with_its_outcome) {
    const nlohmann::json report = nlohmann::json::parse(batch_report_text(three_outcomes(), SIGTERM));
    ASSERT_EQ(report["models"].size(), 3u);
    const nlohmann::json& done = report["models"][0];
    EXPECT_EQ(done["model"], "a.obj");
    EXPECT_EQ(done["outcome"], "captured");
    EXPECT_EQ(done["exit_code"], 0);
    EXPECT_EQ(done["views"], 312);
    EXPECT_EQ(done["seconds"], 4.5);
    EXPECT_EQ(done["peak_memory_bytes"], 1 << 20);
    EXPECT_EQ(done["movie"], "out/a.mov");
    // A name that is not UTF-8 is still valid JSON.
    EXPECT_EQ(report["models"][1]["outcome"], "bad");
    // The single byte ff comes back as ef bf bd, the UTF-8 form of the replacement character
    // U+FFFD.
    EXPECT_EQ(report["models"][1]["model"], "b\xef\xbf\xbd.ply");
    EXPECT_TRUE(report["models"][1]["movie"].is_null());
    EXPECT_EQ(report["models"][2]["outcome"], "not reached");
    EXPECT_TRUE(report["models"][2]["exit_code"].is_null());
    EXPECT_EQ(report["stopped_by"], "SIGTERM");
}

TEST(batch_report, replaces_the_file_whole_and_leaves_nothing_else) {
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
    char folder[] = "/tmp/batch_report_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/report.json";
    // The temporary stream is closed at the end of the statement, so the old text is in the file
    // before the report is opened.
    std::ofstream(path) << "old";
    report_destination report;
    ASSERT_EQ(report.open(path), "");
    EXPECT_EQ(report.write(three_outcomes(), 0), "");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), batch_report_text(three_outcomes(), 0));
    // A stop signal of 0 means that nothing stopped the run, and gives null.
    EXPECT_EQ(nlohmann::json::parse(text.str())["stopped_by"], nullptr);
    EXPECT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(rmdir(folder), 0) << "something else left in " << folder;
}

TEST(batch_report, says_before_any_work_when_it_cannot_be_written) {
    char folder[] = "/tmp/batch_report_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The folder nosuch is never made, so opening it fails with ENOENT, whose text ends the
    // message.
    const std::string missing = std::string(folder) + "/nosuch/report.json";
    const std::string fifo = std::string(folder) + "/fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    report_destination into_missing, into_fifo;
    EXPECT_EQ(into_missing.open(missing), missing + ": cannot write the report: No such file or directory");
    EXPECT_FALSE(into_missing.wanted());
    // A special file at the name is neither opened (it would block) nor replaced.
    EXPECT_EQ(into_fifo.open(fifo), fifo + ": cannot write the report: not a plain file");
    EXPECT_FALSE(into_fifo.wanted());
    struct stat there {};
    // lstat shows what stands at the name after the refusal: still the FIFO, not a file put in its
    // place.
    ASSERT_EQ(lstat(fifo.c_str(), &there), 0);
    EXPECT_TRUE(S_ISFIFO(there.st_mode));
    EXPECT_EQ(unlink(fifo.c_str()), 0);
    EXPECT_EQ(rmdir(folder), 0);
}

TEST(batch_report, is_written_into_the_folder_opened_at_the_start) {
    // The folder renamed away and another put at its name while the run works: the report
    // still goes to the folder that was opened.
    char parent[] = "/tmp/batch_report_XXXXXX";
    ASSERT_NE(mkdtemp(parent), nullptr);
    const std::string first = std::string(parent) + "/out", moved = std::string(parent) + "/moved";
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    report_destination report;
    ASSERT_EQ(report.open(first + "/report.json"), "");
    // The descriptor held by report follows the folder to its new name; the path given to open now
    // leads to the empty folder made next.
    ASSERT_EQ(rename(first.c_str(), moved.c_str()), 0);
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    EXPECT_EQ(report.write(three_outcomes(), 0), "");
    // Nothing may appear in the new folder, which a second lookup of the path would have written
    // into.
    EXPECT_EQ(access((first + "/report.json").c_str(), F_OK), -1);
    EXPECT_EQ(unlink((moved + "/report.json").c_str()), 0);
    EXPECT_EQ(rmdir(moved.c_str()), 0) << "something else left in " << moved;
    EXPECT_EQ(rmdir(first.c_str()), 0);
    EXPECT_EQ(rmdir(parent), 0);
}

}  // namespace
}  // namespace gyrolume_cli
