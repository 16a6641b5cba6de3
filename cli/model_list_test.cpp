/*
 * Checks list reading, shard parsing, the split of a list and the extension test, all in memory:
 * lists come from string streams and variables from a map in each case, so neither files nor the
 * real environment affect the results. The shard cases form one table run by a single loop, which
 * compares either the index and count or the full text of the refusal.
 */
#include "cli/model_list.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>

namespace gyrolume_cli {
namespace {

TEST(model_list, one_path_a_line_without_blanks_comments_or_carriage_returns) {
    // The last path has no newline after it and must still be read; the space inside "b c.ply"
    // must survive the trimming.
    std::istringstream list("models/a.obj\r\n\n   \r\n# a note\n  # an indented note\n\tmodels/b c.ply  \nlast.glb");
    EXPECT_EQ(read_model_list(list), (std::vector<std::string>{"models/a.obj", "models/b c.ply", "last.glb"}));
}

// One row of the table. An empty refusal means the parse must succeed; otherwise index and count
// are placeholders that the test never compares.
struct shard_case {
    const char* what;
    std::string text;
    std::map<std::string, std::string> environment;
    std::size_t index, count;  // expected, or
    std::string refusal;       // the message
};

TEST(model_list, shards_are_read_from_the_option_or_the_schedulers_variables) {
    // In the case with a step, task 6 from minimum 0 in steps of 2 is shard (6 - 0) / 2 = 3 of 5.
    const std::vector<shard_case> cases = {
        {"given", "2/8", {}, 2, 8, ""},
        {"the first of one", "0/1", {}, 0, 1, ""},
        {"a Slurm array from 0", "auto", {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 3, 4, ""},
        {"a Slurm array from 1", "auto", {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "10"}}, 0, 10, ""},
        {"a Slurm array with a step", "auto",
         {{"SLURM_ARRAY_TASK_ID", "6"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_STEP", "2"}, {"SLURM_ARRAY_TASK_COUNT", "5"}}, 3, 5, ""},
        {"a Kubernetes Indexed Job", "auto/6", {{"JOB_COMPLETION_INDEX", "5"}}, 5, 6, ""},
        {"Slurm's index with the count given", "auto/3", {{"SLURM_ARRAY_TASK_ID", "2"}}, 2, 3, ""},
        {"past the last", "8/8", {}, 0, 0, "--shard 8/8: shard 8 of 8 does not exist; they are numbered 0 to 7"},
        {"no count", "3", {}, 0, 0, "--shard 3: expected K/N, such as 0/8, or auto"},
        {"no shards", "0/0", {}, 0, 0, "--shard 0/0: expected K/N, such as 0/8, or auto"},
        {"a sign", "-1/4", {}, 0, 0, "--shard -1/4: expected K/N, such as 0/8, or auto"},
        {"no scheduler", "auto", {}, 0, 0,
         "--shard auto: neither SLURM_ARRAY_TASK_ID (a Slurm job array) is set; on Kubernetes give auto/N"},
        {"no Kubernetes index", "auto/4", {}, 0, 0,
         "--shard auto/4: neither JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) nor SLURM_ARRAY_TASK_ID (a Slurm job array) is set"},
        {"a Slurm array past its count", "auto", {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0,
         "--shard auto: shard 4 of 4 does not exist; they are numbered 0 to 3"},
        {"a Slurm count missing", "auto", {{"SLURM_ARRAY_TASK_ID", "0"}}, 0, 0, "--shard auto: SLURM_ARRAY_TASK_COUNT is not set"},
        {"a garbled index", "auto/2", {{"JOB_COMPLETION_INDEX", "1x"}}, 0, 0,
         "--shard auto: JOB_COMPLETION_INDEX=1x is not a whole number"},
    };
    for (const shard_case& c : cases) {
        // Answers null for a name the case does not set, as std::getenv does. The pointers lead
        // into the case's own map, which outlives the parse.
        const auto lookup = [&](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        try {
            const shard part = parse_shard(c.text, lookup);
            // Reached only when nothing was thrown, so a case that should have been refused fails
            // here.
            EXPECT_TRUE(c.refusal.empty()) << c.what;
            EXPECT_EQ(part.index, c.index) << c.what;
            EXPECT_EQ(part.count, c.count) << c.what;
        } catch (const std::invalid_argument& error) {
            // Also catches an unexpected refusal: its message differs from the empty text of a
            // case that should succeed.
            EXPECT_EQ(error.what(), c.refusal) << c.what;
        }
    }
}

TEST(model_list, the_shards_of_a_list_take_each_entry_once) {
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6};
    std::vector<int> seen;
    for (std::size_t k = 0; k < 3; ++k)
        for (int entry : shard_of(all, {k, 3})) seen.push_back(entry);
    // The shards arrive one after another, as 0 3 6, 1 4, 2 5, so they are sorted before the
    // comparison; an entry lost or taken twice would still show.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, all);
    // From index 1 in steps of 3 come 1 and 4; the next, 7, is past the seven entries.
    EXPECT_EQ(shard_of(all, {1, 3}), (std::vector<int>{1, 4}));
    // More shards than entries: the last ones take none.
    EXPECT_TRUE(shard_of(all, {7, 8}).empty());
}

TEST(model_list, models_are_told_from_their_sidecars_by_extension_in_any_case) {
    const std::vector<std::string> extensions = {"obj", "gltf", "ply"};
    EXPECT_TRUE(has_model_extension("models/Box.OBJ", extensions));
    EXPECT_TRUE(has_model_extension("a.b/duck.gltf", extensions));
    EXPECT_FALSE(has_model_extension("models/box.mtl", extensions));
    EXPECT_FALSE(has_model_extension("models/duck.bin", extensions));
    // The dot belongs to the folder here, so the file has no extension; in the next case the only
    // dot starts the name, which makes it a hidden file, not a model.
    EXPECT_FALSE(has_model_extension("models.obj/readme", extensions));
    EXPECT_FALSE(has_model_extension("models/.obj", extensions));
}

}  // namespace
}  // namespace gyrolume_cli
