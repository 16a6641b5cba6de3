/*
 * Loads a module's version resource through the Windows version API and compares it with fixed
 * expectations: the binary file and product versions, the translation pair and the version
 * strings. A missing block or fixed part ends the check at once with a single message, while later
 * mismatches are gathered, so one run can report several. The pointers that VerQueryValueA hands
 * out lead into the local buffer, which has to live as long as they are read.
 */
#include "tests/wine/version_resource.h"

#include <windows.h>

#include <cstdio>

namespace {

std::string version_text(DWORD most, DWORD least) {
    char text[48];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF);
    return text;
}

}  // namespace

std::vector<std::string> check_version_resource(const char* module_path) {
    std::vector<std::string> failures;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(module_path, &ignored);
    if (size == 0) return {"no version resource"};
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(module_path, 0, size, data.data())) return {"GetFileVersionInfoA failed"};

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
        return {"no fixed file information"};
    }
    const std::string file_version = version_text(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    const std::string product_version = version_text(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    if (file_version != "2.0.0.0") failures.push_back("file version " + file_version);
    if (product_version != "2.0.0.0") failures.push_back("product version " + product_version);

    WORD* translation = nullptr;
    // The length counts bytes, so 4 covers the language word and the code page word (0x04b0 is
    // 1200). The length test stands before the two reads, so a shorter block is never indexed.
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < 4 || translation[0] != 0x0411 || translation[1] != 0x04b0) {
        failures.push_back("the translation is not Japanese, code page 1200");
    }
    for (const char* name : {"FileVersion", "ProductVersion"}) {
        char* text = nullptr;
        const std::string path = std::string("\\StringFileInfo\\041104b0\\") + name;
        if (!VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || text == nullptr) {
            failures.push_back(std::string("no ") + name + " in block 041104b0");
        } else if (std::string(text) != "2.0.0.0") {
            failures.push_back(std::string(name) + " reads " + text);
        }
    }
    return failures;
}
