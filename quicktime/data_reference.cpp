#include "quicktime/data_reference.h"

namespace quicktime {

namespace {
constexpr char file_scheme[] = "file://";
}

data_reference file_data_reference(const std::string& path) {
    data_reference reference;
    reference.type = codes::url;
    reference.flags = 0;
    std::string url = file_scheme + path;
    reference.data.assign(url.begin(), url.end());
    reference.data.push_back(0);
    return reference;
}

result<std::string> data_reference_path(const media& m, std::uint16_t index) {
    if (index < 1 || index > m.references.size())
        return error{error::kind::invalid_data, "data reference " + std::to_string(index) + " does not exist", 0,
                     m.home_path};
    const data_reference& reference = m.references[index - 1];
    if (reference.flags & 1) return m.home_path;
    if (reference.type == codes::url) {
        std::string url(reference.data.begin(), reference.data.end());
        url = url.substr(0, url.find('\0'));
        if (url.compare(0, sizeof file_scheme - 1, file_scheme) == 0) return url.substr(sizeof file_scheme - 1);
    }
    return error{error::kind::unsupported,
                 "data reference " + std::to_string(index) + " ('" + code_text(reference.type) +
                     "') names no file this library can find",
                 0, m.home_path};
}

}  // namespace quicktime
