/*
 * Loads and saves the player's profile so that trouble with the file costs as little progress as
 * possible. Load looks at the path, takes the folder lock and either decodes the file or recovers
 * from the newest backup that still decodes. Save encodes and test-decodes the profile, moves the
 * earlier saves along the backups and then replaces the file atomically. Both share a table of
 * folders where saving is blocked, and a block lasts for the run. Messages for the player gather
 * in one pending notice until TakeNotice collects them.
 */
#include "profile/SaveSystem.h"

#include "platform/scene/Log.h"
#include "platform/scene/Storage.h"
#include "profile/ProfileFormat.h"
#include "profile/SaveFile.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

// Why saving into a folder is off for the rest of the run: another game holds it, or the game could not
// see what is in it, so a save might replace a profile it never read.
std::map<std::string, std::string>& SavingBlocked() {
    static std::map<std::string, std::string> reasons;
    return reasons;
}

std::string& PendingNotice() {
    static std::string notice;
    return notice;
}

// Each thing is said once a run, however many components load the profile.
void Tell(const std::string& notice) {
    static std::set<std::string> told;
    // The set outlives TakeNotice, so a notice that was already collected is not queued again.
    // Different notices that are still waiting are joined by a line break.
    if (told.insert(notice).second) {
        PendingNotice() += (PendingNotice().empty() ? "" : "\n") + notice;
    }
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Takes the folder for this game, unless another game has it; either way the answer holds for the run.
bool HoldFolder(const std::string& folder) {
    if (SavingBlocked().contains(folder)) {
        return false;
    }
    core::Status locked = SaveFile::LockFolder(folder);
    if (!locked) {
        SavingBlocked().emplace(folder, locked.ErrorMessage());
        Log::Warning("The profile will not be saved in this run: " + locked.ErrorMessage());
        Tell("Another Wildacre game is using this save folder,\nso this game will not be saved.");
        return false;
    }
    // Only the holder saves, so temporary files left by a save that was cut short can go now.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The prefix also covers backups, which are written through temporary files too, for
        // example UserData.game.bak-1.saving- and so on. Finished saves and backups lack the
        // ".saving-" part and are left alone.
        if (name.rfind("UserData.game", 0) == 0 && name.find(".saving-") != std::string::npos) {
            std::filesystem::remove(entry->path(), error);
        }
    }
    return true;
}

// Moves the file being replaced into the backups: "-2" to "-3", "-1" to "-2", the file to "-1". Only a
// file that reads as a profile becomes a backup, and a save that changes nothing moves nothing.
void RotateBackups(const std::string& path, const std::vector<std::uint8_t>& newBytes) {
    const nrbf::Limits limits;
    core::Result<std::vector<std::uint8_t>> current = SaveFile::ReadAll(path, limits.maxInputBytes);
    // A damaged file must not enter the rotation, where it would push a good backup out at the far
    // end. Skipping equal bytes keeps repeated saves of the same state from filling the backups
    // with copies.
    if (!current || *current == newBytes || !ProfileFormat::Decode(*current, limits)) {
        return;
    }
    // Works from the oldest down, so each rename moves a file onto a name whose own content has
    // already moved on. Going upwards would carry the newest backup over all the others. A gap in
    // the numbers only makes that one rename fail, which does no harm.
    for (int n = SaveSystem::BackupCount; n > 1; --n) {
        std::rename(SaveSystem::BackupPath(n - 1).c_str(), SaveSystem::BackupPath(n).c_str());
    }
    core::Status kept = SaveFile::WriteAtomically(SaveSystem::BackupPath(1), *current);
    if (!kept) {
        Log::Warning("The previous save was not kept as a backup: " + kept.ErrorMessage());
    }
}

// The newest backup that reads as a profile, with its number; none when no backup reads.
std::optional<std::pair<int, std::vector<std::uint8_t>>> NewestGoodBackup() {
    const nrbf::Limits limits;
    // Number 1 is the most recent, so the first one that decodes is the answer. Missing, oversized
    // and damaged backups are all passed over in the same way.
    for (int n = 1; n <= SaveSystem::BackupCount; ++n) {
        core::Result<std::vector<std::uint8_t>> bytes =
            SaveFile::ReadAll(SaveSystem::BackupPath(n), limits.maxInputBytes);
        if (bytes && ProfileFormat::Decode(*bytes, limits)) {
            return std::make_pair(n, std::move(*bytes));
        }
    }
    return std::nullopt;
}

