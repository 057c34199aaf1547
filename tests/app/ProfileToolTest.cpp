/*
 * Runs the profile tool inside the test process and checks its show and write commands. Each test
 * hands arguments, and for write some JSON, to the fixture's Run, which returns the exit code and
 * the text of both streams. What the tool says is compared with reference data or with what
 * SaveSystem and ProfileJson make of the same profile, so tool and library have to agree. Files
 * live in the fixture's folder, and show falls back on the save file's own path when no file is
 * named.
 */
#include "app/ProfileTool.h"

#include "profile/ProfileJson.h"
#include "profile/SaveSystem.h"
#include "support/ProfileFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using profile_test::NrbfData;
using profile_test::ProfileTest;
using profile_test::ReadBytes;
using profile_test::WriteBytes;

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

class ProfileToolTest : public ProfileTest {
protected:
    // Puts "profile" first as the argument in place of a program name and feeds the input through
    // string streams, so no shell is involved. argv points into the local copy of the arguments,
    // which must stay unchanged until the call returns. Without an input the tool reads an empty
    // stream.
    ToolRun Run(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), "profile");
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        int code = RunProfileTool(static_cast<int>(argv.size()), argv.data(), in, out, err);
        return {code, out.str(), err.str()};
    }
};

TEST_F(ProfileToolTest, ShowPrintsTheNewProfileAsTheReferenceDescribesIt) {
    // Placed where show looks by default, since the command below names no file.
    WriteBytes(SaveFilePath(), ReadBytes(NrbfData() / "reference" / "new_profile.bin"));
    ToolRun run = Run({"show"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The reference lists the dictionaries as objects; the tool keeps them as ordered pairs.
    nlohmann::ordered_json reference;
    // Read into the ordered type so that the entries keep the file's order. The comparison below
    // then checks the order of the pairs as well as their content.
    std::ifstream(NrbfData() / "reference" / "new_profile.json") >> reference;
    nlohmann::ordered_json shown = nlohmann::ordered_json::parse(run.out);
    for (const char* field : {"gold", "diamond", "isFirstTime", "highestRound", "currentRound"}) {
        EXPECT_EQ(shown[field], reference[field]) << field;
    }
    std::vector<std::string> fields;
    for (auto field = shown.begin(); field != shown.end(); ++field) {
        fields.push_back(field.key());
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"gold", "diamond", "isFirstTime", "highestRound",
                                                "currentRound", "equippedItems", "ownItems"}));
    for (const char* dictionary : {"equippedItems", "ownItems"}) {
        nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
        for (auto entry = reference[dictionary].begin(); entry != reference[dictionary].end(); ++entry) {
            // The target is already an array, so the key and value are added as one inner array:
            // "Head": "BlueHat" becomes ["Head", "BlueHat"].
            pairs.push_back({entry.key(), entry.value()});
        }
        EXPECT_EQ(shown[dictionary], pairs) << dictionary;
    }
    // Parsing hides the layout, so this looks at the raw text: one pair to a line, indented by
    // four spaces.
    EXPECT_NE(run.out.find("    [\"Character\", \"Farmer\"],\n"), std::string::npos) << run.out;
}

TEST_F(ProfileToolTest, ShowRepairsUnlessRawIsGiven) {
    // Starts as a new profile and is then damaged in three ways: a round of 0, a null under Head,
    // and no ownItems at all. Each has its own check, once repaired and once raw.
    UserData stored;
    stored.currentRound = 0;
    *FindEntry(*stored.equippedItems, "Head") = std::nullopt;
    stored.ownItems.reset();
    ASSERT_TRUE(SaveSystem::WriteFile(SaveFilePath().string(), stored));

    ToolRun repaired = Run({"show", SaveFilePath().string()});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err;
    nlohmann::ordered_json shown = nlohmann::ordered_json::parse(repaired.out);
    EXPECT_EQ(shown["currentRound"], 1);
    // The repair fills the value in place, so Head is still the third pair.
    EXPECT_EQ(shown["equippedItems"][2], nlohmann::ordered_json::parse(R"(["Head", "BlueHat"])"));
    // The whole dictionary was absent, so all 17 entries come from the repair.
    EXPECT_EQ(shown["ownItems"].size(), 17u);

    // With --raw the same three spots come back as they were stored, a round of 0 and both nulls
    // included.
    ToolRun raw = Run({"show", "--raw", SaveFilePath().string()});
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    nlohmann::ordered_json asStored = nlohmann::ordered_json::parse(raw.out);
    EXPECT_EQ(asStored["currentRound"], 0);
    EXPECT_EQ(asStored["equippedItems"][2], nlohmann::ordered_json::parse(R"(["Head", null])"));
    EXPECT_TRUE(asStored["ownItems"].is_null());
    // Showing never touches the file.
    EXPECT_EQ(SaveSystem::ReadFile(SaveFilePath().string()).Value(), stored);
}

