// The table of subcommands: one line per subcommand.
#include "cli/subcommand.h"

namespace gyrolume_cli {

// The table is built on the first call and lasts until the program ends, so callers may keep the
// reference. Each row holds a pointer to its attach function; none runs here.
const std::vector<subcommand>& subcommands() {
    static const std::vector<subcommand> table = {
        {"capture", "render a model's views with the plug-in module into an object movie", attach_capture},
        {"convert", "turn a linear movie, or a turntable's photos, into a QuickTime VR object movie", attach_convert},
        {"info", "show a movie's tracks and its object-movie record", attach_info},
        {"view", "write a self-contained HTML page that plays a movie, or photos, in any browser, offline", attach_view},
    };
    return table;
}

}  // namespace gyrolume_cli
