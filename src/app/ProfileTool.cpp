#include "app/ProfileTool.h"

#include "platform/scene/Storage.h"
#include "profile/ProfileJson.h"
#include "profile/SaveSystem.h"

#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage =
    "usage: wildacre profile show [FILE] [--raw]\n"
    "       wildacre profile write FILE   (the profile as JSON on standard input)\n";

int Show(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    bool raw = false;
    std::optional<std::string> file;
    for (const std::string& argument : arguments) {
        if (argument == "--raw") {
            raw = true;
        } else if (!argument.empty() && argument[0] == '-') {
            err << "wildacre profile show: unknown option " << argument << "\n" << Usage;
            return 2;
        } else if (file) {
            err << "wildacre profile show: more than one file given\n" << Usage;
            return 2;
        } else {
            file = argument;
        }
    }
    const std::string path = file ? *file : SaveSystem::SavePath();
    if (!Storage::FileExists(path)) {
        if (file) {
            err << "wildacre profile show: " << path << ": no such file\n";
            return 1;
        }
        // No save yet: the game would start with a new profile, so that is what there is to show.
        err << "wildacre profile show: no save file at " << path << "; showing a new profile\n";
        out << ProfileJson::ToJson(UserData{});
        return 0;
    }
    core::Result<UserData> userData = SaveSystem::ReadFile(path);
    if (!userData) {
        err << "wildacre profile show: " << path << " is not a readable profile: " << userData.ErrorMessage()
            << "\n";
        return 1;
    }
    if (!raw) {
        SaveSystem::ValidUserData(*userData);
    }
    out << ProfileJson::ToJson(*userData);
    return 0;
}

int Write(const std::vector<std::string>& arguments, std::istream& in, std::ostream& err) {
    if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') {
        err << "wildacre profile write: give exactly one FILE\n" << Usage;
        return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    core::Result<UserData> userData = ProfileJson::FromJson(text);
    if (!userData) {
        err << "wildacre profile write: " << userData.ErrorMessage() << "\n";
        return 1;
    }
    core::Status written = SaveSystem::WriteFile(arguments[0], *userData);
    if (!written) {
        err << "wildacre profile write: " << written.ErrorMessage() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int RunProfileTool(int argc, char** argv) {
    return RunProfileTool(argc, argv, std::cin, std::cout, std::cerr);
}

int RunProfileTool(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The data folder may be given here too, for `show` without a FILE.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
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
    if (command == "help" || command == "--help" || command == "-h") {
        out << Usage;
        return 0;
    }
    err << "wildacre profile: unknown command " << command << "\n" << Usage;
    return 2;
}
