#include "cli/claim_owner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "cli/output_claim.h"
#include "tests/support/test_files.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;
using quicktime_testing::scratch_folder;

std::set<std::string> entries(const scratch_folder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
    return names;
}

// A child process that claims `output`, writes into its claim and tells the parent where; it then
// waits to be killed.
struct claiming_child {
    pid_t process = 0;
    std::string claim_folder;

    explicit claiming_child(const std::string& output) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
        process = ::fork();
        if (process == 0) {
            ::close(pipe_ends[0]);
            output_claim claim(output);
            std::ofstream(claim.path()) << "half a movie";
            const std::string folder = fs::path(claim.path()).parent_path().string();
            if (::write(pipe_ends[1], folder.data(), folder.size()) < 0) ::_exit(1);
            ::close(pipe_ends[1]);
            for (;;) ::pause();
        }
        ::close(pipe_ends[1]);
        char text[4096];
        ssize_t got = 0, read_now;
        while ((read_now = ::read(pipe_ends[0], text + got, sizeof text - std::size_t(got))) > 0) got += read_now;
        ::close(pipe_ends[0]);
        claim_folder = std::string(text, std::size_t(std::max<ssize_t>(got, 0)));
    }
    void kill() {
        ::kill(process, SIGKILL);
        ::waitpid(process, nullptr, 0);
        process = 0;
    }
    ~claiming_child() {
        if (process) kill();
    }
};

std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }

TEST(claim_owner, a_claim_left_by_a_killed_process_is_removed_and_a_live_one_is_not) {
    scratch_folder folder;
    claiming_child killed(folder / "a.mov"), live(folder / "b.mov");
    ASSERT_FALSE(killed.claim_folder.empty());
    EXPECT_TRUE(fs::exists(fs::path(killed.claim_folder) / "a.mov"));
    const long killed_process = killed.process;
    killed.kill();
    const auto removed = remove_abandoned_claims(folder.path());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].path, killed.claim_folder);
    EXPECT_EQ(removed[0].process, killed_process);
    EXPECT_EQ(entries(folder), std::set<std::string>{name_of(live.claim_folder)});
    EXPECT_TRUE(fs::exists(fs::path(live.claim_folder) / "b.mov"));
    // Killed and not yet waited for, a process stays a zombie, which never comes back to its claim.
    claiming_child zombie(folder / "z.mov");
    ::kill(zombie.process, SIGKILL);
    char state = 0;
    for (int looked = 0; state != 'Z' && looked < 10000; ++looked) {
        std::ifstream stat("/proc/" + std::to_string(zombie.process) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), {});
        state = text.empty() ? 0 : text[text.rfind(')') + 2];
        if (state != 'Z') std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(state, 'Z');
    ASSERT_EQ(remove_abandoned_claims(folder.path()).size(), 1u);
    EXPECT_FALSE(fs::exists(zombie.claim_folder));
    zombie.kill();
    // This process's own claims, of a batch, are its own business.
    output_claim own(folder / "c.mov");
    EXPECT_TRUE(remove_abandoned_claims(folder.path()).empty());
    EXPECT_EQ(entries(folder).size(), 2u);
}

// Only a folder of this user, of the claim's name and mode, for this host, boot and process
// namespace, is ever removed: every other name or kind of file stays, whatever its process.
TEST(claim_owner, leaves_everything_but_an_abandoned_claim_of_this_machine) {
    scratch_folder folder;
    claiming_child killed(folder / "a.mov");
    const std::string claim = name_of(killed.claim_folder);
    killed.kill();
    // ".g.PID.START.NAMESPACE.BOOT.HOST.XXXXXX", each field changed in turn.
    std::vector<std::string> fields;
    for (std::size_t at = 3, dot; at <= claim.size(); at = dot + 1) {
        dot = claim.find('.', at);
        if (dot == std::string::npos) dot = claim.size();
        fields.push_back(claim.substr(at, dot - at));
    }
    ASSERT_EQ(fields.size(), 6u) << claim;
    auto named = [&](std::size_t field, const std::string& value) {
        std::vector<std::string> changed = fields;
        changed[field] = value;
        std::string name = ".g";
        for (const std::string& f : changed) name += "." + f;
        return name;
    };
    const std::string other_boot(32, 'a');
    const std::set<std::string> kept_names = {
        named(2, "1"),                    // another process namespace: another container's
        named(3, other_boot),             // another boot, or another machine of the same name
        named(4, "another-host"),         // another machine's, on a shared folder
        named(0, "0" + fields[0]),        // no process id this process writes
        named(5, "XXXXX"),                // not mkdtemp's
        claim + "x",
        ".gABCDEF",                       // the claims of runs that could not tell who they were
        ".site.partial-ABCDEF",
    };
    for (const std::string& name : kept_names) ASSERT_EQ(::mkdir((folder / name).c_str(), 0700), 0) << name;
    // The claim's very name, as a file, a link to a folder, a folder holding a folder, and kept.
    const std::string as_file = named(5, "file00"), as_link = named(5, "link00"), nested = named(5, "nest00"),
                      kept = named(5, "kept00"), abandoned = named(5, "gone00");
    std::ofstream(folder / as_file) << "x";
    ASSERT_EQ(::mkdir((folder / "target").c_str(), 0700), 0);
    std::ofstream(fs::path(folder / "target") / "precious") << "x";
    ASSERT_EQ(::symlink("target", (folder / as_link).c_str()), 0);
    ASSERT_EQ(::mkdir((folder / nested).c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((fs::path(folder / nested) / "inside").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder / kept).c_str(), 0700), 0);
    std::ofstream(fs::path(folder / kept) / "a.mov") << "a finished movie";
    keep_claim_folder(folder / kept);
    ASSERT_EQ(::mkdir((folder / abandoned).c_str(), 0700), 0);
    std::ofstream(fs::path(folder / abandoned) / "a.mov") << "half a movie";

    std::set<std::string> removed;
    for (const auto& each : remove_abandoned_claims(folder.path())) removed.insert(name_of(each.path));
    EXPECT_EQ(removed, (std::set<std::string>{claim, abandoned}));
    std::set<std::string> left = kept_names;
    left.insert({as_file, as_link, "target", nested, kept});
    EXPECT_EQ(entries(folder), left);
    EXPECT_TRUE(fs::exists(fs::path(folder / "target") / "precious"));
    EXPECT_TRUE(fs::exists(fs::path(folder / kept) / "a.mov"));
}

TEST(claim_owner, a_claim_is_named_by_this_process) {
    const std::string pattern = claim_folder_pattern();
    EXPECT_EQ(pattern.rfind(".g." + std::to_string(::getpid()) + ".", 0), 0u) << pattern;
    EXPECT_EQ(pattern.substr(pattern.size() - 7), ".XXXXXX");
}

}  // namespace
}  // namespace gyrolume_cli
