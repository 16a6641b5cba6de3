/*
 * Makes a QuickTime object movie from a list of pictures, one view each. photo_run::add leaves a
 * fitting picture in its own file, turns it without decoding, or queues it; finish_decoding
 * encodes the queue on several threads into a scratch file of frames. What ties this together is
 * samples_, which says for each view in which file its bytes lie and where. write then describes
 * those places in a scratch movie of references and has it converted into the output. The order
 * counts: the first picture settles codec and size, and the queue must be empty before the places
 * are read.
 */
#include "photos/photo_movie.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "budgets/budgets.h"
#include "host/movie_output/codecs.h"
#include "host/render/worker_pool.h"
#include "photos/jpeg_colour.h"
#include "photos/lossless_turn.h"
#include "photos/other_formats.h"
#include "photos/picture_scaling.h"
#include "photos/picture_decoding.h"
#include "photos/picture_inspection.h"
#include "photos/web_frames.h"
#include "quicktime/data_reference.h"
#include "quicktime/free_file.h"
#include "quicktime/held_files.h"
#include "quicktime/linear_movie_writer.h"
#include "quicktime/movie_toolbox.h"
#include "quicktime/sample_table.h"

namespace photos {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t time_scale = 600, frame_duration = 60;  // ten views a second when spinning

std::string size_text(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// One view's bytes: a range of a picture file or of the file of encoded frames.
struct sample_place {
    std::size_t file = 0;  // index into the run's files
    std::uint64_t offset = 0, size = 0;
};

// A file of the library's own beside the output, removed when the run ends.
class scratch_file {
public:
    // The path is asked of the file that was made, since its name need not be the one wanted.
    static base::result<scratch_file> create(const std::string& wanted, const std::string& avoid) {
        auto made = quicktime::create_free_file(wanted, avoid);
        if (!made) return made.failure();
        scratch_file scratch;
        scratch.out = std::move(*made);
        scratch.path = scratch.out.path();
        return scratch;
    }
    scratch_file() = default;
    // A moved-from string may keep its text, so the path is cleared by hand; otherwise both
    // objects would remove the file.
    scratch_file(scratch_file&& other) noexcept : out(std::move(other.out)), path(std::move(other.path)) { other.path.clear(); }
    // A scratch_file gets its file when it is constructed, which is why encoded_ is filled with
    // emplace.
    scratch_file& operator=(scratch_file&&) = delete;
    // An empty path means that there is nothing to remove, as after a move. The file is closed
    // first because some systems do not remove an open one.
    ~scratch_file() {
        if (path.empty()) return;
        out.close();
        quicktime::remove_file(path);
    }
    quicktime::file out;
    std::string path;
};

// The cover-and-crop of a picture to the wanted size: scaled by the larger ratio, then the
// excess cut evenly from both sides.
base::result<rgb_picture> fitted(const rgb_picture& picture, picture_size wanted) {
    if (picture.width == wanted.width && picture.height == wanted.height) return picture;
    // The larger ratio leaves no side short. For 400x300 into 200x200 the ratios are 0.5 and
    // 0.667; the second gives 267x200, of which 67 columns are cut, 33 on the left and 34 on the
    // right.
    const double scale = std::max(double(wanted.width) / picture.width, double(wanted.height) / picture.height);
    // Rounding must not give a side below the wanted one: the unsigned subtractions for left and
    // top would wrap.
    const auto scaled_width = std::max(wanted.width, std::uint32_t(std::lround(picture.width * scale)));
    const auto scaled_height = std::max(wanted.height, std::uint32_t(std::lround(picture.height * scale)));
    auto resized = scaled(picture, scaled_width, scaled_height);
    if (!resized) return resized;
    if (scaled_width == wanted.width && scaled_height == wanted.height) return resized;
    rgb_picture cropped;
    cropped.width = wanted.width;
    cropped.height = wanted.height;
    // The pixels are copied with their values unchanged, so they still need the profile that
    // explains them.
    cropped.profile = resized->profile;
    cropped.pixels.resize(std::size_t(wanted.width) * wanted.height * 3);
    const std::uint32_t left = (scaled_width - wanted.width) / 2, top = (scaled_height - wanted.height) / 2;
    for (std::uint32_t y = 0; y < wanted.height; ++y)
        std::copy_n(&resized->pixels[((std::size_t(top) + y) * scaled_width + left) * 3], std::size_t(wanted.width) * 3,
                    &cropped.pixels[std::size_t(y) * wanted.width * 3]);
    return cropped;
}

// One run over the pictures: add is called for each in order, with the index counting from 0, and
// then write once. It ends with the removal of the scratch file of frames.
class photo_run {
public:
    photo_run(const std::string& output, const photo_movie_options& options) : output_(output), options_(options) {}

    base::status add(const std::string& path, std::size_t index);
    base::status write();
    const photo_movie_summary& summary() const { return summary_; }
    // Decodes, sizes and encodes the pictures waiting, on every core, and puts them in their places.
    base::status finish_decoding();

private:
    // Without a place the sample is appended as the next view; with one it fills the entry that
    // add reserved.
    base::status add_sample(const std::vector<std::uint8_t>& sample, std::optional<std::size_t> at = std::nullopt);

    // A picture that must be decoded, held until a batch of them is decoded at once.
    struct decoding_job {
        std::size_t sample = 0;  // its place in samples_
        std::string path;
        std::vector<std::uint8_t> bytes;
        picture_facts facts;
        std::optional<rgb_picture> decoded;  // when the size had to be found by decoding
        // Set only for a picture that is to shrink: the size its decoding must still cover.
        std::optional<picture_size> covering;
        std::vector<std::uint8_t> encoded;
        std::optional<base::error> failure;
    };
    std::vector<decoding_job> waiting_;
    // The sum of the upright pixels of all jobs in waiting_, reset together with it.
    std::uint64_t waiting_pixels_ = 0;
    // The index of the file among those the movie's samples come from.
    base::status file_index(const std::string& path, std::size_t& index);
    // Data reference indices are 16-bit; one is kept for the encoded frames.
    static constexpr std::size_t max_files = 65534;

    // Both are references to the caller's objects, which must outlive the run.
    const std::string& output_;
    const photo_movie_options& options_;
    host::frame_codec codec_ = host::frame_codec::jpeg;
    std::optional<picture_size> size_;  // every view's size, once known
    std::string first_path_;
    std::vector<std::string> files_;  // absolute, each once
    // From a path to its position in files_; file_index extends the two together.
    std::map<std::string, std::size_t> file_indices_;
    std::vector<sample_place> samples_;
    // Made with the first encoded sample, so a run that keeps every picture writes no file of
    // frames. held_ is declared after it and so destroyed before it: the reading handle on the
    // frames goes before the file is removed.
    std::optional<scratch_file> encoded_;
    // The files whose bytes the movie copies, held open from when they were checked until the
    // copy: the flatten reads these, never whatever their names lead to by then.
    std::vector<quicktime::held_file> held_;
    photo_movie_summary summary_;
};

base::status photo_run::file_index(const std::string& path, std::size_t& index) {
    // Only a new path can be refused; one already listed is still found when the list is full.
    if (files_.size() == max_files && !file_indices_.count(path))
        return base::error{base::error::kind::unsupported,
                                "a movie's media names at most " + std::to_string(max_files) + " files", 0, path};
    // emplace leaves an existing entry alone, so a picture named twice keeps its first index and
    // is listed once.
    auto known = file_indices_.emplace(path, files_.size());
    if (known.second) files_.push_back(path);
    index = known.first->second;
    return std::nullopt;
}

base::status photo_run::add_sample(const std::vector<std::uint8_t>& sample, std::optional<std::size_t> at) {
    if (!encoded_) {
        auto made = scratch_file::create(output_ + ".frames", output_);
        if (!made) return made.failure();
        encoded_.emplace(std::move(*made));
    }
    // Read before the write: the bytes written so far are where this sample begins.
    const std::uint64_t offset = encoded_->out.written();
    if (auto failed = encoded_->out.write(sample.data(), sample.size())) return failed;
    std::size_t file = 0;
    if (auto failed = file_index(fs::absolute(encoded_->path).string(), file)) return failed;
    // Batches are encoded late, so position in the frames file need not follow the order of the
    // views; the reserved place keeps that order.
    if (at)
        samples_[*at] = {file, offset, sample.size()};
    else
        samples_.push_back({file, offset, sample.size()});
    return std::nullopt;
}

base::status photo_run::finish_decoding() {
    // A job is queued only after add has set size_, so size_ can be read once this test is passed.
    if (waiting_.empty()) return std::nullopt;
    host::worker_pool& pool = host::worker_pool::shared();
    const host::frame_encoding encoding{codec_, options_.quality};
    const picture_size size = *size_;
    // Each task touches its own job and nothing else that changes. The scratch file, files_ and
    // samples_ are left to the loop after the pool, so no lock is needed.
    pool.run(int(waiting_.size()), pool.worker_count() + 1, [&](int i) {
        decoding_job& job = waiting_[std::size_t(i)];
        // An exception becomes the failure of its own job, so that it is reported like a decoding
        // error, with the picture's path filled in below.
        try {
            // Already there when add had to decode the picture to learn its size.
            if (!job.decoded) {
                auto picture = decode_picture(memory_source(job.bytes, job.path), job.facts, job.covering);
                if (!picture) return void(job.failure = picture.failure());
                job.decoded = std::move(*picture);
            }
            auto sized = fitted(*job.decoded, size);
            // The full-size pixels are released before the encoding, which needs only the fitted
            // ones; with many jobs at once this lowers the peak of memory.
            job.decoded.reset();
            if (!sized) return void(job.failure = sized.failure());
            job.encoded = host::encode_rgb8(sized->pixels.data(), int(sized->width), int(sized->height), encoding);
            // A JPEG frame keeps the colours its picture's profile gives the values.
            if (codec_ == host::frame_codec::jpeg && !sized->profile.empty()) {
                const std::string with = with_icc_profile(
                        {reinterpret_cast<const char*>(job.encoded.data()), job.encoded.size()}, sized->profile);
                job.encoded.assign(with.begin(), with.end());
            }
        } catch (const std::exception& failure) {
            job.failure = base::error{base::error::kind::io, std::string("cannot encode the frame: ") + failure.what(), 0, ""};
        }
    });
    // Going through the jobs in their order reports the earliest picture that failed, whichever
    // thread finished first.
    for (decoding_job& job : waiting_) {
        if (job.failure) {
            if (job.failure->path.empty() || job.failure->path == job.path) job.failure->path = job.path;
            return job.failure;
        }
        if (auto failed = add_sample(job.encoded, job.sample)) return failed;
    }
    waiting_.clear();
    waiting_pixels_ = 0;
    return std::nullopt;
}

// On success exactly one entry is added to samples_, whichever way the picture takes; for a queued
// one it stays empty until its batch is encoded.
base::status photo_run::add(const std::string& path, std::size_t index) {
    auto opened = quicktime::file::open_for_reading(path);
    if (!opened) return opened.failure();
    auto bytes = opened->size();
    if (!bytes) return bytes.failure();
    const byte_source source = file_source(*opened, *bytes);
    auto facts = inspect_picture(source);
    if (!facts) return facts.failure();

    if (index == 0) {
        first_path_ = path;
        // Without a codec in the options the first picture decides for the whole movie: PNG for a
        // PNG file, JPEG for anything else.
        codec_ = options_.codec ? *options_.codec
                                : facts->format == picture_format::png ? host::frame_codec::png : host::frame_codec::jpeg;
    }
    std::optional<rgb_picture> decoded;
    picture_size upright{facts->width, facts->height};
    // Only a picture passed on as it is may be beyond the pixel budget.
    const bool may_be_kept = (facts->kept == passthrough::jpeg && codec_ == host::frame_codec::jpeg) ||
                             (facts->kept == passthrough::png && codec_ == host::frame_codec::png);
    // Asked before any decoding. With a size or fit option even a picture of a fitting format may
    // have to be scaled, and so decoded.
    if (!may_be_kept || options_.size || options_.fit)
        if (auto refused = check_decoded_pixels(path, upright.width, upright.height)) return refused;
    if (upright.width == 0) {  // only decoding tells
        auto picture = decode_picture(source, *facts);
        if (!picture) return picture.failure();
        upright = {picture->width, picture->height};
        // Kept for the job, so that the picture is not decoded a second time.
        decoded = std::move(*picture);
    }
    // The movie's size is settled here by the first picture, either from the option or from its
    // own sides, and later pictures are measured against it.
    if (index == 0 && options_.size) size_ = completed_size(*options_.size, upright);
    if (!size_) size_ = upright;
    const bool same_size = upright.width == size_->width && upright.height == size_->height;
    if (!same_size && !options_.size && !options_.fit)
        return base::error{base::error::kind::refused,
                                size_text(upright.width, upright.height) + ", and the first picture (" + first_path_ +
                                    ") is " + size_text(size_->width, size_->height) +
                                    "; --size WxH or --fit scales every picture to one size",
                                0, path};
    // A file can serve as a frame only when both its size and its coding are the movie's.
    const bool kept = same_size && ((facts->kept == passthrough::jpeg && codec_ == host::frame_codec::jpeg) ||
                                    (facts->kept == passthrough::png && codec_ == host::frame_codec::png));
    if (kept) {
        std::size_t file = 0;
        const std::string absolute = fs::absolute(path).string();
        if (auto failed = file_index(absolute, file)) return failed;
        // The sample is the whole file, from its first byte to the size measured when it was
        // opened.
        samples_.push_back({file, 0, *bytes});
        held_.emplace_back(absolute, std::move(*opened));
        ++summary_.kept;
        return std::nullopt;
    }
    const bool turned = facts->turn != orientation::as_stored;
    // Where only decoding told the sides, the check above saw 0x0; this one sees the real ones.
    if (auto refused = check_decoded_pixels(path, upright.width, upright.height)) return refused;
    // From here on the whole file is held in memory. A kept picture has already returned and is
    // not bound by this budget.
    if (source.size > budgets::limit(budgets::picture_file_bytes))
        return base::error{base::error::kind::invalid_data, budgets::over(budgets::picture_file_bytes, source.size), 0,
                           path};
    std::vector<std::uint8_t> stored(std::size_t(source.size));
    if (auto failed = source.read_exactly(0, stored.data(), stored.size())) return failed;
    if (same_size && turned && facts->kept == passthrough::jpeg_turned && codec_ == host::frame_codec::jpeg) {
        // Nothing comes back when the turn would not be perfect, and the picture then goes on to
        // be decoded like the others.
        if (auto upright_bytes = turned_losslessly(stored, facts->turn)) {
            ++summary_.turned;
            // Can be appended at once, since pictures still waiting have already reserved their
            // places before it.
            return add_sample(*upright_bytes);
        }
    }
    // Counted under one heading only, with turning first: a picture both turned and scaled counts
    // as turned.
    ++(turned ? summary_.turned : !same_size ? summary_.scaled : summary_.encoded);
    // Decoded later, with others at once: the size that the scale needs to cover, as fitted scales.
    const double scale = std::max(double(size_->width) / upright.width, double(size_->height) / upright.height);
    // Rounded up, where fitted rounds to the nearest, so that the size asked of the decoder is not
    // below the one fitted makes.
    const picture_size covering{std::uint32_t(std::ceil(upright.width * scale)),
                                std::uint32_t(std::ceil(upright.height * scale))};
    waiting_pixels_ += std::uint64_t(upright.width) * upright.height;
    // The empty entry holds this view's place in the order; the job remembers its index.
    samples_.push_back({});
    waiting_.push_back({samples_.size() - 1, path, std::move(stored), *facts, std::move(decoded),
                        scale < 1 ? std::optional(covering) : std::nullopt, {}, std::nullopt});
    // As many at once as there are threads, and no more pixels than a few of the largest pictures.
    const host::worker_pool& pool = host::worker_pool::shared();
    // With 7 workers the eighth waiting picture starts the batch; large pictures start it sooner,
    // at four times the pixel budget.
    if (waiting_.size() >= std::size_t(pool.worker_count() + 1) ||
        waiting_pixels_ >= 4 * budgets::limit(budgets::picture_pixels))
        return finish_decoding();
    return std::nullopt;
}

// Needs at least one picture added, because size_ is read without a test.
base::status photo_run::write() {
    // Jobs still waiting have empty places in samples_; they must be filled before the sample
    // table is built.
    if (auto failed = finish_decoding()) return failed;
    summary_.views = samples_.size();
    summary_.size = *size_;
    if (encoded_) {
        // Closed so that the frames are complete on disk, then opened again for reading and held
        // under the same absolute path that add_sample gave to file_index.
        if (auto failed = encoded_->out.close()) return failed;
        auto frames = quicktime::file::open_for_reading(encoded_->path);
        if (!frames) return frames.failure();
        held_.emplace_back(fs::absolute(encoded_->path).string(), std::move(*frames));
    }
    quicktime::linear_movie_format format;
    const host::codec_record& codec = host::record_of(codec_);
    format.codec = codec.quicktime_code;
    format.width = std::uint16_t(size_->width);
    format.height = std::uint16_t(size_->height);
    format.time_scale = time_scale;
    format.compressor_name = codec.compressor_name;

    quicktime::movie description;
    description.time_scale = time_scale;
    description.next_track_id = 2;
    quicktime::track video;
    video.id = 1;
    // Track sides are 16.16 fixed point: 640 becomes 0x02800000.
    video.width = std::int32_t(format.width) << 16;
    video.height = std::int32_t(format.height) << 16;
    video.content = quicktime::new_media(quicktime::codes::vide, time_scale);
    quicktime::media& m = video.content;
    // The list must start empty, so that reference i + 1 is files_[i].
    m.references.clear();
    // One reference and one description a file; the flattened movie keeps one description.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        m.references.push_back(quicktime::file_data_reference(files_[i]));
        std::vector<std::uint8_t> entry = quicktime::video_sample_description(format);
        // Reference and description indices count from 1, and here they are equal: the file at
        // index 0 has reference 1 and description 1.
        quicktime::set_description_reference_index(entry, std::uint16_t(i + 1));
        m.samples.descriptions.push_back(std::move(entry));
    }
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        const sample_place& place = samples_[i];
        m.samples.sizes.push_back(std::uint32_t(place.size));
        // Every sample is a chunk of its own, and its offset counts within the file that its
        // description refers to.
        m.samples.chunk_offsets.push_back(place.offset);
        const std::uint32_t description = std::uint32_t(place.file + 1);
        // A run is opened only where the file changes. Samples from files 0, 0, 1 give two runs:
        // from chunk 1 with description 1, and from chunk 3 with description 2.
        if (m.samples.chunk_runs.empty() || m.samples.chunk_runs.back().description_index != description)
            m.samples.chunk_runs.push_back({std::uint32_t(i + 1), 1, description});
    }
    m.samples.sample_count = std::uint32_t(samples_.size());
    // One entry covers all samples, as each lasts equally long: 36 views of 60 units make a
    // duration of 2160.
    m.samples.times = {{m.samples.sample_count, frame_duration}};
    m.duration = std::uint64_t(m.samples.sample_count) * frame_duration;
    video.duration = m.duration;
    video.has_edits = true;
    // A single edit plays the whole media from its start; 0x10000 is a rate of 1 in 16.16 fixed
    // point.
    video.edits = {quicktime::edit{video.duration, 0, 0x10000}};
    description.duration = video.duration;
    description.tracks.push_back(std::move(video));

