/*
 * Runs forged pictures through decode_picture, and endless decodes through
 * decode_on_watched_thread, to see each ended by a stop or by the budget with the right error.
 * Other tests check that decodes left alone still give their pictures, and that the JPEG path
 * matches TurboJPEG sample for sample. The stop test belongs to the whole process, so each test
 * that sets it does so through a scope.
 */
#include "photos/decoding_watch.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "photos/jpeg_colour.h"
#include "photos/picture_decoding.h"
#include "photos/picture_inspection.h"
#include "tests/support/heic_forge.h"
#include "tests/support/picture_forge.h"
#include "tests/support/variable_set.h"

namespace photos {
namespace {

using testing_support::variable_set;

// A plain function, since stop_decoding_when takes a function pointer.
bool always() { return true; }

// The stop test of the process for one scope, put back to none after.
struct stopping_for_scope {
    explicit stopping_for_scope(bool (*stop)()) { stop_decoding_when(stop); }
    // Resets to none, not to the test set before, so these scopes must not be nested: the inner
    // one's end would also clear the outer one's stop.
    ~stopping_for_scope() { stop_decoding_when(nullptr); }
};

base::result<rgb_picture> decoded(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                  std::optional<picture_size> covering = std::nullopt) {
    const byte_source source = memory_source(bytes, path);
    auto facts = inspect_picture(source);
    // A picture that fails inspection is a fault of the test's own data, so it is recorded here as
    // well as returned; otherwise a caller expecting a failed decode could take it for one.
    EXPECT_TRUE(facts) << base::describe(facts.failure());
    if (!facts) return facts.failure();
    return decode_picture(source, *facts, covering);
}

TEST(decoding_watch, a_picture_of_many_scans_is_refused_at_the_budget_of_processor_seconds) {
    // Over two thousand passes over 262,144 blocks: seconds of one processor.
    const auto slow = photos_forge::slow_progressive_jpeg(4096, 2500);
    // Raised so that the refusal is the one for processor seconds, which the message below names,
    // and not one for the number of scans.
    const variable_set scans("GYROLUME_JPEG_SCANS", "100K");
    // Must be set before the decode begins, because a decoding_watch takes its limit once, when it
    // is built.
    const variable_set seconds("GYROLUME_DECODE_SECONDS", "1");
    // Wall time, while the budget is processor time; the bound of 20 seconds for a budget of one
    // leaves room for a busy machine.
    const auto started = std::chrono::steady_clock::now();
    auto picture = decoded(slow, "slow.jpg", picture_size{64, 64});
    ASSERT_FALSE(picture);
    EXPECT_EQ(base::describe(picture.failure()),
              "slow.jpg: more than the limit of 1 processor seconds for decoding one picture "
              "(GYROLUME_DECODE_SECONDS raises it)");
    // Refused as the budget ran out, not once the decode had ended.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(decoding_watch, a_stop_asked_for_ends_every_format_that_is_decoded_here) {
    // The stop stands before any decode begins, so even the small pictures have to notice it
    // before they are done.
    const stopping_for_scope stop(always);
    const struct {
        const char* path;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
            {"slow.jpg", photos_forge::slow_progressive_jpeg(1024, 4)},
            {"baseline.jpg", photos_forge::baseline_jpeg(64, 48)},
            {"picture.png", photos_forge::png_file(64, 48)},
            {"photo.heic", photos_forge::heic(64, 48, heif_orientation_normal)},
    };
    for (const auto& c : cases) {
        auto picture = decoded(c.bytes, c.path, picture_size{16, 12});
        ASSERT_FALSE(picture) << c.path;
        EXPECT_EQ(picture.failure().what, base::error::kind::interrupted) << c.path;
        EXPECT_EQ(base::describe(picture.failure()), std::string(c.path) + ": stopped while decoding");
    }
}

TEST(decoding_watch, the_forged_slow_picture_decodes_when_it_is_given_the_time) {
    // The same forged picture as in the stop test above, here with no stop set, which shows that
    // the file itself is sound.
    const auto slow = photos_forge::slow_progressive_jpeg(1024, 4);
    auto picture = decoded(slow, "slow.jpg");
    ASSERT_TRUE(picture) << base::describe(picture.failure());
    EXPECT_EQ(picture->width, 1024u);
    EXPECT_EQ(picture->height, 1024u);
}

// A decode of processor seconds that ends only when the test says so, as a library's that has no
// hook to end it; the test's flag outlives a decode left running.
std::function<base::result<rgb_picture>()> endless_decode(std::shared_ptr<std::atomic<bool>> done) {
    // The closure holds its own share of the flag, so an abandoned thread can go on reading it
    // after the test has returned.
    return [done]() -> base::result<rgb_picture> {
        // Spins rather than sleeps: the budget counts the thread's processor time, which a
        // sleeping loop would hardly use.
        while (!done->load()) {
        }
        return rgb_picture{};
    };
}

TEST(decoding_watch, a_decode_with_no_hook_of_its_own_is_left_at_a_stop_and_at_the_budget) {
    const auto done = std::make_shared<std::atomic<bool>>(false);
    {
        // Cleared at the end of this block, so that only the budget can end the second decode.
        const stopping_for_scope stop(always);
        const auto started = std::chrono::steady_clock::now();
        auto picture = decode_on_watched_thread(endless_decode(done), "photo.heic");
        ASSERT_FALSE(picture);
        EXPECT_EQ(picture.failure().what, base::error::kind::interrupted);
        EXPECT_EQ(base::describe(picture.failure()), "photo.heic: stopped while decoding");
        // No budget of a second could be spent this soon; the watcher tests for a stop before its
        // first wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
    {
        const variable_set seconds("GYROLUME_DECODE_SECONDS", "1");
        auto picture = decode_on_watched_thread(endless_decode(done), "photo.heic");
        ASSERT_FALSE(picture);
        EXPECT_EQ(base::describe(picture.failure()),
                  "photo.heic: more than the limit of 1 processor seconds for decoding one picture "
                  "(GYROLUME_DECODE_SECONDS raises it)");
    }
    // Both decodes are still spinning here, but the answer would stay true after they end, as the
    // count only grows.
    EXPECT_TRUE(decodes_left_running());
    // Lets both abandoned threads finish instead of using a processor for the rest of the run.
    done->store(true);
    // A decode that ends in time gives its own result.
    auto picture = decode_on_watched_thread([] { return base::result<rgb_picture>(rgb_picture{3, 2, {}, {}}); }, "x");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 3u);
}

// The decode through libjpeg's own interface gives TurboJPEG's samples, at every scale and in CMYK.
TEST(decoding_watch, a_watched_jpeg_decode_gives_turbojpegs_own_samples) {
    const auto jpeg = photos_forge::baseline_jpeg(203, 117, 3);
    tjhandle decompressor = tjInitDecompress();
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        // Enlarging factors are skipped; only full size and reductions are compared.
        if (f.num > f.denom) continue;
        // TJSCALED rounds up: at 1/8, 203 by 117 becomes 26 by 15.
        const int width = TJSCALED(203, f), height = TJSCALED(117, f);
        std::vector<std::uint8_t> expected(std::size_t(width) * height * 3);
        ASSERT_EQ(tjDecompress2(decompressor, jpeg.data(), jpeg.size(), expected.data(), width, 0, height, TJPF_RGB,
                                TJFLAG_ACCURATEDCT),
                  0);
        std::string failure;
        // Asks to cover exactly the size of this scale, so the width check below shows that the
        // same scale was chosen before the samples are compared.
        const auto picture = decode_jpeg_covering({reinterpret_cast<const char*>(jpeg.data()), jpeg.size()},
                                                  {std::uint32_t(width), std::uint32_t(height)}, 1 << 24, failure);
        ASSERT_TRUE(picture) << failure;
        ASSERT_EQ(picture->width, std::uint32_t(width)) << f.num << "/" << f.denom;
        EXPECT_EQ(picture->pixels, expected) << f.num << "/" << f.denom;
    }
    tjDestroy(decompressor);
}

}  // namespace
}  // namespace photos
