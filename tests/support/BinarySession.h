#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// A scripted session played by the real binary, headless, on a data folder and a seed: its exit code,
// every line it printed (parsed) and what it wrote on standard error.
struct BinarySession {
    int exitCode = -1;
    std::vector<nlohmann::json> lines;
    std::string errors;

    // The lines that are dumps of the game's state, in order.
    std::vector<nlohmann::json> Dumps() const {
        std::vector<nlohmann::json> dumps;
        for (const auto& line : lines) {
            if (line.contains("frame")) {
                dumps.push_back(line);
            }
        }
        return dumps;
    }

    static BinarySession Run(const std::filesystem::path& dataDir, const std::filesystem::path& script,
                             unsigned seed) {
        const std::filesystem::path out = dataDir / "session.out";
        const std::filesystem::path err = dataDir / "session.err";
        const std::string command = std::string(WILDACRE_BINARY) + " --headless --data-dir '" +
                                    dataDir.string() + "' --seed " + std::to_string(seed) + " --script '" +
                                    script.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
        BinarySession session;
        const int status = std::system(command.c_str());
        session.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream output(out);
        std::string line;
        while (std::getline(output, line)) {
            session.lines.push_back(nlohmann::json::parse(line));
        }
        std::ifstream errors(err);
        std::stringstream text;
        text << errors.rdbuf();
        session.errors = text.str();
        return session;
    }
};
