#pragma once
// Who made an output's claim, written into the claim folder's name, so that a later run into the
// same folder can tell a claim its process left behind (killed by SIGKILL, which no handler sees,
// or by a power cut) from one of a run still going. The host's name, the boot of its kernel, the
// process namespace, the process id and the process's start time name one process for ever; a
// claim is removed only when all but the last two are this process's own and that process is
// gone, so that another machine's claim on a shared folder, another container's or another boot's
// is never judged from here.
#include <string>
#include <vector>

namespace gyrolume_cli {

// The claim folder's pattern for mkdtemp: ".g.PID.START.NAMESPACE.BOOT.HOST.XXXXXX"; where this
// process cannot tell who it is, ".gXXXXXX", which no run removes.
std::string claim_folder_pattern();

// A claim kept on purpose (the finished movie it holds could not be put in place) is left by
// every later run, though its process has ended.
void keep_claim_folder(const std::string& folder);

struct abandoned_claim {
    std::string path;
    long process;
};

// Removes from `folder` the claims whose process has ended: folders of this user named by the
// pattern above for this host, boot and namespace, with the files in them (a folder inside keeps
// the claim). Answers those removed.
std::vector<abandoned_claim> remove_abandoned_claims(const std::string& folder);

// The same, saying on the standard error of `subcommand` what it removed.
void remove_abandoned_claims_saying(const std::string& folder, const char* subcommand);

}  // namespace gyrolume_cli
