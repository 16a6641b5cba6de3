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
//
// In a folder others may write (a team's shared folder without the sticky bit), anyone may
// rename the claim away and put a link in its place. So the claim and its folder are opened once
// and every later step works from those descriptors: the work writes through writing_path(),
// which reaches the opened folder itself, and the claim is checked, moved and removed relative
// to them; nothing is done by a path that a link could redirect.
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
    // made in its folder. run names the run in messages ("capture", "conversion"), made what it
    // makes ("object movie", "page").
    explicit output_claim(const std::string& output, std::string run = "capture", std::string made = "object movie");
    ~output_claim();
    output_claim(const output_claim&) = delete;
    output_claim& operator=(const output_claim&) = delete;

    // The file of this run, as messages name it.
    const std::string& path() const { return path_; }
    // The path the work writes the file of this run by, and makes the files it needs beside it
    // by: through the claim's open folder (/proc/self/fd/N/NAME), or where the system has no
    // /proc, path() (and place() then checks that the claim's folder is still the one opened).
    const std::string& writing_path() const { return writing_path_; }
    // Another file of the work in the claim, by its name there, as writing_path() is reached.
    std::string writing_path_of(const std::string& name) const;
    // A message of the work with the claimed file's writing path named as the output, and the
    // other files of the claim by the claim's path.
    std::string shown(const std::string& text) const { return named_as_claimed(text); }
    // The same for every claim of this process, also after the claim has gone (a failure
    // reported as the stack unwinds).
    static std::string named_as_claimed(const std::string& text);
    // The folder "views" in the claim, for the run's other files (a capture's temporary movie),
    // as writing_path() is reached.
    std::string views_folder() const { return writing_path_of("views"); }
    // Whether the work has written it: it is no longer empty.
    bool written() const;
    // Moves the written file to the output's name; replace: even over a file there. Throws
    // output_taken when another file is there and replace is false, std::runtime_error when the
    // move fails; the file of this run is then kept and named.
    void place(bool replace);
    // A folder in the claim, made now, to be put in place of the output when the output is a
    // folder (view's web folder), reached as writing_path() is; messages name it as the output.
    std::string make_output_folder();
    // Moves that folder to the output's name where nothing is there; replace: trading places
    // with a folder there, which then goes with the claim. Throws std::runtime_error naming the
    // output and the reason; the folder then goes with the claim.
    void place_output_folder(bool replace);
    // Removes the file of this run, written or not, and its folder (also before the process ends
    // by a signal, when no destructor runs).
    void discard();
    // Keeps the claim's folder with the views folder in it for a later run to take up, without
    // its owner's file, so that no run takes it for abandoned (cli/kept_views.h); the rest goes.
    void keep_views();

private:
    // Removes the folder and what the work left in it, but for a file kept.
    void clean();
    // Where the work writes by path (no /proc): throws unless the claim's name still is the claim.
    void check_written_into_claim() const;

    std::string output_, run_, made_, folder_, name_, path_, writing_path_;
    std::string claim_name_;  // ".gXXXXXX"
    int parent_ = -1, claim_ = -1, owner_ = -1;  // the output's folder, the claim, its owner's locked file
    bool keep_ = false;  // the written file, which could not be put in place
    bool cleaned_ = false;
    bool keep_views_ = false;
};

}  // namespace gyrolume_cli
