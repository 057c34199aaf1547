#pragma once

#include "core/Result.h"
#include "profile/UserData.h"

#include <cstdint>
#include <string>
#include <vector>

// Loads and saves the profile in "UserData.game" in the persistent data folder.
//
// Beside the file the game keeps the last three good saves before it, "UserData.game.bak-1" (the
// newest) to "-3", rotated by each save that changes the file. One game at a time holds the data
// folder: a second one started on the same folder reads the profile but never saves.
class SaveSystem {
public:
    static constexpr int BackupCount = 3;

    // Replaces the save file with the whole profile, after moving the file it replaces into the backups.
    // A failure (the folder held by another game or not readable, a full disk) is logged and returned;
    // the game goes on.
    static core::Status Save(const UserData& userData);

    // The saved profile, repaired; a new profile when there is no file. A file that cannot be read as a
    // profile (a damaged one, or anything but a regular file) is kept aside under a new name and
    // replaced by the newest backup that reads, or else by a new profile; the player is told (Notice).
    static UserData Load();

    // Repairs an old or damaged profile in place so that both dictionaries hold all keys, every part has
    // an item, every owned list has at least one item and the round is at least 1.
    static UserData& ValidUserData(UserData& userData);

    static std::string SavePath();
    static std::string BackupPath(int number); // number 1 to BackupCount

    // What the player should be told about the save file (a damaged file kept aside, a backup brought
    // back, a folder that cannot be read or is in use), each thing once per run; empty when there is
    // nothing new. TakeNotice hands it over and clears it.
    static const std::string& Notice();
    static std::string TakeNotice();

    // Reading and writing a given file, without repairs (the profile tool uses them). Writing refuses a
    // profile that reading would refuse (too large, too many entries), so it never makes a file the
    // game would throw away.
    static core::Result<UserData> ReadFile(const std::string& path);
    static core::Status WriteFile(const std::string& path, const UserData& userData);

    // Puts backup `number` back as the save file; the file it replaces is kept aside (its new name is
    // returned, or empty when there was none). For the profile tool: it takes the folder's lock.
    static core::Result<std::string> RestoreBackup(int number);

    // The stream a profile is saved as, refused when reading it back would fail.
    static core::Result<std::vector<std::uint8_t>> EncodeChecked(const UserData& userData);
};
