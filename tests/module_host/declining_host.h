#pragma once
// The smallest host a run needs: a scene whose dialog the user declines, or whose dialog
// throws when asked, with a count of what the run did to it.
#include <string>

#include "boundary/host_services.h"

struct declining_host_record {
    int dialogs_created = 0;
    int dialog_references = 0;  // outstanding: 0 once the run has given its dialog back
    std::string dialog_title;
    int other_scene_calls = 0;  // a declined run must make none
};

// What ask does: answer false, or throw this host's own exception into the module.
enum class ask_outcome { decline, throw_host_exception };

// The exception the host throws from ask.
struct host_exception {
    int code;
};

host_scene* make_declining_scene(declining_host_record& record, ask_outcome outcome);
void destroy_declining_scene(host_scene* scene);
