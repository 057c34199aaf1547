/*
 * Works out the data folder afresh on each call: the override if one is set, else the first
 * non-empty environment variable, else a folder under the working directory.
 */
#include "platform/scene/Storage.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace Storage {
namespace {

// Being local to the function, the override is built on first use, whatever the order of static
// initialisation.
std::optional<std::filesystem::path>& Override() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::filesystem::path FromEnvironment() {
    if (const char* dir = std::getenv("WILDACRE_DATA_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "wildacre";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "wildacre";
    }
    return std::filesystem::current_path() / "wildacre-data";
}

} // namespace

std::string PersistentDataPath() {
    std::filesystem::path folder = Override() ? *Override() : FromEnvironment();
    std::string text = folder.lexically_normal().string();
    // Normalising keeps a trailing separator, so "/data/" is cut to "/data" here; the size test
    // leaves a lone "/" whole.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

void SetPersistentDataPath(const std::filesystem::path& folder) {
    Override() = folder;
}

void ResetPersistentDataPath() {
    Override().reset();
}

bool EnsurePersistentDataFolder() {
    std::error_code error;
    std::filesystem::create_directories(PersistentDataPath(), error);
    // The result of create_directories is false for a folder that already exists, so the error
    // code and this check decide instead.
    return !error && std::filesystem::is_directory(PersistentDataPath(), error);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace Storage
