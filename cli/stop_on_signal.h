#pragma once
// Once a signal asks to stop, every further write fails, and the writer abandons and removes
// its partial files as after any failure.
#include "cli/signals.h"
#include "quicktime/file.h"

namespace gyrolume_cli {

class stop_on_signal : public quicktime::system_layer {
public:
    base::status write_at(quicktime::file& target, std::uint64_t offset, const void* buffer,
                               std::size_t count) override {
        if (stop_signal()) return stopped(target);
        return system_layer::write_at(target, offset, buffer, count);
    }
    base::status append_from(quicktime::file& target, const quicktime::file& source, std::uint64_t offset,
                                  std::uint64_t count) override {
        if (stop_signal()) return stopped(target);
        return system_layer::append_from(target, source, offset, count);
    }

private:
    static base::error stopped(const quicktime::file& target) {
        return base::error{base::error::kind::interrupted, "stopped by " + signal_name(stop_signal()), 0,
                                target.path()};
    }
};

}  // namespace gyrolume_cli
