/*
 * Puts a capture's settings into words that can be compared, and reads encoded frames back out of
 * a movie left by an earlier run. open checks the movie's first video track against the expected
 * frame size and grid, then hands the open file and the table of sample places to the new object.
 * sample needs both: the table says where a frame's bytes lie, the file supplies them.
 */
#include "cli/kept_views.h"

#include <sys/stat.h>

#include <sstream>

#include "quicktime/movie_file_reader.h"

namespace gyrolume_cli {

std::string capture_settings(const checked_capture& checked, const capture_job& job) {
    const capture_options& o = checked.options;
    if (o.interactive || !job.sheet.empty()) return {};
    std::ostringstream text;
    // The model as it is now: another file under the same name is another capture.
    struct stat model = {};
    // A model that cannot be examined gives the empty text. With no model path the struct stays
    // zeroed, so the model-file line is still written and is the same in each such run.
    if (!job.model.empty() && ::stat(job.model.c_str(), &model) != 0) return {};
    text << "model " << job.model << "\nmodel-file " << model.st_dev << ":" << model.st_ino << ":" << model.st_size
         << ":" << model.st_mtim.tv_sec << "." << model.st_mtim.tv_nsec << "\nmovie " << job.movie << "\ngrid "
         << o.rows << "x" << o.columns << (o.upper_hemisphere ? " upper" : "") << "\nlight-follows " << o.light_follows
         << "\nstereo " << o.stereo << " " << o.parallax << "\nsize " << o.size << "\neye " << o.eye << "\ntarget "
         << o.target << "\nzoom " << (o.zoom ? std::to_string(*o.zoom) : "") << "\nlight " << o.light << "\nmodule "
         << o.module << "\ncodec " << o.codec << " " << o.quality << "\noutside " << o.allow_outside_references
         << "\nopens-at " << checked.opening_frame << "\n";
    return text.str();
}

std::optional<kept_views> kept_views::open(const std::string& path, int width, int height, int views) {
    auto opened = quicktime::file::open_for_reading(path);
    if (!opened) return std::nullopt;
    auto movie = quicktime::read_movie_file(*opened);
    auto size = opened->size();
    if (!movie || !size) return std::nullopt;
    for (const quicktime::track& track : movie->tracks) {
        if (track.content.handler_type != quicktime::codes::vide) continue;
        // Track dimensions are 16.16 fixed point: a width of 320 is stored as 20971520, and the
        // shift brings back 320.
        if ((track.width >> 16) != width || (track.height >> 16) != height) return std::nullopt;
        auto places = quicktime::sample_places(track, *size);
        if (!places || places->empty() || places->size() > std::size_t(views)) return std::nullopt;
        kept_views kept;
        // The file is moved only once every check has passed; copies of a kept_views then share
        // this one open file.
        kept.movie_ = std::make_shared<quicktime::file>(std::move(*opened));
        kept.places_ = std::move(*places);
        return kept;
    }
    return std::nullopt;
}

bool kept_views::sample(int index, std::vector<std::uint8_t>& bytes) const {
    if (index < 0 || index >= count()) return false;
    const quicktime::sample_place& place = places_[std::size_t(index)];
    bytes.resize(place.size);
    if (base::status failed = movie_->read_at(place.offset, bytes.data(), bytes.size()))
        throw std::runtime_error("the views kept from the stopped capture cannot be read: " + base::describe(*failed));
    return true;
}

}  // namespace gyrolume_cli
