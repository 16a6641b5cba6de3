#include "cli/capture_batch.h"

#include <gtest/gtest.h>

#include "cli/subcommand.h"

namespace gyrolume_cli {
namespace {

TEST(capture_batch_steps, names_each_movie_and_sheet_after_its_model) {
    // One folder is given with a final slash and one without; both must come out with a single
    // slash before the name.
    const std::vector<capture_job> jobs =
        plan_batch({"models/chair.obj", "lamp.v2.glb", "/abs/.hidden", "noextension"}, "out/", "sheets");
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].movie, "out/chair.mov");
    EXPECT_EQ(jobs[0].sheet, "sheets/chair.png");
    EXPECT_EQ(jobs[1].movie, "out/lamp.v2.mov");
    // The only dot is the first character, so nothing is cut off as an extension.
    EXPECT_EQ(jobs[2].movie, "out/.hidden.mov");
    EXPECT_EQ(jobs[3].movie, "out/noextension.mov");
    EXPECT_EQ(plan_batch({"a.obj"}, "out", "").front().sheet, "");
}

TEST(capture_batch_steps, refuses_two_models_that_would_write_one_movie) {
    try {
        // The clash is between the first and third model, with another in between, so the message
        // has to find the earlier one by its movie.
        plan_batch({"a/chair.obj", "b.obj", "b/chair.ply"}, "out/", "");
        FAIL() << "no error";
    } catch (const batch_usage_error& error) {
        EXPECT_STREQ(error.what(), "a/chair.obj and b/chair.ply would both be captured into out/chair.mov");
    }
}

// One row of the table: what the captures answer and what the batch must make of it. exit_codes
// has an entry for each job, also for those the batch should never get to.
struct batch_case {
    const char* what;
    std::vector<int> exit_codes;  // what each capture answers, in turn
    bool stop_after_first;
    int batch_exit_code;
    std::vector<std::string> captured;
};

TEST(capture_batch_steps, goes_on_past_failures_and_stops_on_a_wrong_command_line_or_when_asked) {
    const std::vector<capture_job> jobs = plan_batch({"a.obj", "b.obj", "c.obj"}, "out/", "");
    // In the third row 75 wins over 1. In the last no capture fails, yet two models are left, so
    // the batch as a whole fails.
    const std::vector<batch_case> cases = {
        {"all captured", {0, 0, 0}, false, exit_success, {"a.obj", "b.obj", "c.obj"}},
        {"one fails", {0, 1, 0}, false, exit_failure, {"a.obj", "b.obj", "c.obj"}},
        {"one worth retrying, one bad", {75, 1, 0}, false, exit_retry, {"a.obj", "b.obj", "c.obj"}},
        {"a wrong command line", {2, 0, 0}, false, exit_usage, {"a.obj"}},
        {"interrupted", {0, 0, 0}, true, exit_failure, {"a.obj"}},
    };
    for (const batch_case& c : cases) {
        std::vector<std::string> captured;
        std::vector<model_outcome> outcomes;
        const int code = run_batch(
            jobs,
            [&](const capture_job& job, model_outcome& outcome) {
                captured.push_back(job.model);
                // The model was recorded just before, so the size less one is the index of this
                // call.
                const int answer = c.exit_codes[captured.size() - 1];
                if (answer != exit_success) outcome.message = "broken";
                return answer;
            },
            [&] { return c.stop_after_first; }, outcomes);
        EXPECT_EQ(code, c.batch_exit_code) << c.what;
        EXPECT_EQ(captured, c.captured) << c.what;
        ASSERT_EQ(outcomes.size(), jobs.size()) << c.what;
        // Each job once in the outcomes, in order, the ones not reached said so.
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(outcomes[i].job.model, jobs[i].model) << c.what;
            // Jobs are captured in order, so an index at or past the number of recorded calls
            // belongs to a model not reached.
            const std::string expected = i >= captured.size()          ? "not reached"
                                         : c.exit_codes[i] == 0        ? "captured"
                                         : c.exit_codes[i] == exit_retry ? "retry"
                                                                       : "bad";
            // Only the model that answered exit_usage is passed over; the two after it are still
            // checked as not reached.
            if (c.exit_codes[i] != exit_usage) EXPECT_EQ(outcome_class(outcomes[i]), expected) << c.what << " " << i;
        }
    }
}

}  // namespace
}  // namespace gyrolume_cli
