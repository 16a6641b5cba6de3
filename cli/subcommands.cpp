// The table of subcommands: one line per subcommand.
#include "cli/subcommand.h"

namespace gyrolume_cli {

const std::vector<subcommand>& subcommands() {
    static const std::vector<subcommand> table = {
    };
    return table;
}

}  // namespace gyrolume_cli
