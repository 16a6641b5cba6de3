/*
 * Ties a directory's life to an object's scope. Copying is deleted because a second owner would
 * remove the folder while the first still uses it.
 */
#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class stand_in_test_folder {
public:
    stand_in_test_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gyrolume-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in the buffer itself, hence a mutable
        // string.
        path_ = mkdtemp(pattern.data());
    }
    ~stand_in_test_folder() {
        // The error_code overload reports a failure instead of throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    stand_in_test_folder(const stand_in_test_folder&) = delete;
    stand_in_test_folder& operator=(const stand_in_test_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }

private:
    std::filesystem::path path_;
};
