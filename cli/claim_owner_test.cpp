#include "cli/claim_owner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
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
            // Never back into the tests, whatever happens here.
            try {
                ::close(pipe_ends[0]);
                output_claim claim(output);
                std::ofstream(claim.path()) << "half a movie";
                const std::string folder = fs::path(claim.path()).parent_path().string();
                if (::write(pipe_ends[1], folder.data(), folder.size()) < 0) ::_exit(1);
                ::close(pipe_ends[1]);
                for (;;) ::pause();
            } catch (...) {
                ::_exit(1);
            }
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

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Only a folder of this user named as mkdtemp names a claim, of its mode, whose owner is of this
// host and boot and has ended (its lock free, or of an earlier version's owner, of this process
// namespace and gone), is ever removed: every other stays.
TEST(claim_owner, leaves_everything_but_an_abandoned_claim_of_this_machine) {
    scratch_folder folder;
    claiming_child killed(folder / "a.mov"), live(folder / "b.mov");
    const std::string owner = read_text(fs::path(killed.claim_folder) / "owner"),
                      live_owner = read_text(fs::path(live.claim_folder) / "owner");
    killed.kill();
    // "process P\nstart S\nnamespace N\nboot B\nhost H\n", with one line's value changed.
    auto changed = [](const std::string& text, const std::string& key, const std::string& value) {
        const std::size_t at = text.find(key + " ") + key.size() + 1;
        return text.substr(0, at) + value + text.substr(text.find('\n', at));
    };
    auto value_of = [](const std::string& text, const std::string& key) {
        const std::size_t at = text.find(key + " ") + key.size() + 1;
        return text.substr(at, text.find('\n', at) - at);
    };
    const std::string process = value_of(owner, "process");
    // As an earlier version wrote it: no lock, the process looked up by its id and start time.
    auto unlocked = [](const std::string& text) { return text.substr(0, text.find("lock flock\n")); };
    const struct {
        const char* name;
        std::string owner;  // empty: none
        bool removed;
    } cases[] = {
        {".gAbandn", owner, true},
        // A live process's id, of another that started at another time and has ended.
        {".gReused", changed(unlocked(live_owner), "start", std::to_string(std::stoull(value_of(live_owner, "start")) + 1)), true},
        // Whose lock is free, whatever process it names: of another process or time namespace of
        // this machine, or a copy of a live one's.
        {".gTimeNs", changed(owner, "namespace", "1"), true},
        {".gCopied", live_owner, true},
        {".gOldEnd", unlocked(owner), true},
        {".gLiving", unlocked(live_owner), false},
        {".gNSpace", unlocked(changed(owner, "namespace", "1")), false},  // another container's
        {".gBootId", changed(owner, "boot", std::string(32, 'a')), false},  // another boot, or a machine of the same name
        {".gHostNm", changed(owner, "host", "another-host"), false},  // another machine's, on a shared folder
        {".gZeroes", changed(owner, "process", "0" + process), false},  // no process id this program writes
        {".gNoOwnr", "", false},  // a claim kept on purpose, or of a run that could not tell who it was
        {".gExtras", owner + "more\n", false},
        {".gLonger1", owner, false},  // not mkdtemp's
        {".site.partial-ABCDEF", owner, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::mkdir((folder / c.name).c_str(), 0700), 0) << c.name;
        std::ofstream(fs::path(folder / c.name) / "a.mov") << "half a movie";
        if (!c.owner.empty()) std::ofstream(fs::path(folder / c.name) / "owner") << c.owner;
    }
    // The claim's kind of name and owner, on a file, a link to a folder, a folder of another mode
    // and a folder holding a folder.
    std::ofstream(folder / ".gAFile0") << owner;
    ASSERT_EQ(::mkdir((folder / "target").c_str(), 0700), 0);
    std::ofstream(fs::path(folder / "target") / "owner") << owner;
    ASSERT_EQ(::symlink("target", (folder / ".gALink0").c_str()), 0);
    for (const char* name : {".gOpen00", ".gNested"}) {
        ASSERT_EQ(::mkdir((folder / name).c_str(), 0700), 0);
        std::ofstream(fs::path(folder / name) / "owner") << owner;
    }
    ::chmod((folder / ".gOpen00").c_str(), 0755);
    ASSERT_EQ(::mkdir((fs::path(folder / ".gNested") / "inside").c_str(), 0700), 0);

    std::set<std::string> removed, expected = {name_of(killed.claim_folder)},
                                   left = {name_of(live.claim_folder), ".gAFile0", "target", ".gALink0", ".gOpen00",
                                           ".gNested"};
    std::vector<std::string> unjudged;
    for (const auto& each : remove_abandoned_claims(folder.path(), &unjudged)) removed.insert(name_of(each.path));
    for (const auto& c : cases) (c.removed ? expected : left).insert(c.name);
    EXPECT_EQ(removed, expected);
    // Those of other machines, boots and containers, which no run here can judge, are named.
    std::set<std::string> unjudged_names;
    for (const std::string& claim : unjudged) unjudged_names.insert(name_of(claim));
    EXPECT_EQ(unjudged_names, (std::set<std::string>{".gNSpace", ".gBootId", ".gHostNm"}));
    EXPECT_EQ(entries(folder), left);
    EXPECT_EQ(read_text(fs::path(folder / "target") / "owner"), owner);
    EXPECT_TRUE(fs::exists(fs::path(folder / ".gNoOwnr") / "a.mov"));
}

// A process in another time namespace sees every process's start time shifted; the lock it
// cannot take shows it that the claim's owner runs.
TEST(claim_owner, a_live_claim_stays_when_judged_from_another_time_namespace) {
    if (::geteuid() != 0) GTEST_SKIP() << "a time namespace needs root";
    scratch_folder folder;
    claiming_child live(folder / "b.mov");
    ASSERT_FALSE(live.claim_folder.empty());
    const pid_t judge = ::fork();
    if (judge == 0) {
        // The namespace is its children's; their boot time is a day later.
        if (::unshare(CLONE_NEWTIME) != 0) ::_exit(77);
        std::ofstream("/proc/self/timens_offsets") << "boottime 86400 0\n";
        const pid_t inside = ::fork();
        if (inside == 0) ::_exit(int(remove_abandoned_claims(folder.path()).size()));
        int status = 0;
        ::waitpid(inside, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(judge, &status, 0), judge);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no time namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(fs::path(live.claim_folder) / "b.mov"));
}

// A claim whose movie could not be put in place is kept, and no later run takes it for abandoned.
TEST(claim_owner, a_claim_kept_with_its_movie_is_never_removed) {
    scratch_folder folder;
    std::string kept;
    const pid_t child = ::fork();
    if (child == 0) {
        bool refused = false;
        {
            output_claim claim(folder / "a.mov");
            std::ofstream(claim.path()) << "a finished movie";
            std::ofstream(folder / "a.mov") << "another run's";
            try {
                claim.place(false);
            } catch (const std::runtime_error&) {
                refused = true;  // the capture then ends, naming where its movie is kept
            }
        }
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const auto& name : entries(folder))
        if (name != "a.mov") kept = name;
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(remove_abandoned_claims(folder.path()).empty());
    EXPECT_EQ(read_text(fs::path(folder / kept) / "a.mov"), "a finished movie");
}

}  // namespace
}  // namespace gyrolume_cli
