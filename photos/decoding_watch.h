#pragma once
// What a decode checks often while it runs, however long one picture takes: whether the run was
// asked to stop (a signal), and whether the picture has had its budget of processor seconds.
// The decoders call `interruption` between rows, scans and reads.
#include <ctime>
#include <functional>
#include <string>

#include "base/error.h"
#include "photos/rgb_picture.h"

namespace photos {

// The run's own test of a stop, for every decode of the process from now on.
void stop_decoding_when(bool (*stop_requested)());

class decoding_watch {
public:
    // From now, on the calling thread's clock: a decode runs on one thread.
    decoding_watch();
    // Empty while the decode may go on; otherwise why it ends.
    std::string interruption() const;
    // Whether that was a stop asked for, not the budget.
    static bool stop_requested();

private:
    timespec started_ = {};
    double limit_seconds_ = 0;
};

// The reason of an interruption that is a stop, as the decoders give it.
extern const char* const decoding_stopped;

// The error of a decode that its watch ended (`why` is the watch's interruption): a stop, which
// the caller ends as its signal asks, or a refusal at the budget.
base::error interrupted_decode(const std::string& why, const std::string& path);

// A decode through a library that offers no hook to end it (libheif, libavcodec), on a thread of
// its own while the calling one watches: a stop, or the budget of processor seconds, ends the
// wait within a twentieth of a second with interrupted_decode's error, and the decode is left to
// run on until the process ends, which a stop or a refusal soon brings. `decode` owns what it
// uses. Where no thread can be started it runs on the calling one, unwatched.
base::result<rgb_picture> decode_on_watched_thread(std::function<base::result<rgb_picture>()> decode,
                                                   const std::string& path);
// Whether a decode was left running: the process then ends without running the destructors of
// its statics, which that thread may still use.
bool decodes_left_running();

}  // namespace photos