    const qtvr::object_view_ranges& ranges = options_.ranges;
    // The view asked for, or the first column at eye level.
    const qtvr::grid_angles grid = qtvr::grid_over(ranges, options_.rows, options_.columns);
    const qtvr::grid_view view = qtvr::nearest_view(grid, options_.initial ? options_.initial->first : ranges.start_pan,
                                                    options_.initial ? options_.initial->second : 0.0f)
                                         .value_or(qtvr::grid_view{});
    // The movie's current time is that of the chosen view, so that it opens there.
    description.current_time = std::uint32_t(qtvr::time_of_view(view, options_.columns, 1, frame_duration));

    auto linear = scratch_file::create(output_ + ".pictures.mov", output_);
    if (!linear) return linear.failure();
    // Only the movie atom is written: the samples stay in the files that its references name.
    const std::vector<std::uint8_t> movie_atom = quicktime::build_movie_atom(description);
    if (auto failed = linear->out.write(movie_atom.data(), movie_atom.size())) return failed;
    // Closed first, since the conversion is given the path and not this handle.
    if (auto failed = linear->out.close()) return failed;

    // The linear movie is this run's own: its references name the pictures wherever they are.
    quicktime::allow_outside_references(true);
    const qtvr::conversion_outcome outcome =
            qtvr::write_object_movie(linear->path.c_str(), output_.c_str(), options_.rows, options_.columns, ranges);
    // Switched off again before the outcome is looked at, so that both returns below leave it off.
    quicktime::allow_outside_references(false);
    if (outcome.written()) return std::nullopt;
    return base::error{base::error::kind::io,
                            std::string(outcome.failed_step) + " failed with QuickTime result " +
                                std::to_string(outcome.code) + (outcome.cause.empty() ? "" : ": " + outcome.cause),
                            0, output_};
}

}  // namespace

