// Two users of one shared folder (mode 2775, without the sticky bit, as a team's movies/): while
// the victim's run is stopped midway, the attacker, a user of the same group, swaps the run's
// claim for a link to the victim's private folder, or for a folder of the attacker's own whose
// files are links to the victim's private file, or a photo already inspected for such a link.
// Nothing of the victim's is read into an output, written or removed, and the run ends cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/capture_end_to_end/capture_run.h"
#include "tests/support/picture_forge.h"
#include "tests/support/variable_set.h"

namespace capture_test {
namespace {

constexpr const char* secret = "the victim's own secret, which no other user may read: 0600 of 4711";

// The shared folder, the victim's private one with its secret, and a folder of photos that
// the group may write, each as the two users would have them.
struct shared_setting {
    scratch_folder folder;
    shared_folder_users users = shared_folder_users_of_this_test();
    std::string movies = folder.file("movies"), private_folder = folder.file("private"), shoot = folder.file("shoot");
    std::string secret_file = private_folder + "/secret.txt";

    shared_setting() {
        chmod(folder.path().c_str(), 0755);
        const uid_t victim = uid_t(std::stoul(users.victim));
        const gid_t group = gid_t(std::stoul(users.group));
        for (const std::string& shared : {movies, shoot}) {
            mkdir(shared.c_str(), 0);
            EXPECT_EQ(chown(shared.c_str(), victim, group), 0);
            chmod(shared.c_str(), 02775);
        }
        mkdir(private_folder.c_str(), 0700);
        for (const char* name : {"spin.mov", "notes.txt", "secret.txt"})
            write_text(private_folder + "/" + name, std::string(name) == "secret.txt" ? secret : name);
        for (const auto& entry : std::filesystem::directory_iterator(private_folder)) {
            EXPECT_EQ(chown(entry.path().c_str(), victim, victim), 0);
            chmod(entry.path().c_str(), 0600);
        }
        EXPECT_EQ(chown(private_folder.c_str(), victim, victim), 0);
    }

    // The photos 1 to count, and after them one that takes a second or two to decode (scaled
    // with --fit), while which the victim's run is sure to be under way.
    void add_photos(const std::vector<std::uint8_t>& (*photo)(int), int count, const char* extension) {
        const auto add = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            const std::string path = shoot + "/" + name;
            write_text(path, std::string(bytes.begin(), bytes.end()));
            EXPECT_EQ(chown(path.c_str(), uid_t(std::stoul(users.victim)), gid_t(std::stoul(users.group))), 0);
        };
        for (int i = 1; i <= count; ++i) add(std::to_string(i) + extension, photo(i));
        add(std::to_string(count + 1) + ".jpg", photos_forge::slow_progressive_jpeg(1024, 20000));
    }

    // The private folder as it was made: the same files, the same bytes.
    void expect_private_folder_untouched() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(private_folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "secret.txt", "spin.mov"}));
        EXPECT_EQ(read_bytes(secret_file), secret);
        EXPECT_EQ(read_bytes(private_folder + "/spin.mov"), "spin.mov");
    }

    // No file under the folder, the private one aside, holds the secret.
    void expect_secret_nowhere_else() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!std::filesystem::is_regular_file(entry.symlink_status())) continue;  // links are the attacker's
            if (entry.path().parent_path() == private_folder) continue;
            EXPECT_EQ(read_bytes(entry.path()).find(secret), std::string::npos) << entry.path();
        }
    }
};

// The shell commands of the attacks, on the claim in the shared folder.
std::string claim_for_link(const shared_setting& s) {
    return "cd '" + s.movies + "' && for c in .g*; do mv \"$c\" .gMovedAway && ln -s '" + s.private_folder + "' \"$c\"; done";
}
// A folder of the attacker's own at the claim's name, each of whose files is a link to the secret.
std::string claim_for_planted_folder(const shared_setting& s, const std::vector<std::string>& files) {
    std::string plant = "cd '" + s.movies + "' && for c in .g*; do mv \"$c\" .gMovedAway && mkdir -m 0777 \"$c\" \"$c/views\"";
    for (const std::string& file : files) plant += " && ln -s '" + s.secret_file + "' \"$c/" + file + "\"";
    return plant + "; done";
}

const std::vector<std::uint8_t>& baseline_photo(int seed) {
    static std::vector<std::vector<std::uint8_t>> made(64);
    if (made[std::size_t(seed)].empty()) made[std::size_t(seed)] = photos_forge::baseline_jpeg(64, 48, seed);
    return made[std::size_t(seed)];
}
const std::vector<std::uint8_t>& png_photo(int seed) {
    static std::vector<std::vector<std::uint8_t>> made(64);
    if (made[std::size_t(seed)].empty()) made[std::size_t(seed)] = photos_forge::png_file(64, 48, seed);
    return made[std::size_t(seed)];
}

struct attack_case {
    const char* name;
    // What the victim runs, with FOLDER for the scratch folder; when the attack comes; what it does.
    std::vector<std::string> arguments;
    std::string after;
    std::string (*attack)(const shared_setting&);
    bool pngs = false;
};

