/*
 * Runs photos::write_photo_movie on small pictures forged in memory and checks what it leaves on
 * disk. Each test writes its pictures to a scratch folder, has a movie made from them, and then
 * reads that movie back through the quicktime and qtvr readers, or compares the text of the error.
 * Kept pictures are compared byte for byte with their source; encoded ones are decoded with
 * libjpeg-turbo and judged by size or colour. The fixture holds the folder, the output path and
 * the warnings, so samples() and record() describe the last movie written and must follow a write
 * that succeeded.
 */
#include "photos/photo_movie.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>

#include "photos/jpeg_colour.h"
#include "tests/support/picture_forge.h"
#include "tests/support/variable_set.h"
#include "qtvr/navg_record.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_table.h"
#include "tests/support/test_files.h"
#include "win32/stand_in_control.h"

namespace {

using namespace photos_forge;
using quicktime_testing::read_bytes;
using quicktime_testing::scratch_folder;
using quicktime_testing::write_bytes;

// A status from write() tests true when it holds an error, so success is ASSERT_FALSE and a
// failure is read with base::describe(*failed). The movie reader's result goes the other way: it
// tests true when there is a movie.
class photo_movie : public ::testing::Test {
protected:
    // The handler is set through a free function and so outlives the fixture object; TearDown has
    // to put it back to null or it would carry over into later tests.
    void SetUp() override { win32_stand_in::set_beep_handler([](unsigned) {}); }
    void TearDown() override { win32_stand_in::set_beep_handler(nullptr); }

    // Files are numbered from 1, and the expected error texts depend on that. A second call in the
    // same test starts at IMG_1 again, so it replaces the earlier pictures and the paths from the
    // first call then lead to the new ones.
    std::vector<std::string> pictures(const std::vector<bytes>& files, const char* extension = ".jpg") {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < files.size(); ++i) {
            paths.push_back(folder / ("IMG_" + std::to_string(i + 1) + extension));
            write_bytes(paths.back(), files[i]);
        }
        return paths;
    }
    // Only the warning callback is replaced; progress, keep_going and finished keep their
    // defaults. Warnings pile up over several calls in one test, so check them before the next
    // write.
    base::status write(const std::vector<std::string>& paths, const photos::photo_movie_options& options) {
        photos::photo_movie_callbacks callbacks;
        callbacks.warn = [this](const std::string& text) { warnings.push_back(text); };
        return photos::write_photo_movie(paths, output, options, callbacks);
    }
    // Each sample of the movie's video track, as bytes.
    std::vector<bytes> samples() {
        // EXPECT, as ASSERT cannot be used in a function that returns a value; the explicit return
        // below keeps a failed read from being dereferenced.
        auto m = quicktime::read_movie_file(output);
        EXPECT_TRUE(m.ok()) << base::describe(m.failure());
        std::vector<bytes> out;
        if (!m) return out;
        // Chunk offsets count from the start of the file, so the whole file is loaded and sliced.
        const bytes whole = read_bytes(output);
        const auto& table = m->tracks.at(0).content.samples;
        quicktime::for_each_chunk(table, [&](const quicktime::chunk_span& chunk) {
            // One entry per chunk, which equals one per picture only while the writer puts a
            // single sample in each chunk. If it ever grouped samples, the comparisons with the
            // source files would fail here first.
            out.emplace_back(whole.begin() + long(chunk.offset), whole.begin() + long(chunk.offset + chunk.bytes));
            return true;
        });
        return out;
    }
    qtvr::navg_record record() {
        auto m = quicktime::read_movie_file(output);
        for (const auto& item : m->items)
            if (item.type == quicktime::codes::NAVG) return *qtvr::read_navg_record(item.payload);
        // Not fatal: the caller goes on with a default record, so expectations that follow may
        // fail as well. Look at this message first.
        ADD_FAILURE() << "no record";
        return {};
    }

    scratch_folder folder;
    // Initialised from folder, so it must stay declared after it.
    std::string output = folder / "spin.mov";
    std::vector<std::string> warnings;
};

photos::photo_movie_options grid(std::int16_t rows, std::int16_t columns) {
    photos::photo_movie_options options;
    options.rows = rows;
    options.columns = columns;
    return options;
}

