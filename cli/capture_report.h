#pragma once
// How a capture ended, said to the user: the movie and sheet made, a cancelled capture's views,
// where the views are kept when no object movie came of them, and the timing.
#include <memory>
#include <string>

#include "cli/capture_batch.h"
#include "cli/capture_options.h"
#include "cli/kept_views.h"
#include "cli/movie_cameras.h"
#include "cli/output_claim.h"
#include "host/movie_output/contact_sheet.h"
#include "host/stand_in_host.h"

namespace gyrolume_cli {

// What the run leaves for the report: the temporary movie's path (empty when the module never
// opened one), the contact sheet, whether any view showed something, and the host's figures.
struct capture_outcome {
    std::string temporary_movie;
    std::unique_ptr<host::contact_sheet> sheet;
    bool any_view_shown = false;
    std::string framing;  // the model's size and the camera's distance, in words
    host::host_statistics statistics;
    double run_seconds = 0;
    double occlusion_seconds = 0;  // the model's ambient occlusion, made once before the views
    double model_light_seconds = 0;  // of the rendering: the light from the model, made on the first view
    std::string settings;  // of the capture, for a later run to take up its views; "": none can
    std::shared_ptr<const kept_views> kept;  // the views taken up from a stopped run, if any
    // The views' cameras, kept with the movie when every view has one: none for stereo pairs.
    std::shared_ptr<camera_collector> cameras;
};

// Says how the capture of job ended, once the object movie the module wrote into the claim is
// put in place (over a file there only when replace); throws when it made no object movie
// (declined, or failed with the views kept) or could not put it in place. Answers the exit code.
// The movie put in place is told in `result`.
int report_capture(const checked_capture& checked, const capture_job& job, const capture_outcome& outcome,
                   output_claim& claim, bool replace, model_outcome& result);

// SIGTERM, SIGHUP or a second Ctrl-C: the host has completed the temporary movie and nothing
// was converted. Keeps the views in the claim for the next run of the same capture to take up
// and says where they are and the command that makes the object movie of them (or removes them,
// with --discard-on-abort), then throws stopped_by_signal.
[[noreturn]] void report_abort(int signal, int frames, const capture_outcome& outcome, output_claim& claim,
                               const checked_capture& checked, const capture_job& job);

}  // namespace gyrolume_cli