// The save file could not be read: keep it aside, go back to the newest good backup or a new profile,
// and tell the player which.
UserData Recover(const std::string& path, const std::string& why) {
    const std::string folder = Storage::PersistentDataPath();
    const bool mayChange = HoldFolder(folder);
    std::string line = "The save file " + path + " could not be loaded (" + why + ")";
    Log::Level level = Log::Level::Warning;
    std::string keptAs;
    if (mayChange) {
        core::Result<std::string> aside = SaveFile::MoveAside(path, SaveFile::TimeStamp());
        if (aside) {
            keptAs = *aside;
            line += ". It was kept as " + keptAs;
        } else {
            line += " and " + aside.ErrorMessage() + "; the next save replaces it";
            // Raised to an error because the unreadable file could not be kept and will be
            // overwritten.
            level = Log::Level::Error;
        }
    }
    const std::string keptText =
        keptAs.empty() ? "" : "\nThe damaged file was kept as " + FileName(keptAs) + ".";

    if (auto backup = NewestGoodBackup()) {
        const std::string backupPath = SaveSystem::BackupPath(backup->first);
        // NewestGoodBackup has already decoded these same bytes, and the use of restored without a
        // check below rests on that.
        core::Result<UserData> restored = ProfileFormat::Decode(backup->second);
        line += "; the game continues with the backup " + backupPath;
        // Puts the backup under the main name right away. Otherwise, if the game ended before its
        // next save, Load would find no file and take it for a first run. The backup also keeps
        // its own number.
        if (mayChange) {
            if (core::Status written = SaveFile::WriteAtomically(path, backup->second); !written) {
                line += ", which could not be copied back (" + written.ErrorMessage() + ")";
            }
        }
        Log::Write(level, line + ".");
        Tell("Your save was damaged; the game went back to the save of " +
             SaveFile::ModifiedText(backupPath) + "." + keptText);
        return SaveSystem::ValidUserData(*restored);
    }
    Log::Write(level, line + "; the game continues with a new profile.");
    Tell(keptAs.empty() ? "Your saved game could not be read.\nThe game starts a new profile."
                        : "Your saved game could not be read.\nIt was kept as " + FileName(keptAs) + ".");
    return UserData{};
}

} // namespace

// The steps go from least to most change on disk. A blocked folder is refused before anything is
// created, and a profile that cannot be encoded is refused before the backups move.
core::Status SaveSystem::Save(const UserData& userData) {
    const std::string folder = Storage::PersistentDataPath();
    // Logs the reason and returns it as the failure, so the log and the caller get the same text.
    auto refuse = [](const std::string& why) -> core::Status {
        Log::Warning("The profile was not saved: " + why);
        return core::Fail(why);
    };
    if (auto blocked = SavingBlocked().find(folder); blocked != SavingBlocked().end()) {
        return refuse(blocked->second);
    }
    // Comes before HoldFolder, which would take a missing folder for a failed lock and switch
    // saving off.
    if (!Storage::EnsurePersistentDataFolder()) {
        return refuse("cannot create the folder " + folder);
    }
    if (!HoldFolder(folder)) {
        return refuse(SavingBlocked().at(folder));
    }
    core::Result<std::vector<std::uint8_t>> bytes = EncodeChecked(userData);
    if (!bytes) {
        return refuse(bytes.ErrorMessage());
    }
    const std::string path = SavePath();
    RotateBackups(path, *bytes);
    core::Status saved = SaveFile::WriteAtomically(path, *bytes);
    if (!saved) {
        return refuse(saved.ErrorMessage());
    }
    return saved;
}

// Always returns a usable profile; trouble shows only in the log, the notice and the block on
// saving. Profiles read from disk pass through ValidUserData first.
UserData SaveSystem::Load() {
    const std::string path = SavePath();
    const std::string folder = Storage::PersistentDataPath();
    core::Result<SaveFile::Presence> presence = SaveFile::Examine(path);
    if (!presence) {
        // Not "no file": the file may be there. Saving stays off so that it is never replaced unseen.
        SavingBlocked().emplace(folder, "the data folder cannot be read (" + presence.ErrorMessage() + ")");
        Log::Error("The profile cannot be loaded: " + presence.ErrorMessage() +
                   "; the game runs with a new profile and saves nothing.");
        Tell("The save folder " + folder +
             " cannot be read,\nso this game starts anew and will not be saved.");
        return UserData{};
    }
    // On a first run the folder may not exist yet. Trying to lock it then would fail and block
    // saving, so the lock is left to the first Save, which creates the folder.
    if (std::error_code ignored; std::filesystem::is_directory(folder, ignored)) {
        HoldFolder(folder); // from the first look on, this game has the folder (or knows it cannot save)
    }
    if (*presence == SaveFile::Presence::Missing) {
        return UserData{}; // first run: valid as it is
    }
    if (*presence == SaveFile::Presence::Other) {
        return Recover(path, "it is not a regular file");
    }
    core::Result<UserData> read = ReadFile(path);
    if (read) {
        return ValidUserData(*read);
    }
    return Recover(path, read.ErrorMessage());
}

