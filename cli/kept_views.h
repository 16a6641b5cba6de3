#pragma once
// The views a capture stopped by a signal kept, taken up by the next run of the same capture
// into the same folder: that run renders only the views still missing and writes the kept ones
// into its temporary movie as they were, so that its object movie is the one an uninterrupted
// capture makes, byte for byte.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/capture_batch.h"
#include "cli/capture_options.h"
#include "quicktime/file.h"
#include "quicktime/sample_places.h"

namespace gyrolume_cli {

// Everything that decides a capture's frames, in words: two runs whose settings are equal make
// the same frames. Empty for a capture that cannot be taken up (asked on the terminal, with a
// contact sheet, whose views the kept samples cannot give).
std::string capture_settings(const checked_capture& checked, const capture_job& job);

// The name of the kept views' movie once a run has taken them up into its own claim's views.
constexpr const char* kept_views_file = "kept.mov";

class kept_views {
public:
    // The kept temporary movie at path, when it is a movie of frames of the size given, with
    // no more frames than the grid; otherwise none (the capture starts from its first view).
    static std::optional<kept_views> open(const std::string& path, int width, int height, int views);

    int count() const { return int(places_.size()); }
    // The encoded sample of a kept frame; false for a frame past them.
    bool sample(int index, std::vector<std::uint8_t>& bytes) const;

private:
    std::shared_ptr<quicktime::file> movie_;
    std::vector<quicktime::sample_place> places_;
};

}  // namespace gyrolume_cli