// RGB of a JPEG, decoded by libjpeg-turbo.
bytes decoded(const bytes& jpeg, int& width, int& height) {
    // The header is read first because its width and height size the buffer: 40 by 24 gives 2880
    // bytes. The pitch of 0 asks for rows packed without padding, which the index arithmetic of
    // callers relies on.
    tjhandle d = tjInitDecompress();
    int subsampling = 0, colour_space = 0;
    tjDecompressHeader3(d, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colour_space);
    bytes rgb(std::size_t(width) * height * 3);
    tjDecompress2(d, jpeg.data(), jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0);
    tjDestroy(d);
    return rgb;
}

TEST_F(photo_movie, keeps_baseline_jpeg_files_byte_for_byte_and_leaves_nothing_else) {
    std::vector<bytes> files;
    // A different last argument per picture makes the files differ, so views written in the wrong
    // order would show in the comparison.
    for (int i = 0; i < 6; ++i) files.push_back(baseline_jpeg(64, 48, i));
    ASSERT_FALSE(write(pictures(files), grid(1, 6)));
    EXPECT_EQ(samples(), files);
    auto m = quicktime::read_movie_file(output);
    ASSERT_TRUE(m.ok());
    // Pictures of one size and format share a single sample description.
    EXPECT_EQ(m->tracks.at(0).content.samples.descriptions.size(), 1u);
    // The pictures and the movie: no scratch file is left.
    std::size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(folder.path())) entries += e.path().extension() == ".mov" ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    EXPECT_TRUE(warnings.empty());
}

// Whoever may write the photos' folder swaps a checked photo for a link to a private file, and
// another for a different picture, once every photo has been read: the movie keeps the bytes
// that were checked.
TEST_F(photo_movie, copies_each_photo_as_it_was_checked_whatever_its_name_leads_to_later) {
    // All four pictures are 64 by 48, so a swapped one could not be caught by its size; only the
    // bytes of the samples tell them apart.
    const std::vector<bytes> files = {baseline_jpeg(64, 48, 1), baseline_jpeg(64, 48, 2)};
    const std::vector<std::string> paths = pictures(files);
    const std::string secret = folder / "secret.jpg";
    write_bytes(secret, baseline_jpeg(64, 48, 9));
    photos::photo_movie_callbacks callbacks;
    callbacks.progress = [&](std::size_t done, std::size_t total) {
        // The swap waits for the last progress call, when the movie is still being made:
        // write_photo_movie has not returned yet.
        if (done != total) return;
        // The old name has to go first, since create_symlink fails on a path that exists.
        std::filesystem::remove(paths[0]);
        std::filesystem::create_symlink(secret, paths[0]);
        std::filesystem::remove(paths[1]);
        write_bytes(paths[1], baseline_jpeg(64, 48, 8));
    };
    ASSERT_FALSE(photos::write_photo_movie(paths, output, grid(1, 2), callbacks));
    EXPECT_EQ(samples(), files);
}

// A progressive JPEG whose last scan is repeated, as an attacker would to hold the decoder for a
// minute: refused by its count of scans before any is decoded.
TEST_F(photo_movie, refuses_a_jpeg_of_more_scans_than_its_budget_before_decoding_it) {
    const bytes rgb = gradient_rgb(64, 48);
    tjhandle encoder = tjInitCompress();
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself, hence tjFree. The
    // data is copied into a vector before that.
    ASSERT_EQ(tjCompress2(encoder, rgb.data(), 64, 0, 48, TJPF_RGB, &encoded, &size, TJSAMP_420, 90, TJFLAG_PROGRESSIVE), 0);
    bytes progressive(encoded, encoded + size);
    tjFree(encoded);
    tjDestroy(encoder);
    // Starts at the two-byte end marker and walks back to the nearest ff da, the start-of-scan
    // marker.
    std::size_t last_scan = progressive.size() - 2;
    while (last_scan > 0 && !(progressive[last_scan] == 0xff && progressive[last_scan + 1] == 0xda)) --last_scan;
    ASSERT_GT(last_scan, 0u);
    // The last scan from its marker up to, but without, the end marker. It is a copy, as inserting
    // into the vector would invalidate iterators into itself.
    const bytes scan(progressive.begin() + long(last_scan), progressive.end() - 2);
    // The 64 copies go in before the end marker, so the file still ends properly. With the scans
    // already there the count is at least 65, just past the limit of 64.
    for (int i = 0; i < 64; ++i) progressive.insert(progressive.end() - 2, scan.begin(), scan.end());
    const auto failed = write(pictures({progressive}), grid(1, 1));
    ASSERT_TRUE(failed);
    const std::string said = base::describe(*failed);
    // Only the start and the end of the message are compared; what lies between them is left open.
    // rfind from position 0 is a test for a prefix.
    EXPECT_EQ(said.rfind(folder / "IMG_1.jpg: ", 0), 0u) << said;
    const std::string refusal = "scans, more than the limit of 64 scans for the scans of one JPEG that is decoded "
                                "(GYROLUME_JPEG_SCANS raises it)";
    EXPECT_EQ(said.substr(said.size() - refusal.size()), refusal) << said;
}

