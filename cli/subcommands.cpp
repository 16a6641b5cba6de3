// The table of subcommands: one line per subcommand.
#include "cli/subcommand.h"

namespace gyrolume_cli {

handler attach_capture(CLI::App& app);

const std::vector<subcommand>& subcommands() {
    static const std::vector<subcommand> table = {
        {"capture", "render a model's views with the plug-in module into an object movie", attach_capture},
    };
    return table;
}

}  // namespace gyrolume_cli
