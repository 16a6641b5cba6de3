#pragma once
// An output claimed before any work is done and put in place only when whole: a new empty file
// of this run under the output's own name in a new hidden folder beside it (".gXXXXXX", made
// exclusively, which also shows at once that the folder takes files; the name is kept since
// the module names its temporary movie after it), that the work replaces with what it writes;
// the folder names its owner, so that a later run removes it if this process is killed
// (cli/claim_owner.h). Placing it moves it to the output's name without replacing a file that
// appeared there meanwhile (another run's), unless replacing was agreed. When the object goes,
// the folder goes with whatever the work left in it, but for a written file that could not be
// put in place: that is kept, and named.
#include <stdexcept>
#include <string>

namespace gyrolume_cli {

// Another file appeared at the output's name while this run worked (another run's).
struct output_taken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class output_claim {
public:
    // Throws std::runtime_error naming the output and the system's reason when no file can be
    // made in its folder.
    explicit output_claim(const std::string& output);
    ~output_claim();
    output_claim(const output_claim&) = delete;
    output_claim& operator=(const output_claim&) = delete;

    // The file of this run, to be written (replaced) in the output's stead.
    const std::string& path() const { return path_; }
    // The folder "views" in the claim, for the run's other files (a capture's temporary movie).
    std::string views_folder() const { return folder_ + "/views"; }
    // Whether the work has written it: it is no longer empty.
    bool written() const;
    // Moves the written file to the output's name; replace: even over a file there. Throws
    // std::runtime_error when another file is there and replace is false, or the move fails;
    // the file of this run is then kept and named.
    void place(bool replace);
    // Removes the file of this run, written or not, and its folder (also before the process ends
    // by a signal, when no destructor runs).
    void discard();
    // Keeps the claim's folder with the views folder in it for a later run to take up, without
    // its owner's file, so that no run takes it for abandoned (cli/kept_views.h); the rest goes.
    void keep_views();

private:
    // Removes the folder and what the work left in it, but for a file kept.
    void clean();

    std::string output_, folder_, path_;
    bool keep_ = false;  // the written file, which could not be put in place
    bool keep_views_ = false;
};

}  // namespace gyrolume_cli
