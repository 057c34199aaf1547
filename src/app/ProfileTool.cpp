/*
 * Runs the save file subcommands of the command line. RunProfileTool first takes --data-dir out of
 * the arguments and hands it to Storage, then passes the rest to the one function that the first
 * word names, so the default paths are asked for only after the folder is set. Profiles travel
 * between SaveFile, SaveSystem and ProfileJson as a UserData value. Failures come back as results
 * whose text goes to `err`, which leaves `out` for what was asked for.
 */
#include "app/ProfileTool.h"

#include "app/CommandLine.h"
#include "platform/scene/Storage.h"
#include "profile/ProfileJson.h"
#include "profile/SaveFile.h"
#include "profile/SaveSystem.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage = "usage: wildacre profile show [FILE] [--raw]\n"
                              "       wildacre profile write FILE   (the profile as JSON on standard input)\n"
                              "       wildacre profile backups\n"
                              "       wildacre profile restore N    (N from 1, the newest backup, to 3)\n";

// More JSON than any profile the game can read takes; the rest is not even read.
constexpr std::size_t MaxJsonBytes = std::size_t{64} << 20;

// The words may come in either order, so `--raw FILE` and `FILE --raw` mean the same. Whatever
// starts with a dash is taken as an option, so a file with such a name has to be given as
// `./-name`.
int Show(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    bool raw = false;
    std::optional<std::string> file;
    for (const std::string& argument : arguments) {
        if (argument == "--raw") {
            raw = true;
        } else if (!argument.empty() && argument[0] == '-') {
            err << "wildacre profile show: unknown option " << Shortened(argument) << "\n" << Usage;
            return 2;
        } else if (file) {
            err << "wildacre profile show: more than one file given\n" << Usage;
            return 2;
        } else {
            file = argument;
        }
    }
    const std::string path = file ? *file : SaveSystem::SavePath();
    core::Result<SaveFile::Presence> presence = SaveFile::Examine(path);
    if (!presence) {
        err << "wildacre profile show: " << Shortened(presence.ErrorMessage(), 400) << "\n";
        return 1;
    }
    // A missing file is a failure only when it was named on the command line.
    if (*presence == SaveFile::Presence::Missing) {
        if (file) {
            err << "wildacre profile show: " << Shortened(path) << ": no such file\n";
            return 1;
        }
        // No save yet: the game would start with a new profile, so that is what there is to show.
        err << "wildacre profile show: no save file at " << path << "; showing a new profile\n";
        // The note went to `err`, so `out` still holds nothing but JSON for a caller that parses
        // it.
        out << ProfileJson::ToJson(UserData{});
        return 0;
    }
    core::Result<UserData> userData = SaveSystem::ReadFile(path);
    if (!userData) {
        err << "wildacre profile show: " << Shortened(path)
            << " is not a readable profile: " << Shortened(userData.ErrorMessage(), 400) << "\n";
        return 1;
    }
    // The repairs change only the copy in memory; nothing here writes back to the file.
    if (!raw) {
        SaveSystem::ValidUserData(*userData);
    }
    out << ProfileJson::ToJson(*userData);
    return 0;
}

// Parses before it locks and locks before it writes: bad JSON ends the command without the folder
// being touched, and a folder that cannot be locked ends it before WriteFile is reached.
int Write(const std::vector<std::string>& arguments, std::istream& in, std::ostream& err) {
    if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') {
        err << "wildacre profile write: give exactly one FILE\n" << Usage;
        return 2;
    }
    std::string text;
    char chunk[65536];
    // The last read usually falls short and fails, yet its bytes count, hence the gcount test.
    // With 70000 bytes the first read gives 65536, the second fails with 4464 that are still
    // appended, and the third gives 0 and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after every chunk, so an endless stream stops within one chunk of the limit.
        if (text.size() > MaxJsonBytes) {
            err << "wildacre profile write: the JSON is larger than " << (MaxJsonBytes >> 20)
                << " MB; no profile is that large\n";
            return 1;
        }
    }
    core::Result<UserData> userData = ProfileJson::FromJson(text);
    if (!userData) {
        err << "wildacre profile write: " << Shortened(userData.ErrorMessage(), 400) << "\n";
        return 1;
    }
    // A bare file name has an empty parent path: `copy.game` locks `.`, while `saves/copy.game`
    // locks `saves`.
    std::string folder = std::filesystem::path(arguments[0]).parent_path().string();
    if (core::Status locked = SaveFile::LockFolder(folder.empty() ? "." : folder); !locked) {
        err << "wildacre profile write: " << Shortened(locked.ErrorMessage(), 400) << "\n";
        return 1;
    }
    core::Status written = SaveSystem::WriteFile(arguments[0], *userData);
    if (!written) {
        err << "wildacre profile write: " << Shortened(written.ErrorMessage(), 400) << "\n";
        return 1;
    }
    return 0;
}

