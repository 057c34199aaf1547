#pragma once

#include <filesystem>
#include <string>

// The app's persistent data folder: $XDG_DATA_HOME/wildacre (or ~/.local/share/wildacre), unless the
// command line (--data-dir) or WILDACRE_DATA_DIR names another. Tests always set a fresh folder.
namespace Storage {

// The folder as text, without a trailing separator, as the game appends "/UserData.game" to it.
std::string PersistentDataPath();

// Overrides the folder for the rest of the run (the --data-dir flag, test fixtures).
void SetPersistentDataPath(const std::filesystem::path& folder);

// Forgets an override, so the environment decides again.
void ResetPersistentDataPath();

// Creates the folder (and its parents) when missing; false when that is impossible.
bool EnsurePersistentDataFolder();

bool FileExists(const std::string& path);

} // namespace Storage
