/*
 * Runs libjpeg over a JPEG and writes the samples into the caller's buffer, turning libjpeg's
 * errors, warnings and the watch's interruptions into a returned string, empty on success. The
 * outer function owns what needs cleaning up and sets the callbacks; the inner one makes the
 * libjpeg calls under setjmp. Callbacks reach the shared state through client_data and leave by
 * longjmp with 1 for a fault, whose text is in message, or 2 for an interruption, whose text is in
 * interruption.
 */
#include "photos/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "budgets/budgets.h"
#include "photos/decoding_watch.h"

namespace photos {

namespace {

// libjpeg ends a decode by calling error_exit, which must not return: back to the setjmp, with
// the message. Nothing with a destructor lives between the two.
struct decode_state {
    jpeg_error_mgr errors = {};
    jpeg_progress_mgr progress = {};
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX] = {};
    const decoding_watch* watch = nullptr;
    int max_scans = 0;
    std::string interruption;
};

decode_state& state_of(j_common_ptr info) { return *static_cast<decode_state*>(info->client_data); }

extern "C" void on_error(j_common_ptr info) {
    decode_state& state = state_of(info);
    (*info->err->format_message)(info, state.message);
    std::longjmp(state.back, 1);
}

// A warning (level -1) is corrupt data: refused, as TurboJPEG's TJFLAG_STOPONWARNING does.
extern "C" void on_message(j_common_ptr info, int level) {
    if (level < 0) on_error(info);
}

extern "C" void on_progress(j_common_ptr info) {
    decode_state& state = state_of(info);
    // Stored in the state, which outlives the jump, so the reason can still be read after it; an
    // empty one means carry on.
    state.interruption = state.watch->interruption();
    if (!state.interruption.empty()) std::longjmp(state.back, 2);
    // Counted here too for a frame whose markers no one counted first: every scan is another pass.
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > state.max_scans) {
        // Copied into the plain array first: the temporary string is gone by the end of this
        // statement, before the jump skips any destructors.
        std::snprintf(state.message, sizeof state.message, "%s", budgets::over(budgets::jpeg_scans).c_str());
        std::longjmp(state.back, 1);
    }
}

// Everything of libjpeg's between setjmp and longjmp: no C++ object is made here.
int decode(decode_state& state, jpeg_decompress_struct& info, std::string_view jpeg, const jpeg_scaled_output& into,
           JSAMPROW* rows) {
    // Gives 0 on the direct call, and 1 or 2 when a callback jumps back here.
    if (int how = setjmp(state.back)) return how;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), (unsigned long)jpeg.size());
    jpeg_read_header(&info, TRUE);
    // Set after the header is read, because jpeg_read_header fills in defaults for these fields.
    info.out_color_space = into.cmyk ? JCS_CMYK : JCS_EXT_RGB;
    info.dct_method = JDCT_ISLOW;
    info.scale_num = (unsigned)into.scale_num;
    info.scale_denom = (unsigned)into.scale_denom;
    jpeg_calc_output_dimensions(&info);
    // The caller sized its buffer and the row pointers for this width and height, so a different
    // size must stop here, before any row is written.
    if (info.output_width != into.width || info.output_height != into.height) {
        std::snprintf(state.message, sizeof state.message, "the decoder's scaled size %ux%u is not the %ux%u expected",
                      info.output_width, info.output_height, into.width, into.height);
        return 1;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        // Called directly as well as by libjpeg, so the watch is asked before each batch of rows.
        on_progress(reinterpret_cast<j_common_ptr>(&info));
        // May deliver fewer rows than asked for; output_scanline moves on by those delivered, and
        // the loop asks for the rest.
        jpeg_read_scanlines(&info, rows + info.output_scanline, info.output_height - info.output_scanline);
    }
    jpeg_finish_decompress(&info);
    return 0;
}

}  // namespace

std::string decode_jpeg_into(std::string_view jpeg, const jpeg_scaled_output& into, bool* interrupted) {
    const decoding_watch watch;
    decode_state state;
    state.watch = &watch;
    // Clamped because libjpeg counts scans in an int.
    state.max_scans = int(std::min<std::uint64_t>(budgets::limit(budgets::jpeg_scans), INT32_MAX));
    jpeg_decompress_struct info = {};
    info.err = jpeg_std_error(&state.errors);
    state.errors.error_exit = on_error;
    state.errors.emit_message = on_message;
    state.progress.progress_monitor = on_progress;
    // Set before the create call, which keeps err and client_data but clears the other fields;
    // progress therefore has to wait until after it.
    info.client_data = &state;
    jpeg_create_decompress(&info);
    info.progress = &state.progress;
    // Rows are packed without padding: 40 pixels take 120 bytes as RGB and 160 as CMYK. The
    // caller's buffer must hold height times this.
    const std::size_t row_bytes = std::size_t(into.width) * (into.cmyk ? 4 : 3);
    std::vector<JSAMPROW> rows(into.height);
    for (std::uint32_t y = 0; y < into.height; ++y) rows[y] = into.samples + y * row_bytes;
    const int how = decode(state, info, jpeg, into, rows.data());
    // Reached after success, fault and interruption alike, since each of them comes back through
    // decode's return value.
    jpeg_destroy_decompress(&info);
    if (interrupted) *interrupted = how == 2;
    if (how == 2) return state.interruption;
    if (how == 1) return state.message;
    return {};
}

}  // namespace photos