// Repairs the profile in place and returns the same object. It only fills gaps, apart from raising
// a round of 0 or less to 1; items already present are kept. The equipped items must be completed
// first, since the owned lists are filled from them.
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
            // Keys holds the parts first and the tame kinds from PartKeyCount on. Only a tame kind
            // with no entry at all gets a value here; one stored as null stays null.
            if (i >= UserData::PartKeyCount) {
                value = std::string(UserData::Keys[i]);
            }
            equipped.emplace_back(std::string(UserData::Keys[i]), std::move(value));
        }
    }
    for (std::size_t i = 0; i < UserData::PartKeyCount; ++i) {
        // The loop above has made sure that each key has an entry, so the pointer can be used
        // without a check. A part that is present but null is given its default here as well.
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
            // The pointer leads into the container and is used only within this round of the loop,
            // as a later addition may move the entries.
            list = &owned.emplace_back(std::string(key), std::nullopt).second;
        }
        // An owned list that is null or empty gets the equipped item as its only element, so what
        // is worn also counts as owned. A list that has items is not searched for the equipped
        // one.
        if (!*list || (*list)->empty()) {
            *list = ItemList{*FindEntry(equipped, key)};
        }
    }
    return userData;
}

// The file name appears again as a prefix in HoldFolder's search for leftover temporary files, so
// both must change together.
std::string SaveSystem::SavePath() {
    return Storage::PersistentDataPath() + "/UserData.game";
}

std::string SaveSystem::BackupPath(int number) {
    return SavePath() + ".bak-" + std::to_string(number);
}

const std::string& SaveSystem::Notice() {
    return PendingNotice();
}

// Hands the text over once. A moved-from string has no guaranteed content, hence the clear,
// without which the next notice might be added to old text.
std::string SaveSystem::TakeNotice() {
    std::string notice = std::move(PendingNotice());
    PendingNotice().clear();
    return notice;
}

core::Result<UserData> SaveSystem::ReadFile(const std::string& path) {
    const nrbf::Limits limits;
    core::Result<std::vector<std::uint8_t>> bytes = SaveFile::ReadAll(path, limits.maxInputBytes);
    if (!bytes) {
        return core::Fail(bytes.ErrorMessage());
    }
    return ProfileFormat::Decode(*bytes, limits);
}

// Decodes its own output before handing it on, so bytes that the game could not load again never
// replace a working save. Running out of memory becomes an ordinary failure, which leaves the
// files as they are.
core::Result<std::vector<std::uint8_t>> SaveSystem::EncodeChecked(const UserData& userData) {
    try {
        std::vector<std::uint8_t> bytes = ProfileFormat::Encode(userData);
        core::Result<UserData> back = ProfileFormat::Decode(bytes);
        if (!back) {
            return core::Fail("the game could not read this profile back: " + back.ErrorMessage());
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return core::Fail("there was not enough memory to write the profile");
    }
}

// Unlike Save, this takes no folder lock, ignores the block on saving and makes no backup of the
// file it replaces.
core::Status SaveSystem::WriteFile(const std::string& path, const UserData& userData) {
    core::Result<std::vector<std::uint8_t>> bytes = EncodeChecked(userData);
    if (!bytes) {
        return core::Fail(bytes.ErrorMessage());
    }
    return SaveFile::WriteAtomically(path, *bytes);
}

// Returns the path where the replaced save was kept, or an empty string when there was none. The
// backup stays under its number, since its bytes are copied.
core::Result<std::string> SaveSystem::RestoreBackup(int number) {
    if (number < 1 || number > BackupCount) {
        return core::Fail("there are backups 1 to " + std::to_string(BackupCount) + " only");
    }
    const std::string folder = Storage::PersistentDataPath();
    // Locks directly instead of through HoldFolder, so a refusal goes only to the caller and
    // neither blocks later saves nor queues a notice for the player.
    core::Status locked = SaveFile::LockFolder(folder);
    if (!locked) {
        return core::Fail(locked.ErrorMessage());
    }
    const std::string backup = BackupPath(number);
    const nrbf::Limits limits;
    core::Result<std::vector<std::uint8_t>> bytes = SaveFile::ReadAll(backup, limits.maxInputBytes);
    if (!bytes) {
        return core::Fail(bytes.ErrorMessage());
    }
    // The backup is read and decoded in full before the current save is moved, so an unreadable
    // backup changes nothing on disk.
    if (core::Result<UserData> read = ProfileFormat::Decode(*bytes, limits); !read) {
        return core::Fail(backup + " is not a readable profile: " + read.ErrorMessage());
    }
    const std::string path = SavePath();
    std::string keptAs;
    core::Result<SaveFile::Presence> presence = SaveFile::Examine(path);
    if (!presence) {
        return core::Fail(presence.ErrorMessage());
    }
    if (*presence != SaveFile::Presence::Missing) {
        // The kind "replaced" keeps this file apart from damaged ones, since it may be a perfectly
        // good save that the user chose to go back from.
        core::Result<std::string> aside = SaveFile::MoveAside(path, SaveFile::TimeStamp(), "replaced");
        if (!aside) {
            return core::Fail(aside.ErrorMessage());
        }
        keptAs = *aside;
    }
    core::Status written = SaveFile::WriteAtomically(path, *bytes);
    if (!written) {
        return core::Fail(written.ErrorMessage());
    }
    return keptAs;
}
