#pragma once
// Which files a model may name (its glTF buffers, its textures, the parts of a multi-file
// format): a model someone else made could name any file on the machine and have it rendered
// as geometry or pictures. A model reads only files in its own folder and below, once ".."
// and symbolic links are resolved, and only regular files; the user may lift the folder rule
// for a model they trust.
#include <string>

namespace host {

struct model_reference_rule {
    std::string model_path;
    bool allow_outside = false;  // --allow-outside-references
};

// The real path of the file that `reference` (as a reader would open it: absolute, or relative
// to the working folder) names, when the rule lets the model read it; otherwise empty, with
// why in refusal ("REFERENCE: outside the model's folder FOLDER").
std::string resolve_model_reference(const model_reference_rule& rule, const std::string& reference,
                                    std::string& refusal);

}  // namespace host
