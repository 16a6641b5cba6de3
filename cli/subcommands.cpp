// The table of subcommands: one line per subcommand.
#include "cli/subcommand.h"
#include "cli/view_command.h"

namespace gyrolume_cli {

const std::vector<subcommand>& subcommands() {
    static const std::vector<subcommand> table = {
        {"view", "Write a self-contained HTML page that plays a movie in any browser, offline", attach_view},
    };
    return table;
}

}  // namespace gyrolume_cli
