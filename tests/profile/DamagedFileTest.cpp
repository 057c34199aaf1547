/*
 * Gives SaveSystem::Load files that do not read as a profile, and checks that the game goes on
 * with a default profile while the bad file stays on disk under a new name. LoadDamaged makes the
 * whole check for one sequence of bytes, and most tests only choose the bytes. It looks for the
 * new name by comparing the folder before and after, so kept files may pile up between calls. One
 * test also calls SaveFile::MoveAside directly, to choose the time stamp itself.
 */
#include "profile/SaveFile.h"
#include "profile/SaveSystem.h"
#include "support/ProfileFixture.h"

#include <gtest/gtest.h>

namespace {

using profile_test::NrbfData;
using profile_test::ProfileTest;
using profile_test::ReadBytes;
using profile_test::WriteBytes;

class DamagedFileTest : public ProfileTest {
protected:
    // Loads with `bytes` as the save file and checks that the game got a new profile, that the file was
    // kept aside byte for byte under a new name and that the log says where. Returns the new name.
    std::string LoadDamaged(const std::vector<std::uint8_t>& bytes) {
        WriteBytes(SaveFilePath(), bytes);
        // Listed after the write, so it includes the save file itself. The load only renames that
        // file, which is why the count afterwards must be the same.
        std::vector<std::string> before = FolderContents();
        logLines.clear();
        // A default profile is expected only because no readable backup lies in the folder; with
        // one, Load would go back to it instead.
        UserData loaded = SaveSystem::Load();
        EXPECT_EQ(loaded, UserData{});
        EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
        std::vector<std::string> after = FolderContents();
        EXPECT_EQ(after.size(), before.size());
        std::string aside;
        for (const std::string& name : after) {
            // The name carries a time stamp the test cannot know, so the new file is the one
            // missing from the earlier list.
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                aside = name;
            }
        }
        EXPECT_EQ(aside.rfind("UserData.game.damaged-", 0), 0u) << aside;
        EXPECT_EQ(ReadBytes(folder / aside), bytes);
        EXPECT_EQ(logLines.size(), 1u);
        // The size check above does not stop the test, so this keeps an empty log from being
        // indexed.
        if (!logLines.empty()) {
            EXPECT_EQ(logLines[0].first, Log::Level::Warning);
            EXPECT_NE(logLines[0].second.find((folder / aside).string()), std::string::npos)
                << logLines[0].second;
        }
        return aside;
    }
};

TEST_F(DamagedFileTest, ATruncatedFileIsKeptAsideAtEveryLength) {
    const std::vector<std::uint8_t> valid = ReadBytes(NrbfData() / "reference" / "new_profile.bin");
    // An empty sample would skip the loop below and let the test pass without checking a single
    // length.
    ASSERT_FALSE(valid.empty());
    // Runs from an empty file up to one byte short of the whole; the complete file is valid and
    // has no place here.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
        std::string aside = LoadDamaged({valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)});
        std::filesystem::remove(folder / aside);
        if (HasFailure()) {
            return; // one length is enough to show the fault
        }
    }
}

TEST_F(DamagedFileTest, ARootThatIsNotAProfileIsKeptAside) {
    for (const char* sample : {"corefx_dict_string_string_a1_b2.bin", "tvarney_string_array.bin",
                               "mono_maze_labdata_circle.bin"}) {
        SCOPED_TRACE(sample);
        LoadDamaged(ReadBytes(NrbfData() / "samples" / sample));
        // The message has to name the reason, which tells a wrong root apart from a file that
        // fails to read. at() throws if nothing was logged.
        EXPECT_NE(logLines.at(0).second.find("not a profile"), std::string::npos) << logLines[0].second;
    }
}

TEST_F(DamagedFileTest, HugeCountsAndGarbageAreKeptAside) {
    std::vector<std::uint8_t> header = {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
    // Both binary cases begin with a copy of the same header and differ in what follows; the text
    // case has no header at all.
    std::vector<std::uint8_t> hugeArray = header;
    hugeArray.insert(hugeArray.end(),
                     {17, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 14, 0xFF, 0xFF, 0xFF, 0x7F, 11});
    std::vector<std::uint8_t> hugeString = header;
    hugeString.insert(hugeString.end(), {6, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 11});
    std::vector<std::uint8_t> text = {'{', '"', 'g', 'o', 'l', 'd', '"', ':', '1', '}'};
    for (const auto& bytes : {hugeArray, hugeString, text}) {
        LoadDamaged(bytes);
    }
}

TEST_F(DamagedFileTest, AFileLargerThanAnyProfileIsKeptAside) {
    // 4 << 20 is 4,194,304, so this file is one byte longer than 4 MiB.
    LoadDamaged(std::vector<std::uint8_t>((std::size_t{4} << 20) + 1, 0));
}

TEST_F(DamagedFileTest, KeptFilesAreNeverOverwritten) {
    // Two damaged files in a row, and a name that is already taken: every file keeps its content.
    WriteBytes(folder / "UserData.game.damaged-20250101-000000", {1, 2, 3});
    WriteBytes(SaveFilePath(), {4});
    // Passing the stamp by hand makes the clash certain. The plain name is taken, so this file
    // gets -1 and the next one, finding both taken, gets -2.
    core::Result<std::string> first = SaveFile::MoveAside(SaveFilePath().string(), "20250101-000000");
    ASSERT_TRUE(first) << first.ErrorMessage();
    EXPECT_EQ(*first, SaveFilePath().string() + ".damaged-20250101-000000-1");
    WriteBytes(SaveFilePath(), {5});
    core::Result<std::string> second = SaveFile::MoveAside(SaveFilePath().string(), "20250101-000000");
    ASSERT_TRUE(second) << second.ErrorMessage();
    EXPECT_EQ(*second, SaveFilePath().string() + ".damaged-20250101-000000-2");
    EXPECT_EQ(ReadBytes(folder / "UserData.game.damaged-20250101-000000"),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBytes(*first), std::vector<std::uint8_t>{4});
    EXPECT_EQ(ReadBytes(*second), std::vector<std::uint8_t>{5});

    // Through loading: two damaged files within the same second still get two names.
    std::string a = LoadDamaged({9, 9});
    // Different bytes from the first load, so a file overwritten by the second would show in the
    // last check.
    std::string b = LoadDamaged({8, 8});
    EXPECT_NE(a, b);
    EXPECT_EQ(ReadBytes(folder / a), (std::vector<std::uint8_t>{9, 9}));
}

TEST_F(DamagedFileTest, TheGameSavesNormallyAfterADamagedFile) {
    // Leaves no file under the save's own name, so the save below has to create it anew.
    LoadDamaged({0xDE, 0xAD});
    UserData next;
    next.gold = 50;
    ASSERT_TRUE(SaveSystem::Save(next));
    EXPECT_EQ(SaveSystem::Load().gold, 50);
}

} // namespace
