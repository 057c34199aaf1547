#pragma once

#include "core/Result.h"
#include "profile/UserData.h"

#include <string>

// Loads and saves the profile in "UserData.game" in the persistent data folder.
class SaveSystem {
public:
    // Replaces the save file with the whole profile. A failure is logged and returned; the game goes on.
    static core::Status Save(const UserData& userData);

    // The saved profile, repaired; a new profile when there is no file. A file that cannot be read as a
    // profile is kept aside under a new name (logged with where it went) and a new profile is returned.
    static UserData Load();

    // Repairs an old or damaged profile in place so that both dictionaries hold all keys, every part has
    // an item, every owned list has at least one item and the round is at least 1.
    static UserData& ValidUserData(UserData& userData);

    static std::string SavePath();

    // Reading and writing a given file, without repairs (the profile tool uses them).
    static core::Result<UserData> ReadFile(const std::string& path);
    static core::Status WriteFile(const std::string& path, const UserData& userData);
};
