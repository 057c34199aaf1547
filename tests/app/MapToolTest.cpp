// The map tool: its JSON, its picture and its answers to bad options.
#include "app/MapTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Calls the tool inside the test process, with "map" put first as the argument in place of a
// program name. The argv entries point into the strings of the local copy, so that vector must not
// change between filling argv and the call.
int RunTool(std::vector<std::string> arguments, std::string& out, std::string& err) {
    arguments.insert(arguments.begin(), "map");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    std::ostringstream output;
    std::ostringstream errors;
    const int code = RunMapTool(static_cast<int>(argv.size()), argv.data(), output, errors);
    out = output.str();
    err = errors.str();
    return code;
}

TEST(MapTool, PrintsTheRoundsMapAsOneJsonObject) {
    std::string out;
    std::string err;
    ASSERT_EQ(RunTool({"--round", "10", "--seed", "3"}, out, err), 0) << err;
    ASSERT_EQ(out.back(), '\n');
    // The first newline is also the last character, so the object has no line break inside it.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
    // The ordered type keeps the keys as they were printed. The plain json type would sort them,
    // and the comparison of key order below would mean nothing.
    const nlohmann::ordered_json map = nlohmann::ordered_json::parse(out);

    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) {
        keys.push_back(key);
    }
    const std::vector<std::string> expected = {
        "round", "seed",  "width", "length",     "alphaLandName", "betaLandName", "tiles",
        "trees", "water", "lands", "waterValue", "cliffValue",    "treeValue"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(map["round"], 10);
    EXPECT_EQ(map["seed"], 3);
    // The sides may differ from map to map but their product may not: 20 by 25 gives 500.
    EXPECT_EQ(map["width"].get<int>() * map["length"].get<int>(), 500);

    const std::set<std::string> kinds = {"Desert", "Grass", "Rock", "Sand", "Savannah", "Snow"};
    EXPECT_TRUE(kinds.contains(map["alphaLandName"].get<std::string>()));
    EXPECT_TRUE(kinds.contains(map["betaLandName"].get<std::string>()));
    const float halfWidth = static_cast<float>(map["width"].get<int>()) * 0.5f;
    const float halfLength = static_cast<float>(map["length"].get<int>()) * 0.5f;
    for (const auto& tile : map["tiles"]) {
        ASSERT_EQ(tile.size(), 4u);
        EXPECT_TRUE(kinds.contains(tile["kind"].get<std::string>()));
        EXPECT_GE(tile["floor"].get<int>(), 0);
        EXPECT_LE(tile["floor"].get<int>(), 4);
        // Cell centres of the unturned grid.
        const float x = tile["x"].get<float>();
        const float z = tile["z"].get<float>();
        EXPECT_LT(std::abs(x), halfWidth);
        EXPECT_LT(std::abs(z), halfLength);
        // Measured from the map's edge, each centre lies half a cell past a whole number. For a
        // width of 25 and x = -12, x - 12.5 is -24.5, its floor is -25, and the rest is 0.5. This
        // holds for odd and even widths alike.
        EXPECT_FLOAT_EQ(x - halfWidth - std::floor(x - halfWidth), 0.5f);
    }
    for (const auto& tree : map["trees"]) {
        ASSERT_EQ(tree.size(), 6u);
        EXPECT_GE(tree["scale"].get<float>(), 1.0f);
        EXPECT_LE(tree["scale"].get<float>(), 2.0f);
        EXPECT_GE(tree["turn"].get<int>(), 0);
        EXPECT_LT(tree["turn"].get<int>(), 360);
    }
    for (int index : map["lands"]) {
        // The entries are indices into the tiles array. Both bounds are fatal checks because the
        // index is used as a subscript right after them.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<int>(map["tiles"].size()));
        EXPECT_EQ(map["tiles"][index]["floor"], 0);
    }
    // The list and the value left over add up to a fixed total: 70 water entries go with a
    // waterValue of 5. The trees below follow the same rule with 125.
    EXPECT_EQ(static_cast<int>(map["water"].size()) + map["waterValue"].get<int>(), 75);
    EXPECT_EQ(static_cast<int>(map["trees"].size()) + map["treeValue"].get<int>(), 125);

    // The same round and seed give the same map, as a round start with that seed would.
    std::string again;
    // The options come in the other order here, so the comparison of the full text also shows that
    // their order does not matter.
    ASSERT_EQ(RunTool({"--seed", "3", "--round", "10"}, again, err), 0);
    EXPECT_EQ(again, out);
}

TEST(MapTool, RefusesBadOptionsWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // A missing option and an option without its value get different messages: leaving out --seed
    // names both options, while a --seed at the end of the line asks for its value. Zero is
    // refused as a round but not tried as a seed.
    const Case cases[] = {
        {{"--round", "10"}, "both --round and --seed are needed"},
        {{"--seed", "1"}, "both --round and --seed are needed"},
        {{"--round", "0", "--seed", "1"}, "--round needs a round number"},
        {{"--round", "ten", "--seed", "1"}, "--round needs a round number"},
        {{"--round", "3", "--seed", "-1"}, "--seed needs a whole number"},
        {{"--round", "3", "--seed"}, "--seed needs a value"},
        {{"--round", "3", "--seed", "1", "--size", "2"}, "unknown option \"--size\""},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string err;
        EXPECT_EQ(RunTool(c.arguments, out, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // A refusal leaves standard output empty, so a reader of the JSON never gets part of a
        // map.
        EXPECT_TRUE(out.empty());
    }
}

TEST(MapTool, DrawsThePictureThroughTheBinary) {
    const fs::path folder = fs::temp_directory_path() / ("wildacre-map-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path picture = folder / "map.png";
    const std::string command = std::string(WILDACRE_BINARY) + " map --round 10 --seed 3 --png '" +
                                picture.string() + "' > '" + (folder / "map.json").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream png(picture, std::ios::binary);
    // Room for the start of a PNG: 8 bytes of signature, 8 of chunk length and type, then 4 each
    // for width and height. A shorter file makes the read fail and the stream check below stop the
    // test.
    char header[24] = {};
    png.read(header, sizeof header);
    ASSERT_TRUE(png.good());
    // Byte 0 of the signature is not a letter, so the name is read from byte 1.
    EXPECT_EQ(std::string(header + 1, 3), "PNG");
    // Width and height (big-endian at bytes 16..23) are whole cells of the map's sides.
    auto be32 = [&](int at) {
        // The casts matter where char is signed: a byte above 127 would otherwise turn negative
        // and spoil the sum. Bytes 0, 0, 1, 144 give 256 + 144 = 400.
        return (static_cast<unsigned char>(header[at]) << 24) |
               (static_cast<unsigned char>(header[at + 1]) << 16) |
               (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
    };
    std::ifstream json(folder / "map.json");
    const nlohmann::json map = nlohmann::json::parse(json);
    EXPECT_EQ(be32(16) % map["width"].get<int>(), 0);
    EXPECT_EQ(be32(20) % map["length"].get<int>(), 0);
    // Equal quotients mean square cells: a 20 by 25 map drawn 160 by 200 has 8 pixels a cell both
    // ways.
    EXPECT_EQ(be32(16) / map["width"].get<int>(), be32(20) / map["length"].get<int>());
    fs::remove_all(folder);
}

} // namespace
