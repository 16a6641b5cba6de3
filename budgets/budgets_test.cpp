/*
 * Checks how a limit is read from its environment variable, how a refusal is worded, and that no
 * two budgets share a variable. The environment belongs to the whole process, so cases that set a
 * variable do it through a scoped object, and those that rely on a default unset the variable
 * first.
 */
#include "budgets/budgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <stdexcept>

namespace {

// Sets a variable for the scope of one case.
class variable_set {
public:
    variable_set(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    // Removes the variable instead of bringing back an earlier value, so two of these for one
    // variable must not be nested.
    ~variable_set() { unsetenv(name_); }

private:
    const char* name_;
};

TEST(budgets, the_default_holds_until_the_variable_raises_it) {
    unsetenv("GYROLUME_MODEL_DEPTH");
    EXPECT_EQ(budgets::limit(budgets::model_depth), 256u);
    const struct {
        const char* text;
        std::uint64_t value;
    } cases[] = {{"1000", 1000}, {"0", 0}, {"64K", 64u << 10}, {"3m", 3u << 20}, {"2G", std::uint64_t(2) << 30}};
    for (const auto& c : cases) {
        variable_set set("GYROLUME_MODEL_DEPTH", c.text);
        EXPECT_EQ(budgets::limit(budgets::model_depth), c.value) << c.text;
    }
    variable_set empty("GYROLUME_MODEL_DEPTH", "");
    EXPECT_EQ(budgets::limit(budgets::model_depth), 256u);
}

TEST(budgets, a_value_that_is_no_number_is_refused_naming_the_variable) {
    // The last two overflow in different places: the twenty nines fail while the digits are
    // gathered, and 17179869184 is 2^34, which fits until G would shift it by 30 bits to 2^64, one
    // past the largest value.
    for (const char* text : {"-1", "1.5", "12 M", "M", "1MB", "99999999999999999999", "17179869184G"}) {
        variable_set set("GYROLUME_TEXTURE_TEXELS", text);
        try {
            budgets::limit(budgets::texture_texels);
            ADD_FAILURE() << text << " accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).rfind(std::string("GYROLUME_TEXTURE_TEXELS=") + text + ": ", 0), 0u)
                << error.what();
        }
    }
}

TEST(budgets, a_refusal_names_the_amount_the_limit_and_the_variable) {
    unsetenv("GYROLUME_TEXTURE_TEXELS");
    EXPECT_EQ(budgets::over(budgets::texture_texels, 67108864),
              "67108864 texels, more than the limit of 16777216 texels for one texture "
              "(GYROLUME_TEXTURE_TEXELS raises it)");
    variable_set set("GYROLUME_TEXTURE_TEXELS", "1K");
    EXPECT_EQ(budgets::over(budgets::texture_texels),
              "more than the limit of 1024 texels for one texture (GYROLUME_TEXTURE_TEXELS raises it)");
}

TEST(budgets, each_has_a_variable_of_its_own) {
    std::set<std::string> variables;
    for (const budgets::budget* each : budgets::all()) {
        EXPECT_EQ(std::string(each->variable).rfind("GYROLUME_", 0), 0u) << each->variable;
        // The second member is false when an earlier budget already used the name.
        EXPECT_TRUE(variables.insert(each->variable).second) << each->variable;
    }
}

}  // namespace
