#pragma once
// Who made an output's claim, in a file "owner" in the claim's folder (an output's name always
// has a dot, so none is ever called that), so that a later run into the same folder can tell a
// claim its process left behind (killed by SIGKILL, which no handler sees, or by a power cut)
// from one of a run still going. The owner holds a lock (flock) on that file for as long as it
// runs, which every process and time namespace of the machine sees alike; the file names the
// host and the boot of its kernel besides, and a claim is removed only when those are this
// process's own and the lock is free, so that another machine's claim on a shared folder, whose
// lock may not show here, or one of a machine of the same name, is never judged from here. (An
// earlier version's owner, without the lock, is judged by its process id, start time and process
// namespace, as that version did.)
#include <string>
#include <vector>

namespace gyrolume_cli {

// Writes the owner of the claim folder just made, open as claim_folder: this process, holding
// the lock on the file whose descriptor it answers, to be closed when the claim goes. Where the
// system does not tell who this process is, or the file cannot be written, the claim has no
// owner and no run removes it: -1.
int write_claim_owner(int claim_folder);

// The folder in a claim that is written to be put in place as the output when that is a folder
// (view's web folder): removed with the claim, by a later run too when this one is killed.
extern const char* const claim_output_folder;
// Removes the folder `name` in the folder open as `parent` and everything in it, from
// descriptors, never following a link, and only a folder of this user's; deeper than a web
// folder's few levels nothing is removed, and the folder stays.
void remove_folder_tree(int parent, const char* name);

struct abandoned_claim {
    std::string path;
    long process;
};

// Removes from `folder` the claims whose process has ended: folders ".gXXXXXX" of this user, of
// mode 0700, whose owner is of this host and boot, with the files in them (a folder inside keeps
// the claim). Answers those removed.
// The claims left because no run here can tell whether their process is gone (another
// machine's, boot's or namespace's, or one whose owner cannot be read) go into `unjudged`.
std::vector<abandoned_claim> remove_abandoned_claims(const std::string& folder,
                                                     std::vector<std::string>* unjudged = nullptr);

// A capture stopped by a signal keeps its claim without an owner, its temporary movie and a
// file "settings" in the claim's folder "views", so that the next run of the same capture into
// the same folder renders only the views still missing. This takes such a movie named
// `movie_name` whose settings are `settings` out of its claim to `to`, and removes that claim;
// answers the claim's path, or "" when there is none.
std::string take_kept_views(const std::string& folder, const std::string& movie_name, const std::string& settings,
                            const std::string& to);
// Writes the settings of the capture whose views the folder keeps.
void write_kept_settings(const std::string& views, const std::string& settings);

// The same, saying on the standard error of `subcommand` what it removed, and once in a run
// each claim it cannot judge, which would otherwise stay unseen for ever.
void remove_abandoned_claims_saying(const std::string& folder, const char* subcommand);

}  // namespace gyrolume_cli
