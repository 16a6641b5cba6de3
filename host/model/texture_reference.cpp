/*
 * Turns the text by which a model names an image into the image's bytes, in two steps.
 * resolve_texture_reference works on the text alone and touches no file: it yields a path, or the
 * decoded bytes of a data: URI. read_texture_source then returns those bytes or opens and reads
 * the path; an empty file string is what tells it that no file is to be read. Both steps report
 * trouble as texture_error and compare sizes with the texture_file_bytes budget before making room
 * for the data.
 */
#include "host/model/texture_reference.h"

#include "budgets/budgets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// RFC 4648 base64, padding optional, nothing but the alphabet inside.
std::vector<std::uint8_t> decode_base64(const std::string& text, std::size_t begin) {
    std::vector<std::uint8_t> out;
    // Three bytes for each four characters, and three more for an incomplete last group, so the
    // vector never has to grow.
    out.reserve((text.size() - begin) / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t end = text.size();
    while (end > begin && text[end - 1] == '=') --end;
    // Padding was cut off the end beforehand, so a '=' met in here stands in the middle and is
    // refused like any other foreign character.
    for (std::size_t i = begin; i < end; ++i) {
        char c = text[i];
        int value = c >= 'A' && c <= 'Z' ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+' ? 62
                    : c == '/' ? 63
                               : -1;
        if (value < 0) throw texture_error("the data: URI is not valid base64");
        // Six bits a character, the first ending up highest. "AAEC" gives 0, 0, 4, 2, which is
        // 0x000102 and so the bytes 0, 1, 2.
        bits = bits << 6 | std::uint32_t(value);
        if (++count == 4) {
            out.push_back(std::uint8_t(bits >> 16));
            out.push_back(std::uint8_t(bits >> 8));
            out.push_back(std::uint8_t(bits));
            bits = 0;
            count = 0;
        }
    }
    // A single character left over carries six bits, too few for a byte.
    if (count == 1) throw texture_error("the data: URI is not valid base64");
    // Two characters left hold 12 bits, of which the top 8 are a byte; three hold 18 bits and give
    // two bytes. "/w" is 63 and 48, together 0xFF0, and shifted by 4 that is 255.
    if (count >= 2) out.push_back(std::uint8_t(bits >> (count == 2 ? 4 : 10)));
    if (count == 3) out.push_back(std::uint8_t(bits >> 2));
    return out;
}

// %XX escapes, as a URI without ;base64 holds its bytes.
std::vector<std::uint8_t> decode_percent(const std::string& text, std::size_t begin) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = begin; i < text.size(); ++i) {
        // A '%' without two hex digits after it is kept as it stands. Testing the digits first
        // also means that stoi cannot fail.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(std::uint8_t(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(std::uint8_t(text[i]));
        }
    }
    return out;
}

// "scheme:" of two letters or more; one letter and a colon is a Windows drive.
bool has_scheme(const std::string& reference) {
    std::size_t colon = reference.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
    // Looks only at what precedes the first colon, so a slash there, as in "a/b:c.png", makes the
    // reference a path.
    return std::all_of(reference.begin(), reference.begin() + std::ptrdiff_t(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

// Data URIs are handled before has_scheme is asked, since it would count "data:" as a scheme and
// have it refused.
texture_source resolve_texture_reference(const std::string& model_folder, const std::string& reference) {
    if (reference.empty()) throw texture_error("the reference is empty");
    if (reference.compare(0, 5, "data:") == 0) {
        std::size_t comma = reference.find(',');
        if (comma == std::string::npos) throw texture_error("the data: URI has no data");
        // Measured on the encoded text, four characters for three bytes, so that an oversized URI
        // is refused before it is decoded: a limit of 3000 bytes admits 4000 characters, the comma
        // included.
        if (reference.size() - comma > budgets::limit(budgets::texture_file_bytes) / 3 * 4)
            throw texture_error("the data: URI holds " + budgets::over(budgets::texture_file_bytes));
        // The marker must stand right before the comma; the test of comma keeps the subtraction
        // from wrapping on a short URI such as "data:,x".
        bool base64 = comma >= 7 && reference.compare(comma - 7, 7, ";base64") == 0;
        return {{}, base64 ? decode_base64(reference, comma + 1) : decode_percent(reference, comma + 1)};
    }
    if (has_scheme(reference)) throw texture_error("only local files and data: URIs are followed");
    std::string path = reference;
    std::replace(path.begin(), path.end(), '\\', '/');
    // open takes a C string and would stop at the zero byte, reading another file than the one
    // named.
    if (path.find('\0') != std::string::npos) throw texture_error("the reference holds a zero byte");
    bool absolute = path[0] == '/' || (path.size() > 1 && path[1] == ':');
    // With no model folder a relative path stays as it is, and so is looked up from the working
    // directory.
    if (!absolute && !model_folder.empty()) path = model_folder + "/" + path;
    return {path, {}};
}

std::vector<std::uint8_t> read_texture_source(const texture_source& source) {
    if (source.file.empty()) return source.bytes;
    // Not blocking on a FIFO's writer, and refusing anything but a regular file once open.
    int fd = ::open(source.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw texture_error(std::strerror(errno));
    // Closes the descriptor on every way out from here on, the throws included.
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } close_at_end{fd};
    struct stat status;
    // Asks about the open descriptor, not the path, so that the file checked is the file read even
    // if the path is replaced meanwhile.
    if (fstat(fd, &status) != 0) throw texture_error(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) throw texture_error("not a regular file");
    if (std::uint64_t(status.st_size) > budgets::limit(budgets::texture_file_bytes))
        throw texture_error(budgets::over(budgets::texture_file_bytes, std::uint64_t(status.st_size)));
    std::vector<std::uint8_t> bytes(std::size_t(status.st_size));
    std::size_t done = 0;
    // A read may return less than was asked for, so it goes on until the size found above is
    // reached.
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw texture_error(std::strerror(errno));
        if (got == 0) break;
        done += std::size_t(got);
    }
    // If the file shrank after its size was taken, the loop ended early; this drops the zeros that
    // were never overwritten.
    bytes.resize(done);
    return bytes;
}

}  // namespace host
