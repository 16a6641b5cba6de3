// A host failure anywhere in a run: the exception reaches the host, every counted reference
// has been given back exactly once (the progress dialog before the dialog), and neither the
// tear-down, the conversion nor the deletion of the temporary movie has run.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <map>

#include "capture/command.h"
#include "tests/recording_host/capture_fixture.h"

namespace capture {

namespace {

struct configuration {
    const char* name;
    bool stereo, light_follows;
};
void PrintTo(const configuration& c, std::ostream* out) { *out << c.name; }

class failure_paths_test : public capture_test, public ::testing::WithParamInterface<configuration> {
protected:
    void configure(recording::scene_model& model) const {
        model.answers.ints[rows_id] = 2;
        model.answers.ints[columns_id] = 2;
        model.answers.bools[stereo_id] = GetParam().stereo;
        model.answers.bools[light_follows_id] = GetParam().light_follows;
        model.image_size = {2, 1};
    }
};

bool counts(const std::string& name) {
    // Reference counting cannot fail, and an exception from the progress step is a cancel.
    return name.find(".AddRef") == std::string::npos && name.find(".Release") == std::string::npos &&
           name != "progress.step";
}

bool is_release(const std::string& name) {
    const std::string suffix = ".Release";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::size_t last_index(const recording::scene_model& model, const std::string& name) {
    std::size_t found = model.calls.size();
    for (std::size_t i = 0; i < model.calls.size(); ++i)
        if (model.calls[i].name == name) found = i;
    return found;
}

}  // namespace

TEST_P(failure_paths_test, every_host_call_that_throws_leaves_nothing_held) {
    // One complete run lists every call a run makes.
    std::vector<std::pair<std::string, int>> failures;
    {
        recording::scene_model complete;
        configure(complete);
        run_command(complete.scene());
        ASSERT_TRUE(complete.reference_faults().empty());
        std::map<std::string, int> seen;
        for (const recording::host_call& call : complete.calls)
            if (counts(call.name)) failures.emplace_back(call.name, ++seen[call.name]);
    }
    ASSERT_GT(failures.size(), 100u);

    for (const auto& [name, occurrence] : failures) {
        SCOPED_TRACE(name + " #" + std::to_string(occurrence));
        recording::scene_model model;
        configure(model);
        model.throw_at(name, occurrence);
        writer_double::reset();
        EXPECT_THROW(run_command(model.scene()), recording::host_failure);

        EXPECT_TRUE(model.reference_faults().empty()) << ::testing::PrintToString(model.reference_faults());
        EXPECT_EQ(model.borrowed_count_changes, 0);
        const std::size_t progress_released = last_index(model, "progress.Release");
        const std::size_t dialog_released = last_index(model, "dialog.Release");
        if (name == "scene.create_dialog") {
            EXPECT_EQ(model.calls.size(), 1u) << "nothing follows a dialog that was never made";
        } else {
            EXPECT_EQ(dialog_released, model.calls.size() - 1) << "the dialog is given back last";
        }
        if (progress_released != model.calls.size()) {
            EXPECT_LT(progress_released, dialog_released);
        }
        EXPECT_TRUE(writer_double::calls.empty());

        // After the failing call only releases follow: no further step, so no tear-down (or
        // the rest of one that failed), no conversion, no deletion.
        // Structured bindings cannot be captured before C++20.
        const std::string& failing_call = name;
        const int failing_occurrence = occurrence;
        const std::size_t failed = [&] {
            int n = 0;
            for (std::size_t i = 0; i < model.calls.size(); ++i)
                if (model.calls[i].name == failing_call && ++n == failing_occurrence) return i;
            return model.calls.size();
        }();
        ASSERT_LT(failed, model.calls.size());
        for (std::size_t i = failed + 1; i < model.calls.size(); ++i)
            EXPECT_TRUE(is_release(model.calls[i].name)) << "only releases follow the failure, not " << model.calls[i].name;
        // The temporary movie, once claimed, is not deleted.
        if (failed >= first_call_index(model, "dialog.get_int")) {
            EXPECT_TRUE(file_exists(temp.file("orbit.mov")));
        }
        std::remove(temp.file("orbit.mov").c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(configurations, failure_paths_test,
                         ::testing::Values(configuration{"mono", false, false},
                                           configuration{"stereo_with_the_light", true, true}),
                         [](const ::testing::TestParamInfo<configuration>& info) { return info.param.name; });

TEST_F(capture_test, a_writer_that_throws_leaves_the_temporary_movie_and_gives_everything_back) {
    answer(1, 2);
    writer_double::on_call = [] { throw std::runtime_error("writer failed"); };
    EXPECT_THROW(run_command(host.scene()), std::runtime_error);
    EXPECT_EQ(writer_double::calls.size(), 1u);
    EXPECT_TRUE(file_exists(temp.file("orbit.mov")));
    EXPECT_TRUE(host.reference_faults().empty());
    EXPECT_EQ(calls_after(host, "rendering.close_movie_output").back(), "dialog.Release");
    EXPECT_LT(first_call_index(host, "progress.Release"), first_call_index(host, "dialog.Release"));
}

}  // namespace capture
