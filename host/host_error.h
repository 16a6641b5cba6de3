#pragma once
// The one error type of the stand-in host's operations; whatever a host call throws reaches the
// module as an exception, so the host's rooms and services all throw this.
#include <stdexcept>

namespace host {

// A failure of a host operation; it reaches the module as an exception.
struct host_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace host
