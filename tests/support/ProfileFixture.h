/*
 * Gives profile tests a private data folder, captured log lines and helpers for reading and
 * writing raw files. SetUp points the process-wide storage path and log sink at the fixture, and
 * TearDown puts them back before deleting the folder. A derived fixture that overrides either
 * method has to call this one as well.
 */
#pragma once

#include "platform/scene/Log.h"
#include "platform/scene/Storage.h"
#include "profile/UserData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace profile_test {

// The MS-NRBF samples and the reference profile kept in the tests' data folder.
inline std::filesystem::path NrbfData() {
    // Two steps up from this header's own path lead to the tests folder. The path is fixed when
    // compiling, so the source tree must still be in place when the tests run.
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "nrbf";
}

// A file that cannot be opened gives an empty vector rather than a failure, so a test that needs
// content should check the size. Stream buffer iterators keep whitespace bytes.
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh persistent data folder for each test, and the log lines written meanwhile.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two random numbers in the name make a clash between test processes running in parallel
        // unlikely.
        std::random_device random;
        folder = std::filesystem::temp_directory_path() /
                 ("wildacre-profile-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(folder);
        Storage::SetPersistentDataPath(folder);
        // The sink captures this fixture, so it must be replaced before the fixture is destroyed.
        previousSink = Log::SetSink([this](Log::Level level, std::string_view line) {
            logLines.emplace_back(level, std::string(line));
        });
    }

    void TearDown() override {
        Log::SetSink(previousSink);
        Storage::ResetPersistentDataPath();
        // With an error code the removal reports trouble instead of throwing, so a failed cleanup
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path SaveFilePath() const { return folder / "UserData.game"; }

    // Names of the files in the data folder, sorted.
    std::vector<std::string> FolderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no specified order; sorting lets tests compare against a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    std::vector<std::pair<Log::Level, std::string>> logLines;
    Log::Sink previousSink;
};

// Keys of a dictionary in their stored order.
template <class V> std::vector<std::string> KeysOf(const OrderedDictionary<V>& dictionary) {
    std::vector<std::string> keys;
    for (const auto& entry : dictionary) {
        keys.push_back(entry.first);
    }
    return keys;
}

// Has the same type as the result of KeysOf, so a dictionary's keys and their order can be
// compared with it directly.
inline std::vector<std::string> AllKeys() {
    return {UserData::Keys.begin(), UserData::Keys.end()};
}

} // namespace profile_test
