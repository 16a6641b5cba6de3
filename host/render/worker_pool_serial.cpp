// The pool where the C++ runtime has no threads (MinGW-w64's win32 thread model, which the
// Windows module and its host share): every task runs on the caller, in order.
#include "host/render/worker_pool.h"

namespace host {

struct worker_pool::state {};

worker_pool::worker_pool(int) {}
worker_pool::~worker_pool() = default;

void worker_pool::run(int count, int, const std::function<void(int)>& task) {
    for (int i = 0; i < count; ++i) task(i);
}

void worker_pool::post(std::function<void()> task) { task(); }

int worker_pool::worker_count() const { return 0; }

int worker_pool::refused_count() const { return 0; }

const std::string& worker_pool::refusal() const {
    static const std::string none;
    return none;
}

worker_pool& worker_pool::shared() {
    static worker_pool pool(0);
    return pool;
}

// Tasks run in order, so whatever a task waits for is done already.
void worker_pool::wait_until(const std::atomic<int>&, int) {}

}  // namespace host
