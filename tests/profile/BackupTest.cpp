// The three saves kept beside the save file, and going back to them.
#include "profile/SaveSystem.h"
#include "support/ProfileFixture.h"

#include <gtest/gtest.h>

namespace {

using profile_test::ProfileTest;
using profile_test::ReadBytes;
using profile_test::WriteBytes;

class BackupTest : public ProfileTest {
protected:
    void SaveGold(std::initializer_list<int> golds) {
        for (int gold : golds) {
            UserData userData;
            userData.gold = gold;
            ASSERT_TRUE(SaveSystem::Save(userData));
        }
    }

    // The gold of backup n, or -1 when there is none or it does not read.
    int BackupGold(int n) {
        core::Result<UserData> backup = SaveSystem::ReadFile(SaveSystem::BackupPath(n));
        return backup ? backup->gold : -1;
    }
};

TEST_F(BackupTest, EachSaveThatChangesTheFileRotatesTheLastThreeGoodSaves) {
    SaveGold({1});
    EXPECT_EQ(BackupGold(1), -1); // nothing was replaced yet
    SaveGold({2, 2, 3, 4, 5});    // the second 2 changes nothing and moves nothing
    EXPECT_EQ(SaveSystem::ReadFile(SaveFilePath().string())->gold, 5);
    EXPECT_EQ(BackupGold(1), 4);
    EXPECT_EQ(BackupGold(2), 3);
    EXPECT_EQ(BackupGold(3), 2);
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"UserData.game", "UserData.game.bak-1",
                                                          "UserData.game.bak-2", "UserData.game.bak-3"}));

    // A file that does not read is never made a backup.
    WriteBytes(SaveFilePath(), {1, 2, 3});
    SaveGold({6});
    EXPECT_EQ(BackupGold(1), 4);
}

TEST_F(BackupTest, ADamagedFileGivesWayToTheNewestBackupThatReadsAndThePlayerIsTold) {
    SaveGold({1, 2, 3});
    WriteBytes(SaveSystem::BackupPath(1), {0xBA, 0xD0}); // the newest backup is damaged too
    const std::vector<std::uint8_t> damaged = {0, 1, 2, 3};
    WriteBytes(SaveFilePath(), damaged);

    EXPECT_EQ(SaveSystem::Load().gold, 1);
    const std::string notice = SaveSystem::TakeNotice();
    EXPECT_EQ(notice.rfind("Your save was damaged; the game went back to the save of ", 0), 0u) << notice;
    EXPECT_NE(notice.find("The damaged file was kept as UserData.game.damaged-"), std::string::npos)
        << notice;
    // The backup is the save file again, so every other component loads the same, and nothing is
    // said twice.
    EXPECT_EQ(SaveSystem::Load().gold, 1);
    EXPECT_EQ(SaveSystem::TakeNotice(), "");
    bool kept = false;
    for (const std::string& name : FolderContents()) {
        if (name.rfind("UserData.game.damaged-", 0) == 0) {
            kept = ReadBytes(folder / name) == damaged;
        }
    }
    EXPECT_TRUE(kept);
}

} // namespace
