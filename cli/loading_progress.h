#pragma once
// What a terminal shows while a model loads, so that a large one is not a silent wait: after a
// second, the share read and the time so far, redrawn in place on a terminal, or one line
// elsewhere; and how long the load took, once it took that long.
#include <functional>
#include <cstdio>
#include <string>

#include "host/terminal_progress.h"

namespace gyrolume_cli {

class loading_progress {
public:
    using clock = std::function<double()>;  // seconds; none: the steady clock
    loading_progress(std::FILE* out, host::terminal_style style, const std::string& model, clock now = nullptr);
    ~loading_progress();  // the line put away, and the time said
    loading_progress(const loading_progress&) = delete;
    loading_progress& operator=(const loading_progress&) = delete;

    // The share read, 0 to 1, or below 0 when not known.
    void update(float share);

private:
    double seconds() const;

    std::FILE* out_;
    host::terminal_style style_;
    std::string model_;
    clock now_;
    double start_ = 0, drawn_at_ = 0;
    bool shown_ = false;
    int share_ = -1;  // percent, -1 when not known
};

}  // namespace gyrolume_cli
