/*
 * Both the file and the model's folder are turned into real paths before they are compared, so the
 * test on the text of the two paths holds for ".." and symbolic links too.
 */
#include "host/model/model_references.h"

#include "base/paths.h"
#include "quicktime/file.h"

namespace host {

std::string resolve_model_reference(const model_reference_rule& rule, const std::string& reference,
                                    std::string& refusal) {
    refusal.clear();
    auto real = quicktime::real_path(reference);
    if (!real) {
        refusal = reference + ": " + real.failure().reason;
        return "";
    }
    if (std::string what = quicktime::not_regular_file(*real); !what.empty()) {
        refusal = reference + ": " + what + ", not a regular file";
        return "";
    }
    if (rule.allow_outside) return *real;
    const std::string folder = base::folder_part(rule.model_path);
    auto root = quicktime::real_path(folder.empty() ? "." : folder);
    if (!root) {
        refusal = reference + ": " + root.failure().reason;
        return "";
    }
    // The closing slash keeps a sibling out: for the folder /m/car the prefix is /m/car/, which
    // /m/carpet/a.png does not begin with. The root already ends in one.
    const std::string prefix = *root == "/" ? "/" : *root + "/";
    if (real->compare(0, prefix.size(), prefix) == 0) return *real;
    refusal = reference + (reference == *real ? "" : " (" + *real + ")") + ": outside the model's folder " + *root;
    return "";
}

}  // namespace host