// More pictures than views are refused, fewer only bring a warning, and the views at the end stay
// without a picture.
base::status write_photo_movie(const std::vector<std::string>& pictures, const std::string& output,
                                    const photo_movie_options& options, const photo_movie_callbacks& callbacks) {
    // Widened before the multiplication, so that it is done in long.
    const long views = long(options.rows) * options.columns;
    if (pictures.empty())
        return base::error{base::error::kind::refused, "no pictures", 0, output};
    if (long(pictures.size()) > views)
        return base::error{base::error::kind::refused,
                                std::to_string(pictures.size()) + " pictures are more than the " +
                                    std::to_string(views) + " views of a grid of " + std::to_string(options.rows) +
                                    " x " + std::to_string(options.columns),
                                0, output};
    // With 34 pictures for 36 views the warning names views 35 to 36.
    if (long(pictures.size()) < views)
        callbacks.warn(std::to_string(pictures.size()) + " pictures for the " + std::to_string(views) +
                       " views of a grid of " + std::to_string(options.rows) + " x " + std::to_string(options.columns) +
                       ": views " + std::to_string(pictures.size() + 1) + " to " + std::to_string(views) +
                       " are missing");
    photo_run run(output, options);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Asked before each picture; returning here destroys the run, which removes its file of
        // frames.
        if (!callbacks.keep_going())
            return base::error{base::error::kind::interrupted, "stopped", 0, output};
        if (auto failed = run.add(pictures[i], i)) {
            if (failed->path.empty()) failed->path = pictures[i];
            // A picture before it, waiting to be decoded, may have failed first.
            if (auto earlier = run.finish_decoding()) return earlier;
            return failed;
        }
        // Counts the pictures taken in, of which some may still wait for their decoding.
        callbacks.progress(i + 1, pictures.size());
    }
    if (auto failed = run.write()) return failed;
    // Called only once the output is written, when the summary also holds the number of views and
    // their size.
    callbacks.finished(run.summary());
    return std::nullopt;
}

}  // namespace photos