// One line a backup: its number, when it was saved and what it holds, or why it cannot be used.
int Backups(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (!arguments.empty()) {
        err << "wildacre profile backups: takes nothing more\n" << Usage;
        return 2;
    }
    int found = 0;
    for (int n = 1; n <= SaveSystem::BackupCount; ++n) {
        const std::string path = SaveSystem::BackupPath(n);
        core::Result<SaveFile::Presence> presence = SaveFile::Examine(path);
        // Only a slot known to be empty is passed over. When Examine itself fails, the slot still
        // counts as found and its error is listed as unreadable below, so it is not mistaken for
        // no backup at all.
        if (presence && *presence == SaveFile::Presence::Missing) {
            continue;
        }
        ++found;
        out << n << "  " << std::filesystem::path(path).filename().string() << "  ";
        core::Result<UserData> userData =
            presence ? SaveSystem::ReadFile(path) : core::Fail(presence.ErrorMessage());
        if (!userData) {
            out << "unreadable: " << Shortened(userData.ErrorMessage(), 200) << "\n";
            continue;
        }
        out << SaveFile::ModifiedText(path) << "  round " << userData->currentRound << ", best "
            << userData->highestRound << ", gold " << userData->gold << ", diamonds " << userData->diamond
            << "\n";
    }
    if (found == 0) {
        out << "no backups in " << Storage::PersistentDataPath() << "\n";
    }
    return 0;
}

int Restore(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    int number = 0;
    // The parse has to end where the text ends, so `2x` is refused. Empty text and a number too
    // large for int leave `number` at 0, which the range test refuses, so the error code need not
    // be looked at.
    if (arguments.size() != 1 ||
        std::from_chars(arguments[0].data(), arguments[0].data() + arguments[0].size(), number).ptr !=
            arguments[0].data() + arguments[0].size() ||
        number < 1 || number > SaveSystem::BackupCount) {
        err << "wildacre profile restore: give the number of a backup, 1 to " << SaveSystem::BackupCount
            << "\n"
            << Usage;
        return 2;
    }
    core::Result<std::string> keptAs = SaveSystem::RestoreBackup(number);
    if (!keptAs) {
        err << "wildacre profile restore: " << Shortened(keptAs.ErrorMessage(), 400) << "\n";
        return 1;
    }
    out << "restored " << SaveSystem::BackupPath(number) << " as " << SaveSystem::SavePath() << "\n";
    // An empty name means that there was no file to keep aside.
    if (!keptAs->empty()) {
        out << "the file it replaced was kept as " << *keptAs << "\n";
    }
    return 0;
}

} // namespace

int RunProfileTool(int argc, char** argv) {
    return RunProfileTool(argc, argv, std::cin, std::cout, std::cerr);
}

int RunProfileTool(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    // With argc 0 there is no name to skip and both ends are argv, which gives an empty list.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The data folder may be given here too, for `show` without a FILE.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The option and its folder are removed wherever they stand: `show --data-dir D --raw`
        // becomes `show --raw`. The search ends at the first one, so a second is left for the
        // subcommand to deal with.
        if (arguments[i] == "--data-dir") {
            if (i + 1 >= arguments.size()) {
                err << "wildacre profile: --data-dir needs a folder\n";
                return 2;
            }
            Storage::SetPersistentDataPath(arguments[i + 1]);
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
            break;
        }
    }
    if (arguments.empty()) {
        err << Usage;
        return 2;
    }
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "show") {
        return Show(arguments, out, err);
    }
    if (command == "write") {
        return Write(arguments, in, err);
    }
    if (command == "backups") {
        return Backups(arguments, out, err);
    }
    if (command == "restore") {
        return Restore(arguments, out, err);
    }
    // Help that was asked for is output and a success; the same text after an empty command line
    // goes to `err` with 2.
    if (command == "help" || command == "--help" || command == "-h") {
        out << Usage;
        return 0;
    }
    err << "wildacre profile: unknown command " << Shortened(command) << "\n" << Usage;
    return 2;
}