// Reads of no bytes, from a picture of none and from an Exif segment of nothing but its
// signature, copy nothing from nowhere (the sanitizer's build checks it).
TEST_F(photo_movie, reads_nothing_from_an_empty_picture_or_an_empty_exif_block) {
    const auto empty = write(pictures({bytes{}}), grid(1, 1));
    ASSERT_TRUE(empty);
    EXPECT_EQ(base::describe(*empty), folder / "IMG_1.jpg" + ": 0: not a picture this program reads");
    const auto exif = write(pictures({with_exif(baseline_jpeg(16, 16), bytes{})}), grid(1, 1));
    ASSERT_TRUE(exif);
    // 12 is where the TIFF header would begin: 2 bytes of start marker, 2 of segment marker, 2 of
    // length and 6 of Exif signature.
    EXPECT_EQ(base::describe(*exif), folder / "IMG_1.jpg" + ": 12: Exif: shorter than a TIFF header");
}

TEST_F(photo_movie, records_a_one_row_spin_at_eye_level) {
    ASSERT_FALSE(write(pictures({baseline_jpeg(16, 16, 0), baseline_jpeg(16, 16, 1), baseline_jpeg(16, 16, 2),
                                 baseline_jpeg(16, 16, 3)}),
                       grid(1, 4)));
    const qtvr::navg_record r = record();
    EXPECT_EQ(r.rows, 1);
    EXPECT_EQ(r.columns, 4);
    EXPECT_EQ(qtvr::degrees_of(r.start_pan), 0.0);
    // The end of the range is recorded, not the pan of the last column, which for four columns in
    // a full turn is 270.
    EXPECT_EQ(qtvr::degrees_of(r.end_pan), 360.0);
    EXPECT_EQ(qtvr::degrees_of(r.start_tilt), 0.0);
    EXPECT_EQ(qtvr::degrees_of(r.end_tilt), 0.0);
    EXPECT_EQ(qtvr::degrees_of(r.initial_tilt), 0.0);
    EXPECT_EQ(qtvr::degrees_of(r.initial_pan), 0.0);
}

TEST_F(photo_movie, takes_the_ranges_and_the_nearest_view_to_the_initial_one) {
    std::vector<bytes> files;
    for (int i = 0; i < 9; ++i) files.push_back(baseline_jpeg(16, 16, i));
    photos::photo_movie_options options = grid(3, 3);
    options.ranges = {-60.0f, 60.0f, 30.0f, -30.0f};
    // Three columns over -60 to 60 stand at -60, 0 and 60, and three rows at 30, 0 and -30. Pan 55
    // is nearest to 60 and tilt -1 to 0, so the record holds the view's own angles and not those
    // asked for.
    options.initial = std::make_pair(55.0f, -1.0f);
    ASSERT_FALSE(write(pictures(files), options));
    const qtvr::navg_record r = record();
    EXPECT_EQ(qtvr::degrees_of(r.start_pan), -60.0);
    EXPECT_EQ(qtvr::degrees_of(r.end_pan), 60.0);
    EXPECT_EQ(qtvr::degrees_of(r.start_tilt), 30.0);
    EXPECT_EQ(qtvr::degrees_of(r.end_tilt), -30.0);
    // The last column of the middle row.
    EXPECT_EQ(qtvr::degrees_of(r.initial_pan), 60.0);
    EXPECT_EQ(qtvr::degrees_of(r.initial_tilt), 0.0);
    auto m = quicktime::read_movie_file(output);
    // Views run row by row from 0: row 1 times 3 columns plus column 2 is view 5, and the movie
    // opens at that view's time.
    EXPECT_EQ(m->current_time, 5u * std::uint32_t(r.frame_duration));
}

