/*
 * Checks which file a media's data reference resolves to, and which files are refused. Each test
 * lays out a fresh scratch folder with movie_with_neighbours, builds a media in memory that names
 * one file, and hands it to data_reference_path with index 1 and a scope. Expected paths go
 * through real_path first, because the answers have their links resolved and the scratch folder
 * may itself lie behind a link.
 */
#include "quicktime/data_reference.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "quicktime/file.h"
#include "tests/support/test_files.h"

namespace {

using quicktime::reference_scope;
using quicktime_testing::scratch_folder;
using quicktime_testing::write_bytes;

// A movie in folder/inside/movie.mov, files beside it and below it, a secret beside its folder.
struct movie_with_neighbours {
    // Declared before home, which is built from it: members are initialised in the order they are
    // declared.
    scratch_folder folder;
    std::string home = folder / "inside/movie.mov";
    movie_with_neighbours() {
        // Creates "inside" as well as "frames", so it has to come before the writes into either.
        std::filesystem::create_directories(folder / "inside/frames");
        write_bytes(home, {0});
        write_bytes(folder / "inside/frames/data.bin", {1});
        write_bytes(folder / "secret", {2});
    }
    // Lays the reference out as a URL atom's payload: the bytes of the URL, then a terminating
    // zero. Flags of 0 leave the self-contained bit clear, so the URL decides the file.
    quicktime::media media_naming(const std::string& url) const {
        quicktime::media m;
        m.home_path = home;
        quicktime::data_reference reference;
        reference.type = quicktime::codes::url;
        reference.flags = 0;
        reference.data.assign(url.begin(), url.end());
        reference.data.push_back(0);
        m.references = {reference};
        return m;
    }
    // Takes the result without checking it, so path must name an existing file.
    std::string real(const std::string& path) const { return *quicktime::real_path(path); }
};

TEST(data_reference_path, reads_the_movie_itself_and_files_below_its_folder) {
    movie_with_neighbours t;
    quicktime::media self;
    self.home_path = t.home;
    // A reference left at its defaults, with no URL, stands for the movie's own file.
    self.references = {quicktime::data_reference{}};
    EXPECT_EQ(*quicktime::data_reference_path(self, 1, reference_scope::movie_folder), t.real(t.home));
    auto absolute = quicktime::data_reference_path(t.media_naming("file://" + t.real(t.folder / "inside/frames/data.bin")), 1,
                                                   reference_scope::movie_folder);
    ASSERT_TRUE(absolute.ok()) << base::describe(absolute.failure());
    EXPECT_EQ(*absolute, t.real(t.folder / "inside/frames/data.bin"));
    // A relative path is taken from the movie's folder, not from where the program runs.
    auto relative = quicktime::data_reference_path(t.media_naming("file://frames/data.bin"), 1, reference_scope::movie_folder);
    ASSERT_TRUE(relative.ok()) << base::describe(relative.failure());
    EXPECT_EQ(*relative, t.real(t.folder / "inside/frames/data.bin"));
}

struct outside_case {
    const char* name;
    // Gets the fixture because the scratch folder's path is known only at run time; it may also
    // add the files its case needs.
    std::string (*url)(const movie_with_neighbours&);
};
void PrintTo(const outside_case& c, std::ostream* out) { *out << c.name; }

const outside_case outside_cases[] = {
    {"absolute_url", [](const movie_with_neighbours& t) { return "file://" + t.real(t.folder / "secret"); }},
    {"system_file", [](const movie_with_neighbours&) { return std::string("file:///etc/passwd"); }},
    {"dot_dot", [](const movie_with_neighbours&) { return std::string("file://../secret"); }},
    {"dot_dot_below", [](const movie_with_neighbours&) { return std::string("file://frames/../../secret"); }},
    {"folder_of_a_similar_name",
     [](const movie_with_neighbours& t) {
         // "inside2" starts with "inside", so comparing the two paths as plain text, without the
         // separator after the folder, would wrongly accept this file.
         std::filesystem::create_directories(t.folder / "inside2");
         write_bytes(t.folder / "inside2/data.bin", {3});
         return "file://" + t.real(t.folder / "inside2/data.bin");
     }},
    {"link_inside_to_outside",
     [](const movie_with_neighbours& t) {
         // The link's own path is inside the movie's folder; only its resolved target shows that
         // the file is outside.
         EXPECT_EQ(::symlink(t.real(t.folder / "secret").c_str(), (t.folder / "inside/link.bin").c_str()), 0);
         return std::string("file://link.bin");
     }},
};

class outside_reference : public ::testing::TestWithParam<outside_case> {};

TEST_P(outside_reference, is_refused_unless_outside_references_are_allowed) {
    movie_with_neighbours t;
    // The url call may create files or links, so it has to run before anything is resolved.
    quicktime::media m = t.media_naming(GetParam().url(t));
    auto refused = quicktime::data_reference_path(m, 1, reference_scope::movie_folder);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().what, base::error::kind::refused);
    EXPECT_NE(refused.failure().reason.find(", outside the movie's folder"), std::string::npos)
        << refused.failure().reason;
    // The same media resolves once the scope is widened, which shows that the refusal came from
    // the scope and not from a missing file.
    EXPECT_TRUE(quicktime::data_reference_path(m, 1, reference_scope::anywhere).ok());
}

INSTANTIATE_TEST_SUITE_P(names, outside_reference, ::testing::ValuesIn(outside_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(data_reference_path, names_the_reference_and_the_file_it_refuses) {
    movie_with_neighbours t;
    auto refused = quicktime::data_reference_path(t.media_naming("file://../secret"), 1, reference_scope::movie_folder);
    ASSERT_FALSE(refused.ok());
    // The message gives the path as joined to the movie's folder, with its ".." kept, and then the
    // real path in parentheses.
    EXPECT_EQ(base::describe(refused.failure()),
              t.home + ": data reference 1 names " + t.folder / "inside/../secret" + " (" + t.real(t.folder / "secret") +
                  "), outside the movie's folder; such a reference is read only when outside references are allowed");
}

TEST(data_reference_path, names_a_file_that_does_not_exist) {
    movie_with_neighbours t;
    // Uses the wide scope, so that the failure can only be about the file's absence.
    auto missing = quicktime::data_reference_path(t.media_naming("file://gone.bin"), 1, reference_scope::anywhere);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().reason, "data reference 1 names " + t.folder / "inside/gone.bin" + ", which does not exist");
}

}  // namespace
