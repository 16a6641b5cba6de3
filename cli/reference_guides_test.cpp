/*
 * Pins the Markdown of the generated guides to the byte. The two helpers are tested on their own
 * first; the guide tests then expect their results inside whole table rows, such as the escaped
 * bar in the value of `inputs` and the default of 1 GiB. The guides are searched for fragments, so
 * the text between those fragments may change without failing a test.
 */
#include "cli/reference_guides.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "budgets/budgets.h"

namespace gyrolume_cli {
namespace {

TEST(reference_guides, a_table_cell_escapes_what_markdown_would_read) {
    EXPECT_EQ(table_cell("MOVIE | PICTURE... | FOLDER"), "MOVIE \\| PICTURE... \\| FOLDER");
    // Underscores and square brackets are escaped too, and angle brackets become entities, not
    // backslash pairs.
    EXPECT_EQ(table_cell("<gyrolume-player> *x* `y` a_b [c]\nd\\"),
              "&lt;gyrolume-player&gt; \\*x\\* \\`y\\` a\\_b \\[c\\] d\\\\");
}

TEST(reference_guides, amounts_read_as_people_write_them) {
    struct amount_case {
        unsigned long long amount;
        const char* unit;
        const char* shown;
    };
    // Only byte units are scaled, and only when nothing is lost: 3072 is 3 * 1024, but 1536 would
    // be 1.5 KiB and keeps its digits. 4096 * 4096 texels stay 16,777,216, though as bytes they
    // would be 16 MiB.
    for (const amount_case& each : std::vector<amount_case>{
             {256ull << 20, "bytes", "256 MiB"},
             {16ull << 30, "bytes of address space", "16 GiB"},
             {130ull << 20, "bytes", "130 MiB"},
             {1536, "bytes", "1,536"},
             {3072, "bytes", "3 KiB"},
             {20'000'000, "triangles", "20,000,000"},
             {4096 * 4096, "texels", "16,777,216"},
             {256, "levels", "256"},
             {0, "bytes", "0"},
         })
        EXPECT_EQ(readable_amount(each.amount, each.unit), each.shown) << each.amount << " " << each.unit;
}

TEST(reference_guides, the_command_line_guide_has_a_table_for_each_subcommand_and_the_exit_codes) {
    option_reference help{{"-h", "--help"}, "", "", {}, "Print this help message and exit", "", false, false};
    option_reference mode{{"--mode"}, "", "TEXT", {"fast", "good"}, "how to do it", "good", false, false};
    option_reference output{{"-o", "--output"}, "", "MOVIE", {}, "movie to write", "", true, false};
    option_reference inputs{{}, "inputs", "MOVIE | FOLDER", {}, "what to read", "", true, true};
    const std::vector<command_reference> commands = {
        {"gyrolume", "object movies", {help}},
        {"make", "make a movie", {help, mode, output, inputs}},
    };
    const std::string guide = command_line_guide(commands);
    // rfind from position 0 can match only at the very start, so this checks a prefix.
    EXPECT_EQ(guide.rfind("# The command line\n\n<!-- Written by the build", 0), 0u) << guide;
    EXPECT_NE(guide.find("| [`make`](#gyrolume-make) | make a movie |\n"), std::string::npos) << guide;
    // The required option stands in the synopsis under its long name, while `--mode` is covered by
    // [options]; its choices replace TEXT in the value column.
    EXPECT_NE(guide.find("## gyrolume make\n\nMake a movie.\n\n```\n"
                         "gyrolume make [options] --output MOVIE inputs ...\n```\n\n"
                         "| option | value | what it does | default |\n|---|---|---|---|\n"
                         "| `-h`, `--help` |  | Print this help message and exit |  |\n"
                         "| `--mode` | `fast`, `good` | how to do it | `good` |\n"
                         "| `-o`, `--output` | `MOVIE` | movie to write; required |  |\n"
                         "| `inputs` ... | `MOVIE \\| FOLDER` | what to read; required |  |\n"),
              std::string::npos)
        << guide;
    EXPECT_NE(guide.find("## Exit codes\n\n| code | meaning | when |\n|---|---|---|\n| 0 | success | "), std::string::npos)
        << guide;
}

TEST(reference_guides, the_limits_guide_names_every_budget_with_its_default) {
    const std::string guide = limits_guide();
    // Walks the budgets' own list, so one added there but absent from the guide fails here.
    for (const budgets::budget* each : budgets::all())
        EXPECT_NE(guide.find(std::string("| `") + each->variable + "` | "), std::string::npos) << each->variable;
    EXPECT_NE(guide.find("| `GYROLUME_TEXTURE_MEMORY` | bytes | decoded textures in all | 1 GiB |\n"), std::string::npos)
        << guide;
}

}  // namespace
}  // namespace gyrolume_cli
