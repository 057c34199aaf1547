#include "profile/SaveSystem.h"

#include "platform/scene/Log.h"
#include "platform/scene/Storage.h"
#include "profile/ProfileFormat.h"
#include "profile/SaveFile.h"

core::Status SaveSystem::Save(const UserData& userData) {
    if (!Storage::EnsurePersistentDataFolder()) {
        Log::Warning("The profile was not saved: cannot create the folder " + Storage::PersistentDataPath());
        return core::Fail("cannot create the folder " + Storage::PersistentDataPath());
    }
    core::Status saved = WriteFile(SavePath(), userData);
    if (!saved) {
        Log::Warning("The profile was not saved: " + saved.ErrorMessage());
    }
    return saved;
}

UserData SaveSystem::Load() {
    const std::string path = SavePath();
    if (!Storage::FileExists(path)) {
        return UserData{}; // first run: valid as it is
    }
    core::Result<UserData> read = ReadFile(path);
    if (read) {
        return ValidUserData(*read);
    }
    core::Result<std::string> aside = SaveFile::MoveAside(path, SaveFile::TimeStamp());
    if (aside) {
        Log::Warning("The save file " + path + " could not be loaded (" + read.ErrorMessage() +
                     "). It was kept as " + *aside + "; the game continues with a new profile.");
    } else {
        Log::Error("The save file " + path + " could not be loaded (" + read.ErrorMessage() + ") and " +
                   aside.ErrorMessage() +
                   "; the game continues with a new profile, and the next save replaces it.");
    }
    return UserData{};
}

UserData& SaveSystem::ValidUserData(UserData& userData) {
    if (userData.currentRound <= 0) {
        userData.currentRound = 1;
    }

    if (!userData.equippedItems) {
        userData.equippedItems.emplace();
    }
    EquippedItems& equipped = *userData.equippedItems;
    for (std::size_t i = 0; i < UserData::KeyCount; ++i) {
        if (FindEntry(equipped, UserData::Keys[i]) == nullptr) {
            // A missing part gets its default below; a missing tame kind gets its own breed.
            std::optional<std::string> value;
            if (i >= UserData::PartKeyCount) {
                value = std::string(UserData::Keys[i]);
            }
            equipped.emplace_back(std::string(UserData::Keys[i]), std::move(value));
        }
    }
    for (std::size_t i = 0; i < UserData::PartKeyCount; ++i) {
        std::optional<std::string>& worn = *FindEntry(equipped, UserData::Keys[i]);
        if (!worn) {
            worn = std::string(UserData::DefaultItems[i]);
        }
    }

    if (!userData.ownItems) {
        userData.ownItems.emplace();
    }
    OwnItems& owned = *userData.ownItems;
    for (std::string_view key : UserData::Keys) {
        std::optional<ItemList>* list = FindEntry(owned, key);
        if (list == nullptr) {
            list = &owned.emplace_back(std::string(key), std::nullopt).second;
        }
        if (!*list || (*list)->empty()) {
            *list = ItemList{*FindEntry(equipped, key)};
        }
    }
    return userData;
}

std::string SaveSystem::SavePath() {
    return Storage::PersistentDataPath() + "/UserData.game";
}

core::Result<UserData> SaveSystem::ReadFile(const std::string& path) {
    const nrbf::Limits limits;
    core::Result<std::vector<std::uint8_t>> bytes = SaveFile::ReadAll(path, limits.maxInputBytes);
    if (!bytes) {
        return core::Fail(bytes.ErrorMessage());
    }
    return ProfileFormat::Decode(*bytes, limits);
}

core::Status SaveSystem::WriteFile(const std::string& path, const UserData& userData) {
    std::vector<std::uint8_t> bytes = ProfileFormat::Encode(userData);
    return SaveFile::WriteAtomically(path, bytes);
}
