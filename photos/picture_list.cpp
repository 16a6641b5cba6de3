/*
 * Builds the ordered list of pictures in a folder. list_folder walks the entries once, sorts each
 * into pictures or ignored by its kind and name, and orders both lists with natural_less. The
 * extensions come from the table of picture_formats, so a format added there is picked up here
 * too. Files are judged by name alone and are not opened.
 */
#include "photos/picture_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "budgets/budgets.h"
#include "photos/picture_inspection.h"

namespace photos {

namespace fs = std::filesystem;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t run_a = i, run_b = j;
            while (run_a < a.size() && is_digit(a[run_a])) ++run_a;
            while (run_b < b.size() && is_digit(b[run_b])) ++run_b;
            // Leading zeros do not count toward the number's size.
            std::size_t skip_a = i, skip_b = j;
            while (skip_a + 1 < run_a && a[skip_a] == '0') ++skip_a;
            while (skip_b + 1 < run_b && b[skip_b] == '0') ++skip_b;
            // Without leading zeros the longer run is the larger number, so runs of any length
            // compare without being converted and cannot overflow. "007" against "10" is 1 digit
            // against 2. The skip leaves at least one digit, so "000" counts as "0".
            const std::size_t digits_a = run_a - skip_a, digits_b = run_b - skip_b;
            if (digits_a != digits_b) return digits_a < digits_b;
            const int order = a.compare(skip_a, digits_a, b, skip_b, digits_b);
            if (order != 0) return order < 0;
            // Equal values with different zeros are settled here, before the text that follows is
            // looked at: "7b" sorts before "07a".
            if (run_a - i != run_b - j) return run_a - i < run_b - j;
            i = run_a;
            j = run_b;
            continue;
        }
        // Compared unsigned, so bytes from 0x80 up, as in UTF-8 names, sort after ASCII even where
        // char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name has run out, and it sorts first. Identical names both have 0 left and give false,
    // as std::sort requires of its comparison.
    return a.size() - i < b.size() - j;
}

const std::vector<std::string>& picture_extensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> all;
        for (const picture_format_record& record : picture_formats())
            all.insert(all.end(), record.extensions.begin(), record.extensions.end());
        return all;
    }();
    return extensions;
}

bool has_picture_extension(const std::string& name) {
    // The extension comes back with its dot, hence the "." added to each entry below.
    const std::string extension = lower(fs::path(name).extension().string());
    return std::any_of(picture_extensions().begin(), picture_extensions().end(),
                       [&](const std::string& e) { return extension == "." + e; });
}

base::result<picture_list> list_folder(const std::string& folder) {
    auto failure = [&](const std::string& reason) {
        return base::error{base::error::kind::io, reason, 0, folder};
    };
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return failure("cannot list the folder: " + error.message());
    picture_list list;
    std::vector<std::string> names;
    const std::uint64_t most_entries = budgets::limit(budgets::picture_folder_entries);
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) return failure("cannot list the folder: " + error.message());
        // Ignored entries count toward the budget too. The check comes before the entry is added,
        // so a folder with exactly most_entries passes and one more fails.
        if (names.size() + list.ignored.size() == most_entries) return failure(budgets::over(budgets::picture_folder_entries));
        const fs::directory_entry& entry = *entries;
        const std::string name = entry.path().filename().string();
        std::error_code kind_error;
        // A link to a picture counts as the picture; opening it later refuses anything but a regular file.
        const bool folder_entry = entry.is_directory(kind_error);
        // If the entry's kind cannot be read, is_directory answers false and the name decides.
        if (name[0] == '.' || folder_entry || !has_picture_extension(name)) list.ignored.push_back(entry.path().string());
        else names.push_back(name);
    }
    // A failed increment may leave the iterator at its end, which skips the check inside the loop.
    if (error) return failure("cannot list the folder: " + error.message());
    std::sort(names.begin(), names.end(), natural_less);
    std::sort(list.ignored.begin(), list.ignored.end(), natural_less);
    for (const std::string& name : names) list.files.push_back((fs::path(folder) / name).string());
    return list;
}

}  // namespace photos