TEST_F(ProfileToolTest, WriteThenShowRawGivesBackTheSameJson) {
    // The values sit at the edges: both ends of the signed 32-bit range, a null beside an empty
    // string and an empty list, a key with non-ASCII letters and quotes, and keys out of their
    // usual order. The text is also laid out just as the tool prints it, because the comparison
    // below is made on the whole string. A changed space here breaks the test.
    const std::string json = R"({
  "gold": 2147483647,
  "diamond": -2147483648,
  "isFirstTime": false,
  "highestRound": 3,
  "currentRound": -1,
  "equippedItems": [
    ["Pet", null],
    ["Head", ""],
    ["Ünï \"quoted\"", "x"]
  ],
  "ownItems": [
    ["Pet", null],
    ["Head", []],
    ["Torso", ["A", null, "B"]]
  ]
}
)";
    const std::string file = (folder / "written.game").string();
    ToolRun write = Run({"write", file}, json);
    ASSERT_EQ(write.exitCode, 0) << write.err;
    ToolRun show = Run({"show", "--raw", file});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    EXPECT_EQ(show.out, json);

    // Null dictionaries are allowed too.
    ASSERT_EQ(Run({"write", file}, R"({"gold": 0, "diamond": 0, "isFirstTime": true, "highestRound": 0,
        "currentRound": 1, "equippedItems": null, "ownItems": null})")
                  .exitCode,
              0);
    // A null dictionary is read back as absent, which is not the same as one without entries.
    EXPECT_FALSE(SaveSystem::ReadFile(file)->equippedItems.has_value());
}

TEST_F(ProfileToolTest, BadJsonIsRefusedAndNothingIsWritten) {
    // The five plain fields without braces. A case wraps them and adds its dictionaries, so the
    // one thing wrong in it is the thing it is named for.
    const std::string valid =
        R"("gold": 0, "diamond": 0, "isFirstTime": true, "highestRound": 0, "currentRound": 1)";
    struct Case {
        const char* what;
        std::string json;
        const char* message;
    };
    // 2147483648 is one more than a signed 32-bit number can hold. "Gold" is unknown because field
    // names are matched with their case. The message gives the path to the bad value:
    // ownItems[0][1][1] is the first pair, its list, and the second item in that list.
    const Case cases[] = {
        {"not JSON", "{\"gold\": ", "not valid JSON"},
        {"not an object", "[1, 2]", "must be a JSON object"},
        {"a missing field", "{\"gold\": 0}", "is missing"},
        {"an unknown field", "{" + valid + R"(, "equippedItems": null, "ownItems": null, "Gold": 1})",
         "unknown field \"Gold\""},
        {"a number too large", R"({"gold": 2147483648, "diamond": 0, "isFirstTime": true, "highestRound": 0,
            "currentRound": 1, "equippedItems": null, "ownItems": null})",
         "gold must be a whole number"},
        {"a fraction", R"({"gold": 1.5, "diamond": 0, "isFirstTime": true, "highestRound": 0,
            "currentRound": 1, "equippedItems": null, "ownItems": null})",
         "gold must be a whole number"},
        {"a flag as a number", R"({"gold": 1, "diamond": 0, "isFirstTime": 1, "highestRound": 0,
            "currentRound": 1, "equippedItems": null, "ownItems": null})",
         "isFirstTime must be true or false"},
        {"a dictionary as an object", "{" + valid + R"(, "equippedItems": {"Head": "A"}, "ownItems": null})",
         "equippedItems must be an array"},
        {"a pair of three", "{" + valid + R"(, "equippedItems": [["Head", "A", "B"]], "ownItems": null})",
         "equippedItems[0] must be a pair"},
        {"a repeated key",
         "{" + valid + R"(, "equippedItems": [["Head", "A"], ["Head", "B"]], "ownItems": null})",
         "repeats the key \"Head\""},
        {"a list item that is a number",
         "{" + valid + R"(, "equippedItems": null, "ownItems": [["Head", ["A", 3]]]})",
         "ownItems[0][1][1] must be a string or null"},
    };
    const std::string file = (folder / "refused.game").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = Run({"write", file}, c.json);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Checked after each case on the same path, so a refused write may not leave even an empty
        // file behind.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(ProfileToolTest, BadFilesAndBadArgumentsFailWithAMessage) {
    WriteBytes(folder / "broken.game", {0, 1, 2});
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The last case passes no command, so the tool sees just its own name and answers with its
    // usage.
    const Case cases[] = {
        {{"show", (folder / "broken.game").string()}, "is not a readable profile"},
        {{"show", (folder / "absent.game").string()}, "no such file"},
        {{"show", "--loud"}, "unknown option --loud"},
        {{"write"}, "exactly one FILE"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{}, "usage"},
    };
    for (const Case& c : cases) {
        // The case without arguments has no first element to name, hence the empty trace.
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
        ToolRun run = Run(c.arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A damaged file shown by the tool stays where it is: only the game moves it aside.
    EXPECT_TRUE(std::filesystem::exists(folder / "broken.game"));
}

TEST_F(ProfileToolTest, ShowWithoutASaveFileShowsANewProfile) {
    ToolRun run = Run({"show"});
    ASSERT_EQ(run.exitCode, 0);
    // The expected text is made from a default UserData, so this stays right when the defaults
    // change.
    EXPECT_EQ(run.out, ProfileJson::ToJson(UserData{}));
    // The notice goes to the error stream, which leaves standard output as plain JSON.
    EXPECT_NE(run.err.find("no save file"), std::string::npos);
    // Showing a new profile does not create a save file.
    EXPECT_TRUE(FolderContents().empty());
}

} // namespace