// In a full turn both ends are the same view, so the step is 360 / 8 = 45 degrees, not 360 / 7.
// From 360 down to 0, pan 90 is (360 - 90) / 45 = column 6 and pan 225 is column 3; from 0 down to
// -360, pan -90 is column 2 and is recorded as -90, not as 270.
TEST_F(photo_movie, a_full_turn_backwards_opens_at_the_view_asked_and_records_its_pan) {
    struct turn { float start_pan, end_pan, initial_pan; int column; };
    for (const turn t : {turn{0, -360, -90, 2}, turn{360, 0, 90, 6}, turn{360, 0, 225, 3}}) {
        SCOPED_TRACE(std::to_string(t.start_pan) + " to " + std::to_string(t.end_pan) + " at " + std::to_string(t.initial_pan));
        std::vector<bytes> files;
        for (int i = 0; i < 8; ++i) files.push_back(baseline_jpeg(16, 16, i));
        photos::photo_movie_options options = grid(1, 8);
        options.ranges = {t.start_pan, t.end_pan, 0.0f, 0.0f};
        options.initial = std::make_pair(t.initial_pan, 0.0f);
        // Each pass writes over the pictures and the movie of the one before, so this also needs
        // an existing output to be replaced.
        ASSERT_FALSE(write(pictures(files), options));
        const qtvr::navg_record r = record();
        EXPECT_EQ(qtvr::degrees_of(r.initial_pan), t.initial_pan);
        auto m = quicktime::read_movie_file(output);
        EXPECT_EQ(m->current_time, std::uint32_t(t.column) * std::uint32_t(r.frame_duration));
    }
}

TEST_F(photo_movie, turns_a_rotated_photo_upright_and_encodes_only_it) {
    const bytes plain = baseline_jpeg(40, 24, 1);
    // Stored 24 wide and 40 high, to be turned a quarter clockwise: its marker moves to the top right.
    const bytes rotated = with_exif(baseline_jpeg(24, 40, 2), exif_tiff(6, false));
    ASSERT_FALSE(write(pictures({plain, rotated}), grid(1, 2)));
    const std::vector<bytes> kept = samples();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], plain);
    EXPECT_NE(kept[1], rotated);
    int width = 0, height = 0;
    const bytes rgb = decoded(kept[1], width, height);
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 24);
    // The thresholds are loose because JPEG does not return exact colours.
    auto red_at = [&](int x, int y) {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return p[0] > 200 && p[1] < 60 && p[2] < 60;
    };
    EXPECT_TRUE(red_at(width - 2, 1));
    // Without this, a picture red all over would pass; it also rules out a marker still at the top
    // left.
    EXPECT_FALSE(red_at(1, 1));
}