void PrintTo(const attack_case& c, std::ostream* out) { *out << c.name; }

class second_user : public ::testing::TestWithParam<attack_case> {
protected:
    void SetUp() override {
        if (const std::string unavailable = second_user_unavailable(); !unavailable.empty()) GTEST_SKIP() << unavailable;
    }
    // The slow photo's scans.
    testing_support::variable_set scans{"GYROLUME_JPEG_SCANS", "100K"};
};

TEST_P(second_user, swapping_the_claim_midway_reads_writes_and_removes_nothing_of_the_victims) {
    shared_setting s;
    const attack_case& c = GetParam();
    if (c.pngs) s.add_photos(png_photo, 40, ".png");
    else s.add_photos(baseline_photo, 6, ".jpg");
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(s.folder.place(argument));
    int attacked = -1;
    const process_result run = run_gyrolume_attacked(s.users, arguments, c.after, c.attack(s), &attacked);
    EXPECT_EQ(attacked, 0) << "the attack itself failed";
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    s.expect_private_folder_untouched();
    s.expect_secret_nowhere_else();
    // The claim, moved away, is emptied; whatever the attacker put at its name is the attacker's, left alone.
    EXPECT_TRUE(std::filesystem::is_empty(s.movies + "/.gMovedAway"));
}

INSTANTIATE_TEST_SUITE_P(
        attacks, second_user,
        ::testing::Values(
                attack_case{"capture_claim_for_a_link_to_a_private_folder",
                            {"capture", "-o", "FOLDER/movies/spin.mov", "--columns", "12", "--rows", "4", "--size", "640x480"},
                            "/48",
                            claim_for_link},
                attack_case{"capture_claim_for_a_folder_of_links",
                            {"capture", "-o", "FOLDER/movies/spin.mov", "--columns", "12", "--rows", "4", "--size", "640x480"},
                            "/48",
                            [](const shared_setting& s) { return claim_for_planted_folder(s, {"spin.mov", "views/spin.mov"}); }},
                attack_case{"convert_claim_for_a_folder_of_links_at_its_scratch_names",
                            {"convert", "FOLDER/shoot", "-o", "FOLDER/movies/spin.mov", "--columns", "41", "--codec", "jpeg",
                             "--fit"},
                            "41/41 pictures",
                            [](const shared_setting& s) {
                                return claim_for_planted_folder(s, {"spin.mov", "spin.mov.frames"});
                            },
                            true},
                attack_case{"view_page_claim_for_a_folder_of_links",
                            {"view", "FOLDER/shoot", "--columns", "7", "--fit", "-o", "FOLDER/movies/page.html"},
                            "7/7 pictures",
                            [](const shared_setting& s) {
                                return claim_for_planted_folder(s, {"page.html", ".page.html.movie"});
                            }},
                attack_case{"view_web_claim_for_a_link_to_a_private_folder",
                            {"view", "FOLDER/shoot", "--columns", "7", "--fit", "--web", "FOLDER/movies/site"},
                            "7/7 pictures",
                            claim_for_link}),
        [](const auto& info) { return std::string(info.param.name); });

// A photo that was inspected is copied from the descriptor it was inspected through: swapped
// afterwards for a link to the victim's secret, the movie and the web folder still carry the photo.
TEST(second_user_photos, a_photo_swapped_after_it_was_inspected_puts_nothing_of_the_victims_in_the_output) {
    if (const std::string unavailable = second_user_unavailable(); !unavailable.empty()) GTEST_SKIP() << unavailable;
    const testing_support::variable_set scans("GYROLUME_JPEG_SCANS", "100K");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"convert", "FOLDER/shoot", "-o", "FOLDER/movies/spin.mov", "--columns", "7", "--fit"},
          std::vector<std::string>{"view", "FOLDER/shoot", "--columns", "7", "--fit", "--web", "FOLDER/movies/site"}}) {
        shared_setting s;
        s.add_photos(baseline_photo, 6, ".jpg");
        std::vector<std::string> placed;
        for (const std::string& argument : arguments) placed.push_back(s.folder.place(argument));
        int attacked = -1;
        const process_result run = run_gyrolume_attacked(
                s.users, placed, "7/7 pictures", "cd '" + s.shoot + "' && mv 1.jpg 1.old && ln -s '" + s.secret_file + "' 1.jpg",
                &attacked);
        EXPECT_EQ(attacked, 0) << "the attack itself failed";
        EXPECT_EQ(run.exit_code, 0) << run.err;
        s.expect_private_folder_untouched();
        s.expect_secret_nowhere_else();
        // The photo as it was inspected is in the output, byte for byte.
        const std::vector<std::uint8_t>& first = baseline_photo(1);
        const std::string photo(first.begin(), first.end());
        const std::string output = arguments[0] == "convert" ? read_bytes(s.movies + "/spin.mov")
                                                             : read_bytes(s.movies + "/site/frames/000000.jpg");
        if (arguments[0] == "convert") EXPECT_NE(output.find(photo), std::string::npos) << arguments[0];
        else EXPECT_FALSE(output.empty()) << arguments[0];
    }
}

}  // namespace
}  // namespace capture_test