TEST_F(photo_movie, names_the_first_picture_of_another_size) {
    const auto paths = pictures({baseline_jpeg(40, 24), baseline_jpeg(40, 24, 1), baseline_jpeg(40, 25, 2)});
    const auto failed = write(paths, grid(1, 3));
    ASSERT_TRUE(failed);
    EXPECT_EQ(base::describe(*failed), paths[2] + ": 40x25, and the first picture (" + paths[0] +
                                                ") is 40x24; --size WxH or --fit scales every picture to one size");
    // A refusal leaves nothing at the output path, not even a partial movie.
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(photo_movie, scales_every_picture_to_the_size_asked) {
    photos::photo_movie_options options = grid(1, 2);
    options.size = photos::picture_size{20, 12};
    // The second picture is 41 wide, which would be refused without a size. Covering 20 by 12
    // scales it by 12 / 24 to 20.5 by 12, and the half column left over is cropped.
    ASSERT_FALSE(write(pictures({baseline_jpeg(40, 24), baseline_jpeg(41, 24, 1)}), options));
    for (const bytes& sample : samples()) {
        int width = 0, height = 0;
        decoded(sample, width, height);
        EXPECT_EQ(width, 20);
        EXPECT_EQ(height, 12);
    }
}

// A photo encoded again keeps the colours its profile gives its values, as a photo kept byte for
// byte does: each scaled frame carries its own photo's RGB profile, and one without has none.
TEST_F(photo_movie, a_scaled_photo_keeps_its_colour_profile) {
    std::string profile(600, '\x5a');
    // Bytes 16 to 19 of an ICC header name the colour space. The rest is filler, so this passes
    // only while the profile is carried along as bytes and not checked in full.
    profile.replace(16, 4, "RGB ");
    const bytes plain = baseline_jpeg(40, 24);
    const std::string with = photos::with_icc_profile({reinterpret_cast<const char*>(plain.data()), plain.size()}, profile);
    photos::photo_movie_options options = grid(1, 2);
    // Half the source size, so both frames have to be encoded again and the profile cannot survive
    // by mere copying.
    options.size = photos::picture_size{20, 12};
    ASSERT_FALSE(write(pictures({bytes(with.begin(), with.end()), baseline_jpeg(40, 24, 1)}), options));
    const std::vector<bytes> frames = samples();
    ASSERT_EQ(frames.size(), 2u);
    const auto profile_of = [](const bytes& frame) {
        return photos::rgb_icc_profile({reinterpret_cast<const char*>(frame.data()), frame.size()});
    };
    EXPECT_EQ(profile_of(frames[0]), profile);
    EXPECT_EQ(profile_of(frames[1]), "");
}

TEST_F(photo_movie, keeps_png_files_byte_for_byte_as_png_samples) {
    const std::vector<bytes> files = {png_file(32, 16), png_file(32, 16, 1)};
    ASSERT_FALSE(write(pictures(files, ".png"), grid(1, 2)));
    EXPECT_EQ(samples(), files);
    auto m = quicktime::read_movie_file(output);
    const auto& description = m->tracks.at(0).content.samples.descriptions.at(0);
    // A sample description starts with a 32-bit size, followed by the four-character format; the
    // trailing space belongs to the code.
    EXPECT_EQ(std::string(description.begin() + 4, description.begin() + 8), "png ");
}

TEST_F(photo_movie, warns_of_missing_views_and_refuses_more_pictures_than_views) {
    const auto paths = pictures({baseline_jpeg(16, 16), baseline_jpeg(16, 16, 1), baseline_jpeg(16, 16, 2)});
    ASSERT_FALSE(write(paths, grid(1, 4)));
    // Views are counted from 1 in the text. Too few pictures only bring a warning, and the missing
    // view gets no sample of its own.
    EXPECT_EQ(warnings, std::vector<std::string>{"3 pictures for the 4 views of a grid of 1 x 4: views 4 to 4 are missing"});
    EXPECT_EQ(samples().size(), 3u);
    const auto failed = write(paths, grid(1, 2));
    ASSERT_TRUE(failed);
    // No single picture is at fault here, so the message names the output instead.
    EXPECT_EQ(base::describe(*failed), output + ": 3 pictures are more than the 2 views of a grid of 1 x 2");
}

TEST_F(photo_movie, stops_at_a_picture_it_cannot_read_and_leaves_no_movie) {
    // The segment at offset 2 gives its length as 100 and would end at byte 104, but the file has
    // only 12 bytes.
    auto paths = pictures({baseline_jpeg(16, 16), bytes{0xff, 0xd8, 0xff, 0xe0, 0, 100, 1, 2, 3, 4, 5, 6}});
    const auto failed = write(paths, grid(1, 2));
    ASSERT_TRUE(failed);
    EXPECT_EQ(base::describe(*failed), paths[1] + ": 2: a segment runs past the end of the file");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A photo beyond the pixel budget goes in as it is; only one that must be decoded is refused.
TEST_F(photo_movie, holds_the_pixel_budget_only_against_pictures_it_decodes) {
    // 40 by 32 is 1280 pixels, over this limit. The variable has to stay set for both writes, so
    // the object lives until the end of the test.
    testing_support::variable_set limit("GYROLUME_PICTURE_PIXELS", "1000");
    const bytes large = baseline_jpeg(40, 32, 1);
    ASSERT_FALSE(write(pictures({large}), grid(1, 1)));
    EXPECT_EQ(samples(), std::vector<bytes>{large});
    photos::photo_movie_options scaled = grid(1, 1);
    // The target of 320 pixels is within the limit, so the refusal can only come from the size of
    // the source.
    scaled.size = photos::picture_size{20, 16};
    const auto paths = pictures({large});
    const auto refused = write(paths, scaled);
    ASSERT_TRUE(refused);
    EXPECT_EQ(base::describe(*refused), paths[0] + ": 40x32: 1280 pixels, more than the limit of 1000 pixels for one "
                                                   "picture (GYROLUME_PICTURE_PIXELS raises it)");
}

}  // namespace
